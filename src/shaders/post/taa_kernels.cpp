// The own TAA's resolve, "taa-ps", on the CPU device (render/post/taa_pass.hpp says what it computes).

#include "render/post/compose_pass.hpp"
#include "render/post/post_kernel.hpp"
#include "render/post/taa_pass.hpp"
#include "render/post/upscaler_pass.hpp"
#include "rhi/cpu/kernels.hpp"
#include "rhi/cpu/lanes.hpp"
#include "shaders/groups.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace varnel::shaders::taa {

namespace {

using namespace render;
using post::asWord;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

struct YCoCg {
    float y = 0, co = 0, cg = 0;
};

YCoCg toYCoCg(float r, float g, float b) {
    return {r / 4.0f + g / 2.0f + b / 4.0f, (r - b) / 2.0f, g / 2.0f - r / 4.0f - b / 4.0f};
}

// The clipped history, or the current colour where the history gives no
// number: a NaN or an infinity (a read at a NaN or infinite motion, or a
// history that holds one) would pass through any weight, even 0, into the
// next history and from there, through the linear reads, over the whole
// picture for good. A finite history is kept as it is, bit for bit.
inline float heldBack(float clipped, float current) { return std::isfinite(clipped) ? clipped : current; }

// One pixel at a time, each texel loaded where it lies: batches that reach
// past the picture's edges.
void taaPixelByPixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t base = k.constant(0, 0);
    const auto W = static_cast<std::int32_t>(k.constant(0, 1)), H = static_cast<std::int32_t>(k.constant(0, 2));
    const bool use = k.constant(0, 3) != 0;
    const std::uint32_t read = k.constant(0, 4);
    const float jx = k.constantFloat(0, 5), jy = k.constantFloat(0, 6);
    const float weight = k.constantFloat(0, 7), clipScale = k.constantFloat(0, 8);
    // The Gaussian weights depend on the jitter alone: the same for every pixel.
    float gaussians[9];
    for (std::int32_t j = -1; j <= 1; ++j)
        for (std::int32_t i = -1; i <= 1; ++i) {
            const float di = static_cast<float>(i) - jx, dj = static_cast<float>(j) - jy;
            gaussians[(j + 1) * 3 + (i + 1)] = taaExp(-2.29f * (di * di + dj * dj));
        }
    for (std::uint32_t n = 0; n < b.count; ++n) {
        const std::int32_t x = b.x + static_cast<std::int32_t>(n), y = b.y;
        if (!use) {
            const rhi::cpu::Float4 c = k.load(base + kTaaColour, x, y, 0);
            b.colour[0][0][n] = c.x;
            b.colour[0][1][n] = c.y;
            b.colour[0][2][n] = c.z;
            b.colour[0][3][n] = 1.0f;
            continue;
        }
        YCoCg mean, square;
        float current[3] = {0, 0, 0}, gaussian = 0.0f, reactive = 0.0f;
        float bestDepth = k.load(base + kTaaDepth, x, y, 0).x;
        std::int32_t bestX = x, bestY = y;
        for (std::int32_t j = -1; j <= 1; ++j)
            for (std::int32_t i = -1; i <= 1; ++i) {
                const std::int32_t sx = std::clamp(x + i, 0, W - 1), sy = std::clamp(y + j, 0, H - 1);
                const rhi::cpu::Float4 c = k.load(base + kTaaColour, sx, sy, 0);
                const YCoCg v = toYCoCg(c.x, c.y, c.z);
                mean = {mean.y + v.y, mean.co + v.co, mean.cg + v.cg};
                square = {square.y + v.y * v.y, square.co + v.co * v.co, square.cg + v.cg * v.cg};
                const float g = gaussians[(j + 1) * 3 + (i + 1)];
                current[0] = current[0] + g * c.x;
                current[1] = current[1] + g * c.y;
                current[2] = current[2] + g * c.z;
                gaussian = gaussian + g;
                const float d = k.load(base + kTaaDepth, sx, sy, 0).x;
                if (d > bestDepth) {
                    bestDepth = d;
                    bestX = sx;
                    bestY = sy;
                }
                reactive = std::max(reactive, k.load(base + kTaaReactive, sx, sy, 0).x);
            }
        mean = {mean.y / 9.0f, mean.co / 9.0f, mean.cg / 9.0f};
        const YCoCg s = {std::sqrt(std::max(square.y / 9.0f - mean.y * mean.y, 0.0f)),
                         std::sqrt(std::max(square.co / 9.0f - mean.co * mean.co, 0.0f)),
                         std::sqrt(std::max(square.cg / 9.0f - mean.cg * mean.cg, 0.0f))};
        for (float& c : current) c = c / gaussian;
        const rhi::cpu::Float4 motion = k.load(base + kTaaMotion, bestX, bestY, 0);
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(W) + motion.x;
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(H) + motion.y;
        const bool inside = u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f;
        const rhi::cpu::Float4 h = k.sampleLevel(2, base + kTaaHistory + read, u, v, 0.0f);
        const YCoCg hy = toYCoCg(h.x, h.y, h.z);
        const YCoCg d = {hy.y - mean.y, hy.co - mean.co, hy.cg - mean.cg};
        const YCoCg e = {std::max(clipScale * s.y, 0.0001f), std::max(clipScale * s.co, 0.0001f),
                         std::max(clipScale * s.cg, 0.0001f)};
        const float t =
            std::max(std::max(std::fabs(d.y) / e.y, std::fabs(d.co) / e.co), std::max(std::fabs(d.cg) / e.cg, 1.0f));
        const YCoCg c = {mean.y + d.y / t, mean.co + d.co / t, mean.cg + d.cg / t};
        const float a = inside ? weight * (1.0f - reactive) : 0.0f;
        const float clipped[3] = {heldBack(c.y + c.co - c.cg, current[0]), heldBack(c.y + c.cg, current[1]),
                                  heldBack(c.y - c.co - c.cg, current[2])};
        for (std::uint32_t q = 0; q < 3; ++q)
            b.colour[0][q][n] = std::max(current[q] + a * (clipped[q] - current[q]), 0.0f);
        b.colour[0][3][n] = 1.0f;
    }
}

constexpr std::uint32_t kTaaBatch = rhi::cpu::kPixelBatch;
constexpr std::uint32_t kTaaSpan = kTaaBatch + 2; // a batch's texels and one each side

