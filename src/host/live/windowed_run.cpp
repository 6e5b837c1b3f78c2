// The windowed run: the game in an SDL window on the graphics device, or one
// race in a window when the command line names one. It opens the window,
// the device, the swap chain and the frame recorders, the presenter, the
// sound device, the frame log, the drawing sink and the window host, plays
// the main loop until the run ends, and prints the run's summary.

#include "host/live/windowed_run.hpp"
#include "config/disc_location.hpp"
#include "core/files.hpp"
#include "core/number_text.hpp"
#include "flow/flow_lead.hpp"
#include "flow/screen_data.hpp"
#include "host/live/problem_dialog.hpp"
#include "host/live/recorder_scene_gpu.hpp"
#include "host/live/runs.hpp"
#include "host/live/runs/device_run.hpp"
#include "host/live/runs/fail_run.hpp"
#include "host/live/runs/frame_log_file.hpp"
#include "host/live/runs/frame_sinks.hpp"
#include "host/live/runs/run_guard.hpp"
#include "host/live/screens/screen_pictures.hpp"
#include "host/live/update_check.hpp"
#include "host/live/window/pacing_choice.hpp"
#include "host/live/window/precise_clock.hpp"
#include "host/live/window/rumble.hpp"
#include "host/live/window/sdl_host.hpp"
#include "host/live/window/sound_device.hpp"
#include "host/live/window/window_host.hpp"
#include "host/live/window/window_surface.hpp"
#include "host/live/window_log.hpp"
#include "host/menu_sound/menu_sound_loading.hpp"
#include "host/race/demo_stage.hpp"
#include "host/race/headless_run.hpp"
#include "host/race/main_loop.hpp"
#include "host/race/player_stage.hpp"
#include "host/race/race_setups.hpp"
#include "host/race/race_stage.hpp"
#include "host/race/run_openers.hpp"
#include "host/race/run_ray_tracing.hpp"
#include "render/compress/device_texture_encoder.hpp"
#include "render/execute/executor.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/present/swapchain_presenter.hpp"
#include "replay/last_race.hpp"
#include "rhi/device.hpp"
#include "rhi/error.hpp"
#include "sim/facts/frame_facts.hpp"
#include "sim/state/sim_fault.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

namespace varnel::host::live {

namespace {

using Count = unsigned long long;
using Step = core::Outcome<core::Done>;

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

class LiveRun {
public:
    explicit LiveRun(const RaceOptions& options)
        : options_(options), byHand_(playedByHand(options)), problems_(byHand_), runOptions_(options) {
        if (options.textureCompression || byHand_)
            textureEncoder_ = std::make_unique<render::DeviceTextureEncoder>(options.adapter);
    }

    ~LiveRun() {
        if (device_) {
            try {
                device_->waitIdle(device_->signal());
            } catch (...) {}
        }
        // The race's motors no longer reach the window host, and the sound
        // device stops reading the ring, before anything else goes.
        rumbleRelay_.pointAt(nullptr);
        if (raceStage_ && raceStage_->mixer() != nullptr) raceStage_->mixer()->sink = nullptr;
        if (flowSound_ != nullptr) flowSound_->sink = nullptr;
        if (menuSound_) menuSound_->setSink(nullptr);
        soundDevice_.reset();
    }

    LiveRun(const LiveRun&) = delete;
    LiveRun& operator=(const LiveRun&) = delete;

    std::int32_t setUp() {
        const Step checked = checkPlayFlow();
        if (!checked.ok) return failRun(checked.error);
        const auto t0 = std::chrono::steady_clock::now();
        const Step opened = open();
        if (!opened.ok) return failRun(opened.error);
        std::printf("set-up: %.3f s before the first picture\n", secondsSince(t0));
        std::fflush(stdout);
        return play();
    }

private:
    // The run's flow recording (--record-flow, --play-flow, or neither);
    // the races take the extra chase camera it gives.
    Step checkPlayFlow() {
        auto opened = openFlowRecording(options_);
        if (!opened.ok) return Step::passOn(opened);
        flowRecording_ = std::move(opened.value);
        const FlowRecording& flow = *flowRecording_;
        if (flow.playing && flow.played.version != kProgramVersion)
            std::printf("--play-flow: recorded by version %s, this is %s (the checkpoints say whether the flow still "
                        "goes the same)\n",
                        flow.played.version.c_str(), kProgramVersion);
        runOptions_.extraChaseCamera = flow.extraChaseCamera;
        return core::Done{};
    }

    Step open() {
        for (Step (LiveRun::*step)() : {&LiveRun::openWindow, &LiveRun::startMenus, &LiveRun::loadFlow,
                                        &LiveRun::prepareScene, &LiveRun::openPresentation, &LiveRun::makeStages}) {
            const Step done = (this->*step)();
            if (!done.ok) return done;
        }
        return core::Done{};
    }

