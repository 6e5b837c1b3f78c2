// The flow of screens in a window: the game from its logo, with the menus'
// sound, the flow's data, two recorders over empty scenes (the flow's scenes
// arrive with its loads), the demo and the player's stages, the screens'
// pictures and the flow lead with every flow screen; then the main loop and
// the flow's summary.

#include "config/disc_location.hpp"
#include "core/number_text.hpp"
#include "flow/flow_lead.hpp"
#include "flow/screen_data.hpp"
#include "host/live/problem_dialog.hpp"
#include "host/live/recorder_scene_gpu.hpp"
#include "host/live/runs/fail_run.hpp"
#include "host/live/runs/flow_shots.hpp"
#include "host/live/screens/screen_pictures.hpp"
#include "host/live/windowed_parts.hpp"
#include "host/menu_scene/menu_scene_painter.hpp"
#include "host/menu_sound/menu_sound_loading.hpp"
#include "host/race/demo_stage.hpp"
#include "host/race/player_stage.hpp"
#include "host/race/setup/race_load.hpp"
#include "host/race/setup/race_openers.hpp"
#include "host/race/setup/race_start_words.hpp"
#include "render/execute/executor.hpp"
#include "render/menus/menu_recorder.hpp"
#include "ui/cinematic/cinematic_plan.hpp"
#include "ui/cinematic/cinematic_stage.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <utility>

namespace varnel::host::live {

namespace {

class FlowRun {
public:
    explicit FlowRun(const RaceOptions& options) : problems_(playedByHand(options)), window_(options) {}

    ~FlowRun() {
        // The menus' load first: its worker gives up while the rest goes down.
        if (menuLoader_) menuLoader_->requestStop();
        stopDrawing(window_);
        // The menus' scene lets go of its sets first, so that its end waits
        // for one build at most, before the menus' data it reads goes.
        if (screenPictures_ != nullptr) screenPictures_->setMenuPainter(nullptr);
        if (menuPainter_) {
            if (const auto dropped = menuPainter_->dropSets(); !dropped.ok)
                std::fprintf(stderr, "menus: %s\n", dropped.error.c_str());
            menuPainter_.reset();
        }
        if (window_.flowSound != nullptr) window_.flowSound->sink = nullptr;
        if (menuSound_) menuSound_->setSink(nullptr);
        window_.soundDevice.reset();
    }

    FlowRun(const FlowRun&) = delete;
    FlowRun& operator=(const FlowRun&) = delete;

    std::int32_t setUp() {
        // The launch splash: at 1 % once the menus' sound is in, to 40 %
        // through the flow's data, 97 % with the device and 99 % with the
        // cinematic; the presentation closes it.
        const OpeningStep steps[] = {{[this] { return openWindow(window_); }},
                                     {[this] { return startMenus(); }, 0.01f},
                                     {[this] { return loadFlow(); }},
                                     {[this] { return prepareScene(); }, 0.97f},
                                     {[this] { return prepareCinematic(); }, 0.99f},
                                     {[this] { return openPresentation(); }},
                                     {[this] { return makeStages(); }}};
        return openAndPlay(window_, steps, [this] { return play(); });
    }

private:
    using Step = WindowedStep;
    using Count = unsigned long long;

