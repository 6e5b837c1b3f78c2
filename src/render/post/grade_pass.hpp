#pragma once
// The game's colour grade on the scene colour: per channel, v = clamp(c +
// offset) lifted toward white by lift, quantised to an 8-bit level q; with
// the curve on, q = floor(q x ((p0 (1 - x) + p1 x)(1 - x) + x^2)), x = q /
// 255; then the 3 x 3 matrix of rows r, g, b on q / 255, clamped
// ("grade-ps" into a scratch, "grade-copy-ps" back into the scene's red,
// green and blue).
// Its record checks its inputs first and records nothing on a fault.

#include "core/outcome.hpp"
#include "render/frame/command_stream.hpp"
#include "render/targets/scene_targets.hpp"
#include "rhi/device.hpp"

#include <array>
#include <memory>

namespace varnel::render {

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

} // namespace varnel::render
