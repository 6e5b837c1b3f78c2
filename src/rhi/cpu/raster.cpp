// The raster: vertex kernels, clipping in order (w, then depth, then the
// guard band), the viewport transform in float32, snapping to 1/256 pixel
// (half to even), integer edges with the top-left rule, then screen tiles
// (a list's batch of draws) or 16-row bands (a draw drawn at once) that
// each walk their triangles in the order of the draws and hand runs of
// pixels to the pixel kernel; depth, stencil, blending and the target's
// conversion follow over each run, with each pixel's own outcome.

#include "rhi/cpu/lanes.hpp"
#include "rhi/cpu/row_runs.hpp"
#include "rhi/cpu/run.hpp"
#include "rhi/cpu/stretches.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace varnel::rhi::cpu {

namespace {

constexpr std::int32_t kBandRows = 16;
// Draws whose triangles' boxes hold fewer pixels are drawn by the calling
// thread alone: waking the workers costs more.
constexpr std::int64_t kInlinePixels = 4096;
// The vertices a range of indices remembers it has shaded (by id).
constexpr std::uint32_t kRecentVertices = 64;
// The most vertices of one group of instances shaded in one pass.
constexpr std::uint64_t kGroupVertices = 6144;
// Groups of at most this many vertices are shaded by the calling thread.
constexpr std::uint64_t kInlineVertices = 1024;
// A batch's draws are set up (shaded, clipped, set up as triangles) in
// pieces of at least this many vertices, whole triangles, a piece to
// whichever worker is free; a batch of at most kInlineSetUpVertices is set up
// by the calling thread. A HUD's few draws of hundreds of quads each
// cost a quarter of a microsecond a vertex, so more than waking the
// workers from a few hundred vertices on.
constexpr std::uint64_t kPieceVertices = 96;
constexpr std::uint64_t kInlineSetUpVertices = 384;
// The batch's screen tiles are squares of this many pixels.
constexpr std::int32_t kTileSize = 32;
// Batches of fewer triangles are put in their tiles' bins by the calling
// thread alone.
constexpr std::size_t kInlineBinTriangles = 512;
// A crowded tile holds at least this many triangles and a quarter of a
// worker's share of the batch's bin entries, or costs at least this much and
// a quarter of a worker's share of the batch's cost: it is cut into two
// cells, into four at twice that, and so on to this many cells (squares of
// 8 pixels). A tile's cost is the pixels of its triangles' boxes inside it
// and this many more a triangle (its rows' set-up).
constexpr std::uint64_t kCrowdedTileTriangles = 256;
constexpr std::uint64_t kCrowdedTileCost = 16384;
constexpr std::uint64_t kTriangleCost = 32;
constexpr std::uint32_t kMostTileCells = 16;
// A batch is drawn once it holds this many draws or would shade more vertices.
constexpr std::size_t kBatchDraws = 4096;
constexpr std::uint64_t kBatchVertices = std::uint64_t{1} << 18;
constexpr float kMinW = 1.0f / 1048576.0f; // 2^-20
constexpr float kGuard = 32768.0f;

struct ClipVertex {
    float p[4];
    float v[kMaxVaryings];
};

struct Tri {
    // Made unset: emit writes every field a worker reads, of the varyings'
    // planes those of the draw's varyings only (the others are never read).
    Tri() {}

    std::int64_t X[3], Y[3];
    std::int64_t dx[3], dy[3];
    bool topLeft[3];
    bool front;
    std::int32_t minX, maxX, minY, maxY; // pixels, inclusive
    float x0, y0;
    float z0, zx, zy;
    float q0, qx, qy;
    float once; // 1 / q0, the one w of a triangle whose 1/w is flat
    float a0[kMaxVaryings], ax[kMaxVaryings], ay[kMaxVaryings];
    std::uint32_t draw; // the batch's draw it belongs to
};

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { // b > 0
    std::int64_t q = a / b;
    if ((a % b != 0) && (a < 0)) --q;
    return q;
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); }

// A depth comparison.
template <typename T> bool compare(CompareOp op, T a, T b) {
    switch (op) {
        case CompareOp::Never:
            return false;
        case CompareOp::Less:
            return a < b;
        case CompareOp::Equal:
            return a == b;
        case CompareOp::LessEqual:
            return a <= b;
        case CompareOp::Greater:
            return a > b;
        case CompareOp::NotEqual:
            return a != b;
        case CompareOp::GreaterEqual:
            return a >= b;
        default:
            return true;
    }
}

float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

float factor(BlendFactor f, const float src[4], const float dst[4], float constant, int c) {
    const int a = 3;
    switch (f) {
        case BlendFactor::Zero:
            return 0.0f;
        case BlendFactor::One:
            return 1.0f;
        case BlendFactor::SrcColour:
            return src[c];
        case BlendFactor::InvSrcColour:
            return 1.0f - src[c];
        case BlendFactor::DstColour:
            return dst[c];
        case BlendFactor::InvDstColour:
            return 1.0f - dst[c];
        case BlendFactor::SrcAlpha:
            return src[a];
        case BlendFactor::InvSrcAlpha:
            return 1.0f - src[a];
        case BlendFactor::DstAlpha:
            return dst[a];
        case BlendFactor::InvDstAlpha:
            return 1.0f - dst[a];
        case BlendFactor::Constant:
            return constant;
        case BlendFactor::InvConstant:
            return 1.0f - constant;
        default:
            return 0.0f;
    }
}

float blendOp(BlendOp op, float s, float d) {
    switch (op) {
        case BlendOp::Subtract:
            return s - d;
        case BlendOp::RevSubtract:
            return d - s;
        default:
            return s + d;
    }
}

bool isUnorm(Format f) { return f == Format::RGBA8 || f == Format::R8; }

// The bits [0, n) of a word, n at most 32.
std::uint32_t lowBits(std::uint32_t n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u; }

// Zeros into the varyings of `mask` of a batch (bit k: varying k), their
// derivatives too.
void zeroVaryings(PixelBatch& b, std::uint32_t mask) {
    for (; mask != 0; mask &= mask - 1) {
        const auto k = static_cast<std::uint32_t>(std::countr_zero(mask));
        lanes::splat(0.0f, b.varyings[k]);
        lanes::splat(0.0f, b.ddx[k]);
        lanes::splat(0.0f, b.ddy[k]);
    }
}

} // namespace

// Scratch kept by the device between draws.
std::uint64_t steadyClockNs() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

namespace {

// How a colour target's runs are written, chosen once a draw from its
// format, blend and write mask (TargetWriter::choose).
enum class WritePath : std::uint8_t {
    Nothing,     // no component written of a format that keeps its bits
    Keep,        // no component written of halves: signalling NaNs quieted
    Rgba16f,     // RGBA16F, every component, no blend
    Rgba8,       // RGBA8, every component, no blend
    Rg16f,       // RG16F, both components, no blend
    R8,          // R8, its component, no blend
    MaskRgba16f, // RGBA16F, some components, no blend
    Blend,       // RGBA16F or RGBA8 blended
    Texels,      // the others, texel by texel
};

// One colour target's writer: converts and blends a pixel.
struct TargetWriter {
    TextureImpl* texture = nullptr;
    Format format = Format::None;
    TargetBlend blend{};
    std::uint32_t bytes = 0;
    float constant = 0.0f;
    WritePath path = WritePath::Texels;
    // The target's first row and the bytes from one row to the next.
    std::uint8_t* base = nullptr;
    std::size_t pitch = 0;
    // The last colour converted and its bytes (runs of one colour convert once).
    std::uint32_t lastBits[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::uint8_t lastBytes[8]{};
    // The Blend path's factors, operations and write mask, resolved once.
    lanes::BlendPlan plan{};

    // The path and the rows, once the texture, format and blend are set.
    void choose() {
        const Plane& p = texture->planes[0];
        base = p.data.get();
        pitch = p.pitch;
        const std::uint32_t mask = blend.writeMask & 0xFu;
        const bool plain = blend.enable == 0 && mask == 0xF;
        if (mask == 0)
            path = format == Format::RGBA16F || format == Format::RG16F ? WritePath::Keep : WritePath::Nothing;
        else if (plain && format == Format::RGBA16F)
            path = WritePath::Rgba16f;
        else if (plain && format == Format::RGBA8)
            path = WritePath::Rgba8;
        else if (blend.enable == 0 && format == Format::RG16F && (mask & 3) == 3)
            path = WritePath::Rg16f;
        else if (blend.enable == 0 && format == Format::R8 && (mask & 1) == 1)
            path = WritePath::R8;
        else if (blend.enable == 0 && format == Format::RGBA16F)
            path = WritePath::MaskRgba16f;
        else if (format == Format::RGBA16F || format == Format::RGBA8) {
            path = WritePath::Blend;
            plan = lanes::blendPlanOf(blend, format == Format::RGBA8, constant);
        } else
            path = WritePath::Texels;
    }

    void encode(const float c[4], std::uint8_t* out) {
        std::uint32_t bits[4];
        std::memcpy(bits, c, 16);
        if (std::memcmp(bits, lastBits, 16) == 0) {
            std::memcpy(out, lastBytes, bytes);
            return;
        }
        switch (format) {
            case Format::R8:
                out[0] = unorm8FromFloat(c[0]);
                break;
            case Format::RGBA8:
                for (int k = 0; k < 4; ++k) out[k] = unorm8FromFloat(c[k]);
                break;
            case Format::R32F:
                std::memcpy(out, c, 4);
                break;
            case Format::RG16F: {
                const std::uint16_t h[2] = {halfFromFloat(c[0]), halfFromFloat(c[1])};
                std::memcpy(out, h, 4);
                break;
            }
            case Format::RGBA16F: {
                const std::uint16_t h[4] = {halfFromFloat(c[0]), halfFromFloat(c[1]), halfFromFloat(c[2]),
                                            halfFromFloat(c[3])};
                std::memcpy(out, h, 8);
                break;
            }
            default:
                break;
        }
        std::memcpy(lastBits, bits, 16);
        std::memcpy(lastBytes, out, bytes);
    }

    // Whether the first n pixels of the planes all hold the colour last
    // converted, bit for bit.
    bool allLast(std::uint32_t n, const float (*colour)[kPixelBatch]) const {
        const std::uint32_t want = (1u << n) - 1u;
        // Most runs differ from the last colour at their first pixel.
        std::uint32_t first[4];
        const float c0[4] = {colour[0][0], colour[1][0], colour[2][0], colour[3][0]};
        std::memcpy(first, c0, 16);
        if (first[0] != lastBits[0] || first[1] != lastBits[1] || first[2] != lastBits[2] || first[3] != lastBits[3])
            return false;
#if defined(__SSE2__)
        std::uint32_t same = 0;
        for (std::uint32_t j = 0; j < kPixelBatch; j += 4) {
            __m128i group = _mm_set1_epi32(-1);
            for (std::uint32_t c = 0; c < 4; ++c)
                group = _mm_and_si128(group,
                                      _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colour[c] + j)),
                                                      _mm_set1_epi32(static_cast<std::int32_t>(lastBits[c]))));
            same |= static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(group))) << j;
        }
        return (same & want) == want;
#else
        for (std::uint32_t j = 0; j < n; ++j) {
            std::uint32_t bits[4];
            const float c[4] = {colour[0][j], colour[1][j], colour[2][j], colour[3][j]};
            std::memcpy(bits, c, 16);
            if (bits[0] != lastBits[0] || bits[1] != lastBits[1] || bits[2] != lastBits[2] || bits[3] != lastBits[3])
                return false;
        }
        return (void)want, true;