    // The menus' sound: the screens' banks, the team voices and the music
    // player's banks. The logo and the title play through it.
    Step startMenus() {
        const auto t0 = std::chrono::steady_clock::now();
        auto sound = loadMenuSound(discLocation(window_.options));
        if (!sound.ok) return Step::passOn(sound);
        menuSound_ = std::move(sound.value);
        std::printf("menus' sound: the banks and the music from the disc in %.3f s\n", secondsSince(t0));
        if (!menuSound_->musicPlayerNotice().empty())
            std::printf("menus' sound: without the music player's sounds (%s)\n",
                        menuSound_->musicPlayerNotice().c_str());
        // The menus' loader: its load starts at the menus' entry. The gate
        // maker runs on the loop thread once the load is there.
        const std::string career = window_.flowRecording ? window_.flowRecording->careerPath : std::string();
        menuLoader_ = std::make_unique<MenuLoader>(
            window_.options, discLocation(window_.options), career, menuSound_.get(),
            [this](MenuSetup& setup) -> core::Outcome<const MenuCarGate*> {
                const assets::MenuPictures& pictures = setup.assets->pictures;
                std::printf("menus: %zu sprites, %zu fonts and the tables from the disc in %.3f s (the worker's own "
                            "load, started at the menus' entry; the entry waited %.3f s for it); the career is %s\n",
                            pictures.menuSprites.size(), pictures.fonts.size(), menuLoader_->workSeconds(),
                            menuLoader_->waitSeconds(), setup.careerText.c_str());
                if (screenPictures_ == nullptr) return nullptr;
                // The menus' pictures get a recorder of their own; one that
                // came before goes once the screen pictures no longer hold it.
                auto recorder = render::makeMenuRecorder(*window_.gpu.device, pictures.pictures, 1);
                screenPictures_->setMenuRecorder(recorder.get());
                screenPictures_->setModeBand(setup.assets->modePack.get());
                screenPictures_->setEndingSheets(setup.assets->endingPages.get());
                // The menus' 3D scene: in a run nobody plays (or one that
                // records its flow) every picture holds for its scene's build.
                const RaceOptions& options = window_.options;
                const bool played = window_.byHand && options.recordFlow.empty();
                const rhi::Swapchain& swapchain = *window_.swapchain;
                auto painter = makeMenuScenePainter(
                    *window_.gpu.device, *setup.assets, menuRecorder_, window_.clock,
                    std::max<std::int32_t>(1, static_cast<std::int32_t>(window_.runOptions.threads / 2)),
                    static_cast<std::uint8_t>(window_.gpu.asked), !played, swapchain.width(), swapchain.height());
                if (!painter.ok) return core::Outcome<const MenuCarGate*>::passOn(painter);
                MenuScenePainter& p = *painter.value;
                p.setTextureFiltering(options.textureFiltering);
                p.setTextureCompression(options.textureCompression, window_.textureEncoder.get());
                p.setPartPlan(options.sceneParts.value_or(3), options.scenePartWeight);
                p.sharePool(targetPool_);
                screenPictures_->setMenuPainter(&p);
                // The old painter goes after the new one is in place, and
                // before the recorder it drew with.
                std::swap(menuPainter_, painter.value);
                painter.value.reset();
                menuRecorder_ = std::move(recorder);
                return played ? menuPainter_.get() : nullptr;
            });
        return core::Done{};
    }

    // The flow's data at its start: no race.
    Step loadFlow() {
        const std::string disc = discLocation(window_.options);
        const std::int64_t t0 = window_.clock.now();
        auto data = host::loadFlow(window_.runOptions, disc, window_.clock, launchProgress(window_, 0.01f, 0.4f));
        if (!data.ok) return Step::passOn(data);
        flowData_.emplace(std::move(data.value));
        std::printf("flow: the screens' data and the default race's HUD art in %.3f s (no race, no demo and no menus' "
                    "data at the start: each loads behind its own wait, as the game's does)\n",
                    static_cast<double>(window_.clock.now() - t0) / 1e9);
        return core::Done{};
    }

    // The device, the swap chain and the flow's two recorders over empty
    // scenes, sharing the run's target pool.
    Step prepareScene() {
        const auto t0 = std::chrono::steady_clock::now();
        RecorderScene drawn;
        drawn.scene = &firstScene_;
        drawn.sheets = flowData_->hud.pictures;
        drawn.pool = targetPool_;
        const Step opened = openDeviceAndSwapchain(window_, drawn, DeviceOpening{});
        if (!opened.ok) return opened;
        const rhi::Swapchain& swapchain = *window_.swapchain;
        secondRecorder_ = std::make_unique<render::FrameRecorder>(*window_.gpu.device, secondScene_, drawn.sheets,
                                                                  swapchain.width(), swapchain.height(), window_.clock,
                                                                  window_.gpu.asked, 2, targetPool_);
        secondRecorder_->setPartPlan(window_.options.sceneParts.value_or(3), window_.options.scenePartWeight);
        printDeviceLines(window_, t0);
        return core::Done{};
    }

    Step openPresentation() {
        PresentationParts sound;
        sound.flowMixer = flowData_->musicMixer.get();
        sound.menuSound = menuSound_.get();
        sound.second = secondRecorder_.get();
        sound.cinematic = &cinematic_->pictures->recorder();
        return live::openPresentation(window_, sound, withFlowSave(pictureHook(window_)));
    }