// Three rows (y - 1, y and y + 1, clamped) of one view across a batch's
// span: its first `components` planes, t[row][component][column], in place
// in the device's kept rows or loaded into `spare` (always for a span that
// reaches past the picture).
struct Rows {
    const float* t[3][4];
    float spare[3 * 4 * kTaaSpan];
    std::uint32_t components = 0;
    void load(const KernelContext& k, std::uint32_t index, std::int32_t x, const std::int32_t* rows,
              std::uint32_t count, std::uint32_t planes) {
        components = planes;
        k.rowPlanes(index, x, rows, 3, count, components, spare, t);
    }
    // A spare plane, to set the columns past the picture's edges.
    float* edit(std::uint32_t row, std::uint32_t component, std::uint32_t count) {
        return spare + (std::size_t{row} * components + component) * count;
    }
};

// The Gaussian weights of a jitter and their sum taken in the taps' order,
// kept per thread: the jitter is the same for every batch of a draw.
struct Gaussians {
    std::uint32_t jx = 0, jy = 0;
    bool made = false;
    float weights[9] = {};
    float sum = 0.0f;
};

const Gaussians& gaussiansOf(float jx, float jy) {
    static thread_local Gaussians kept;
    const std::uint32_t bx = asWord(jx), by = asWord(jy);
    if (kept.made && kept.jx == bx && kept.jy == by) return kept;
    kept.sum = 0.0f;
    for (std::int32_t j = -1; j <= 1; ++j)
        for (std::int32_t i = -1; i <= 1; ++i) {
            const float di = static_cast<float>(i) - jx, dj = static_cast<float>(j) - jy;
            const float g = taaExp(-2.29f * (di * di + dj * dj));
            kept.weights[(j + 1) * 3 + (i + 1)] = g;
            kept.sum = kept.sum + g;
        }
    kept.jx = bx;
    kept.jy = by;
    kept.made = true;
    return kept;
}

// What every batch of a draw reads the same: its constants and the
// Gaussian weights of its jitter, made once a draw on each thread.
struct TaaDraw {
    std::uint32_t base = 0, read = 0;
    std::int32_t W = 0, H = 0;
    bool use = false;
    float weight = 0.0f, clipScale = 0.0f;
    Gaussians gaussians;
};
static_assert(sizeof(TaaDraw) <= rhi::cpu::kPixelStateBytes);

void prepareTaa(const KernelContext& k, void* state) {
    std::uint32_t words[9];
    k.constants(0, 0, 9, words);
    TaaDraw& d = *new (state) TaaDraw;
    d.base = words[0];
    d.W = static_cast<std::int32_t>(words[1]);
    d.H = static_cast<std::int32_t>(words[2]);
    d.use = words[3] != 0;
    d.read = words[4];
    d.weight = post::asFloat(words[7]);
    d.clipScale = post::asFloat(words[8]);
    if (d.use) d.gaussians = gaussiansOf(post::asFloat(words[5]), post::asFloat(words[6]));
}

#if defined(__SSE2__)
// std::max(a, b) lane by lane, NaNs and signed zeros as it gives them:
// (a < b) ? b : a is maxps with its operands swapped.
inline __m128 maxOf(__m128 a, __m128 b) { return _mm_max_ps(b, a); }
inline __m128 select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

// Four pixels' neighbourhoods from lane n on, in SSE2: each lane's
// operations are the scalar loop's, in its order (divisions by 2 and 4 are
// the exact multiplies by 0.5 and 0.25). The rows' edge columns hold their
// clamped neighbours.
void taaNeighbourhood4(const Rows& colour, const Rows& depth, const Rows& reactive, const Rows& motion,
                       const Gaussians& gaussians, std::uint32_t n, std::int32_t x, float fy, float W, float weight,
                       float (*means)[kTaaBatch], float (*spreads)[kTaaBatch], float (*currents)[kTaaBatch], float* u,
                       float* v, float* blend) {
    const __m128 quarter = _mm_set1_ps(0.25f), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps();
    __m128 my = zero, mco = zero, mcg = zero, sy = zero, sco = zero, scg = zero;
    __m128 cr = zero, cg = zero, cb = zero, react = zero;
    __m128 best = _mm_loadu_ps(depth.t[1][0] + n + 1);
    // The deepest tap so far (row x 3 + column): its motion is read once.
    __m128i deepest = _mm_set1_epi32(4);
    for (std::uint32_t row = 0; row < 3; ++row)
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t at = n + i;
            const __m128 r = _mm_loadu_ps(colour.t[row][0] + at), g = _mm_loadu_ps(colour.t[row][1] + at),
                         b = _mm_loadu_ps(colour.t[row][2] + at);
            const __m128 ty =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(r, quarter), _mm_mul_ps(g, half)), _mm_mul_ps(b, quarter));
            const __m128 tco = _mm_mul_ps(_mm_sub_ps(r, b), half);
            const __m128 tcg =
                _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(g, half), _mm_mul_ps(r, quarter)), _mm_mul_ps(b, quarter));
            my = _mm_add_ps(my, ty);
            mco = _mm_add_ps(mco, tco);
            mcg = _mm_add_ps(mcg, tcg);
            sy = _mm_add_ps(sy, _mm_mul_ps(ty, ty));
            sco = _mm_add_ps(sco, _mm_mul_ps(tco, tco));
            scg = _mm_add_ps(scg, _mm_mul_ps(tcg, tcg));
        }
    // The rest in a second walk of the taps: the thirteen sums do not fit
    // the sixteen registers together.
    for (std::uint32_t row = 0; row < 3; ++row)
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t at = n + i;
            const __m128 r = _mm_loadu_ps(colour.t[row][0] + at), g = _mm_loadu_ps(colour.t[row][1] + at),
                         b = _mm_loadu_ps(colour.t[row][2] + at);
            const __m128 w = _mm_set1_ps(gaussians.weights[row * 3 + i]);
            cr = _mm_add_ps(cr, _mm_mul_ps(w, r));
            cg = _mm_add_ps(cg, _mm_mul_ps(w, g));
            cb = _mm_add_ps(cb, _mm_mul_ps(w, b));
            const __m128 d = _mm_loadu_ps(depth.t[row][0] + at);
            const __m128 deeper = _mm_cmpgt_ps(d, best);
            best = select(deeper, d, best);
            deepest =
                _mm_or_si128(_mm_and_si128(_mm_castps_si128(deeper), _mm_set1_epi32(static_cast<int>(row * 3 + i))),
                             _mm_andnot_si128(_mm_castps_si128(deeper), deepest));
            react = maxOf(react, _mm_loadu_ps(reactive.t[row][0] + at));
        }
    const __m128 nine = _mm_set1_ps(9.0f);
    my = _mm_div_ps(my, nine);
    mco = _mm_div_ps(mco, nine);
    mcg = _mm_div_ps(mcg, nine);
    const auto spread = [&](__m128 square, __m128 mean) {
        return _mm_sqrt_ps(maxOf(_mm_sub_ps(_mm_div_ps(square, nine), _mm_mul_ps(mean, mean)), zero));
    };
    _mm_store_ps(means[0] + n, my);
    _mm_store_ps(means[1] + n, mco);
    _mm_store_ps(means[2] + n, mcg);
    _mm_store_ps(spreads[0] + n, spread(sy, my));
    _mm_store_ps(spreads[1] + n, spread(sco, mco));
    _mm_store_ps(spreads[2] + n, spread(scg, mcg));
    const __m128 sum = _mm_set1_ps(gaussians.sum);
    _mm_storeu_ps(currents[0] + n, _mm_div_ps(cr, sum));
    _mm_storeu_ps(currents[1] + n, _mm_div_ps(cg, sum));
    _mm_storeu_ps(currents[2] + n, _mm_div_ps(cb, sum));
    const __m128 px =
        _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x + static_cast<std::int32_t>(n)), _mm_setr_epi32(0, 1, 2, 3)));
    alignas(16) std::int32_t taps[4];
    alignas(16) float motions[2][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(taps), deepest);
    for (std::uint32_t q = 0; q < 4; ++q) {
        const auto row = static_cast<std::uint32_t>(taps[q]) / 3,
                   column = n + q + static_cast<std::uint32_t>(taps[q]) % 3;
        motions[0][q] = motion.t[row][0][column];
        motions[1][q] = motion.t[row][1][column];
    }
    const __m128 mx = _mm_load_ps(motions[0]), mv = _mm_load_ps(motions[1]);
    const __m128 uu = _mm_add_ps(_mm_div_ps(_mm_add_ps(px, half), _mm_set1_ps(W)), mx);
    const __m128 vv = _mm_add_ps(_mm_set1_ps(fy), mv);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 inside = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(uu, zero), _mm_cmple_ps(uu, one)),
                                     _mm_and_ps(_mm_cmpge_ps(vv, zero), _mm_cmple_ps(vv, one)));
    _mm_storeu_ps(u + n, uu);
    _mm_storeu_ps(v + n, vv);
    _mm_storeu_ps(blend + n, _mm_and_ps(inside, _mm_mul_ps(_mm_set1_ps(weight), _mm_sub_ps(one, react))));
}