#endif
    }

    // A run of pixels [x, x + n) of row y, those with their bit in `live`,
    // by path P.
    template <WritePath P> [[gnu::always_inline]] inline void
    runOf(std::uint32_t x, std::uint32_t y, std::uint32_t n, std::uint32_t live, const float (*colour)[kPixelBatch]) {
        if constexpr (P == WritePath::Nothing) {
            return;
        } else {
            std::uint8_t* row = base + std::size_t{y} * pitch + std::size_t{x} * bytes;
            const bool whole = live == (1u << n) - 1u;
            if constexpr (P == WritePath::Keep) {
                keepRun(row, n, live);
            } else if constexpr (P == WritePath::Rgba16f) {
                // A whole run of the colour last converted: its bytes repeated.
                if (whole && allLast(n, colour)) {
                    std::uint64_t word;
                    std::memcpy(&word, lastBytes, 8);
                    for (std::uint32_t j = 0; j < n; ++j) std::memcpy(row + std::size_t{j} * 8, &word, 8);
                } else if (whole) {
                    lanes::planesToRgba16f(colour[0], colour[1], colour[2], colour[3], n, row);
                } else {
                    someRgba16f(row, n, live, colour);
                }
            } else if constexpr (P == WritePath::Rgba8) {
                // Every lane of the batch converts (lanes past n hold earlier
                // values, never stored).
                std::uint32_t texels[kPixelBatch];
                lanes::packUnorm8(colour, texels);
                storeLive<std::uint32_t, 4>(row, n, live, texels);
            } else if constexpr (P == WritePath::Rg16f) {
                // The scene's motion target: the batch converted lanes at a
                // time, the live texels stored.
                std::uint32_t texels[kPixelBatch];
                lanes::packRg16f(colour[0], colour[1], texels);
                storeLive<std::uint32_t, 4>(row, n, live, texels);
            } else if constexpr (P == WritePath::R8) {
                std::uint8_t texels[kPixelBatch];
                lanes::packR8(colour[0], texels);
                storeLive<std::uint8_t, 1>(row, n, live, texels);
            } else if constexpr (P == WritePath::MaskRgba16f) {
                // Some components written, none blended: the written ones
                // converted, the others' halves kept (blendRun's bits, with no
                // conversion of the target's texels).
                alignas(16) std::uint8_t texels[kPixelBatch * 8];
                lanes::planesToRgba16f(colour[0], colour[1], colour[2], colour[3], n, texels);
                maskRun(row, n, live, texels);
            } else if constexpr (P == WritePath::Blend) {
                blendRun(row, n, live, colour);
            } else {
                (void)row;
                (void)whole;
                texelRun(x, y, n, live, colour);
            }
        }
    }

    // runOf by the writer's own path.
    void writeRun(std::uint32_t x, std::uint32_t y, std::uint32_t n, std::uint32_t live,
                  const float (*colour)[kPixelBatch]) {
        switch (path) {
            case WritePath::Nothing:
                return;
            case WritePath::Keep:
                return runOf<WritePath::Keep>(x, y, n, live, colour);
            case WritePath::Rgba16f:
                return runOf<WritePath::Rgba16f>(x, y, n, live, colour);
            case WritePath::Rgba8:
                return runOf<WritePath::Rgba8>(x, y, n, live, colour);
            case WritePath::Rg16f:
                return runOf<WritePath::Rg16f>(x, y, n, live, colour);
            case WritePath::R8:
                return runOf<WritePath::R8>(x, y, n, live, colour);
            case WritePath::MaskRgba16f:
                return runOf<WritePath::MaskRgba16f>(x, y, n, live, colour);
            case WritePath::Blend:
                return runOf<WritePath::Blend>(x, y, n, live, colour);
            default:
                return runOf<WritePath::Texels>(x, y, n, live, colour);
        }
    }

    // A batch's colours into the draw's targets from `first` (0 or 1) on:
    // colour k into writer k.
    using Targets = void (*)(TargetWriter* writers, std::uint32_t first, std::uint32_t targets, std::uint32_t x,
                             std::uint32_t y, std::uint32_t n, std::uint32_t live,
                             const float (*colour)[4][kPixelBatch]);
    // Any targets, each by its own path.
    static void writeTargets(TargetWriter* writers, std::uint32_t first, std::uint32_t targets, std::uint32_t x,
                             std::uint32_t y, std::uint32_t n, std::uint32_t live,
                             const float (*colour)[4][kPixelBatch]) {
        for (std::uint32_t k = first; k < targets; ++k) writers[k].writeRun(x, y, n, live, colour[k]);
    }
    // Targets of paths P..., one each.
    template <WritePath... P> static void writeTargetsOf(TargetWriter* writers, std::uint32_t first, std::uint32_t,
                                                         std::uint32_t x, std::uint32_t y, std::uint32_t n,
                                                         std::uint32_t live, const float (*colour)[4][kPixelBatch]) {
        std::uint32_t k = 0;
        (runFrom<P>(writers, k++, first, x, y, n, live, colour), ...);
    }
    template <WritePath P>
    [[gnu::always_inline]] static inline void runFrom(TargetWriter* writers, std::uint32_t k, std::uint32_t first,
                                                      std::uint32_t x, std::uint32_t y, std::uint32_t n,
                                                      std::uint32_t live, const float (*colour)[4][kPixelBatch]) {
        if (k >= first) writers[k].template runOf<P>(x, y, n, live, colour[k]);
    }
    // The writer of a draw's targets: one made for their paths where the
    // draw is one of the common kinds (one target; the scene's colour,
    // motion and mask, with or without its fourth target, or none of them
    // written but the colour), else writeTargets.
    static Targets targetsOf(const TargetWriter* writers, std::uint32_t targets);

    // The live pixels of an RGBA16F run without blend, each converted
    // unless it is the colour last converted.
    [[gnu::noinline]] void someRgba16f(std::uint8_t* row, std::uint32_t n, std::uint32_t live,
                                       const float (*colour)[kPixelBatch]) {
        for (std::uint32_t j = 0; j < n; ++j) {
            if ((live & (1u << j)) == 0) continue;
            const float c[4] = {colour[0][j], colour[1][j], colour[2][j], colour[3][j]};
            std::uint32_t bits[4];
            std::memcpy(bits, c, 16);
            if (bits[0] != lastBits[0] || bits[1] != lastBits[1] || bits[2] != lastBits[2] || bits[3] != lastBits[3]) {
                const std::uint16_t h[4] = {halfFromFloat(c[0]), halfFromFloat(c[1]), halfFromFloat(c[2]),
                                            halfFromFloat(c[3])};
                std::memcpy(lastBytes, h, 8);
                std::memcpy(lastBits, bits, 16);
            }
            std::memcpy(row + std::size_t{j} * 8, lastBytes, 8);
        }
    }

    // The formats without a path of their own: texel by texel.
    [[gnu::noinline]] void texelRun(std::uint32_t x, std::uint32_t y, std::uint32_t n, std::uint32_t live,
                                    const float (*colour)[kPixelBatch]) {
        for (std::uint32_t j = 0; j < n; ++j) {
            if ((live & (1u << j)) == 0) continue;
            const float c[4] = {colour[0][j], colour[1][j], colour[2][j], colour[3][j]};
            write(x + j, y, c);
        }
    }

    // The live texels of a run of n from `texels` (Size bytes each, as a
    // little-endian word's low bytes) to `row`: a whole run in one copy.
    template <typename T, std::uint32_t Size>
    static void storeLive(std::uint8_t* row, std::uint32_t n, std::uint32_t live, const T* texels) {
        if constexpr (std::endian::native == std::endian::little) {
            if (live == (1u << n) - 1u) {
                if (n == kPixelBatch)
                    std::memcpy(row, texels, std::size_t{kPixelBatch} * Size);
                else
                    std::memcpy(row, texels, std::size_t{n} * Size);
                return;
            }
            for (std::uint32_t left = live; left != 0; left &= left - 1) {
                const auto j = static_cast<std::uint32_t>(std::countr_zero(left));
                std::memcpy(row + std::size_t{j} * Size, texels + j, Size);
            }
        } else {
            for (std::uint32_t j = 0; j < n; ++j) {
                if ((live & (1u << j)) == 0) continue;
                for (std::uint32_t c = 0; c < Size; ++c)
                    row[std::size_t{j} * Size + c] = static_cast<std::uint8_t>(std::uint32_t{texels[j]} >> (8 * c));
            }
        }
    }

    // RGBA16F texels over a run of the target's without blend: the live
    // ones' components of the write mask taken, the others kept
    // (lanes::maskRgba16f).
    [[gnu::noinline]] void maskRun(std::uint8_t* row, std::uint32_t n, std::uint32_t live, const std::uint8_t* texels) {
        const std::uint32_t mask = blend.writeMask & 0xFu;
        if (live == (1u << n) - 1u) {
            lanes::maskRgba16f(texels, n, mask, row);
            return;
        }
        for (std::uint32_t j = 0; j < n; ++j)
            if ((live & (1u << j)) != 0)
                lanes::maskRgba16f(texels + std::size_t{j} * 8, 1, mask, row + std::size_t{j} * 8);
    }

    // writeRun for a colour of RGBA16F texels noted by the kernel's copyRow
    // (`planes`: the batch's colour, unwritten). Onto RGBA16F without blend,
    // each half written or kept is the half itself, but that a NaN comes
    // back quiet, as it does through a float; elsewhere the texels become
    // the planes first.
    void writeCopied(std::uint32_t x, std::uint32_t y, std::uint32_t n, std::uint32_t live, const std::uint8_t* texels,
                     float (*planes)[kPixelBatch]) {
        const std::uint32_t mask = blend.writeMask & 0xFu;
        if (texels == Context::kZeroed) {
            // zeroColour: +0 is the zero bytes of either format written plainly.
            if (blend.enable == 0 && mask == 0xF && live == (1u << n) - 1u &&
                (format == Format::RGBA8 || format == Format::RGBA16F)) {
                std::memset(base + std::size_t{y} * pitch + std::size_t{x} * bytes, 0, std::size_t{n} * bytes);
                return;
            }
            for (std::uint32_t c = 0; c < 4; ++c) lanes::splat(0.0f, planes[c]);
            writeRun(x, y, n, live, planes);
            return;
        }
        if (format == Format::RGBA16F && blend.enable == 0 && mask != 0) {
            maskRun(base + std::size_t{y} * pitch + std::size_t{x} * 8, n, live, texels);
            return;
        }
        lanes::rgba16fToPlanes(texels, n, planes[0], planes[1], planes[2], planes[3]);
        writeRun(x, y, n, live, planes);
    }

    // write() for a run of RGBA16F or RGBA8 texels, component plane by plane:
    // the same operations per texel (clamps of UNORM values, the factors,
    // the operation, the mask, the conversion) in lanes. Lanes past n are
    // computed from zeros and never stored.
    [[gnu::noinline]] void blendRun(std::uint8_t* row, std::uint32_t n, std::uint32_t live,
                                    const float (*colour)[kPixelBatch]) {
#if defined(__SSE2__)
        // The plan made once a draw, eight lanes at a time where AVX2 is on.
        const bool wide = lanes::processorAvx2On();
        if (format == Format::RGBA8) {
            std::uint32_t texels[kPixelBatch];
            if (wide)
                lanes::blendRgba8Eight(plan, row, n, colour, texels);
            else
                lanes::blendRgba8Four(plan, row, n, colour, texels);
            storeLive<std::uint32_t, 4>(row, n, live, texels);
            return;
        }
        float dst[4][kPixelBatch], out[4][kPixelBatch];
        if (n < kPixelBatch)
            for (auto& plane : dst) lanes::splat(0.0f, plane);
        lanes::rgba16fToPlanes(row, n, dst[0], dst[1], dst[2], dst[3]);
        if (wide)
            lanes::blendPlanesEight(plan, colour, dst, out);
        else
            lanes::blendPlanesFour(plan, colour, dst, out);
        if (live == (1u << n) - 1u) {
            lanes::planesToRgba16f(out[0], out[1], out[2], out[3], n, row);
            return;
        }
        std::uint8_t halves[kPixelBatch * 8];
        lanes::planesToRgba16f(out[0], out[1], out[2], out[3], kPixelBatch, halves);
        for (std::uint32_t j = 0; j < n; ++j)
            if ((live & (1u << j)) != 0) std::memcpy(row + std::size_t{j} * 8, halves + std::size_t{j} * 8, 8);
#else
        blendPlanes(row, n, live, colour);
#endif
    }

    // blendRun factor by factor and component by component.
    void blendPlanes(std::uint8_t* row, std::uint32_t n, std::uint32_t live, const float (*colour)[kPixelBatch]) {
        const bool unorm = format == Format::RGBA8;
        float dst[4][kPixelBatch], src[4][kPixelBatch], out[4][kPixelBatch];
        if (n < kPixelBatch)
            for (auto& plane : dst) lanes::splat(0.0f, plane);
        if (unorm)
            lanes::rgba8ToPlanes(row, n, dst[0], dst[1], dst[2], dst[3]);
        else
            lanes::rgba16fToPlanes(row, n, dst[0], dst[1], dst[2], dst[3]);
        if (unorm)
            for (std::uint32_t c = 0; c < 4; ++c) lanes::clamp01(colour[c], src[c]);
        else
            std::memcpy(src, colour, sizeof src);
        if (blend.enable != 0) {
            const float k = unorm ? clamp01(constant) : constant;
            // 1 - source alpha, the factor most blends use for several
            // components, made once for the run.
            float inverseAlpha[kPixelBatch];
            bool inverseMade = false;
            for (std::uint32_t c = 0; c < 4; ++c) {
                const bool alpha = c == 3;
                const BlendFactor sourceFactor = alpha ? blend.srcAlpha : blend.srcColour;
                const BlendFactor destFactor = alpha ? blend.dstAlpha : blend.dstColour;
                // UNORM operands are finite and not below +0: times 1 or 0
                // is the operand or +0, with no multiply.
                const bool srcKnown = unorm && (sourceFactor == BlendFactor::One || sourceFactor == BlendFactor::Zero);
                const bool dstKnown = unorm && (destFactor == BlendFactor::One || destFactor == BlendFactor::Zero);
                float sf[kPixelBatch], df[kPixelBatch];
                const auto factorOf = [&](BlendFactor f, bool known, float* spare) -> const float* {
                    if (known) return nullptr;
                    if (f != BlendFactor::InvSrcAlpha) return factors(f, src, dst, k, c, spare);
                    if (!inverseMade) factors(f, src, dst, k, c, inverseAlpha);
                    inverseMade = true;
                    return inverseAlpha;
                };
                const float* srcFactor = factorOf(sourceFactor, srcKnown, sf);
                const float* dstFactor = factorOf(destFactor, dstKnown, df);
                lanes::blendLanes(alpha ? blend.alphaOp : blend.colourOp, unorm, src[c], srcFactor,
                                  sourceFactor == BlendFactor::One, dst[c], dstFactor, destFactor == BlendFactor::One,
                                  out[c]);
            }
        } else {
            std::memcpy(out, src, sizeof out);
        }
        for (std::uint32_t c = 0; c < 4; ++c)
            if ((blend.writeMask & (1u << c)) == 0) std::memcpy(out[c], dst[c], sizeof out[c]);
        const bool whole = live == (1u << n) - 1u;
        if (unorm) {
            std::uint32_t texels[kPixelBatch];
            lanes::packUnorm8(out, texels);
            if (whole && std::endian::native == std::endian::little) {
                if (n == kPixelBatch)
                    std::memcpy(row, texels, sizeof texels);
                else
                    std::memcpy(row, texels, std::size_t{n} * 4);
                return;
            }
            for (std::uint32_t j = 0; j < n; ++j) {
                if (!whole && (live & (1u << j)) == 0) continue;
                for (std::uint32_t c = 0; c < 4; ++c)
                    row[std::size_t{j} * 4 + c] = static_cast<std::uint8_t>(texels[j] >> (8 * c));
            }
            return;
        }
        if (whole) {
            lanes::planesToRgba16f(out[0], out[1], out[2], out[3], n, row);
            return;
        }
        std::uint8_t texels[kPixelBatch * 8];
        lanes::planesToRgba16f(out[0], out[1], out[2], out[3], kPixelBatch, texels);
        for (std::uint32_t j = 0; j < n; ++j)
            if ((live & (1u << j)) != 0) std::memcpy(row + std::size_t{j} * 8, texels + std::size_t{j} * 8, 8);
    }

    // factor() for every lane of component c: a plane of the batch itself,
    // or `out` filled.
    static const float* factors(BlendFactor f, const float (*src)[kPixelBatch], const float (*dst)[kPixelBatch],
                                float k, std::uint32_t c, float* out) {
        const float* plane = nullptr;
        bool inverse = false;
        switch (f) {
            case BlendFactor::One:
                std::fill_n(out, kPixelBatch, 1.0f);
                return out;
            case BlendFactor::SrcColour:
            case BlendFactor::InvSrcColour:
                plane = src[c];
                inverse = f == BlendFactor::InvSrcColour;
                break;
            case BlendFactor::DstColour:
            case BlendFactor::InvDstColour:
                plane = dst[c];
                inverse = f == BlendFactor::InvDstColour;
                break;
            case BlendFactor::SrcAlpha:
            case BlendFactor::InvSrcAlpha:
                plane = src[3];
                inverse = f == BlendFactor::InvSrcAlpha;
                break;
            case BlendFactor::DstAlpha:
            case BlendFactor::InvDstAlpha:
                plane = dst[3];
                inverse = f == BlendFactor::InvDstAlpha;
                break;
            case BlendFactor::Constant:
                std::fill_n(out, kPixelBatch, k);
                return out;
            case BlendFactor::InvConstant:
                std::fill_n(out, kPixelBatch, 1.0f - k);
                return out;
            default: // Zero
                std::fill_n(out, kPixelBatch, 0.0f);
                return out;
        }
        if (!inverse) return plane;
        for (std::uint32_t j = 0; j < kPixelBatch; ++j) out[j] = 1.0f - plane[j];
        return out;
    }

    // A target none of whose components are written: each texel keeps its
    // value. Writing back what is read (a half through float and back, a
    // UNORM byte through n / 255 and back) gives the same bits, but that a
    // half NaN comes back quiet; that is done here without the round trip.
    [[gnu::noinline]] void keepRun(std::uint8_t* row, std::uint32_t n, std::uint32_t live) {
        const std::uint32_t halves = bytes / 2;
        // The common case: no signalling NaN in the run, nothing to change.
        if (!lanes::anySignallingHalf(row, std::size_t{n} * halves)) return;
        for (std::uint32_t j = 0; j < n; ++j) {
            if ((live & (1u << j)) == 0) continue;
            for (std::uint32_t c = 0; c < halves; ++c) {
                std::uint16_t h;
                std::memcpy(&h, row + std::size_t{j} * bytes + c * 2, 2);
                if ((h & 0x7C00u) == 0x7C00u && (h & 0x03FFu) != 0 && (h & 0x0200u) == 0) {
                    h = static_cast<std::uint16_t>(h | 0x0200u);
                    std::memcpy(row + std::size_t{j} * bytes + c * 2, &h, 2);
                }
            }
        }
    }

    [[gnu::noinline]] void write(std::uint32_t x, std::uint32_t y, const float in[4]) {
        const Plane& p = texture->planes[0];
        std::uint8_t* at = p.data.get() + std::size_t{y} * p.pitch + std::size_t{x} * bytes;
        const bool unorm = isUnorm(format);
        float src[4];
        for (int k = 0; k < 4; ++k) src[k] = unorm ? clamp01(in[k]) : in[k];
        if (blend.enable == 0 && (blend.writeMask & 0xF) == 0xF) {
            encode(src, at);
            return;
        }
        const Float4 d = readTexel(*texture, 0, x, y);
        float dst[4] = {d.x, d.y, d.z, d.w};
        float out[4];
        if (blend.enable != 0) {
            const float k = unorm ? clamp01(constant) : constant;
            for (int c = 0; c < 4; ++c) {
                const bool alpha = c == 3;
                const float sf = factor(alpha ? blend.srcAlpha : blend.srcColour, src, dst, k, c);
                const float df = factor(alpha ? blend.dstAlpha : blend.dstColour, src, dst, k, c);
                float r = blendOp(alpha ? blend.alphaOp : blend.colourOp, src[c] * sf, dst[c] * df);
                out[c] = unorm ? clamp01(r) : r;
            }
        } else {
            std::memcpy(out, src, 16);
        }
        for (int c = 0; c < 4; ++c)
            if ((blend.writeMask & (1u << c)) == 0) out[c] = dst[c];
        encode(out, at);
    }
};

