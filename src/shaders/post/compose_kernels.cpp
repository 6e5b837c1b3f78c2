// The full-screen vertex kernel "fullscreen-vs" and the compose pass's "compose-ps" on the CPU device
// (render/post/compose_pass.hpp says what they compute).

#include "render/post/compose_pass.hpp"
#include "render/post/post_kernel.hpp"
#include "rhi/cpu/kernels.hpp"
#include "rhi/cpu/lanes.hpp"
#include "shaders/groups.hpp"

#include <bit>
#include <new>

namespace varnel::shaders::compose {

namespace {

using namespace render;
using post::clamp01;

void fullscreenVertex(const rhi::cpu::KernelContext&, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    const std::uint32_t i = in.vertexId;
    out.position[0] = static_cast<float>((i << 1) & 2u) * 2.0f - 1.0f;
    out.position[1] = static_cast<float>(i & 2u) * 2.0f - 1.0f;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
}

#if defined(__SSE2__)
// Four RGBA16F texels' red, green and blue as planes (lanes::halfTexelsToPlanes'
// bits); the scene's alpha is never read, so t[3] is +0 in place of it.
inline void sceneColours(__m128i t01, __m128i t23, __m128 (&t)[4]) {
    const __m128i even = _mm_unpacklo_epi16(t01, t23), odd = _mm_unpackhi_epi16(t01, t23);
    rhi::cpu::lanes::floatsOfHalves8(_mm_unpacklo_epi16(even, odd), t[0], t[1]);
    // The blue halves alone: floatsOfHalves8's low four lanes.
    const __m128i h = _mm_unpackhi_epi16(even, odd);
    const __m128i special = _mm_cmpeq_epi16(_mm_and_si128(h, _mm_set1_epi16(0x7C00)), _mm_set1_epi16(0x7C00));
    const __m128i zero = _mm_setzero_si128();
    const __m128i em = _mm_unpacklo_epi16(zero, _mm_and_si128(h, _mm_set1_epi16(0x7FFF)));
    const __m128i sign = _mm_unpacklo_epi16(zero, _mm_and_si128(h, _mm_set1_epi16(static_cast<short>(0x8000))));
    const __m128 f = _mm_mul_ps(_mm_castsi128_ps(_mm_srli_epi32(em, 3)), _mm_castsi128_ps(_mm_set1_epi32(0x77800000)));
    t[2] =
        _mm_castsi128_ps(_mm_or_si128(_mm_or_si128(_mm_castps_si128(f), sign),
                                      _mm_and_si128(_mm_unpacklo_epi16(special, special), _mm_set1_epi32(0x7F800000))));
    t[3] = _mm_setzero_ps();
}

// clamp01Lanes for eight lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 clamp01Lanes8(__m256 v) {
    return _mm256_min_ps(_mm256_set1_ps(1.0f), _mm256_max_ps(_mm256_setzero_ps(), v));
}

// The straight way below eight pixels at a time from pixel `first` on,
// unmirrored, for processors with AVX2 and F16C: each lane's operations
// are the four lanes' (the halves converted by the processor: the same
// floats, but that a signalling NaN comes back quiet, and a NaN of either
// kind stays NaN through the clamps to the RGBA8 target's 0). Returns the
// pixels done.
[[gnu::target("avx2,f16c")]] std::uint32_t compose8(const std::uint8_t* sceneTexels, const std::uint8_t* hudTexels,
                                                    std::uint32_t first, rhi::cpu::PixelBatch& b) {
    const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps(), scale = _mm256_set1_ps(255.0f);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    for (; first + 8 <= b.count; first += 8) {
        const auto* at = reinterpret_cast<const __m128i*>(sceneTexels + std::size_t{first} * 8);
        const __m128i t01 = _mm_loadu_si128(at), t23 = _mm_loadu_si128(at + 1), t45 = _mm_loadu_si128(at + 2),
                      t67 = _mm_loadu_si128(at + 3);
        // The halves in component order: r0-3 g0-3 and b0-3 a0-3, then 4-7.
        const __m128i even0 = _mm_unpacklo_epi16(t01, t23), odd0 = _mm_unpackhi_epi16(t01, t23);
        const __m128i even1 = _mm_unpacklo_epi16(t45, t67), odd1 = _mm_unpackhi_epi16(t45, t67);
        const __m128i rg0 = _mm_unpacklo_epi16(even0, odd0), ba0 = _mm_unpackhi_epi16(even0, odd0);
        const __m128i rg1 = _mm_unpacklo_epi16(even1, odd1), ba1 = _mm_unpackhi_epi16(even1, odd1);
        const __m256 s[3] = {_mm256_cvtph_ps(_mm_unpacklo_epi64(rg0, rg1)),
                             _mm256_cvtph_ps(_mm_unpackhi_epi64(rg0, rg1)),
                             _mm256_cvtph_ps(_mm_unpacklo_epi64(ba0, ba1))};
        const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hudTexels + std::size_t{first} * 4));
        if (_mm256_testz_si256(o, o) != 0) {
            for (std::uint32_t c = 0; c < 3; ++c)
                _mm256_storeu_ps(b.colour[0][c] + first, _mm256_add_ps(clamp01Lanes8(s[c]), zero));
            _mm256_storeu_ps(b.colour[0][3] + first, one);
            continue;
        }
        const __m256 keep = _mm256_sub_ps(one, _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(o, 24)), scale));
        for (int c = 0; c < 3; ++c) {
            const __m256 over = _mm256_div_ps(
                _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srl_epi32(o, _mm_cvtsi32_si128(8 * c)), byte)), scale);
            _mm256_storeu_ps(b.colour[0][c] + first,
                             clamp01Lanes8(_mm256_add_ps(_mm256_mul_ps(clamp01Lanes8(s[c]), keep), over)));
        }
        _mm256_storeu_ps(b.colour[0][3] + first, one);
    }
    return first;
}
#endif