    Step openWindow() {
        const auto targets = recordTargets(options_, byHand_);
        if (!targets.ok) return Step::passOn(targets);
        recordPath_ = targets.value.record;
        lastRacePath_ = targets.value.lastRace;
        if (!clock_.hasTimer())
            std::printf("clock: this system has no high-resolution timer, so the waits are coarse (up to 15 ms "
                        "late)\n");
        auto sdl = openSdlHost("Varnel", options_.width, options_.height, options_.fullscreen,
                               packResolution(static_cast<std::uint32_t>(std::max(options_.fullscreenWidth, 0)),
                                              static_cast<std::uint32_t>(std::max(options_.fullscreenHeight, 0))));
        if (!sdl.ok) return Step::passOn(sdl);
        sdl_ = std::move(sdl.value);
        if (!fullscreenNote(*sdl_).empty()) std::printf("display: %s\n", fullscreenNote(*sdl_).c_str());
        setPadLayout(*sdl_, options_.padLayout == 1 ? PadLayout::analog : PadLayout::game);
        setBrowsing(*sdl_, options_.browse);
        printGraphicsLine();
        if (nativeWindowHandle(*sdl_) == nullptr)
            return Step::failure("the window has no native handle to make a swap chain on");
        runOptions_.width = pixelWidth(*sdl_);
        runOptions_.height = pixelHeight(*sdl_);
        if (options_.flow) runOptions_.threads = std::max<std::uint32_t>(1, options_.threads / 2);
        return core::Done{};
    }

    void printGraphicsLine() const {
        const RaceOptions& o = options_;
        if (!o.textureFiltering && !o.textureCompression && !o.rayShadows && !o.rayReflections && !o.rtLighting &&
            o.antiAliasingKind == 0)
            return;
        auto onOff = [](bool on) { return on ? "on" : "off"; };
        std::printf("graphics: texture_filtering %s, texture_compression %s, ray_shadows %s, ray_reflections %s, "
                    "lighting %s, anti_aliasing %s\n",
                    onOff(o.textureFiltering), onOff(o.textureCompression), onOff(o.rayShadows),
                    onOff(o.rayReflections), o.rtLighting ? "rt" : "game", antiAliasingName(o.antiAliasingKind));
    }

    // The menus' sound (the flow only): the screens' banks, the team voices
    // and the music player's banks. The logo and the title play through it.
    Step startMenus() {
        if (!options_.flow) return core::Done{};
        const auto t0 = std::chrono::steady_clock::now();
        auto sound = loadMenuSound(discLocation(options_));
        if (!sound.ok) return Step::passOn(sound);
        menuSound_ = std::move(sound.value);
        std::printf("menus' sound: the banks and the music from the disc in %.3f s\n", secondsSince(t0));
        if (!menuSound_->musicPlayerNotice().empty())
            std::printf("menus' sound: without the music player's sounds (%s)\n",
                        menuSound_->musicPlayerNotice().c_str());
        return core::Done{};
    }

    // The flow's data at its start (no race), or the command-line race.
    Step loadFlow() {
        const std::string disc = discLocation(options_);
        if (options_.flow) {
            const std::int64_t t0 = clock_.now();
            auto data = host::loadFlow(runOptions_, disc, clock_, {});
            if (!data.ok) return Step::passOn(data);
            flowData_.emplace(std::move(data.value));
            std::printf("flow: the screens' data and the default race's HUD art in %.3f s (no race, no demo and no "
                        "menus' data at the start: each loads behind its own wait, as the game's does)\n",
                        static_cast<double>(clock_.now() - t0) / 1e9);
            return core::Done{};
        }
        auto prepared = loadCommandLineRace(runOptions_, disc, clock_, {});
        if (!prepared.ok) return Step::passOn(prepared);
        std::printf("%s\n", printLoadTimes(prepared.value, runOptions_.threads).c_str());
        RumbleSink* rumble = byHand_ && options_.rumble ? &rumbleRelay_ : nullptr;
        const bool records = !recordPath_.empty() || !lastRacePath_.empty();
        raceStage_ = std::make_unique<RaceStage>(std::move(prepared.value), options_.devWinKey, rumble, records);
        return core::Done{};
    }

    static FrameLatency frameLatency(const RaceOptions& o, bool underWine) { return chooseFrameLatency(o, underWine); }