// writeTargetsOf for each path of the first target, the others' given.
template <WritePath... Rest> constexpr std::array<TargetWriter::Targets, 9> byFirstPath() {
    return {&TargetWriter::writeTargetsOf<WritePath::Nothing, Rest...>,
            &TargetWriter::writeTargetsOf<WritePath::Keep, Rest...>,
            &TargetWriter::writeTargetsOf<WritePath::Rgba16f, Rest...>,
            &TargetWriter::writeTargetsOf<WritePath::Rgba8, Rest...>,
            &TargetWriter::writeTargetsOf<WritePath::Rg16f, Rest...>,
            &TargetWriter::writeTargetsOf<WritePath::R8, Rest...>,
            &TargetWriter::writeTargetsOf<WritePath::MaskRgba16f, Rest...>,
            &TargetWriter::writeTargetsOf<WritePath::Blend, Rest...>,
            &TargetWriter::writeTargetsOf<WritePath::Texels, Rest...>};
}

TargetWriter::Targets TargetWriter::targetsOf(const TargetWriter* writers, std::uint32_t targets) {
    static_assert(static_cast<int>(WritePath::Texels) == 8);
    using W = WritePath;
    const auto first = static_cast<std::size_t>(writers[0].path);
    const auto paths = [&](std::initializer_list<W> rest) {
        std::uint32_t k = 1;
        for (const W p : rest)
            if (writers[k++].path != p) return false;
        return true;
    };
    if (targets == 1) return byFirstPath<>()[first];
    if (targets == 3 && paths({W::Rg16f, W::R8})) return byFirstPath<W::Rg16f, W::R8>()[first];
    if (targets == 3 && paths({W::Keep, W::Nothing})) return byFirstPath<W::Keep, W::Nothing>()[first];
    if (targets == 4 && paths({W::Rg16f, W::R8, W::Blend})) return byFirstPath<W::Rg16f, W::R8, W::Blend>()[first];
    if (targets == 4 && paths({W::Keep, W::Nothing, W::Keep}))
        return byFirstPath<W::Keep, W::Nothing, W::Keep>()[first];
    return &TargetWriter::writeTargets;
}

struct DrawSetup {
    const PipelineImpl* pipeline = nullptr;
    std::int32_t rect[4]{}; // left, top, right, bottom (exclusive)
    std::uint32_t varyings = 0;
    bool depthTest = false, depthWrite = false, stencil = false, early = true, kernelStencil = false;
    bool readsDepth = false;
    // The kernel's only effects are its colours and discards, and a pixel
    // failing the stencil or depth test writes nothing: the tests can be
    // tried before it (see span).
    bool pretestsDepth = false;
    std::uint32_t derivatives = 0; // the leading varyings whose ddx and ddy the kernel reads
    // The draw's varyings and those of them with derivatives, as bits (bit k: varying k).
    std::uint32_t present = 0, withDerivatives = 0;
    TextureImpl* depth = nullptr;
    TargetWriter writers[4];
    std::uint32_t targets = 0;
    TargetWriter::Targets writeTargets = &TargetWriter::writeTargets; // all of them, a batch at a time
    float minDepth = 0, maxDepth = 1;
};

} // namespace

// A draw waiting in the batch: the state it was recorded with, its set-up
// and the command it reports its faults by.
struct PendingDraw {
    RunState state;
    DrawSetup setup;
    DrawCall call;
    FaultOrigin origin;
};

// Shaded vertices [begin, end) of a batched draw (whole triangles), set up
// by one worker, and where their triangles went.
struct DrawPiece {
    std::uint32_t draw = 0;
    std::uint64_t begin = 0, end = 0;
    std::size_t firstTri = 0, endTri = 0; // its triangles in the batch's
    std::int64_t boxPixels = 0;           // the pixels of its triangles' boxes
};

// The screen tiles a triangle's box reaches, columns [x0, x1] and rows
// [y0, y1], and the box in pixels (inclusive).
struct TileSpan {
    std::uint16_t x0, x1, y0, y1;
    std::int32_t minX, maxX, minY, maxY;
};

// Columns [left, left + width) and rows [top, top + height) of a tile,
// drawn by one worker.
struct TileCell {
    std::uint32_t tile;
    std::uint8_t left, top, width, height;
};

// Scratch kept by the device between draws.
struct RasterScratch {
    std::vector<VertexOutput> vertices;
    std::vector<Tri> tris;
    std::vector<PixelBatch> batches; // one per worker
    // Each worker's batch's varyings known to hold zeros, values and
    // derivatives (bit k: varying k; none at first): a kernel reads zeros
    // for the varyings it does not read or its draw has not. A cache line
    // each: every batch a worker draws writes its own.
    struct alignas(64) WorkerZeros {
        std::uint32_t bits = 0;
    };
    std::vector<WorkerZeros> zeros;
    std::vector<Float4> attributes; // per worker, kMaxAttributes each
    // The batch: its draws (the first pendingCount), the vertices they shade.
    std::vector<PendingDraw> pending;
    std::size_t pendingCount = 0;
    std::uint64_t pendingVertices = 0;
    // The pieces the batch's draws are set up in, in the draws' order.
    std::vector<DrawPiece> pieces;
    // Each worker's shaded vertices and a draw's triangles while a batch is
    // set up; the batch's triangles (its size the room they have).
    std::vector<std::vector<VertexOutput>> workerVertices;
    std::vector<std::vector<Tri>> workerTris;
    std::vector<Tri> batchTris;
    // The tile columns and rows each of the batch's triangles reaches.
    std::vector<TileSpan> batchSpans;
    // The tiles' bins, made a row of tiles at a time: tile k's triangles
    // are rowEntries[k / across][binStart[k], binStart[k] + binCount[k]),
    // in the order of their draws, and they cost binCost[k]; the tiles that
    // hold any.
    std::vector<std::uint32_t> binStart, binCount, binFill;
    std::vector<std::uint64_t> binCost;
    std::vector<std::vector<std::uint32_t>> rowEntries;
    std::vector<std::uint32_t> liveTiles;
    // The cells the workers take: a live tile whole, or a cell of a crowded one.
    std::vector<TileCell> tileCells;
};

DeviceImpl::DeviceImpl(const DeviceOptions& o, unsigned threads)
    : options(o), workers(threads), retire_(o.retireBudgetMs, steadyClockNs), sink_(o.debugReportOnly) {
    features_.rayTracing = true;
    features_.stencilRefFromShader = o.stencilRefMode == StencilRefMode::On;
    features_.carSplit = o.carSplitSet && o.carSplit;
    features_.timestampFrequency = 1000000000ull;
    for (unsigned w = 0; w < workers.count(); ++w) contexts.push_back(std::make_unique<Context>());
    scopeRecords_.reserve(kKeptScopeRecordCount);
}

DeviceImpl::~DeviceImpl() = default;

namespace {

class Rasteriser {
public:
    Rasteriser(Run& run, const RunState& state, const DrawSetup& setup)
        : run_(run), st_(state), s_(setup), p_(*setup.pipeline) {
        facts_.tests = s_.depthTest || s_.stencil;
        facts_.early = s_.early;
        facts_.kernelStencil = s_.kernelStencil;
        facts_.readsDepth = s_.readsDepth;
        // A kernel that may discard is tested after it runs; where it writes
        // nothing but its colours and discards, the pixels that fail the
        // stencil or depth test now fail it after the kernel too (the kernel
        // changes neither the targets it is tested on nor the depth), so a
        // run that none of them passes skips the kernel and the kernel may
        // leave the failing ones unworked, as long as a failing pixel writes
        // no stencil. The tests after the kernel are the ones that count.
        facts_.pretest = !s_.early && facts_.tests && s_.pretestsDepth;
        facts_.ref = st_.stencilRef;
        facts_.minDepth = s_.minDepth;
        facts_.maxDepth = s_.maxDepth;
        facts_.targets = s_.targets;
        facts_.writeTargets = s_.writeTargets;
        facts_.present = s_.present;
        facts_.withDerivatives = s_.withDerivatives;
    }

    void triangle(const ClipVertex* v, std::vector<Tri>& out);
    // Rows [top, bottom) of the triangles, in their order.
    void band(unsigned worker, std::int32_t top, std::int32_t bottom, const std::vector<Tri>& tris);
    // Rows [top, bottom] of a triangle, its pixels in columns [left, right]
    // (`zeros` as span's).
    void rows(Context& context, PixelBatch& batch, std::uint32_t& zeros, TargetWriter* writers, const Tri& t,
              std::int32_t top, std::int32_t bottom, std::int32_t left, std::int32_t right);

private:
    // `source`: the three vertices of the triangle a clipped piece was cut
    // from (null for a triangle drawn whole), whose plane gives its depth.
    void emit(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, std::vector<Tri>& out,
              const ClipVertex* source = nullptr);
    // The draw's settings span reads, copied once a triangle into locals:
    // the kernel's writes through the batch would otherwise make each row
    // and loop read them again.
    struct DrawFacts {
        bool tests, early, kernelStencil, readsDepth, pretest;
        std::uint8_t ref;
        float minDepth, maxDepth;
        std::uint32_t targets, present, withDerivatives;
        TargetWriter::Targets writeTargets;
    };

