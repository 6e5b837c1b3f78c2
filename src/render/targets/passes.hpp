#pragma once
// The passes after the scene as the frame recorder calls them: the HUD
// target and sheets, the HUD and overlay passes, grade, depth of field and
// fade, the temporal resolve with its history and the compose.
//
// Least versions; their owner (the render passes) fills them in. Here the
// HUD sheets keep their pictures, the TAA pass owns its two RGBA16F
// outputs, and every pass records nothing and succeeds.

#include "core/outcome.hpp"
#include "render/frame/command_stream.hpp"
#include "render/targets/scene_targets.hpp"
#include "rhi/device.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace varnel::render {

enum class AntiAliasing : std::uint8_t { taa = 0, dlaa = 1, fsr = 2 };

// One RGBA8 picture of the HUD's sheets (rows from the top, red first).
struct SheetPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

struct HudSheets {
    std::vector<SheetPicture> pictures;
    // Hands the sheets' textures to the device's retire list.
    void retire(rhi::Device& device, std::uint64_t fence);
};

std::shared_ptr<HudSheets> makeHudSheets(rhi::Device& device, std::span<const SheetPicture> pictures);
// An RGBA8 target named "hud".
std::shared_ptr<rhi::Texture> makeHudTarget(rhi::Device& device, std::uint32_t width, std::uint32_t height);

class HudPass {
public:
    HudPass(rhi::Device& device, std::shared_ptr<HudSheets> sheets, std::uint32_t slots);
    void setSheets(std::shared_ptr<HudSheets> sheets) { sheets_ = std::move(sheets); }
    core::Outcome<core::Done> record(rhi::CommandList& list, rhi::Texture& target, const HudLayer& layer,
                                     std::uint32_t slot);

private:
    std::shared_ptr<HudSheets> sheets_;
};

struct TaaHistory {
    std::uint32_t valid = 0;
    std::uint32_t current = 0; // which of the two outputs holds the history
    std::uint64_t frames = 0;
};

struct ResolvePlan {
    TaaHistory next;
    std::uint32_t output = 0;
};

struct ResolveInputs {
    ResolvePlan plan;
    float seconds = 0.0f;
    Matrix16 clipSteady{};
    bool flag = false;
};

ResolvePlan planResolve(const CommandStream& stream, const TaaHistory& history, float low, float high);

class AntiAliasingPass {
public:
    virtual ~AntiAliasingPass() = default;
    virtual core::Outcome<core::Done> resolve(rhi::CommandList& list, const ResolveInputs& inputs) = 0;
    virtual rhi::Texture* output(const ResolvePlan& plan) = 0;
    virtual std::array<rhi::Texture*, 2> outputs() = 0;
    virtual bool needsPreparation() const { return false; }
    virtual void prepare(rhi::CommandList&) {}
    virtual bool failed() const { return false; }
    virtual const std::string& failure() const;
};

// The own temporal anti-aliasing: two RGBA16F outputs, one the history.
class TaaPass final : public AntiAliasingPass {
public:
    TaaPass(rhi::Device& device, const SceneTargets& targets);
    core::Outcome<core::Done> resolve(rhi::CommandList& list, const ResolveInputs& inputs) override;
    rhi::Texture* output(const ResolvePlan& plan) override { return outputs_[plan.output & 1].get(); }
    std::array<rhi::Texture*, 2> outputs() override { return {outputs_[0].get(), outputs_[1].get()}; }

private:
    std::array<std::shared_ptr<rhi::Texture>, 2> outputs_;
};

std::unique_ptr<AntiAliasingPass> makeAntiAliasingPass(rhi::Device& device, const SceneTargets& targets,
                                                       AntiAliasing kind, rhi::TemporalUpscaler* upscaler);

class GradePass {
public:
    GradePass(rhi::Device&, const SceneTargets&) {}
    core::Outcome<core::Done> record(rhi::CommandList&, const ColourGrade&) { return core::Done{}; }
};

class DofPass {
public:
    DofPass(rhi::Device&, const SceneTargets&) {}
    core::Outcome<core::Done> record(rhi::CommandList&, const DepthOfFieldPlanes&) { return core::Done{}; }
};

class FadePass {
public:
    FadePass(rhi::Device&, const SceneTargets&) {}
    core::Outcome<core::Done> record(rhi::CommandList&, const std::array<Float4, 2>&) { return core::Done{}; }
};

class OverlayPass {
public:
    OverlayPass(rhi::Device&, const SceneTargets&, std::shared_ptr<rhi::Texture>) {}
    core::Outcome<core::Done> record(rhi::CommandList&) { return core::Done{}; }
};

class ComposePass {
public:
    ComposePass(rhi::Device&, std::array<rhi::Texture*, 2>, std::shared_ptr<rhi::Texture>) {}
    core::Outcome<core::Done> recordWhole(rhi::CommandList&, rhi::Texture&, rhi::Texture&) { return core::Done{}; }
    core::Outcome<core::Done> recordView(rhi::CommandList&, rhi::Texture&, rhi::Texture&, std::uint32_t, std::uint32_t,
                                         std::uint8_t) {
        return core::Done{};
    }
};

} // namespace varnel::render