    Step prepareScene() {
        const auto t0 = std::chrono::steady_clock::now();
        auto opened = openRunDevice(options_, DllFolderHooks{});
        if (!opened.ok) return Step::passOn(opened);
        device_ = std::move(opened.value);
        const FrameLatency latency = frameLatency(options_, runningUnderWine());
        std::printf("%s\n", latency.text.c_str());

        rhi::SwapchainDesc desc;
        desc.nativeWindow = nativeWindowHandle(*sdl_);
        desc.width = runOptions_.width;
        desc.height = runOptions_.height;
        desc.bufferCount = 3;
        desc.maxLatency = latency.count;
        desc.allowTearing = needsTearing(pacingRequest(options_, false, runningUnderWine())) ? 1 : 0;
        SDL_Window* window = sdl_->window;
        std::string* presentFailure = &presentFailure_;
        desc.sink = [window, presentFailure](std::uint64_t, std::uint32_t w, std::uint32_t h, std::uint32_t pitch,
                                             const std::uint8_t* bytes) {
            const auto shown = presentToWindow(window, w, h, pitch, bytes);
            if (!shown.ok && presentFailure->empty()) *presentFailure = "the window: " + shown.error;
        };
        swapchain_ = rhi::Swapchain::create(*device_, desc);
        std::printf("%s; swap chain %ux%u\n", displayReport(*sdl_).c_str(), swapchain_->width(), swapchain_->height());
        if (swapchain_->width() != runOptions_.width || swapchain_->height() != runOptions_.height)
            return Step::failure("the swap chain is " + std::to_string(swapchain_->width()) + "x" +
                                 std::to_string(swapchain_->height()) + " and the frames are built for " +
                                 std::to_string(runOptions_.width) + "x" + std::to_string(runOptions_.height));
        const std::string refused =
            tearingRefusal(pacingRequest(options_, swapchain_->tearingAvailable(), runningUnderWine()));
        if (!refused.empty()) return Step::failure(std::string(refused));
        render::setUpscalerFallbackHook([](const std::string& reason) {
            std::printf("anti-aliasing: a recorder fell back to the own TAA during the run (%s)\n", reason.c_str());
            std::fflush(stdout);
        });

        if (flowData_) {
            makeFlowRecorders();
        } else {
            const Step race = prepareRaceScene();
            if (!race.ok) return race;
        }
        std::printf("device: %s, %ux%u, %zu pipelines; device, swap chain and scene on the GPU %.3f s\n",
                    device_->adapterName().c_str(), swapchain_->width(), swapchain_->height(),
                    static_cast<std::size_t>(recorder_->pipelineCount()), secondsSince(t0));
        std::printf("%s\n",
                    deviceFacts(device_->features().stencilRefFromShader, recorder_->shaderStencilRef()).c_str());
        if (asked_ != render::AntiAliasing::taa) {
            if (recorder_->antiAliasing() == asked_)
                std::printf("anti-aliasing: %s\n", antiAliasingName(options_.playedAntiAliasing()));
            else
                std::printf("anti-aliasing: %s was asked for and is not available (%s): the own TAA is used\n",
                            antiAliasingName(options_.playedAntiAliasing()), recorder_->antiAliasingNote().c_str());
        }
        return core::Done{};
    }

    // The flow's two recorders over empty scenes (its scenes arrive with its
    // loads), sharing the run's target pool.
    void makeFlowRecorders() {
        asked_ = static_cast<render::AntiAliasing>(options_.playedAntiAliasing());
        const std::span<const assets::RgbaSheet> sheets = flowData_->hud.pictures;
        recorder_.emplace(*device_, firstScene_, sheets, swapchain_->width(), swapchain_->height(), clock_, asked_, 2,
                          targetPool_);
        recorder_->setPartPlan(options_.sceneParts.value_or(3), options_.scenePartWeight);
        secondRecorder_ = std::make_unique<render::FrameRecorder>(*device_, secondScene_, sheets, swapchain_->width(),
                                                                  swapchain_->height(), clock_, asked_, 2, targetPool_);
        secondRecorder_->setPartPlan(options_.sceneParts.value_or(3), options_.scenePartWeight);
    }

    Step prepareRaceScene() {
        render::SceneDrawer& drawer = *raceStage_->drawer();
        const TextureEncoding encoding{device_->supportsFormat(rhi::Format::BC7, rhi::FormatSampled),
                                       textureEncoder_.get()};
        const rhi::DeviceFeatures features = device_->features();
        const auto world = setUpRayTracing(drawer, features.rayTracing, !byHand_ || options_.fastForward, encoding);
        if (!world.ok) return Step::passOn(world);
        asked_ = static_cast<render::AntiAliasing>(options_.playedAntiAliasing());
        recorder_.emplace(*device_, drawer.scene, drawer.hudArt.pictures, swapchain_->width(), swapchain_->height(),
                          clock_, asked_, 2, nullptr);
        recorder_->setPartPlan(options_.sceneParts.value_or(3), options_.scenePartWeight);
        raceStage_->waitIdle();
        // A mode word no writer produces throws the simulation's fault.
        const std::int32_t mode = sim::raceModeFromHub(raceStage_->session().state());
        std::array<render::PixelRect, 2> rects{};
        const std::uint32_t views = sim::twoPlayerViewports(mode, static_cast<std::int32_t>(swapchain_->width()),
                                                            static_cast<std::int32_t>(swapchain_->height()), rects);
        recorder_->sizeViews(std::span<const render::ViewRect>(rects.data(), views));
        reportMipLevels(drawer, world.value.flags.reflections);
        drawer.clearDrawLists();
        return core::Done{};
    }

