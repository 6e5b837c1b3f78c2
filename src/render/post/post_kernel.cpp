/*
 * Gives a post pass the pieces of a full-screen draw: a layout of root constants, a pipeline built
 * against that layout, and the draw that binds both to one colour target. The pipeline and the
 * draw have to be given the same layout. The number helpers at the end keep no state.
 */
#include "render/post/post_kernel.hpp"

#include "render/post/compose_pass.hpp"
#include "rhi/shader.hpp"

#include <cmath>

namespace varnel::render::post {

rhi::LayoutDesc constantsLayout(const char* name, std::uint8_t words) {
    rhi::LayoutDesc d;
    d.name = name;
    d.count = 1;
    d.inputAssembler = 1; // a graphics layout
    d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, words, 7};
    return d;
}

void drawFullscreen(rhi::CommandList& list, rhi::Texture& target, const rhi::LayoutDesc& layout,
                    rhi::Pipeline& pipeline, const std::uint32_t* words, std::uint32_t count) {
    drawFullscreen(list, target, target.desc().width, target.desc().height, layout, pipeline, words, count);
}

void drawFullscreen(rhi::CommandList& list, rhi::Texture& target, std::uint32_t w, std::uint32_t h,
                    const rhi::LayoutDesc& layout, rhi::Pipeline& pipeline, const std::uint32_t* words,
                    std::uint32_t count) {
    rhi::Targets targets;
    targets.colour[0].texture = &target;
    list.setTargets(targets);
    list.setLayout(layout);
    list.setPipeline(pipeline);
    list.setViewport(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 0.0f, 1.0f);
    list.setScissor(0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    list.setConstants(0, words, count, 0);
    // No vertex buffer is bound, so the vertex stage has to place the three corners from the
    // vertex index.
    list.draw(3, 0, 1, 0);
    list.endTargets();
}

std::shared_ptr<rhi::Pipeline> fullscreenPipeline(rhi::Device& device, const rhi::LayoutDesc& layout, const char* pixel,
                                                  rhi::Format format, const rhi::TargetBlend& blend) {
    rhi::GraphicsPipelineDesc d = makeFullscreenShader(layout, rhi::shaderByName(pixel));
    d.colourFormats[0] = format;
    d.blend[0] = blend;
    return device.graphicsPipeline(d);
}

rhi::TargetBlend blendOver(rhi::BlendFactor src, rhi::BlendFactor dst, std::uint8_t mask) {
    rhi::TargetBlend b;
    b.enable = 1;
    b.srcColour = src;
    b.dstColour = dst;
    b.srcAlpha = rhi::BlendFactor::Zero;
    b.dstAlpha = rhi::BlendFactor::One;
    b.writeMask = mask;
    return b;
}

bool finite(float v) { return std::isfinite(v); }

// Below the normal range halves lie 2^-24 apart, so the value is scaled to whole steps, rounded
// and scaled back. Ties go to even only in the default rounding mode, which nearbyint follows.
float nearestHalf(float value) {
    const float magnitude = std::fabs(value);
    if (!(magnitude >= 6.103515625e-05f)) // below the smallest normal half, or NaN
        return std::isnan(value) ? value : std::ldexp(std::nearbyint(std::ldexp(value, 24)), -24);
    // 65520 is midway between 65504, the largest half, and 65536; the tie goes to infinity.
    if (magnitude >= 65520.0f) return std::copysign(INFINITY, value);
    int exponent = 0;
    const float mantissa = std::frexp(value, &exponent); // 0.5 <= |mantissa| < 1
    // Keeps 11 significant bits. 2049 is 0.500244 x 2^12; scaled by 2^11 that is 1024.5, which
    // rounds to the even 1024 and gives 2048.
    return std::ldexp(std::nearbyint(std::ldexp(mantissa, 11)), exponent - 11);
}

} // namespace varnel::render::post