// The history's clip and blend of four pixels from lane n on, as the scalar
// loop does them.
void taaBlend4(const float (*means)[kTaaBatch], const float (*spreads)[kTaaBatch], const float (*currents)[kTaaBatch],
               const float (*history)[kTaaBatch], const float* blend, float clipScale, std::uint32_t n,
               float (*out)[kTaaBatch]) {
    const __m128 quarter = _mm_set1_ps(0.25f), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps();
    const __m128 sign = _mm_set1_ps(-0.0f), one = _mm_set1_ps(1.0f), least = _mm_set1_ps(0.0001f);
    const __m128 scale = _mm_set1_ps(clipScale);
    const __m128 my = _mm_load_ps(means[0] + n), mco = _mm_load_ps(means[1] + n), mcg = _mm_load_ps(means[2] + n);
    const __m128 r = _mm_loadu_ps(history[0] + n), g = _mm_loadu_ps(history[1] + n), b = _mm_loadu_ps(history[2] + n);
    const __m128 hy = _mm_add_ps(_mm_add_ps(_mm_mul_ps(r, quarter), _mm_mul_ps(g, half)), _mm_mul_ps(b, quarter));
    const __m128 hco = _mm_mul_ps(_mm_sub_ps(r, b), half);
    const __m128 hcg = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(g, half), _mm_mul_ps(r, quarter)), _mm_mul_ps(b, quarter));
    const __m128 dy = _mm_sub_ps(hy, my), dco = _mm_sub_ps(hco, mco), dcg = _mm_sub_ps(hcg, mcg);
    const __m128 ey = maxOf(_mm_mul_ps(scale, _mm_load_ps(spreads[0] + n)), least);
    const __m128 eco = maxOf(_mm_mul_ps(scale, _mm_load_ps(spreads[1] + n)), least);
    const __m128 ecg = maxOf(_mm_mul_ps(scale, _mm_load_ps(spreads[2] + n)), least);
    const auto magnitude = [&](__m128 a) { return _mm_andnot_ps(sign, a); };
    const __m128 t = maxOf(maxOf(_mm_div_ps(magnitude(dy), ey), _mm_div_ps(magnitude(dco), eco)),
                           maxOf(_mm_div_ps(magnitude(dcg), ecg), one));
    const __m128 cy = _mm_add_ps(my, _mm_div_ps(dy, t)), cco = _mm_add_ps(mco, _mm_div_ps(dco, t)),
                 ccg = _mm_add_ps(mcg, _mm_div_ps(dcg, t));
    const __m128 clipped[3] = {_mm_sub_ps(_mm_add_ps(cy, cco), ccg), _mm_add_ps(cy, ccg),
                               _mm_sub_ps(_mm_sub_ps(cy, cco), ccg)};
    const __m128 a = _mm_loadu_ps(blend + n);
    for (std::uint32_t q = 0; q < 3; ++q) {
        const __m128 current = _mm_loadu_ps(currents[q] + n);
        // heldBack: x - x is 0 for a finite x alone.
        const __m128 finite = _mm_cmpeq_ps(_mm_sub_ps(clipped[q], clipped[q]), zero);
        const __m128 kept = select(finite, clipped[q], current);
        _mm_storeu_ps(out[q] + n, maxOf(_mm_add_ps(current, _mm_mul_ps(a, _mm_sub_ps(kept, current))), zero));
    }
    _mm_storeu_ps(out[3] + n, one);
}

// The same two steps eight pixels at a time, for processors with AVX2:
// each lane's operations are again the scalar loop's, in its order (no
// fused multiply-adds: the target adds none, and contraction is off).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 maxOf8(__m256 a, __m256 b) { return _mm256_max_ps(b, a); }
// sqrt(max(square / 9 - mean x mean, 0)).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 spread8(__m256 square, __m256 mean) {
    return _mm256_sqrt_ps(maxOf8(_mm256_sub_ps(_mm256_div_ps(square, _mm256_set1_ps(9.0f)), _mm256_mul_ps(mean, mean)),
                                 _mm256_setzero_ps()));
}

