// The colour grade's pixel kernels "grade-ps" and "grade-copy-ps" on the CPU device
// (render/post/grade_pass.hpp says what they compute).

#include "render/post/grade_pass.hpp"
#include "render/post/post_kernel.hpp"
#include "rhi/cpu/kernels.hpp"
#include "rhi/cpu/lanes.hpp"
#include "shaders/groups.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varnel::shaders::grade {

namespace {

using namespace render;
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

// The colours of four lanes' levels from the draw's table.
[[gnu::always_inline]] inline __m128 levelColours(__m128i level, const float* colours) {
    return _mm_setr_ps(colours[_mm_extract_epi16(level, 0)], colours[_mm_extract_epi16(level, 2)],
                       colours[_mm_extract_epi16(level, 4)], colours[_mm_extract_epi16(level, 6)]);
}

// Four pixels' grade into the batch's colour at j: gradeLevel(c) / 255 for
// each lane with the same operations up to the quantised level (in [0.5,
// 255.5] before its floor, which truncation gives), then the level's colour
// from the draw's table and the matrix. False, with nothing written, when a
// lane's level is NaN (the caller's scalar way).
[[gnu::always_inline]] inline bool gradeFour(const __m128 (&c)[4], const float* colours, float offset, float lift,
                                             const float (&rows)[3][3], PixelBatch& b, std::uint32_t j) {
    const __m128 one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    const __m128 offsets = _mm_set1_ps(offset), lifts = _mm_set1_ps(lift);
    __m128 s[3];
    for (std::uint32_t q = 0; q < 3; ++q) {
        __m128 v = clamp01Lanes(_mm_add_ps(c[q], offsets));
        v = _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(one, v), lifts));
        s[q] = _mm_add_ps(_mm_mul_ps(clamp01Lanes(v), scale), half);
    }
    const __m128 nan =
        _mm_or_ps(_mm_or_ps(_mm_cmpunord_ps(s[0], s[0]), _mm_cmpunord_ps(s[1], s[1])), _mm_cmpunord_ps(s[2], s[2]));
    if (_mm_movemask_ps(nan) != 0) return false;
    const __m128 q[3] = {levelColours(_mm_cvttps_epi32(s[0]), colours), levelColours(_mm_cvttps_epi32(s[1]), colours),
                         levelColours(_mm_cvttps_epi32(s[2]), colours)};
    for (std::uint32_t out = 0; out < 3; ++out) {
        const __m128 sum = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(rows[0][out]), q[0]), _mm_mul_ps(_mm_set1_ps(rows[1][out]), q[1])),
            _mm_mul_ps(_mm_set1_ps(rows[2][out]), q[2]));
        _mm_storeu_ps(b.colour[0][out] + j, clamp01Lanes(sum));
    }
    _mm_storeu_ps(b.colour[0][3] + j, c[3]);
    return true;
}

// Every half's colour, gradeLevel(half) / 255 under a draw's offset, lift
// and curve, kept per thread (a NaN's too, as the scalar way gives it): a
// scene's texels then take their colours by their halves.
struct HalfColours {
    std::uint32_t key[5] = {};
    bool made = false;
    std::vector<float> colours;
};

const float* halfColoursOf(const float* levels, float offset, float lift, bool curve, float p0, float p1) {
    static thread_local HalfColours kept;
    const std::uint32_t key[5] = {curve ? 1u : 0u, asWord(p0), asWord(p1), asWord(offset), asWord(lift)};
    if (kept.made && std::memcmp(key, kept.key, sizeof key) == 0) return kept.colours.data();
    kept.colours.resize(65536);
    float* const out = kept.colours.data();
    const __m128 one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    const __m128 offsets = _mm_set1_ps(offset), lifts = _mm_set1_ps(lift);
    for (std::uint32_t h = 0; h < 65536; h += 8) {
        const __m128i halves =
            _mm_add_epi16(_mm_set1_epi16(static_cast<short>(h)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
        __m128 c[2];
        rhi::cpu::lanes::floatsOfHalves8(halves, c[0], c[1]);
        for (std::uint32_t g = 0; g < 2; ++g) {
            __m128 v = clamp01Lanes(_mm_add_ps(c[g], offsets));
            v = _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(one, v), lifts));
            const __m128 level = _mm_add_ps(_mm_mul_ps(clamp01Lanes(v), scale), half);
            float* const at = out + h + 4 * g;
            if (_mm_movemask_ps(_mm_cmpunord_ps(level, level)) == 0) {
                _mm_storeu_ps(at, levelColours(_mm_cvttps_epi32(level), levels));
                continue;
            }
            alignas(16) float in[4];
            _mm_store_ps(in, c[g]);
            for (std::uint32_t i = 0; i < 4; ++i) at[i] = gradeLevel(in[i], offset, lift, curve, p0, p1) / 255.0f;
        }
    }
    std::memcpy(kept.key, key, sizeof key);
    kept.made = true;
    return out;
}

