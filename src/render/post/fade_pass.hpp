#pragma once
// Up to two screen fades over the scene colour: colour x alpha + scene x
// (1 - alpha) in red, green and blue ("fade-ps").
// Its record checks its inputs first and records nothing on a fault.

#include "core/outcome.hpp"
#include "render/frame/command_stream.hpp"
#include "render/targets/scene_targets.hpp"
#include "rhi/device.hpp"

#include <array>
#include <memory>

namespace varnel::render {

// The stream's two screen fades, red, green, blue, alpha each.
using FadeSettings = std::array<Float4, 2>;

class FadePass {
public:
    FadePass(rhi::Device& device, const SceneTargets& targets);
    ~FadePass();
    core::Outcome<core::Done> record(rhi::CommandList& list, const FadeSettings& fades);

private:
    SceneTargets targets_;
    std::shared_ptr<rhi::Pipeline> pipeline_;
};

} // namespace varnel::render