// The taps' YCoCg and its squares of eight columns from `at` of a row of
// the span, each lane's operations toYCoCg's: out[q][column], q = y, co, cg
// and their squares.
[[gnu::target("avx2"), gnu::always_inline]] inline void yCoCg8(const Rows& colour, std::uint32_t row, std::uint32_t at,
                                                               float (*out)[kTaaSpan]) {
    const __m256 quarter = _mm256_set1_ps(0.25f), half = _mm256_set1_ps(0.5f);
    const __m256 r = _mm256_loadu_ps(colour.t[row][0] + at), g = _mm256_loadu_ps(colour.t[row][1] + at),
                 b = _mm256_loadu_ps(colour.t[row][2] + at);
    const __m256 rq = _mm256_mul_ps(r, quarter), gh = _mm256_mul_ps(g, half), bq = _mm256_mul_ps(b, quarter);
    const __m256 ty = _mm256_add_ps(_mm256_add_ps(rq, gh), bq);
    const __m256 tco = _mm256_mul_ps(_mm256_sub_ps(r, b), half);
    const __m256 tcg = _mm256_sub_ps(_mm256_sub_ps(gh, rq), bq);
    _mm256_storeu_ps(out[0] + at, ty);
    _mm256_storeu_ps(out[1] + at, tco);
    _mm256_storeu_ps(out[2] + at, tcg);
    _mm256_storeu_ps(out[3] + at, _mm256_mul_ps(ty, ty));
    _mm256_storeu_ps(out[4] + at, _mm256_mul_ps(tco, tco));
    _mm256_storeu_ps(out[5] + at, _mm256_mul_ps(tcg, tcg));
}

[[gnu::target("avx2")]] void taaNeighbourhoods8(const Rows& colour, const Rows& depth, const Rows& reactive,
                                                const Rows& motion, const Gaussians& gaussians, std::uint32_t groups,
                                                std::int32_t x, float fy, float W, float weight,
                                                float (*means)[kTaaBatch], float (*spreads)[kTaaBatch],
                                                float (*currents)[kTaaBatch], float* u, float* v, float* blend) {
    if (groups == 0) return;
    const __m256 half = _mm256_set1_ps(0.5f), zero = _mm256_setzero_ps();
    const __m256 nine = _mm256_set1_ps(9.0f), one = _mm256_set1_ps(1.0f), sum = _mm256_set1_ps(gaussians.sum);
    // Each texel of the span converted once a row, not once a tap: eight
    // columns at a time, the last two past the groups with the six before.
    alignas(32) float taps[3][6][kTaaSpan];
#pragma GCC unroll 3
    for (std::uint32_t row = 0; row < 3; ++row) {
        for (std::uint32_t at = 0; at < groups * 8; at += 8) yCoCg8(colour, row, at, taps[row]);
        yCoCg8(colour, row, groups * 8 - 6, taps[row]);
    }
    for (std::uint32_t n = 0; n < groups * 8; n += 8) {
        __m256 my = zero, mco = zero, mcg = zero, sy = zero, sco = zero, scg = zero;
#pragma GCC unroll 3
        for (std::uint32_t row = 0; row < 3; ++row)
#pragma GCC unroll 3
            for (std::uint32_t i = 0; i < 3; ++i) {
                const std::uint32_t at = n + i;
                const float(&t)[6][kTaaSpan] = taps[row];
                my = _mm256_add_ps(my, _mm256_loadu_ps(t[0] + at));
                mco = _mm256_add_ps(mco, _mm256_loadu_ps(t[1] + at));
                mcg = _mm256_add_ps(mcg, _mm256_loadu_ps(t[2] + at));
                sy = _mm256_add_ps(sy, _mm256_loadu_ps(t[3] + at));
                sco = _mm256_add_ps(sco, _mm256_loadu_ps(t[4] + at));
                scg = _mm256_add_ps(scg, _mm256_loadu_ps(t[5] + at));
            }
        my = _mm256_div_ps(my, nine);
        mco = _mm256_div_ps(mco, nine);
        mcg = _mm256_div_ps(mcg, nine);
        _mm256_storeu_ps(means[0] + n, my);
        _mm256_storeu_ps(means[1] + n, mco);
        _mm256_storeu_ps(means[2] + n, mcg);
        _mm256_storeu_ps(spreads[0] + n, spread8(sy, my));
        _mm256_storeu_ps(spreads[1] + n, spread8(sco, mco));
        _mm256_storeu_ps(spreads[2] + n, spread8(scg, mcg));
        // The deepest tap's motion carried along as the depth is: the
        // lanes' reads of it need no gather.
        __m256 cr = zero, cg = zero, cb = zero, react = zero;
        __m256 best = _mm256_loadu_ps(depth.t[1][0] + n + 1);
        __m256 mx = _mm256_loadu_ps(motion.t[1][0] + n + 1), mv = _mm256_loadu_ps(motion.t[1][1] + n + 1);
#pragma GCC unroll 3
        for (std::uint32_t row = 0; row < 3; ++row)
#pragma GCC unroll 3
            for (std::uint32_t i = 0; i < 3; ++i) {
                const std::uint32_t at = n + i;
                const __m256 w = _mm256_set1_ps(gaussians.weights[row * 3 + i]);
                cr = _mm256_add_ps(cr, _mm256_mul_ps(w, _mm256_loadu_ps(colour.t[row][0] + at)));
                cg = _mm256_add_ps(cg, _mm256_mul_ps(w, _mm256_loadu_ps(colour.t[row][1] + at)));
                cb = _mm256_add_ps(cb, _mm256_mul_ps(w, _mm256_loadu_ps(colour.t[row][2] + at)));
                const __m256 d = _mm256_loadu_ps(depth.t[row][0] + at);
                const __m256 deeper = _mm256_cmp_ps(d, best, _CMP_GT_OQ);
                best = _mm256_blendv_ps(best, d, deeper);
                mx = _mm256_blendv_ps(mx, _mm256_loadu_ps(motion.t[row][0] + at), deeper);
                mv = _mm256_blendv_ps(mv, _mm256_loadu_ps(motion.t[row][1] + at), deeper);
                react = maxOf8(react, _mm256_loadu_ps(reactive.t[row][0] + at));
            }
        _mm256_storeu_ps(currents[0] + n, _mm256_div_ps(cr, sum));
        _mm256_storeu_ps(currents[1] + n, _mm256_div_ps(cg, sum));
        _mm256_storeu_ps(currents[2] + n, _mm256_div_ps(cb, sum));
        const __m256 px = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x + static_cast<std::int32_t>(n)),
                                                              _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
        const __m256 uu = _mm256_add_ps(_mm256_div_ps(_mm256_add_ps(px, half), _mm256_set1_ps(W)), mx);
        const __m256 vv = _mm256_add_ps(_mm256_set1_ps(fy), mv);
        const __m256 inside =
            _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(uu, zero, _CMP_GE_OQ), _mm256_cmp_ps(uu, one, _CMP_LE_OQ)),
                          _mm256_and_ps(_mm256_cmp_ps(vv, zero, _CMP_GE_OQ), _mm256_cmp_ps(vv, one, _CMP_LE_OQ)));
        _mm256_storeu_ps(u + n, uu);
        _mm256_storeu_ps(v + n, vv);
        _mm256_storeu_ps(blend + n,
                         _mm256_and_ps(inside, _mm256_mul_ps(_mm256_set1_ps(weight), _mm256_sub_ps(one, react))));
    }
}

