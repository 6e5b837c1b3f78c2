// The logo's letter models and feedback glow on the CPU device: "logo-model-vs",
// "logo-model-base-ps", "logo-model-environment-ps", "logo-glow-vs" and "logo-glow-ps"
// (render/logo_pass/detail/logo_model_draw.hpp says what they draw).

#include "render/logo_pass/detail/logo_model_draw.hpp"
#include "rhi/cpu/kernels.hpp"
#include "shaders/groups.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varnel::shaders::logo_model {

namespace {

using namespace render;
using namespace render::detail;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

float wordFloat(std::uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// Constants: 0 set base, 1 first vertex, 2 sphere slot, 3 0, 4 sin, 5 cos,
// 6 size, 7 drop, 8 scale, 9 2 x scale, 10 width, 11 height, 12 focal
// length, 13 vertical scale, 14 depth offset, 15 ambient weight.
void modelVertex(const KernelContext& k, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    const std::uint64_t at = (std::uint64_t{k.constant(0, 1)} + in.vertexId) * sizeof(ModelVertex);
    float v[6];
    for (std::uint32_t i = 0; i < 6; ++i) v[i] = wordFloat(k.readWord(0, at + 4 * i));
    const float s = k.constantFloat(0, 4), c = k.constantFloat(0, 5);
    const float size = k.constantFloat(0, 6), drop = k.constantFloat(0, 7);
    const float scale = k.constantFloat(0, 8), scale2 = k.constantFloat(0, 9);
    const float w = k.constantFloat(0, 10), h = k.constantFloat(0, 11);
    const float focal = k.constantFloat(0, 12), vertical = k.constantFloat(0, 13), offset = k.constantFloat(0, 14);
    const float y = c * v[1] - s * v[2] + size;
    const float z = s * v[1] + c * v[2] + drop - offset;
    const float d = std::max(z, 1.0f);
    const float sx = focal * v[0] / d + 320.0f;
    const float sy = focal * y * vertical / d + 112.0f;
    out.position[0] = scale * sx / w * 2.0f - 1.0f;
    out.position[1] = 1.0f - scale2 * sy / h * 2.0f;
    out.position[2] = 1.0f / d;
    out.position[3] = 1.0f;
    float n[3] = {v[3], c * v[4] - s * v[5], s * v[4] + c * v[5]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0.0f)
        for (float& e : n) e = e / length;
    out.varyings[0] = n[0];
    out.varyings[1] = n[1];
    out.varyings[2] = n[2] < 0.0f ? 0.0f : 1.0f;
}

void modelBasePixel(const KernelContext&, PixelBatch& b) {
    for (std::uint32_t j = 0; j < b.count; ++j) {
        b.colour[0][0][j] = 0.0f;
        b.colour[0][1][j] = 0.0f;
        b.colour[0][2][j] = 0.0f;
        b.colour[0][3][j] = 1.0f;
    }
}

void modelEnvironmentPixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t picture = k.constant(0, 0) + k.constant(0, 2);
    const auto ambient = static_cast<std::int32_t>(k.constant(0, 15));
    for (std::uint32_t j = 0; j < b.count; ++j) {
        float u = 0.0f, v = 0.0f;
        if (!(b.varyings[2][j] > 0.0f)) {
            u = (b.varyings[0][j] + 1.0f) / 2.0f;
            v = (b.varyings[1][j] + 1.0f) / 2.0f;
        }
        const rhi::cpu::Float4 t = k.sampleLevel(2, picture, u, v, 0.0f);
        const float channels[3] = {t.x, t.y, t.z};
        for (std::uint32_t q = 0; q < 3; ++q) {
            const auto c = static_cast<std::int32_t>(std::floor(channels[q] * 255.0f + 0.5f));
            b.colour[0][q][j] = static_cast<float>((ambient * c) >> 7) / 255.0f;
        }
        b.colour[0][3][j] = t.w;
    }
}

void glowVertex(const KernelContext&, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    const std::uint32_t v = in.vertexId;
    out.position[0] = static_cast<float>((v * 2u) & 2u) * 2.0f - 1.0f;
    out.position[1] = static_cast<float>(v & 2u) * 2.0f - 1.0f;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
}

std::int32_t byteOf(float channel) { return static_cast<std::int32_t>(std::floor(channel * 255.0f + 0.5f)); }

// Constants: 0 set base, 1 previous entry, 2 scale, 3 2 x scale, 4 width,
// 5 height, 6 strength, 7 0; all whole numbers.
//
// Each pixel mixes in the nine texels around it, (dx, dy) in -1..1 with dx
// outer, texel by texel; texels off the picture are skipped.
void glowPixelTexels(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t previous = k.constant(0, 0) + k.constant(0, 1);
    const auto s = static_cast<std::int32_t>(k.constant(0, 2));
    const auto w = static_cast<std::int32_t>(k.constant(0, 4)), h = static_cast<std::int32_t>(k.constant(0, 5));
    const auto strength = static_cast<std::int32_t>(k.constant(0, 6));
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const std::int32_t px = b.x + static_cast<std::int32_t>(j), py = b.y;
        std::int32_t acc[3] = {0, 0, 0};
        std::int32_t lastWeight = 0;
        bool taken = false;
        for (std::int32_t dx = -1; dx <= 1; ++dx)
            for (std::int32_t dy = -1; dy <= 1; ++dy) {
                const std::int32_t x = px + dx * s, y = py + dy * 2 * s;
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                const rhi::cpu::Float4 t = k.load(previous, x, y, 0);
                const std::int32_t c[3] = {byteOf(t.x), byteOf(t.y), byteOf(t.z)};
                const std::int32_t alpha = byteOf(t.w);
                const std::int32_t weight = std::min(128, ((((alpha * 128) | 127) / 255) * strength) >> 7);
                for (std::uint32_t q = 0; q < 3; ++q)
                    acc[q] = std::clamp(acc[q] + ((weight * (c[q] - acc[q])) >> 7), 0, 255);
                lastWeight = weight;
                taken = true;
            }
        for (std::uint32_t q = 0; q < 3; ++q) b.colour[0][q][j] = static_cast<float>(acc[q]) / 255.0f;
        b.colour[0][3][j] = taken ? static_cast<float>((lastWeight * 255 + 64) / 128) / 255.0f : 0.0f;
    }
}