    // The picture hook with, while the flow is recorded, its periodic save after it.
    std::function<void(std::uint64_t)> withFlowSave(std::function<void(std::uint64_t)> stage) {
        if (!window_.flowRecording->recording) return stage;
        return [this, stage = std::move(stage), warned = false](std::uint64_t pictures) mutable {
            if (stage) stage(pictures);
            if (!flowLead_) return;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            saveFlowIfDue(*window_.flowRecording, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(),
                          flowLead_->flow.tickCount, warned);
        };
    }

    Step makeStages() {
        const RaceOptions& options = window_.options;
        const bool byHand = window_.byHand;
        const std::string disc = discLocation(options);
        const bool background = byHand && options.recordFlow.empty();
        demoGpu_.emplace(*window_.gpu.device, *secondRecorder_, false, 0);
        demoStage_ = std::make_unique<DemoStage>(flowData_->firstDemo, flowData_->demoRotation, window_.runOptions,
                                                 disc, window_.ring.get(), &window_.clock, &*demoGpu_, background);
        raceGpu_.emplace(*window_.gpu.device, *window_.gpu.recorder, true, sheetPicturesKey(flowData_->hud.pictures));
        PlayerStage::Parts player;
        player.musicWord = &musicWord_;
        player.options = window_.runOptions;
        player.options.threads = options.threads;
        player.disc = disc;
        player.controlsChoice = handPlayedVibration(options);
        player.rumble = byHand && options.rumble ? &window_.rumbleRelay : nullptr;
        player.ring = window_.ring.get();
        player.recordPath = window_.targets.record;
        player.lastRacePath = window_.targets.lastRace;
        player.clock = &window_.clock;
        player.gpu = &*raceGpu_;
        player.interactive = background;
        playerStage_ = std::make_unique<PlayerStage>(std::move(player));
        ScreenPictures** pictures = &screenPicturesRaw_;
        raceHooks_ = std::make_unique<RaceLoadHooks>(
            playerStage_.get(), RaceLoadHooks::Hooks{[this] {
                                                         // No race loads beside a menus' car set.
                                                         if (!menuPainter_)
                                                             return core::Outcome<core::Done>(core::Done{});
                                                         return menuPainter_->dropSets();
                                                     },
                                                     [pictures] {
                                                         if (*pictures != nullptr) (*pictures)->releaseGpuObjects();
                                                     }});
        // The settings menu's changes that reach the menus' scene (its next
        // builds) and the player's races.
        PlayerStage* stage = playerStage_.get();
        window_.windowHost->graphicsHook = [this, stage](GraphicsChoice choice, bool on) {
            if (menuPainter_) {
                if (choice == GraphicsChoice::textureFiltering) menuPainter_->setTextureFiltering(on);
                if (choice == GraphicsChoice::textureCompression)
                    menuPainter_->setTextureCompression(on, window_.textureEncoder.get());
            }
            if (stage == nullptr) return false;
            stage->updateGraphics(static_cast<std::uint32_t>(choice), on);
            return true;
        };
        window_.windowHost->raceSwitchHook = [this](bool on) {
            // A recording that records notes that its races can no longer be
            // reproduced from its start.
            FlowRecording* recording =
                window_.flowRecording && window_.flowRecording->recording ? window_.flowRecording.get() : nullptr;
            return changeExtraChaseCamera(on, flowLead_ ? flowLead_->flow.tickCount : 0, recording, playerStage_.get());
        };

        screenDrawer_.emplace(*screenPictures_, *window_.presenter, rhi::UsePresent);

        const load::ScreensData& screens = flowData_->screens;
        logoPoints_ = logoPointRows(screens.logo);
        logoConstants_ = logoConstants(screens.logo);
        titleData_ = titleData(screens.title);
        FlowParts parts;
        parts.logoPoints = &logoPoints_;
        parts.logoConstants = &logoConstants_;
        parts.title = &titleData_;
        parts.randomSeed = flowData_->libraryRandom;
        parts.pressStartAt = options.pressStartAt;
        if (!parts.pressStartAt && options.browse) parts.pressStartAt = 0;
        parts.loadingWords = loadingData(screens.loadingScreen);
        parts.demo = demoStage_.get();
        parts.playerRaces = raceHooks_.get();
        parts.musicWord = &musicWord_;
        parts.presses = options.presses;
        parts.menus = menuLoader_.get();
        parts.pollMenus = byHand && options.recordFlow.empty();
        parts.problems = &problems_;
        if (window_.flowRecording->playing) parts.playedTrack = &window_.flowRecording->played;
        if (window_.flowRecording->recording) parts.recordedTrack = window_.flowRecording.get();
        parts.screenSound = menuSound_.get();
        parts.cinematicSource = cinematic_->stage.get();
        parts.cinematicRun = [state = &cinematic_->state]() -> std::unique_ptr<CinematicRun> {
            return std::make_unique<CinematicPlanRun>(*state);
        };
        parts.cinematicMusic = flowData_->music.get();
        auto lead = makeFlow(parts);
        if (!lead.ok) return Step::passOn(lead);
        flowLead_ = std::move(lead.value);
        leadIn_ = &flowLead_->leadIn;
        return core::Done{};
    }

