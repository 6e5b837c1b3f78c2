// The depth of field's five pixel kernels ("dof-fold-down-ps", "dof-fold-blur-ps", "dof-fold-ps",
// "dof-fold-band-ps", "dof-fold-up-ps") on the CPU device (render/post/dof_pass.hpp says what they compute).

#include "render/post/compose_pass.hpp"
#include "render/post/dof_pass.hpp"
#include "render/post/post_kernel.hpp"
#include "rhi/cpu/kernels.hpp"
#include "rhi/cpu/lanes.hpp"
#include "shaders/groups.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace varnel::shaders::dof {

namespace {

using namespace render;
using namespace render::dof;
using post::asWord;
using post::nearestHalf;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

struct Words {
    std::uint32_t base, far, near, trip;
    float farDepth[4], nearDepth[4], farAlpha[4], nearAlpha[4];
    float cw, ch, sx, sy;
    std::int32_t gw, gh;
    std::uint32_t source, band;
    std::int32_t width, height; // the scene's size
    mutable float alphas[9] = {};
    mutable std::uint32_t known = 0;

    // `scene`: find the scene's size too (the kernels that map cells to
    // pixels ask for it).
    explicit Words(const KernelContext& k, bool scene = true) {
        std::uint32_t v[28];
        k.constants(0, 0, 28, v);
        const auto asFloat = [](std::uint32_t word) { return post::asFloat(word); };
        base = v[0];
        far = std::min(v[1], kMaxBands);
        near = std::min(v[2], kMaxBands);
        trip = v[3];
        for (std::uint32_t i = 0; i < 4; ++i) {
            farDepth[i] = asFloat(v[4 + i]);
            nearDepth[i] = asFloat(v[8 + i]);
            farAlpha[i] = asFloat(v[12 + i]);
            nearAlpha[i] = asFloat(v[16 + i]);
        }
        cw = asFloat(v[20]);
        ch = asFloat(v[21]);
        sx = asFloat(v[22]);
        sy = asFloat(v[23]);
        gw = static_cast<std::int32_t>(v[24]);
        gh = static_cast<std::int32_t>(v[25]);
        source = v[26];
        band = v[27];
        std::uint32_t w = 0, h = 0, levels = 0;
        if (scene) k.textureSize(base + kDepth, 0, w, h, levels); // the depth: the colour is a target in fold-up
        width = static_cast<std::int32_t>(w);
        height = static_cast<std::int32_t>(h);
    }

    std::uint32_t bandOf(float d) const {
        std::uint32_t b = 0;
        for (std::uint32_t i = 0; i < far; ++i)
            if (d < farDepth[i]) b = i + 1;
        for (std::uint32_t i = 0; i < near; ++i)
            if (d >= nearDepth[i]) b = i + 5;
        return b;
    }
    // A band's alpha, rounded to a half once for the batch (and kept by the
    // thread while the alpha's bits hold: batches of a draw share them).
    float alphaOf(std::uint32_t b) const {
        if (b == 0 || b > 8) return 0.0f;
        if ((known & (1u << b)) == 0) {
            struct Rounded {
                std::uint32_t word = 0;
                float half = 0.0f;
                bool made = false;
            };
            static thread_local Rounded rounded[9];
            const float alpha = b <= 4 ? farAlpha[b - 1] : nearAlpha[b - 5];
            Rounded& r = rounded[b];
            if (!r.made || r.word != asWord(alpha)) r = {asWord(alpha), nearestHalf(alpha), true};
            alphas[b] = r.half;
            known |= 1u << b;
        }
        return alphas[b];
    }
    // The scene span of cell index g along an axis of cell size c and
    // `extent` pixels: [first, end).
    static void span(std::int32_t g, float c, std::int32_t extent, std::int32_t& first, std::int32_t& end) {
        const float start = c * static_cast<float>(g) - 0.5f;
        first = static_cast<std::int32_t>(std::ceil(start));
        end = std::min(static_cast<std::int32_t>(std::ceil(start + c)), extent);
    }
};

struct Rgb {
    float r = 0, g = 0, b = 0;
};

Rgb texel(const KernelContext& k, std::uint32_t view, std::int32_t x, std::int32_t y) {
    const rhi::cpu::Float4 t = k.load(view, x, y, 0);
    return {t.x, t.y, t.z};
}

// The bilinear read of a grid texture at (u, v), indices clamped to the grid.
Rgb bilinear(const KernelContext& k, const Words& w, std::uint32_t view, float u, float v) {
    const float fi = std::floor(u), fj = std::floor(v);
    const float f = u - fi, g = v - fj;
    const auto i = static_cast<std::int32_t>(fi), j = static_cast<std::int32_t>(fj);
    const auto cx = [&](std::int32_t c) { return std::clamp(c, 0, w.gw - 1); };
    const auto cy = [&](std::int32_t c) { return std::clamp(c, 0, w.gh - 1); };
    const Rgb a = texel(k, view, cx(i), cy(j)), b = texel(k, view, cx(i + 1), cy(j));
    const Rgb c = texel(k, view, cx(i), cy(j + 1)), d = texel(k, view, cx(i + 1), cy(j + 1));
    const auto mix = [&](float p, float q, float r, float s) {
        const float top = p + (q - p) * f, bottom = r + (s - r) * f;
        return top + (bottom - top) * g;
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b)};
}

constexpr std::uint32_t kBatch = rhi::cpu::kPixelBatch, kSpan = 64;

// The red, green and blue planes of the grid rows `upper` and `lower` of a
// view from column lo, span texels (at most kSpan + 3): pair[0] the upper
// row's, pair[1] the lower's, in place or in `spare`.
struct RowPair {
    const float* pair[2][4];
    float spare[2 * 3 * (kSpan + 3)];
    void load(const KernelContext& k, std::uint32_t view, std::int32_t lo, std::uint32_t span, std::int32_t upper,
              std::int32_t lower) {
        const std::int32_t ys[2] = {upper, lower};
        k.rowPlanes(view, lo, ys, 2, span, 3, spare, pair);
    }
};

#if defined(__SSE2__)
// Four lanes of a row's plane whose texels are from[o0], from[o1], from[o2]
// and from[o3], the offsets counting up by 0 or 1 from o0 = 0: `steps` has
// bit i - 1 set where o(i) is o(i - 1) + 1.
template <std::uint32_t steps> __m128 stepped(const float* from) {
    constexpr int o1 = steps & 1u, o2 = o1 + ((steps >> 1) & 1u), o3 = o2 + ((steps >> 2) & 1u);
    const __m128 v = _mm_loadu_ps(from);
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(o3, o2, o1, 0));
}

// bilinearRow's mixes of four lanes whose left texels are top[c][a + o(q)]
// and right ones the texels after them (offsets as stepped's).
template <std::uint32_t steps> void bilinearSteps(const float* const* top, const float* const* bottom, std::uint32_t a,
                                                  __m128 f, __m128 g, float (*out)[kBatch], std::uint32_t n) {
    for (std::uint32_t c = 0; c < 3; ++c) {
        const float* up = top[c] + a;
        const float* down = bottom[c] + a;
        const __m128 p = stepped<steps>(up), q = stepped<steps>(up + 1);
        const __m128 r = stepped<steps>(down), t = stepped<steps>(down + 1);
        const __m128 upper = _mm_add_ps(p, _mm_mul_ps(_mm_sub_ps(q, p), f));
        const __m128 lower = _mm_add_ps(r, _mm_mul_ps(_mm_sub_ps(t, r), f));
        _mm_storeu_ps(out[c] + n, _mm_add_ps(upper, _mm_mul_ps(_mm_sub_ps(lower, upper), g)));
    }
}
#endif