    // What a triangle's batches read: the draw's kernel state and the
    // varyings the kernel reads, sorted by how they are worked out (those
    // that may be flat across a row, those of a plane, those with
    // derivatives), found at its first batch to reach the kernel.
    struct VaryingPlan {
        const Context::PixelDraw* draw = nullptr;
        bool wide = false; // worked out eight lanes at a time (AVX)
        std::uint32_t flatCount = 0, planeCount = 0, slopedCount = 0;
        std::uint8_t flats[kMaxVaryings], planes[kMaxVaryings], sloped[kMaxVaryings];
    };
    // `zeros`: the varyings the batch holds zeros in, values and
    // derivatives (bit k: varying k), kept up to date.
    void span(Context& context, PixelBatch& batch, std::uint32_t& zeros, TargetWriter* writers, const Tri& t,
              VaryingPlan& plan, DrawFacts facts, std::int32_t y, std::int32_t x0, std::int32_t count);
#if defined(__SSE2__)
    static void varyingsAvx(const Tri& t, const VaryingPlan& plan, float fy, bool flat, const float* fx, PixelBatch& b);
#endif
    // The stencil and depth tests of the live pixels of a run of n at (x, y),
    // with their writes: the pixels that pass. The stencil reference is
    // refs[j], or `ref` for every pixel when refs is null.
    std::uint32_t testRun(std::uint32_t x, std::uint32_t y, std::uint32_t n, std::uint32_t live, const float* z,
                          const std::uint8_t* refs, std::uint8_t ref);
    // The live pixels that would pass the stencil and depth tests, written
    // nowhere (the reference `ref`).
    std::uint32_t passesTests(std::uint32_t x, std::uint32_t y, std::uint32_t n, std::uint32_t live, const float* z,
                              std::uint8_t ref);
    // The depth test alone (the live pixels that pass), with its writes
    // where `write`.
    std::uint32_t depthRun(std::uint32_t x, std::uint32_t y, std::uint32_t n, std::uint32_t live, const float* z,
                           bool write);

