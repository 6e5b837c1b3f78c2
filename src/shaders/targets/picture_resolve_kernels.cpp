// The picture resolve's kernels "picture-resolve-vs" and "picture-resolve-ps" on the CPU device
// (render/targets/picture_resolve.hpp says what they compute).

#include "render/targets/picture_resolve.hpp"
#include "rhi/cpu/kernels.hpp"
#include "shaders/groups.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace varnel::shaders::picture_resolve {

namespace {

using namespace render;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

void resolveVertex(const KernelContext&, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    const std::uint32_t i = in.vertexId;
    out.position[0] = static_cast<float>((i << 1) & 2u) * 2.0f - 1.0f;
    out.position[1] = static_cast<float>(i & 2u) * 2.0f - 1.0f;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
}

// The covers of an output's first columns (room for 4K), kept by each
// thread for the sizes it saw last; fixed room, so nothing is allocated
// whichever worker first draws a resolve.
constexpr std::uint32_t kCoveredColumns = 4096;
struct ColumnCovers {
    float key[4] = {-1.0f, -1.0f, -1.0f, -1.0f}; // output width, height, zoom, picture height
    std::uint32_t count = 0;
    AreaCover columns[kCoveredColumns];
};

void resolvePixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t picture = k.constant(0, 0);
    const float W = k.constantFloat(0, 1), H = k.constantFloat(0, 2);
    const float s = k.constantFloat(0, 3), c = k.constantFloat(0, 4);
    std::uint32_t tw = 0, th = 0, levels = 0;
    k.textureSize(picture, 0, tw, th, levels);
    const float P = static_cast<float>(th);
    const float pw = P * 640.0f / 448.0f;
    const float sW = s * W, sH = s * H;
    const float hp = sW * 0.75f < sH * (255.0f / 256.0f) ? sW * 0.75f : sH;
    const float wide = hp * 4.0f / 3.0f;
    const float wp = wide < sW && sW - wide < hp / 480.0f ? sW : wide;
    const float fx = pw / wp, fy = P / hp;
    const float py = static_cast<float>(b.y) + 0.5f;
    const float y0 = (py - 0.5f - H / 2.0f + (c / 448.0f) * sH - (sH - hp) / 2.0f) * fy;
    const AreaCover rows = areaCover(y0, fy, P);
    const std::uint32_t count = b.count < rhi::cpu::kPixelBatch ? b.count : rhi::cpu::kPixelBatch;
    const auto column = [&](std::int32_t x) {
        const float px = static_cast<float>(x) + 0.5f;
        const float x0 = (px - 0.5f + (sW - W) / 2.0f - (sW - wp) / 2.0f) * fx;
        return areaCover(x0, fx, pw);
    };
    // A column's cover is the same on every row: each worker keeps the
    // covers of the output's columns for the sizes it saw last.
    thread_local ColumnCovers covers;
    const float key[4] = {W, H, s, P};
    if (std::memcmp(key, covers.key, sizeof key) != 0) {
        std::memcpy(covers.key, key, sizeof key);
        const float width = W > 0.0f ? std::min(W, static_cast<float>(kCoveredColumns)) : 0.0f;
        covers.count = static_cast<std::uint32_t>(width);
        for (std::uint32_t x = 0; x < covers.count; ++x) covers.columns[x] = column(static_cast<std::int32_t>(x));
    }
    AreaCover made[rhi::cpu::kPixelBatch];
    const AreaCover* cols = made;
    if (b.x >= 0 && static_cast<std::uint32_t>(b.x) + count <= covers.count)
        cols = covers.columns + b.x;
    else
        for (std::uint32_t j = 0; j < count; ++j) made[j] = column(b.x + static_cast<std::int32_t>(j));
    std::int32_t lo = 0, hi = 0; // the run's columns [lo, hi)
    for (std::uint32_t j = 0; j < count; ++j) {
        if (cols[j].count == 0) continue;
        const std::int32_t end = cols[j].first + static_cast<std::int32_t>(cols[j].count);
        lo = hi == lo ? cols[j].first : std::min(lo, cols[j].first);
        hi = std::max(hi, end);
    }
    float sum[3][rhi::cpu::kPixelBatch] = {};
    // The run's columns of a row are loaded once and each pixel adds its
    // texels from them, row by row in the order of one pixel at a time: the
    // same sums. A run wider than the row kept (a tiny output) loads texel
    // by texel.
    constexpr std::int32_t kSpan = 160;
    if (hi - lo <= kSpan) {
        float row[4][kSpan];
        float* const planes[4] = {row[0], row[1], row[2], row[3]};
#if defined(__SSE2__)
        // A texel's three components side by side, summed in one register:
        // each component's sum takes the same steps.
        alignas(16) float texels[kSpan][4];
        __m128 sums[rhi::cpu::kPixelBatch];
        for (__m128& v : sums) v = _mm_setzero_ps();
#endif
        for (std::uint32_t r = 0; r < rows.count && hi > lo; ++r) {
            const auto span = static_cast<std::uint32_t>(hi - lo);
            k.loadRow(picture, lo, rows.first + static_cast<std::int32_t>(r), span, planes);
#if defined(__SSE2__)
            for (std::uint32_t i = 0; i < span; ++i)
                _mm_store_ps(texels[i], _mm_setr_ps(row[0][i], row[1][i], row[2][i], 0.0f));
            for (std::uint32_t j = 0; j < count; ++j) {
                const AreaCover& cover = cols[j];
                const auto at = static_cast<std::uint32_t>(cover.first - lo);
                __m128 total = sums[j];
                for (std::uint32_t q = 0; q < cover.count; ++q) {
                    const __m128 w = _mm_set1_ps(cover.weight[q] * rows.weight[r]);
                    total = _mm_add_ps(total, _mm_mul_ps(w, _mm_load_ps(texels[at + q])));
                }
                sums[j] = total;
            }
#else
            for (std::uint32_t j = 0; j < count; ++j) {
                const AreaCover& cover = cols[j];
                const auto at = static_cast<std::uint32_t>(cover.first - lo);
                for (std::uint32_t q = 0; q < cover.count; ++q) {
                    const float w = cover.weight[q] * rows.weight[r];
                    sum[0][j] = sum[0][j] + w * row[0][at + q];
                    sum[1][j] = sum[1][j] + w * row[1][at + q];
                    sum[2][j] = sum[2][j] + w * row[2][at + q];
                }
            }
#endif
        }
#if defined(__SSE2__)
        for (std::uint32_t j = 0; j < count; ++j) {
            alignas(16) float total[4];
            _mm_store_ps(total, sums[j]);
            for (std::uint32_t q = 0; q < 3; ++q) sum[q][j] = total[q];
        }
#endif
    } else {
        for (std::uint32_t j = 0; j < count; ++j) {
            const AreaCover& cover = cols[j];
            for (std::uint32_t r = 0; r < rows.count; ++r)
                for (std::uint32_t q = 0; q < cover.count; ++q) {
                    const rhi::cpu::Float4 t = k.load(picture, cover.first + static_cast<std::int32_t>(q),
                                                      rows.first + static_cast<std::int32_t>(r), 0);
                    const float w = cover.weight[q] * rows.weight[r];
                    sum[0][j] = sum[0][j] + w * t.x;
                    sum[1][j] = sum[1][j] + w * t.y;
                    sum[2][j] = sum[2][j] + w * t.z;
                }
        }
    }
    for (std::uint32_t j = 0; j < count; ++j) {
        for (std::uint32_t q = 0; q < 3; ++q) b.colour[0][q][j] = sum[q][j];
        b.colour[0][3][j] = 1.0f;
    }
}

} // namespace

} // namespace varnel::shaders::picture_resolve

namespace varnel::shaders {

void registerPictureResolveKernels() {
    using namespace picture_resolve;
    using rhi::cpu::KernelInfo;
    using rhi::cpu::Stage;
    const KernelInfo kernels[] = {
        {"picture-resolve-vs", Stage::Vertex, resolveVertex, nullptr, nullptr, 0, 0},
        {"picture-resolve-ps", Stage::Pixel, nullptr, resolvePixel, nullptr, 0, rhi::cpu::KernelNoDerivatives},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
