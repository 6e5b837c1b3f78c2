// The race the command line names, played in a window: the race loaded,
// one recorder over its scene sized to the race's views, the presentation
// with the race's sound, then the main loop, the recording and the run's
// summary.

#include "config/disc_location.hpp"
#include "host/live/runs/fail_run.hpp"
#include "host/live/windowed_parts.hpp"
#include "host/race/data_at_fault.hpp"
#include "host/race/headless_run.hpp"
#include "host/race/setup/race_openers.hpp"
#include "replay/last_race.hpp"
#include "sim/facts/frame_facts.hpp"
#include "sim/state/sim_fault.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <span>
#include <utility>

namespace varnel::host::live {

namespace {

class RaceRun {
public:
    explicit RaceRun(const RaceOptions& options) : window_(options) {}

    ~RaceRun() {
        stopDrawing(window_);
        if (raceStage_ && raceStage_->mixer() != nullptr) raceStage_->mixer()->sink = nullptr;
        window_.soundDevice.reset();
    }

    RaceRun(const RaceRun&) = delete;
    RaceRun& operator=(const RaceRun&) = delete;

    std::int32_t setUp() {
        // The launch splash as the flow's opening raises it (a race has no
        // menus and no cinematic): 1 % with the window, to 40 % through the
        // race's load, 99 % with the device.
        const OpeningStep steps[] = {{[this] { return openWindow(window_); }, 0.01f},
                                     {[this] { return loadRace(); }},
                                     {[this] { return prepareScene(); }, 0.99f},
                                     {[this] { return openPresentation(); }},
                                     {[this] { return linkSound(); }}};
        return openAndPlay(window_, steps, [this] { return play(); });
    }

private:
    using Step = WindowedStep;
    using Count = unsigned long long;

    Step loadRace() {
        const RaceOptions& options = window_.options;
        auto prepared = loadCommandLineRace(window_.runOptions, discLocation(options), window_.clock,
                                            launchProgress(window_, 0.01f, 0.4f));
        if (!prepared.ok) return Step::passOn(prepared);
        std::printf("%s\n", printLoadTimes(prepared.value, window_.runOptions.threads).c_str());
        RumbleSink* rumble = window_.byHand && options.rumble ? &window_.rumbleRelay : nullptr;
        const bool records = !window_.targets.record.empty() || !window_.targets.lastRace.empty();
        raceStage_ = std::make_unique<RaceStage>(std::move(prepared.value), options.devWinKey, rumble, records);
        return core::Done{};
    }

    // The device, the swap chain and one recorder over the race's scene,
    // its views sized by the race's mode.
    Step prepareScene() {
        const auto t0 = std::chrono::steady_clock::now();
        RecorderScene drawn;
        drawn.race = raceStage_->drawer();
        DeviceOpening opening;
        opening.fitViews = [this](render::FrameRecorder& recorder) {
            raceStage_->waitIdle();
            // A mode word no writer produces throws the simulation's fault.
            const std::int32_t mode = sim::raceModeFromHub(raceStage_->session().state());
            std::array<render::PixelRect, 2> rects{};
            const std::uint32_t views =
                sim::twoPlayerViewports(mode, static_cast<std::int32_t>(window_.swapchain->width()),
                                        static_cast<std::int32_t>(window_.swapchain->height()), rects);
            recorder.sizeViews(std::span<const render::ViewRect>(rects.data(), views));
        };
        const Step opened = openDeviceAndSwapchain(window_, drawn, std::move(opening));
        if (!opened.ok) return opened;
        printDeviceLines(window_, t0);
        return core::Done{};
    }

    Step openPresentation() {
        PresentationParts sound;
        sound.race = raceStage_.get();
        return live::openPresentation(window_, sound, pictureHook(window_));
    }

    // The race's mixer fills the sound device's ring, when there is one.
    Step linkSound() {
        if (window_.ring) raceStage_->mixer()->sink = window_.ring.get();
        return core::Done{};
    }

    std::int32_t play() {
        const RaceOptions& options = window_.options;
        const auto armed = armOverlayStep(window_, [this] { return raceStage_->ticks(); }, "race", {});
        if (!armed.ok) return failRun(armed.error);
        LoopParts parts = windowedLoopParts(window_);
        parts.raceStage = raceStage_.get();
        parts.tickLimit = std::min(options.ticks, raceStage_->tickLimit());
        std::string logFailure;
        const auto ran = runWindowedLoop(window_, parts, logFailure);
        return summarize(ran, logFailure);
    }

    std::int32_t summarize(const core::Outcome<LoopSummary>& ran, const std::string& logFailure) {
        RaceStage& stage = *raceStage_;
        RecordingReport recorded;
        if (stage.records() && stage.hasRecorded() && !stage.wonWithF9())
            recorded = recordingResult(window_.targets.record, window_.targets.lastRace, 0, stage.recording());
        const std::uint64_t ticks = stage.ticks();
        const std::uint64_t hash = stage.replayHash();
        if (!ran.ok) return failRun(withDataAtFault(ran.error, stage.setUpStart()));
        for (const std::string& path : recorded.written)
            std::printf("recorded %llu ticks to %s\n", static_cast<Count>(ticks), path.c_str());
        for (const std::string& warning : recorded.warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());
        if (!recorded.recordError.empty()) return failRun("the recording: " + recorded.recordError);

        const LoopSummary& loop = ran.value;
        if (stage.mixer() != nullptr) std::printf("%s\n", stage.mixer()->runLine().c_str());
        return printRunLines(window_, loop, ticks, hash, logFailure);
    }

    // The race's scene outlives the recorder that draws it.
    std::unique_ptr<RaceStage> raceStage_;
    WindowedParts window_;
};

} // namespace

std::int32_t runWindowedRace(const RaceOptions& options) {
    RaceRun run(options);
    return run.setUp();
}

} // namespace varnel::host::live
