#include "render/logo_pass/logo_pass.hpp"

#include "render/targets/picture_resolve.hpp"
#include "render/targets/picture_upload.hpp"
#include "rhi/error.hpp"
#include "rhi/shader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;

std::uint32_t checkedFrames(std::uint32_t framesInFlight) {
    if (framesInFlight == 0) rhi::refuse(VARNEL_RHI_HERE, "logo pass: no frame in flight");
    return framesInFlight;
}

struct Prim {
    float f[12] = {};
    std::int32_t kind = 0;
    std::int32_t slot = -1;
};

void put(LogoPrims& out, std::uint32_t blend, const Prim& p) {
    const std::size_t index = out.records.size() / kLogoPrimBytes;
    out.records.resize(out.records.size() + kLogoPrimBytes, 0);
    std::uint8_t* at = out.records.data() + index * kLogoPrimBytes;
    std::memcpy(at, p.f, sizeof p.f);
    std::memcpy(at + 52, &p.kind, 4);
    std::memcpy(at + 56, &p.slot, 4);
    if (out.runs.empty() || out.runs.back().blend != blend)
        out.runs.push_back({blend, static_cast<std::uint32_t>(index), 0});
    ++out.runs.back().count;
}

} // namespace

const rhi::LayoutDesc& logoLayout() {
    static const rhi::LayoutDesc layout = [] {
        rhi::LayoutDesc d;
        d.name = "logo";
        d.count = 2;
        d.inputAssembler = 1;
        d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, 6, 0};
        d.entries[1] = {rhi::LayoutEntryKind::ReadBuffer, 0, 0, 0};
        return d;
    }();
    return layout;
}

Recorded convertLogoDraw(const LogoDraw& draw, std::uint32_t imageCount, LogoPrims& out) {
    out.records.clear();
    out.runs.clear();
    if (draw.triangles.size() > kLogoTriangles || draw.sprites.size() > kLogoSprites ||
        draw.points.size() > kLogoPoints) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "%zu triangles, %zu sprites and %zu points are more than the %zu, %zu and %zu a field holds",
                      draw.triangles.size(), draw.sprites.size(), draw.points.size(), kLogoTriangles, kLogoSprites,
                      kLogoPoints);
        return Recorded::failure(text);
    }
    for (std::size_t i = 0; i < draw.sprites.size(); ++i)
        if (draw.sprites[i].image >= imageCount) {
            char text[120];
            std::snprintf(text, sizeof text, "sprite %zu names image %u, and there are %u", i, draw.sprites[i].image,
                          imageCount);
            return Recorded::failure(text);
        }
    constexpr float kByte = 1.0f / 128.0f;
    for (const LogoDrawSprite& s : draw.sprites) {
        Prim p{{s.x0, s.y0, s.x1, s.y1, s.s0, s.t0, s.s1, s.t1, s.r * kByte, s.g * kByte, s.b * kByte, s.a * kByte},
               0,
               static_cast<std::int32_t>(s.image + 2)};
        put(out, s.additive != 0 ? 1u : 0u, p);
    }
    for (const LogoDrawPoint& q : draw.points) {
        const float x = std::floor(q.x), y = std::floor(q.y), i = static_cast<float>(q.brightness) / 255.0f;
        Prim p{{x, y, x + 1.0f, y + 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, static_cast<float>(q.r) / 255.0f * i,
                static_cast<float>(q.g) / 255.0f * i, static_cast<float>(q.b) / 255.0f * i, q.a * kByte},
               0,
               -1};
        put(out, 0, p);
    }
    if (draw.fade > 0.0f) put(out, 0, Prim{{0.0f, 0.0f, 640.0f, 224.0f, 0, 0, 0, 0, 0, 0, 0, draw.fade}, 0, -1});
    for (const LogoTriangle& t : draw.triangles) {
        Prim p{{t.x0, t.y0, t.x1, t.y1, t.x2, t.y2, 1.0f, 1.0f, static_cast<float>(t.r) / 255.0f,
                static_cast<float>(t.g) / 255.0f, static_cast<float>(t.b) / 255.0f, t.a * kByte},
               1,
               -1};
        put(out, 1, p);
    }
    return Done{};
}

