#include "render/targets/scene_targets.hpp"

namespace varnel::render {

namespace {

std::shared_ptr<rhi::Texture> makeTarget(rhi::Device& device, rhi::Format format, const char* name, std::uint32_t width,
                                         std::uint32_t height) {
    const bool depth = format == rhi::Format::D32S8;
    rhi::TextureDesc d;
    d.format = format;
    d.width = width;
    d.height = height;
    d.mips = 1;
    d.usage = (depth ? rhi::UseDepthWrite : rhi::UseRenderTarget) | rhi::UseShaderRead;
    d.initialUse = 0;
    d.name = name;
    if (format == rhi::Format::RGBA16F) d.clearColour[3] = 1.0f;
    d.clearDepth = 0.0f;
    d.clearStencil = depth ? 128 : 0;
    return device.createTexture(d);
}

bool fits(const rhi::Texture& t, rhi::Format format, std::uint32_t width, std::uint32_t height) {
    const rhi::TextureDesc& d = t.desc();
    return d.format == format && d.width == width && d.height == height;
}

} // namespace

SceneTargets makeSceneTargets(rhi::Device& device, std::uint32_t width, std::uint32_t height) {
    // Members are made in order; a throw drops the ones already made with t.
    SceneTargets t;
    t.width = width;
    t.height = height;
    t.colour = makeTarget(device, rhi::Format::RGBA16F, "scene colour", width, height);
    t.motion = makeTarget(device, rhi::Format::RG16F, "motion vectors", width, height);
    t.reactive = makeTarget(device, rhi::Format::R8, "reactive mask", width, height);
    t.depth = makeTarget(device, rhi::Format::D32S8, "scene depth", width, height);
    return t;
}

const char* SceneTargets::check() const {
    if (!colour) return "the scene colour is missing";
    if (!fits(*colour, rhi::Format::RGBA16F, width, height))
        return "the scene colour is not RGBA16F of the targets' size";
    if (!motion) return "the motion vectors are missing";
    if (!fits(*motion, rhi::Format::RG16F, width, height))
        return "the motion vectors are not RG16F of the targets' size";
    if (!reactive) return "the reactive mask is missing";
    if (!fits(*reactive, rhi::Format::R8, width, height)) return "the reactive mask is not R8 of the targets' size";
    if (!depth) return "the scene depth is missing";
    if (!fits(*depth, rhi::Format::D32S8, width, height)) return "the scene depth is not D32S8 of the targets' size";
    return nullptr;
}

void requireSoundTargets(const SceneTargets& targets) {
    if (const char* wrong = targets.check()) rhi::refuse(VARNEL_RHI_HERE, "%s", wrong);
}

} // namespace varnel::render