// bilinear() at (u[j], v) for the lanes j < count, into out[component][j]:
// the two grid rows the lanes read are loaded once (when the lanes' columns
// lie within kSpan of each other; else each lane reads its own texels).
// Lanes go four at a time in SSE2, each with the scalar lane's operations.
void bilinearRow(const KernelContext& k, const Words& w, std::uint32_t view, const float* u, float v,
                 std::uint32_t count, float (*out)[kBatch]) {
    if (count == 0) return;
    const float fj = std::floor(v), g = v - fj;
    const auto j = static_cast<std::int32_t>(fj);
    const auto cx = [&](std::int32_t c) { return std::clamp(c, 0, w.gw - 1); };
    const auto cy = [&](std::int32_t c) { return std::clamp(c, 0, w.gh - 1); };
    // Each lane's two columns (clamped) and fraction.
    alignas(16) std::int32_t left[kBatch], right[kBatch];
    alignas(16) float fractions[kBatch];
    std::uint32_t n = 0;
#if defined(__SSE2__)
    for (; n + 4 <= count; n += 4) {
        const __m128 x = _mm_loadu_ps(u + n);
        const __m128 fi = rhi::cpu::lanes::floors(x);
        _mm_store_ps(fractions + n, _mm_sub_ps(x, fi));
        const __m128i i = _mm_cvttps_epi32(fi);
        _mm_store_si128(reinterpret_cast<__m128i*>(left + n), rhi::cpu::lanes::clampInts(i, w.gw - 1));
        _mm_store_si128(reinterpret_cast<__m128i*>(right + n),
                        rhi::cpu::lanes::clampInts(_mm_add_epi32(i, _mm_set1_epi32(1)), w.gw - 1));
    }
#endif
    for (; n < count; ++n) {
        const float fi = std::floor(u[n]);
        fractions[n] = u[n] - fi;
        const auto i = static_cast<std::int32_t>(fi);
        left[n] = cx(i);
        right[n] = cx(i + 1);
    }
    std::int32_t lo = left[0], hi = right[0];
    for (n = 0; n < count; ++n) {
        lo = std::min(lo, left[n]);
        hi = std::max(hi, right[n]);
    }
    if (static_cast<std::int64_t>(hi) - lo >= static_cast<std::int64_t>(kSpan)) {
        for (n = 0; n < count; ++n) {
            const Rgb c = bilinear(k, w, view, u[n], v);
            out[0][n] = c.r;
            out[1][n] = c.g;
            out[2][n] = c.b;
        }
        return;
    }
    // Three texels past the lanes' where the grid has them: four lanes
    // reading neighbouring texels load them four at a time.
    const auto span = static_cast<std::uint32_t>(std::min(hi + 3, std::max(hi, w.gw - 1)) - lo + 1);
    RowPair rows;
    rows.load(k, view, lo, span, cy(j), cy(j + 1));
    const float* const* top = rows.pair[0];
    const float* const* bottom = rows.pair[1];
    n = 0;
#if defined(__SSE2__)
    const __m128 gv = _mm_set1_ps(g);
    for (; n + 4 <= count; n += 4) {
        std::uint32_t a[4], b[4];
        for (std::uint32_t q = 0; q < 4; ++q) {
            a[q] = static_cast<std::uint32_t>(left[n + q] - lo);
            b[q] = static_cast<std::uint32_t>(right[n + q] - lo);
        }
        const __m128 f = _mm_load_ps(fractions + n);
        // Each right texel the one after its left, the left ones counting
        // up by 0 or 1, and the four after the first inside the span.
        const std::uint32_t d1 = a[1] - a[0], d2 = a[2] - a[1], d3 = a[3] - a[2];
        if (d1 <= 1 && d2 <= 1 && d3 <= 1 && b[0] == a[0] + 1 && b[1] == a[1] + 1 && b[2] == a[2] + 1 &&
            b[3] == a[3] + 1 && a[0] + 5 <= span) {
            switch (d1 | d2 << 1 | d3 << 2) {
                case 0:
                    bilinearSteps<0>(top, bottom, a[0], f, gv, out, n);
                    break;
                case 1:
                    bilinearSteps<1>(top, bottom, a[0], f, gv, out, n);
                    break;
                case 2:
                    bilinearSteps<2>(top, bottom, a[0], f, gv, out, n);
                    break;
                case 3:
                    bilinearSteps<3>(top, bottom, a[0], f, gv, out, n);
                    break;
                case 4:
                    bilinearSteps<4>(top, bottom, a[0], f, gv, out, n);
                    break;
                case 5:
                    bilinearSteps<5>(top, bottom, a[0], f, gv, out, n);
                    break;
                case 6:
                    bilinearSteps<6>(top, bottom, a[0], f, gv, out, n);
                    break;
                default:
                    bilinearSteps<7>(top, bottom, a[0], f, gv, out, n);
                    break;
            }
            continue;
        }
        for (std::uint32_t c = 0; c < 3; ++c) {
            const float* up = top[c];
            const float* down = bottom[c];
            const __m128 p = _mm_setr_ps(up[a[0]], up[a[1]], up[a[2]], up[a[3]]);
            const __m128 q = _mm_setr_ps(up[b[0]], up[b[1]], up[b[2]], up[b[3]]);
            const __m128 r = _mm_setr_ps(down[a[0]], down[a[1]], down[a[2]], down[a[3]]);
            const __m128 t = _mm_setr_ps(down[b[0]], down[b[1]], down[b[2]], down[b[3]]);
            const __m128 upper = _mm_add_ps(p, _mm_mul_ps(_mm_sub_ps(q, p), f));
            const __m128 lower = _mm_add_ps(r, _mm_mul_ps(_mm_sub_ps(t, r), f));
            _mm_storeu_ps(out[c] + n, _mm_add_ps(upper, _mm_mul_ps(_mm_sub_ps(lower, upper), gv)));
        }
    }
#endif
    for (; n < count; ++n) {
        const float f = fractions[n];
        const auto a = static_cast<std::uint32_t>(left[n] - lo);
        const auto b = static_cast<std::uint32_t>(right[n] - lo);
        for (std::uint32_t c = 0; c < 3; ++c) {
            const float p = top[c][a], q = top[c][b], r = bottom[c][a], s = bottom[c][b];
            const float upper = p + (q - p) * f, lower = r + (s - r) * f;
            out[c][n] = upper + (lower - upper) * g;
        }
    }
}

void gridPosition(const Words& w, std::int32_t x, std::int32_t y, float& u, float& v) {
    u = (static_cast<float>(x) + 0.5f) / w.cw - 0.5f;
    v = (static_cast<float>(y) + 0.5f) / w.ch - 0.5f;
}

void write(PixelBatch& b, std::uint32_t j, const Rgb& c, float alpha) {
    b.colour[0][0][j] = c.r;
    b.colour[0][1][j] = c.g;
    b.colour[0][2][j] = c.b;
    b.colour[0][3][j] = alpha;
}

// Weights of the three neighbour cells g - 1, g, g + 1 for the pixels
// [first, end) of cell g along an axis.
void neighbourWeights(std::int32_t g, std::int32_t first, std::int32_t end, float c, std::int32_t cells, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    const auto n = [&](std::int32_t cell) { return std::clamp(std::clamp(cell, 0, cells - 1) - g + 1, 0, 2); };
    for (std::int32_t x = first; x < end; ++x) {
        const float u = (static_cast<float>(x) + 0.5f) / c - 0.5f;
        const float fi = std::floor(u);
        const float f = u - fi;
        const auto i = static_cast<std::int32_t>(fi);
        out[n(i)] = out[n(i)] + (1.0f - f);
        out[n(i + 1)] = out[n(i + 1)] + f;
    }
}