// The table's colours of component C of four RGBA16F texels (t01: r0 g0 b0
// a0 r1 g1 b1 a1, t23: r2 .. a3).
template <int C> [[gnu::always_inline]] inline __m128 halvesColours(__m128i t01, __m128i t23, const float* colours) {
    return _mm_setr_ps(colours[_mm_extract_epi16(t01, C)], colours[_mm_extract_epi16(t01, 4 + C)],
                       colours[_mm_extract_epi16(t23, C)], colours[_mm_extract_epi16(t23, 4 + C)]);
}

// Four RGBA16F texels' grade into the batch's colour at j, each colour
// from the halves' table.
[[gnu::always_inline]] inline void gradeHalves(const std::uint8_t* texels, const float* colours,
                                               const float (&rows)[3][3], PixelBatch& b, std::uint32_t j) {
    const __m128i t01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels));
    const __m128i t23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + 16));
    const __m128 q[3] = {halvesColours<0>(t01, t23, colours), halvesColours<1>(t01, t23, colours),
                         halvesColours<2>(t01, t23, colours)};
    for (std::uint32_t out = 0; out < 3; ++out) {
        const __m128 sum = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(rows[0][out]), q[0]), _mm_mul_ps(_mm_set1_ps(rows[1][out]), q[1])),
            _mm_mul_ps(_mm_set1_ps(rows[2][out]), q[2]));
        _mm_storeu_ps(b.colour[0][out] + j, clamp01Lanes(sum));
    }
    // The alphas: b0-3 a0-3 in component order, then as floats.
    const __m128i even = _mm_unpacklo_epi16(t01, t23), odd = _mm_unpackhi_epi16(t01, t23);
    __m128 blue, alpha;
    rhi::cpu::lanes::floatsOfHalves8(_mm_unpackhi_epi16(even, odd), blue, alpha);
    _mm_storeu_ps(b.colour[0][3] + j, alpha);
}
#endif

void gradeScalar(const float* const c[4], float offset, float lift, bool curve, float p0, float p1,
                 const float (&rows)[3][3], PixelBatch& b, std::uint32_t j) {
    const float q[3] = {gradeLevel(c[0][j], offset, lift, curve, p0, p1) / 255.0f,
                        gradeLevel(c[1][j], offset, lift, curve, p0, p1) / 255.0f,
                        gradeLevel(c[2][j], offset, lift, curve, p0, p1) / 255.0f};
    for (std::uint32_t out = 0; out < 3; ++out)
        b.colour[0][out][j] = clamp01(rows[0][out] * q[0] + rows[1][out] * q[1] + rows[2][out] * q[2]);
    b.colour[0][3][j] = c[3][j];
}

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
    alignas(16) float c[4][rhi::cpu::kPixelBatch];
    const float* const planes[4] = {c[0], c[1], c[2], c[3]};
    std::uint32_t j = 0;
#if defined(__SSE2__)
    const float* const colours = levelsOf(curve, p0, p1).colours;
    const rhi::cpu::LevelTexels scene = k.levelTexels(base);
    const std::uint8_t* texels = scene.format == rhi::Format::RGBA16F ? scene.row(b.x, b.y, b.count) : nullptr;
    if (texels != nullptr && std::endian::native == std::endian::little) {
        // The scene's halves straight from its row, each colour from the
        // halves' table; the last one to three texels padded to four.
        const float* const byHalf = halfColoursOf(colours, offset, lift, curve, p0, p1);
        for (; j + 4 <= b.count; j += 4) gradeHalves(texels + std::size_t{j} * 8, byHalf, rows, b, j);
        if (j < b.count) {
            alignas(16) std::uint8_t rest[32] = {};
            std::memcpy(rest, texels + std::size_t{j} * 8, std::size_t{b.count - j} * 8);
            gradeHalves(rest, byHalf, rows, b, j);
        }
        return;
    }
#endif
    float* const out[4] = {c[0], c[1], c[2], c[3]};
    k.loadRow(base, b.x, b.y, b.count, out);
#if defined(__SSE2__)
    for (; j + 4 <= b.count; j += 4) {
        const __m128 t[4] = {_mm_load_ps(c[0] + j), _mm_load_ps(c[1] + j), _mm_load_ps(c[2] + j),
                             _mm_load_ps(c[3] + j)};
        if (gradeFour(t, colours, offset, lift, rows, b, j)) continue;
        for (std::uint32_t i = j; i < j + 4; ++i) gradeScalar(planes, offset, lift, curve, p0, p1, rows, b, i);
    }
#endif
    for (; j < b.count; ++j) gradeScalar(planes, offset, lift, curve, p0, p1, rows, b, j);
}

void gradeCopyPixel(const KernelContext& k, PixelBatch& b) { k.copyRow(k.constant(0, 0) + 1, b.x, b.y, b); }

} // namespace

} // namespace varnel::shaders::grade

namespace varnel::shaders {

void registerGradeKernels() {
    using namespace grade;
    const rhi::cpu::KernelInfo kernels[] = {
        {"grade-ps", rhi::cpu::Stage::Pixel, nullptr, gradePixel, nullptr, 0, rhi::cpu::KernelNoDerivatives},
        {"grade-copy-ps", rhi::cpu::Stage::Pixel, nullptr, gradeCopyPixel, nullptr, 0, rhi::cpu::KernelNoDerivatives},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
