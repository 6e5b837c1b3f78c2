#include "render/targets/passes.hpp"

namespace varnel::render {

void HudSheets::retire(rhi::Device&, std::uint64_t) {}

std::shared_ptr<HudSheets> makeHudSheets(rhi::Device&, std::span<const SheetPicture> pictures) {
    auto sheets = std::make_shared<HudSheets>();
    sheets->pictures.assign(pictures.begin(), pictures.end());
    return sheets;
}

std::shared_ptr<rhi::Texture> makeHudTarget(rhi::Device& device, std::uint32_t width, std::uint32_t height) {
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = width;
    d.height = height;
    d.usage = rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseCopySource;
    d.initialUse = rhi::UseRenderTarget;
    d.name = "hud";
    return device.createTexture(d);
}

HudPass::HudPass(rhi::Device&, std::shared_ptr<HudSheets> sheets, std::uint32_t) : sheets_(std::move(sheets)) {}

core::Outcome<core::Done> HudPass::record(rhi::CommandList&, rhi::Texture&, const HudLayer&, std::uint32_t) {
    return core::Done{};
}

ResolvePlan planResolve(const CommandStream&, const TaaHistory& history, float, float) {
    ResolvePlan plan;
    plan.output = history.current ^ 1u;
    plan.next.valid = 1;
    plan.next.current = plan.output;
    plan.next.frames = history.frames + 1;
    return plan;
}

const std::string& AntiAliasingPass::failure() const {
    static const std::string none;
    return none;
}

TaaPass::TaaPass(rhi::Device& device, const SceneTargets& targets) {
    for (std::shared_ptr<rhi::Texture>& out : outputs_) {
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA16F;
        d.width = targets.width;
        d.height = targets.height;
        d.usage = rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseStorage;
        d.initialUse = rhi::UseShaderRead;
        d.name = "taa output";
        out = device.createTexture(d);
    }
}

core::Outcome<core::Done> TaaPass::resolve(rhi::CommandList&, const ResolveInputs&) { return core::Done{}; }

std::unique_ptr<AntiAliasingPass> makeAntiAliasingPass(rhi::Device& device, const SceneTargets& targets, AntiAliasing,
                                                       rhi::TemporalUpscaler*) {
    return std::make_unique<TaaPass>(device, targets);
}

} // namespace varnel::render