[[gnu::target("avx2")]] void taaBlends8(const float (*means)[kTaaBatch], const float (*spreads)[kTaaBatch],
                                        const float (*currents)[kTaaBatch], const float (*history)[kTaaBatch],
                                        const float* blend, float clipScale, std::uint32_t groups,
                                        float (*out)[kTaaBatch]) {
    const __m256 quarter = _mm256_set1_ps(0.25f), half = _mm256_set1_ps(0.5f), zero = _mm256_setzero_ps();
    const __m256 sign = _mm256_set1_ps(-0.0f), one = _mm256_set1_ps(1.0f), least = _mm256_set1_ps(0.0001f);
    const __m256 scale = _mm256_set1_ps(clipScale);
    for (std::uint32_t n = 0; n < groups * 8; n += 8) {
        const __m256 my = _mm256_loadu_ps(means[0] + n), mco = _mm256_loadu_ps(means[1] + n),
                     mcg = _mm256_loadu_ps(means[2] + n);
        const __m256 r = _mm256_loadu_ps(history[0] + n), g = _mm256_loadu_ps(history[1] + n),
                     b = _mm256_loadu_ps(history[2] + n);
        const __m256 rq = _mm256_mul_ps(r, quarter), gh = _mm256_mul_ps(g, half), bq = _mm256_mul_ps(b, quarter);
        const __m256 hy = _mm256_add_ps(_mm256_add_ps(rq, gh), bq);
        const __m256 hco = _mm256_mul_ps(_mm256_sub_ps(r, b), half);
        const __m256 hcg = _mm256_sub_ps(_mm256_sub_ps(gh, rq), bq);
        const __m256 dy = _mm256_sub_ps(hy, my), dco = _mm256_sub_ps(hco, mco), dcg = _mm256_sub_ps(hcg, mcg);
        const __m256 ey = maxOf8(_mm256_mul_ps(scale, _mm256_loadu_ps(spreads[0] + n)), least);
        const __m256 eco = maxOf8(_mm256_mul_ps(scale, _mm256_loadu_ps(spreads[1] + n)), least);
        const __m256 ecg = maxOf8(_mm256_mul_ps(scale, _mm256_loadu_ps(spreads[2] + n)), least);
        const __m256 t = maxOf8(
            maxOf8(_mm256_div_ps(_mm256_andnot_ps(sign, dy), ey), _mm256_div_ps(_mm256_andnot_ps(sign, dco), eco)),
            maxOf8(_mm256_div_ps(_mm256_andnot_ps(sign, dcg), ecg), one));
        const __m256 cy = _mm256_add_ps(my, _mm256_div_ps(dy, t)), cco = _mm256_add_ps(mco, _mm256_div_ps(dco, t)),
                     ccg = _mm256_add_ps(mcg, _mm256_div_ps(dcg, t));
        const __m256 clipped[3] = {_mm256_sub_ps(_mm256_add_ps(cy, cco), ccg), _mm256_add_ps(cy, ccg),
                                   _mm256_sub_ps(_mm256_sub_ps(cy, cco), ccg)};
        const __m256 a = _mm256_loadu_ps(blend + n);
        for (std::uint32_t q = 0; q < 3; ++q) {
            const __m256 current = _mm256_loadu_ps(currents[q] + n);
            const __m256 finite = _mm256_cmp_ps(_mm256_sub_ps(clipped[q], clipped[q]), zero, _CMP_EQ_OQ);
            const __m256 kept = _mm256_blendv_ps(current, clipped[q], finite);
            _mm256_storeu_ps(out[q] + n,
                             maxOf8(_mm256_add_ps(current, _mm256_mul_ps(a, _mm256_sub_ps(kept, current))), zero));
        }
        _mm256_storeu_ps(out[3] + n, one);
    }
}

// The history sampled linearly with clamp at (u, v) for `groups` groups of
// eight pixels, as the device's sampler gives it (the texel offsets and
// fractions cut to 1/256 as it finds them, each lane mixed as it mixes),
// into out's red, green and blue. The history is W x H with one level (the
// pass makes it the targets' size and resolves no plan of another). Taken
// where every lane's coordinates lie within [-1, 2] (no NaN or far motion),
// both rows are the same for the batch and its texels span at most
// kTaaHistorySpan columns; false, with nothing written, elsewhere.
constexpr std::uint32_t kTaaHistorySpan = 64;
// The columns of the history's rows asked for at once where the device
// keeps them (the next batches of the row then find them).
constexpr std::uint32_t kTaaHistoryAsk = 256;

// Integers clamped to [0, last].
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i clampInts8(__m256i i, __m256i last) {
    return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), last);
}

// The history's rows ys[0..2) over the columns [lo, lo + span) as
// rowPlanes gives them. Where the device keeps the rows they are asked for
// kTaaHistoryAsk columns at a time (or to the row's end), in place, and
// found again for the next batches of the row while the device says they
// have not moved: a batch's runs mostly lie within the last one's ask.
// `spare` holds 2 x 3 x kTaaHistoryAsk floats.
void historyRows(const KernelContext& k, std::uint32_t index, const std::int32_t (&ys)[2], std::int32_t lo,
                 std::uint32_t span, std::int32_t W, float* spare, const float* (&t)[2][4]) {
    struct Kept {
        const KernelContext* context = nullptr;
        std::uint64_t epoch = 0;
        std::uint32_t index = 0;
        std::int32_t ys[2] = {}, from = 0, to = 0;
        const float* planes[2][3] = {}; // column `from`'s
    };
    static thread_local Kept kept;
    const std::uint64_t epoch = k.rowsEpoch();
    const std::int64_t end = std::int64_t{lo} + span;
    if (epoch != 0 && kept.context == &k && kept.epoch == epoch && kept.index == index && kept.ys[0] == ys[0] &&
        kept.ys[1] == ys[1] && lo >= kept.from && end <= kept.to) {
        for (std::uint32_t r = 0; r < 2; ++r) {
            for (std::uint32_t c = 0; c < 3; ++c) t[r][c] = kept.planes[r][c] + (lo - kept.from);
            t[r][3] = nullptr;
        }
        return;
    }
    kept.context = nullptr;
    const std::uint32_t ask = epoch == 0 ? span
                                         : static_cast<std::uint32_t>(std::max<std::int64_t>(
                                               span, std::min<std::int64_t>(std::int64_t{W} - lo, kTaaHistoryAsk)));
    k.rowPlanes(index, lo, ys, 2, ask, 3, spare, t);
    if (epoch == 0) return;
    // Rows loaded into `spare` (not kept) are asked for again.
    const auto first = reinterpret_cast<std::uintptr_t>(spare),
               last = reinterpret_cast<std::uintptr_t>(spare + 2 * 3 * kTaaHistoryAsk);
    for (std::uint32_t r = 0; r < 2; ++r)
        for (std::uint32_t c = 0; c < 3; ++c) {
            const auto at = reinterpret_cast<std::uintptr_t>(t[r][c]);
            if (at >= first && at < last) return;
        }
    kept.context = &k;
    // Read after the ask: making room for its rows moves the number on.
    kept.epoch = k.rowsEpoch();
    kept.index = index;
    kept.ys[0] = ys[0];
    kept.ys[1] = ys[1];
    kept.from = lo;
    kept.to = lo + static_cast<std::int32_t>(ask);
    for (std::uint32_t r = 0; r < 2; ++r)
        for (std::uint32_t c = 0; c < 3; ++c) kept.planes[r][c] = t[r][c];
}