// Each grid column's scene span [x0, x1) and its three neighbour weights
// (planes), kept per thread for a cell width, grid and scene width: the same
// for every row of a draw.
struct GridColumns {
    std::uint32_t cw = 0;
    std::int32_t gw = -1, width = -1;
    std::vector<std::int32_t> x0, x1;
    std::vector<float> weights[3];
};

const GridColumns& gridColumns(const Words& w) {
    static thread_local GridColumns kept;
    if (kept.cw == asWord(w.cw) && kept.gw == w.gw && kept.width == w.width) return kept;
    const auto gw = static_cast<std::size_t>(std::max(w.gw, 0));
    kept.x0.resize(gw);
    kept.x1.resize(gw);
    for (std::vector<float>& plane : kept.weights) plane.resize(gw);
    for (std::int32_t g = 0; g < w.gw; ++g) {
        const auto at = static_cast<std::size_t>(g);
        Words::span(g, w.cw, w.width, kept.x0[at], kept.x1[at]);
        float cols[3];
        neighbourWeights(g, kept.x0[at], kept.x1[at], w.cw, w.gw, cols);
        for (std::size_t c = 0; c < 3; ++c) kept.weights[c][at] = cols[c];
    }
    kept.cw = asWord(w.cw);
    kept.gw = w.gw;
    kept.width = w.width;
    return kept;
}

void foldDownPixel(const KernelContext& k, PixelBatch& b) {
    const Words w(k);
    std::int32_t y0, y1;
    Words::span(b.y, w.ch, w.height, y0, y1);
    const GridColumns& columns = gridColumns(w);
    // The scene's rows under the batch's cells, read once when they fit.
    constexpr std::int32_t kRows = 8, kColumns = 64;
    std::int32_t lo = 0, hi = 0;
    bool any = false;
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const auto g = static_cast<std::size_t>(b.x) + j;
        if (columns.x1[g] <= columns.x0[g]) continue;
        lo = any ? std::min(lo, columns.x0[g]) : columns.x0[g];
        hi = any ? std::max(hi, columns.x1[g]) : columns.x1[g];
        any = true;
    }
    const bool rows =
        any && y1 > y0 && static_cast<std::int64_t>(y1) - y0 <= kRows && static_cast<std::int64_t>(hi) - lo <= kColumns;
    const float* colours[kRows][4];
    const float* depths[kRows][4];
    static thread_local float colourSpare[kRows * 3 * kColumns], depthSpare[kRows * kColumns];
    // The colour's half texels read where they lie, when the device has
    // them: each texel is read by one cell only.
    rhi::cpu::LevelTexels texels;
#if defined(__SSE2__)
    if (rows) texels = k.levelTexels(w.base + kColour);
    if (texels.format != rhi::Format::RGBA16F ||
        texels.row(lo, y1 - 1, static_cast<std::uint32_t>(hi - lo)) == nullptr || y0 < 0)
        texels.data = nullptr;
#endif
    if (rows) {
        std::int32_t ys[kRows];
        const auto count = static_cast<std::uint32_t>(y1 - y0);
        for (std::uint32_t r = 0; r < count; ++r) ys[r] = y0 + static_cast<std::int32_t>(r);
        const auto span = static_cast<std::uint32_t>(hi - lo);
        if (texels.data == nullptr) k.rowPlanes(w.base + kColour, lo, ys, count, span, 3, colourSpare, colours);
        k.rowPlanes(w.base + kDepth, lo, ys, count, span, 1, depthSpare, depths);
    }
#if defined(__SSE2__)
    if (texels.data != nullptr) {
        // A cell's red, green and blue sums as three lanes of one register
        // (the fourth, alpha's, unused), each lane the scalar sum's adds in
        // its order; the halves become floats as loadRow makes them.
        for (std::uint32_t j = 0; j < b.count; ++j) {
            const auto g = static_cast<std::size_t>(b.x) + j;
            const std::int32_t x0 = columns.x0[g], x1 = columns.x1[g];
            if (x1 <= x0) {
                const std::int32_t px = std::clamp(x0, 0, w.width - 1), py = std::clamp(y0, 0, w.height - 1);
                write(b, j, texel(k, w.base + kColour, px, py), -1.0f);
                continue;
            }
            __m128 sum = _mm_setzero_ps();
            float zmin = INFINITY, zmax = -INFINITY;
            for (std::int32_t y = y0; y < y1; ++y) {
                const std::uint8_t* at = texels.data + static_cast<std::size_t>(y) * texels.pitch;
                std::int32_t x = x0;
                __m128 low, high;
                for (; x + 2 <= x1; x += 2) {
                    const __m128i h =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + static_cast<std::size_t>(x) * 8));
                    rhi::cpu::lanes::floatsOfHalves8(h, low, high);
                    sum = _mm_add_ps(_mm_add_ps(sum, low), high);
                }
                if (x < x1) {
                    const __m128i h =
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + static_cast<std::size_t>(x) * 8));
                    rhi::cpu::lanes::floatsOfHalves8(h, low, high);
                    sum = _mm_add_ps(sum, low);
                }
                const float* d = depths[y - y0][0];
                for (x = x0; x < x1; ++x) {
                    zmin = std::min(zmin, d[x - lo]);
                    zmax = std::max(zmax, d[x - lo]);
                }
            }
            alignas(16) float mean[4];
            _mm_store_ps(mean, _mm_div_ps(sum, _mm_set1_ps(static_cast<float>((x1 - x0) * (y1 - y0)))));
            bool mixed = false;
            for (std::uint32_t i = 0; i < w.far; ++i) mixed = mixed || (zmin < w.farDepth[i] && w.farDepth[i] <= zmax);
            for (std::uint32_t i = 0; i < w.near; ++i)
                mixed = mixed || (zmin < w.nearDepth[i] && w.nearDepth[i] <= zmax);
            write(b, j, {mean[0], mean[1], mean[2]}, mixed ? -1.0f : w.alphaOf(w.bandOf(zmin)));
        }
        return;
    }
#endif
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const auto g = static_cast<std::size_t>(b.x) + j;
        const std::int32_t x0 = columns.x0[g], x1 = columns.x1[g];
        if (x1 <= x0 || y1 <= y0) {
            const std::int32_t px = std::clamp(x0, 0, w.width - 1), py = std::clamp(y0, 0, w.height - 1);
            write(b, j, texel(k, w.base + kColour, px, py), -1.0f);
            continue;
        }
        Rgb sum;
        float zmin = INFINITY, zmax = -INFINITY;
        for (std::int32_t y = y0; y < y1; ++y)
            for (std::int32_t x = x0; x < x1; ++x) {
                Rgb c;
                float d;
                if (rows) {
                    const auto r = static_cast<std::uint32_t>(y - y0), at = static_cast<std::uint32_t>(x - lo);
                    c = {colours[r][0][at], colours[r][1][at], colours[r][2][at]};
                    d = depths[r][0][at];
                } else {
                    c = texel(k, w.base + kColour, x, y);
                    d = k.load(w.base + kDepth, x, y, 0).x;
                }
                sum.r = sum.r + c.r;
                sum.g = sum.g + c.g;
                sum.b = sum.b + c.b;
                zmin = std::min(zmin, d);
                zmax = std::max(zmax, d);
            }
        const float n = static_cast<float>((x1 - x0) * (y1 - y0));
        bool mixed = false;
        for (std::uint32_t i = 0; i < w.far; ++i) mixed = mixed || (zmin < w.farDepth[i] && w.farDepth[i] <= zmax);
        for (std::uint32_t i = 0; i < w.near; ++i) mixed = mixed || (zmin < w.nearDepth[i] && w.nearDepth[i] <= zmax);
        write(b, j, {sum.r / n, sum.g / n, sum.b / n}, mixed ? -1.0f : w.alphaOf(w.bandOf(zmin)));
    }
}

constexpr float kBlurWeight[3] = {0.25f, 0.5f, 0.25f};

