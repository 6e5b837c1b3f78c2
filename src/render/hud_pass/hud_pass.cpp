#include "render/hud_pass/hud_pass.hpp"

#include "render/targets/picture_resolve.hpp"
#include "render/targets/picture_upload.hpp"
#include "rhi/cpu/kernels.hpp"
#include "rhi/error.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

constexpr std::uint32_t kBoundLimit = 2;

// Varyings of the HUD vertex kernels.
enum Varying : std::uint32_t { kU = 0, kV = 1, kRed = 2, kTexture = 6, kFilter = 7, kAlphaRef = 8, kVaryings = 9 };

float wordFloat(std::uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

float recordFloat(const KernelContext& k, std::uint8_t reg, std::uint64_t at) { return wordFloat(k.readWord(reg, at)); }

// Layer units to clip space of the layer picture.
void toClip(const KernelContext& k, float x, float y, float out[4]) {
    const float pw = k.constantFloat(0, 1), ph = k.constantFloat(0, 2);
    const float s = ph / 448.0f;
    out[0] = x * s / pw * 2.0f - 1.0f;
    out[1] = 1.0f - y * s / ph * 2.0f;
    out[2] = 0.0f;
    out[3] = 1.0f;
}

void quadVertex(const KernelContext& k, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    static constexpr float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    const std::uint64_t at = std::uint64_t{k.constant(0, 3) + in.instanceId} * kHudQuadBytes;
    const float cx = corners[in.vertexId % 6][0], cy = corners[in.vertexId % 6][1];
    const float x = recordFloat(k, 0, at), y = recordFloat(k, 0, at + 4);
    const float w = recordFloat(k, 0, at + 8), h = recordFloat(k, 0, at + 12);
    const float angle = recordFloat(k, 0, at + 32);
    const float pivotX = recordFloat(k, 0, at + 36), pivotY = recordFloat(k, 0, at + 40);
    const float px = cx * w + (x - pivotX), py = cy * h + (y - pivotY);
    const float c = std::cos(angle), s = std::sin(angle);
    toClip(k, c * px - s * py + pivotX, s * px + c * py + pivotY, out.position);
    const float uA = recordFloat(k, 0, at + 16), vA = recordFloat(k, 0, at + 20);
    const float uB = recordFloat(k, 0, at + 24), vB = recordFloat(k, 0, at + 28);
    out.varyings[kU] = uA + cx * (uB - uA);
    out.varyings[kV] = vA + cy * (vB - vA);
    for (std::uint32_t i = 0; i < 4; ++i) out.varyings[kRed + i] = recordFloat(k, 0, at + 48 + i * 4);
    out.varyings[kTexture] = static_cast<float>(static_cast<std::int32_t>(k.readWord(0, at + 44)));
    out.varyings[kFilter] = static_cast<float>(k.readWord(0, at + 64));
    out.varyings[kAlphaRef] = recordFloat(k, 0, at + 68);
}

void triangleVertex(const KernelContext& k, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    const std::uint64_t at = std::uint64_t{k.constant(0, 3) + in.instanceId} * kHudTriangleBytes;
    const std::uint32_t v = in.vertexId % 3;
    toClip(k, recordFloat(k, 1, at + v * 8), recordFloat(k, 1, at + v * 8 + 4), out.position);
    for (std::uint32_t i = 0; i < 4; ++i) out.varyings[kRed + i] = recordFloat(k, 1, at + 24 + v * 16 + i * 4);
    out.varyings[kU] = recordFloat(k, 1, at + 72 + v * 8);
    out.varyings[kV] = recordFloat(k, 1, at + 72 + v * 8 + 4);
    out.varyings[kTexture] = static_cast<float>(static_cast<std::int32_t>(k.readWord(1, at + 96)));
    out.varyings[kFilter] = static_cast<float>(k.readWord(1, at + 100));
    out.varyings[kAlphaRef] = -1.0f;
}

void resolveVertex(const KernelContext&, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    const std::uint32_t i = in.vertexId;
    out.position[0] = static_cast<float>((i << 1) & 2u) * 2.0f - 1.0f;
    out.position[1] = static_cast<float>(i & 2u) * 2.0f - 1.0f;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
}

enum class Output { Opaque, Alpha, Scale, Add };

// std::nearbyint of a varying's `count` values into `out` (kPixelBatch
// long): once where they all have the same bits, as the flat ones (picture,
// filter, alpha reference) mostly do.
void rounded(const float* values, std::uint32_t count, float* out) {
    constexpr std::uint32_t kBatch = rhi::cpu::kPixelBatch;
    std::uint32_t same = 0; // a bit per value with the first one's bits
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(values[0])));
    for (std::uint32_t j = 0; j < kBatch; j += 4) {
        const __m128i v = _mm_castps_si128(_mm_loadu_ps(values + j));
        same |= static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, first)))) << j;
    }
#else
    for (std::uint32_t j = 0; j < kBatch; ++j)
        same |= static_cast<std::uint32_t>(std::bit_cast<std::uint32_t>(values[j]) ==
                                           std::bit_cast<std::uint32_t>(values[0]))
                << j;
#endif
    const std::uint32_t counted = count >= 32 ? ~0u : (1u << count) - 1u;
    if ((same & counted) == counted) {
        const float value = std::nearbyint(values[0]);
        for (std::uint32_t j = 0; j < kBatch; ++j) out[j] = value; // past count too: a loop of fixed length
        return;
    }
    for (std::uint32_t j = 0; j < count; ++j) out[j] = std::nearbyint(values[j]);
}