// What every batch of a draw reads the same: its constants, the pictures'
// texels (for the path of their own formats below) and the scene's width.
struct ComposeDraw {
    std::uint32_t base = 0, picture = 0;
    std::int32_t x0 = 0, y0 = 0;
    bool mirror = false;
    rhi::cpu::LevelTexels hudLevel, sceneLevel;
    std::uint32_t w = 0;
};
static_assert(sizeof(ComposeDraw) <= rhi::cpu::kPixelStateBytes);

void prepareCompose(const rhi::cpu::KernelContext& k, void* state) {
    std::uint32_t words[4];
    k.constants(0, 0, 4, words);
    ComposeDraw& d = *new (state) ComposeDraw;
    d.base = words[0];
    const std::uint32_t flags = words[1];
    d.x0 = static_cast<std::int32_t>(words[2]);
    d.y0 = static_cast<std::int32_t>(words[3]);
    d.picture = d.base + (flags & 0xFFu);
    d.mirror = (flags & 256u) != 0;
    d.hudLevel = k.levelTexels(d.base + 2);
    d.sceneLevel = k.levelTexels(d.picture);
    d.w = d.sceneLevel.width;
    std::uint32_t h = 0, levels = 0;
    if (d.mirror && d.sceneLevel.data == nullptr) k.textureSize(d.picture, 0, d.w, h, levels);
}