    // The flow's 2D pictures (logo, title, loading waits, cinematic and
    // menus) and the cinematic after the logo: its plan read now (a disc
    // without a usable cinematic fails the run), its scene's load started
    // in the background at once (in the foreground for a run nobody plays
    // or one that records its flow). The stage is the logo's, the title's
    // and the loading wait's source, and the screen pictures draw its
    // frames through its pictures.
    Step prepareCinematic() {
        auto art = ScreenPictures::loadArt(*window_.gpu.device, flowData_->screens);
        if (!art.ok) return Step::passOn(art);
        screenPictures_ = std::move(art.value);
        screenPicturesRaw_ = screenPictures_.get();
        const RaceOptions& options = window_.options;
        const rhi::Swapchain& swapchain = *window_.swapchain;
        const bool background = window_.byHand && options.recordFlow.empty();
        auto started = startCinematic(*window_.gpu.device, discLocation(options), flowData_->hud.pictures,
                                      raceRenderSettings(window_.runOptions), window_.runOptions.threads,
                                      swapchain.width(), swapchain.height(), window_.clock, background,
                                      options.characterSkin, window_.gpu.asked, window_.textureEncoder.get());
        if (!started.ok) return Step::passOn(started);
        cinematic_.emplace(std::move(started.value));
        render::FrameRecorder& recorder = cinematic_->pictures->recorder();
        recorder.setPartPlan(options.sceneParts.value_or(3), options.scenePartWeight);
        recorder.shareTargets(targetPool_);
        screenPictures_->setCinematic(cinematic_->pictures.get());
        return core::Done{};
    }

    static core::Outcome<std::unique_ptr<FlowLead>> makeFlow(const FlowParts& parts) {
        using Made = core::Outcome<std::unique_ptr<FlowLead>>;
        if (parts.playerRaces != nullptr) {
            if (!parts.loadingWords || parts.demo == nullptr)
                return Made::failure("flow: the player's races need the \"Now Loading\" wait (its words and the demo "
                                     "source it is built over): a choice and a retire load a race behind it");
            if (parts.musicWord == nullptr)
                return Made::failure("flow: the player's races need the game's music word: the pause writes it and a "
                                     "restart starts from it");
            if (parts.menus == nullptr)
                return Made::failure("flow: the player's races need the game's menus: they choose the race and give "
                                     "it its pause and its results");
        }
        return std::make_unique<FlowLead>(parts);
    }

    std::int32_t play() {
        const RaceOptions& options = window_.options;
        const auto armed = armOverlayStep(
            window_, [this] { return leadIn_->flow->tickCount; }, "flow",
            [this] { return flowLead_->flow.kind == ScreenKind::loadingWait; });
        if (!armed.ok) return failRun(armed.error);
        LoopParts parts = windowedLoopParts(window_);
        parts.leadIn = leadIn_;
        if (screenDrawer_) parts.screens = &*screenDrawer_;
        parts.flowEnd = window_.flowRecording->endTick(options.flowShots);
        if (!options.flowShots.empty()) {
            flowShots_.emplace(*window_.presenter, *window_.gpu.device, options.flowShots, options.out,
                               [this] { return flowLead_->flow.tickCount; });
            parts.pacer = &*flowShots_;
        }
        // The menus' sound mixes on a job of its own: its last tick is done
        // before the next screen's sound fills the ring.
        if (menuSound_) parts.screenChanged = [sound = menuSound_.get()] { sound->waitTick(); };
        std::string logFailure;
        const auto ran = runWindowedLoop(window_, parts, logFailure);
        return summarize(ran, logFailure);
    }

