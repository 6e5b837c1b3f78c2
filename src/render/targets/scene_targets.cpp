#include "render/targets/scene_targets.hpp"

namespace varnel::render {

SceneTargets makeSceneTargets(rhi::Device& device, std::uint32_t width, std::uint32_t height) {
    SceneTargets t;
    t.width = width;
    t.height = height;
    const auto make = [&](rhi::Format format, const char* name, bool depth) {
        rhi::TextureDesc d;
        d.format = format;
        d.width = width;
        d.height = height;
        d.mips = 1;
        d.usage = (depth ? rhi::UseDepthWrite : rhi::UseRenderTarget) | rhi::UseShaderRead | rhi::UseCopySource;
        d.initialUse = depth ? rhi::UseDepthWrite : rhi::UseRenderTarget;
        d.name = name;
        if (format == rhi::Format::RGBA16F) d.clearColour[3] = 1.0f;
        d.clearDepth = 0.0f;
        d.clearStencil = 128;
        return device.createTexture(d);
    };
    t.colour = make(rhi::Format::RGBA16F, "scene colour", false);
    t.motion = make(rhi::Format::RG16F, "motion vectors", false);
    t.reactive = make(rhi::Format::R8, "reactive mask", false);
    t.depth = make(rhi::Format::D32S8, "scene depth", true);
    return t;
}

std::string SceneTargets::check() const {
    const rhi::Texture* all[4] = {colour.get(), motion.get(), reactive.get(), depth.get()};
    for (const rhi::Texture* t : all) {
        if (t == nullptr) return "the scene targets are incomplete";
        if (t->desc().width != width || t->desc().height != height) return "the scene targets differ in size";
    }
    return {};
}

} // namespace varnel::render