template <Output kind, bool quad> void hudPixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t base = k.constant(0, 0);
    // Flat values: the same at every corner, so exact up to the plane's
    // rounding. A batch of one picture and filter samples it at once.
    constexpr std::uint32_t kBatch = rhi::cpu::kPixelBatch;
    float pictures[kBatch], filters[kBatch], references[kBatch];
    rounded(b.varyings[kTexture], b.count, pictures);
    rounded(b.varyings[kFilter], b.count, filters);
    if (quad) rounded(b.varyings[kAlphaRef], b.count, references);
    std::int32_t textures[kBatch];
    bool nearest[kBatch];
    bool shared = b.count > 0;
    for (std::uint32_t j = 0; j < b.count; ++j) {
        textures[j] = static_cast<std::int32_t>(pictures[j]);
        nearest[j] = filters[j] == 1.0f;
        shared = shared && textures[j] == textures[0] && nearest[j] == nearest[0];
    }
    float texels[4][kBatch];
    if (shared && textures[0] != -1)
        k.sampleLevels(nearest[0] ? 0 : 2, base + static_cast<std::uint32_t>(textures[0]), b.varyings[kU],
                       b.varyings[kV], 0.0f, b.count, texels);
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const std::int32_t texture = textures[j];
        float c[4] = {b.varyings[kRed][j], b.varyings[kRed + 1][j], b.varyings[kRed + 2][j], b.varyings[kRed + 3][j]};
        if (texture != -1) {
            rhi::cpu::Float4 t;
            if (shared)
                t = {texels[0][j], texels[1][j], texels[2][j], texels[3][j]};
            else
                t = k.sampleLevel(nearest[j] ? 0 : 2, base + static_cast<std::uint32_t>(texture), b.varyings[kU][j],
                                  b.varyings[kV][j], 0.0f);
            c[0] = c[0] * t.x;
            c[1] = c[1] * t.y;
            c[2] = c[2] * t.z;
            c[3] = c[3] * t.w;
        }
        if (quad) {
            const float reference = references[j];
            if (reference >= 0.0f && std::nearbyint(c[3] * 128.0f) > reference) {
                b.discard |= 1u << j;
                continue;
            }
        }
        switch (kind) {
            case Output::Opaque:
                c[3] = 1.0f;
                break;
            case Output::Alpha:
                break;
            case Output::Scale: {
                const float a = std::clamp(c[3], 0.0f, 1.0f);
                c[0] = c[1] = c[2] = a;
                c[3] = 0.0f;
                break;
            }
            case Output::Add:
                c[3] = 0.0f;
                break;
        }
        for (std::uint32_t q = 0; q < 4; ++q) b.colour[0][q][j] = c[q];
    }
}

// The resolve's fit of one draw (its constants and the layer picture's
// height), kept per thread: every row of the target has the same column
// covers, every batch of columns from a multiple of kPixelBatch reaches the
// same columns, and a row's batches share its row cover. Made again when
// the draw's sizes change (the vectors grow only past the widest target
// seen).
struct ResolveFit {
    std::uint32_t key[4] = {};
    bool made = false;
    float hp = 0, wp = 0, extent = 0, fx = 0, fy = 0;
    std::vector<AreaCover> covers; // a column's cover, for widths of 1 to 65536
    struct Reach {
        std::int32_t lo = 0, hi = 0; // columns [lo, hi) reached by a covered one
        bool any = false;
    };
    std::vector<Reach> reaches; // batch i: columns [i kPixelBatch, its end or the width's)
    std::int32_t rowY = 0;
    bool rowMade = false;
    AreaCover rows;
};

#if defined(__SSE2__)
// The resolve's weighted sums over the layer's texels as runs of four
// components from column lo: each pixel's sums go a texel at a time in the
// four lanes, each lane the scalar sum.
void sumQuads(const float (*quads)[8 * rhi::cpu::kPixelBatch][4], const AreaCover& rows, const AreaCover* covers,
              std::int32_t lo, PixelBatch& b) {
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const AreaCover& cols = covers[j];
        __m128 sum = _mm_setzero_ps();
        for (std::uint32_t r = 0; r < rows.count; ++r) {
            __m128 row = _mm_setzero_ps();
            const auto first = static_cast<std::uint32_t>(cols.first - lo);
            for (std::uint32_t q = 0; q < cols.count; ++q)
                row = _mm_add_ps(row, _mm_mul_ps(_mm_set1_ps(cols.weight[q]), _mm_load_ps(quads[r][first + q])));
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(rows.weight[r]), row));
        }
        alignas(16) float out[4];
        _mm_store_ps(out, sum);
        for (std::uint32_t c = 0; c < 4; ++c) b.colour[0][c][j] = out[c];
    }
}
#endif

