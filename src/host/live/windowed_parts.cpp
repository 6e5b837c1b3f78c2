/*
 * Opens, plays and ends a windowed run on one shared WindowedParts, which the steps fill in and
 * later steps read. The order matters: openWindow fixes the frame size, openDeviceAndSwapchain
 * builds the device, swap chain and first recorder for that window, and openPresentation needs all
 * of these. armOverlayStep and windowedLoopParts come after the presentation, then runWindowedLoop
 * plays and closes the frame log, and printRunLines reports the totals and gives the exit code.
 * Many callbacks made here keep pointers or references into the WindowedParts, so it must stay in
 * place and outlive them.
 */
#include "host/live/windowed_parts.hpp"

#include "config/disc_location.hpp"
#include "core/number_text.hpp"
#include "core/text.hpp"
#include "host/live/runs/fail_run.hpp"
#include "host/live/runs/frame_log_file.hpp"
#include "host/live/update_check.hpp"
#include "host/live/window/window_surface.hpp"
#include "host/race/headless_run.hpp"
#include "host/race/setup/race_load.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace varnel::host::live {

namespace {

using Count = unsigned long long;

void printGraphicsLine(const RaceOptions& o) {
    if (!o.textureFiltering && !o.textureCompression && !o.rayShadows && !o.rayReflections && !o.rtLighting &&
        o.antiAliasingKind == 0)
        return;
    auto onOff = [](bool on) { return on ? "on" : "off"; };
    std::printf("graphics: texture_filtering %s, texture_compression %s, ray_shadows %s, ray_reflections %s, "
                "lighting %s, anti_aliasing %s\n",
                onOff(o.textureFiltering), onOff(o.textureCompression), onOff(o.rayShadows), onOff(o.rayReflections),
                o.rtLighting ? "rt" : "game", antiAliasingName(o.antiAliasingKind));
}

// The run's flow recording (--record-flow, --play-flow, or neither); the
// races take the extra chase camera it gives.
WindowedStep checkPlayFlow(WindowedParts& w) {
    auto opened = openFlowRecording(w.options);
    if (!opened.ok) return WindowedStep::passOn(opened);
    w.flowRecording = std::move(opened.value);
    const FlowRecording& flow = *w.flowRecording;
    if (flow.playing && flow.played.version != kProgramVersion)
        std::printf("--play-flow: recorded by version %s, this is %s (the checkpoints say whether the flow still goes "
                    "the same)\n",
                    core::shownText(flow.played.version).c_str(), kProgramVersion);
    // Written to the options copy, since w.options is a const reference to the caller's options.
    w.runOptions.extraChaseCamera = flow.extraChaseCamera;
    return core::Done{};
}

// Called once per pump by the hook armOverlayStep sets. The call that starts the hold already
// counts: with pictures = 3, three calls leave the byte set with count at 1, 2 and 3, and the
// fourth clears it. With pictures = 0 the byte is set and cleared within one call. A tick past the
// asked one starts the hold too, so a skipped tick number doesn't lose it.
void holdStep(WindowedParts& w, std::uint64_t tick, const char* what) {
    HoldScript& h = *w.hold;
    if (h.state == 0 && tick >= h.tick) {
        w.holdBytes[0] = 1;
        h.state = 1;
        // Said at once, so a watcher knows the pictures from here on are the held one.
        std::printf("settings hold: held at %s tick %llu for %llu pictures\n", what, static_cast<Count>(tick),
                    static_cast<Count>(h.pictures));
        std::fflush(stdout);
    }
    if (h.state != 1) return;
    if (h.count == h.pictures) {
        w.holdBytes[0] = 0;
        h.state = 2;
    } else {
        ++h.count;
    }
}

} // namespace

