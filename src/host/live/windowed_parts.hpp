#pragma once
// What both windowed runs (the flow of screens and the race the command
// line names) open and play with, and the steps they share: the window, the
// device with its first recorder and the swap chain, the presentation (the
// presenter, the sound device, the frame log, the drawing sink and the window
// host), the main loop and the lines every windowed run ends with. Each run
// adds its own parts (flow_run.cpp, race_run.cpp).

#include "config/race_options.hpp"
#include "core/outcome.hpp"
#include "host/launch_windows.hpp"
#include "host/live/runs/device_opening.hpp"
#include "host/live/runs/frame_sinks.hpp"
#include "host/live/runs/overlay_pictures.hpp"
#include "host/live/window/pacing_choice.hpp"
#include "host/live/window/precise_clock.hpp"
#include "host/live/window/rumble.hpp"
#include "host/live/window/sdl_host.hpp"
#include "host/live/window/sound_device.hpp"
#include "host/live/window/window_host.hpp"
#include "host/live/window_log.hpp"
#include "host/live/windowed_run.hpp"
#include "host/menu_sound/menu_sound.hpp"
#include "host/race/main_loop.hpp"
#include "host/race/race_stage.hpp"
#include "host/settings_menu.hpp"
#include "render/compress/device_texture_encoder.hpp"
#include "render/present/swapchain_presenter.hpp"
#include "replay/flow_recording.hpp"
#include "rhi/device.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace varnel::host::live {

using WindowedStep = core::Outcome<core::Done>;

// --settings-hold: the run held for a number of pictures from a tick.
struct HoldScript {
    std::uint64_t tick = 0;
    std::uint64_t pictures = 0;
    std::uint8_t state = 0; // 0 waiting, 1 holding, 2 done
    std::uint64_t count = 0;
};

// --settings-menu-at: the settings menu opened at a tick, PAGES pages on,
// shown for a number of pictures and closed.
struct MenuScript {
    std::uint64_t tick = 0;
    std::uint64_t pictures = 0;
    std::uint64_t pages = 0;
    std::uint8_t state = 0; // 0 waiting, 1 open, 2 done
    std::uint32_t pagesPressed = 0;
    std::uint64_t count = 0;
};

// What both windowed runs hold, in the order it is made (and destroyed in
// the reverse order). A run declares what its first recorder draws before
// these parts, and what draws on the device or ticks into the sound ring
// after them.
struct WindowedParts {
    explicit WindowedParts(const RaceOptions& options);
    WindowedParts(const WindowedParts&) = delete;
    WindowedParts& operator=(const WindowedParts&) = delete;

    const RaceOptions& options;
    bool byHand;
    std::unique_ptr<FlowRecording> flowRecording; // set by checkPlayFlow
    RaceOptions runOptions;                       // the window's size, the flow's threads, the extra chase camera
    std::unique_ptr<render::DeviceTextureEncoder> textureEncoder;
    RecordTargets targets;
    PreciseClock clock;
    // The launch splash of a run played by hand, from the run's start until
    // the presentation shows the window.
    std::unique_ptr<SplashProgress> splash;
    SdlHostPtr sdl;
    RumbleRelay rumbleRelay;
    DeviceAndRecorder gpu; // the device and the first recorder
    std::unique_ptr<rhi::Swapchain> swapchain;
    std::string presentFailure;
    std::optional<render::SwapchainPresenter> presenter;
    std::optional<LivePacing> livePacing;
    std::unique_ptr<audio::SampleRing> ring;
    SoundDevicePtr soundDevice;
    audio::TickMixer* flowSound = nullptr; // the flow's mixer once linked to the sound device
    std::optional<Log> log;
    std::optional<RecorderSink> sink;
    std::optional<WindowHost> windowHost;
    std::uint8_t holdBytes[2] = {0, 0};
    std::optional<HoldScript> hold;
    // The settings menu and its pictures (made by makeSettingsOverlay); the
    // pictures paint the menu and go first.
    std::unique_ptr<SettingsMenu> settingsMenu;
    std::unique_ptr<OverlayPictures> overlayPictures;
    std::optional<MenuScript> menuScript;
};

double secondsSince(std::chrono::steady_clock::time_point t0);