void resolvePixel(const KernelContext& k, PixelBatch& b) {
    std::uint32_t words[5];
    k.constants(0, 0, 5, words);
    const std::uint32_t picture = words[0];
    const float W = wordFloat(words[1]), H = wordFloat(words[2]), L = wordFloat(words[4]);
    // The layer picture's texels (its height from them, when they are given).
    const rhi::cpu::LevelTexels layer = k.levelTexels(picture);
    std::uint32_t tw = layer.width, th = layer.height, levels = 0;
    if (layer.data == nullptr) k.textureSize(picture, 0, tw, th, levels);
    const float P = static_cast<float>(th);
    constexpr std::uint32_t kBatch = rhi::cpu::kPixelBatch, kSpan = 8 * kBatch;
    static thread_local ResolveFit fit;
    const std::uint32_t key[4] = {words[1], words[2], words[4], th};
    const bool keeps = W >= 1.0f && W <= 65536.0f;
    if (!fit.made || std::memcmp(key, fit.key, sizeof key) != 0) {
        const float fitted = W * 480.0f / L;
        fit.hp = fitted < H * 0.99609375f ? fitted : H;
        fit.wp = fit.hp / 480.0f * L;
        if (fit.wp < W && W - fit.wp < fit.hp / 480.0f) fit.wp = W;
        fit.extent = L / 448.0f * P;
        fit.fx = fit.extent / fit.wp;
        fit.fy = P / fit.hp;
        fit.covers.clear();
        fit.reaches.clear();
        if (keeps) {
            const auto width = static_cast<std::size_t>(W);
            fit.covers.resize(width);
            for (std::size_t x = 0; x < width; ++x) {
                const float px = static_cast<float>(x) + 0.5f;
                fit.covers[x] = areaCover((px - 0.5f - (W - fit.wp) / 2.0f) * fit.fx, fit.fx, fit.extent);
            }
            fit.reaches.resize((width + kBatch - 1) / kBatch);
            for (std::size_t i = 0; i < fit.reaches.size(); ++i) {
                ResolveFit::Reach& reach = fit.reaches[i];
                reach = {};
                for (std::size_t x = i * kBatch; x < std::min(width, i * kBatch + kBatch); ++x) {
                    const AreaCover& c = fit.covers[x];
                    if (c.count == 0) continue;
                    const std::int32_t end = c.first + static_cast<std::int32_t>(c.count);
                    reach.lo = reach.any ? std::min(reach.lo, c.first) : c.first;
                    reach.hi = reach.any ? std::max(reach.hi, end) : end;
                    reach.any = true;
                }
            }
        }
        std::memcpy(fit.key, key, sizeof key);
        fit.made = true;
        fit.rowMade = false;
    }
    const float hp = fit.hp, wp = fit.wp, extent = fit.extent, fx = fit.fx, fy = fit.fy;
    if (!fit.rowMade || fit.rowY != b.y) {
        const float py = static_cast<float>(b.y) + 0.5f;
        fit.rows = areaCover((py - 0.5f - (H - hp) / 2.0f) * fy, fy, P);
        fit.rowY = b.y;
        fit.rowMade = true;
    }
    const AreaCover& rows = fit.rows;
    // The batch's covers, and the columns they reach together: those of
    // each covered row are loaded once for the batch. The kept covers, or
    // this thread's spares made here (an array of covers would be cleared
    // for every batch).
    static thread_local AreaCover spare[kBatch];
    const AreaCover* covers = spare;
    std::int32_t lo = 0, hi = 0;
    bool any = false;
    const bool fromKept = b.x >= 0 && keeps;
    const auto at = static_cast<std::size_t>(b.x);
    if (fromKept && at % kBatch == 0 && at < fit.covers.size() &&
        b.count == std::min<std::size_t>(kBatch, fit.covers.size() - at)) {
        const ResolveFit::Reach& reach = fit.reaches[at / kBatch];
        lo = reach.lo;
        hi = reach.hi;
        any = reach.any;
        covers = &fit.covers[at];
    } else {
        for (std::uint32_t j = 0; j < b.count; ++j) {
            const std::int32_t x = b.x + static_cast<std::int32_t>(j);
            if (fromKept && static_cast<std::size_t>(x) < fit.covers.size()) {
                spare[j] = fit.covers[static_cast<std::size_t>(x)];
            } else {
                const float px = static_cast<float>(x) + 0.5f;
                spare[j] = areaCover((px - 0.5f - (W - wp) / 2.0f) * fx, fx, extent);
            }
            if (spare[j].count == 0) continue;
            const std::int32_t end = spare[j].first + static_cast<std::int32_t>(spare[j].count);
            lo = any ? std::min(lo, spare[j].first) : spare[j].first;
            hi = any ? std::max(hi, end) : end;
            any = true;
        }
    }
    if (any && rows.count != 0 && static_cast<std::int64_t>(hi) - lo <= static_cast<std::int64_t>(kSpan)) {
        alignas(16) float texels[8][4][kSpan];
        const auto span = static_cast<std::uint32_t>(hi - lo);
#if defined(__SSE2__)
        // The layer's RGBA8 rows as bytes: a run of clear texels is found on
        // them, and drawn ones become runs of four components (n / 255) with
        // no planes between.
        const std::uint8_t* bytes[8] = {};
        bool direct = std::endian::native == std::endian::little && layer.format == rhi::Format::RGBA8;
        for (std::uint32_t r = 0; r < rows.count && direct; ++r) {
            bytes[r] = layer.row(lo, rows.first + static_cast<std::int32_t>(r), span);
            direct = bytes[r] != nullptr;
        }
        if (direct) {
            __m128i seen = _mm_setzero_si128();
            std::uint32_t tail = 0;
            for (std::uint32_t r = 0; r < rows.count; ++r) {
                std::uint32_t i = 0;
                for (; i + 4 <= span; i += 4)
                    seen = _mm_or_si128(seen, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes[r] + i * 4)));
                if (i == span) continue;
                if (span >= 4) { // the last four texels, some seen already
                    seen = _mm_or_si128(seen,
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes[r] + (span - 4) * 4)));
                    continue;
                }
                for (; i < span; ++i) {
                    std::uint32_t texel;
                    std::memcpy(&texel, bytes[r] + i * 4, 4);
                    tail |= texel;
                }
            }
            if (tail == 0 && _mm_movemask_epi8(_mm_cmpeq_epi8(seen, _mm_setzero_si128())) == 0xFFFF) {
                k.zeroColour(b);
                return;
            }
            alignas(16) float quads[8][kSpan][4];
            const __m128i zero = _mm_setzero_si128();
            const __m128 scale = _mm_set1_ps(255.0f);
            const auto quad = [&](__m128i ints, float* to) {
                _mm_store_ps(to, _mm_div_ps(_mm_cvtepi32_ps(ints), scale));
            };
            for (std::uint32_t r = 0; r < rows.count; ++r) {
                std::uint32_t i = 0;
                for (; i + 4 <= span; i += 4) {
                    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes[r] + i * 4));
                    const __m128i low = _mm_unpacklo_epi8(t, zero), high = _mm_unpackhi_epi8(t, zero);
                    quad(_mm_unpacklo_epi16(low, zero), quads[r][i]);
                    quad(_mm_unpackhi_epi16(low, zero), quads[r][i + 1]);
                    quad(_mm_unpacklo_epi16(high, zero), quads[r][i + 2]);
                    quad(_mm_unpackhi_epi16(high, zero), quads[r][i + 3]);
                }
                for (; i < span; ++i) {
                    std::int32_t texel;
                    std::memcpy(&texel, bytes[r] + i * 4, 4);
                    quad(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(texel), zero), zero), quads[r][i]);
                }
            }
            sumQuads(quads, rows, covers, lo, b);
            return;
        }