// The options are kept by reference, so the caller's must outlive these parts; runOptions is the
// copy that later steps may change. The encoder stays null when the run neither compresses
// textures nor is played by hand, and openDeviceAndSwapchain passes that null on.
WindowedParts::WindowedParts(const RaceOptions& o) : options(o), byHand(playedByHand(o)), runOptions(o) {
    if (o.textureCompression || byHand) textureEncoder = std::make_unique<render::DeviceTextureEncoder>(o.adapter);
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void stopDrawing(WindowedParts& w) {
    if (w.gpu.device) {
        // An exception from the failed device ends here, so the relay below is still turned away
        // from the window host and the rest of the run's end can go on.
        try {
            w.gpu.device->waitIdle(w.gpu.device->signal());
        } catch (...) {}
    }
    w.rumbleRelay.pointAt(nullptr);
}

std::int32_t openAndPlay(WindowedParts& w, std::span<const OpeningStep> steps,
                         const std::function<std::int32_t()>& play) {
    // Comes before the splash is started and before any step, so a recording that can't be opened
    // ends the run early. It also sets runOptions.extraChaseCamera, which the steps may read.
    const WindowedStep checked = checkPlayFlow(w);
    if (!checked.ok) return failRun(checked.error);
    if (w.byHand && w.splash == nullptr) w.splash = LaunchSplash::start();
    const auto t0 = std::chrono::steady_clock::now();
    for (const OpeningStep& step : steps) {
        const WindowedStep done = step.run();
        if (!done.ok) {
            w.splash.reset();
            return failRun(done.error);
        }
        if (step.splashAfter >= 0.0f && w.splash != nullptr) w.splash->raise(step.splashAfter);
    }
    std::printf("set-up: %.3f s before the first picture\n", secondsSince(t0));
    std::fflush(stdout);
    return play();
}

// The function keeps a bare pointer to the splash, so it must not be called after openPresentation
// or a failed step has reset it. With from 0.2 and to 0.6, a step's own progress of 0.5 raises the
// splash to 0.4.
std::function<void(float)> launchProgress(WindowedParts& w, float from, float to) {
    if (w.splash == nullptr) return {};
    SplashProgress* splash = w.splash.get();
    return progressPart([splash](float progress) { splash->raise(progress); }, from, to);
}

WindowedStep openWindow(WindowedParts& w) {
    const RaceOptions& options = w.options;
    const auto targets = recordTargets(options, w.byHand);
    if (!targets.ok) return WindowedStep::passOn(targets);
    w.targets = targets.value;
    if (!w.clock.hasTimer())
        std::printf("clock: this system has no high-resolution timer, so the waits are coarse (up to 15 ms late)\n");
    if (w.splash != nullptr) w.splash->leaveEvents();
    // The fullscreen sizes are signed, so negatives are raised to 0 before the cast; -1 would
    // otherwise become 4294967295.
    auto sdl = openSdlHost("Varnel", options.width, options.height, options.fullscreen,
                           packResolution(static_cast<std::uint32_t>(std::max(options.fullscreenWidth, 0)),
                                          static_cast<std::uint32_t>(std::max(options.fullscreenHeight, 0))));
    if (!sdl.ok) return WindowedStep::passOn(sdl);
    w.sdl = std::move(sdl.value);
    if (!fullscreenNote(*w.sdl).empty()) std::printf("display: %s\n", fullscreenNote(*w.sdl).c_str());
    setPadLayout(*w.sdl, options.padLayout == 1 ? PadLayout::analog : PadLayout::game);
    setBrowsing(*w.sdl, options.browse);
    printGraphicsLine(options);
    if (nativeWindowHandle(*w.sdl) == nullptr)
        return WindowedStep::failure("the window has no native handle to make a swap chain on");
    // The size is read back from the window in pixels, as it can differ from the one asked for (a
    // scaled display, fullscreen). The swap chain is asked for this size and later checked against
    // it.
    w.runOptions.width = pixelWidth(*w.sdl);
    w.runOptions.height = pixelHeight(*w.sdl);
    // The flow takes half the threads but at least one: 8 gives 4, and 1 gives 1 where the plain
    // division would give 0.
    if (options.flow) w.runOptions.threads = std::max<std::uint32_t>(1, options.threads / 2);
    return core::Done{};
}

WindowedStep openDeviceAndSwapchain(WindowedParts& w, const RecorderScene& drawn, DeviceOpening opening) {
    const RaceOptions& options = w.options;
    opening.clock = &w.clock;
    opening.mustReproduce = !w.byHand || options.fastForward;
    // The device draws a picture while the loop steps the next ticks, as a
    // graphics card's queue runs behind the program; the picture is shown
    // once its drawing is done: at the end of the pacer's wait for the next
    // picture, else at the next present.
    opening.queued = true;
    opening.encoder = w.textureEncoder.get();
    opening.sceneParts = options.sceneParts.value_or(3);
    // Needs the new device, so it is handed over as a function instead of being done here. It
    // makes the swap chain and returns the scene at the chain's real size. Both w and drawn are
    // captured by reference and must be alive when it is called.
    opening.makeTarget = [&w, &drawn](rhi::Device& device) -> core::Outcome<RecorderScene> {
        using Made = core::Outcome<RecorderScene>;
        const RaceOptions& o = w.options;
        const FrameLatency latency = chooseFrameLatency(o, runningUnderWine());
        std::printf("%s\n", latency.text.c_str());
        rhi::SwapchainDesc desc;
        desc.nativeWindow = nativeWindowHandle(*w.sdl);
        desc.width = w.runOptions.width;
        desc.height = w.runOptions.height;
        desc.bufferCount = 3;
        desc.maxLatency = latency.count;
        // There is no swap chain to ask yet, so the request is made with tearing marked
        // unavailable, just to learn whether the chosen pacing needs it. The chain's real answer
        // is checked by tearingRefusal below.
        desc.allowTearing = needsTearing(pacingRequest(o, false, runningUnderWine())) ? 1 : 0;
        SDL_Window* window = w.sdl->window;
        std::string* presentFailure = &w.presentFailure;
        // The sink has no way to return an error, so the first failed present leaves its text in
        // w.presentFailure, which windowedLoopParts hands to the main loop. Later failures don't
        // overwrite it.
        desc.sink = [window, presentFailure](std::uint64_t, std::uint32_t width, std::uint32_t height,
                                             std::uint32_t pitch, const std::uint8_t* bytes) {
            const auto shown = presentToWindow(window, width, height, pitch, bytes);
            if (!shown.ok && presentFailure->empty()) *presentFailure = "the window: " + shown.error;
        };
        w.swapchain = rhi::Swapchain::create(device, desc);
        rhi::Swapchain& swapchain = *w.swapchain;
        std::printf("%s; swap chain %ux%u\n", displayReport(*w.sdl).c_str(), swapchain.width(), swapchain.height());
        // A chain of another size ends the opening instead of being scaled: a window measured at
        // 1920x1080 with a chain of 1904x1041 fails here, with both sizes in the text.
        if (swapchain.width() != w.runOptions.width || swapchain.height() != w.runOptions.height)
            return Made::failure("the swap chain is " + std::to_string(swapchain.width()) + "x" +
                                 std::to_string(swapchain.height()) + " and the frames are built for " +
                                 std::to_string(w.runOptions.width) + "x" + std::to_string(w.runOptions.height));
        const std::string refused = tearingRefusal(pacingRequest(o, swapchain.tearingAvailable(), runningUnderWine()));
        if (!refused.empty()) return Made::failure(std::string(refused));
        // The hook is set for the whole program, not for this run's parts. It captures nothing, so
        // it can't be left holding a dead reference when the parts are destroyed.
        render::setUpscalerFallbackHook([](const std::string& reason) {
            std::printf("anti-aliasing: a recorder fell back to the own TAA during the run (%s)\n", reason.c_str());
            std::fflush(stdout);
        });
        // A copy, so the caller's scene keeps its own size.
        RecorderScene sized = drawn;
        sized.width = swapchain.width();
        sized.height = swapchain.height();
        return sized;
    };
    return openDeviceAndRecorder(options, opening, w.gpu);
}

// Dereferences the device, the recorder and the swap chain without a check, so it may be called
// only after openDeviceAndSwapchain has succeeded. t0 is the moment the caller started timing that
// work.
void printDeviceLines(const WindowedParts& w, std::chrono::steady_clock::time_point t0) {
    const rhi::Device& device = *w.gpu.device;
    const render::FrameRecorder& recorder = *w.gpu.recorder;
    std::printf("device: %s, %ux%u, %zu pipelines; device, swap chain and scene on the GPU %.3f s\n",
                w.gpu.device->adapterName().c_str(), w.swapchain->width(), w.swapchain->height(),
                static_cast<std::size_t>(recorder.pipelineCount()), secondsSince(t0));
    std::printf("%s\n", deviceFacts(device.features().stencilRefFromShader, recorder.shaderStencilRef()).c_str());
    printAntiAliasingLine(w.gpu, w.options.playedAntiAliasing(), true);
}

WindowedStep openPresentation(WindowedParts& w, const PresentationParts& sound,
                              std::function<void(std::uint64_t)> pictureHook) {
    const RaceOptions& options = w.options;
    // Pacing and presenter.
    const rhi::DisplayTiming shown = w.swapchain->displayTiming();
    const PacingRequest request = pacingRequest(options, w.swapchain->tearingAvailable(), runningUnderWine());
    // Two sources for the refresh period go in: what the swap chain reports, with its valid flag,
    // and the period of the window's display mode.
    const DisplayTiming timing{shown.valid, shown.refreshPeriodNs, displayModePeriod(*w.sdl)};
    const auto setUp = presenterPacing(request, timing, options.latency);
    if (!setUp.ok) return WindowedStep::passOn(setUp);
    const render::Pacing& pacing = setUp.value.choice.pacing;
    std::printf("pacing: %s, %s, a period of %lld ns\n", setUp.value.choice.description.c_str(),
                describeTicks(pacing).c_str(), static_cast<long long>(pacing.period));
    // The presenter refuses a pacing by throwing from its constructor; that becomes an ordinary
    // step failure here, so openAndPlay can close the run with its text.
    try {
        w.presenter.emplace(*w.swapchain, w.clock, swapchainPacing(setUp.value));
    } catch (const std::invalid_argument& refused) {
        return WindowedStep::failure(refused.what());
    }
    // The period is in nanoseconds and the recorder takes seconds: 16,666,667 ns becomes about
    // 0.0167.
    w.gpu.recorder->setPictureSeconds(static_cast<float>(pacing.period) / 1e9f);
    SdlHost* sdl = w.sdl.get();
    // Made after the presenter it refers to. The members are declared in the same order, so it is
    // also destroyed before the presenter and the swap chain.
    w.livePacing.emplace(
        *w.swapchain, *w.presenter, [sdl] { return displayModePeriod(*sdl); }, request, options.latency);

    // Sound.
    if (sound.race != nullptr) sound.race->waitIdle();
    // Without a race the run counts as having sound. A race is asked for its mixer only after the
    // wait above, and one that has none opens no sound device.
    const bool hasSound = sound.race != nullptr ? sound.race->mixer() != nullptr : true;
    if (hasSound && options.sound && w.byHand && !options.fastForward) {
        w.ring = std::make_unique<audio::SampleRing>(8192, 2400);
        auto device = openSoundDevice(*w.ring);
        if (device.ok) {
            w.soundDevice = std::move(device.value);
            // The links are made only once the device is open. flowSound therefore stays null in a
            // silent run, and windowedLoopParts then gives the loop no mixer.
            if (sound.flowMixer != nullptr) {
                sound.flowMixer->sink = w.ring.get();
                w.flowSound = sound.flowMixer;
            }
            if (sound.menuSound != nullptr) sound.menuSound->setSink(w.ring.get());
        } else {
            // A missing audio device is no failure of the run. Nothing has been linked to the ring
            // at this point, so it can be dropped without leaving a sink pointing at it.
            w.ring.reset();
            std::printf("sound: no audio device, the race runs silent (%s)\n", device.error.c_str());
        }
    }
    // The window takes the splash's place.
    w.splash.reset();
    if (!options.hidden) showWindow(*w.sdl);

    // Frame log.
    std::unique_ptr<FrameLogFile> file;
    if (!options.frameLog.empty()) {
        auto opened = FrameLogFile::open(options.frameLog);
        if (!opened.ok) return WindowedStep::passOn(opened);
        file = std::move(opened.value);
    }
    render::SwapchainPresenter* presenter = &*w.presenter;
    rhi::Swapchain* swapchain = w.swapchain.get();
    // The log is made even without a file, because its observer is what feeds GPU times to the
    // presenter. Records without a GPU end time are passed over. The bare pointers stay good as
    // long as the presenter and the swap chain are not replaced.
    w.log.emplace(
        *w.gpu.device, std::move(file),
        [presenter](const render::FrameLogRecord& r) {
            if (r.gpuEndFromStart > 0) presenter->noteGpuTime(r.gpuEndFromStart);
        },
        [swapchain](std::uint64_t picture) { return swapchain->frameStats(picture); }, w.clock);

    w.sink.emplace(*w.gpu.recorder, sound.second, *w.presenter, rhi::UsePresent);
    // Focus is watched only in an open-ended run played by hand: a frame log, a given tick count
    // or the option itself turns it off.
    const bool focusWatch =
        w.byHand && !options.noFocusWatch && options.frameLog.empty() && options.ticks == kTicksNotGiven;
    ResizeAt resizeAt;
    if (options.resizeAt)
        resizeAt = {options.resizeAt->pictures, options.resizeAt->width, options.resizeAt->height, true};
    // The list holds pointers the window host will use for resizing, so the recorders a run
    // doesn't have are left out instead of being added as null.
    std::vector<render::FrameRecorder*> recorders{&*w.gpu.recorder};
    if (sound.second != nullptr) recorders.push_back(sound.second);
    if (sound.cinematic != nullptr) recorders.push_back(sound.cinematic);
    w.windowHost.emplace(*w.sdl, *w.swapchain, std::move(recorders), w.clock, resizeAt, focusWatch, w.soundDevice.get(),
                         w.byHand && options.rumble, std::move(pictureHook));
    LivePacing* live = &*w.livePacing;
    w.windowHost->pacing = live;
    w.windowHost->noteDisplayChange = [live](std::uint8_t kind, std::uint64_t picture) { live->note(kind, picture); };
    w.windowHost->pacingCheck = [live](std::uint64_t picture) { return live->check(picture); };
    w.rumbleRelay.pointAt(&*w.windowHost);
    // Comes last because the menu takes a pointer to the window host and sets callbacks on it.
    makeSettingsOverlay(w);
    return core::Done{};
}

// When both options are given, the device removal wins and the rate change is not hooked. Each
// hook fires once, at the first call whose count has reached the asked one, so with 100 asked and
// calls at 99 and 101 it fires at 101. The device and the window host are looked up when it fires,
// which lets the hook be made before openPresentation creates the host.
std::function<void(std::uint64_t)> pictureHook(WindowedParts& w) {
    if (w.options.removeDeviceAt) {
        return [&w, at = *w.options.removeDeviceAt, done = false](std::uint64_t pictures) mutable {
            if (done || pictures < at) return;
            done = true;
            w.gpu.device->removeDevice();
        };
    }
    if (w.options.liveRate) {
        return [&w, live = *w.options.liveRate, done = false](std::uint64_t pictures) mutable {
            if (done || pictures < live.pictures) return;
            done = true;
            const auto applied = w.windowHost->applyPacing(live.rateMode, live.rate, w.options.vrr);
            std::printf("live rate: %s\n", applied.ok ? "asked for" : applied.error.c_str());
            std::fflush(stdout);
        };
    }
    return {};
}

void makeSettingsOverlay(WindowedParts& w) {
    const RaceOptions& options = w.options;
    if (!options.settingsMenu.present && !options.settingsMenuAt) return;
    SettingsMenuInputs in;
    for (const auto& [width, height] : fullscreenModes(*w.sdl))
        in.displayModes.emplace_back(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    in.adapterNames = rhi::listAdapters();
    in.upscalersAvailable = true;
    in.tearingAvailable = true;
    in.rayQueries = w.gpu.device->features().rayTracing;
    in.values = options.settingsMenu.rows;
    in.commandLineKeys = options.settingsMenu.overriddenKeys;
    // The same bytes holdStep writes and the main loop reads through its parts.
    in.hold = w.holdBytes;
    in.live = &*w.windowHost;
    // A run nobody plays leaves the settings file alone.
    if (w.byHand) {
        in.settingsPath = std::filesystem::path(options.settingsMenu.settingsFile);
        in.settingsShownPending = options.settingsMenu.firstShow;
    }
    in.appliedPacing = {options.rateMode, options.rate};
    in.variableRefresh = options.vrr;
    in.opensByItself = options.settingsMenu.firstShow && w.byHand;
    const bool byItself = in.opensByItself;
    w.settingsMenu = std::make_unique<SettingsMenu>(std::move(in));
    // A menu that opens by itself gets one thread for its pictures; otherwise half the run's
    // threads, at least one, so 8 gives 4 and 1 gives 1.
    const int threads = byItself ? 1 : std::max(1, static_cast<int>(options.threads / 2));
    w.overlayPictures = std::make_unique<OverlayPictures>(discLocation(options), threads, *w.settingsMenu);
    w.windowHost->settingsMenu = w.settingsMenu.get();
    OverlayPictures* pictures = w.overlayPictures.get();
    rhi::Device* device = w.gpu.device.get();
    w.windowHost->overlayReady = [pictures, device](bool start) {
        if (start) pictures->start();
        return pictures->poll(*device);
    };
    // This menu is going to open without a key press, so its pictures are begun now. In other runs
    // they begin when overlayReady is called with start set.
    if (byItself) pictures->start();
    // Set only here, after the menu and its pictures exist, so a menuScript with a value means
    // both can be dereferenced, as armOverlayStep and menuScriptStep do.
    if (options.settingsMenuAt)
        w.menuScript.emplace(MenuScript{options.settingsMenuAt->tick, options.settingsMenuAt->pictures,
                                        options.settingsMenuAt->pages, 0, 0, 0});
}

namespace {

// Presses at most one key a call, so each page turn falls on its own pump. With pages = 2 and
// pictures = 3, the first call at or past the tick opens the menu, the next two turn pages, and
// the three after that count to 3, the last one pressing back. With pictures = 0 the first
// counting call already closes it.
void menuScriptStep(WindowedParts& w, std::uint64_t tick) {
    MenuScript& m = *w.menuScript;
    SettingsMenu& menu = *w.settingsMenu;
    if (m.state == 0) {
        if (tick < m.tick) return;
        m.state = 1;
        menu.press(settings_key::openOrClose);
        return;
    }
    if (m.state != 1) return;
    if (m.pagesPressed < m.pages) {
        menu.press(settings_key::nextPage);
        ++m.pagesPressed;
        return;
    }
    if (++m.count >= m.pictures) {
        m.state = 2;
        menu.press(settings_key::back);
    }
}

} // namespace

core::Outcome<core::Done> armOverlayStep(WindowedParts& w, std::function<std::uint64_t()> tick, const char* what,
                                         std::function<bool()> loadingWait) {
    if (w.options.settingsHold)
        w.hold.emplace(HoldScript{w.options.settingsHold->tick, w.options.settingsHold->pictures, 0, 0});
    if (w.menuScript) {
        const auto waited = w.overlayPictures->wait(*w.gpu.device);
        if (!waited.ok) return waited;
    }
    // With neither a hold nor a menu the pump hook stays unset.
    if (!w.hold && !w.settingsMenu) return core::Done{};
    // Captures w by reference, and what as a bare pointer, so the text must live as long as the
    // hook; a string literal does.
    w.windowHost->afterPumpHook = [&w, tick = std::move(tick), what, loadingWait = std::move(loadingWait)] {
        const std::uint64_t now = tick();
        // The hold comes before the menu check because it works in runs without a menu.
        if (w.hold) holdStep(w, now, what);
        if (!w.settingsMenu) return;
        if (w.menuScript) menuScriptStep(w, now);
        // Tested again on each pump, so a menu still asking to open does so on the first one where
        // no loading wait shows and the pictures are ready.
        if (w.settingsMenu->openRequested() && !(loadingWait && loadingWait()) && w.overlayPictures->ready())
            w.settingsMenu->open();
    };
    return core::Done{};
}

// Needs a successful openPresentation, since the optionals are dereferenced unchecked. The result
// is pointers into w, apart from the tick limit and the controls flag. The mixer is null in a run
// without linked flow sound, and the overlay is null without a settings menu.
LoopParts windowedLoopParts(WindowedParts& w) {
    LoopParts parts;
    parts.mixer = w.flowSound;
    parts.pacer = &*w.presenter;
    parts.sink = &*w.sink;
    parts.host = &*w.windowHost;
    parts.logger = &*w.log;
    parts.clock = &w.clock;
    parts.tickLimit = w.options.ticks;
    parts.readControls = w.byHand;
    parts.holdBytes = w.holdBytes;
    parts.overlay = w.overlayPictures.get();
    parts.presentFailure = &w.presentFailure;
    return parts;
}

core::Outcome<LoopSummary> runWindowedLoop(WindowedParts& w, const LoopParts& parts, std::string& logFailure) {
    auto ran = runMainLoop(parts);
    // The outcome in ran is not looked at until the end, so the menu is saved and the log closed
    // even when the loop failed.
    if (w.settingsMenu) w.settingsMenu->saveIfOpen();
    rhi::Device& device = *w.gpu.device;
    // Waiting for the GPU first lets the last pictures' times come in before collect(true) drains
    // the queue, whether they are complete or not.
    device.waitIdle(device.signal());
    w.log->collect(true);
    logFailure = w.log->failure();
    if (w.log->file() != nullptr) {
        const auto finished = w.log->file()->finish();
        // A write error found earlier is kept over one from finishing the file.
        if (!finished.ok && logFailure.empty()) logFailure = finished.error;
    }
    return ran;
}

std::int32_t printRunLines(const WindowedParts& w, const LoopSummary& loop, std::uint64_t ticks, std::uint64_t hash,
                           const std::string& logFailure) {
    const render::SwapchainPresenter& presenter = *w.presenter;
    std::printf("windowed run: %llu pictures drawn (%llu with no camera), %llu ticks, %llu pictures dropped, %llu "
                "resizes; replay hash %s\n",
                static_cast<Count>(loop.pictures), static_cast<Count>(loop.noCameraPictures), static_cast<Count>(ticks),
                static_cast<Count>(loop.dropped), static_cast<Count>(loop.resizes), core::hex16(hash).c_str());
    // From nanoseconds in all to milliseconds a picture: 2,000,000,000 ns over 500 pictures is 4.0
    // ms. A run that drew nothing gives 0 instead of dividing by zero.
    const double cpu =
        loop.pictures == 0 ? 0.0 : static_cast<double>(loop.workTime) / 1e6 / static_cast<double>(loop.pictures);
    std::printf("presenter: %llu latency waits timed out, %llu presents occluded, %llu pictures timed on the "
                "program's own clock; CPU %.3f ms a picture\n",
                static_cast<Count>(presenter.latencyTimeouts()), static_cast<Count>(presenter.occludedPresents()),
                static_cast<Count>(presenter.ownClockPictures()), cpu);
    // 0 means no reported period was rejected, and the line is left out.
    if (presenter.disbelievedPeriod() != 0)
        std::printf("presenter: the compositor's period of %lld ns was not believed (the pictures were shown every "
                    "%lld ns)\n",
                    static_cast<long long>(presenter.disbelievedPeriod()),
                    static_cast<long long>(presenter.shownPeriod()));
    const rhi::RetireStats retire = w.gpu.device->retireStats();
    std::printf("retire queue: %llu waiting, %llu parked, %llu parked released (%llu in waits, %llu forced)\n",
                static_cast<Count>(retire.pending), static_cast<Count>(retire.paced), static_cast<Count>(retire.freed),
                static_cast<Count>(retire.freedWhileWaiting), static_cast<Count>(retire.pacedPasses));
    std::fflush(stdout);
    // A frame log failure decides the exit code before the run's own end and the expected result
    // are looked at.
    if (!logFailure.empty()) return failRun("the frame log: " + logFailure);
    return reportRunEnd(RunEnd{loop.endText, loop.windowClosed ? std::uint8_t{1} : std::uint8_t{0}, ticks, hash},
                        w.options.expect);
}

} // namespace varnel::host::live
