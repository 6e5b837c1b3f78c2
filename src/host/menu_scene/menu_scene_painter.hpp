#pragma once
// The menus' scene painter: draws one menus picture into an output (the 3D
// scene of the menus' pages under the menus' 2D layer) and tells the menus,
// through the car gate, whether the car they are about to show is on
// screen.
//
// Each picture reads the car plan of its frame's commands. A set for a
// plan is built on a task of the painter's own (the game opened again, the
// set read and staged for the GPU), collected without waiting, uploaded a
// budget a picture and then installed; until a set serves the plan the
// picture is the 2D layer alone over opaque black. In `waitMode` every
// build is waited for and uploaded within the picture that starts it, so
// those pictures repeat exactly. A set left for the turntable is kept as
// the spare, so that going back swaps it in without a build. Old sets and
// recorders are freed on tasks; destroying the painter waits for a build
// still running and frees everything in place.

#include "core/clock.hpp"
#include "core/outcome.hpp"
#include "flow/host_menu_services.hpp"
#include "host/menu_scene/car_body_entry.hpp"
#include "host/menu_scene/car_plan.hpp"
#include "host/menu_scene/menu_car_set.hpp"
#include "host/menu_scene/scene_constants.hpp"
#include "host/menu_scene/scene_draws.hpp"
#include "host/race/frame_sink.hpp"
#include "render/frame/frame_steps.hpp"
#include "render/frame/hud_layer.hpp"
#include "render/menu/menu_layer.hpp"
#include "render/menus/layer_record.hpp"
#include "rhi/device.hpp"
#include "sim/facts/frame_facts.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varnel::render {
class FrameRecorder;
class Dissolve;
class FrameTargetPool;
class MenuRecorder;
class StagedScene;
class TextureEncoder;
} // namespace varnel::render

namespace varnel::host {
struct MenuAssets;
}

namespace varnel::ui::menu::kit {
struct CallTrace;
}

namespace varnel::host::live {

// What the car gate answers: readiness 0 (not ready), 1 (the shown set
// covers the wanted plan) or 2 (the wanted plan's build failed), and per
// row -2 (not gated), -1 (not ready) or the model shown in the row.
struct MenuGate {
    std::int32_t readiness = 0;
    std::array<std::int32_t, 14> rows{};
};

// The set on screen as the gate sees it: its plan and bodies, and whether
// its recorder's work has caught up with nothing else being built.
struct ShownSet {
    const MenuCarPlan* plan = nullptr; // null: no set or no recorder
    std::span<const CarBodyEntry> bodies;
    bool settled = false; // the GPU caught up, no build running, nothing pending
};

MenuGate menuGateOf(const ShownSet& shown, const std::optional<MenuCarPlan>& wanted,
                    const std::optional<MenuCarPlan>& failedPlan);

class MenuScenePainter final : public MenuCarGate {
public:
    // The holder of the menu recorder is the caller's (it may replace the
    // recorder between pictures); the painter only reads it.
    using RecorderHolder = const std::unique_ptr<render::MenuRecorder>;
    // Answers the layer to draw; called at most once a picture.
    using LayerSource = std::function<const render::menu::MenuLayerResult&()>;

    MenuScenePainter(rhi::Device& device, const MenuAssets& assets, RecorderHolder& recorder, const core::Clock& clock,
                     std::int32_t threads, std::uint8_t antiAliasing, bool waitMode, MenuSceneConstants constants);
    ~MenuScenePainter() override;
    MenuScenePainter(const MenuScenePainter&) = delete;
    MenuScenePainter& operator=(const MenuScenePainter&) = delete;

    // 2 for a row of 14 or more or a row that is not gated; else 1 when the
    // row shows that car, 0 when not (a row not ready shows only car -1).
    std::int32_t carShown(std::int32_t row, std::int32_t car) const override;
    std::int32_t readiness() const override { return gate_.readiness; }

    // Draws the picture with its layer into the output and leaves the output
    // in `finalUse`; `fresh` goes to the menu recorder. The fence of the
    // picture's last list.
    core::Outcome<std::uint64_t> draw(const MenuScenePicture& picture, const render::menu::MenuLayerResult& layer,
                                      rhi::Texture& output, std::uint32_t finalUse, bool fresh);
    // The same with the layer asked of `layer` only when it is drawn.
    core::Outcome<std::uint64_t> drawFrom(const MenuScenePicture& picture, const LayerSource& layer,
                                          rhi::Texture& output, std::uint32_t finalUse, bool fresh);