#endif
        // Whether every texel the batch reads is a (positive) zero: the
        // layer is mostly clear, and its weighted sums are then zeros.
        std::uint32_t seen = 0;
        for (std::uint32_t r = 0; r < rows.count; ++r) {
            float* const planes[4] = {texels[r][0], texels[r][1], texels[r][2], texels[r][3]};
            k.loadRow(picture, lo, rows.first + static_cast<std::int32_t>(r), span, planes);
            for (std::uint32_t c = 0; c < 4; ++c) {
                std::uint32_t i = 0;
#if defined(__SSE2__)
                __m128i bits = _mm_setzero_si128();
                for (; i + 4 <= span; i += 4)
                    bits = _mm_or_si128(bits, _mm_castps_si128(_mm_load_ps(texels[r][c] + i)));
                seen |=
                    static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_setzero_si128())) ^ 0xFFFF);
#endif
                for (; i < span; ++i) {
                    std::uint32_t word;
                    std::memcpy(&word, &texels[r][c][i], 4);
                    seen |= word;
                }
            }
        }
        if (seen == 0) {
            for (std::uint32_t c = 0; c < 4; ++c) std::fill_n(b.colour[0][c], b.count, 0.0f);
            return;
        }
#if defined(__SSE2__)
        // The texels as runs of four components.
        alignas(16) float quads[8][kSpan][4];
        for (std::uint32_t r = 0; r < rows.count; ++r)
            for (std::uint32_t i = 0; i < span; ++i)
                for (std::uint32_t c = 0; c < 4; ++c) quads[r][i][c] = texels[r][c][i];
        sumQuads(quads, rows, covers, lo, b);
        return;
#else
        for (std::uint32_t j = 0; j < b.count; ++j) {
            const AreaCover& cols = covers[j];
            float sum[4] = {0, 0, 0, 0};
            for (std::uint32_t r = 0; r < rows.count; ++r) {
                float row[4] = {0, 0, 0, 0};
                for (std::uint32_t q = 0; q < cols.count; ++q) {
                    const auto at = static_cast<std::uint32_t>(cols.first - lo) + q;
                    row[0] = row[0] + cols.weight[q] * texels[r][0][at];
                    row[1] = row[1] + cols.weight[q] * texels[r][1][at];
                    row[2] = row[2] + cols.weight[q] * texels[r][2][at];
                    row[3] = row[3] + cols.weight[q] * texels[r][3][at];
                }
                for (std::uint32_t c = 0; c < 4; ++c) sum[c] = sum[c] + rows.weight[r] * row[c];
            }
            for (std::uint32_t c = 0; c < 4; ++c) b.colour[0][c][j] = sum[c];
        }
        return;
#endif
    }
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const AreaCover& cols = covers[j];
        float sum[4] = {0, 0, 0, 0};
        for (std::uint32_t r = 0; r < rows.count; ++r) {
            float row[4] = {0, 0, 0, 0};
            for (std::uint32_t q = 0; q < cols.count; ++q) {
                const rhi::cpu::Float4 t = k.load(picture, cols.first + static_cast<std::int32_t>(q),
                                                  rows.first + static_cast<std::int32_t>(r), 0);
                row[0] = row[0] + cols.weight[q] * t.x;
                row[1] = row[1] + cols.weight[q] * t.y;
                row[2] = row[2] + cols.weight[q] * t.z;
                row[3] = row[3] + cols.weight[q] * t.w;
            }
            for (std::uint32_t c = 0; c < 4; ++c) sum[c] = sum[c] + rows.weight[r] * row[c];
        }
        for (std::uint32_t c = 0; c < 4; ++c) b.colour[0][c][j] = sum[c];
    }
}

void registerHudKernels() {
    static std::once_flag once;
    std::call_once(once, [] {
        using rhi::cpu::KernelInfo;
        using rhi::cpu::Stage;
        constexpr std::uint32_t discards = rhi::cpu::KernelDiscards | rhi::cpu::KernelNoDerivatives;
        constexpr std::uint32_t plain = rhi::cpu::KernelNoDerivatives;
        const KernelInfo kernels[] = {
            {"hud-vs", Stage::Vertex, quadVertex, nullptr, nullptr, kVaryings, 0},
            {"hud-vs-triangle", Stage::Vertex, triangleVertex, nullptr, nullptr, kVaryings, 0},
            {"hud-vs-resolve", Stage::Vertex, resolveVertex, nullptr, nullptr, 0, 0},
            {"hud-ps-resolve-lean", Stage::Pixel, nullptr, resolvePixel, nullptr, 0, plain},
            {"hud-ps-opaque", Stage::Pixel, nullptr, hudPixel<Output::Opaque, true>, nullptr, 0, discards},
            {"hud-ps", Stage::Pixel, nullptr, hudPixel<Output::Alpha, true>, nullptr, 0, discards},
            {"hud-ps-scale", Stage::Pixel, nullptr, hudPixel<Output::Scale, true>, nullptr, 0, discards},
            {"hud-ps-add", Stage::Pixel, nullptr, hudPixel<Output::Add, true>, nullptr, 0, discards},
            {"hud-ps-triangle-opaque", Stage::Pixel, nullptr, hudPixel<Output::Opaque, false>, nullptr, 0, plain},
            {"hud-ps-triangle", Stage::Pixel, nullptr, hudPixel<Output::Alpha, false>, nullptr, 0, plain},
            {"hud-ps-triangle-scale", Stage::Pixel, nullptr, hudPixel<Output::Scale, false>, nullptr, 0, plain},
            {"hud-ps-triangle-add", Stage::Pixel, nullptr, hudPixel<Output::Add, false>, nullptr, 0, plain},
        };
        rhi::cpu::registerKernels(kernels);
    });
}