LogoPass::LogoPass(rhi::Device& device, const LogoArt& art, std::uint32_t framesInFlight)
    : art_(art), device_(device), ring_(device, checkedFrames(framesInFlight)) {
    std::vector<RgbaView> sheets;
    sheets.reserve(art.pictures.size());
    for (const LogoPicture& p : art.pictures) sheets.push_back({p.width, p.height, p.bytes.data(), p.bytes.size()});
    images_ = uploadPicturesNow(device, sheets, "logo image");
    model_ = std::make_unique<detail::LogoModelDraw>(device, art.model, static_cast<std::uint32_t>(images_.size()));
    glow_ = std::make_unique<detail::LogoGlow>(device);
    for (std::uint32_t blend = 0; blend < 2; ++blend) {
        rhi::GraphicsPipelineDesc d;
        d.layout = &logoLayout();
        d.vs = rhi::shaderByName("logo-vs");
        d.ps = rhi::shaderByName("logo-ps");
        d.colourFormats[0] = rhi::Format::RGBA8;
        d.depthFormat = rhi::Format::D32;
        d.depthTest = 0;
        d.depthWrite = 0;
        d.cull = rhi::CullMode::None;
        d.blend[0].enable = 1;
        d.blend[0].srcColour = rhi::BlendFactor::SrcAlpha;
        d.blend[0].dstColour = blend == 0 ? rhi::BlendFactor::InvSrcAlpha : rhi::BlendFactor::One;
        d.blend[0].srcAlpha = rhi::BlendFactor::One;
        d.blend[0].dstAlpha = rhi::BlendFactor::Zero;
        d.blend[0].writeMask = 0xF;
        pipelines_[blend] = device.graphicsPipeline(d);
    }
    resolve_ = makePictureResolve(device);
    for (std::uint32_t i = 0; i < framesInFlight; ++i) {
        rhi::BufferDesc b;
        b.size = kLogoPrimCapacity * kLogoPrimBytes;
        b.memory = rhi::MemoryKind::Upload;
        b.usage = rhi::UseShaderRead;
        b.initialUse = rhi::UseShaderRead;
        b.name = "logo prims";
        primBuffers_.push_back(device.createBuffer(b, nullptr, 0));
    }
    prims_.records.reserve(kLogoPrimCapacity * kLogoPrimBytes);
    prims_.runs.reserve(kLogoPrimCapacity);
}

LogoPass::~LogoPass() = default;

void LogoPass::dropPictures() {
    const std::uint64_t fence = device_.signal();
    for (auto& p : pictures_)
        if (p) device_.retire(std::move(p), fence);
    if (depth_) device_.retire(std::move(depth_), fence);
    if (set_) device_.retire(std::move(set_), fence);
    scale_ = 0;
    drawn_ = false;
}

core::Outcome<std::uint64_t> LogoPass::draw(const view::LogoFrame& frame, rhi::Texture& output,
                                            std::uint32_t finalUsage) {
    const auto ticked = tickLogo(frame, art_.atlas, draw_);
    if (!ticked.ok) return core::Outcome<std::uint64_t>::failure("the logo's draw: " + ticked.error);
    return ring_.record(output, finalUsage,
                        [&](rhi::CommandList& list, std::uint32_t slot) { return recordField(list, slot, output); });
}

core::Outcome<std::uint64_t> LogoPass::show(const view::LogoFrame& frame, rhi::Texture& output,
                                            std::uint32_t finalUsage) {
    if (ring_.count() == 0 || !drawn_ || !set_) return draw(frame, output, finalUsage);
    rhi::CommandList* list = device_.createCommandList();
    Recorded shown = Done{};
    if (output.desc().format != rhi::Format::RGBA8) {
        shown = Recorded::failure("logo pass: the output is not RGBA8");
    } else {
        list->beginScope("logo");
        const std::uint32_t last = 1 - current_;
        drawPictureResolve(*resolve_, *list, *pictures_[last], set_->baseIndex() + last, output, {1.0f, 224.0f});
        list->endScope();
        list->use(output, finalUsage, -1);
    }
    const std::uint64_t fence = device_.submit(list);
    if (!shown.ok) return core::Outcome<std::uint64_t>::passOn(shown);
    return fence;
}

