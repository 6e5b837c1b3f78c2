/*
 * Draws a figure's triangles into an off-screen picture and hands back the descriptor index
 * through which a later pass reads it. Recording goes through a fixed order: check the input, fit
 * the picture to scale and width, copy the corners into the slot's upload buffer, draw, then turn
 * the picture back to shader reading. The picture outlives the frame, so a later frame with the
 * same scale and width can ask for it again without a new draw.
 */
#include "render/menu_trail/menu_figure_pass.hpp"

#include "render/menu_trail/course_card_trail_pass.hpp"
#include "rhi/error.hpp"
#include "rhi/shader.hpp"

#include <cstring>
#include <string>

namespace varnel::render {

namespace {

using FigureRecorded = core::Outcome<std::uint32_t>;

// Refuses zero before any buffer is made, because record picks its buffer with a modulo by their
// number.
std::uint32_t figureFrames(std::uint32_t framesInFlight) {
    if (framesInFlight == 0) rhi::refuse(VARNEL_RHI_HERE, "menu figure pass: no frame in flight");
    return framesInFlight;
}

} // namespace

// Built once on first use and kept for the program's life, so the pipeline and the command list
// refer to the same object.
const rhi::LayoutDesc& menuFigureLayout() {
    static const rhi::LayoutDesc layout = [] {
        rhi::LayoutDesc d;
        d.name = "menu figure";
        d.count = 2;
        d.inputAssembler = 1;
        d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, 4, 0};
        d.entries[1] = {rhi::LayoutEntryKind::ReadBuffer, 0, 0, 0};
        return d;
    }();
    return layout;
}

MenuFigurePass::MenuFigurePass(rhi::Device& device, std::uint32_t framesInFlight) : device_(device) {
    figureFrames(framesInFlight);
    rhi::GraphicsPipelineDesc d;
    d.layout = &menuFigureLayout();
    d.vs = rhi::shaderByName("figure-vs");
    d.ps = rhi::shaderByName("figure-ps");
    d.colourFormats[0] = rhi::Format::RGBA8;
    d.cull = rhi::CullMode::None;
    pipeline_ = device.graphicsPipeline(d);
    // One corner buffer per frame in flight lets the CPU fill one while the GPU still reads
    // another. Each holds a full figure: 32768 triangles of 24 bytes are 786432 bytes.
    for (std::uint32_t i = 0; i < framesInFlight; ++i) {
        rhi::BufferDesc b;
        b.size = kSilhouetteBufferBytes;
        b.memory = rhi::MemoryKind::Upload;
        b.usage = rhi::UseShaderRead;
        b.initialUse = rhi::UseShaderRead;
        b.name = "menu figure corners";
        buffers_.push_back(device.createBuffer(b, nullptr, 0));
    }
}

MenuFigurePass::~MenuFigurePass() = default;

void MenuFigurePass::resize(std::uint32_t scale, std::uint32_t width) {
    if (picture_ && scale == scale_ && width == width_) return;
    if (picture_) {
        // Submitted lists may still use the old picture and its descriptor set, so both are
        // retired against a fence instead of being dropped here.
        const std::uint64_t fence = device_.signal();
        device_.retire(std::move(picture_), fence);
        device_.retire(std::move(set_), fence);
    }
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    // Scale 2 and width 640 give a picture of 1280 by 896.
    d.width = scale * width;
    d.height = scale * 448;
    d.mips = 1;
    d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
    d.initialUse = rhi::UseShaderRead;
    d.name = "menu figure coverage";
    picture_ = device_.createTexture(d);
    set_ = device_.createDescriptorSet(1, "menu figure");
    set_->set(0, picture_.get(), -1, false);
    scale_ = scale;
    width_ = width;
    // The new picture holds no figure yet, so picture() must answer none until record has run.
    drawn_ = false;
}

FigureRecorded MenuFigurePass::record(rhi::CommandList& list, const Silhouette& figure, std::uint32_t scale,
                                      std::uint32_t slot) {
    // Both checks come before resize, so a refused figure leaves the earlier picture usable.
    const std::size_t count = figure.triangles.size();
    if (count > kSilhouetteTriangles)
        return FigureRecorded::failure("menu figure pass: " + std::to_string(count) + " triangles are more than the " +
                                       std::to_string(kSilhouetteTriangles) + " a figure takes");
    if (scale == 0) return FigureRecorded::failure("menu figure pass: a zero scale");
    resize(scale, menuLayerPictureWidth(figure.width));
    // The copy below overwrites this buffer, so the caller must have waited for the slot's
    // previous list.
    rhi::Buffer& buffer = *buffers_[slot % buffers_.size()];
    static_assert(sizeof(SilhouetteTriangle) == 24);
    if (count != 0) std::memcpy(buffer.mapped(), figure.triangles.data(), count * sizeof(SilhouetteTriangle));
    list.useBuffer(buffer, rhi::UseShaderRead);
    list.use(*picture_, rhi::UseRenderTarget, -1);
    rhi::Targets targets;
    targets.colour[0].texture = picture_.get();
    targets.colour[0].load = 1;
    list.setTargets(targets);
    // An empty figure skips the draw but still opens and closes the target, so the caller gets a
    // valid picture without coverage.
    if (count != 0) {
        const float w = static_cast<float>(picture_->desc().width), h = static_cast<float>(picture_->desc().height);
        list.setLayout(menuFigureLayout());
        list.setViewport(0.0f, 0.0f, w, h, 0.0f, 1.0f);
        list.setScissor(0, 0, static_cast<std::int32_t>(picture_->desc().width),
                        static_cast<std::int32_t>(picture_->desc().height));
        list.setBuffer(0, &buffer, 0, 0);
        list.setPipeline(*pipeline_);
        const float values[4] = {static_cast<float>(scale), w, h, figure.xOffset};
        // Constants travel as 32-bit words, so the floats are copied bit for bit, not converted.
        std::uint32_t words[4];
        std::memcpy(words, values, sizeof words);
        list.setConstants(0, words, 4, 0);
        // No vertex buffer is bound; the shader fetches corners by index, so 5 triangles draw 15
        // vertices.
        list.draw(static_cast<std::uint32_t>(3 * count), 0, 1, 0);
    }
    list.endTargets();
    list.use(*picture_, rhi::UseShaderRead, -1);
    drawn_ = true;
    return set_->baseIndex();
}

std::optional<std::uint32_t> MenuFigurePass::picture(rhi::CommandList& list, std::uint32_t scale, float width) {
    // The width is rounded by the same helper as in record, so the comparison is between picture
    // widths, not layer units.
    if (!drawn_ || !picture_ || scale != scale_ || menuLayerPictureWidth(width) != width_) return std::nullopt;
    list.use(*picture_, rhi::UseShaderRead, -1);
    return set_->baseIndex();
}

} // namespace varnel::render