    Run& run_;
    const RunState& st_;
    const DrawSetup& s_;
    const PipelineImpl& p_;
    DrawFacts facts_{};
};

void Rasteriser::triangle(const ClipVertex* v, std::vector<Tri>& out) {
    const float* vp = st_.viewport;
    const float gx = kGuard / (vp[2] * 0.5f), gy = kGuard / (vp[3] * 0.5f);
    const bool depthClip = p_.desc.depthClip != 0;
    auto distance = [&](const ClipVertex& c, int plane) -> float {
        switch (plane) {
            case 0:
                return c.p[3] - kMinW;
            case 1:
                return c.p[2];
            case 2:
                return c.p[3] - c.p[2];
            case 3:
                return c.p[3] * gx + c.p[0];
            case 4:
                return c.p[3] * gx - c.p[0];
            case 5:
                return c.p[3] * gy + c.p[1];
            default:
                return c.p[3] * gy - c.p[1];
        }
    };
    // Inside every plane: distance's values, each vertex's at once.
    const auto within = [&](const ClipVertex& c) {
        const float x = c.p[0], y = c.p[1], z = c.p[2], w = c.p[3];
        const bool sides =
            w - kMinW >= 0.0f && w * gx + x >= 0.0f && w * gx - x >= 0.0f && w * gy + y >= 0.0f && w * gy - y >= 0.0f;
        return sides && (!depthClip || (z >= 0.0f && w - z >= 0.0f));
    };
    if (within(v[0]) && within(v[1]) && within(v[2])) {
        emit(v[0], v[1], v[2], out);
        return;
    }
    ClipVertex polygon[2][12];
    int count = 3;
    for (int k = 0; k < 3; ++k) polygon[0][k] = v[k];
    int from = 0;
    const std::uint32_t n = s_.varyings;
    for (int plane = 0; plane < 7 && count >= 3; ++plane) {
        if (!depthClip && (plane == 1 || plane == 2)) continue;
        const ClipVertex* in = polygon[from];
        ClipVertex* o = polygon[1 - from];
        int made = 0;
        for (int k = 0; k < count; ++k) {
            const ClipVertex& a = in[k];
            const ClipVertex& b = in[(k + 1) % count];
            const float da = distance(a, plane), db = distance(b, plane);
            if (da >= 0.0f) o[made++] = a;
            if ((da >= 0.0f) != (db >= 0.0f) && made < 12) {
                const float t = da / (da - db);
                ClipVertex& c = o[made++];
                for (int q = 0; q < 4; ++q) c.p[q] = a.p[q] + (b.p[q] - a.p[q]) * t;
                for (std::uint32_t q = 0; q < n; ++q) c.v[q] = a.v[q] + (b.v[q] - a.v[q]) * t;
            }
        }
        count = made;
        from = 1 - from;
    }
    for (int k = 1; k + 1 < count; ++k) emit(polygon[from][0], polygon[from][k], polygon[from][k + 1], out, v);
}

namespace {

// The depth plane of a clipped piece from the homogeneous plane of the
// triangle it was cut from: with l the 4-vector orthogonal to its three
// clip positions, l . (x, y, z, w) = 0 over the triangle, so z / w =
// -(lx x / w + ly y / w + lw) / lz exactly, whatever the cut vertices'
// rounding. The plane's base at the screen point (x0, y0) and its slopes a
// pixel; false (nothing written) for a plane seen edge on.
bool sourceDepthPlane(const ClipVertex* v, const float* vp, double x0, double y0, float& base, float& gx, float& gy) {
    double m[3][4];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = v[r].p[c];
    // l_c: the signed 3 x 3 minors without column c.
    const auto minor = [&](int skip) {
        int cols[3], n = 0;
        for (int c = 0; c < 4; ++c)
            if (c != skip) cols[n++] = c;
        const auto at = [&](int r, int k) { return m[r][cols[k]]; };
        return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
               at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
               at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    };
    const double lx = minor(0), ly = -minor(1), lz = minor(2), lw = -minor(3);
    const double scale = std::fabs(lx) + std::fabs(ly) + std::fabs(lz) + std::fabs(lw);
    if (!(std::fabs(lz) > scale * 1e-12)) return false;
    // Screen to normalised coordinates: nx = (sx - vp0) 2 / vp2 - 1, ny = 1 - (sy - vp1) 2 / vp3.
    const double ax = 2.0 / vp[2], ay = -2.0 / vp[3];
    const double nx = (x0 - vp[0]) * ax - 1.0, ny = 1.0 - (y0 - vp[1]) * 2.0 / vp[3];
    const double range = static_cast<double>(vp[5]) - vp[4];
    const double z = -(lx * nx + ly * ny + lw) / lz;
    base = static_cast<float>(vp[4] + z * range);
    gx = static_cast<float>(-(lx / lz) * ax * range);
    gy = static_cast<float>(-(ly / lz) * ay * range);
    return std::isfinite(base) && std::isfinite(gx) && std::isfinite(gy);
}

} // namespace

void Rasteriser::emit(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, std::vector<Tri>& out,
                      const ClipVertex* source) {
    const ClipVertex* v[3] = {&a, &b, &c};
    const float* vp = st_.viewport;
    float sx[3], sy[3], sz[3], iw[3];
    std::int64_t X[3], Y[3];
    for (int k = 0; k < 3; ++k) {
        iw[k] = 1.0f / v[k]->p[3];
        const float nx = v[k]->p[0] * iw[k], ny = v[k]->p[1] * iw[k], nz = v[k]->p[2] * iw[k];
        sx[k] = vp[0] + (nx + 1.0f) * 0.5f * vp[2];
        sy[k] = vp[1] + (1.0f - ny) * 0.5f * vp[3];
        sz[k] = vp[4] + nz * (vp[5] - vp[4]);
        if (!(std::isfinite(sx[k]) && std::isfinite(sy[k]))) return;
        X[k] = lanes::snapFixed(sx[k]);
        Y[k] = lanes::snapFixed(sy[k]);
    }
    const std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return;
    const bool clockwise = area > 0;
    const bool front = p_.desc.frontCounterClockwise != 0 ? !clockwise : clockwise;
    if ((p_.desc.cull == CullMode::Back && !front) || (p_.desc.cull == CullMode::Front && front)) return;
    int order[3] = {0, 1, 2};
    if (!clockwise) {
        order[1] = 2;
        order[2] = 1;
    }
    out.emplace_back();
    Tri& t = out.back();
    t.front = front;
    for (int k = 0; k < 3; ++k) {
        t.X[k] = X[order[k]];
        t.Y[k] = Y[order[k]];
    }
    std::int64_t minX = t.X[0], maxX = t.X[0], minY = t.Y[0], maxY = t.Y[0];
    for (int k = 0; k < 3; ++k) {
        const int n = (k + 1) % 3;
        t.dx[k] = t.X[n] - t.X[k];
        t.dy[k] = t.Y[n] - t.Y[k];
        t.topLeft[k] = (t.dy[k] == 0 && t.dx[k] > 0) || t.dy[k] < 0;
        minX = t.X[k] < minX ? t.X[k] : minX;
        maxX = t.X[k] > maxX ? t.X[k] : maxX;
        minY = t.Y[k] < minY ? t.Y[k] : minY;
        maxY = t.Y[k] > maxY ? t.Y[k] : maxY;
    }
    auto clampPixel = [](std::int64_t value) {
        return static_cast<std::int32_t>(value < -65536 ? -65536 : (value > 65536 ? 65536 : value));
    };
    t.minX = clampPixel(ceilDiv(minX - 128, 256));
    t.maxX = clampPixel(floorDiv(maxX - 128, 256));
    t.minY = clampPixel(ceilDiv(minY - 128, 256));
    t.maxY = clampPixel(floorDiv(maxY - 128, 256));
    if (t.minX < s_.rect[0]) t.minX = s_.rect[0];
    if (t.maxX >= s_.rect[2]) t.maxX = s_.rect[2] - 1;
    if (t.minY < s_.rect[1]) t.minY = s_.rect[1];
    if (t.maxY >= s_.rect[3]) t.maxY = s_.rect[3] - 1;
    if (t.minX > t.maxX || t.minY > t.maxY) {
        out.pop_back();
        return;
    }
    // Planes of depth, 1/w and varyings/w over the snapped positions.
    const int o0 = order[0], o1 = order[1], o2 = order[2];
    t.x0 = static_cast<float>(static_cast<double>(t.X[0]) / 256.0);
    t.y0 = static_cast<float>(static_cast<double>(t.Y[0]) / 256.0);
    const double x1 = static_cast<double>(t.X[1] - t.X[0]) / 256.0, y1 = static_cast<double>(t.Y[1] - t.Y[0]) / 256.0;
    const double x2 = static_cast<double>(t.X[2] - t.X[0]) / 256.0, y2 = static_cast<double>(t.Y[2] - t.Y[0]) / 256.0;
    const double det = x1 * y2 - x2 * y1;
    auto plane = [&](double q0, double q1, double q2, float& base, float& gx, float& gy) {
        const double d1 = q1 - q0, d2 = q2 - q0;
        base = static_cast<float>(q0);
        gx = static_cast<float>((d1 * y2 - d2 * y1) / det);
        gy = static_cast<float>((d2 * x1 - d1 * x2) / det);
    };
    if (source == nullptr || !sourceDepthPlane(source, vp, static_cast<double>(t.X[0]) / 256.0,
                                               static_cast<double>(t.Y[0]) / 256.0, t.z0, t.zx, t.zy))
        plane(sz[o0], sz[o1], sz[o2], t.z0, t.zx, t.zy);
    plane(iw[o0], iw[o1], iw[o2], t.q0, t.qx, t.qy);
    t.once = 1.0f / t.q0;
    for (std::uint32_t q = 0; q < s_.varyings; ++q)
        plane(static_cast<double>(v[o0]->v[q]) * iw[o0], static_cast<double>(v[o1]->v[q]) * iw[o1],
              static_cast<double>(v[o2]->v[q]) * iw[o2], t.a0[q], t.ax[q], t.ay[q]);
}

namespace {

#if defined(__SSE2__)
// compare(Op, z, current) in four lanes: all ones where it holds (the
// ordered comparisons false for a NaN, not-equal true, as in C++).
template <CompareOp Op> [[gnu::always_inline]] inline __m128 compareLanes(__m128 z, __m128 current) {
    if constexpr (Op == CompareOp::Less) return _mm_cmplt_ps(z, current);
    if constexpr (Op == CompareOp::Equal) return _mm_cmpeq_ps(z, current);
    if constexpr (Op == CompareOp::LessEqual) return _mm_cmple_ps(z, current);
    if constexpr (Op == CompareOp::Greater) return _mm_cmpgt_ps(z, current);
    if constexpr (Op == CompareOp::NotEqual) return _mm_cmpneq_ps(z, current);
    if constexpr (Op == CompareOp::GreaterEqual) return _mm_cmpge_ps(z, current);
    return _mm_castsi128_ps(_mm_set1_epi32(-1));
}
#endif

static_assert(kPixelBatch < 32); // a run's mask of n pixels is (1 << n) - 1

template <CompareOp Op>
std::uint32_t depthLanes(float* d, std::uint32_t n, std::uint32_t live, const float* z, bool write) {
    std::uint32_t pass = 0, j = 0;
#if defined(__SSE2__)
    for (; j + 4 <= n; j += 4)
        pass |= static_cast<std::uint32_t>(_mm_movemask_ps(compareLanes<Op>(_mm_loadu_ps(z + j), _mm_loadu_ps(d + j))))
                << j;
#endif
    for (; j < n; ++j) {
        float current;
        std::memcpy(&current, d + j, 4);
        pass |= static_cast<std::uint32_t>(compare(Op, z[j], current)) << j;
    }
    live &= pass;
    if (!write || live == 0) return live;
    if (live == (1u << n) - 1u) {
        // A whole batch in one copy of a fixed size.
        if (n == kPixelBatch)
            std::memcpy(d, z, std::size_t{kPixelBatch} * 4);
        else
            std::memcpy(d, z, std::size_t{n} * 4);
        return live;
    }
    for (std::uint32_t left = live; left != 0; left &= left - 1) {
        const auto i = static_cast<std::uint32_t>(std::countr_zero(left));
        std::memcpy(d + i, z + i, 4);
    }
    return live;
}

} // namespace

std::uint32_t Rasteriser::depthRun(std::uint32_t x, std::uint32_t y, std::uint32_t n, std::uint32_t live,
                                   const float* z, bool write) {
    if (!s_.depthTest) return live;
    const Plane& plane = s_.depth->planes[0];
    float* d = reinterpret_cast<float*>(plane.data.get() + std::size_t{y} * plane.pitch) + x;
    switch (p_.desc.depthCompare) {
        case CompareOp::Never:
            return 0;
        case CompareOp::Less:
            return depthLanes<CompareOp::Less>(d, n, live, z, write);
        case CompareOp::Equal:
            return depthLanes<CompareOp::Equal>(d, n, live, z, write);
        case CompareOp::LessEqual:
            return depthLanes<CompareOp::LessEqual>(d, n, live, z, write);
        case CompareOp::Greater:
            return depthLanes<CompareOp::Greater>(d, n, live, z, write);
        case CompareOp::NotEqual:
            return depthLanes<CompareOp::NotEqual>(d, n, live, z, write);
        case CompareOp::GreaterEqual:
            return depthLanes<CompareOp::GreaterEqual>(d, n, live, z, write);
        default:
            return depthLanes<CompareOp::Always>(d, n, live, z, write);
    }
}

std::uint32_t Rasteriser::testRun(std::uint32_t x, std::uint32_t y, std::uint32_t n, std::uint32_t live, const float* z,
                                  const std::uint8_t* refs, std::uint8_t ref) {
    if (!s_.stencil) return depthRun(x, y, n, live, z, s_.depthWrite);
    // Each pixel is tested on its own texels: first the stencil, whose
    // failures take the fail operation; of those passing, the depth test's
    // failures take the depth-fail operation and the rest the pass operation.
    const GraphicsPipelineDesc& g = p_.desc;
    const Plane& plane = s_.depth->planes[0];
    std::uint8_t* st = s_.depth->stencil.get() + std::size_t{y} * plane.width + x;
    const lanes::StencilRefs references{refs, ref};
    const std::uint32_t stencilPass =
        lanes::stencilPasses(g.stencilCompare, st, n, live, references, g.stencilReadMask);
    const std::uint32_t pass = depthRun(x, y, n, stencilPass, z, s_.depthWrite);
    if (g.stencilWriteMask != 0)
        lanes::stencilWrites(g.stencilFailOp, g.stencilDepthFailOp, g.stencilPassOp, st, n, live, stencilPass, pass,
                             references, g.stencilWriteMask);
    return pass;
}

std::uint32_t Rasteriser::passesTests(std::uint32_t x, std::uint32_t y, std::uint32_t n, std::uint32_t live,
                                      const float* z, std::uint8_t ref) {
    if (s_.stencil) {
        const GraphicsPipelineDesc& g = p_.desc;
        const std::uint8_t* st = s_.depth->stencil.get() + std::size_t{y} * s_.depth->planes[0].width + x;
        live = lanes::stencilPasses(g.stencilCompare, st, n, live, {nullptr, ref}, g.stencilReadMask);
    }
    return depthRun(x, y, n, live, z, false);
}

#if defined(__SSE2__)
namespace {

// (a0 + ax x fx) x iq over a batch, eight lanes at a time.
[[gnu::target("avx"), gnu::always_inline]] inline void planeAvx(float a0, float ax, __m256 fx0, __m256 fx1, __m256 iq0,
                                                                __m256 iq1, float* out) {
    const __m256 base = _mm256_set1_ps(a0), step = _mm256_set1_ps(ax);
    _mm256_storeu_ps(out, _mm256_mul_ps(_mm256_add_ps(base, _mm256_mul_ps(step, fx0)), iq0));
    _mm256_storeu_ps(out + 8, _mm256_mul_ps(_mm256_add_ps(base, _mm256_mul_ps(step, fx1)), iq1));
}

// lanes::planeDerivatives over eight lanes from `at`.
[[gnu::target("avx"), gnu::always_inline]] inline void derivativesAvx(__m256 base, __m256 step, __m256 down,
                                                                      __m256 across, __m256 along, __m256 fx, __m256 iq,
                                                                      float* value, float* dx, float* dy) {
    const __m256 v = _mm256_mul_ps(_mm256_add_ps(base, _mm256_mul_ps(step, fx)), iq);
    _mm256_storeu_ps(value, v);
    _mm256_storeu_ps(dx, _mm256_mul_ps(_mm256_sub_ps(step, _mm256_mul_ps(v, across)), iq));
    _mm256_storeu_ps(dy, _mm256_mul_ps(_mm256_sub_ps(down, _mm256_mul_ps(v, along)), iq));
}

} // namespace

// A batch's varyings as span works them out, eight lanes at a time: each
// lane's operations are the four lanes' (the same products, sums and
// quotients in the same order), so the bits are the same.
[[gnu::target("avx")]] void Rasteriser::varyingsAvx(const Tri& t, const VaryingPlan& plan, float fy, bool flat,
                                                    const float* fx, PixelBatch& b) {
    static_assert(kPixelBatch == 16);
    const __m256 fx0 = _mm256_loadu_ps(fx), fx1 = _mm256_loadu_ps(fx + 8);
    __m256 iq0, iq1;
    const float once = t.once;
    if (flat) {
        iq0 = iq1 = _mm256_set1_ps(once);
    } else {
        const float row = t.qy * fy;
        const __m256 base = _mm256_set1_ps(t.q0), step = _mm256_set1_ps(t.qx), down = _mm256_set1_ps(row),
                     one = _mm256_set1_ps(1.0f);
        iq0 = _mm256_div_ps(one, _mm256_add_ps(_mm256_add_ps(base, _mm256_mul_ps(step, fx0)), down));
        iq1 = _mm256_div_ps(one, _mm256_add_ps(_mm256_add_ps(base, _mm256_mul_ps(step, fx1)), down));
    }
    for (std::uint32_t i = 0; i < plan.flatCount; ++i) {
        const std::uint32_t k = plan.flats[i];
        const float a0 = t.a0[k] + t.ay[k] * fy, ax = t.ax[k];
        if (a0 != 0.0f) {
            const __m256 v = _mm256_set1_ps((a0 + ax * fx[0]) * once);
            _mm256_storeu_ps(b.varyings[k], v);
            _mm256_storeu_ps(b.varyings[k] + 8, v);
        } else {
            planeAvx(a0, ax, fx0, fx1, iq0, iq1, b.varyings[k]);
        }
    }
    for (std::uint32_t i = 0; i < plan.planeCount; ++i) {
        const std::uint32_t k = plan.planes[i];
        planeAvx(t.a0[k] + t.ay[k] * fy, t.ax[k], fx0, fx1, iq0, iq1, b.varyings[k]);
    }
    const __m256 across = _mm256_set1_ps(t.qx), along = _mm256_set1_ps(t.qy);
    for (std::uint32_t i = 0; i < plan.slopedCount; ++i) {
        const std::uint32_t k = plan.sloped[i];
        const __m256 base = _mm256_set1_ps(t.a0[k] + t.ay[k] * fy), step = _mm256_set1_ps(t.ax[k]),
                     down = _mm256_set1_ps(t.ay[k]);
        derivativesAvx(base, step, down, across, along, fx0, iq0, b.varyings[k], b.ddx[k], b.ddy[k]);
        derivativesAvx(base, step, down, across, along, fx1, iq1, b.varyings[k] + 8, b.ddx[k] + 8, b.ddy[k] + 8);
    }
}
#endif

void Rasteriser::span(Context& context, PixelBatch& b, std::uint32_t& zeros, TargetWriter* writers, const Tri& t,
                      VaryingPlan& plan, DrawFacts facts, std::int32_t y, std::int32_t x0, std::int32_t count) {
    const float fy = static_cast<float>(y) + 0.5f - t.y0;
    const bool tests = facts.tests, early = facts.early, kernelStencil = facts.kernelStencil;
    const bool readsDepth = facts.readsDepth, pretest = facts.pretest;
    const std::uint8_t ref = facts.ref;
    const float minDepth = facts.minDepth, maxDepth = facts.maxDepth;
    const std::uint32_t targets = facts.targets;
    const std::uint32_t present = facts.present, withDerivatives = facts.withDerivatives;
    const bool flat = t.qx == 0.0f && t.qy == 0.0f;
    const float once = t.once;
    for (std::int32_t start = 0; start < count; start += static_cast<std::int32_t>(kPixelBatch)) {
        const std::uint32_t n = static_cast<std::uint32_t>(
            count - start < static_cast<std::int32_t>(kPixelBatch) ? count - start : kPixelBatch);
        const std::int32_t bx = x0 + start;
        std::uint32_t live = n == 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
        // Lane loops run the whole batch (lanes past n are computed and never
        // used).
        alignas(16) float fx[kPixelBatch];
        lanes::centres(bx, t.x0, fx);
        if (tests || readsDepth) lanes::depths(t.z0, t.zx, t.zy, fy, minDepth, maxDepth, fx, b.depth);
        std::uint32_t kept = live;
        if (tests && early) {
            live =
                testRun(static_cast<std::uint32_t>(bx), static_cast<std::uint32_t>(y), n, live, b.depth, nullptr, ref);
            if (live == 0) continue;
            kept = live;
        } else if (pretest) {
            kept = passesTests(static_cast<std::uint32_t>(bx), static_cast<std::uint32_t>(y), n, live, b.depth, ref);
            if (kept == 0) continue;
        }
        b.kept = kept;
        b.x = bx;
        b.y = y;
        b.count = n;
        b.frontFacing = t.front;
        b.discard = 0;
        if (plan.draw == nullptr) {
            // The triangle's first batch to reach the kernel. The varyings
            // the kernel reads are worked out; the others hold zeros,
            // cleared once while the batch keeps them.
            plan.draw = &context.pixelDraw(*p_.ps);
            const std::uint32_t read = plan.draw->reads & present;
            if (const std::uint32_t stale = ~(zeros | read); stale != 0) {
                zeroVaryings(b, stale);
                zeros |= stale;
            }
            zeros &= ~read;
            // Varyings without derivatives, then those with: each varying's
            // values are the same bits either way.
            for (std::uint32_t left = read & ~withDerivatives; left != 0; left &= left - 1) {
                const auto k = static_cast<std::uint8_t>(std::countr_zero(left));
                if (flat && t.ax[k] == 0.0f)
                    plan.flats[plan.flatCount++] = k;
                else
                    plan.planes[plan.planeCount++] = k;
            }
            for (std::uint32_t left = read & withDerivatives; left != 0; left &= left - 1)
                plan.sloped[plan.slopedCount++] = static_cast<std::uint8_t>(std::countr_zero(left));
            plan.wide = lanes::processorAvx2On();
        }
#if defined(__SSE2__)
        if (plan.wide) {
            if (plan.flatCount + plan.planeCount + plan.slopedCount != 0) varyingsAvx(t, plan, fy, flat, fx, b);
        } else
#endif
            if (plan.flatCount + plan.planeCount + plan.slopedCount != 0) {
            // 1 / (1/w) per pixel; a triangle of one w has it once (the same bits).
            alignas(16) float iq[kPixelBatch];
            if (flat)
                lanes::splat(once, iq);
            else
                lanes::reciprocals(t.q0, t.qx, t.qy, fy, fx, iq);
            const lanes::BatchLanes held = lanes::batchLanes(fx, iq);
            for (std::uint32_t i = 0; i < plan.flatCount; ++i) {
                const std::uint32_t k = plan.flats[i];
                const float a0 = t.a0[k] + t.ay[k] * fy, ax = t.ax[k];
                // A varying flat across the row (a quad's colour, its slot):
                // ax x fx is a zero for every finite fx, and a0 plus a zero
                // is a0 but where a0 is itself a zero (-0 + +0 is +0), so
                // lane 0's value is every lane's.
                if (a0 != 0.0f)
                    lanes::splat((a0 + ax * fx[0]) * once, b.varyings[k]);
                else
                    lanes::planeOnce(a0, ax, held, once, b.varyings[k]);
            }
            for (std::uint32_t i = 0; i < plan.planeCount; ++i) {
                const std::uint32_t k = plan.planes[i];
                const float a0 = t.a0[k] + t.ay[k] * fy, ax = t.ax[k];
                if (flat)
                    lanes::planeOnce(a0, ax, held, once, b.varyings[k]);
                else
                    lanes::plane(a0, ax, held, b.varyings[k]);
            }
            for (std::uint32_t i = 0; i < plan.slopedCount; ++i) {
                const std::uint32_t k = plan.sloped[i];
                lanes::planeDerivatives(t.a0[k] + t.ay[k] * fy, t.ax[k], t.ay[k], t.qx, t.qy, held, b.varyings[k],
                                        b.ddx[k], b.ddy[k]);
            }
        }
        b.prepared = plan.draw->prepared;
        p_.ps->pixel(context, b);
        const std::uint8_t* copied = context.takeCopied();
        live &= ~b.discard;
        if (tests && !early)
            live = testRun(static_cast<std::uint32_t>(bx), static_cast<std::uint32_t>(y), n, live, b.depth,
                           kernelStencil ? b.stencilRef : nullptr, ref);
        // A run none of whose pixels is stored leaves every target as it is.
        if (live == 0) continue;
        std::uint32_t first = 0;
        if (copied != nullptr && targets > 0) {
            writers[0].writeCopied(static_cast<std::uint32_t>(bx), static_cast<std::uint32_t>(y), n, live, copied,
                                   b.colour[0]);
            first = 1;
        }
        if (first < targets)
            facts.writeTargets(writers, first, targets, static_cast<std::uint32_t>(bx), static_cast<std::uint32_t>(y),
                               n, live, b.colour);
    }
}

void Rasteriser::band(unsigned worker, std::int32_t top, std::int32_t bottom, const std::vector<Tri>& tris) {
    Context& context = *run_.device.contexts[worker];
    PixelBatch& batch = run_.device.scratch->batches[worker];
    std::uint32_t& zeros = run_.device.scratch->zeros[worker].bits;
    TargetWriter writers[4];
    for (std::uint32_t k = 0; k < s_.targets; ++k) writers[k] = s_.writers[k];
    for (const Tri& t : tris) {
        if (t.maxY < top || t.minY >= bottom) continue;
        rows(context, batch, zeros, writers, t, t.minY > top ? t.minY : top, t.maxY < bottom - 1 ? t.maxY : bottom - 1,
             t.minX, t.maxX);
    }
}

void Rasteriser::rows(Context& context, PixelBatch& batch, std::uint32_t& zeros, TargetWriter* writers, const Tri& t,
                      std::int32_t y0, std::int32_t y1, std::int32_t left, std::int32_t right) {
    // Edge e at a row: k = dx (py - ay) + dy ax - 128 dy at the row's first
    // column's centre, growing by 256 dx a row, and a = -256 dy a column.
    // Its pixels are those with k + a x >= need: x >= ceil((need - k) / a)
    // for a > 0, x <= floor((k - need) / -a) for a < 0, all or none for a
    // flat edge. A flat edge's k - need grows by 256 dx a row: it bounds the
    // rows instead, the first and last where it is not negative found
    // exactly. floor((k - need) / |a|) of the others is found at the first
    // row and stepped row by row as a quotient and a remainder in [0, |a|),
    // exact integers: the bounds of a division a row, with two divisions an
    // edge.
    if (y1 < y0) return;
    const auto pixelCentre = [](std::int64_t y) { return y * 256 + 128; };
    std::int64_t first = y0, last = y1;
    for (int e = 0; e < 3; ++e) {
        if (t.dy[e] != 0) continue;
        const std::int64_t need = t.topLeft[e] ? 0 : 1;
        const std::int64_t at = t.dx[e] * (pixelCentre(y0) - t.Y[e]) - need, step = 256 * t.dx[e];
        if (at >= 0 && step >= 0) continue;
        if (step <= 0) {
            if (at < 0) return;
            last = std::min(last, std::int64_t{y0} + floorDiv(at, -step));
        } else {
            first = std::max(first, std::int64_t{y0} + ceilDiv(-at, step));
        }
    }
    if (first > last) return;
    // The edges bounding from the left (a > 0) and from the right (a < 0),
    // two of each: a triangle has one or two of either, the others never
    // bind (a quotient far past any pixel, stepped by nothing).
    struct Bound {
        std::int64_t quotient = std::int64_t{1} << 62, remainder = 0, divisor = 1, stepQuotient = 0, stepRemainder = 0;
        void step() {
            quotient += stepQuotient;
            remainder += stepRemainder;
            const bool carry = remainder >= divisor;
            quotient += carry ? 1 : 0;
            remainder -= carry ? divisor : 0;
        }
    };
    Bound lefts[2], rights[2];
    int leftCount = 0, rightCount = 0;
    VaryingPlan plan;
    const DrawFacts facts = facts_;
    const bool stepped = last > first;
    for (int e = 0; e < 3; ++e) {
        const std::int64_t ax = t.X[e], ay = t.Y[e], dx = t.dx[e], dy = t.dy[e];
        if (dy == 0) continue;
        const std::int64_t k = dx * (pixelCentre(first) - ay) + dy * ax - 128 * dy;
        const std::int64_t a = -256 * dy;
        const std::int64_t need = t.topLeft[e] ? 0 : 1;
        Bound& b = a > 0 ? lefts[leftCount++] : rights[rightCount++];
        b.divisor = a > 0 ? a : -a;
        b.quotient = floorDiv(k - need, b.divisor);
        b.remainder = k - need - b.quotient * b.divisor;
        if (!stepped) continue;
        b.stepQuotient = floorDiv(256 * dx, b.divisor);
        b.stepRemainder = 256 * dx - b.stepQuotient * b.divisor;
    }
    for (auto y = static_cast<std::int32_t>(first);; ++y) {
        const std::int64_t lo = std::max({std::int64_t{left}, -lefts[0].quotient, -lefts[1].quotient});
        const std::int64_t hi = std::min({std::int64_t{right}, rights[0].quotient, rights[1].quotient});
        if (lo <= hi)
            span(context, batch, zeros, writers, t, plan, facts, y, static_cast<std::int32_t>(lo),
                 static_cast<std::int32_t>(hi - lo + 1));
        if (y >= last) break;
        lefts[0].step();
        lefts[1].step();
        rights[0].step();
        rights[1].step();
    }
}

} // namespace