void composePixel(const rhi::cpu::KernelContext& k, rhi::cpu::PixelBatch& b) {
    // The batch's own set-up where the device prepared none.
    alignas(ComposeDraw) unsigned char own[sizeof(ComposeDraw)];
    if (b.prepared == nullptr) prepareCompose(k, own);
    const ComposeDraw& draw =
        *static_cast<const ComposeDraw*>(b.prepared != nullptr ? b.prepared : static_cast<void*>(own));
    const std::uint32_t base = draw.base, picture = draw.picture;
    const std::int32_t x0 = draw.x0, y0 = draw.y0;
    const bool mirror = draw.mirror;
    const rhi::cpu::LevelTexels &hudLevel = draw.hudLevel, &sceneLevel = draw.sceneLevel;
    const std::uint32_t w = draw.w;
    const std::int32_t qy = b.y - y0;
    const std::int32_t qx0 = b.x - x0;
    // The batch's HUD texels and scene texels as rows; a mirrored scene row is
    // read from its far end and walked backwards.
    constexpr std::uint32_t kBatch = rhi::cpu::kPixelBatch;
    alignas(16) float hud[4][kBatch], scene[4][kBatch];
    const std::int32_t sceneX =
        mirror ? static_cast<std::int32_t>(w) - 1 - (qx0 + static_cast<std::int32_t>(b.count) - 1) : qx0;
    const std::uint32_t last = b.count - 1;
    std::uint32_t first = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each lane the scalar one's operations; a
    // mirrored scene's four texels are read from the far end and reversed.
    const __m128 one = _mm_set1_ps(1.0f);
    const auto compose = [&](const __m128(&s)[4], const __m128(&o)[4], std::uint32_t j) {
        const __m128 keep = _mm_sub_ps(one, o[3]);
        for (std::uint32_t c = 0; c < 3; ++c)
            _mm_storeu_ps(b.colour[0][c] + j,
                          post::clamp01Lanes(_mm_add_ps(_mm_mul_ps(post::clamp01Lanes(s[c]), keep), o[c])));
        _mm_storeu_ps(b.colour[0][3] + j, one);
    };
    const std::uint8_t* hudTexels = hudLevel.format == rhi::Format::RGBA8 ? hudLevel.row(qx0, qy, b.count) : nullptr;
    const std::uint8_t* sceneTexels =
        sceneLevel.format == rhi::Format::RGBA16F ? sceneLevel.row(sceneX, qy, b.count) : nullptr;
    if (hudTexels != nullptr && sceneTexels != nullptr && std::endian::native == std::endian::little) {
        // The same columns two rows down asked for ahead: the device walks
        // a tile row by row, so they are read a few batches on, each row on
        // a page of its own that no stream of reads has reached yet.
        if (static_cast<std::uint32_t>(qy) + 2 < sceneLevel.height) {
            const auto* sceneAhead = reinterpret_cast<const char*>(sceneTexels + 2 * sceneLevel.pitch);
            _mm_prefetch(sceneAhead, _MM_HINT_T0);
            _mm_prefetch(sceneAhead + 64, _MM_HINT_T0);
            _mm_prefetch(sceneAhead + b.count * 8 - 1, _MM_HINT_T0);
        }
        if (static_cast<std::uint32_t>(qy) + 2 < hudLevel.height) {
            const auto* hudAhead = reinterpret_cast<const char*>(hudTexels + 2 * hudLevel.pitch);
            _mm_prefetch(hudAhead, _MM_HINT_T0);
            _mm_prefetch(hudAhead + b.count * 4 - 1, _MM_HINT_T0);
        }
        // Straight from the rows' bytes: four clear HUD texels (most of a
        // HUD) are zeros with no division.
        const __m128i byte = _mm_set1_epi32(0xFF);
        const __m128 scale = _mm_set1_ps(255.0f);
        if (!mirror && rhi::cpu::lanes::processorAvx2On() && rhi::cpu::lanes::processorHalvesOn())
            first = compose8(sceneTexels, hudTexels, first, b);
        for (; first + 4 <= b.count; first += 4) {
            const std::uint8_t* at = sceneTexels + std::size_t{mirror ? last - first - 3 : first} * 8;
            __m128 t[4];
            sceneColours(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)), t);
            if (mirror)
                for (std::uint32_t c = 0; c < 3; ++c) t[c] = _mm_shuffle_ps(t[c], t[c], _MM_SHUFFLE(0, 1, 2, 3));
            const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hudTexels + std::size_t{first} * 4));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(o, _mm_setzero_si128())) == 0xFFFF) {
                // Under clear HUD texels the scene times 1 plus +0: its
                // clamp, a zero made +0; the second clamp changes nothing.
                for (std::uint32_t c = 0; c < 3; ++c)
                    _mm_storeu_ps(b.colour[0][c] + first, _mm_add_ps(post::clamp01Lanes(t[c]), _mm_setzero_ps()));
                _mm_storeu_ps(b.colour[0][3] + first, one);
                continue;
            }
            __m128 over[4];
            for (int c = 0; c < 3; ++c)
                over[c] =
                    _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srl_epi32(o, _mm_cvtsi32_si128(8 * c)), byte)), scale);
            over[3] = _mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(o, 24)), scale);
            compose(t, over, first);
        }
        if (first == b.count) return;
        // The last one to three pixels: their texels as planes for the scalar way.
        const std::uint32_t rest = b.count - first, from = mirror ? 0u : first;
        rhi::cpu::lanes::rgba8ToPlanes(hudTexels + std::size_t{first} * 4, rest, hud[0] + first, hud[1] + first,
                                       hud[2] + first, hud[3] + first);
        rhi::cpu::lanes::rgba16fToPlanes(sceneTexels + std::size_t{from} * 8, rest, scene[0] + from, scene[1] + from,
                                         scene[2] + from, scene[3] + from);
    } else {
        float* const hudPlanes[4] = {hud[0], hud[1], hud[2], hud[3]};
        float* const scenePlanes[4] = {scene[0], scene[1], scene[2], scene[3]};
        k.loadRow(base + 2, qx0, qy, b.count, hudPlanes);
        k.loadRow(picture, sceneX, qy, b.count, scenePlanes);
        for (; first + 4 <= b.count; first += 4) {
            __m128 s[4], o[4];
            for (std::uint32_t c = 0; c < 4; ++c) {
                o[c] = _mm_load_ps(hud[c] + first);
                if (!mirror) {
                    s[c] = _mm_load_ps(scene[c] + first);
                    continue;
                }
                const __m128 backwards = _mm_loadu_ps(scene[c] + (last - first - 3));
                s[c] = _mm_shuffle_ps(backwards, backwards, _MM_SHUFFLE(0, 1, 2, 3));
            }
            compose(s, o, first);
        }
    }
