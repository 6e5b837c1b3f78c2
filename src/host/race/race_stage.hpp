#pragma once
// One running race as the host drives it: each tick steps the session from
// the tick's controls, posts the mixing of the tick's sound and the folding
// of the replay hash to the stage's job thread, and tells the observers.

#include "audio/tick_mixer.hpp"
#include "core/job_thread.hpp"
#include "core/outcome.hpp"
#include "host/race/race_session.hpp"
#include "host/race/rumble_sink.hpp"
#include "host/race/session_recorder.hpp"
#include "host/race/setup/race_set_up.hpp"
#include "host/race/tick_observer.hpp"
#include "load/load_times.hpp"
#include "render/frame/scene_drawer.hpp"
#include "render/scene/material_keys.hpp"
#include "replay/control_state.hpp"
#include "replay/race_start.hpp"
#include "replay/replay_contents.hpp"
#include "sim/state/tick_input.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnel::host {

// A race loaded and ready; move-only; the race stage takes it over whole.
// A failed load hands back an empty one.
struct PreparedRace {
    RaceSetUp setUp;            // after the race kind's adjustments
    LoadTimes loadTimes{};      // the assembly's steps
    std::int64_t sceneTime = 0; // nanoseconds: the scene's build and the lighting's inputs
    std::unique_ptr<render::SceneDrawer> drawer;
    std::unique_ptr<RaceSession> session;
    std::optional<render::MaterialTable> materials; // kept with --rt-debug materials
    std::unique_ptr<audio::TickMixer> mixer;
};

struct TickResult {
    // 0 stepped; 1 stopped with a text; 2 refused with a text; 3 the race ended.
    std::uint8_t kind = 0;
    std::string text;
    std::uint8_t endReason = 0;
    sim::PadPair pads{};
    std::uint16_t motors = 0;
    sim::PauseInput pauseInput{};
    std::uint32_t volumeSteps = 0; // three bytes and, in the high byte, a presence flag
    bool paused = false;
    std::uint8_t countdownStarted = 0;
};

// Hands each stepped tick's motor word to the sink; closing stops the motors.
class RumbleObserver final : public TickObserver {
public:
    explicit RumbleObserver(RumbleSink* sink = nullptr) : sink_(sink) {}
    void observe(const TickResult& result) override { sink_->rumble(result.motors); }
    void close() override { sink_->rumble(0); }

private:
    RumbleSink* sink_;
};

class RaceStage {
public:
    // With a rumble sink the stage tells it each tick's motor word; with
    // `record` the session recorder is the first observer. Developer keys are
    // off for a race that plays a recorded file.
    RaceStage(PreparedRace race, bool developerKeys, RumbleSink* rumble = nullptr, bool record = false);
    ~RaceStage();
    RaceStage(const RaceStage&) = delete;
    RaceStage& operator=(const RaceStage&) = delete;

    TickResult tick(const std::optional<ControlState>& controls,
                    const std::optional<sim::PauseInput>& pause = std::nullopt,
                    const std::optional<std::array<std::uint8_t, 3>>& volumes = std::nullopt);
    void close();
    TickResult startReplay(const std::optional<ControlState>& controls);
    TickResult continueReplay(const std::optional<ControlState>& controls);
    void setReplayStartWord(std::uint8_t word) { replayStartWord_ = word; }
    void attach(TickObserver* observer) { observers_.push_back(observer); }
    // Points the mixer's extra sample source at `samples` (or at nothing)
    // once the job is idle; false when the stage makes no sound.
    bool setRaceOption(std::vector<std::int16_t>* samples);

    core::Outcome<sim::TickInput> tickInput(std::uint64_t tick, const std::optional<ControlState>& controls) const;
    sim::TickInput replayTickInput(std::uint64_t tick, const std::optional<ControlState>& controls) const;
    // The played file's pause input and volume steps of a tick; none without a file.
    std::optional<sim::PauseInput> replayPauseInput(std::uint64_t tick) const;
    std::optional<std::array<std::uint8_t, 3>> replayVolumeSteps(std::uint64_t tick) const;
    std::optional<std::array<std::uint8_t, 48>> recordedVoiceStates(std::uint64_t tick) const;

    // The race's replay file bytes, or why there are none.
    core::Outcome<std::vector<std::uint8_t>> recording() const;

    // The session step shared by tick and the headless run's stepAndMix.
    static TickResult stepSession(RaceSession& session, RaceStage& stage, std::uint64_t tick,
                                  const std::optional<ControlState>& controls, audio::TickMixer* mixer,
                                  const std::optional<sim::PauseInput>& pause,
                                  const std::optional<std::array<std::uint8_t, 3>>& volumes);

    // The replay hash after a wait for the job thread.
    std::uint64_t replayHash();
    // Returns once the tick's job is done (rethrowing what it threw).
    void waitIdle() { job_.waitIdle(); }
    std::uint64_t ticks() const { return tick_; }
    bool wonWithF9() const { return wonWithF9_; }
    bool closed() const { return closed_; }
    // Whether the stage records its race, and whether it has recorded a tick.
    bool records() const { return recorderAttached_; }
    bool hasRecorded() const { return recorder_.started(); }
    RaceSession& session() { return *race_.session; }
    audio::TickMixer* mixer() { return race_.mixer.get(); }
    // The race's tick count from its set-up: a run steps at most this many.
    std::uint64_t tickLimit() const { return race_.setUp.tickCount; }
    const RaceStart& setUpStart() const { return race_.setUp.start; }
    const PreparedRace& prepared() const { return race_; }
    render::SceneDrawer* drawer() { return race_.drawer.get(); }
    const std::array<std::uint8_t, 3>& volumeSteps() const { return volumeSteps_; }
    const RaceStart& raceStart() const { return race_.setUp.start; }
    const std::array<sim::ControllerSetUp, 2>& controls() const { return race_.setUp.controls; }

private:
    TickResult stepReplay(const std::optional<ControlState>& controls, bool start);

    PreparedRace race_;
    std::uint64_t replayHash_ = 0xcbf29ce484222325ULL;
    std::uint64_t tick_ = 0;
    SessionRecorder recorder_;
    bool recorderAttached_ = false;
    RumbleObserver rumbleObserver_;
    bool rumbleAttached_ = false;
    std::vector<TickObserver*> observers_;
    bool closed_ = false;
    std::uint64_t replayTicks_ = 0;
    std::uint8_t replayStartWord_ = 0;
    bool developerKeys_ = false;
    bool f9Held_ = false;
    bool wonWithF9_ = false;
    std::array<std::uint8_t, 3> volumeSteps_{};
    core::JobThread job_;
};

// The mixer's report after the previous tick, copied into the tick's input:
// the streams' progress and the 48 voice states.
void fillMixerReport(sim::TickInput& input, const sim::MixerReport& report);

// The tick's job: the mixer's tick on the tick's Events, then both tick
// hashes folded into `hash`.
void mixTickSound(RaceSession& session, std::uint64_t& hash, audio::TickMixer* mixer);
// The headless run's tick: the session step, then the tick's job inline.
TickResult stepAndMix(RaceSession& session, RaceStage& stage, std::uint64_t tick, std::uint64_t& hash,
                      const std::optional<ControlState>& controls, audio::TickMixer* mixer,
                      const std::optional<sim::PauseInput>& pause = std::nullopt,
                      const std::optional<std::array<std::uint8_t, 3>>& volumes = std::nullopt);

} // namespace varnel::host