namespace {

// Vertices [begin, end) of a group of a draw's instances (the group's
// first instance firstOfGroup), to out[n] for vertex n of the group.
void shadeVertices(Run& run, const RunState& st, const DrawSetup& setup, const DrawCall& call, Context& context,
                   Float4* attributes, std::uint64_t vertices, std::uint64_t firstOfGroup, std::uint64_t begin,
                   std::uint64_t end, VertexOutput* out) {
    const PipelineImpl* p = setup.pipeline;
    // An index met again in the range takes the output its vertex gave
    // (a vertex kernel without storage writes is a function of its vertex,
    // instance and the draw's state): the vertices recently shaded, by id.
    struct Shaded {
        std::uint32_t vertexId = 0, instanceId = 0;
        std::uint64_t n = ~std::uint64_t{0};
    };
    Shaded recent[kRecentVertices];
    const bool reuse = call.indexed && (p->vs->flags & KernelWritesStorage) == 0;
    alignas(16) unsigned char prepared[kVertexStateBytes];
    if (p->vs->prepare != nullptr && begin < end) p->vs->prepare(context, prepared);
    for (std::uint64_t n = begin; n < end; ++n) {
        const std::uint64_t i = n % vertices;
        const auto instanceId = static_cast<std::uint32_t>(call.firstInstance + firstOfGroup + n / vertices);
        std::uint32_t vertexId;
        if (call.indexed) {
            const std::uint64_t at = (std::uint64_t{call.first} + i) * 4;
            std::uint32_t index = 0;
            const std::uint64_t size = st.indexBuffer->desc().size;
            if (at + 4 > st.indexSize || st.indexOffset > size || at + 4 > size - st.indexOffset)
                run.faultResource(message::kIndexBufferTooSmall, st.indexBuffer, "is read past its end (index %llu)",
                                  static_cast<unsigned long long>(std::uint64_t{call.first} + i));
            else
                std::memcpy(&index, st.indexBuffer->bytes.get() + st.indexOffset + at, 4);
            vertexId = index + static_cast<std::uint32_t>(call.baseVertex);
        } else {
            vertexId = static_cast<std::uint32_t>(call.first + i);
        }
        Shaded& seen = recent[vertexId % kRecentVertices];
        if (reuse) {
            if (seen.n != ~std::uint64_t{0} && seen.vertexId == vertexId && seen.instanceId == instanceId) {
                std::memcpy(static_cast<void*>(&out[static_cast<std::size_t>(n)]),
                            &out[static_cast<std::size_t>(seen.n)], sizeof(VertexOutput));
                continue;
            }
            seen = {vertexId, instanceId, n};
        }
        for (std::size_t a = 0; a < p->attributes.size(); ++a) {
            const VertexAttribute& attr = p->attributes[a];
            const VertexBufferBinding& bind = st.vertexBuffers[attr.slot];
            auto* buffer = static_cast<BufferImpl*>(bind.buffer);
            static constexpr std::uint32_t sizes[] = {4, 8, 12, 16, 4};
            const std::uint32_t bytes = sizes[static_cast<std::uint8_t>(attr.format)];
            const std::uint64_t element = attr.perInstance != 0 ? instanceId : vertexId;
            const std::uint64_t at = element * bind.stride + attr.offset;
            const std::uint64_t size = buffer->desc().size;
            Float4 value{0, 0, 0, 1};
            if (at + bytes > bind.size || bind.offset > size || at + bytes > size - bind.offset) {
                run.faultResource(
                    message::kVertexBufferTooSmall, buffer, "is read past its end (attribute '%s', element %llu)",
                    attr.semantic != nullptr ? attr.semantic : "?", static_cast<unsigned long long>(element));
                value.w = 0;
            } else {
                const std::uint8_t* src = buffer->bytes.get() + bind.offset + at;
                if (attr.format == AttributeFormat::Unorm8x4) {
                    value = {src[0] / 255.0f, src[1] / 255.0f, src[2] / 255.0f, src[3] / 255.0f};
                } else {
                    // The attribute's floats over the first components (copies of a fixed size).
                    static_assert(sizeof(Float4) == 16);
                    switch (bytes) {
                        case 16:
                            std::memcpy(static_cast<void*>(&value), src, 16);
                            break;
                        case 12:
                            std::memcpy(static_cast<void*>(&value), src, 12);
                            break;
                        case 8:
                            std::memcpy(static_cast<void*>(&value), src, 8);
                            break;
                        default:
                            std::memcpy(static_cast<void*>(&value), src, 4);
                            break;
                    }
                }
            }
            attributes[a] = value;
        }
        VertexInput in;
        in.vertexId = vertexId;
        in.instanceId = instanceId;
        in.attributes = attributes;
        in.attributeCount = static_cast<std::uint32_t>(p->attributes.size());
        in.prepared = p->vs->prepare != nullptr ? prepared : nullptr;
        VertexOutput& o = out[static_cast<std::size_t>(n)];
        o = VertexOutput{};
        p->vs->vertex(context, in, o);
        for (std::uint32_t k = setup.varyings; k < kMaxVaryings; ++k) o.varyings[k] = 0.0f;
    }
}

void drawNow(Run& run, DrawSetup& setup, const DrawCall& call, std::uint64_t vertices);

// The state a draw's kernels read: all but the compute half of the root
// arguments, which a graphics kernel never reads.
void copyGraphicsState(RunState& to, const RunState& from) {
    to.pipeline = from.pipeline;
    to.layout[0] = from.layout[0];
    std::memcpy(to.root[0], from.root[0], sizeof to.root[0]);
    // The registers set in either state: the others are null in both.
    for (std::uint32_t rw = 0; rw < 2; ++rw) {
        const std::uint32_t end = from.rootBufferEnd[0][rw], was = to.rootBufferEnd[0][rw];
        std::copy_n(from.rootBuffers[0][rw], end, to.rootBuffers[0][rw]);
        if (was > end) std::fill(to.rootBuffers[0][rw] + end, to.rootBuffers[0][rw] + was, RootBuffer{});
        to.rootBufferEnd[0][rw] = end;
    }
    to.viewportSet = from.viewportSet;
    to.scissorSet = from.scissorSet;
    std::memcpy(to.viewport, from.viewport, sizeof to.viewport);
    std::memcpy(to.scissor, from.scissor, sizeof to.scissor);
    to.stencilRef = from.stencilRef;
    to.blendFactor = from.blendFactor;
    std::memcpy(static_cast<void*>(to.vertexBuffers), from.vertexBuffers, sizeof to.vertexBuffers);
    to.indexBuffer = from.indexBuffer;
    to.indexOffset = from.indexOffset;
    to.indexSize = from.indexSize;
    std::memcpy(static_cast<void*>(to.colour), from.colour, sizeof to.colour);
    to.colourCount = from.colourCount;
    to.depth = from.depth;
}

} // namespace