const rhi::LayoutDesc& hudLayout() {
    static const rhi::LayoutDesc layout = [] {
        rhi::LayoutDesc d;
        d.name = "hud";
        d.count = 3;
        d.inputAssembler = 1;
        d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, 5, 7};
        d.entries[1] = {rhi::LayoutEntryKind::ReadBuffer, 0, 0, 7};
        d.entries[2] = {rhi::LayoutEntryKind::ReadBuffer, 1, 0, 7};
        return d;
    }();
    return layout;
}

rhi::TargetBlend blendOf(std::uint8_t kind) {
    using F = rhi::BlendFactor;
    rhi::TargetBlend b;
    b.writeMask = 0xF;
    if (kind == kBlendOpaque) return b;
    b.enable = 1;
    b.srcAlpha = F::Zero;
    b.dstAlpha = F::One;
    switch (kind) {
        case kBlendAlpha:
            b.srcColour = F::SrcAlpha;
            b.dstColour = F::InvSrcAlpha;
            b.srcAlpha = F::One;
            b.dstAlpha = F::InvSrcAlpha;
            break;
        case kBlendAlphaAdd:
            b.srcColour = F::SrcAlpha;
            b.dstColour = F::One;
            break;
        case kBlendScale:
            b.srcColour = F::DstColour;
            b.dstColour = F::SrcColour;
            break;
        default: // add
            b.srcColour = F::One;
            b.dstColour = F::One;
            break;
    }
    return b;
}

std::shared_ptr<rhi::Pipeline> hudPipeline(rhi::Device& device, const char* vs, const char* ps,
                                           const rhi::TargetBlend& blend) {
    rhi::GraphicsPipelineDesc d;
    d.layout = &hudLayout();
    d.vs = rhi::cpu::kernelCode(vs);
    d.ps = rhi::cpu::kernelCode(ps);
    d.colourFormats[0] = rhi::Format::RGBA8;
    d.blend[0] = blend;
    d.cull = rhi::CullMode::None;
    return device.graphicsPipeline(d);
}

std::shared_ptr<rhi::Buffer> recordBuffer(rhi::Device& device, std::uint64_t bytes, const char* name) {
    rhi::BufferDesc d;
    d.size = bytes;
    d.memory = rhi::MemoryKind::Upload;
    d.usage = rhi::UseShaderRead;
    d.initialUse = rhi::UseShaderRead;
    d.name = name;
    return device.createBuffer(d, nullptr, 0);
}

void put(std::uint8_t* at, float v) { std::memcpy(at, &v, 4); }
void put(std::uint8_t* at, std::int32_t v) { std::memcpy(at, &v, 4); }

std::string layerWidthText(float width) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(width));
    return text;
}

} // namespace

void snapQuadRect(float& x, float& w) {
    const float a = std::ceil(x - 0.5f);
    float e = std::ceil(x + w - 0.5f);
    if (e == a && w != 0.0f) e = w > 0.0f ? a + 1.0f : a - 1.0f;
    x = a;
    w = e - a;
}

std::uint32_t layerPictureWidth(std::uint32_t scale, float layerWidth) {
    return static_cast<std::uint32_t>(std::ceil(static_cast<float>(scale) * layerWidth));
}

ResolveBox layerBox(float left, float top, float right, float bottom, std::uint32_t width, std::uint32_t height,
                    float layerWidth) {
    // The resolve's fit: layer units to target rows and columns.
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    float hp = W * 480.0f / layerWidth;
    if (!(H * 0.99609375f > hp)) hp = H;
    float wp = hp / 480.0f * layerWidth;
    if (wp < W && W - wp < hp / 480.0f) wp = W;
    const float l = hp / 448.0f, bar = (H - hp) * 0.5f;
    const float c = wp / layerWidth, side = (W - wp) * 0.5f;
    const float y0 = std::clamp(std::floor((top - 2.0f) * l + bar) - 2.0f, 0.0f, H);
    const float y1 = std::clamp(std::ceil((bottom + 2.0f) * l + bar) + 2.0f, 0.0f, H);
    const float x0 = std::clamp(std::floor((left - 2.0f) * c + side) - 2.0f, 0.0f, W);
    const float x1 = std::clamp(std::ceil((right + 2.0f) * c + side) + 2.0f, 0.0f, W);
    if (!(y1 > y0) || !(x1 > x0)) return {};
    // Whole batches of the resolve's pixels: their columns' covers are kept.
    constexpr std::uint32_t kBatch = rhi::cpu::kPixelBatch;
    const auto first = static_cast<std::uint32_t>(x0) / kBatch * kBatch;
    const auto end = static_cast<std::uint32_t>(x1);
    return {first, static_cast<std::uint32_t>(y0), std::min(width, (end + kBatch - 1) / kBatch * kBatch),
            static_cast<std::uint32_t>(y1)};
}