#if defined(__SSE2__)
// glowPixelTexels eight pixels a lane group in 16-bit lanes (every product
// fits: weights are at most 128, bytes at most 255, a strength at most 255).
// The three rows' texels are read and turned into bytes and weights once,
// each row at once when it spans at most kGlowRow texels.
constexpr std::int32_t kGlowRow = 64;

struct GlowLanes {
    __m128i acc[3] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    __m128i last = _mm_setzero_si128();
    __m128i taken = _mm_setzero_si128();
};

// A row's texels as red, green and blue bytes and the weight (written as
// far as the taps read).
struct GlowRow {
    alignas(16) std::int16_t lanes[4][kGlowRow];
};

// floor(channel x 255 + 0.5) of eight channels in [0, 1] (truncation is floor there).
__m128i glowBytes(const float* channel) {
    const __m128 full = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    const __m128i lo = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_load_ps(channel), full), half));
    const __m128i hi = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_load_ps(channel + 4), full), half));
    return _mm_packs_epi32(lo, hi);
}

// The bytes and weights of the first `count` texels of the planes.
void glowRow(GlowRow& row, const float (*planes)[kGlowRow], std::uint32_t count, __m128i strength) {
    for (std::uint32_t i = 0; i < count; i += 8) {
        for (std::uint32_t q = 0; q < 3; ++q)
            _mm_store_si128(reinterpret_cast<__m128i*>(row.lanes[q] + i), glowBytes(planes[q] + i));
        // ((alpha x 128) | 127) / 255 as (v x 32897) >> 23, exact for v below 2^15.
        const __m128i v = _mm_or_si128(_mm_slli_epi16(glowBytes(planes[3] + i), 7), _mm_set1_epi16(127));
        const __m128i over = _mm_srli_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(static_cast<short>(32897))), 7);
        _mm_store_si128(reinterpret_cast<__m128i*>(row.lanes[3] + i),
                        _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(over, strength), 7), _mm_set1_epi16(128)));
    }
}

void glowTap(GlowLanes& lanes, const GlowRow& row, std::uint32_t first, __m128i valid) {
    const auto at = [&](std::uint32_t q) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.lanes[q] + first));
    };
    const __m128i weight = _mm_and_si128(at(3), valid); // a weight of 0 leaves the colour as it is
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
    for (std::uint32_t q = 0; q < 3; ++q) {
        const __m128i step = _mm_srai_epi16(_mm_mullo_epi16(weight, _mm_sub_epi16(at(q), lanes.acc[q])), 7);
        lanes.acc[q] = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(lanes.acc[q], step), zero), top);
    }
    lanes.last = _mm_or_si128(weight, _mm_andnot_si128(valid, lanes.last));
    lanes.taken = _mm_or_si128(lanes.taken, valid);
}

void glowStore(const GlowLanes& lanes, PixelBatch& b, std::uint32_t first) {
    const __m128 full = _mm_set1_ps(255.0f);
    const __m128i zero = _mm_setzero_si128();
    const auto put = [&](float* to, __m128i words) {
        _mm_storeu_ps(to, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)), full));
        _mm_storeu_ps(to + 4, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero)), full));
    };
    for (std::uint32_t q = 0; q < 3; ++q) put(b.colour[0][q] + first, lanes.acc[q]);
    // (last x 255 + 64) / 128, 0 where no texel was taken.
    const __m128i alpha =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lanes.last, _mm_set1_epi16(255)), _mm_set1_epi16(64)), 7);
    put(b.colour[0][3] + first, _mm_and_si128(alpha, lanes.taken));
}
#endif

