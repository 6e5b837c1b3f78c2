// The HUD pass's kernels on the CPU device: the quad and triangle vertex kernels, the pixel kernels of
// the four outputs, and the layer picture's resolve (render/hud_pass/hud_pass.hpp says what they draw).

#include "render/hud_pass/hud_pass.hpp"
#include "render/targets/picture_resolve.hpp"
#include "render/targets/picture_upload.hpp"
#include "rhi/cpu/kernels.hpp"
#include "rhi/cpu/lanes.hpp"
#include "shaders/groups.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace varnel::shaders::hud {

namespace {

using namespace render;
using namespace render::hud;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

static_assert(render::hud::kResolveBatch == rhi::cpu::kPixelBatch);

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
// filter, alpha reference) mostly do. Whether they all had them.
bool rounded(const float* values, std::uint32_t count, float* out) {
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
        return true;
    }
    for (std::uint32_t j = 0; j < count; ++j) out[j] = std::nearbyint(values[j]);
    return false;
}

// Whether an alpha-blended pixel of colour c leaves an RGBA8 texel as it
// was: alpha at most 0 clamps to a factor of +0 and 1 - 0, so the texel's
// colour d comes back as 0 + d and its alpha as 0 + da; a NaN colour is not
// taken.
bool leavesTexel(const float (&c)[4]) { return c[3] <= 0.0f && c[0] == c[0] && c[1] == c[1] && c[2] == c[2]; }

#if defined(__SSE2__)
// The pixel loop below for a batch of one picture and filter, eight pixels
// at a time for processors with AVX2: each lane the scalar one's operations
// (a product, nearbyint as the processor's rounding in its current mode,
// the comparisons, std::clamp's choices). `texels` null for no picture.
template <Output kind, bool quad> [[gnu::target("avx2")]] void
hudLanes8(PixelBatch& b, const float (*texels)[rhi::cpu::kPixelBatch], const float* references) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), steps = _mm256_set1_ps(128.0f);
    std::uint32_t discard = 0;
    for (std::uint32_t j = 0; j < b.count; j += 8) {
        __m256 c[4];
        for (std::uint32_t q = 0; q < 4; ++q) {
            c[q] = _mm256_loadu_ps(b.varyings[kRed + q] + j);
            if (texels != nullptr) c[q] = _mm256_mul_ps(c[q], _mm256_loadu_ps(texels[q] + j));
        }
        if (quad) {
            const __m256 reference = _mm256_loadu_ps(references + j);
            const __m256 steps8 =
                _mm256_round_ps(_mm256_mul_ps(c[3], steps), _MM_FROUND_CUR_DIRECTION | _MM_FROUND_NO_EXC);
            __m256 out =
                _mm256_and_ps(_mm256_cmp_ps(reference, zero, _CMP_GE_OQ), _mm256_cmp_ps(steps8, reference, _CMP_GT_OQ));
            if (kind == Output::Alpha) {
                const __m256 colours =
                    _mm256_and_ps(_mm256_cmp_ps(c[0], c[1], _CMP_ORD_Q), _mm256_cmp_ps(c[2], c[2], _CMP_ORD_Q));
                out = _mm256_or_ps(out, _mm256_and_ps(_mm256_cmp_ps(c[3], zero, _CMP_LE_OQ), colours));
            }
            discard |= static_cast<std::uint32_t>(_mm256_movemask_ps(out)) << j;
        }
        switch (kind) {
            case Output::Opaque:
                c[3] = one;
                break;
            case Output::Alpha:
                break;
            case Output::Scale: {
                // std::clamp(a, 0, 1): 0 below 0, 1 above 1, else a itself
                // (-0 and NaN too).
                __m256 a = _mm256_blendv_ps(c[3], zero, _mm256_cmp_ps(c[3], zero, _CMP_LT_OQ));
                a = _mm256_blendv_ps(a, one, _mm256_cmp_ps(one, c[3], _CMP_LT_OQ));
                c[0] = c[1] = c[2] = a;
                c[3] = zero;
                break;
            }
            case Output::Add:
                c[3] = zero;
                break;
        }
        for (std::uint32_t q = 0; q < 4; ++q) _mm256_storeu_ps(b.colour[0][q] + j, c[q]);
    }
    b.discard |= discard & (b.count >= 32 ? ~0u : (1u << b.count) - 1u);
}
#endif

template <Output kind, bool quad> void hudPixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t base = k.constant(0, 0);
    // Flat values: the same at every corner, so exact up to the plane's
    // rounding. A batch of one picture and filter samples it at once.
    constexpr std::uint32_t kBatch = rhi::cpu::kPixelBatch;
    float pictures[kBatch], filters[kBatch], references[kBatch];
    const bool onePicture = rounded(b.varyings[kTexture], b.count, pictures);
    const bool oneFilter = rounded(b.varyings[kFilter], b.count, filters);
    if (quad) rounded(b.varyings[kAlphaRef], b.count, references);
    std::int32_t textures[kBatch];
    bool nearest[kBatch];
    bool shared = b.count > 0;
    if (shared && onePicture && oneFilter) {
        textures[0] = static_cast<std::int32_t>(pictures[0]);
        nearest[0] = filters[0] == 1.0f;
    } else {
        for (std::uint32_t j = 0; j < b.count; ++j) {
            textures[j] = static_cast<std::int32_t>(pictures[j]);
            nearest[j] = filters[j] == 1.0f;
            shared = shared && textures[j] == textures[0] && nearest[j] == nearest[0];
        }
    }
    float texels[4][kBatch];
    if (shared && textures[0] != -1)
        k.sampleLevels(nearest[0] ? 0 : 2, base + static_cast<std::uint32_t>(textures[0]), b.varyings[kU],
                       b.varyings[kV], 0.0f, b.count, texels);