std::optional<ResolveBoxes> planResolveBoxes(const HudLayer& layer, std::uint32_t width, std::uint32_t height) {
    // The target as a grid of at most 64 x 64 tiles, a tile whole batches of
    // the resolve's pixels wide; a bit per tile the layer reaches.
    constexpr std::uint32_t kGrid = 64, kBatch = rhi::cpu::kPixelBatch;
    const std::uint32_t tileWidth = std::max(kBatch, (width + kGrid * kBatch - 1) / (kGrid * kBatch) * kBatch);
    const std::uint32_t tileHeight = std::max(16u, (height + kGrid - 1) / kGrid);
    std::uint64_t reached[kGrid] = {};
    const auto add = [&](const float* xs, const float* ys, std::uint32_t corners) {
        float left = xs[0], right = xs[0], top = ys[0], bottom = ys[0];
        for (std::uint32_t i = 0; i < corners; ++i) {
            if (std::isnan(xs[i]) || std::isnan(ys[i])) return false;
            left = std::min(left, xs[i]);
            right = std::max(right, xs[i]);
            top = std::min(top, ys[i]);
            bottom = std::max(bottom, ys[i]);
        }
        const ResolveBox box = layerBox(left, top, right, bottom, width, height, layer.width);
        if (box.x1 <= box.x0 || box.y1 <= box.y0) return true;
        const std::uint32_t c0 = box.x0 / tileWidth, c1 = (box.x1 + tileWidth - 1) / tileWidth;
        const std::uint64_t columns = (c1 - c0 == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (c1 - c0)) - 1) << c0;
        for (std::uint32_t r = box.y0 / tileHeight; r * tileHeight < box.y1; ++r) reached[r] |= columns;
        return true;
    };
    for (const HudQuad& q : layer.quads) {
        float xs[4], ys[4];
        for (std::uint32_t i = 0; i < 4; ++i) {
            const float cx = static_cast<float>(i & 1u), cy = static_cast<float>(i >> 1);
            if (q.angle == 0.0f) {
                xs[i] = q.x + cx * q.w;
                ys[i] = q.y + cy * q.h;
                continue;
            }
            // The quad's vertex kernel's corner.
            const float px = cx * q.w + (q.x - q.pivotX), py = cy * q.h + (q.y - q.pivotY);
            const float c = std::cos(q.angle), s = std::sin(q.angle);
            xs[i] = c * px - s * py + q.pivotX;
            ys[i] = s * px + c * py + q.pivotY;
        }
        if (!add(xs, ys, 4)) return std::nullopt;
    }
    for (const HudTriangle& t : layer.triangles) {
        const float xs[3] = {t.positions[0], t.positions[2], t.positions[4]};
        const float ys[3] = {t.positions[1], t.positions[3], t.positions[5]};
        if (!add(xs, ys, 3)) return std::nullopt;
    }
    // Each row's runs of reached tiles; a run the row above had too makes
    // that box taller.
    ResolveBoxes out;
    for (std::uint32_t r = 0; r * tileHeight < height; ++r) {
        const std::uint32_t y0 = r * tileHeight, y1 = std::min(height, y0 + tileHeight);
        std::uint64_t bits = reached[r];
        while (bits != 0) {
            const auto c0 = static_cast<std::uint32_t>(std::countr_zero(bits));
            const auto run = static_cast<std::uint32_t>(std::countr_one(bits >> c0));
            bits = c0 + run >= 64 ? 0 : bits & ~(((std::uint64_t{1} << run) - 1) << c0);
            const std::uint32_t x0 = c0 * tileWidth, x1 = std::min(width, (c0 + run) * tileWidth);
            bool taller = false;
            for (std::uint32_t i = 0; i < out.count && !taller; ++i) {
                ResolveBox& b = out.boxes[i];
                taller = b.x0 == x0 && b.x1 == x1 && b.y1 == y0;
                if (taller) b.y1 = y1;
            }
            if (taller) continue;
            if (out.count == kResolveBoxLimit) return std::nullopt;
            out.boxes[out.count++] = {x0, y0, x1, y1};
        }
    }
    return out;
}

std::unique_ptr<HudSheets> makeHudSheets(rhi::Device& device, std::span<const assets::RgbaSheet> pictures) {
    std::vector<RgbaView> views;
    views.reserve(pictures.size());
    for (const assets::RgbaSheet& p : pictures) views.push_back({p.width, p.height, p.rgba.data(), p.rgba.size()});
    auto sheets = std::make_unique<HudSheets>();
    sheets->device = &device;
    sheets->sheets = uploadPicturesNow(device, views, "hud sheet");
    sheets->set =
        device.createDescriptorSet(std::max<std::uint32_t>(static_cast<std::uint32_t>(views.size()), 1), "hud sheets");
    for (std::size_t i = 0; i < sheets->sheets.size(); ++i)
        sheets->set->set(static_cast<std::uint32_t>(i), sheets->sheets[i].get(), -1, false);
    return sheets;
}

void HudSheets::replace(std::uint32_t index, const assets::RgbaSheet& sheet) const {
    if (index >= sheets.size()) rhi::refuse(VARNEL_RHI_HERE, "HudSheets::replace: no such sheet");
    updatePicture(*device, *sheets[index], {sheet.width, sheet.height, sheet.rgba.data(), sheet.rgba.size()});
}

void HudSheets::retire(std::uint64_t fence) const {
    for (const auto& t : sheets) device->retire(t, fence);
    if (set) device->retire(set, fence);
}

std::shared_ptr<rhi::Texture> makeHudTarget(rhi::Device& device, std::uint32_t width, std::uint32_t height) {
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = width;
    d.height = height;
    d.mips = 1;
    d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
    d.name = "hud";
    return device.createTexture(d);
}