    void setPartPlan(std::uint32_t maxParts, std::uint32_t commandsPerPart);
    void sharePool(std::shared_ptr<render::FrameTargetPool> pool);
    // Lets go of every car set before a race loads; returns at once, a
    // build still running is freed on a task when it ends.
    core::Outcome<core::Done> dropSets();
    // The next picture starts afresh: the scene's earlier pictures leave it
    // no history (a shot of a frame out of its run's order).
    void forgetHistory();
    void setTextureFiltering(bool on) { textureFiltering_ = on; }
    // The encoder is the caller's and may be null.
    void setTextureCompression(bool on, render::TextureEncoder* encoder) {
        textureCompression_ = on;
        encoder_ = encoder;
    }

    // The last 3D picture's figures, its stream's draw count and weight:
    // valid only while `lastFrameValid`.
    bool lastFrameValid() const { return lastFrameValid_; }
    const std::array<std::uint64_t, 6>& lastFrame() const { return lastFrame_; }
    std::uint64_t lastDraws() const { return lastDraws_; }
    std::uint64_t lastWeight() const { return lastWeight_; }

    std::uint32_t maxParts() const { return maxParts_; }
    std::uint32_t commandsPerPart() const { return commandsPerPart_; }
    const std::shared_ptr<render::FrameTargetPool>& pool() const { return pool_; }
    bool textureFiltering() const { return textureFiltering_; }
    bool textureCompression() const { return textureCompression_; }
    render::TextureEncoder* encoder() const { return encoder_; }
    bool waitMode() const { return waitMode_; }
    rhi::Device& device() const { return device_; }
    const MenuAssets& assets() const { return assets_; }
    const core::Clock& clock() const { return clock_; }
    std::int32_t threads() const { return threads_; }
    std::uint8_t antiAliasing() const { return antiAliasing_; }
    const MenuSceneConstants& constants() const { return constants_; }
    // The recorder the scene is drawn with; null until one could be made.
    const render::FrameRecorder* sceneRecorder() const { return recorder_.get(); }
    // A recorder over an empty scene for the size, with the part plan and
    // pool applied; null when none could be made (the cause is printed).
    std::unique_ptr<render::FrameRecorder> makeRecorder(std::uint32_t width, std::uint32_t height);
    void installRecorder(std::unique_ptr<render::FrameRecorder> recorder);

    // The set shown (null before the first install and after a drop), and
    // where the builds stand.
    const MenuCarSet* carSet() const { return set_.get(); }
    bool buildRunning() const { return running_.has_value(); }
    bool buildPending() const { return pending_.has_value(); }
    const MenuCarSet* spareSet() const { return spare_ ? spare_->set.get() : nullptr; }
    const std::optional<MenuCarPlan>& failedPlan() const { return failedPlan_; }
    std::int32_t cutTag() const { return cutTag_; }
    // Builds started so far.
    std::uint64_t buildsStarted() const { return buildsStarted_; }
    const MenuSceneDraws& draws() const { return draws_; }
    // The fence of the last dissolve laid over a picture (0 before any).
    std::uint64_t dissolveFence() const;
    const sim::ViewFacts& viewFacts() const { return *facts_; }

    // At most this much of a staged scene goes up in one picture.
    static constexpr std::uint64_t kUploadBudget = 8ull << 20;
    // Asked for the staging buffer of a set's scene.
    static constexpr std::uint64_t kStagingBytes = 128ull << 20;

    // The build task's value: the set and its scene staged for the GPU (none
    // when the painter had no recorder). Freeing it retires the staged scene
    // and then frees the set.
    struct Built {
        std::unique_ptr<MenuCarSet> set;
        std::unique_ptr<render::StagedScene> staged;
        Built();
        Built(Built&&) noexcept;
        Built& operator=(Built&&) noexcept;
        ~Built();
    };

