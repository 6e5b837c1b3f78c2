#pragma once
// Lays the frame's overlay picture (premultiplied RGBA8 of the scene's size,
// drawn by the second HUD pass) over the scene colour: colour = picture +
// scene x (1 - its alpha), the scene's alpha kept ("overlay-ps").
// Its record checks its inputs first and records nothing on a fault.

#include "core/outcome.hpp"
#include "render/targets/scene_targets.hpp"
#include "rhi/device.hpp"

#include <array>
#include <memory>

namespace varnel::render {

class OverlayPass {
public:
    OverlayPass(rhi::Device& device, const SceneTargets& targets, std::shared_ptr<rhi::Texture> picture);
    ~OverlayPass();
    core::Outcome<core::Done> record(rhi::CommandList& list);

private:
    SceneTargets targets_;
    std::shared_ptr<rhi::Texture> picture_;
    std::shared_ptr<rhi::DescriptorSet> set_;
    std::shared_ptr<rhi::Pipeline> pipeline_;
};

} // namespace varnel::render
