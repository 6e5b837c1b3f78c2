#include "render/screen_pass/screen_pass.hpp"

#include "rhi/error.hpp"
#include "rhi/shader.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;

rhi::TargetBlend blendOf(std::uint8_t kind) {
    using F = rhi::BlendFactor;
    rhi::TargetBlend b;
    b.enable = 1;
    b.writeMask = 0xF;
    b.srcAlpha = F::One;
    b.dstAlpha = F::Zero;
    switch (kind) {
        case ScreenAdd:
            b.srcColour = F::SrcAlpha;
            b.dstColour = F::One;
            break;
        case ScreenScale:
            b.srcColour = F::DstColour;
            b.dstColour = F::SrcAlpha;
            break;
        case ScreenSubtract:
            b.srcColour = F::SrcAlpha;
            b.dstColour = F::One;
            b.colourOp = rhi::BlendOp::RevSubtract;
            break;
        default:
            b.srcColour = F::SrcAlpha;
            b.dstColour = F::InvSrcAlpha;
            break;
    }
    return b;
}

std::shared_ptr<rhi::Buffer> quadBuffer(rhi::Device& device) {
    rhi::BufferDesc d;
    d.size = kScreenQuadCapacity * kScreenQuadBytes;
    d.memory = rhi::MemoryKind::Upload;
    d.usage = rhi::UseShaderRead;
    d.initialUse = rhi::UseShaderRead;
    d.name = "screen quads";
    return device.createBuffer(d, nullptr, 0);
}

std::uint32_t checkedFrames(std::uint32_t framesInFlight) {
    if (framesInFlight == 0) rhi::refuse(VARNEL_RHI_HERE, "screen pass: no frame in flight");
    return framesInFlight;
}

std::string format(const char* pattern, std::size_t a, std::size_t b = 0, std::size_t c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

} // namespace

const rhi::LayoutDesc& screenLayout() {
    static const rhi::LayoutDesc layout = [] {
        rhi::LayoutDesc d;
        d.name = "screen";
        d.count = 2;
        d.inputAssembler = 1;
        d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, 5, 0};
        d.entries[1] = {rhi::LayoutEntryKind::ReadBuffer, 0, 0, 0};
        return d;
    }();
    return layout;
}

Recorded checkScreenPrimitives(const ScreenDrawList& list, std::uint32_t imageCount, ScreenQuads& out) {
    out.records.clear();
    out.runs.clear();
    const std::size_t n = list.primitives.size();
    if (n > kScreenQuadCapacity)
        return Recorded::failure(
            format("%zu primitives are more than the %zu a picture holds", n, kScreenQuadCapacity));
    out.records.resize(n * kScreenQuadBytes);
    for (std::size_t i = 0; i < n; ++i) {
        const ScreenPrimitive& p = list.primitives[i];
        if (p.image != kScreenNoImage && p.image != kScreenPictureSoFar && p.image >= imageCount) {
            char text[96];
            std::snprintf(text, sizeof text, "primitive %zu names image %u of %u", i, p.image, imageCount);
            return Recorded::failure(text);
        }
        for (const ScreenCorner& c : p.corners)
            if (!(c.q > 0.0f))
                return Recorded::failure(format("primitive %zu has a texture coordinate whose q is not above zero", i));
        // The whole record in one go: corners of x, y, s, t, q, three spare
        // words and r, g, b, a; then the slot, the flags and two spare words.
        // Each word is set by name (no zeroing pass, which GCC makes a slow
        // `rep stos`).
        float record[kScreenQuadBytes / 4];
        for (std::size_t k = 0; k < 4; ++k) {
            const ScreenCorner& c = p.corners[k];
            float* r = record + 12 * k;
            r[0] = c.x;
            r[1] = c.y;
            r[2] = c.s;
            r[3] = c.t;
            r[4] = c.q;
            r[5] = r[6] = r[7] = 0.0f;
            r[8] = c.r;
            r[9] = c.g;
            r[10] = c.b;
            r[11] = c.a;
        }
        const std::int32_t slot = p.image == kScreenNoImage        ? -1
                                  : p.image == kScreenPictureSoFar ? 1
                                                                   : static_cast<std::int32_t>(p.image + 2);
        const std::uint32_t flags =
            (p.linear == 1 ? 1u : 0u) | (p.repeat == 1 ? 2u : 0u) | (p.blend == ScreenScale ? 4u : 0u);
        std::memcpy(&record[48], &slot, 4);
        std::memcpy(&record[49], &flags, 4);
        record[50] = record[51] = 0.0f;
        std::memcpy(out.records.data() + i * kScreenQuadBytes, record, kScreenQuadBytes);
        const bool reads = p.image == kScreenPictureSoFar;
        if (out.runs.empty() || out.runs.back().blend != p.blend || out.runs.back().readsPicture != reads)
            out.runs.push_back({p.blend, static_cast<std::uint32_t>(i), 0, reads});
        ++out.runs.back().count;
    }
    return Done{};
}

ScreenPass::ScreenPass(rhi::Device& device, std::span<const RgbaView> pictures, std::uint32_t framesInFlight)
    : device_(device), ring_(device, checkedFrames(framesInFlight)) {
    images_ = uploadPictures(device, pictures, "screen image").finish(true);
    build(framesInFlight);
}

ScreenPass::ScreenPass(rhi::Device& device, PictureUpload& upload, std::uint32_t framesInFlight)
    : device_(device), ring_(device, checkedFrames(framesInFlight)) {
    images_ = upload.textures;
    build(framesInFlight);
}

ScreenPass::~ScreenPass() = default;

