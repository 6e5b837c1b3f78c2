#pragma once
// Four small full-screen passes that finish a picture:
// - OverlayPass lays the overlay picture (premultiplied RGBA8 of the scene's
//   size) over the scene colour: colour = picture + scene x (1 - its alpha),
//   the scene's alpha kept ("overlay-ps").
// - GradePass: per channel, v = clamp(c + offset) lifted toward white by
//   lift, quantised to an 8-bit level q; with the curve on, q = floor(q x
//   ((p0 (1 - x) + p1 x)(1 - x) + x^2)), x = q / 255; then the 3 x 3 matrix
//   of rows r, g, b on q / 255, clamped ("grade-ps" into a scratch,
//   "grade-copy-ps" back into the scene's red, green and blue).
// - FadePass lays up to two fades: colour x alpha + scene x (1 - alpha) in
//   red, green and blue ("fade-ps").
// - MenuOverPass lays a menu picture over an RGBA8 output with an alpha A:
//   t x A + output x (1 - a x A), a = 1 when made opaque, else t's alpha
//   ("menu-over-ps").
// Each record checks its inputs first and records nothing on a fault.

#include "core/outcome.hpp"
#include "render/frame/command_stream.hpp"
#include "render/targets/scene_targets.hpp"
#include "rhi/device.hpp"

#include <array>
#include <memory>

namespace varnel::render {

// The stream's two screen fades, red, green, blue, alpha each.
using FadeSettings = std::array<Float4, 2>;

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

class GradePass {
public:
    GradePass(rhi::Device& device, const SceneTargets& targets);
    ~GradePass();
    // The stream's grade: curve on = levelsOn, p0 = levelScale, p1 =
    // levelOffset, offset and lift the float bits of mode and modeArgument,
    // rows r, g, b = matrixRows.
    core::Outcome<core::Done> record(rhi::CommandList& list, const ColourGrade& grade);

private:
    SceneTargets targets_;
    std::shared_ptr<rhi::Texture> scratch_;
    std::shared_ptr<rhi::DescriptorSet> set_;
    std::shared_ptr<rhi::Pipeline> grade_, copy_;
};

class FadePass {
public:
    FadePass(rhi::Device& device, const SceneTargets& targets);
    ~FadePass();
    core::Outcome<core::Done> record(rhi::CommandList& list, const FadeSettings& fades);

private:
    SceneTargets targets_;
    std::shared_ptr<rhi::Pipeline> pipeline_;
};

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