// foldBlurPixel where the taps lie a whole cell apart (sx and sy 1, the zoom
// 1): every tap sits on a texel (fractions +0), so over finite texels each
// bilinear mix is its first texel (a zero's sign aside, which the sums,
// never -0, do not keep) and the sums add the texels themselves. False,
// with nothing written, when a texel the taps would mix is not finite.
bool foldBlurWhole(const KernelContext& k, const Words& w, std::uint32_t view, PixelBatch& b) {
    const std::int32_t gw = w.gw;
    const auto cx = [&](std::int32_t c) { return std::clamp(c, 0, gw - 1); };
    const auto cy = [&](std::int32_t c) { return std::clamp(c, 0, w.gh - 1); };
    // Rows y - 1 .. y + 1 are the taps' upper rows, y .. y + 2 their lower;
    // columns x - 1 .. x + count + 1 likewise.
    const std::int32_t ys[4] = {cy(b.y - 1), cy(b.y), cy(b.y + 1), cy(b.y + 2)};
    const std::int32_t lo = cx(b.x - 1), hi = cx(b.x + static_cast<std::int32_t>(b.count) + 1);
    const auto span = static_cast<std::uint32_t>(hi - lo + 1);
    const float* rows[4][4];
    float spare[4 * 3 * (kBatch + 3)];
    k.rowPlanes(view, lo, ys, 4, span, 3, spare, rows);
    std::uint32_t i = 0;
#if defined(__SSE2__)
    __m128 finite = _mm_castsi128_ps(_mm_set1_epi32(-1));
    const __m128 sign = _mm_set1_ps(-0.0f), infinity = _mm_set1_ps(INFINITY);
    for (std::uint32_t r = 0; r < 4; ++r)
        for (std::uint32_t q = 0; q < 3; ++q) {
            const float* row = rows[r][q];
            for (i = 0; i + 4 <= span; i += 4)
                finite = _mm_and_ps(finite, _mm_cmplt_ps(_mm_andnot_ps(sign, _mm_loadu_ps(row + i)), infinity));
            if (i < span && span >= 4) {
                const __m128 last = _mm_loadu_ps(row + span - 4);
                finite = _mm_and_ps(finite, _mm_cmplt_ps(_mm_andnot_ps(sign, last), infinity));
            }
        }
    if (span < 4 || _mm_movemask_ps(finite) != 0xF) {
        for (std::uint32_t r = 0; r < 4; ++r)
            for (std::uint32_t q = 0; q < 3; ++q)
                for (i = 0; i < span; ++i)
                    if (!std::isfinite(rows[r][q][i])) return false;
    }
#else
    for (std::uint32_t r = 0; r < 4; ++r)
        for (std::uint32_t q = 0; q < 3; ++q)
            for (i = 0; i < span; ++i)
                if (!std::isfinite(rows[r][q][i])) return false;
#endif
    float(*const out)[kBatch] = b.colour[0];
    const auto lane = [&](std::uint32_t n) {
        const std::int32_t x = b.x + static_cast<std::int32_t>(n);
        std::uint32_t at[3];
        for (std::int32_t t = 0; t < 3; ++t) at[t] = static_cast<std::uint32_t>(cx(x + t - 1) - lo);
        for (std::uint32_t q = 0; q < 3; ++q) {
            float sum = 0.0f;
            for (std::uint32_t dy = 0; dy < 3; ++dy)
                for (std::uint32_t t = 0; t < 3; ++t) sum = sum + kBlurWeight[t] * kBlurWeight[dy] * rows[dy][q][at[t]];
            out[q][n] = sum;
        }
        out[3][n] = 1.0f;
    };
    std::uint32_t n = 0;
#if defined(__SSE2__)
    for (; n + 4 <= b.count; n += 4) {
        // Lane 0's left tap to lane 3's right one, none clamped: the taps
        // are neighbouring texels.
        const std::int32_t first = b.x + static_cast<std::int32_t>(n) - 1;
        if (first < 0 || first + 6 > gw) {
            for (std::uint32_t q = 0; q < 4; ++q) lane(n + q);
            continue;
        }
        const auto at = static_cast<std::uint32_t>(first - lo);
        for (std::uint32_t q = 0; q < 3; ++q) {
            __m128 sum = _mm_setzero_ps();
            for (std::uint32_t dy = 0; dy < 3; ++dy) {
                const float* row = rows[dy][q] + at;
                for (std::uint32_t t = 0; t < 3; ++t)
                    sum = _mm_add_ps(sum,
                                     _mm_mul_ps(_mm_set1_ps(kBlurWeight[t] * kBlurWeight[dy]), _mm_loadu_ps(row + t)));
            }
            _mm_storeu_ps(out[q] + n, sum);
        }
        _mm_storeu_ps(out[3] + n, _mm_set1_ps(1.0f));
    }
#endif
    for (; n < b.count; ++n) lane(n);
    return true;
}

void foldBlurPixel(const KernelContext& k, PixelBatch& b) {
    const Words w(k, false);
    constexpr const float* weight = kBlurWeight;
    // The nine taps in each pixel's order (rows dy, then columns t). A tap's
    // columns and fraction are the same in every row; the grid rows the taps
    // read are loaded once, and a row's mix across its two columns, made the
    // same way for each pair of rows it is in, once. Lanes go four at a time
    // in SSE2, each with the scalar lane's operations.
    if (b.count == 0) return;
    const float gy = static_cast<float>(b.y);
    const std::uint32_t view = w.base + w.source;
    if (w.sx == 1.0f && w.sy == 1.0f && b.count <= kBatch && foldBlurWhole(k, w, view, b)) return;
    const auto cx = [&](std::int32_t c) { return std::clamp(c, 0, w.gw - 1); };
    const auto cy = [&](std::int32_t c) { return std::clamp(c, 0, w.gh - 1); };
    // Each tap row's fraction and its two grid rows, as indices into `ys`.
    float fractionsY[3];
    std::uint32_t upper[3], lower[3];
    std::int32_t ys[6];
    std::uint32_t rowCount = 0;
    const auto rowIndex = [&](std::int32_t y) {
        for (std::uint32_t r = 0; r < rowCount; ++r)
            if (ys[r] == y) return r;
        ys[rowCount] = y;
        return rowCount++;
    };
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
        const float v = gy + w.sy * static_cast<float>(dy);
        const float fj = std::floor(v);
        fractionsY[dy + 1] = v - fj;
        const auto j = static_cast<std::int32_t>(fj);
        upper[dy + 1] = rowIndex(cy(j));
        lower[dy + 1] = rowIndex(cy(j + 1));
    }
    // Each tap column's lanes: columns (clamped) and fraction.
    alignas(16) float fractions[3][kBatch];
    alignas(16) std::int32_t columns[3][2][kBatch];
    for (std::uint32_t t = 0; t < 3; ++t) {
        const float shift = w.sx * static_cast<float>(static_cast<std::int32_t>(t) - 1);
        std::uint32_t n = 0;
#if defined(__SSE2__)
        for (; n + 4 <= b.count; n += 4) {
            const __m128i x =
                _mm_add_epi32(_mm_set1_epi32(b.x + static_cast<std::int32_t>(n)), _mm_setr_epi32(0, 1, 2, 3));
            const __m128 u = _mm_add_ps(_mm_cvtepi32_ps(x), _mm_set1_ps(shift));
            const __m128 fi = rhi::cpu::lanes::floors(u);
            _mm_store_ps(fractions[t] + n, _mm_sub_ps(u, fi));
            const __m128i i = _mm_cvttps_epi32(fi);
            _mm_store_si128(reinterpret_cast<__m128i*>(columns[t][0] + n), rhi::cpu::lanes::clampInts(i, w.gw - 1));
            _mm_store_si128(reinterpret_cast<__m128i*>(columns[t][1] + n),
                            rhi::cpu::lanes::clampInts(_mm_add_epi32(i, _mm_set1_epi32(1)), w.gw - 1));
        }
#endif
        for (; n < b.count; ++n) {
            const float u = static_cast<float>(b.x + static_cast<std::int32_t>(n)) + shift;
            const float fi = std::floor(u);
            fractions[t][n] = u - fi;
            const auto i = static_cast<std::int32_t>(fi);
            columns[t][0][n] = cx(i);
            columns[t][1][n] = cx(i + 1);
        }
    }
    std::int32_t lo = columns[0][0][0], hi = columns[0][1][0];
    for (std::uint32_t t = 0; t < 3; ++t)
        for (std::uint32_t n = 0; n < b.count; ++n) {
            lo = std::min(lo, columns[t][0][n]);
            hi = std::max(hi, columns[t][1][n]);
        }
    if (static_cast<std::int64_t>(hi) - lo >= static_cast<std::int64_t>(kSpan)) {
        // Lanes too far apart for one span: each tap through bilinearRow.
        float sums[3][kBatch] = {};
        for (std::int32_t dy = -1; dy <= 1; ++dy) {
            const float v = gy + w.sy * static_cast<float>(dy);
            for (std::int32_t dx = -1; dx <= 1; ++dx) {
                const float f = weight[dx + 1] * weight[dy + 1];
                float u[kBatch];
                for (std::uint32_t n = 0; n < b.count; ++n)
                    u[n] = static_cast<float>(b.x + static_cast<std::int32_t>(n)) + w.sx * static_cast<float>(dx);
                float taps[3][kBatch];
                bilinearRow(k, w, view, u, v, b.count, taps);
                for (std::uint32_t n = 0; n < b.count; ++n) {
                    sums[0][n] = sums[0][n] + f * taps[0][n];
                    sums[1][n] = sums[1][n] + f * taps[1][n];
                    sums[2][n] = sums[2][n] + f * taps[2][n];
                }
            }
        }
        for (std::uint32_t n = 0; n < b.count; ++n) write(b, n, {sums[0][n], sums[1][n], sums[2][n]}, 1.0f);
        return;
    }
    const float* rows[6][4];
    float spare[6 * 3 * kSpan];
    const auto span = static_cast<std::uint32_t>(hi - lo + 1);
    k.rowPlanes(view, lo, ys, rowCount, span, 3, spare, rows);
    float(*const out)[kBatch] = b.colour[0];
    std::uint32_t n = 0;
