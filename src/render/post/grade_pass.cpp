#include "render/post/grade_pass.hpp"

#include "render/post/post_kernel.hpp"
#include "rhi/error.hpp"

#include <cmath>
#include <mutex>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;
using post::asFloat;
using post::asWord;
using post::clamp01;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

float gradeLevel(float c, float offset, float lift, bool curve, float p0, float p1) {
    float v = clamp01(c + offset);
    v = v + (1.0f - v) * lift;
    float q = std::floor(clamp01(v) * 255.0f + 0.5f);
    if (curve) {
        const float x = q / 255.0f;
        q = std::floor(q * ((p0 * (1.0f - x) + p1 * x) * (1.0f - x) + x * x));
        q = q < 0.0f ? 0.0f : (q > 255.0f ? 255.0f : q);
    }
    return q;
}

#if defined(__SSE2__)
// gradeLevel for four lanes: the same operations, selects in place of the
// branches (NaN takes the branches' way), floor by truncation where that is
// exact (|x| below 2^23, not zero) and x itself elsewhere.
using post::clamp01Lanes;
using post::pick;

__m128 floorLanes(__m128 x) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
    const __m128 exact =
        _mm_and_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(8388608.0f)), _mm_cmpneq_ps(x, _mm_setzero_ps()));
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    const __m128 floored = pick(_mm_cmpgt_ps(t, x), _mm_sub_ps(t, _mm_set1_ps(1.0f)), t);
    return pick(exact, floored, x);
}

__m128 gradeLevels(__m128 c, float offset, float lift, bool curve, float p0, float p1) {
    const __m128 one = _mm_set1_ps(1.0f), full = _mm_set1_ps(255.0f);
    __m128 v = clamp01Lanes(_mm_add_ps(c, _mm_set1_ps(offset)));
    v = _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(one, v), _mm_set1_ps(lift)));
    __m128 q = floorLanes(_mm_add_ps(_mm_mul_ps(clamp01Lanes(v), full), _mm_set1_ps(0.5f)));
    if (curve) {
        const __m128 x = _mm_div_ps(q, full), rest = _mm_sub_ps(one, x);
        const __m128 bend = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p0), rest), _mm_mul_ps(_mm_set1_ps(p1), x));
        q = floorLanes(_mm_mul_ps(q, _mm_add_ps(_mm_mul_ps(bend, rest), _mm_mul_ps(x, x))));
        const __m128 zero = _mm_setzero_ps();
        q = pick(_mm_cmplt_ps(q, zero), zero, pick(_mm_cmpgt_ps(q, full), full, q));
    }
    return q;
}
#endif

void gradePixel(const KernelContext& k, PixelBatch& b) {
    std::uint32_t words[18];
    k.constants(0, 0, 18, words);
    const std::uint32_t base = words[0];
    const bool curve = words[1] != 0;
    const float p0 = asFloat(words[2]), p1 = asFloat(words[3]);
    float rows[3][3];
    for (std::uint32_t r = 0; r < 3; ++r)
        for (std::uint32_t c = 0; c < 3; ++c) rows[r][c] = asFloat(words[4 + r * 4 + c]);
    const float offset = asFloat(words[16]), lift = asFloat(words[17]);
    float c[4][rhi::cpu::kPixelBatch];
    float* const planes[4] = {c[0], c[1], c[2], c[3]};
    k.loadRow(base, b.x, b.y, b.count, planes);
    std::uint32_t j = 0;
#if defined(__SSE2__)
    const __m128 full = _mm_set1_ps(255.0f);
    for (; j + 4 <= b.count; j += 4) {
        const __m128 q[3] = {_mm_div_ps(gradeLevels(_mm_loadu_ps(c[0] + j), offset, lift, curve, p0, p1), full),
                             _mm_div_ps(gradeLevels(_mm_loadu_ps(c[1] + j), offset, lift, curve, p0, p1), full),
                             _mm_div_ps(gradeLevels(_mm_loadu_ps(c[2] + j), offset, lift, curve, p0, p1), full)};
        for (std::uint32_t out = 0; out < 3; ++out) {
            const __m128 sum = _mm_add_ps(
                _mm_add_ps(_mm_mul_ps(_mm_set1_ps(rows[0][out]), q[0]), _mm_mul_ps(_mm_set1_ps(rows[1][out]), q[1])),
                _mm_mul_ps(_mm_set1_ps(rows[2][out]), q[2]));
            _mm_storeu_ps(b.colour[0][out] + j, clamp01Lanes(sum));
        }
        _mm_storeu_ps(b.colour[0][3] + j, _mm_loadu_ps(c[3] + j));
    }
#endif
    for (; j < b.count; ++j) {
        const float q[3] = {gradeLevel(c[0][j], offset, lift, curve, p0, p1) / 255.0f,
                            gradeLevel(c[1][j], offset, lift, curve, p0, p1) / 255.0f,
                            gradeLevel(c[2][j], offset, lift, curve, p0, p1) / 255.0f};
        for (std::uint32_t out = 0; out < 3; ++out)
            b.colour[0][out][j] = clamp01(rows[0][out] * q[0] + rows[1][out] * q[1] + rows[2][out] * q[2]);
        b.colour[0][3][j] = c[3][j];
    }
}

void gradeCopyPixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t scratch = k.constant(0, 0) + 1;
    float* const planes[4] = {b.colour[0][0], b.colour[0][1], b.colour[0][2], b.colour[0][3]};
    k.loadRow(scratch, b.x, b.y, b.count, planes);
}

void registerGradeKernels() {
    static std::once_flag once;
    std::call_once(once, [] {
        const rhi::cpu::KernelInfo kernels[] = {
            {"grade-ps", rhi::cpu::Stage::Pixel, nullptr, gradePixel, nullptr, 0, rhi::cpu::KernelNoDerivatives},
            {"grade-copy-ps", rhi::cpu::Stage::Pixel, nullptr, gradeCopyPixel, nullptr, 0,
             rhi::cpu::KernelNoDerivatives},
        };
        rhi::cpu::registerKernels(kernels);
    });
}

const rhi::LayoutDesc& gradeLayout() {
    static const rhi::LayoutDesc layout = post::constantsLayout("grade", 20);
    return layout;
}

} // namespace

GradePass::GradePass(rhi::Device& device, const SceneTargets& targets) {
    registerGradeKernels();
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
    rhi::TargetBlend colourOnly;
    colourOnly.writeMask = 0x7;
    copy_ = post::fullscreenPipeline(device, gradeLayout(), "grade-copy-ps", rhi::Format::RGBA16F, colourOnly);
}

GradePass::~GradePass() = default;

Recorded GradePass::record(rhi::CommandList& list, const ColourGrade& grade) {
    if (grade.on == 0) return Done{};
    const float offset = asFloat(grade.mode), lift = asFloat(grade.modeArgument);
    bool sound =
        post::finite(grade.levelScale) && post::finite(grade.levelOffset) && post::finite(offset) && post::finite(lift);
    for (const Float4& row : grade.matrixRows)
        for (std::size_t c = 0; c < 3; ++c) sound = sound && post::finite(row[c]);
    if (!sound) return Recorded::failure("the colour grade has a number that is not finite");
    std::uint32_t words[20] = {};
    words[0] = set_->baseIndex();
    words[1] = grade.levelsOn != 0 ? 1u : 0u;
    words[2] = asWord(grade.levelScale);
    words[3] = asWord(grade.levelOffset);
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 4; ++c) words[4 + r * 4 + c] = asWord(grade.matrixRows[r][c]);
    words[16] = grade.mode;
    words[17] = grade.modeArgument;
    list.use(*targets_.colour, rhi::UseShaderRead, -1);
    list.use(*scratch_, rhi::UseRenderTarget, -1);
    post::drawFullscreen(list, *scratch_, gradeLayout(), *grade_, words, 20);
    list.use(*scratch_, rhi::UseShaderRead, -1);
    list.use(*targets_.colour, rhi::UseRenderTarget, -1);
    post::drawFullscreen(list, *targets_.colour, gradeLayout(), *copy_, words, 20);
    return Done{};
}

} // namespace varnel::render