[[gnu::target("avx2")]] bool taaHistories8(const KernelContext& k, std::uint32_t index, std::int32_t W, std::int32_t H,
                                           const float* u, const float* v, std::uint32_t groups,
                                           float (*out)[kTaaBatch]) {
    if (groups == 0 || groups > kTaaBatch / 8) return false;
    const __m256 low = _mm256_set1_ps(-1.0f), high = _mm256_set1_ps(2.0f), half = _mm256_set1_ps(0.5f);
    const __m256 steps = _mm256_set1_ps(256.0f), fw = _mm256_set1_ps(static_cast<float>(W)),
                 fh = _mm256_set1_ps(static_cast<float>(H));
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1), lastX = _mm256_set1_epi32(W - 1),
                  lastY = _mm256_set1_epi32(H - 1);
    alignas(32) std::int32_t ax[kTaaBatch], bx[kTaaBatch];
    alignas(32) float fx[kTaaBatch], fy[kTaaBatch];
    __m256i ry = zero, sy = zero;
    // The least and the greatest column the lanes read.
    __m256i lowest = lastX, highest = zero;
    const __m256 step = _mm256_set1_ps(1.0f / 256.0f); // exact: x / 256 is x times it
    for (std::uint32_t g = 0; g < groups; ++g) {
        const __m256 uu = _mm256_loadu_ps(u + g * 8), vv = _mm256_loadu_ps(v + g * 8);
        const __m256 fits =
            _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(uu, low, _CMP_GE_OQ), _mm256_cmp_ps(uu, high, _CMP_LE_OQ)),
                          _mm256_and_ps(_mm256_cmp_ps(vv, low, _CMP_GE_OQ), _mm256_cmp_ps(vv, high, _CMP_LE_OQ)));
        if (_mm256_movemask_ps(fits) != 0xff) return false;
        // Small and finite: the floors are exact, as the sampler's.
        const __m256 x = _mm256_sub_ps(_mm256_mul_ps(uu, fw), half), y = _mm256_sub_ps(_mm256_mul_ps(vv, fh), half);
        const __m256 xf = _mm256_floor_ps(x), yf = _mm256_floor_ps(y);
        _mm256_store_ps(fx + g * 8, _mm256_mul_ps(_mm256_floor_ps(_mm256_mul_ps(_mm256_sub_ps(x, xf), steps)), step));
        _mm256_store_ps(fy + g * 8, _mm256_mul_ps(_mm256_floor_ps(_mm256_mul_ps(_mm256_sub_ps(y, yf), steps)), step));
        const __m256i x0 = _mm256_cvttps_epi32(xf), y0 = _mm256_cvttps_epi32(yf);
        const __m256i a = clampInts8(x0, lastX), b = clampInts8(_mm256_add_epi32(x0, one), lastX);
        _mm256_store_si256(reinterpret_cast<__m256i*>(ax + g * 8), a);
        _mm256_store_si256(reinterpret_cast<__m256i*>(bx + g * 8), b);
        lowest = _mm256_min_epi32(lowest, a);
        highest = _mm256_max_epi32(highest, b);
        const __m256i r = clampInts8(y0, lastY), s = clampInts8(_mm256_add_epi32(y0, one), lastY);
        if (g == 0) {
            ry = _mm256_set1_epi32(_mm256_cvtsi256_si32(r));
            sy = _mm256_set1_epi32(_mm256_cvtsi256_si32(s));
        }
        const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi32(r, ry), _mm256_cmpeq_epi32(s, sy));
        if (_mm256_movemask_epi8(same) != -1) return false;
    }
    __m128i least = _mm_min_epi32(_mm256_castsi256_si128(lowest), _mm256_extracti128_si256(lowest, 1));
    __m128i most = _mm_max_epi32(_mm256_castsi256_si128(highest), _mm256_extracti128_si256(highest, 1));
    least = _mm_min_epi32(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2)));
    most = _mm_max_epi32(most, _mm_shuffle_epi32(most, _MM_SHUFFLE(1, 0, 3, 2)));
    const std::int32_t lo = _mm_cvtsi128_si32(_mm_min_epi32(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1))));
    const std::int32_t hi = _mm_cvtsi128_si32(_mm_max_epi32(most, _mm_shuffle_epi32(most, _MM_SHUFFLE(2, 3, 0, 1))));
    const auto span = static_cast<std::uint32_t>(hi - lo + 1);
    if (span > kTaaHistorySpan) return false;
    const std::int32_t rows[2] = {_mm256_cvtsi256_si32(ry), _mm256_cvtsi256_si32(sy)};
    float spare[2 * 3 * kTaaHistoryAsk];
    const float* t[2][4];
    historyRows(k, index, rows, lo, span, W, spare, t);
    const __m256i steps8 = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), from = _mm256_set1_epi32(lo);
    for (std::uint32_t g = 0; g < groups; ++g) {
        const __m256i a = _mm256_sub_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(ax + g * 8)), from);
        const __m256i b = _mm256_sub_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(bx + g * 8)), from);
        const __m256 f = _mm256_load_ps(fx + g * 8), h = _mm256_load_ps(fy + g * 8);
        const std::int32_t first = _mm256_cvtsi256_si32(a);
        // Eight neighbouring columns and the eight right of them (no motion,
        // or the same for the eight): two loads a row.
        const __m256i runs = _mm256_and_si256(_mm256_cmpeq_epi32(a, _mm256_add_epi32(_mm256_set1_epi32(first), steps8)),
                                              _mm256_cmpeq_epi32(b, _mm256_add_epi32(a, one)));
        const bool run = _mm256_movemask_epi8(runs) == -1;
        for (std::uint32_t c = 0; c < 3; ++c) {
            const float* const up = t[0][c];
            const float* const down = t[1][c];
            __m256 ua, ub, la, lb;
            if (run) {
                ua = _mm256_loadu_ps(up + first);
                ub = _mm256_loadu_ps(up + first + 1);
                la = _mm256_loadu_ps(down + first);
                lb = _mm256_loadu_ps(down + first + 1);
            } else {
                ua = _mm256_i32gather_ps(up, a, 4);
                ub = _mm256_i32gather_ps(up, b, 4);
                la = _mm256_i32gather_ps(down, a, 4);
                lb = _mm256_i32gather_ps(down, b, 4);
            }
            const __m256 upper = _mm256_add_ps(ua, _mm256_mul_ps(_mm256_sub_ps(ub, ua), f));
            const __m256 lower = _mm256_add_ps(la, _mm256_mul_ps(_mm256_sub_ps(lb, la), f));
            _mm256_storeu_ps(out[c] + g * 8, _mm256_add_ps(upper, _mm256_mul_ps(_mm256_sub_ps(lower, upper), h)));
        }
    }
    return true;
}