void rasterDraw(Run& run, const DrawCall& call) {
    RunState& st = run.state;
    const PipelineImpl* p = st.pipeline;
    if (p == nullptr || p->compute) {
        run.fault(message::kPipelineStateNotSet, "no graphics pipeline is set");
        return;
    }
    if (!st.viewportSet) {
        run.fault(message::kNone, "no viewport is set");
        return;
    }
    if (!st.scissorSet) {
        run.fault(message::kNone, "no scissor is set");
        return;
    }
    DeviceImpl& device = run.device;
    if (!device.scratch) device.scratch = std::make_unique<RasterScratch>();
    RasterScratch& scratch = *device.scratch;
    if (scratch.batches.size() < device.workers.count()) {
        scratch.batches.resize(device.workers.count());
        scratch.zeros.resize(device.workers.count());
        scratch.attributes.resize(std::size_t{device.workers.count()} * kMaxAttributes);
    }
    // The set-up is made in place in the batch's next slot, which holds the
    // one of a draw of an earlier batch: every field is written below, of
    // the target writers the pipeline's.
    if (scratch.pending.size() == scratch.pendingCount) scratch.pending.emplace_back();
    const std::size_t slot = scratch.pendingCount;
    DrawSetup& setup = scratch.pending[slot].setup;
    setup.pipeline = p;
    const GraphicsPipelineDesc& g = p->desc;
    std::uint32_t formats = 0;
    while (formats < 4 && g.colourFormats[formats] != Format::None) ++formats;
    // The pipeline's targets are the first bound ones; targets bound past
    // them are left as they are (a pass that binds a target some of its
    // draws do not write).
    bool match = formats <= st.colourCount;
    for (std::uint32_t k = 0; match && k < formats; ++k)
        match = st.colour[k] != nullptr && st.colour[k]->desc().format == g.colourFormats[k];
    if (g.depthFormat != Format::None) match = match && st.depth != nullptr && st.depth->desc().format == g.depthFormat;
    if (!match) {
        run.fault(message::kRenderTargetFormatMismatch, "the bound targets' formats are not the pipeline's");
        return;
    }
    std::int32_t width = 1 << 30, height = 1 << 30;
    for (std::uint32_t k = 0; k < formats; ++k) {
        if (!run.textureAllows(*st.colour[k], 0, kStateRenderTarget, UseRenderTarget, "drawn into as a render target"))
            return;
        TargetWriter& w = setup.writers[k];
        w = TargetWriter{};
        w.texture = st.colour[k];
        w.format = g.colourFormats[k];
        w.blend = g.blend[k];
        w.bytes = formatBlock(w.format).bytes;
        w.constant = st.blendFactor;
        w.choose();
        width = std::min<std::int32_t>(width, static_cast<std::int32_t>(st.colour[k]->planes[0].width));
        height = std::min<std::int32_t>(height, static_cast<std::int32_t>(st.colour[k]->planes[0].height));
    }
    setup.targets = formats;
    setup.writeTargets = formats > 0 ? TargetWriter::targetsOf(setup.writers, formats) : &TargetWriter::writeTargets;
    setup.depth = nullptr;
    setup.depthTest = setup.depthWrite = setup.stencil = false;
    if (g.depthFormat != Format::None) {
        if (!run.textureAllows(*st.depth, 0, kStateDepthWrite, UseDepthWrite, "drawn into as a depth target")) return;
        setup.depth = st.depth;
        setup.depthTest = g.depthTest != 0;
        setup.depthWrite = g.depthWrite != 0;
        setup.stencil = g.stencilTest != 0 && g.depthFormat == Format::D32S8;
        width = std::min<std::int32_t>(width, static_cast<std::int32_t>(st.depth->planes[0].width));
        height = std::min<std::int32_t>(height, static_cast<std::int32_t>(st.depth->planes[0].height));
    }
    if (formats == 0 && g.depthFormat == Format::None) {
        width = 0;
        height = 0;
    }
    setup.kernelStencil = (p->ps->flags & KernelWritesStencil) != 0;
    setup.readsDepth = (p->ps->flags & KernelReadsDepth) != 0;
    setup.varyings = p->vs->varyings < kMaxVaryings ? p->vs->varyings : kMaxVaryings;
    setup.derivatives = (p->ps->flags & KernelNoDerivatives) != 0      ? 0u
                        : (p->ps->flags & KernelDerivativesOfTwo) != 0 ? std::min(2u, setup.varyings)
                                                                       : setup.varyings;
    setup.present = lowBits(setup.varyings);
    setup.withDerivatives = lowBits(setup.derivatives);
    setup.early = (p->ps->flags & (KernelDiscards | KernelWritesStencil | KernelWritesStorage)) == 0;
    setup.pretestsDepth = ((p->ps->flags | p->vs->flags) & (KernelWritesStencil | KernelWritesStorage)) == 0 &&
                          (!setup.stencil || g.stencilWriteMask == 0 ||
                           (g.stencilFailOp == StencilOp::Keep && g.stencilDepthFailOp == StencilOp::Keep));
    const float* vp = st.viewport;
    setup.minDepth = vp[4] < vp[5] ? vp[4] : vp[5];
    setup.maxDepth = vp[4] < vp[5] ? vp[5] : vp[4];
    const auto vl = static_cast<std::int32_t>(-std::floor(0.5f - vp[0]));
    const auto vt = static_cast<std::int32_t>(-std::floor(0.5f - vp[1]));
    const auto vr = static_cast<std::int32_t>(-std::floor(0.5f - (vp[0] + vp[2])));
    const auto vb = static_cast<std::int32_t>(-std::floor(0.5f - (vp[1] + vp[3])));
    setup.rect[0] = std::max({vl, st.scissor[0], 0});
    setup.rect[1] = std::max({vt, st.scissor[1], 0});
    setup.rect[2] = std::min({vr, st.scissor[2], width});
    setup.rect[3] = std::min({vb, st.scissor[3], height});
    if (setup.rect[0] >= setup.rect[2] || setup.rect[1] >= setup.rect[3] || call.count < 3 || call.instances == 0)
        return;
    // Inputs: the vertex buffers the attributes read, the index buffer.
    for (const VertexAttribute& a : p->attributes) {
        BufferImpl* b = static_cast<BufferImpl*>(st.vertexBuffers[a.slot].buffer);
        if (b == nullptr) {
            run.fault(message::kVertexBufferNotSet, "attribute '%s' reads vertex buffer slot %u, which is not set",
                      a.semantic != nullptr ? a.semantic : "?", a.slot);
            return;
        }
        if (!run.bufferAllows(*b, kStateVertexConstant, "read as a vertex buffer")) return;
    }
    if (call.indexed) {
        if (st.indexBuffer == nullptr) {
            run.fault(message::kIndexBufferNotSet, "no index buffer is set");
            return;
        }
        if (!run.bufferAllows(*st.indexBuffer, kStateIndex, "read as an index buffer")) return;
    }
    const std::uint64_t vertices = call.count / 3 * 3;
    if ((p->ps->flags & KernelRereadsRows) != 0) {
        // The rows a kernel rereads are most often its targets' size.
        std::uint32_t widest = 0;
        for (std::uint32_t k = 0; k < formats; ++k) widest = std::max(widest, st.colour[k]->planes[0].width);
        for (const auto& context : device.contexts) context->prepareRows(widest);
    }
    // A draw that writes storage, whose vertices fill more than a group, or
    // whose kernel rereads rows (a pass over the whole target, whose rows
    // are converted once a band rather than again at each tile's edge) is
    // drawn now, after the batch before it; the others join the batch.
    const bool writes = ((p->ps->flags | p->vs->flags) & KernelWritesStorage) != 0;
    const bool rereads = (p->ps->flags & KernelRereadsRows) != 0;
    const std::uint64_t shaded = vertices * call.instances;
    if (!writes && !rereads && call.instances <= kGroupVertices && shaded <= kGroupVertices) {
        if (scratch.pendingCount == kBatchDraws || scratch.pendingVertices + shaded > kBatchVertices) rasterFlush(run);
        // A flush empties the batch: the set-up moves to its first slot.
        if (scratch.pendingCount != slot) scratch.pending[scratch.pendingCount].setup = setup;
        PendingDraw& d = scratch.pending[scratch.pendingCount++];
        copyGraphicsState(d.state, st);
        d.call = call;
        d.origin = run.here();
        scratch.pendingVertices += shaded;
        return;
    }
    rasterFlush(run);
    drawNow(run, setup, call, vertices);
}

bool rasterPending(const DeviceImpl& device) { return device.scratch && device.scratch->pendingCount != 0; }

namespace {

// Sets the thread's fault origin for a job and clears it after: the workers
// outlive the job.
struct OriginScope {
    ~OriginScope() { Run::origin = nullptr; }
};

} // namespace