    std::int32_t summarize(const core::Outcome<LoopSummary>& ran, const std::string& logFailure) {
        PlayerStage& player = *playerStage_;
        player.closeRace();
        RaceStage* stage = player.stage();
        const std::uint64_t ticks = stage != nullptr ? stage->ticks() : 0;
        const std::uint64_t hash = stage != nullptr ? stage->replayHash() : 0;
        const std::string flowCheck = endOfFlowCheck(*window_.flowRecording, flowLead_->leadIn, problems_.reported);
        if (!ran.ok) return failRun(ran.error);
        // In the flow the loop's end text is the flow's failure, or the
        // departure of a played flow from its recording.
        if (!ran.value.endText.empty()) return failRun(ran.value.endText);
        if (!flowCheck.empty()) return failRun(flowCheck);
        for (const std::string& path : player.savedPaths()) std::printf("recorded a race to %s\n", path.c_str());
        for (const std::string& warning : player.warnings()) std::fprintf(stderr, "warning: %s\n", warning.c_str());
        if (!player.recordError().empty()) return failRun("the recording: " + player.recordError());

        const LoopSummary& loop = ran.value;
        const flow::ScreenFlow& screens = flowLead_->flow;
        std::printf("the player's race in place: %llu ticks, replay hash %s; %u races recorded; the flow ended in %s\n",
                    static_cast<Count>(ticks), core::hex16(hash).c_str(), player.recordingCount(),
                    flow::summaryName(screens.kind));
        if (stage != nullptr && stage->mixer() != nullptr) {
            stage->waitIdle();
            std::printf("%s\n", stage->mixer()->runLine().c_str());
        }
        std::printf("flow: %llu ticks, %llu of them the race's\n", static_cast<Count>(screens.tickCount),
                    static_cast<Count>(flowLead_->leadIn.raceTicks()));
        // The cinematic's music: its events and what its mixer sent the device.
        if (flowData_->musicMixer) std::printf("%s\n", flowData_->musicMixer->flowSoundReport().c_str());
        if (screenPictures_ != nullptr)
            if (const render::ModeBand* band = screenPictures_->modeBand(); band != nullptr && band->written > 0)
                std::printf("menus: %s\n", render::menusStats(*band).c_str());
        const std::int32_t code = printRunLines(window_, loop, ticks, hash, logFailure);
        if (code == 0 && flowShots_)
            if (const std::string shots = flowShots_->endText(); !shots.empty()) return failRun(shots);
        return code;
    }

    // Before the window's parts: what the first recorder draws and the
    // menus' sound, which outlive the device.
    DialogProblemSink problems_; // counts the races given up for want of memory
    std::optional<FlowData> flowData_;
    std::unique_ptr<MenuSound> menuSound_;
    render::Scene firstScene_ = render::makeEmptyScene();
    render::Scene secondScene_ = render::makeEmptyScene();
    WindowedParts window_;
    // After them: what holds the device's objects or draws on the device,
    // and what the flow lead holds.
    std::shared_ptr<render::FrameTargetPool> targetPool_ = std::make_shared<render::FrameTargetPool>();
    std::unique_ptr<render::FrameRecorder> secondRecorder_;
    LeadIn* leadIn_ = nullptr; // the flow lead's
    std::optional<RecorderSceneGpu> demoGpu_;
    std::optional<RecorderSceneGpu> raceGpu_;
    std::unique_ptr<DemoStage> demoStage_;
    std::int32_t musicWord_ = -1;
    std::unique_ptr<PlayerStage> playerStage_;
    std::unique_ptr<RaceLoadHooks> raceHooks_;
    std::unique_ptr<render::MenuRecorder> menuRecorder_; // the menus', once they arrive; outlives the pictures
    std::unique_ptr<MenuScenePainter> menuPainter_;      // the menus' 3D scene, drawn with that recorder
    std::unique_ptr<ScreenPictures> screenPictures_;
    ScreenPictures* screenPicturesRaw_ = nullptr;
    std::optional<ScreenPicturesDrawer> screenDrawer_;
    std::vector<LogoPointRow> logoPoints_;
    LogoConstants logoConstants_;
    TitleData titleData_;
    std::unique_ptr<MenuLoader> menuLoader_;
    std::optional<CinematicLive> cinematic_; // its stage goes before the pictures it borrows
    std::unique_ptr<FlowLead> flowLead_;
    std::optional<FlowShotPacer> flowShots_; // --flow-shots, in front of the presenter
};

} // namespace

std::int32_t runFlow(const RaceOptions& options) {
    FlowRun run(options);
    return run.setUp();
}

} // namespace varnel::host::live
