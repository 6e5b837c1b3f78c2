#include "render/targets/picture_resolve.hpp"
#include "rhi/shader.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace varnel::render {

namespace {} // namespace

AreaCover areaCover(float start, float size, float extent) {
    if (size > 7.0f) {
        start = start + (size - 7.0f) / 2.0f;
        size = 7.0f;
    }
    AreaCover c;
    const float a = std::max(start, 0.0f), b = std::min(start + size, extent);
    if (!(b > a)) return c;
    // a is 0 or more here (and below the extent): truncation is its floor.
    c.first = a < 2147483648.0f ? static_cast<std::int32_t>(a) : static_cast<std::int32_t>(std::floor(a));
    for (std::int32_t k = c.first; static_cast<float>(k) < b && c.count < 8; ++k) {
        const float lo = std::max(a, static_cast<float>(k)), hi = std::min(b, static_cast<float>(k + 1));
        c.weight[c.count++] = (hi - lo) / size;
    }
    return c;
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
    rhi::GraphicsPipelineDesc d;
    d.layout = &pictureResolveLayout();
    d.vs = rhi::shaderByName("picture-resolve-vs");
    d.ps = rhi::shaderByName("picture-resolve-ps");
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