#if defined(__SSE2__)
    if (shared && rhi::cpu::lanes::processorAvx2On()) {
        hudLanes8<kind, quad>(b, textures[0] != -1 ? texels : nullptr, references);
        return;
    }
#endif
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const std::int32_t texture = shared ? textures[0] : textures[j];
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
            if ((reference >= 0.0f && std::nearbyint(c[3] * 128.0f) > reference) ||
                (kind == Output::Alpha && leavesTexel(c))) {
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

// The fit of a layer of height P resolved into W x H at the layer width L.
void makeFit(ResolveFit& fit, const std::uint32_t (&key)[4], float W, float H, float L, float P, bool keeps) {
    constexpr std::uint32_t kBatch = rhi::cpu::kPixelBatch;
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
}

// The fits of the first kSharedFits keys met, made once for every thread
// and never changed after: a worker that draws its first resolve in a
// later picture finds its key's fit made (a fit of its own would be
// allocated then, in that picture). Past them a thread makes a fit of its
// own.
constexpr std::size_t kSharedFits = 8;

const ResolveFit& fitOf(const std::uint32_t (&key)[4], float W, float H, float L, float P, bool keeps) {
    static thread_local const ResolveFit* mine = nullptr;
    if (mine != nullptr && std::memcmp(mine->key, key, sizeof key) == 0) return *mine;
    {
        static std::mutex guard;
        static std::array<std::unique_ptr<ResolveFit>, kSharedFits> shared;
        const std::lock_guard<std::mutex> lock(guard);
        for (std::unique_ptr<ResolveFit>& fit : shared) {
            if (!fit) {
                fit = std::make_unique<ResolveFit>();
                makeFit(*fit, key, W, H, L, P, keeps);
            }
            if (std::memcmp(fit->key, key, sizeof key) == 0) {
                mine = fit.get();
                return *mine;
            }
        }
    }
    static thread_local ResolveFit own;
    if (!own.made || std::memcmp(own.key, key, sizeof key) != 0) makeFit(own, key, W, H, L, P, keeps);
    mine = &own;
    return own;
}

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
    const std::uint32_t key[4] = {words[1], words[2], words[4], th};
    const bool keeps = W >= 1.0f && W <= 65536.0f;
    const ResolveFit& fit = fitOf(key, W, H, L, P, keeps);
    const float hp = fit.hp, wp = fit.wp, extent = fit.extent, fx = fit.fx, fy = fit.fy;
    // The row's cover, kept per thread for the batches of its row.
    struct Row {
        const ResolveFit* fit = nullptr;
        std::uint32_t key[4] = {};
        std::int32_t y = 0;
        AreaCover cover;
    };
    static thread_local Row kept;
    if (kept.fit != &fit || kept.y != b.y || std::memcmp(kept.key, key, sizeof key) != 0) {
        const float py = static_cast<float>(b.y) + 0.5f;
        kept.cover = areaCover((py - 0.5f - (H - hp) / 2.0f) * fy, fy, P);
        kept.fit = &fit;
        std::memcpy(kept.key, key, sizeof key);
        kept.y = b.y;
    }
    const AreaCover& rows = kept.cover;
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

// The resolve laid over an output: each channel rounded as an RGBA8 target
// stores it and given back as a read of it gives (n / 255).
void resolveOverPixel(const KernelContext& k, PixelBatch& b) {
    resolvePixel(k, b);
    std::uint32_t j0 = 0;
#if defined(__SSE2__)
    // Four lanes at a time: NaN and below 0 to 0, above 1 to 1, x 255 + 0.5
    // truncated, then n / 255 (each step the scalar one's).
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f),
                 half = _mm_set1_ps(0.5f);
    for (; j0 + 4 <= b.count; j0 += 4)
        for (std::uint32_t c = 0; c < 4; ++c) {
            float* at = b.colour[0][c] + j0;
            const __m128 v = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(at), zero), one);
            const __m128i n = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, scale), half));
            _mm_storeu_ps(at, _mm_div_ps(_mm_cvtepi32_ps(n), scale));
        }
#endif
    for (std::uint32_t c = 0; c < 4; ++c)
        for (std::uint32_t j = j0; j < b.count; ++j)
            b.colour[0][c][j] = static_cast<float>(rhi::cpu::unorm8FromFloat(b.colour[0][c][j])) / 255.0f;
}

} // namespace

} // namespace varnel::shaders::hud

namespace varnel::shaders {

void registerHudKernels() {
    using namespace hud;
    using rhi::cpu::KernelInfo;
    using rhi::cpu::Stage;
    constexpr std::uint32_t discards = rhi::cpu::KernelDiscards | rhi::cpu::KernelNoDerivatives;
    constexpr std::uint32_t plain = rhi::cpu::KernelNoDerivatives;
    const KernelInfo kernels[] = {
        {"hud-vs", Stage::Vertex, quadVertex, nullptr, nullptr, kVaryings, 0},
        {"hud-vs-triangle", Stage::Vertex, triangleVertex, nullptr, nullptr, kVaryings, 0},
        {"hud-vs-resolve", Stage::Vertex, resolveVertex, nullptr, nullptr, 0, 0},
        {"hud-ps-resolve-lean", Stage::Pixel, nullptr, resolvePixel, nullptr, 0, plain},
        {"hud-ps-resolve-over", Stage::Pixel, nullptr, resolveOverPixel, nullptr, 0, plain},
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
}

} // namespace varnel::shaders