    void reportMipLevels(const render::SceneDrawer& drawer, bool reflections) {
        const bool filtering = drawer.settings.textureFiltering;
        if (!reflections && !filtering) return;
        std::uint64_t inScene = 0;
        for (const render::SceneTexture& picture : drawer.scene.pictures) inScene += picture.levels.size();
        const std::uint64_t onGpu = recorder_->gpuMipLevels();
        for (const auto& [on, name] :
             {std::pair{reflections, "ray-traced reflections"}, std::pair{filtering, "texture filtering"}})
            if (on)
                std::printf("%s: the scene's pictures hold %llu mip levels on the GPU, %llu in the scene\n", name,
                            static_cast<Count>(onGpu), static_cast<Count>(inScene));
        if (inScene != onGpu)
            core::contractViolated("the scene was uploaded before its mip levels (ray-traced reflections, texture "
                                   "filtering) were made");
    }

    Step openPresentation() {
        // Pacing and presenter.
        const rhi::DisplayTiming shown = swapchain_->displayTiming();
        const PacingRequest request = pacingRequest(options_, swapchain_->tearingAvailable(), runningUnderWine());
        const DisplayTiming timing{shown.valid, shown.refreshPeriodNs, displayModePeriod(*sdl_)};
        const auto setUp = presenterPacing(request, timing, options_.latency);
        if (!setUp.ok) return Step::passOn(setUp);
        const render::Pacing& pacing = setUp.value.choice.pacing;
        std::printf("pacing: %s, %s, a period of %lld ns\n", setUp.value.choice.description.c_str(),
                    describeTicks(pacing).c_str(), static_cast<long long>(pacing.period));
        try {
            presenter_.emplace(*swapchain_, clock_, swapchainPacing(setUp.value));
        } catch (const std::invalid_argument& refused) {
            return Step::failure(refused.what());
        }
        recorder_->setPictureSeconds(static_cast<float>(pacing.period) / 1e9f);
        SdlHost* sdl = sdl_.get();
        livePacing_.emplace(
            *swapchain_, *presenter_, [sdl] { return displayModePeriod(*sdl); }, request, options_.latency);

        // Sound.
        if (raceStage_) raceStage_->waitIdle();
        audio::TickMixer* flowMixer = flowData_ ? flowData_->musicMixer.get() : nullptr;
        const bool hasSound = flowData_ ? true : raceStage_->mixer() != nullptr;
        if (hasSound && options_.sound && byHand_ && !options_.fastForward) {
            ring_ = std::make_unique<audio::SampleRing>(8192, 2400);
            auto device = openSoundDevice(*ring_);
            if (device.ok) {
                soundDevice_ = std::move(device.value);
                if (flowMixer != nullptr) {
                    flowMixer->sink = ring_.get();
                    flowSound_ = flowMixer;
                }
                if (menuSound_) menuSound_->setSink(ring_.get());
            } else {
                ring_.reset();
                std::printf("sound: no audio device, the race runs silent (%s)\n", device.error.c_str());
            }
        }
        if (!options_.hidden) showWindow(*sdl_);

        // Frame log.
        std::unique_ptr<FrameLogFile> file;
        if (!options_.frameLog.empty()) {
            auto opened = FrameLogFile::open(options_.frameLog);
            if (!opened.ok) return Step::passOn(opened);
            file = std::move(opened.value);
        }
        render::SwapchainPresenter* presenter = &*presenter_;
        rhi::Swapchain* swapchain = swapchain_.get();
        log_.emplace(
            *device_, std::move(file),
            [presenter](const render::FrameLogRecord& r) {
                if (r.gpuEndFromStart > 0) presenter->noteGpuTime(r.gpuEndFromStart);
            },
            [swapchain](std::uint64_t picture) { return swapchain->frameStats(picture); }, clock_);

        sink_.emplace(*recorder_, secondRecorder_.get(), *presenter_, rhi::UsePresent);
        const bool focusWatch =
            byHand_ && !options_.noFocusWatch && options_.frameLog.empty() && options_.ticks == kTicksNotGiven;
        ResizeAt resizeAt;
        if (options_.resizeAt)
            resizeAt = {options_.resizeAt->pictures, options_.resizeAt->width, options_.resizeAt->height, true};
        std::vector<render::FrameRecorder*> recorders{&*recorder_};
        if (secondRecorder_) recorders.push_back(secondRecorder_.get());
        windowHost_.emplace(*sdl_, *swapchain_, std::move(recorders), clock_, resizeAt, focusWatch, soundDevice_.get(),
                            byHand_ && options_.rumble, withFlowSave(pictureHook()));
        LivePacing* live = &*livePacing_;
        windowHost_->pacing = live;
        windowHost_->noteDisplayChange = [live](std::uint8_t kind, std::uint64_t picture) {
            live->note(kind, picture);
        };
        windowHost_->pacingCheck = [live](std::uint64_t picture) { return live->check(picture); };
        rumbleRelay_.pointAt(&*windowHost_);
        return core::Done{};
    }