    // What every build reads of the menus' assets, copied when the painter
    // is made, since a build may outlive the assets it started from: the
    // executable, the colours and the game's source (a game without one is
    // read in place and must outlive the painter).
    struct BuildSources;

private:
    struct RunningBuild {
        MenuCarPlan plan;
        std::future<core::Outcome<Built>> future;
        bool toSecond = false;
    };
    struct PendingBuild {
        MenuCarPlan plan;
        Built built;
        bool toSecond = false;
    };
    // Freed recorder first, then set.
    struct SpareScene {
        std::unique_ptr<MenuCarSet> set;
        std::unique_ptr<render::FrameRecorder> recorder;
        std::uint64_t fence = 0;
    };

    void startBuild(const MenuCarPlan& plan, std::uint32_t width, std::uint32_t height);
    core::Outcome<core::Done> collectBuild(bool wait);
    core::Outcome<core::Done> installBuild(bool wait, std::uint32_t width, std::uint32_t height);
    core::Outcome<core::Done> useSpare(const std::optional<MenuCarPlan>& plan);
    core::Outcome<core::Done> dropSpare();
    void retire(std::unique_ptr<MenuCarSet> set, std::unique_ptr<render::FrameRecorder> recorder);
    core::Outcome<core::Done> retireRecorder(std::unique_ptr<render::FrameRecorder> recorder, std::uint64_t fence);
    core::Outcome<core::Done> waitFence(std::uint64_t fence);
    void pruneTasks();
    void updateGate(const std::optional<MenuCarPlan>& wanted);
    std::optional<core::Outcome<std::uint64_t>> drawScene(const MenuScenePicture& picture,
                                                          const std::optional<MenuCarPlan>& wanted,
                                                          const LayerSource& layer, rhi::Texture& output,
                                                          std::uint32_t finalUse, bool fresh);
    bool refillDraws(const ui::menu::kit::CallTrace& trace);

    void applyPartPlan(render::FrameRecorder& recorder) const;

    core::Outcome<const render::menu::MenuLayerResult*> checkLayerWidth(const LayerSource& layer,
                                                                        const rhi::Texture& output) const;

    rhi::Device& device_;
    const MenuAssets& assets_;
    RecorderHolder& menuRecorder_;
    const core::Clock& clock_;
    std::int32_t threads_;
    bool waitMode_;
    std::uint8_t antiAliasing_;
    MenuSceneConstants constants_;
    std::unique_ptr<MenuCarSet> set_;
    std::unique_ptr<render::FrameRecorder> recorder_;
    std::unique_ptr<sim::ViewFacts> facts_;
    std::unique_ptr<sim::ViewFacts> secondFacts_;
    std::unique_ptr<render::Dissolve> dissolve_;
    MenuSceneDraws draws_;
    std::optional<std::uint32_t> lastMissingRow_;
    std::int32_t cutTag_ = 0;
    MenuGate gate_;
    PlanMemory planMemory_;
    std::optional<MenuCarPlan> failedPlan_;
    std::uint32_t maxParts_ = 1;
    std::uint32_t commandsPerPart_ = 400;
    bool textureFiltering_ = false;
    bool textureCompression_ = false;
    render::TextureEncoder* encoder_ = nullptr;
    std::array<std::uint64_t, 6> lastFrame_{};
    bool lastFrameValid_ = false;
    std::uint64_t lastDraws_ = 0;
    std::uint64_t lastWeight_ = 0;
    std::shared_ptr<render::FrameTargetPool> pool_;
    render::LayerBindings bindings_;
    render::MenuSceneFacts sceneFacts_; // the draws as the renderer takes them
    render::HudLayer emptyHud_;
    std::uint64_t buildsStarted_ = 0;
    std::shared_ptr<const BuildSources> sources_;
    std::optional<PendingBuild> pending_;
    std::optional<SpareScene> spare_;
    std::unique_ptr<render::FrameRecorder> secondRecorder_;
    std::vector<std::future<void>> tasks_;
    std::optional<RunningBuild> running_;
};

// The painter for a device and the menus' assets; `width` and `height` are
// the size the scene's first recorder is made for (0 makes none yet).
core::Outcome<std::unique_ptr<MenuScenePainter>> makeMenuScenePainter(rhi::Device& device, const MenuAssets& assets,
                                                                      MenuScenePainter::RecorderHolder& recorder,
                                                                      const core::Clock& clock, std::int32_t threads,
                                                                      std::uint8_t antiAliasing, bool waitMode,
                                                                      std::uint32_t width, std::uint32_t height);

} // namespace varnel::host::live
