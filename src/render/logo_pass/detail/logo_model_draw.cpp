#include "render/logo_pass/detail/logo_model_draw.hpp"

#include "rhi/error.hpp"
#include "rhi/shader.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace varnel::render::detail {

namespace {

std::uint32_t floatWord(float f) {
    std::uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

const rhi::LayoutDesc& modelLayout() {
    static const rhi::LayoutDesc layout = [] {
        rhi::LayoutDesc d;
        d.name = "logo-model";
        d.count = 2;
        d.inputAssembler = 1;
        d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, 16, 0};
        d.entries[1] = {rhi::LayoutEntryKind::ReadBuffer, 0, 0, 0};
        return d;
    }();
    return layout;
}

const rhi::LayoutDesc& glowLayout() {
    static const rhi::LayoutDesc layout = [] {
        rhi::LayoutDesc d;
        d.name = "logo-glow";
        d.count = 1;
        d.inputAssembler = 1;
        d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, 8, 0};
        return d;
    }();
    return layout;
}

void wholeField(rhi::CommandList& list, const LogoField& field) {
    list.setViewport(0.0f, 0.0f, static_cast<float>(field.width), static_cast<float>(field.height), 0.0f, 1.0f);
    list.setScissor(0, 0, static_cast<std::int32_t>(field.width), static_cast<std::int32_t>(field.height));
}

} // namespace

LogoModelDraw::LogoModelDraw(rhi::Device& device, const LogoModel& model, std::uint32_t imageCount) {
    const float weight = model.ambient * 128.0f;
    const float whole = std::floor(weight + 0.5f);
    if (!(whole >= 0.0f && whole <= 255.0f) || weight != whole)
        rhi::refuse(VARNEL_RHI_HERE, "logo pass: the model's ambient colour is not a whole weight over 0x80");
    if (model.spherePicture >= imageCount)
        rhi::refuse(VARNEL_RHI_HERE, "logo pass: the model's sphere picture is not one of the images");
    for (const LogoPart& part : model.parts)
        if (std::uint64_t{part.first} + part.count > model.vertices.size() || part.environmentCount > part.count)
            rhi::refuse(VARNEL_RHI_HERE, "logo pass: a part of the model lies outside its vertices");
    parts_ = model.parts;
    focal_ = model.focalLength;
    verticalScale_ = model.verticalScale;
    depthOffset_ = model.depthOffset;
    ambient_ = static_cast<std::uint32_t>(whole);
    sphere_ = model.spherePicture;

    rhi::BufferDesc b;
    b.size = std::max<std::uint64_t>(model.vertices.size() * sizeof(ModelVertex), sizeof(ModelVertex));
    b.memory = rhi::MemoryKind::Upload;
    b.usage = rhi::UseShaderRead;
    b.initialUse = rhi::UseShaderRead;
    b.name = "logo model";
    buffer_ = device.createBuffer(b, nullptr, 0);
    if (!model.vertices.empty())
        std::memcpy(buffer_->mapped(), model.vertices.data(), model.vertices.size() * sizeof(ModelVertex));

    rhi::GraphicsPipelineDesc d;
    d.layout = &modelLayout();
    d.vs = rhi::shaderByName("logo-model-vs");
    d.colourFormats[0] = rhi::Format::RGBA8;
    d.depthFormat = rhi::Format::D32;
    d.depthTest = 1;
    d.depthCompare = rhi::CompareOp::GreaterEqual;
    d.cull = rhi::CullMode::None;
    d.ps = rhi::shaderByName("logo-model-base-ps");
    d.depthWrite = 1;
    d.blend[0].writeMask = 0xF;
    base_ = device.graphicsPipeline(d);
    d.ps = rhi::shaderByName("logo-model-environment-ps");
    d.depthWrite = 0;
    d.blend[0].enable = 1;
    d.blend[0].srcColour = rhi::BlendFactor::One;
    d.blend[0].dstColour = rhi::BlendFactor::One;
    d.blend[0].srcAlpha = rhi::BlendFactor::One;
    d.blend[0].dstAlpha = rhi::BlendFactor::Zero;
    environment_ = device.graphicsPipeline(d);
}

void LogoModelDraw::record(rhi::CommandList& list, const LogoField& field,
                           const std::array<LogoPose, kLogoLetters>& poses, bool environment) const {
    list.setLayout(modelLayout());
    wholeField(list, field);
    list.setBuffer(0, buffer_.get(), 0, 0);
    list.setPipeline(environment ? *environment_ : *base_);
    const float scale = static_cast<float>(field.scale);
    for (std::size_t i = 0; i < kLogoLetters; ++i) {
        const LogoPose& pose = poses[i];
        const LogoPart& part = parts_[i];
        const std::uint32_t count = environment ? part.environmentCount : part.count;
        if (pose.visible == 0 || count == 0) continue;
        const std::uint32_t words[16] = {field.setBase,
                                         part.first,
                                         sphere_ + 2,
                                         0,
                                         floatWord(std::sin(pose.lift)),
                                         floatWord(std::cos(pose.lift)),
                                         floatWord(pose.size),
                                         floatWord(pose.drop),
                                         floatWord(scale),
                                         floatWord(2.0f * scale),
                                         floatWord(static_cast<float>(field.width)),
                                         floatWord(static_cast<float>(field.height)),
                                         floatWord(focal_),
                                         floatWord(verticalScale_),
                                         floatWord(depthOffset_),
                                         ambient_};
        list.setConstants(0, words, 16, 0);
        list.draw(count, 0, 1, 0);
    }
}

LogoGlow::LogoGlow(rhi::Device& device) {
    rhi::GraphicsPipelineDesc d;
    d.layout = &glowLayout();
    d.vs = rhi::shaderByName("logo-glow-vs");
    d.ps = rhi::shaderByName("logo-glow-ps");
    d.colourFormats[0] = rhi::Format::RGBA8;
    d.depthFormat = rhi::Format::D32;
    d.depthTest = 0;
    d.depthWrite = 0;
    d.blend[0].writeMask = 0xF;
    d.cull = rhi::CullMode::None;
    pipeline_ = device.graphicsPipeline(d);
}

void LogoGlow::record(rhi::CommandList& list, const LogoField& field, std::uint32_t previousEntry,
                      std::uint32_t strength) const {
    list.setLayout(glowLayout());
    wholeField(list, field);
    list.setPipeline(*pipeline_);
    const std::uint32_t words[8] = {field.setBase, previousEntry, field.scale, 2 * field.scale,
                                    field.width,   field.height,  strength,    0};
    list.setConstants(0, words, 8, 0);
    list.draw(3, 0, 1, 0);
}

} // namespace varnel::render::detail