#if defined(__SSE2__)
    // Taps on whole texels (every fraction +0, a whole step between taps at
    // the zoom 1) over finite texels: each mix is its first texel's value (a
    // zero's sign aside, which the sums, never -0, do not keep), so the sums
    // add the texels themselves.
    bool whole = fractionsY[0] == 0.0f && fractionsY[1] == 0.0f && fractionsY[2] == 0.0f;
    for (std::uint32_t t = 0; t < 3 && whole; ++t)
        for (std::uint32_t i = 0; i < b.count; ++i) whole = whole && fractions[t][i] == 0.0f;
    if (whole) {
        __m128 finite = _mm_castsi128_ps(_mm_set1_epi32(-1));
        const __m128 sign = _mm_set1_ps(-0.0f), infinity = _mm_set1_ps(INFINITY);
        for (std::uint32_t r = 0; r < rowCount; ++r)
            for (std::uint32_t q = 0; q < 3; ++q) {
                const float* row = rows[r][q];
                std::uint32_t i = 0;
                for (; i + 4 <= span; i += 4)
                    finite = _mm_and_ps(finite, _mm_cmplt_ps(_mm_andnot_ps(sign, _mm_loadu_ps(row + i)), infinity));
                for (; i < span; ++i) whole = whole && std::isfinite(row[i]);
            }
        whole = whole && _mm_movemask_ps(finite) == 0xF;
    }
    for (; n + 4 <= b.count; n += 4) {
        // The lanes' places in the span, and whether each tap column's are
        // four neighbours with the four right of them (two loads a row).
        std::uint32_t left[3][4], right[3][4];
        bool along[3];
        for (std::uint32_t t = 0; t < 3; ++t) {
            for (std::uint32_t q = 0; q < 4; ++q) {
                left[t][q] = static_cast<std::uint32_t>(columns[t][0][n + q] - lo);
                right[t][q] = static_cast<std::uint32_t>(columns[t][1][n + q] - lo);
            }
            along[t] = left[t][1] == left[t][0] + 1 && left[t][2] == left[t][0] + 2 && left[t][3] == left[t][0] + 3 &&
                       right[t][0] == left[t][0] + 1 && right[t][1] == left[t][1] + 1 &&
                       right[t][2] == left[t][2] + 1 && right[t][3] == left[t][3] + 1;
        }
        if (whole) {
            for (std::uint32_t q = 0; q < 3; ++q) {
                __m128 sum = _mm_setzero_ps();
                for (std::uint32_t dy = 0; dy < 3; ++dy) {
                    const float* row = rows[upper[dy]][q];
                    for (std::uint32_t t = 0; t < 3; ++t) {
                        const std::uint32_t* a = left[t];
                        const __m128 p = along[t] ? _mm_loadu_ps(row + a[0])
                                                  : _mm_setr_ps(row[a[0]], row[a[1]], row[a[2]], row[a[3]]);
                        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weight[t] * weight[dy]), p));
                    }
                }
                _mm_storeu_ps(out[q] + n, sum);
            }
            _mm_storeu_ps(out[3] + n, _mm_set1_ps(1.0f));
            continue;
        }
        for (std::uint32_t q = 0; q < 3; ++q) {
            // Each row's mix across each tap column's two texels.
            __m128 across[6][3];
            for (std::uint32_t r = 0; r < rowCount; ++r) {
                const float* row = rows[r][q];
                for (std::uint32_t t = 0; t < 3; ++t) {
                    const std::uint32_t* a = left[t];
                    const std::uint32_t* c = right[t];
                    const __m128 p =
                        along[t] ? _mm_loadu_ps(row + a[0]) : _mm_setr_ps(row[a[0]], row[a[1]], row[a[2]], row[a[3]]);
                    const __m128 s =
                        along[t] ? _mm_loadu_ps(row + c[0]) : _mm_setr_ps(row[c[0]], row[c[1]], row[c[2]], row[c[3]]);
                    across[r][t] = _mm_add_ps(p, _mm_mul_ps(_mm_sub_ps(s, p), _mm_load_ps(fractions[t] + n)));
                }
            }
            __m128 sum = _mm_setzero_ps();
            for (std::uint32_t dy = 0; dy < 3; ++dy) {
                const __m128 g = _mm_set1_ps(fractionsY[dy]);
                for (std::uint32_t t = 0; t < 3; ++t) {
                    const __m128 up = across[upper[dy]][t], down = across[lower[dy]][t];
                    const __m128 mixed = _mm_add_ps(up, _mm_mul_ps(_mm_sub_ps(down, up), g));
                    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weight[t] * weight[dy]), mixed));
                }
            }
            _mm_storeu_ps(out[q] + n, sum);
        }
        _mm_storeu_ps(out[3] + n, _mm_set1_ps(1.0f));
    }
#endif
    for (; n < b.count; ++n) {
        float sum[3] = {0.0f, 0.0f, 0.0f};
        for (std::uint32_t dy = 0; dy < 3; ++dy) {
            const float g = fractionsY[dy];
            for (std::uint32_t t = 0; t < 3; ++t) {
                const float f = weight[t] * weight[dy], fx = fractions[t][n];
                const auto a = static_cast<std::uint32_t>(columns[t][0][n] - lo);
                const auto c = static_cast<std::uint32_t>(columns[t][1][n] - lo);
                for (std::uint32_t q = 0; q < 3; ++q) {
                    const float* top = rows[upper[dy]][q];
                    const float* bottom = rows[lower[dy]][q];
                    const float p = top[a], s = top[c], r = bottom[a], e = bottom[c];
                    const float up = p + (s - p) * fx, down = r + (e - r) * fx;
                    sum[q] = sum[q] + f * (up + (down - up) * g);
                }
            }
        }
        write(b, n, {sum[0], sum[1], sum[2]}, 1.0f);
    }
}