// The first step of a run's end: waits for the device, when there is one (a
// device that fails then is let go), and the races' motors no longer reach
// the window host. The run then unlinks its mixers and closes the sound
// device before anything else goes.
void stopDrawing(WindowedParts& w);

// One step of a run's opening, and the level the launch splash is raised
// to once it is done (below 0: the step leaves the splash as it is).
struct OpeningStep {
    std::function<WindowedStep()> run;
    float splashAfter = -1.0f;
};

// Checks the run's flow recording, shows the launch splash in a run played
// by hand, opens the steps in order (the first failure closes the splash and
// ends the run with its text), prints the set-up time and plays.
std::int32_t openAndPlay(WindowedParts& w, std::span<const OpeningStep> steps,
                         const std::function<std::int32_t()>& play);

// The progress function of an opening step that reports its own progress p
// (0 to 1): it raises the splash to from + (to - from) x p; empty without a
// splash.
std::function<void(float)> launchProgress(WindowedParts& w, float from, float to);

// The record targets, the SDL window and the options copy's window size.
WindowedStep openWindow(WindowedParts& w);

// The device, the swap chain (the frame latency, the size and tearing
// checks, the upscaler's fall-back report) and the first recorder over
// `drawn`'s scene at the swap chain's size; `opening` brings the run's own
// choices (fitViews, the rest is filled here).
WindowedStep openDeviceAndSwapchain(WindowedParts& w, const RecorderScene& drawn, DeviceOpening opening);
// The device line, the device facts and the anti-aliasing line.
void printDeviceLines(const WindowedParts& w, std::chrono::steady_clock::time_point t0);

// The run's own parts the presentation links: the sound it plays and the
// flow's second and cinematic's recorders (the window host resizes them).
struct PresentationParts {
    RaceStage* race = nullptr;                  // the command-line race, waited for before its sound is asked
    audio::TickMixer* flowMixer = nullptr;      // the flow's music mixer
    MenuSound* menuSound = nullptr;             // the flow's menus' sound
    render::FrameRecorder* second = nullptr;    // the flow's second recorder
    render::FrameRecorder* cinematic = nullptr; // the cinematic's recorder
};
// The pacing and presenter, the sound device, the window shown, the frame
// log, the drawing sink and the window host with `pictureHook`.
WindowedStep openPresentation(WindowedParts& w, const PresentationParts& sound,
                              std::function<void(std::uint64_t)> pictureHook);
// The settings menu over the game and its pictures, when the run carries the
// menu's inputs (played by hand, the settings file read) or --settings-menu-at
// asks for it; the window host takes the menu keys for it. A run nobody plays
// gives the menu no settings file: it writes nothing.
void makeSettingsOverlay(WindowedParts& w);
// The picture hook of --remove-device-at or --live-rate; else empty.
std::function<void(std::uint64_t)> pictureHook(WindowedParts& w);

// The overlay step on the window host's pump: --settings-hold and
// --settings-menu-at on the tick read from `tick` and named as `what`
// ("flow", "race"), and the menu opened by itself once its pictures are ready
// and `loadingWait` (may be empty) says no "Now Loading" wait is showing.
// With --settings-menu-at the overlay's pictures are waited for first: a
// failure is the run's.
core::Outcome<core::Done> armOverlayStep(WindowedParts& w, std::function<std::uint64_t()> tick, const char* what,
                                         std::function<bool()> loadingWait);
// The loop parts every windowed run fills alike.
LoopParts windowedLoopParts(WindowedParts& w);
// Runs the main loop, waits for the GPU and closes the frame log; the log's
// failure text goes to `logFailure`.
core::Outcome<LoopSummary> runWindowedLoop(WindowedParts& w, const LoopParts& parts, std::string& logFailure);
// The lines every windowed run ends with, and its exit code.
std::int32_t printRunLines(const WindowedParts& w, const LoopSummary& loop, std::uint64_t ticks, std::uint64_t hash,
                           const std::string& logFailure);

// The two windowed runs: the flow of screens, and the race the command line
// names; their exit codes.
std::int32_t runFlow(const RaceOptions& options);
std::int32_t runWindowedRace(const RaceOptions& options);

} // namespace varnel::host::live
