#include "render/post/grade_pass.hpp"

#include "render/post/post_kernel.hpp"
#include "rhi/error.hpp"

#include <cmath>
#include <cstring>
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

// A quantised level through the curve.
float curveLevel(float q, float p0, float p1) {
    const float x = q / 255.0f;
    q = std::floor(q * ((p0 * (1.0f - x) + p1 * x) * (1.0f - x) + x * x));
    return q < 0.0f ? 0.0f : (q > 255.0f ? 255.0f : q);
}

float gradeLevel(float c, float offset, float lift, bool curve, float p0, float p1) {
    float v = clamp01(c + offset);
    v = v + (1.0f - v) * lift;
    const float q = std::floor(clamp01(v) * 255.0f + 0.5f);
    return curve ? curveLevel(q, p0, p1) : q;
}

// The colours (level / 255) of the 256 quantised levels through a draw's
// curve, kept per thread: every batch of a draw has the same curve.
struct Levels {
    std::uint32_t key[3] = {};
    bool made = false;
    float colours[256] = {};
};

const Levels& levelsOf(bool curve, float p0, float p1) {
    static thread_local Levels kept;
    const std::uint32_t key[3] = {curve ? 1u : 0u, asWord(p0), asWord(p1)};
    if (kept.made && std::memcmp(key, kept.key, sizeof key) == 0) return kept;
    for (std::uint32_t i = 0; i < 256; ++i) {
        const auto q = static_cast<float>(i);
        kept.colours[i] = (curve ? curveLevel(q, p0, p1) : q) / 255.0f;
    }
    std::memcpy(kept.key, key, sizeof key);
    kept.made = true;
    return kept;
}

#if defined(__SSE2__)
using post::clamp01Lanes;

// gradeLevel(c) / 255 for four lanes: the same operations up to the
// quantised level (in [0.5, 255.5] before its floor, which truncation
// gives), then the level's colour from the draw's table. A NaN lane takes
// the scalar way.
__m128 gradeColours(__m128 c, const float* colours, float offset, float lift, bool curve, float p0, float p1) {
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 v = clamp01Lanes(_mm_add_ps(c, _mm_set1_ps(offset)));
    v = _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(one, v), _mm_set1_ps(lift)));
    const __m128 s = _mm_add_ps(_mm_mul_ps(clamp01Lanes(v), _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
    alignas(16) std::int32_t level[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(level), _mm_cvttps_epi32(s));
    alignas(16) float out[4];
    const int nan = _mm_movemask_ps(_mm_cmpunord_ps(s, s));
    if (nan != 0) {
        alignas(16) float in[4];
        _mm_store_ps(in, c);
        for (std::uint32_t q = 0; q < 4; ++q)
            out[q] = (nan >> q) & 1 ? gradeLevel(in[q], offset, lift, curve, p0, p1) / 255.0f
                                    : colours[static_cast<std::uint32_t>(level[q]) & 255u];
        return _mm_load_ps(out);
    }
    return _mm_setr_ps(colours[level[0]], colours[level[1]], colours[level[2]], colours[level[3]]);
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
    const float* const colours = levelsOf(curve, p0, p1).colours;
    for (; j + 4 <= b.count; j += 4) {
        const __m128 q[3] = {gradeColours(_mm_loadu_ps(c[0] + j), colours, offset, lift, curve, p0, p1),
                             gradeColours(_mm_loadu_ps(c[1] + j), colours, offset, lift, curve, p0, p1),
                             gradeColours(_mm_loadu_ps(c[2] + j), colours, offset, lift, curve, p0, p1)};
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
