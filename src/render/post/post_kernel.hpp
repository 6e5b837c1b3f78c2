#pragma once
// Small helpers the post passes' kernels and pipelines share.

#include "rhi/device.hpp"

#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varnel::render::post {

inline float asFloat(std::uint32_t word) {
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

inline std::uint32_t asWord(float value) {
    std::uint32_t w;
    std::memcpy(&w, &value, 4);
    return w;
}

inline float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

#if defined(__SSE2__)
// mask ? yes : no, lane by lane.
inline __m128 pick(__m128 mask, __m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}
// clamp01 for four lanes (a NaN stays NaN, as the branches leave it):
// maxps and minps give their second operand where either is NaN, and
// max(+0, -0) is -0, as v < 0 leaves it.
inline __m128 clamp01Lanes(__m128 v) { return _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), v)); }
#endif

// A layout of `words` root constants at register 0, visible to all stages.
rhi::LayoutDesc constantsLayout(const char* name, std::uint8_t words);

// One full-screen draw: the target alone, loaded; the layout, pipeline,
// viewport and scissor of the whole target (or the given rectangle); the
// constants; three vertices.
void drawFullscreen(rhi::CommandList& list, rhi::Texture& target, const rhi::LayoutDesc& layout,
                    rhi::Pipeline& pipeline, const std::uint32_t* words, std::uint32_t count);
// The same into the top-left width x height of the target.
void drawFullscreen(rhi::CommandList& list, rhi::Texture& target, std::uint32_t width, std::uint32_t height,
                    const rhi::LayoutDesc& layout, rhi::Pipeline& pipeline, const std::uint32_t* words,
                    std::uint32_t count);

// The nearest half-precision value (ties to even; beyond the largest half,
// an infinity), as a float.
float nearestHalf(float value);

// A full-screen pipeline (makeFullscreenShader) of the kernel `pixel` with
// the colour format and the first target's blend given.
std::shared_ptr<rhi::Pipeline> fullscreenPipeline(rhi::Device& device, const rhi::LayoutDesc& layout, const char* pixel,
                                                  rhi::Format format, const rhi::TargetBlend& blend);
// Colour = src x `src` + dst x `dst`, the destination's alpha kept, the
// channels of `mask` written.
rhi::TargetBlend blendOver(rhi::BlendFactor src, rhi::BlendFactor dst, std::uint8_t mask);

// Neither infinite nor NaN.
bool finite(float v);

} // namespace varnel::render::post