void foldPixel(const KernelContext& k, PixelBatch& b) {
    const Words w(k);
    const std::uint32_t trip = w.trip;
    std::int32_t y0, y1;
    Words::span(b.y, w.ch, w.height, y0, y1);
    float rows[3];
    neighbourWeights(b.y, y0, y1, w.ch, w.gh, rows);
    const GridColumns& columns = gridColumns(w);
    // The batch's cells, sources and the previous trip's three rows around
    // them (clamped to the grid), loaded as rows.
    const float* gridRow[1][4];
    const float* sourceRow[1][4];
    const float* previousRows[3][4];
    float gridSpare[4 * kBatch], sourceSpare[3 * kBatch], previousSpare[3 * 3 * (kBatch + 2)];
    k.rowPlanes(w.base + kGrid, b.x, &b.y, 1, b.count, 4, gridSpare, gridRow);
    k.rowPlanes(w.base + w.source, b.x, &b.y, 1, b.count, 3, sourceSpare, sourceRow);
    const float* const* grid = gridRow[0];
    const float* const* source = sourceRow[0];
    const std::int32_t lo = std::clamp(b.x - 1, 0, w.gw - 1);
    const std::int32_t hi = std::clamp(b.x + static_cast<std::int32_t>(b.count), 0, w.gw - 1);
    const std::int32_t ys[3] = {std::clamp(b.y - 1, 0, w.gh - 1), std::clamp(b.y, 0, w.gh - 1),
                                std::clamp(b.y + 1, 0, w.gh - 1)};
    k.rowPlanes(w.base + kBlurred + trip - 1, lo, ys, 3, static_cast<std::uint32_t>(hi - lo + 1), 3, previousSpare,
                previousRows);
    const auto cell = [&](std::uint32_t j) {
        const std::int32_t gx = b.x + static_cast<std::int32_t>(j);
        const float a = grid[3][j];
        const auto g = static_cast<std::size_t>(gx);
        const std::int32_t x0 = columns.x0[g], x1 = columns.x1[g];
        if (a >= 0.0f) {
            Rgb sum;
            for (std::int32_t r = 0; r < 3; ++r)
                for (std::int32_t c = 0; c < 3; ++c) {
                    const float f = rows[r] * columns.weights[c][g];
                    const auto at = static_cast<std::uint32_t>(std::clamp(gx - 1 + c, 0, w.gw - 1) - lo);
                    const Rgb t = {previousRows[r][0][at], previousRows[r][1][at], previousRows[r][2][at]};
                    sum.r = sum.r + f * t.r;
                    sum.g = sum.g + f * t.g;
                    sum.b = sum.b + f * t.b;
                }
            const float n = static_cast<float>((x1 - x0) * (y1 - y0));
            const Rgb s = {source[0][j], source[1][j], source[2][j]};
            write(
                b, j,
                {s.r * (1.0f - a) + sum.r / n * a, s.g * (1.0f - a) + sum.g / n * a, s.b * (1.0f - a) + sum.b / n * a},
                1.0f);
            return;
        }
        // A mixed or empty cell: every pixel's own round trips.
        std::int32_t px0 = x0, px1 = x1, py0 = y0, py1 = y1;
        if (x1 <= x0 || y1 <= y0) {
            px0 = std::clamp(x0, 0, w.width - 1);
            py0 = std::clamp(y0, 0, w.height - 1);
            px1 = px0 + 1;
            py1 = py0 + 1;
        }
        Rgb sum;
        for (std::int32_t y = py0; y < py1; ++y)
            for (std::int32_t x = px0; x < px1; ++x) {
                const float p = w.alphaOf(w.bandOf(k.load(w.base + kDepth, x, y, 0).x));
                Rgb c = texel(k, w.base + kColour, x, y);
                float u, v;
                gridPosition(w, x, y, u, v);
                for (std::uint32_t t = 0; t < trip; ++t) {
                    const Rgb blurred = bilinear(k, w, w.base + kBlurred + t, u, v);
                    c = {nearestHalf(c.r * (1.0f - p) + blurred.r * p), nearestHalf(c.g * (1.0f - p) + blurred.g * p),
                         nearestHalf(c.b * (1.0f - p) + blurred.b * p)};
                }
                sum.r = sum.r + c.r;
                sum.g = sum.g + c.g;
                sum.b = sum.b + c.b;
            }
        const float n = static_cast<float>((px1 - px0) * (py1 - py0));
        write(b, j, {sum.r / n, sum.g / n, sum.b / n}, 1.0f);
    };
    std::uint32_t j = 0;
#if defined(__SSE2__)
    // Four cells at a time whose neighbours need no clamping, each lane with
    // cell()'s operations in its order; a mixed or empty cell among them is
    // made again by cell().
    float(*const out)[kBatch] = b.colour[0];
    for (; j + 4 <= b.count; j += 4) {
        const std::int32_t gx = b.x + static_cast<std::int32_t>(j);
        if (gx < 1 || gx + 4 > w.gw - 1) {
            for (std::uint32_t q = 0; q < 4; ++q) cell(j + q);
            continue;
        }
        const auto g = static_cast<std::size_t>(gx);
        const auto at = static_cast<std::size_t>(gx - 1 - lo);
        __m128 sr = _mm_setzero_ps(), sg = _mm_setzero_ps(), sb = _mm_setzero_ps();
        for (std::uint32_t r = 0; r < 3; ++r)
            for (std::uint32_t c = 0; c < 3; ++c) {
                const __m128 f = _mm_mul_ps(_mm_set1_ps(rows[r]), _mm_loadu_ps(columns.weights[c].data() + g));
                sr = _mm_add_ps(sr, _mm_mul_ps(f, _mm_loadu_ps(previousRows[r][0] + at + c)));
                sg = _mm_add_ps(sg, _mm_mul_ps(f, _mm_loadu_ps(previousRows[r][1] + at + c)));
                sb = _mm_add_ps(sb, _mm_mul_ps(f, _mm_loadu_ps(previousRows[r][2] + at + c)));
            }
        alignas(16) float cells[4];
        for (std::size_t q = 0; q < 4; ++q)
            cells[q] = static_cast<float>((columns.x1[g + q] - columns.x0[g + q]) * (y1 - y0));
        const __m128 n = _mm_load_ps(cells), a = _mm_loadu_ps(grid[3] + j);
        const __m128 keep = _mm_sub_ps(_mm_set1_ps(1.0f), a);
        _mm_storeu_ps(out[0] + j,
                      _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(source[0] + j), keep), _mm_mul_ps(_mm_div_ps(sr, n), a)));
        _mm_storeu_ps(out[1] + j,
                      _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(source[1] + j), keep), _mm_mul_ps(_mm_div_ps(sg, n), a)));
        _mm_storeu_ps(out[2] + j,
                      _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(source[2] + j), keep), _mm_mul_ps(_mm_div_ps(sb, n), a)));
        _mm_storeu_ps(out[3] + j, _mm_set1_ps(1.0f));
        const int blended = _mm_movemask_ps(_mm_cmpge_ps(a, _mm_setzero_ps()));
        for (std::uint32_t q = 0; q < 4; ++q)
            if ((blended & (1 << q)) == 0) cell(j + q);
    }
#endif
    for (; j < b.count; ++j) cell(j);
}