#endif

// The four views' three rows of a batch's neighbourhoods from column
// `left` on, in place in the rows the device keeps for the draw: whole rows
// asked for once, for the first of a row's batches a thread takes, and
// found again for the next ones while the device says they have not moved
// (their values are the ones the asks give, so the pixels are the same
// bits). False where the device keeps no such rows.
bool keptNeighbourhoods(const KernelContext& k, std::uint32_t base, const std::int32_t (&rows)[3], std::int32_t left,
                        Rows& colour, Rows& depth, Rows& reactive, Rows& motion) {
    struct Kept {
        const KernelContext* context = nullptr;
        std::uint64_t epoch = 0;
        std::uint32_t base = 0;
        std::int32_t rows[3] = {};
        const float* t[4][3][4] = {};
    };
    static thread_local Kept kept;
    const std::uint64_t epoch = k.rowsEpoch();
    if (epoch == 0) return false;
    Rows* const views[4] = {&colour, &depth, &reactive, &motion};
    constexpr std::uint32_t kViews[4] = {kTaaColour, kTaaDepth, kTaaReactive, kTaaMotion};
    constexpr std::uint32_t kComponents[4] = {3, 1, 1, 2};
    if (kept.context != &k || kept.epoch != epoch || kept.base != base || kept.rows[0] != rows[0] ||
        kept.rows[1] != rows[1] || kept.rows[2] != rows[2]) {
        kept.context = nullptr;
        for (std::uint32_t i = 0; i < 4; ++i)
            if (!k.keptRows(base + kViews[i], rows, 3, kComponents[i], kept.t[i])) return false;
        kept.context = &k;
        // Read after the asks: making room for their rows moves the number on.
        kept.epoch = k.rowsEpoch();
        kept.base = base;
        for (std::uint32_t r = 0; r < 3; ++r) kept.rows[r] = rows[r];
    }
    // Only the planes the neighbourhoods read.
    const auto column = static_cast<std::size_t>(left);
#pragma GCC unroll 4
    for (std::uint32_t i = 0; i < 4; ++i) {
        views[i]->components = kComponents[i];
#pragma GCC unroll 3
        for (std::uint32_t r = 0; r < 3; ++r)
#pragma GCC unroll 3
            for (std::uint32_t c = 0; c < kComponents[i]; ++c) views[i]->t[r][c] = kept.t[i][r][c] + column;
    }
    return true;
}