void glowPixel(const KernelContext& k, PixelBatch& b) {
#if defined(__SSE2__)
    const std::uint32_t previous = k.constant(0, 0) + k.constant(0, 1);
    const auto s = static_cast<std::int32_t>(k.constant(0, 2));
    const auto w = static_cast<std::int32_t>(k.constant(0, 4)), h = static_cast<std::int32_t>(k.constant(0, 5));
    const std::uint32_t strength = k.constant(0, 6);
    static_assert(rhi::cpu::kPixelBatch == 16);
    if (strength > 255) return glowPixelTexels(k, b);
    const __m128i strengths = _mm_set1_epi16(static_cast<short>(strength));
    // One read a row spanning the three taps' texels (the lanes read a whole
    // batch's width past each tap's first), else one a tap.
    const bool together = std::int64_t{rhi::cpu::kPixelBatch} + 2 * std::int64_t{s} <= kGlowRow;
    const std::uint32_t span = together ? b.count + 2 * static_cast<std::uint32_t>(s) : b.count;
    const std::uint32_t width =
        together ? rhi::cpu::kPixelBatch + 2 * static_cast<std::uint32_t>(s) : rhi::cpu::kPixelBatch;
    alignas(16) float planes[4][kGlowRow] = {};
    float* const into[4] = {planes[0], planes[1], planes[2], planes[3]};
    GlowRow rows[3][3]; // [dy][dx], only [dy][0] when together
    bool rowIn[3];
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
        const std::int32_t y = b.y + dy * 2 * s;
        rowIn[dy + 1] = y >= 0 && y < h;
        if (!rowIn[dy + 1]) continue;
        for (std::int32_t dx = -1; dx <= (together ? -1 : 1); ++dx) {
            k.loadRow(previous, b.x + dx * s, y, span, into);
            glowRow(rows[dy + 1][dx + 1], planes, width, strengths);
        }
    }
    GlowLanes lanes[2];
    const __m128i lanesAt = _mm_setr_epi32(0, 1, 2, 3);
    for (std::int32_t dx = -1; dx <= 1; ++dx) {
        const std::int32_t x = b.x + dx * s;
        // Lanes whose texel x + lane lies in [0, w).
        __m128i valid[2];
        for (std::uint32_t g = 0; g < 2; ++g) {
            __m128i m[2];
            for (std::uint32_t i = 0; i < 2; ++i) {
                const __m128i at = _mm_add_epi32(_mm_set1_epi32(x + static_cast<std::int32_t>(8 * g + 4 * i)), lanesAt);
                m[i] =
                    _mm_andnot_si128(_mm_cmplt_epi32(at, _mm_setzero_si128()), _mm_cmplt_epi32(at, _mm_set1_epi32(w)));
            }
            valid[g] = _mm_packs_epi32(m[0], m[1]);
        }
        const std::uint32_t first = together ? static_cast<std::uint32_t>((dx + 1) * s) : 0u;
        for (std::int32_t dy = -1; dy <= 1; ++dy) {
            if (!rowIn[dy + 1]) continue;
            const GlowRow& row = rows[dy + 1][together ? 0 : dx + 1];
            glowTap(lanes[0], row, first, valid[0]);
            if (b.count > 8) glowTap(lanes[1], row, first + 8, valid[1]);
        }
    }
    glowStore(lanes[0], b, 0);
    if (b.count > 8) glowStore(lanes[1], b, 8);
#else
    glowPixelTexels(k, b);
#endif
}

} // namespace

} // namespace varnel::shaders::logo_model

namespace varnel::shaders {

void registerLogoModelKernels() {
    using namespace logo_model;
    using rhi::cpu::KernelInfo;
    using rhi::cpu::Stage;
    constexpr std::uint32_t plain = rhi::cpu::KernelNoDerivatives;
    const KernelInfo kernels[] = {
        {"logo-model-vs", Stage::Vertex, modelVertex, nullptr, nullptr, 3, 0},
        {"logo-model-base-ps", Stage::Pixel, nullptr, modelBasePixel, nullptr, 0, plain},
        {"logo-model-environment-ps", Stage::Pixel, nullptr, modelEnvironmentPixel, nullptr, 0, plain},
        {"logo-glow-vs", Stage::Vertex, glowVertex, nullptr, nullptr, 0, 0},
        {"logo-glow-ps", Stage::Pixel, nullptr, glowPixel, nullptr, 0, plain},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
