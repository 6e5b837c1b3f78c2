/*
 * Grades the scene colour in two full-screen draws: the first reads the scene and writes the
 * graded picture to a scratch texture, the second copies it back. The scratch is needed because
 * the grade cannot read the texture it is drawing to. Both draws share one layout, one descriptor
 * set and the same constants.
 */
#include "render/post/grade_pass.hpp"

#include "render/post/post_kernel.hpp"

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;
using post::asFloat;
using post::asWord;

const rhi::LayoutDesc& gradeLayout() {
    static const rhi::LayoutDesc layout = post::constantsLayout("grade", 20);
    return layout;
}

} // namespace

GradePass::GradePass(rhi::Device& device, const SceneTargets& targets) {
    requireSoundTargets(targets);
    targets_ = targets;
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA16F;
    d.width = targets.width;
    d.height = targets.height;
    d.mips = 1;
    d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
    d.name = "grade scratch";
    scratch_ = device.createTexture(d);
    set_ = device.createDescriptorSet(2, "grade");
    set_->set(0, targets_.colour.get(), -1, false);
    set_->set(1, scratch_.get(), -1, false);
    grade_ = post::fullscreenPipeline(device, gradeLayout(), "grade-ps", rhi::Format::RGBA16F, rhi::TargetBlend{});
    // The copy leaves the alpha channel unwritten, so the scene keeps its own alpha.
    rhi::TargetBlend colourOnly;
    colourOnly.writeMask = 0x7;
    copy_ = post::fullscreenPipeline(device, gradeLayout(), "grade-copy-ps", rhi::Format::RGBA16F, colourOnly);
}

GradePass::~GradePass() = default;

Recorded GradePass::record(rhi::CommandList& list, const ColourGrade& grade) {
    if (grade.on == 0) return Done{};
    // These two integer fields carry float bits; they are decoded here just for the check, and the
    // raw bits go to the shader further down.
    const float offset = asFloat(grade.mode), lift = asFloat(grade.modeArgument);
    bool sound =
        post::finite(grade.levelScale) && post::finite(grade.levelOffset) && post::finite(offset) && post::finite(lift);
    // The three columns of the 3 x 3 matrix are checked. The fourth value of each row is passed on
    // unchecked in words 7, 11 and 15.
    for (const Float4& row : grade.matrixRows)
        for (std::size_t c = 0; c < 3; ++c) sound = sound && post::finite(row[c]);
    if (!sound) return Recorded::failure("the colour grade has a number that is not finite");
    std::uint32_t words[20] = {};
    words[0] = set_->baseIndex();
    words[1] = grade.levelsOn != 0 ? 1u : 0u;
    words[2] = asWord(grade.levelScale);
    words[3] = asWord(grade.levelOffset);
    // Each row takes four words from word 4 on, so row 2, column 1 is word 13.
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 4; ++c) words[4 + r * 4 + c] = asWord(grade.matrixRows[r][c]);
    words[16] = grade.mode;
    words[17] = grade.modeArgument;
    list.beginScope("grade");
    list.use(*targets_.colour, rhi::UseShaderRead, -1);
    list.use(*scratch_, rhi::UseRenderTarget, -1);
    post::drawFullscreen(list, *scratch_, gradeLayout(), *grade_, words, 20);
    // The two textures swap roles between the draws: the scratch becomes the source and the scene
    // colour the target.
    list.use(*scratch_, rhi::UseShaderRead, -1);
    list.use(*targets_.colour, rhi::UseRenderTarget, -1);
    post::drawFullscreen(list, *targets_.colour, gradeLayout(), *copy_, words, 20);
    list.endScope();
    return Done{};
}

} // namespace varnel::render