    std::function<void(std::uint64_t)> pictureHook() {
        if (options_.removeDeviceAt) {
            return [this, at = *options_.removeDeviceAt, done = false](std::uint64_t pictures) mutable {
                if (done || pictures < at) return;
                done = true;
                device_->removeDevice();
            };
        }
        if (options_.liveRate) {
            return [this, live = *options_.liveRate, done = false](std::uint64_t pictures) mutable {
                if (done || pictures < live.pictures) return;
                done = true;
                const auto applied = windowHost_->applyPacing(live.rateMode, live.rate, options_.vrr);
                std::printf("live rate: %s\n", applied.ok ? "asked for" : applied.error.c_str());
                std::fflush(stdout);
            };
        }
        return {};
    }

    // The picture hook with, while a flow is recorded, its periodic save after it.
    std::function<void(std::uint64_t)> withFlowSave(std::function<void(std::uint64_t)> stage) {
        if (!flowRecording_->recording) return stage;
        return [this, stage = std::move(stage), warned = false](std::uint64_t pictures) mutable {
            if (stage) stage(pictures);
            if (!flowLead_) return;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            saveFlowIfDue(*flowRecording_, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(),
                          flowLead_->flow.tickCount, warned);
        };
    }

    Step makeStages() {
        if (!flowData_) {
            if (ring_) raceStage_->mixer()->sink = ring_.get();
            return core::Done{};
        }
        const std::string disc = discLocation(options_);
        const bool background = byHand_ && options_.recordFlow.empty();
        demoGpu_.emplace(*device_, *secondRecorder_, false, 0);
        demoStage_ = std::make_unique<DemoStage>(flowData_->firstDemo, flowData_->demoRotation, runOptions_, disc,
                                                 ring_.get(), &clock_, &*demoGpu_, background);
        raceGpu_.emplace(*device_, *recorder_, true, sheetPicturesKey(flowData_->hud.pictures));
        PlayerStage::Parts player;
        player.musicWord = &musicWord_;
        player.options = runOptions_;
        player.options.threads = options_.threads;
        player.disc = disc;
        player.controlsChoice = handPlayedVibration(options_);
        player.rumble = byHand_ && options_.rumble ? &rumbleRelay_ : nullptr;
        player.ring = ring_.get();
        player.recordPath = recordPath_;
        player.lastRacePath = lastRacePath_;
        player.clock = &clock_;
        player.gpu = &*raceGpu_;
        player.interactive = background;
        playerStage_ = std::make_unique<PlayerStage>(std::move(player));
        ScreenPictures** pictures = &screenPicturesRaw_;
        raceHooks_ = std::make_unique<RaceLoadHooks>(
            playerStage_.get(), RaceLoadHooks::Hooks{[] { return core::Outcome<core::Done>(core::Done{}); },
                                                     [pictures] {
                                                         if (*pictures != nullptr) (*pictures)->releaseGpuObjects();
                                                     }});
        // The settings menu's changes that reach the player's races. The menus'
        // 3D scene painter takes texture filtering and compression too once
        // the menus make one; the least menus make none.
        PlayerStage* stage = playerStage_.get();
        windowHost_->graphicsHook = [stage](GraphicsChoice choice, bool on) {
            stage->updateGraphics(static_cast<std::uint32_t>(choice), on);
            return true;
        };
        windowHost_->raceSwitchHook = [this](bool on) {
            // A recording that records notes that its races can no longer be
            // reproduced from its start.
            FlowRecording* recording = flowRecording_ && flowRecording_->recording ? flowRecording_.get() : nullptr;
            return changeExtraChaseCamera(on, flowLead_ ? flowLead_->flow.tickCount : 0, recording, playerStage_.get());
        };

        // The flow's 2D pictures: logo, title, loading waits and menus.
        auto art = ScreenPictures::loadArt(*device_, flowData_->screens);
        if (!art.ok) return Step::passOn(art);
        screenPictures_ = std::move(art.value);
        screenPicturesRaw_ = screenPictures_.get();
        screenDrawer_.emplace(*screenPictures_, *presenter_, rhi::UsePresent);

        const load::ScreensData& screens = flowData_->screens;
        logoPoints_ = logoPointRows(screens.logo);
        logoConstants_ = logoConstants(screens.logo);
        titleData_ = titleData(screens.title);
        FlowParts parts;
        parts.logoPoints = &logoPoints_;
        parts.logoConstants = &logoConstants_;
        parts.title = &titleData_;
        parts.randomSeed = flowData_->libraryRandom;
        parts.pressStartAt = options_.pressStartAt;
        if (!parts.pressStartAt && options_.browse) parts.pressStartAt = 0;
        parts.loadingWords = loadingData(screens.loadingScreen);
        parts.demo = demoStage_.get();
        parts.playerRaces = raceHooks_.get();
        parts.musicWord = &musicWord_;
        parts.race = commandLineRaceWords(options_).value_or(defaultRaceConfig());
        parts.presses = options_.presses;
        parts.menus = &menuLoader_;
        parts.pollMenus = byHand_ && options_.recordFlow.empty();
        parts.problems = &problems_;
        if (flowRecording_->playing) parts.playedTrack = &flowRecording_->played;
        if (flowRecording_->recording) parts.recordedTrack = flowRecording_.get();
        parts.screenSound = menuSound_.get();
        auto lead = makeFlow(parts);
        if (!lead.ok) return Step::passOn(lead);
        flowLead_ = std::move(lead.value);
        leadIn_ = &flowLead_->leadIn;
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

    // --settings-hold: the run held for a number of pictures from a tick.
    void holdStep() {
        HoldScript& h = *hold_;
        const std::uint64_t tick = leadIn_ != nullptr ? leadIn_->flow->tickCount : raceStage_ ? raceStage_->ticks() : 0;
        if (h.state == 0 && tick >= h.tick) {
            holdBytes_[0] = 1;
            h.state = 1;
            // Said at once, so a watcher knows the pictures from here on are the held one.
            std::printf("settings hold: held at %s tick %llu for %llu pictures\n", leadIn_ != nullptr ? "flow" : "race",
                        static_cast<Count>(tick), static_cast<Count>(h.pictures));
            std::fflush(stdout);
        }
        if (h.state != 1) return;
        if (h.count == h.pictures) {
            holdBytes_[0] = 0;
            h.state = 2;
        } else {
            ++h.count;
        }
    }

    std::int32_t play() {
        if (options_.settingsMenuAt) return failRun("--settings-menu-at: the settings menu is not built yet");
        if (options_.settingsHold) {
            hold_.emplace(HoldScript{options_.settingsHold->tick, options_.settingsHold->pictures, 0, 0});
            windowHost_->afterPumpHook = [this] { holdStep(); };
        }
        LoopParts parts;
        parts.raceStage = raceStage_.get();
        parts.leadIn = leadIn_;
        parts.mixer = flowSound_;
        parts.pacer = &*presenter_;
        parts.sink = &*sink_;
        parts.host = &*windowHost_;
        parts.logger = &*log_;
        parts.clock = &clock_;
        parts.tickLimit = raceStage_ ? std::min(options_.ticks, raceStage_->tickLimit()) : options_.ticks;
        parts.readControls = byHand_;
        parts.holdBytes = holdBytes_;
        if (screenDrawer_) parts.screens = &*screenDrawer_;
        parts.presentFailure = &presentFailure_;
        if (flowLead_) parts.flowEnd = flowRecording_->endTick(options_.flowShots);
        // The menus' sound mixes on a job of its own: its last tick is done
        // before the next screen's sound fills the ring.
        if (menuSound_) parts.screenChanged = [sound = menuSound_.get()] { sound->waitTick(); };
        const auto ran = runMainLoop(parts);
        device_->waitIdle(device_->signal());
        log_->collect(true);
        std::string logFailure = log_->failure();
        if (log_->file() != nullptr) {
            const auto finished = log_->file()->finish();
            if (!finished.ok && logFailure.empty()) logFailure = finished.error;
        }
        return summarize(ran, logFailure);
    }

    std::int32_t summarize(const core::Outcome<host::LoopSummary>& ran, const std::string& logFailure) {
        if (flowLead_) return summarizeFlow(ran, logFailure);
        RaceStage& stage = *raceStage_;
        RecordingReport recorded;
        if (stage.records() && stage.hasRecorded() && !stage.wonWithF9())
            recorded = recordingResult(recordPath_, lastRacePath_, 0, stage.recording());
        const std::uint64_t ticks = stage.ticks();
        const std::uint64_t hash = stage.replayHash();
        if (!ran.ok) return failRun(ran.error);
        for (const std::string& path : recorded.written)
            std::printf("recorded %llu ticks to %s\n", static_cast<Count>(ticks), path.c_str());
        for (const std::string& warning : recorded.warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());
        if (!recorded.recordError.empty()) return failRun("the recording: " + recorded.recordError);

        const host::LoopSummary& loop = ran.value;
        if (stage.mixer() != nullptr) std::printf("%s\n", stage.mixer()->runLine().c_str());
        return printRunLines(loop, ticks, hash, logFailure);
    }

    // The lines every windowed run ends with, and its exit code.
    std::int32_t printRunLines(const host::LoopSummary& loop, std::uint64_t ticks, std::uint64_t hash,
                               const std::string& logFailure) {
        std::printf("windowed run: %llu pictures drawn (%llu with no camera), %llu ticks, %llu pictures dropped, "
                    "%llu resizes; replay hash %s\n",
                    static_cast<Count>(loop.pictures), static_cast<Count>(loop.noCameraPictures),
                    static_cast<Count>(ticks), static_cast<Count>(loop.dropped), static_cast<Count>(loop.resizes),
                    core::hex16(hash).c_str());
        const double cpu =
            loop.pictures == 0 ? 0.0 : static_cast<double>(loop.workTime) / 1e6 / static_cast<double>(loop.pictures);
        std::printf("presenter: %llu latency waits timed out, %llu presents occluded, %llu pictures timed on the "
                    "program's own clock; CPU %.3f ms a picture\n",
                    static_cast<Count>(presenter_->latencyTimeouts()),
                    static_cast<Count>(presenter_->occludedPresents()),
                    static_cast<Count>(presenter_->ownClockPictures()), cpu);
        if (presenter_->disbelievedPeriod() != 0)
            std::printf("presenter: the compositor's period of %lld ns was not believed (the pictures were shown "
                        "every %lld ns)\n",
                        static_cast<long long>(presenter_->disbelievedPeriod()),
                        static_cast<long long>(presenter_->shownPeriod()));
        const rhi::RetireStats retire = device_->retireStats();
        std::printf("retire queue: %llu waiting, %llu parked, %llu parked released (%llu in waits, %llu forced)\n",
                    static_cast<Count>(retire.pending), static_cast<Count>(retire.paced),
                    static_cast<Count>(retire.freed), static_cast<Count>(retire.freedWhileWaiting),
                    static_cast<Count>(retire.pacedPasses));
        std::fflush(stdout);
        if (!logFailure.empty()) return failRun("the frame log: " + logFailure);
        return reportRunEnd(RunEnd{loop.endText, loop.windowClosed ? std::uint8_t{1} : std::uint8_t{0}, ticks, hash},
                            options_.expect);
    }

    std::int32_t summarizeFlow(const core::Outcome<host::LoopSummary>& ran, const std::string& logFailure) {
        PlayerStage& player = *playerStage_;
        player.closeRace();
        RaceStage* stage = player.stage();
        const std::uint64_t ticks = stage != nullptr ? stage->ticks() : 0;
        const std::uint64_t hash = stage != nullptr ? stage->replayHash() : 0;
        const std::string flowCheck = endOfFlowCheck(*flowRecording_, flowLead_->leadIn, problems_.reported);
        if (!ran.ok) return failRun(ran.error);
        // In the flow the loop's end text is the flow's failure, or the
        // departure of a played flow from its recording.
        if (!ran.value.endText.empty()) return failRun(ran.value.endText);
        if (!flowCheck.empty()) return failRun(flowCheck);
        for (const std::string& path : player.savedPaths()) std::printf("recorded a race to %s\n", path.c_str());
        for (const std::string& warning : player.warnings()) std::fprintf(stderr, "warning: %s\n", warning.c_str());
        if (!player.recordError().empty()) return failRun("the recording: " + player.recordError());

        const host::LoopSummary& loop = ran.value;
        const flow::ScreenFlow& screens = flowLead_->flow;
        std::printf("the player's race in place: %llu ticks, replay hash %s; %u races recorded; the flow ended in "
                    "%s\n",
                    static_cast<Count>(ticks), core::hex16(hash).c_str(), player.recordingCount(),
                    flow::summaryName(screens.kind));
        if (stage != nullptr && stage->mixer() != nullptr) {
            stage->waitIdle();
            std::printf("%s\n", stage->mixer()->runLine().c_str());
        }
        std::printf("flow: %llu ticks, %llu of them the race's\n", static_cast<Count>(screens.tickCount),
                    static_cast<Count>(flowLead_->leadIn.raceTicks()));
        return printRunLines(loop, ticks, hash, logFailure);
    }

    struct HoldScript {
        std::uint64_t tick = 0;
        std::uint64_t pictures = 0;
        std::uint8_t state = 0; // 0 waiting, 1 holding, 2 done
        std::uint64_t count = 0;
    };

    const RaceOptions& options_;
    bool byHand_;
    std::unique_ptr<FlowRecording> flowRecording_; // set by checkPlayFlow
    DialogProblemSink problems_;                   // counts the races given up for want of memory
    RaceOptions runOptions_;
    std::unique_ptr<render::DeviceTextureEncoder> textureEncoder_;
    std::string recordPath_;
    std::string lastRacePath_;
    PreciseClock clock_;
    SdlHostPtr sdl_;
    RumbleRelay rumbleRelay_;
    std::optional<FlowData> flowData_;
    std::unique_ptr<MenuSound> menuSound_; // the flow's
    std::unique_ptr<RaceStage> raceStage_;
    std::unique_ptr<rhi::Device> device_;
    std::unique_ptr<rhi::Swapchain> swapchain_;
    std::string presentFailure_;
    render::AntiAliasing asked_ = render::AntiAliasing::taa;
    std::shared_ptr<render::FrameTargetPool> targetPool_ = std::make_shared<render::FrameTargetPool>();
    render::Scene firstScene_ = render::makeEmptyScene();
    render::Scene secondScene_ = render::makeEmptyScene();
    std::optional<render::FrameRecorder> recorder_;
    std::unique_ptr<render::FrameRecorder> secondRecorder_;
    std::optional<render::SwapchainPresenter> presenter_;
    std::optional<LivePacing> livePacing_;
    std::unique_ptr<audio::SampleRing> ring_;
    SoundDevicePtr soundDevice_;
    audio::TickMixer* flowSound_ = nullptr; // the flow's mixer once linked to the sound device
    LeadIn* leadIn_ = nullptr;              // the flow lead's
    std::optional<RecorderSceneGpu> demoGpu_;
    std::optional<RecorderSceneGpu> raceGpu_;
    std::unique_ptr<DemoStage> demoStage_;
    std::int32_t musicWord_ = -1;
    std::unique_ptr<PlayerStage> playerStage_;
    std::unique_ptr<RaceLoadHooks> raceHooks_;
    std::unique_ptr<ScreenPictures> screenPictures_;
    ScreenPictures* screenPicturesRaw_ = nullptr;
    std::optional<ScreenPicturesDrawer> screenDrawer_;
    std::vector<LogoPointRow> logoPoints_;
    LogoConstants logoConstants_;
    TitleData titleData_;
    MenuLoader menuLoader_;
    std::unique_ptr<FlowLead> flowLead_;
    std::optional<Log> log_;
    std::optional<RecorderSink> sink_;
    std::optional<WindowHost> windowHost_;
    std::uint8_t holdBytes_[2] = {0, 0};
    std::optional<HoldScript> hold_;
};

} // namespace

FrameLatency chooseFrameLatency(const RaceOptions& options, bool underWine) {
    if (options.frameLatency != 0) {
        const std::uint32_t count = options.frameLatency == 2 ? 2 : 1;
        const char* source = options.frameLatencySource == 2 ? "--frame-latency" : "varnel.ini";
        return {count, "frame latency " + std::to_string(count) + " (" + source + ")"};
    }
    if (underWine) return {2, "frame latency 2 (auto: under Wine or Proton)"};
    return {1, "frame latency 1 (auto)"};
}

core::Outcome<RecordTargets> recordTargets(const RaceOptions& options, bool byHand) {
    RecordTargets targets;
    targets.record = options.record;
    if (!options.record.empty()) {
        const auto probed = core::probeWritable(options.record);
        if (!probed.ok) return core::Outcome<RecordTargets>::failure("--record: " + probed.error);
    }
    if (options.debugCameraCycle || options.autodrive) {
        if (byHand)
            std::printf("the race is not recorded (not even to the last-race file): its pads do not reproduce it "
                        "(the debug camera cycle)\n");
        return targets;
    }
    if (byHand && (options.flow || options.record.empty())) {
        targets.lastRace = options.lastRaceFile;
        if (targets.lastRace.empty())
            std::fprintf(stderr, "warning: no folder for the player's files: the race is not recorded\n");
    }
    return targets;
}

void saveFlowIfDue(FlowRecording& recording, std::int64_t now, std::uint64_t flowTick, bool& warned) {
    const auto saved = recording.saveIfDue(now, flowTick);
    if (saved.ok || warned) return;
    warned = true;
    std::fprintf(stderr, "warning: %s\n", saved.error.c_str());
}

std::string replayEndCheck(const FlowRecording& recording, const LeadIn& leadIn) {
    const std::vector<FlowCheckpoint>& changes = recording.played.checkpoints;
    const std::uint64_t met = leadIn.checkpointsMet();
    if (!recording.playing || !leadIn.endText().empty() || met >= changes.size()) return {};
    const FlowCheckpoint& missed = changes[static_cast<std::size_t>(met)];
    return "the replay ended at flow tick " + std::to_string(leadIn.flow->tickCount) +
           " without the recording's change to mode " + std::to_string(static_cast<int>(missed.mode)) + " at tick " +
           std::to_string(missed.tick) + " (" + std::to_string(changes.size() - met) + " checkpoints not met)";
}

std::string endOfFlowCheck(FlowRecording& recording, const LeadIn& leadIn, std::int32_t problems) {
    if (recording.playing) {
        // A run ended before its recording did (--ticks, a closed window) has nothing to answer for.
        if (leadIn.flow->tickCount < recording.played.endTick) return {};
        return replayEndCheck(recording, leadIn);
    }
    if (!recording.recording) return {};
    if (problems != 0)
        recording.noteUnreproducible("a race was given up for want of memory and the flow went back to the menus");
    const auto saved = recording.save(leadIn.flow->tickCount);
    if (!saved.ok) return saved.error;
    std::printf("%s\n", reportFlowRecording(recording).c_str());
    return {};
}

std::int32_t runWindowed(const RaceOptions& options, std::optional<ProblemReport>& report) {
    return runGuarded(
        [](const RaceOptions& o) {
            LiveRun run(o);
            return run.setUp();
        },
        options, report);
}

} // namespace varnel::host::live