#else
    float* const hudPlanes[4] = {hud[0], hud[1], hud[2], hud[3]};
    float* const scenePlanes[4] = {scene[0], scene[1], scene[2], scene[3]};
    k.loadRow(base + 2, qx0, qy, b.count, hudPlanes);
    k.loadRow(picture, sceneX, qy, b.count, scenePlanes);
#endif
    for (std::uint32_t j = first; j < b.count; ++j) {
        const std::uint32_t s = mirror ? last - j : j;
        const float keep = 1.0f - hud[3][j];
        b.colour[0][0][j] = clamp01(clamp01(scene[0][s]) * keep + hud[0][j]);
        b.colour[0][1][j] = clamp01(clamp01(scene[1][s]) * keep + hud[1][j]);
        b.colour[0][2][j] = clamp01(clamp01(scene[2][s]) * keep + hud[2][j]);
        b.colour[0][3][j] = 1.0f;
    }
}

} // namespace

} // namespace varnel::shaders::compose

namespace varnel::shaders {

void registerComposeKernels() {
    using namespace compose;
    using rhi::cpu::KernelInfo;
    using rhi::cpu::Stage;
    const KernelInfo kernels[] = {
        {"fullscreen-vs", Stage::Vertex, fullscreenVertex, nullptr, nullptr, 0, 0},
        {"compose-ps", Stage::Pixel, nullptr, composePixel, nullptr, 0, rhi::cpu::KernelNoDerivatives, prepareCompose},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