// The resolve of a batch inside the picture: the neighbourhoods' texels are
// loaded once as rows and the history sampled for the batch at once. Each
// pixel's arithmetic is taaPixelByPixel's, in its order; four pixels at a
// time in SSE2, the rest one by one.
void taaPixel(const KernelContext& k, PixelBatch& b) {
    // The batch's own set-up where the device prepared none.
    alignas(TaaDraw) unsigned char own[sizeof(TaaDraw)];
    if (b.prepared == nullptr) prepareTaa(k, own);
    const TaaDraw& draw = *static_cast<const TaaDraw*>(b.prepared != nullptr ? b.prepared : static_cast<void*>(own));
    const std::uint32_t base = draw.base;
    const std::int32_t W = draw.W, H = draw.H;
    if (!draw.use) {
        float a[kTaaBatch];
        float* const planes[4] = {b.colour[0][0], b.colour[0][1], b.colour[0][2], a};
        k.loadRow(base + kTaaColour, b.x, b.y, b.count, planes);
        for (std::uint32_t n = 0; n < b.count; ++n) b.colour[0][3][n] = 1.0f;
        return;
    }
    const std::int32_t y = b.y;
    if (b.x < 0 || b.x + static_cast<std::int32_t>(b.count) > W || y < 0 || y >= H) {
        taaPixelByPixel(k, b);
        return;
    }
    const std::uint32_t read = draw.read;
    const float weight = draw.weight, clipScale = draw.clipScale;
    const Gaussians& gaussians = draw.gaussians;
    const float* const weights = gaussians.weights;
    const std::int32_t rows[3] = {std::clamp(y - 1, 0, H - 1), y, std::clamp(y + 1, 0, H - 1)};
    const std::int32_t left = b.x - 1;
    const std::uint32_t span = b.count + 2;
    Rows colour, depth, reactive, motion;
    // The columns past the picture's edges (loaded as zeros) hold their
    // clamped neighbours.
    const auto loadNeighbourhoods = [&] {
        colour.load(k, base + kTaaColour, left, rows, span, 3);
        depth.load(k, base + kTaaDepth, left, rows, span, 1);
        reactive.load(k, base + kTaaReactive, left, rows, span, 1);
        motion.load(k, base + kTaaMotion, left, rows, span, 2);
    };
    const bool atLeft = left < 0, atRight = b.x + static_cast<std::int32_t>(b.count) >= W;
    Rows* const views[4] = {&colour, &depth, &reactive, &motion};
    if (!atLeft && !atRight) {
        if (!keptNeighbourhoods(k, base, rows, left, colour, depth, reactive, motion)) loadNeighbourhoods();
    } else if (keptNeighbourhoods(k, base, rows, 0, colour, depth, reactive, motion)) {
        // A batch at an edge: its span's columns from the kept whole rows,
        // those past the picture their clamped neighbours.
        for (Rows* view : views)
            for (std::uint32_t r = 0; r < 3; ++r)
                for (std::uint32_t c = 0; c < view->components; ++c) {
                    const float* const whole = view->t[r][c];
                    float* const plane = view->edit(r, c, span);
                    const std::int32_t from = std::max(left, 0),
                                       to = std::min(left + static_cast<std::int32_t>(span), W);
                    std::memcpy(plane + (from - left), whole + from, std::size_t(to - from) * sizeof(float));
                    if (atLeft) plane[0] = whole[0];
                    if (atRight) plane[span - 1] = whole[W - 1];
                    view->t[r][c] = plane;
                }
    } else {
        loadNeighbourhoods();
        for (Rows* view : views)
            for (std::uint32_t r = 0; r < 3; ++r)
                for (std::uint32_t c = 0; c < view->components; ++c) {
                    float* const plane = view->edit(r, c, span);
                    if (atLeft) plane[0] = plane[1];
                    if (atRight) plane[span - 1] = plane[span - 2];
                }
    }
    alignas(16) float u[kTaaBatch], v[kTaaBatch], blend[kTaaBatch];
    alignas(16) float means[3][kTaaBatch], spreads[3][kTaaBatch], currents[3][kTaaBatch];
    const float fy = (static_cast<float>(y) + 0.5f) / static_cast<float>(H);
    std::uint32_t first = 0;
#if defined(__SSE2__)
    const bool wide = rhi::cpu::lanes::processorAvx2On();
    if (wide) {
        taaNeighbourhoods8(colour, depth, reactive, motion, gaussians, b.count / 8, b.x, fy, static_cast<float>(W),
                           weight, means, spreads, currents, u, v, blend);
        first = b.count / 8 * 8;
    }
    for (; first + 4 <= b.count; first += 4)
        taaNeighbourhood4(colour, depth, reactive, motion, gaussians, first, b.x, fy, static_cast<float>(W), weight,
                          means, spreads, currents, u, v, blend);
#endif
    for (std::uint32_t n = first; n < b.count; ++n) {
        const std::int32_t x = b.x + static_cast<std::int32_t>(n);
        YCoCg mean, square;
        float current[3] = {0, 0, 0}, react = 0.0f;
        float bestDepth = depth.t[1][0][n + 1];
        std::uint32_t bestColumn = n + 1, bestRow = 1;
        for (std::uint32_t row = 0; row < 3; ++row)
            for (std::uint32_t i = 0; i < 3; ++i) {
                const std::uint32_t column = n + i;
                const float cx = colour.t[row][0][column], cy = colour.t[row][1][column], cz = colour.t[row][2][column];
                const YCoCg t = toYCoCg(cx, cy, cz);
                mean = {mean.y + t.y, mean.co + t.co, mean.cg + t.cg};
                square = {square.y + t.y * t.y, square.co + t.co * t.co, square.cg + t.cg * t.cg};
                const float g = weights[row * 3 + i];
                current[0] = current[0] + g * cx;
                current[1] = current[1] + g * cy;
                current[2] = current[2] + g * cz;
                const float d = depth.t[row][0][column];
                if (d > bestDepth) {
                    bestDepth = d;
                    bestColumn = column;
                    bestRow = row;
                }
                react = std::max(react, reactive.t[row][0][column]);
            }
        mean = {mean.y / 9.0f, mean.co / 9.0f, mean.cg / 9.0f};
        means[0][n] = mean.y;
        means[1][n] = mean.co;
        means[2][n] = mean.cg;
        spreads[0][n] = std::sqrt(std::max(square.y / 9.0f - mean.y * mean.y, 0.0f));
        spreads[1][n] = std::sqrt(std::max(square.co / 9.0f - mean.co * mean.co, 0.0f));
        spreads[2][n] = std::sqrt(std::max(square.cg / 9.0f - mean.cg * mean.cg, 0.0f));
        for (std::uint32_t q = 0; q < 3; ++q) currents[q][n] = current[q] / gaussians.sum;
        u[n] = (static_cast<float>(x) + 0.5f) / static_cast<float>(W) + motion.t[bestRow][0][bestColumn];
        v[n] = fy + motion.t[bestRow][1][bestColumn];
        const bool inside = u[n] >= 0.0f && u[n] <= 1.0f && v[n] >= 0.0f && v[n] <= 1.0f;
        blend[n] = inside ? weight * (1.0f - react) : 0.0f;
    }
    alignas(32) float history[4][kTaaBatch];
#if defined(__SSE2__)
    if (!wide || b.count % 8 != 0 || !taaHistories8(k, base + kTaaHistory + read, W, H, u, v, b.count / 8, history))
#endif
        k.sampleLevels(2, base + kTaaHistory + read, u, v, 0.0f, b.count, history);
    first = 0;
#if defined(__SSE2__)
    if (wide) {
        taaBlends8(means, spreads, currents, history, blend, clipScale, b.count / 8, b.colour[0]);
        first = b.count / 8 * 8;
    }
    for (; first + 4 <= b.count; first += 4)
        taaBlend4(means, spreads, currents, history, blend, clipScale, first, b.colour[0]);
#endif
    for (std::uint32_t n = first; n < b.count; ++n) {
        const YCoCg mean = {means[0][n], means[1][n], means[2][n]}, s = {spreads[0][n], spreads[1][n], spreads[2][n]};
        const YCoCg hy = toYCoCg(history[0][n], history[1][n], history[2][n]);
        const YCoCg d = {hy.y - mean.y, hy.co - mean.co, hy.cg - mean.cg};
        const YCoCg e = {std::max(clipScale * s.y, 0.0001f), std::max(clipScale * s.co, 0.0001f),
                         std::max(clipScale * s.cg, 0.0001f)};
        const float t =
            std::max(std::max(std::fabs(d.y) / e.y, std::fabs(d.co) / e.co), std::max(std::fabs(d.cg) / e.cg, 1.0f));
        const YCoCg c = {mean.y + d.y / t, mean.co + d.co / t, mean.cg + d.cg / t};
        const float clipped[3] = {heldBack(c.y + c.co - c.cg, currents[0][n]), heldBack(c.y + c.cg, currents[1][n]),
                                  heldBack(c.y - c.co - c.cg, currents[2][n])};
        const float a = blend[n];
        for (std::uint32_t q = 0; q < 3; ++q)
            b.colour[0][q][n] = std::max(currents[q][n] + a * (clipped[q] - currents[q][n]), 0.0f);
        b.colour[0][3][n] = 1.0f;
    }
}

} // namespace

} // namespace varnel::shaders::taa

namespace varnel::shaders {

void registerTaaKernels() {
    using namespace taa;
    const rhi::cpu::KernelInfo kernels[] = {
        {"taa-ps", rhi::cpu::Stage::Pixel, nullptr, taaPixel, nullptr, 0,
         rhi::cpu::KernelNoDerivatives | rhi::cpu::KernelRereadsRows, prepareTaa},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