HudPass::HudPass(rhi::Device& device, std::shared_ptr<const HudSheets> sheets, std::uint32_t frameSlots)
    : device_(device), sheets_(std::move(sheets)) {
    if (frameSlots == 0) rhi::refuse(VARNEL_RHI_HERE, "hud pass: no frame in flight");
    registerHudKernels();
    resolve_ = hudPipeline(device, "hud-vs-resolve", "hud-ps-resolve-lean", rhi::TargetBlend{});
    static const char* const quadShaders[5] = {"hud-ps-opaque", "hud-ps", "hud-ps", "hud-ps-scale", "hud-ps-add"};
    static const char* const triangleShaders[5] = {"hud-ps-triangle-opaque", "hud-ps-triangle", "hud-ps-triangle",
                                                   "hud-ps-triangle-scale", "hud-ps-triangle-add"};
    for (std::uint8_t kind = 0; kind < 5; ++kind) {
        quadPipelines_[kind] = hudPipeline(device, "hud-vs", quadShaders[kind], blendOf(kind));
        trianglePipelines_[kind] = hudPipeline(device, "hud-vs-triangle", triangleShaders[kind], blendOf(kind));
    }
    for (std::uint32_t s = 0; s < frameSlots; ++s) {
        quadBuffers_.push_back(recordBuffer(device, std::uint64_t{kLayerQuads} * kHudQuadBytes, "hud quads"));
        triangleBuffers_.push_back(
            recordBuffer(device, std::uint64_t{kLayerTriangles} * kHudTriangleBytes, "hud triangles"));
    }
    layers_.resize(frameSlots);
}

HudPass::~HudPass() = default;

void HudPass::setSheets(std::shared_ptr<const HudSheets> sheets) {
    if (!sheets) rhi::refuse(VARNEL_RHI_HERE, "hud pass: no sheets");
    sheets_ = std::move(sheets);
}

void HudPass::releaseLayers() {
    for (LayerPicture& l : layers_) {
        if (l.picture) device_.retire(std::move(l.picture), device_.signal());
        if (l.set) device_.retire(std::move(l.set), device_.signal());
        l = LayerPicture{};
    }
}

const rhi::Texture* HudPass::layerPicture(std::uint32_t slot) const {
    return layers_[slot % layers_.size()].picture.get();
}

