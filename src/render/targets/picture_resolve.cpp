#include "render/targets/picture_resolve.hpp"

#include "rhi/cpu/kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace varnel::render {

namespace {

using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

void resolveVertex(const KernelContext&, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    const std::uint32_t i = in.vertexId;
    out.position[0] = static_cast<float>((i << 1) & 2u) * 2.0f - 1.0f;
    out.position[1] = static_cast<float>(i & 2u) * 2.0f - 1.0f;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
}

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
    // Each pixel's columns; the texels of a row are read at once for the
    // whole run when its columns span at most kSpan texels, else pixel by
    // pixel. Each pixel sums its texels row by row, column by column.
    constexpr std::int32_t kSpan = 256;
    AreaCover cols[rhi::cpu::kPixelBatch];
    std::int32_t lo = 0, hi = 0;
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const float px = static_cast<float>(b.x + static_cast<std::int32_t>(j)) + 0.5f;
        const float x0 = (px - 0.5f + (sW - W) / 2.0f - (sW - wp) / 2.0f) * fx;
        cols[j] = areaCover(x0, fx, pw);
        if (cols[j].count == 0) continue;
        const std::int32_t end = cols[j].first + static_cast<std::int32_t>(cols[j].count);
        lo = hi > lo ? std::min(lo, cols[j].first) : cols[j].first;
        hi = std::max(hi, end);
    }
    const bool together = hi > lo && hi - lo <= kSpan;
    float texels[4][kSpan];
    float* const planes[4] = {texels[0], texels[1], texels[2], texels[3]};
    float sum[3][rhi::cpu::kPixelBatch] = {};
    for (std::uint32_t r = 0; r < rows.count; ++r) {
        const std::int32_t y = rows.first + static_cast<std::int32_t>(r);
        if (together) k.loadRow(picture, lo, y, static_cast<std::uint32_t>(hi - lo), planes);
        for (std::uint32_t j = 0; j < b.count; ++j) {
            const AreaCover& cover = cols[j];
            if (cover.count == 0) continue;
            std::uint32_t at = 0;
            if (together)
                at = static_cast<std::uint32_t>(cover.first - lo);
            else
                k.loadRow(picture, cover.first, y, cover.count, planes);
            for (std::uint32_t q = 0; q < cover.count; ++q) {
                const float w = cover.weight[q] * rows.weight[r];
                sum[0][j] = sum[0][j] + w * texels[0][at + q];
                sum[1][j] = sum[1][j] + w * texels[1][at + q];
                sum[2][j] = sum[2][j] + w * texels[2][at + q];
            }
        }
    }
    for (std::uint32_t j = 0; j < b.count; ++j) {
        for (std::uint32_t q = 0; q < 3; ++q) b.colour[0][q][j] = sum[q][j];
        b.colour[0][3][j] = 1.0f;
    }
}

} // namespace

AreaCover areaCover(float start, float size, float extent) {
    if (size > 7.0f) {
        start = start + (size - 7.0f) / 2.0f;
        size = 7.0f;
    }
    AreaCover c;
    const float a = std::max(start, 0.0f), b = std::min(start + size, extent);
    if (!(b > a)) return c;
    c.first = static_cast<std::int32_t>(a); // floor: 0 <= a < extent
    for (std::int32_t k = c.first; static_cast<float>(k) < b && c.count < 8; ++k) {
        const float lo = std::max(a, static_cast<float>(k)), hi = std::min(b, static_cast<float>(k + 1));
        c.weight[c.count++] = (hi - lo) / size;
    }
    return c;
}

void registerPictureResolveKernels() {
    static std::once_flag once;
    std::call_once(once, [] {
        using rhi::cpu::KernelInfo;
        using rhi::cpu::Stage;
        const KernelInfo kernels[] = {
            {"picture-resolve-vs", Stage::Vertex, resolveVertex, nullptr, nullptr, 0, 0},
            {"picture-resolve-ps", Stage::Pixel, nullptr, resolvePixel, nullptr, 0, rhi::cpu::KernelNoDerivatives},
        };
        rhi::cpu::registerKernels(kernels);
    });
}

const rhi::LayoutDesc& pictureResolveLayout() {
    static const rhi::LayoutDesc layout = [] {
        rhi::LayoutDesc d;
        d.name = "picture-resolve";
        d.count = 1;
        d.inputAssembler = 1;
        d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, 5, 7};
        return d;
    }();
    return layout;
}

std::shared_ptr<rhi::Pipeline> makePictureResolve(rhi::Device& device) {
    registerPictureResolveKernels();
    rhi::GraphicsPipelineDesc d;
    d.layout = &pictureResolveLayout();
    d.vs = rhi::cpu::kernelCode("picture-resolve-vs");
    d.ps = rhi::cpu::kernelCode("picture-resolve-ps");
    d.colourFormats[0] = rhi::Format::RGBA8;
    d.blend[0].writeMask = 0xF;
    d.depthTest = 0;
    d.depthWrite = 0;
    d.stencilTest = 0;
    d.cull = rhi::CullMode::None;
    return device.graphicsPipeline(d);
}

void drawPictureResolve(rhi::Pipeline& pipeline, rhi::CommandList& list, rhi::Texture& picture,
                        std::uint32_t pictureIndex, rhi::Texture& output, const PicturePlacement& placement) {
    list.use(picture, rhi::UseShaderRead, -1);
    list.use(output, rhi::UseRenderTarget, -1);
    rhi::Targets targets;
    targets.colour[0].texture = &output;
    list.setTargets(targets);
    const std::uint32_t w = output.desc().width, h = output.desc().height;
    list.setLayout(pictureResolveLayout());
    list.setViewport(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 0.0f, 1.0f);
    list.setScissor(0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    list.setPipeline(pipeline);
    const float values[4] = {static_cast<float>(w), static_cast<float>(h), placement.zoom, placement.centreLine};
    std::uint32_t words[5] = {pictureIndex, 0, 0, 0, 0};
    std::memcpy(&words[1], values, sizeof values);
    list.setConstants(0, words, 5, 0);
    list.draw(3, 0, 1, 0);
    list.endTargets();
}

} // namespace varnel::render