void foldBandPixel(const KernelContext& k, PixelBatch& b) {
    const Words w(k, false);
    const float a = w.alphaOf(w.band);
    // The sums in the colour's planes, every lane of the batch (lanes past
    // the count are never written out).
    float(*const sums)[kBatch] = b.colour[0];
    for (std::uint32_t q = 0; q < 3; ++q) std::fill_n(sums[q], kBatch, 0.0f);
    for (std::uint32_t t = 0; t < w.trip && t < kMaxTrips; ++t) {
        float c[4][kBatch];
        for (std::uint32_t q = 0; q < 3; ++q)
            for (std::uint32_t j = b.count; j < kBatch; ++j) c[q][j] = 0.0f;
        // The trip's half texels converted where they lie (loadRow's values).
        const rhi::cpu::LevelTexels level = k.levelTexels(w.base + kBlurred + t);
        const std::uint8_t* texels =
            level.format == rhi::Format::RGBA16F && b.count <= kBatch ? level.row(b.x, b.y, b.count) : nullptr;
        if (texels != nullptr) {
            rhi::cpu::lanes::rgba16fToPlanes(texels, b.count, c[0], c[1], c[2], c[3]);
        } else {
            float* const planes[4] = {c[0], c[1], c[2], nullptr};
            k.loadRow(w.base + kBlurred + t, b.x, b.y, b.count, planes);
        }
        for (std::uint32_t q = 0; q < 3; ++q) {
            std::uint32_t j = 0;
#if defined(__SSE2__)
            const __m128 keep = _mm_set1_ps(1.0f - a), av = _mm_set1_ps(a);
            for (; j < kBatch; j += 4)
                _mm_storeu_ps(sums[q] + j, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(sums[q] + j), keep),
                                                      _mm_mul_ps(_mm_loadu_ps(c[q] + j), av)));
#endif
            for (; j < kBatch; ++j) sums[q][j] = sums[q][j] * (1.0f - a) + c[q][j] * a;
        }
    }
    std::fill_n(sums[3], kBatch, 1.0f);
}

// Each scene column's grid columns (clamped) and fraction along the grid
// (gridPosition's u, as bilinear() takes them), with, for the four columns
// from each, stepped's bits where their left columns count up by 0 or 1 with
// each right column the one after its left (else 8): kept per thread for a
// cell width and grid, as far as the draws have reached.
struct SceneColumns {
    std::uint32_t cw = 0;
    std::int32_t gw = -1;
    std::vector<std::int32_t> left, right;
    std::vector<float> fraction;
    std::vector<std::uint8_t> steps;
};

const SceneColumns& sceneColumns(const Words& w, std::int32_t end) {
    static thread_local SceneColumns kept;
    if (kept.cw != asWord(w.cw) || kept.gw != w.gw) {
        kept.left.clear();
        kept.right.clear();
        kept.fraction.clear();
        kept.steps.clear();
        kept.cw = asWord(w.cw);
        kept.gw = w.gw;
    }
    const auto need = static_cast<std::size_t>(std::max(end, 0)) + 3;
    if (kept.left.size() >= need) return kept;
    const std::size_t from = kept.left.size();
    kept.left.resize(need);
    kept.right.resize(need);
    kept.fraction.resize(need);
    kept.steps.resize(need);
    for (std::size_t x = from; x < need; ++x) {
        float u, v;
        gridPosition(w, static_cast<std::int32_t>(x), 0, u, v);
        const float fi = std::floor(u);
        kept.fraction[x] = u - fi;
        const auto i = static_cast<std::int32_t>(fi);
        kept.left[x] = std::clamp(i, 0, w.gw - 1);
        kept.right[x] = std::clamp(i + 1, 0, w.gw - 1);
    }
    // Steps for the columns whose four are all known (the last three's wait
    // for a wider draw; they are never asked for before then).
    for (std::size_t x = from >= 3 ? from - 3 : 0; x + 3 < need; ++x) {
        std::uint32_t bits = 0;
        bool stepped = true;
        for (std::size_t q = 0; q < 4; ++q) {
            stepped = stepped && kept.right[x + q] == kept.left[x + q] + 1;
            if (q == 0) continue;
            const std::int32_t d = kept.left[x + q] - kept.left[x + q - 1];
            stepped = stepped && (d == 0 || d == 1);
            bits |= static_cast<std::uint32_t>(d == 1) << (q - 1);
        }
        kept.steps[x] = static_cast<std::uint8_t>(stepped ? bits : 8u);
    }
    return kept;
}

#if defined(__SSE2__)
void bilinearStepped(std::uint32_t steps, const float* const* top, const float* const* bottom, std::uint32_t a,
                     __m128 f, __m128 g, float (*out)[kBatch], std::uint32_t n) {
    switch (steps) {
        case 0:
            return bilinearSteps<0>(top, bottom, a, f, g, out, n);
        case 1:
            return bilinearSteps<1>(top, bottom, a, f, g, out, n);
        case 2:
            return bilinearSteps<2>(top, bottom, a, f, g, out, n);
        case 3:
            return bilinearSteps<3>(top, bottom, a, f, g, out, n);
        case 4:
            return bilinearSteps<4>(top, bottom, a, f, g, out, n);
        case 5:
            return bilinearSteps<5>(top, bottom, a, f, g, out, n);
        case 6:
            return bilinearSteps<6>(top, bottom, a, f, g, out, n);
        default:
            return bilinearSteps<7>(top, bottom, a, f, g, out, n);
    }
}
#endif

// bilinearRow at the scene columns [x, x + count) of a row at grid row v,
// the columns' places from the table. False, with nothing read, when the
// lanes' columns lie kSpan or more apart.
bool bilinearScene(const KernelContext& k, const Words& w, const SceneColumns& columns, std::uint32_t view,
                   std::int32_t x, std::uint32_t count, float v, float (*out)[kBatch]) {
    if (count == 0 || x < 0) return count == 0;
    const auto first = static_cast<std::size_t>(x);
    const std::int32_t* const left = columns.left.data() + first;
    const std::int32_t* const right = columns.right.data() + first;
    const float* const fractions = columns.fraction.data() + first;
    // The columns count up with x: the first lane's left is the least, the
    // last's right the greatest.
    const std::int32_t lo = left[0], hi = right[count - 1];
    if (static_cast<std::int64_t>(hi) - lo >= static_cast<std::int64_t>(kSpan)) return false;
    const float fj = std::floor(v), g = v - fj;
    const auto j = static_cast<std::int32_t>(fj);
    const auto cy = [&](std::int32_t c) { return std::clamp(c, 0, w.gh - 1); };
    const auto span = static_cast<std::uint32_t>(std::min(hi + 3, std::max(hi, w.gw - 1)) - lo + 1);
    RowPair rows;
    rows.load(k, view, lo, span, cy(j), cy(j + 1));
    const float* const* top = rows.pair[0];
    const float* const* bottom = rows.pair[1];
    std::uint32_t n = 0;
#if defined(__SSE2__)
    const __m128 gv = _mm_set1_ps(g);
    for (; n + 4 <= count; n += 4) {
        const __m128 f = _mm_loadu_ps(fractions + n);
        const auto a0 = static_cast<std::uint32_t>(left[n] - lo);
        const std::uint32_t steps = columns.steps[first + n];
        if (steps < 8 && a0 + 5 <= span) {
            bilinearStepped(steps, top, bottom, a0, f, gv, out, n);
            continue;
        }
        std::uint32_t a[4], c[4];
        for (std::uint32_t q = 0; q < 4; ++q) {
            a[q] = static_cast<std::uint32_t>(left[n + q] - lo);
            c[q] = static_cast<std::uint32_t>(right[n + q] - lo);
        }
        for (std::uint32_t p = 0; p < 3; ++p) {
            const float* up = top[p];
            const float* down = bottom[p];
            const __m128 s0 = _mm_setr_ps(up[a[0]], up[a[1]], up[a[2]], up[a[3]]);
            const __m128 s1 = _mm_setr_ps(up[c[0]], up[c[1]], up[c[2]], up[c[3]]);
            const __m128 s2 = _mm_setr_ps(down[a[0]], down[a[1]], down[a[2]], down[a[3]]);
            const __m128 s3 = _mm_setr_ps(down[c[0]], down[c[1]], down[c[2]], down[c[3]]);
            const __m128 upper = _mm_add_ps(s0, _mm_mul_ps(_mm_sub_ps(s1, s0), f));
            const __m128 lower = _mm_add_ps(s2, _mm_mul_ps(_mm_sub_ps(s3, s2), f));
            _mm_storeu_ps(out[p] + n, _mm_add_ps(upper, _mm_mul_ps(_mm_sub_ps(lower, upper), gv)));
        }
    }
#endif
    for (; n < count; ++n) {
        const float f = fractions[n];
        const auto a = static_cast<std::uint32_t>(left[n] - lo);
        const auto c = static_cast<std::uint32_t>(right[n] - lo);
        for (std::uint32_t p = 0; p < 3; ++p) {
            const float s0 = top[p][a], s1 = top[p][c], s2 = bottom[p][a], s3 = bottom[p][c];
            const float upper = s0 + (s1 - s0) * f, lower = s2 + (s3 - s2) * f;
            out[p][n] = upper + (lower - upper) * g;
        }
    }
    return true;
}