Recorded HudPass::record(rhi::CommandList& list, rhi::Texture& target, const HudLayer& layer, std::uint32_t slot,
                         std::span<const std::uint32_t> bound) {
    if (bound.size() > kBoundLimit) return Recorded::failure("hud pass: more bound pictures than the layer can name");
    if (!layer.fits())
        return Recorded::failure("hud pass: " + std::to_string(layer.quads.size()) + " quads and " +
                                 std::to_string(layer.triangles.size()) + " triangles are more than the " +
                                 std::to_string(kLayerQuads) + " and " + std::to_string(kLayerTriangles) +
                                 " the buffers hold");
    if (target.desc().format != rhi::Format::RGBA8) return Recorded::failure("hud pass: the target is not RGBA8");
    if (!layer.trianglesInOrder())
        return Recorded::failure("hud pass: the layer's triangles are out of order among its quads (a quadsBefore "
                                 "that goes back or names quads the layer lacks)");
    const std::uint32_t base = sheets_ && sheets_->set ? sheets_->set->baseIndex() : 0;
    const std::size_t sheetCount = sheets_ ? sheets_->sheets.size() : 0;
    // The shaders' index of a picture reference, or false when refused.
    const auto mapped = [&](std::int32_t picture, std::int32_t& out) {
        if (picture == kNoPicture) {
            out = -1;
            return true;
        }
        if (picture == kBoundPicture0 || picture == kBoundPicture1) {
            const std::size_t which = picture == kBoundPicture0 ? 0 : 1;
            if (which >= bound.size()) return false;
            out = static_cast<std::int32_t>(bound[which] - base);
            return true;
        }
        const auto bits = static_cast<std::uint32_t>(picture);
        if ((bits & kSheetPicture) == 0 || (bits & ~kSheetPicture) >= sheetCount) return false;
        out = static_cast<std::int32_t>(bits & ~kSheetPicture);
        return true;
    };
    std::int32_t index = 0;
    for (std::size_t i = 0; i < layer.quads.size(); ++i)
        if (!mapped(layer.quads[i].picture, index))
            return Recorded::failure("hud pass: quad " + std::to_string(i) + " names a texture the pass does not hold");
    for (std::size_t i = 0; i < layer.triangles.size(); ++i)
        if (!mapped(layer.triangles[i].picture, index))
            return Recorded::failure("hud pass: triangle " + std::to_string(i) +
                                     " names a texture the pass does not hold");

    const std::uint32_t s = slot % static_cast<std::uint32_t>(layers_.size());
    std::uint8_t* quads = quadBuffers_[s]->mapped();
    for (std::size_t i = 0; i < layer.quads.size(); ++i) {
        const HudQuad& q = layer.quads[i];
        std::uint8_t* at = quads + i * kHudQuadBytes;
        float x = q.x, y = q.y, w = q.w, h = q.h;
        if (q.angle == 0.0f) {
            snapQuadRect(x, w);
            snapQuadRect(y, h);
        }
        const float head[11] = {x, y, w, h, q.uLeft, q.vTop, q.uRight, q.vBottom, q.angle, q.pivotX, q.pivotY};
        std::memcpy(at, head, sizeof head);
        (void)mapped(q.picture, index);
        put(at + 44, index);
        std::memcpy(at + 48, q.colour, 16);
        put(at + 64, static_cast<std::int32_t>(q.filter == 1 ? 1 : 0));
        put(at + 68, q.alphaTest == 1 ? static_cast<float>(q.alphaReference) : -1.0f);
        put(at + 72, 0.0f);
        put(at + 76, 0.0f);
    }
    std::uint8_t* triangles = triangleBuffers_[s]->mapped();
    for (std::size_t i = 0; i < layer.triangles.size(); ++i) {
        const HudTriangle& t = layer.triangles[i];
        std::uint8_t* at = triangles + i * kHudTriangleBytes;
        std::memcpy(at, t.positions, 24);
        std::memcpy(at + 24, t.colours, 48);
        std::memcpy(at + 72, t.uvs, 24);
        (void)mapped(t.picture, index);
        put(at + 96, index);
        put(at + 100, static_cast<std::int32_t>(t.filter == 1 ? 1 : 0));
        put(at + 104, 0.0f);
        put(at + 108, 0.0f);
    }

    const float L = layer.width;
    if (!(L >= 640.0f && L <= 3200.0f))
        return Recorded::failure("hud pass: the layer's width " + layerWidthText(L) + " is outside 640 to 3200");
    const rhi::TextureDesc& td = target.desc();
    const std::uint32_t scale = layerScale(td.width, td.height, L);
    const std::uint32_t pictureWidth = layerPictureWidth(scale, L);
    if (pictureWidth > kLayerPictureWidthLimit)
        return Recorded::failure("hud pass: the layer's picture would be " + std::to_string(pictureWidth) +
                                 " wide, over " + std::to_string(kLayerPictureWidthLimit));
    LayerPicture& lp = layers_[s];
    if (lp.scale != scale || lp.width != pictureWidth) {
        if (lp.picture) device_.retire(std::move(lp.picture), device_.signal());
        if (lp.set) device_.retire(std::move(lp.set), device_.signal());
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = pictureWidth;
        d.height = scale * 448u;
        d.mips = 1;
        d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
        d.name = "hud layer";
        lp.picture = device_.createTexture(d);
        lp.set = device_.createDescriptorSet(1, "hud layer");
        lp.set->set(0, lp.picture.get(), -1, false);
        lp.scale = scale;
        lp.width = pictureWidth;
    }

    list.beginScope("hud");
    // The layer into its picture, triangles interleaved among the quads.
    rhi::Texture& picture = *lp.picture;
    const std::uint32_t ph = scale * 448u;
    list.use(picture, rhi::UseRenderTarget, -1);
    list.useBuffer(*quadBuffers_[s], rhi::UseShaderRead);
    list.useBuffer(*triangleBuffers_[s], rhi::UseShaderRead);
    rhi::Targets targets;
    targets.colour[0].texture = &picture;
    targets.colour[0].load = 1;
    list.setTargets(targets);
    list.setLayout(hudLayout());
    list.setViewport(0.0f, 0.0f, static_cast<float>(pictureWidth), static_cast<float>(ph), 0.0f, 1.0f);
    list.setScissor(0, 0, static_cast<std::int32_t>(pictureWidth), static_cast<std::int32_t>(ph));
    list.setBuffer(0, quadBuffers_[s].get(), 0, 0);
    list.setBuffer(1, triangleBuffers_[s].get(), 0, 0);
    float pw = static_cast<float>(pictureWidth), phf = static_cast<float>(ph);
    std::uint32_t words[5] = {base, 0, 0, 0, 0};
    std::memcpy(&words[1], &pw, 4);
    std::memcpy(&words[2], &phf, 4);
    std::memcpy(&words[4], &L, 4);
    const std::size_t n = layer.quads.size(), m = layer.triangles.size();
    const auto before = [&](std::size_t t) { return std::min<std::size_t>(n, layer.triangles[t].quadsBefore); };
    std::size_t q = 0, t = 0;
    while (q < n || t < m) {
        const std::size_t stop = t < m ? before(t) : n;
        for (std::size_t a = q; a < stop;) {
            std::size_t e = a + 1;
            while (e < stop && layer.quads[e].blend == layer.quads[a].blend) ++e;
            list.setPipeline(*quadPipelines_[std::min<std::uint8_t>(layer.quads[a].blend, 4)]);
            words[3] = static_cast<std::uint32_t>(a);
            list.setConstants(0, words, 5, 0);
            list.draw(6, 0, static_cast<std::uint32_t>(e - a), 0);
            a = e;
        }
        std::size_t end = t;
        while (end < m && before(end) == stop) ++end;
        for (std::size_t a = t; a < end;) {
            std::size_t e = a + 1;
            while (e < end && layer.triangles[e].blend == layer.triangles[a].blend) ++e;
            list.setPipeline(*trianglePipelines_[std::min<std::uint8_t>(layer.triangles[a].blend, 4)]);
            words[3] = static_cast<std::uint32_t>(a);
            list.setConstants(0, words, 5, 0);
            list.draw(3, 0, static_cast<std::uint32_t>(e - a), 0);
            a = e;
        }
        q = stop;
        t = end;
    }
    list.endTargets();

    // The picture onto the target.
    list.use(picture, rhi::UseShaderRead, -1);
    list.use(target, rhi::UseRenderTarget, -1);
    rhi::Targets onto;
    onto.colour[0].texture = &target;
    onto.colour[0].load = 1;
    list.setTargets(onto);
    list.setLayout(hudLayout());
    const auto tw = static_cast<std::int32_t>(td.width), th = static_cast<std::int32_t>(td.height);
    list.setViewport(0.0f, 0.0f, static_cast<float>(td.width), static_cast<float>(td.height), 0.0f, 1.0f);
    list.setPipeline(*resolve_);
    const float W = static_cast<float>(td.width), H = static_cast<float>(td.height);
    std::uint32_t resolveWords[5] = {lp.set->baseIndex(), 0, 0, 0, 0};
    std::memcpy(&resolveWords[1], &W, 4);
    std::memcpy(&resolveWords[2], &H, 4);
    std::memcpy(&resolveWords[4], &L, 4);
    list.setConstants(0, resolveWords, 5, 0);
    if (const std::optional<ResolveBoxes> boxes = planResolveBoxes(layer, td.width, td.height)) {
        for (std::uint32_t i = 0; i < boxes->count; ++i) {
            const ResolveBox& box = boxes->boxes[i];
            list.setScissor(static_cast<std::int32_t>(box.x0), static_cast<std::int32_t>(box.y0),
                            static_cast<std::int32_t>(box.x1), static_cast<std::int32_t>(box.y1));
            list.draw(3, 0, 1, 0);
        }
        list.setScissor(0, 0, tw, th);
    } else {
        list.setScissor(0, 0, tw, th);
        list.draw(3, 0, 1, 0);
    }
    list.endTargets();
    list.endScope();
    return Done{};
}

} // namespace varnel::render
