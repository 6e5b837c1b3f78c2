#pragma once
// A menu picture over an RGBA8 output with an alpha A: t x A + output x
// (1 - a x A), a = 1 when made opaque, else the picture's alpha
// ("menu-over-ps"): a cross-fade, or a premultiplied picture laid over.
// Its record checks its inputs first and records nothing on a fault.

#include "core/outcome.hpp"
#include "rhi/device.hpp"

#include <array>
#include <memory>

namespace varnel::render {

class MenuOverPass {
public:
    MenuOverPass(rhi::Device& device, std::shared_ptr<rhi::Texture> picture, bool opaque);
    ~MenuOverPass();
    core::Outcome<core::Done> record(rhi::CommandList& list, rhi::Texture& output, float alpha);

private:
    std::shared_ptr<rhi::Texture> picture_;
    bool opaque_ = false;
    std::shared_ptr<rhi::DescriptorSet> set_;
    std::shared_ptr<rhi::Pipeline> pipeline_;
};

} // namespace varnel::render