Recorded LogoPass::recordField(rhi::CommandList& list, std::uint32_t slot, rhi::Texture& output) {
    if (output.desc().format != rhi::Format::RGBA8) return Recorded::failure("logo pass: the output is not RGBA8");
    const auto converted = convertLogoDraw(draw_, static_cast<std::uint32_t>(images_.size()), prims_);
    if (!converted.ok) return Recorded::failure("logo pass: " + converted.error);

    const std::uint32_t scale = pictureScale(output.desc().width, output.desc().height);
    if (scale != scale_ || !set_) {
        dropPictures();
        pictures_[0] = device_.createTexture(pictureTargetDesc(scale, "logo picture 0"));
        pictures_[1] = device_.createTexture(pictureTargetDesc(scale, "logo picture 1"));
        rhi::TextureDesc d = pictureTargetDesc(scale, "logo depth");
        d.format = rhi::Format::D32;
        d.usage = rhi::UseDepthWrite;
        depth_ = device_.createTexture(d);
        const auto entries = static_cast<std::uint32_t>(images_.empty() ? 3 : images_.size() + 2);
        set_ = device_.createDescriptorSet(entries, "logo");
        set_->set(0, pictures_[0].get(), -1, false);
        set_->set(1, pictures_[1].get(), -1, false);
        for (std::size_t i = 0; i < images_.size(); ++i)
            set_->set(static_cast<std::uint32_t>(i + 2), images_[i].get(), -1, false);
        scale_ = scale;
        drawn_ = false;
    }
    rhi::Buffer& prims = *primBuffers_[slot];
    if (!prims_.records.empty()) std::memcpy(prims.mapped(), prims_.records.data(), prims_.records.size());

    rhi::Texture& current = *pictures_[current_];
    rhi::Texture& previous = *pictures_[1 - current_];
    const detail::LogoField field{set_->baseIndex(), scale, current.desc().width, current.desc().height};

    list.beginScope("logo");
    if (!drawn_) {
        list.use(previous, rhi::UseRenderTarget, -1);
        rhi::Targets clear;
        clear.colour[0].texture = &previous;
        clear.colour[0].load = 1;
        list.setTargets(clear);
        list.endTargets();
    }
    list.use(previous, rhi::UseShaderRead, -1);

    list.use(current, rhi::UseRenderTarget, -1);
    list.use(*depth_, rhi::UseDepthWrite, -1);
    list.useBuffer(prims, rhi::UseShaderRead);
    rhi::Targets targets;
    targets.colour[0].texture = &current;
    targets.colour[0].load = 1;
    targets.depth.texture = depth_.get();
    targets.depth.load = 1;
    targets.depth.clearDepth = 0.0f;
    list.setTargets(targets);
    model_->record(list, field, draw_.poses, false);
    if (draw_.glow != 0) glow_->record(list, field, 1 - current_, std::min<std::uint32_t>(draw_.glow, 255));
    model_->record(list, field, draw_.poses, true);

    list.setLayout(logoLayout());
    list.setViewport(0.0f, 0.0f, static_cast<float>(field.width), static_cast<float>(field.height), 0.0f, 1.0f);
    list.setScissor(0, 0, static_cast<std::int32_t>(field.width), static_cast<std::int32_t>(field.height));
    list.setBuffer(0, &prims, 0, 0);
    const float fs = static_cast<float>(scale), fs2 = 2.0f * fs;
    const float fw = static_cast<float>(field.width), fh = static_cast<float>(field.height);
    std::uint32_t words[6] = {field.setBase, 0, 0, 0, 0, 0};
    std::memcpy(&words[2], &fs, 4);
    std::memcpy(&words[3], &fs2, 4);
    std::memcpy(&words[4], &fw, 4);
    std::memcpy(&words[5], &fh, 4);
    for (const LogoRun& run : prims_.runs) {
        list.setPipeline(*pipelines_[run.blend & 1u]);
        words[1] = run.first;
        list.setConstants(0, words, 6, 0);
        list.draw(6, 0, run.count, 0);
    }
    list.endTargets();
    drawPictureResolve(*resolve_, list, current, set_->baseIndex() + current_, output, {1.0f, 224.0f});
    list.endScope();
    current_ = 1 - current_;
    drawn_ = true;
    return Done{};
}

} // namespace varnel::render
