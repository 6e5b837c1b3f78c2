#pragma once
// The frame recorder turns the command streams of frame building into
// submitted GPU work for one output: the scene through its executor, the
// passes after it in their order, a ring of frame slots with their fences,
// passes sized for the output (shared through a pool), for pictures and for
// the views of a split frame.

#include "core/clock.hpp"
#include "core/outcome.hpp"
#include "render/execute/executor.hpp"
#include "render/frame/frame_views.hpp"
#include "render/hud_pass/hud_pass.hpp"
#include "render/post/anti_aliasing.hpp"
#include "render/post/compose_pass.hpp"
#include "render/post/dof_pass.hpp"
#include "render/post/fade_pass.hpp"
#include "render/post/grade_pass.hpp"
#include "render/post/menu_over_pass.hpp"
#include "render/post/overlay_pass.hpp"
#include "render/targets/scene_targets.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace varnel::render {

struct SizedPasses {
    SizedPasses(rhi::Device& device, std::uint32_t width, std::uint32_t height, AntiAliasing kind,
                rhi::TemporalUpscaler* upscaler);
    rhi::Device& device;
    SceneTargets targets;
    std::unique_ptr<GradePass> gradePass;
    std::unique_ptr<DofPass> dofPass;
    std::unique_ptr<FadePass> fadePass;
    std::unique_ptr<AntiAliasingPass> antiAliasingPass;
    std::int64_t lastResolveNs = -1;
    std::shared_ptr<rhi::Texture> hudTarget;
    // Where hudTarget holds more than zeros, when known.
    HudTargetState hudState;
    std::unique_ptr<ComposePass> composePass;
    std::shared_ptr<rhi::Texture> overlayTarget;
    std::unique_ptr<OverlayPass> overlayPass;
    std::uint64_t ownerSerial = 0;

    std::uint32_t width() const { return targets.width; }
    std::uint32_t height() const { return targets.height; }
};

class FrameTargetPool {
public:
    std::shared_ptr<SizedPasses> take(std::uint32_t width, std::uint32_t height, AntiAliasing kind,
                                      rhi::TemporalUpscaler* upscaler);
    void put(std::uint32_t width, std::uint32_t height, AntiAliasing kind, rhi::TemporalUpscaler* upscaler,
             const std::shared_ptr<SizedPasses>& passes);
    std::size_t entries();

private:
    using Key = std::tuple<std::uint32_t, std::uint32_t, AntiAliasing, rhi::TemporalUpscaler*>;
    std::mutex mutex_;
    std::map<Key, std::weak_ptr<SizedPasses>> entries_;
};

std::shared_ptr<FrameTargetPool> makeFrameTargetPool();

struct FrameStats {
    std::uint64_t cpuFrameNs = 0;
    std::uint64_t cpuSceneNs = 0;
    std::uint64_t cpuResolveNs = 0;
    std::uint64_t cpuHudNs = 0;
    std::uint64_t cpuComposeNs = 0;
    std::uint64_t firstFence = 0;
};

struct TargetReadback {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> colour, motion, reactive, hud;
    bool targetsValid = false;
};

class FrameRecorder {
public:
    FrameRecorder(rhi::Device& device, const Scene& scene, std::span<const assets::RgbaSheet> sheetPictures,
                  std::uint32_t width, std::uint32_t height, const core::Clock& clock, AntiAliasing asked,
                  std::uint32_t frameSlots, std::shared_ptr<FrameTargetPool> pool);
    ~FrameRecorder();
    FrameRecorder(FrameRecorder&&) noexcept;
    FrameRecorder& operator=(FrameRecorder&&) noexcept;

    core::Outcome<std::uint64_t> recordView(const CommandStream& stream, rhi::Texture& output, rhi::Use finalUse);
    core::Outcome<std::uint64_t> recordPicture(const CommandStream& stream, rhi::Texture& picture, rhi::Use finalUse);
    core::Outcome<std::uint64_t> recordBlank(rhi::Texture& output, rhi::Use finalUse);
    // A frame of one view or the two views of a split frame.
    core::Outcome<std::uint64_t> record(const FrameViews& frame, rhi::Texture& output, rhi::Use finalUse);

    void setScene(StagedScene& staged);
    void dropScene();
    // Upload steps without a budget, waiting between them, until the scene is
    // up or `steps` + 1 have run (-1: until it is up).
    void uploadStagedScene(StagedScene& staged, std::int32_t steps);
    void uploadStagedStep(StagedScene& staged, std::uint64_t budget);
    // The executor's ray-traced world, skin pass and debug view.
    void enableRayTracing(const Scene& scene, const RtOptions& options, std::shared_ptr<const RtGeometryTable> table);
    bool stepRayTraceFinish(StagedScene& staged, double budgetMs);
    // The pass that skins the character on the GPU; null: the processor does.
    void useCharacterSkin(CharacterSkinPass* pass);
    // The last lighting bake's figures; null without a ray-traced world.
    const RtBakeFigures* rtBakeReport() const;
    void setRtDebug(std::uint8_t mode, std::vector<std::uint32_t> palette);
    std::shared_ptr<rhi::Texture> rtDebugPicture() const;
    void setHudSheets(std::shared_ptr<const HudSheets> sheets);
    void resize(std::uint32_t width, std::uint32_t height);
    void sizeViews(std::span<const ViewRect> rects);
    void shareTargets(std::shared_ptr<FrameTargetPool> pool);
    std::shared_ptr<const HudSheets> makeHudSheets(std::span<const assets::RgbaSheet> pictures);

    void setPartPlan(std::uint32_t maxParts, std::uint32_t commandsPerPart);
    void setPictureSeconds(float seconds);
    void forgetHistory();
    void prepareAntiAliasing();
    AntiAliasing antiAliasing() const;
    const std::string& antiAliasingNote() const;
    std::uint32_t outputWidth() const;
    std::uint32_t outputHeight() const;
    const FrameStats& lastFrameStats() const;
    bool gpuCaughtUp() const;
    std::size_t frameSlotCount() const;
    std::uint64_t pipelineCount() const;
    bool shaderStencilRef() const;
    std::uint64_t gpuMipLevels() const;
    std::uint64_t serial() const;
    std::uint64_t frameCount() const;
    TargetReadback readBackTargets();
    // The same into `into`, whose vectors keep their storage from call to call.
    void readBackTargets(TargetReadback& into);
    core::Outcome<core::Done> noteGpuDone();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The hook told whenever a recorder falls back to the own TAA.
void setUpscalerFallbackHook(void (*hook)(const std::string& note));

} // namespace varnel::render