void rasterFlush(Run& run) {
    DeviceImpl& device = run.device;
    if (!device.scratch || device.scratch->pendingCount == 0) return;
    RasterScratch& scratch = *device.scratch;
    const std::size_t draws = scratch.pendingCount;
    const unsigned workers = device.workers.count();
    if (scratch.workerTris.size() < workers) {
        scratch.workerTris.resize(workers);
        scratch.workerVertices.resize(workers);
    }
    // The batch's triangles, each draw's together at a place it claims; room
    // for an eighth more than the draws' own (clipping makes more), and when
    // that is not enough the batch is set up again in a larger room.
    const std::uint64_t own = scratch.pendingVertices / 3;
    const auto room = [](std::uint64_t n) { return static_cast<std::size_t>(n + n / 8 + 64); };
    // Room for a group's most vertices and for the largest draw's triangles
    // in every worker, whichever draws it takes: no allocation in a later batch.
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i < draws; ++i) {
        const PendingDraw& d = scratch.pending[i];
        largest = std::max<std::uint64_t>(largest, std::uint64_t{d.call.count / 3} * d.call.instances);
    }
    for (unsigned w = 0; w < workers; ++w) {
        if (scratch.workerVertices[w].size() < kGroupVertices) scratch.workerVertices[w].resize(kGroupVertices);
        if (scratch.workerTris[w].capacity() < room(largest)) scratch.workerTris[w].reserve(room(largest));
    }
    if (scratch.batchTris.size() < room(own)) {
        scratch.batchTris.resize(room(own));
        scratch.batchSpans.resize(room(own));
    }
    // The vertex stage and each draw's set-up, a piece of a draw at a time
    // to whichever worker is free: a piece's triangles are the same whoever
    // makes them, and the bins take the pieces in order. Pieces of an eighth
    // of a worker's share of the vertices, or of kPieceVertices.
    const std::uint64_t piece =
        std::max<std::uint64_t>(kPieceVertices, scratch.pendingVertices / (std::uint64_t{workers} * 8)) / 3 * 3;
    scratch.pieces.clear();
    for (std::size_t i = 0; i < draws; ++i) {
        const PendingDraw& d = scratch.pending[i];
        const std::uint64_t shaded = std::uint64_t{d.call.count / 3 * 3} * d.call.instances;
        for (std::uint64_t begin = 0; begin < shaded; begin += piece)
            scratch.pieces.push_back({static_cast<std::uint32_t>(i), begin, std::min(shaded, begin + piece)});
    }
    const std::size_t pieces = scratch.pieces.size();
    std::atomic<std::size_t> nextPiece{0}, claimed{0};
    const auto setUpBody = [&](unsigned worker) {
        OriginScope scope;
        Context& context = *device.contexts[worker];
        Float4* attributes = scratch.attributes.data() + std::size_t{worker} * kMaxAttributes;
        std::vector<Tri>& tris = scratch.workerTris[worker];
        VertexOutput* out = scratch.workerVertices[worker].data();
        bool begun = false;
        std::uint32_t bound = 0;
        for (std::size_t n = nextPiece.fetch_add(1, std::memory_order_relaxed); n < pieces;
             n = nextPiece.fetch_add(1, std::memory_order_relaxed)) {
            DrawPiece& part = scratch.pieces[n];
            PendingDraw& d = scratch.pending[part.draw];
            Run::origin = &d.origin;
            if (!begun)
                context.begin(run, 0, &d.state);
            else if (part.draw != bound)
                context.rebind(d.state);
            begun = true;
            bound = part.draw;
            const std::uint64_t vertices = d.call.count / 3 * 3;
            shadeVertices(run, d.state, d.setup, d.call, context, attributes, vertices, 0, part.begin, part.end, out);
            Rasteriser raster(run, d.state, d.setup);
            tris.clear();
            for (std::uint64_t v = part.begin; v < part.end; v += 3) {
                ClipVertex c[3];
                for (int k = 0; k < 3; ++k) {
                    const VertexOutput& o = out[static_cast<std::size_t>(v) + static_cast<std::size_t>(k)];
                    std::memcpy(c[k].p, o.position, sizeof c[k].p);
                    std::memcpy(c[k].v, o.varyings, sizeof c[k].v);
                }
                raster.triangle(c, tris);
            }
            for (Tri& t : tris) t.draw = part.draw;
            const std::size_t at = claimed.fetch_add(tris.size(), std::memory_order_relaxed);
            part.firstTri = at;
            part.endTri = at + tris.size();
            part.boxPixels = 0;
            if (part.endTri <= scratch.batchTris.size() && !tris.empty()) {
                std::memcpy(static_cast<void*>(scratch.batchTris.data() + at), tris.data(), tris.size() * sizeof(Tri));
                TileSpan* spans = scratch.batchSpans.data() + at;
                for (const Tri& t : tris) {
                    part.boxPixels += std::int64_t{t.maxX - t.minX + 1} * (t.maxY - t.minY + 1);
                    *spans++ = {static_cast<std::uint16_t>(t.minX / kTileSize),
                                static_cast<std::uint16_t>(t.maxX / kTileSize),
                                static_cast<std::uint16_t>(t.minY / kTileSize),
                                static_cast<std::uint16_t>(t.maxY / kTileSize),
                                t.minX,
                                t.maxX,
                                t.minY,
                                t.maxY};
                }
            }
        }
        if (begun) context.end();
    };
    const std::function<void(unsigned)> setUp = [body = &setUpBody](unsigned w) { (*body)(w); };
    for (;;) {
        if (scratch.pendingVertices <= kInlineSetUpVertices || pieces == 1)
            setUp(0);
        else
            device.workers.share(setUp);
        const std::size_t made = claimed.load(std::memory_order_relaxed);
        if (made <= scratch.batchTris.size()) break;
        scratch.batchTris.resize(room(made));
        scratch.batchSpans.resize(room(made));
        nextPiece.store(0, std::memory_order_relaxed);
        claimed.store(0, std::memory_order_relaxed);
    }
    // The tiles' bins, each in the order of the draws and of their
    // triangles: a row of tiles at a time to whichever worker is free, its
    // tiles counted, then filled. A row's bins are the same whoever makes them.
    std::int32_t right = 0, bottom = 0;
    std::int64_t boxes = 0;
    for (std::size_t i = 0; i < draws; ++i) {
        right = std::max(right, scratch.pending[i].setup.rect[2]);
        bottom = std::max(bottom, scratch.pending[i].setup.rect[3]);
    }
    for (std::size_t k = 0; k < pieces; ++k) boxes += scratch.pieces[k].boxPixels;
    const std::int32_t across = (right + kTileSize - 1) / kTileSize, down = (bottom + kTileSize - 1) / kTileSize;
    const auto tiles = static_cast<std::size_t>(across) * static_cast<std::size_t>(down);
    if (scratch.binStart.size() < tiles) {
        scratch.binStart.resize(tiles);
        scratch.binCount.resize(tiles);
        scratch.binFill.resize(tiles);
        scratch.binCost.resize(tiles);
    }
    if (scratch.rowEntries.size() < static_cast<std::size_t>(down))
        scratch.rowEntries.resize(static_cast<std::size_t>(down));
    std::atomic<std::int32_t> nextRow{0};
    const auto binBody = [&](unsigned) {
        for (std::int32_t ty = nextRow.fetch_add(1, std::memory_order_relaxed); ty < down;
             ty = nextRow.fetch_add(1, std::memory_order_relaxed)) {
            const std::size_t first = static_cast<std::size_t>(ty) * static_cast<std::size_t>(across);
            std::uint32_t* count = scratch.binCount.data() + first;
            std::uint32_t* start = scratch.binStart.data() + first;
            std::uint32_t* fill = scratch.binFill.data() + first;
            std::uint64_t* cost = scratch.binCost.data() + first;
            std::fill_n(count, across, 0u);
            std::fill_n(cost, across, std::uint64_t{0});
            const auto row = static_cast<std::uint16_t>(ty);
            for (std::size_t p = 0; p < pieces; ++p) {
                const DrawPiece& part = scratch.pieces[p];
                for (std::size_t k = part.firstTri; k < part.endTri; ++k) {
                    const TileSpan& span = scratch.batchSpans[k];
                    if (span.y0 > row || span.y1 < row) continue;
                    const std::int32_t boxTop = std::max(span.minY, ty * kTileSize);
                    const std::int32_t boxBottom = std::min(span.maxY, ty * kTileSize + kTileSize - 1);
                    const auto boxRows = static_cast<std::uint64_t>(boxBottom - boxTop + 1);
                    for (std::uint32_t tx = span.x0; tx <= span.x1; ++tx) {
                        ++count[tx];
                        const auto tileLeft = static_cast<std::int32_t>(tx) * kTileSize;
                        const std::int32_t boxLeft = std::max(span.minX, tileLeft);
                        const std::int32_t boxRight = std::min(span.maxX, tileLeft + kTileSize - 1);
                        cost[tx] += boxRows * static_cast<std::uint64_t>(boxRight - boxLeft + 1) + kTriangleCost;
                    }
                }
            }
            std::uint32_t entries = 0;
            for (std::int32_t tx = 0; tx < across; ++tx) {
                start[tx] = fill[tx] = entries;
                entries += count[tx];
            }
            std::vector<std::uint32_t>& out = scratch.rowEntries[static_cast<std::size_t>(ty)];
            if (out.size() < entries) out.resize(entries + entries / 8);
            for (std::size_t p = 0; p < pieces; ++p) {
                const DrawPiece& part = scratch.pieces[p];
                for (std::size_t k = part.firstTri; k < part.endTri; ++k) {
                    const TileSpan& span = scratch.batchSpans[k];
                    if (span.y0 > row || span.y1 < row) continue;
                    for (std::uint32_t tx = span.x0; tx <= span.x1; ++tx)
                        out[fill[tx]++] = static_cast<std::uint32_t>(k);
                }
            }
        }
    };
    const std::function<void(unsigned)> binJob = [body = &binBody](unsigned w) { (*body)(w); };
    if (claimed.load(std::memory_order_relaxed) < kInlineBinTriangles || down <= 1)
        binJob(0);
    else
        device.workers.share(binJob);
    scratch.liveTiles.clear();
    for (std::size_t k = 0; k < tiles; ++k)
        if (scratch.binCount[k] != 0) scratch.liveTiles.push_back(static_cast<std::uint32_t>(k));
    // The tiles, one at a time: a tile is drawn whole by one worker in the
    // draws' order, so its pixels do not depend on which worker takes it,
    // when, or how many there are. The tiles are cut into regions of rows,
    // one a worker as the clears and RowRuns cut a target's rows, and a
    // worker takes its own region's tiles, in their order on the screen,
    // before the others' (see Stretches): the tiles it draws lie where it
    // cleared the targets and next to each other (their textures and
    // triangles still in its caches), and a pass over the whole target
    // after them (the resolve, the compose pass) finds its rows where they
    // were drawn. A worker the machine holds up holds up a tile: the others
    // take what is left of its region.
    const bool regions = workers > 1;
    const auto regionOf = [&](std::uint32_t tile) {
        const std::int64_t middle = std::int64_t{tile / static_cast<std::uint32_t>(across)} * kTileSize + kTileSize / 2;
        return static_cast<unsigned>(std::min<std::int64_t>(workers - 1, middle * workers / std::max(bottom, 1)));
    };
    // A tile that holds many times a worker's share of the bins' triangles
    // (the far cars' thousands of small ones in a few tiles) or of their
    // cost (the near cars' layers of large ones) is cut into cells, so that
    // no one tile outlasts the others' whole work. A cell
    // draws its pixels as the whole tile would: every row's spans are found
    // exactly and each pixel sees the draws in their order.
    std::uint64_t binned = 0, spent = 0;
    for (const std::uint32_t tile : scratch.liveTiles) {
        binned += scratch.binCount[tile];
        spent += scratch.binCost[tile];
    }
    const std::uint64_t crowded = std::max<std::uint64_t>(kCrowdedTileTriangles, binned / (std::uint64_t{workers} * 4));
    const std::uint64_t costly = std::max<std::uint64_t>(kCrowdedTileCost, spent / (std::uint64_t{workers} * 4));
    scratch.tileCells.clear();
    // Room for every tile cut into the most cells: no allocation in a later batch.
    if (scratch.tileCells.capacity() < tiles * kMostTileCells) scratch.tileCells.reserve(tiles * kMostTileCells);
    for (const std::uint32_t tile : scratch.liveTiles) {
        std::uint32_t cells = 1;
        while (cells < kMostTileCells &&
               (scratch.binCount[tile] >= crowded * cells || scratch.binCost[tile] >= costly * cells))
            cells *= 2;
        // 1, 2, 4, 8, 16 cells: 32 x 32, 32 x 16, 16 x 16, 16 x 8, 8 x 8.
        std::uint32_t columns = 1, rows = 1;
        for (std::uint32_t k = 1; k < cells; k *= 2) (rows > columns ? columns : rows) *= 2;
        const auto width = static_cast<std::uint8_t>(kTileSize / static_cast<std::int32_t>(columns));
        const auto height = static_cast<std::uint8_t>(kTileSize / static_cast<std::int32_t>(rows));
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t c = 0; c < columns; ++c)
                scratch.tileCells.push_back(
                    {tile, static_cast<std::uint8_t>(c * width), static_cast<std::uint8_t>(r * height), width, height});
    }
    const std::size_t live = scratch.tileCells.size();
    // A region's cells for each worker (the live tiles are in their order,
    // so each region's cells follow each other).
    Stretches claims(live, regions ? workers : 1);
    if (regions)
        for (std::size_t at = 0, w = 0; w < workers; ++w) {
            const std::size_t begin = at;
            while (at < live && regionOf(scratch.tileCells[at].tile) == w) ++at;
            claims.cut(static_cast<unsigned>(w), begin, at);
        }
    const auto tilesBody = [&](unsigned worker) {
        OriginScope scope;
        Context& context = *device.contexts[worker];
        PixelBatch& batch = scratch.batches[worker];
        std::uint32_t& zeros = scratch.zeros[worker].bits;
        TargetWriter writers[4];
        bool begun = false;
        const auto one = [](std::uint64_t) { return std::uint64_t{1}; };
        for (std::uint64_t i = 0, next = 0; claims.claim(worker, i, next, one);) {
            const TileCell cell = scratch.tileCells[i];
            const std::uint32_t tile = cell.tile;
            const std::int32_t left =
                static_cast<std::int32_t>(tile % static_cast<std::uint32_t>(across)) * kTileSize + cell.left;
            const std::int32_t top =
                static_cast<std::int32_t>(tile / static_cast<std::uint32_t>(across)) * kTileSize + cell.top;
            const std::int32_t last = top + cell.height - 1, end = left + cell.width - 1;
            std::uint32_t current = 0xFFFFFFFFu;
            std::optional<Rasteriser> raster;
            const std::uint32_t* entries =
                scratch.rowEntries[tile / static_cast<std::uint32_t>(across)].data() + scratch.binStart[tile];
            for (std::uint32_t e = 0, n = scratch.binCount[tile]; e < n; ++e) {
                const Tri& t = scratch.batchTris[entries[e]];
                if (t.maxY < top || t.minY > last || t.maxX < left || t.minX > end) continue;
                if (t.draw != current) {
                    current = t.draw;
                    const PendingDraw& d = scratch.pending[current];
                    Run::origin = &d.origin;
                    if (begun)
                        context.rebind(d.state);
                    else
                        context.begin(run, 0, &d.state);
                    begun = true;
                    raster.emplace(run, d.state, d.setup);
                    for (std::uint32_t k = 0; k < d.setup.targets; ++k) writers[k] = d.setup.writers[k];
                }
                raster->rows(context, batch, zeros, writers, t, std::max(t.minY, top), std::min(t.maxY, last),
                             std::max(t.minX, left), std::min(t.maxX, end));
            }
        }
        if (begun) context.end();
    };
    const std::function<void(unsigned)> tilesJob = [body = &tilesBody](unsigned w) { (*body)(w); };
    if (boxes < kInlinePixels || live <= 1)
        tilesJob(0);
    else
        device.workers.share(tilesJob);
    scratch.pendingCount = 0;
    scratch.pendingVertices = 0;
}

namespace {

void drawNow(Run& run, DrawSetup& setup, const DrawCall& call, std::uint64_t vertices) {
    DeviceImpl& device = run.device;
    RasterScratch& scratch = *device.scratch;
    const RunState& st = run.state;
    const PipelineImpl* p = setup.pipeline;
    // Instances go through in groups: each group's vertices are shaded in
    // one pass, its triangles kept in instance order and its bands drawn in
    // one pass, so a pixel meets the same triangles in the same order as
    // instance by instance. A kernel that writes storage keeps groups of
    // one (a later instance's vertices must see an earlier one's pixels).
    const bool writes = ((p->ps->flags | p->vs->flags) & KernelWritesStorage) != 0;
    const std::uint64_t group =
        writes ? 1 : std::max<std::uint64_t>(1, std::min<std::uint64_t>(call.instances, kGroupVertices / vertices));
    scratch.vertices.resize(static_cast<std::size_t>(vertices * group));
    Rasteriser raster(run, st, setup);
    for (std::uint64_t firstOfGroup = 0; firstOfGroup < call.instances; firstOfGroup += group) {
        const std::uint64_t instances = std::min<std::uint64_t>(group, call.instances - firstOfGroup);
        const auto shadeBody = [&](unsigned worker, std::uint64_t begin, std::uint64_t end) {
            Context& context = *device.contexts[worker];
            context.begin(run, 0);
            Float4* attributes = scratch.attributes.data() + std::size_t{worker} * kMaxAttributes;
            shadeVertices(run, st, setup, call, context, attributes, vertices, firstOfGroup, begin, end,
                          scratch.vertices.data());
            context.end();
        };
        // One pointer fits the function's own storage: no allocation per draw.
        const std::function<void(unsigned, std::uint64_t, std::uint64_t)> shade =
            [body = &shadeBody](unsigned w, std::uint64_t b, std::uint64_t e) { (*body)(w, b, e); };
        // A few vertices cost less than waking the workers: the calling
        // thread shades them (each vertex's output is the same either way).
        if (vertices * instances <= kInlineVertices)
            shade(0, 0, vertices * instances);
        else
            device.workers.run(vertices * instances, shade);
        scratch.tris.clear();
        for (std::uint64_t i = 0; i < vertices * instances; i += 3) {
            ClipVertex v[3];
            for (int k = 0; k < 3; ++k) {
                const VertexOutput& o = scratch.vertices[static_cast<std::size_t>(i) + static_cast<std::size_t>(k)];
                std::memcpy(v[k].p, o.position, sizeof v[k].p);
                std::memcpy(v[k].v, o.varyings, sizeof v[k].v);
            }
            raster.triangle(v, scratch.tris);
        }
        if (scratch.tris.empty()) continue;
        // The rows the triangles reach, in runs taken one at a time by
        // whichever worker is free (shorter ones last, so no worker is left
        // with a long one while the others wait): a run is drawn whole by
        // one worker, so the pixels do not depend on which worker takes it,
        // where the runs are cut or how many workers there are.
        std::int32_t top = scratch.tris.front().minY, bottom = scratch.tris.front().maxY;
        std::int64_t boxes = 0;
        for (const Tri& t : scratch.tris) {
            top = std::min(top, t.minY);
            bottom = std::max(bottom, t.maxY);
            boxes += std::int64_t{t.maxX - t.minX + 1} * (t.maxY - t.minY + 1);
        }
        const std::int32_t firstBand = top / kBandRows;
        const auto bandCount = static_cast<std::uint32_t>(bottom / kBandRows - firstBand + 1);
        RowRuns runs(top, bottom, device.workers.count(), 2 * kBandRows, kBandRows / 4);
        const auto bandsBody = [&](unsigned worker) {
            Context& context = *device.contexts[worker];
            context.begin(run, 0);
            for (std::int32_t first = 0, end = 0; runs.claim(worker, first, end);)
                raster.band(worker, first, end, scratch.tris);
            context.end();
        };
        if (boxes < kInlinePixels || bandCount == 1) {
            bandsBody(0);
            continue;
        }
        const std::function<void(unsigned)> bands = [body = &bandsBody](unsigned w) { (*body)(w); };
        device.workers.share(bands);
    }
}

} // namespace

} // namespace varnel::rhi::cpu