void foldUpPixel(const KernelContext& k, PixelBatch& b) {
    const Words w(k, false);
    // The batch's depths as a row; each band's sum read for the batch once.
    const float* depthRow[1][4];
    float spare[kBatch];
    k.rowPlanes(w.base + kDepth, b.x, &b.y, 1, b.count, 1, spare, depthRow);
    const float* const depth = depthRow[0][0];
    std::uint32_t bands[kBatch];
    std::uint32_t present = 0;
    float v = 0.0f;
    {
        float u0;
        gridPosition(w, b.x, b.y, u0, v);
    }
    // The band sums read at the batch's columns: from the kept columns, or
    // (lanes too far apart for one span) at gridPosition's u lane by lane.
    const SceneColumns& columns = sceneColumns(w, b.x + static_cast<std::int32_t>(b.count));
    const auto read = [&](std::uint32_t view, float(*out)[kBatch]) {
        if (bilinearScene(k, w, columns, view, b.x, b.count, v, out)) return;
        alignas(16) float u[kBatch];
        for (std::uint32_t n = 0; n < b.count; ++n) gridPosition(w, b.x + static_cast<std::int32_t>(n), b.y, u[n], v);
        bilinearRow(k, w, view, u, v, b.count, out);
    };
    std::uint32_t n = 0;
#if defined(__SSE2__)
    // bandOf, four lanes at a time (a NaN depth is in no band, as there),
    // with each lane's band as a bit of `present`.
    __m128i bits = _mm_setzero_si128();
    for (; n + 4 <= b.count; n += 4) {
        const __m128 d = _mm_loadu_ps(depth + n);
        __m128i band = _mm_setzero_si128(), bit = _mm_set1_epi32(1);
        const auto choose = [&](__m128 in, std::uint32_t value) {
            const __m128i mask = _mm_castps_si128(in);
            band = _mm_or_si128(_mm_and_si128(mask, _mm_set1_epi32(static_cast<int>(value))),
                                _mm_andnot_si128(mask, band));
            bit = _mm_or_si128(_mm_and_si128(mask, _mm_set1_epi32(static_cast<int>(1u << value))),
                               _mm_andnot_si128(mask, bit));
        };
        for (std::uint32_t i = 0; i < w.far; ++i) choose(_mm_cmplt_ps(d, _mm_set1_ps(w.farDepth[i])), i + 1);
        for (std::uint32_t i = 0; i < w.near; ++i) choose(_mm_cmpge_ps(d, _mm_set1_ps(w.nearDepth[i])), i + 5);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bands + n), band);
        bits = _mm_or_si128(bits, bit);
    }
    bits = _mm_or_si128(bits, _mm_shuffle_epi32(bits, _MM_SHUFFLE(1, 0, 3, 2)));
    bits = _mm_or_si128(bits, _mm_shuffle_epi32(bits, _MM_SHUFFLE(2, 3, 0, 1)));
    present = n > 0 ? static_cast<std::uint32_t>(_mm_cvtsi128_si32(bits)) : 0u;
#endif
    for (std::uint32_t j = n; j < b.count; ++j) {
        bands[j] = w.bandOf(depth[j]);
        present |= 1u << bands[j];
    }
    // A band's alpha kept through the round trips, once for the batch.
    float keeps[9];
    for (std::uint32_t band = 1; band < 9; ++band) {
        if ((present & (1u << band)) == 0) continue;
        const float a = w.alphaOf(band);
        float keep = 1.0f;
        for (std::uint32_t t = 0; t < w.trip; ++t) keep = keep * (1.0f - a);
        keeps[band] = keep;
    }
    float(*const colour)[kBatch] = b.colour[0];
    if (std::has_single_bit(present) && present != 1u) {
        // One band for the whole batch: its sum is the colour.
        const auto band = static_cast<std::uint32_t>(std::countr_zero(present));
        read(w.base + kBandSum + band - 1, colour);
        for (std::uint32_t j = 0; j < b.count; ++j) colour[3][j] = keeps[band];
        return;
    }
    for (std::uint32_t band = 1; band < 9; ++band) {
        if ((present & (1u << band)) == 0) continue;
        float sums[3][kBatch];
        read(w.base + kBandSum + band - 1, sums);
        for (std::uint32_t j = 0; j < b.count; ++j)
            if (bands[j] == band) write(b, j, {sums[0][j], sums[1][j], sums[2][j]}, keeps[band]);
    }
    for (std::uint32_t j = 0; j < b.count; ++j)
        if (bands[j] == 0) write(b, j, {}, 1.0f);
}

// A kernel whose NaNs leave as one quiet NaN: a sum or product of two NaNs
// gives one operand's bits, and the compiler may put either operand first,
// so a NaN's sign and payload would differ between builds.
template <void (*body)(const KernelContext&, PixelBatch&)> void exactNaNs(const KernelContext& k, PixelBatch& b) {
    body(k, b);
    constexpr std::uint32_t kQuietNaN = 0x7FC00000u;
    for (auto& plane : b.colour[0])
        for (std::uint32_t j = 0; j < b.count; ++j)
            if (plane[j] != plane[j]) plane[j] = std::bit_cast<float>(kQuietNaN);
}

} // namespace

} // namespace varnel::shaders::dof

namespace varnel::shaders {

void registerDofKernels() {
    using namespace dof;
    using rhi::cpu::KernelInfo;
    using rhi::cpu::Stage;
    constexpr std::uint32_t plain = rhi::cpu::KernelNoDerivatives;
    constexpr std::uint32_t rereads = plain | rhi::cpu::KernelRereadsRows;
    const KernelInfo kernels[] = {
        {"dof-fold-down-ps", Stage::Pixel, nullptr, exactNaNs<foldDownPixel>, nullptr, 0, rereads},
        {"dof-fold-blur-ps", Stage::Pixel, nullptr, exactNaNs<foldBlurPixel>, nullptr, 0, rereads},
        {"dof-fold-ps", Stage::Pixel, nullptr, exactNaNs<foldPixel>, nullptr, 0, rereads},
        {"dof-fold-band-ps", Stage::Pixel, nullptr, exactNaNs<foldBandPixel>, nullptr, 0, plain},
        {"dof-fold-up-ps", Stage::Pixel, nullptr, exactNaNs<foldUpPixel>, nullptr, 0, rereads},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