void ScreenPass::build(std::uint32_t framesInFlight) {
    for (std::uint8_t kind = 0; kind < 4; ++kind) {
        rhi::GraphicsPipelineDesc d;
        d.layout = &screenLayout();
        d.vs = rhi::shaderByName("screen-vs");
        d.ps = rhi::shaderByName("screen-ps");
        d.colourFormats[0] = rhi::Format::RGBA8;
        d.blend[0] = blendOf(kind);
        d.depthTest = 0;
        d.depthWrite = 0;
        d.stencilTest = 0;
        d.cull = rhi::CullMode::None;
        pipelines_[kind] = device_.graphicsPipeline(d);
    }
    resolve_ = makePictureResolve(device_);
    for (std::uint32_t i = 0; i < framesInFlight; ++i) quadBuffers_.push_back(quadBuffer(device_));
    quads_.records.reserve(kScreenQuadCapacity * kScreenQuadBytes);
    quads_.runs.reserve(kScreenQuadCapacity);
}

void ScreenPass::dropPictures() {
    const std::uint64_t fence = device_.signal();
    if (picture_) device_.retire(std::move(picture_), fence);
    if (pictureSoFar_) device_.retire(std::move(pictureSoFar_), fence);
    if (set_) device_.retire(std::move(set_), fence);
    scale_ = 0;
}

core::Outcome<std::uint64_t> ScreenPass::record(const ScreenDrawList& list, rhi::Texture& output,
                                                std::uint32_t finalUsage, const PicturePlacement& placement) {
    return ring_.record(output, finalUsage, [&](rhi::CommandList& commands, std::uint32_t slot) {
        return recordList(commands, slot, list, output, placement);
    });
}

Recorded ScreenPass::recordList(rhi::CommandList& list, std::uint32_t slot, const ScreenDrawList& draw,
                                rhi::Texture& output, const PicturePlacement& placement) {
    if (output.desc().format != rhi::Format::RGBA8) return Recorded::failure("screen pass: the output is not RGBA8");
    const auto checked = checkScreenPrimitives(draw, imageCount(), quads_);
    if (!checked.ok) return Recorded::failure("screen pass: " + checked.error);

    const std::uint32_t scale = pictureScale(output.desc().width, output.desc().height);
    if (scale != scale_ || !picture_) {
        dropPictures();
        rhi::TextureDesc d = pictureTargetDesc(scale, "screen picture");
        d.usage = rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseCopySource;
        d.clearColour[3] = 1.0f;
        picture_ = device_.createTexture(d);
        rhi::TextureDesc so = pictureTargetDesc(scale, "screen picture so far");
        so.usage = rhi::UseShaderRead | rhi::UseCopyDest;
        pictureSoFar_ = device_.createTexture(so);
        const auto entries = static_cast<std::uint32_t>(images_.empty() ? 3 : images_.size() + 2);
        set_ = device_.createDescriptorSet(entries, "screen");
        set_->set(0, picture_.get(), -1, false);
        set_->set(1, pictureSoFar_.get(), -1, false);
        for (std::size_t i = 0; i < images_.size(); ++i)
            set_->set(static_cast<std::uint32_t>(i + 2), images_[i].get(), -1, false);
        scale_ = scale;
    }
    rhi::Buffer& quads = *quadBuffers_[slot];
    if (!quads_.records.empty()) std::memcpy(quads.mapped(), quads_.records.data(), quads_.records.size());

    rhi::Texture& picture = *picture_;
    const std::uint32_t pw = picture.desc().width, ph = picture.desc().height;
    const float fs = static_cast<float>(scale), fw = static_cast<float>(pw), fh = static_cast<float>(ph);
    const auto rowOf = [&](float line) {
        const float v = std::clamp(fs * line, 0.0f, fh);
        return static_cast<std::int32_t>(v);
    };
    const std::int32_t top = rowOf(draw.top), bottom = rowOf(draw.bottom);
    const auto begin = [&](bool clear) {
        rhi::Targets targets;
        targets.colour[0].texture = &picture;
        targets.colour[0].load = clear ? 1 : 0;
        targets.colour[0].clear[3] = 1.0f;
        list.setTargets(targets);
        list.setLayout(screenLayout());
        list.setViewport(0.0f, 0.0f, fw, fh, 0.0f, 1.0f);
        list.setScissor(0, top, static_cast<std::int32_t>(pw), bottom);
        list.setBuffer(0, &quads, 0, 0);
    };

    list.beginScope("screen");
    list.use(picture, rhi::UseRenderTarget, -1);
    list.useBuffer(quads, rhi::UseShaderRead);
    begin(true);
    std::uint32_t words[5] = {set_->baseIndex(), 0, 0, 0, 0};
    std::memcpy(&words[2], &fs, 4);
    std::memcpy(&words[3], &fw, 4);
    std::memcpy(&words[4], &fh, 4);
    for (const ScreenRun& run : quads_.runs) {
        if (run.readsPicture) {
            list.endTargets();
            list.use(picture, rhi::UseCopySource, -1);
            list.use(*pictureSoFar_, rhi::UseCopyDest, -1);
            list.copyTexture(*pictureSoFar_, 0, 0, picture, nullptr);
            list.use(*pictureSoFar_, rhi::UseShaderRead, -1);
            list.use(picture, rhi::UseRenderTarget, -1);
            begin(false);
        }
        list.setPipeline(*pipelines_[run.blend & 3]);
        words[1] = run.first;
        list.setConstants(0, words, 5, 0);
        list.draw(6, 0, run.count, 0);
    }
    list.endTargets();
    drawPictureResolve(*resolve_, list, picture, set_->baseIndex(), output, placement);
    list.endScope();
    return Done{};
}

} // namespace varnel::render
