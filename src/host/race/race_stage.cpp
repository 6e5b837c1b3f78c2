/*
 * Drives a race tick by tick: it gathers the input from a replay or the live controls, steps the
 * session, then hands the tick's sound and hash to job_ while the observers get the result. The
 * job reads the session and the mixer, so tick, replayHash, close and the replay calls wait for it
 * before going on. A tick counts only when its result has kind 0; other kinds carry a text and
 * leave the tick number as it was. After the race, startReplay and then continueReplay step the
 * session's own replay, mixing at once.
 */
#include "host/race/race_stage.hpp"

#include "core/hash.hpp"
#include "host/race/data_at_fault.hpp"
#include "host/race/pad_words.hpp"
#include "host/race/race_presses.hpp"
#include "load/sound_ramp_steps.hpp"
#include "replay/replay_checker.hpp"
#include "sim/sound_driver/sound_driver.hpp"
#include "sim/state/sim_fault.hpp"

#include <cstdio>
#include <utility>

namespace varnel::host {

namespace {

// Kind 1 is a refusal by the session or its volumes, 2 a failure of the tick's input or of the
// replay's start check, and 3 an orderly end. Only the end of a race passes a reason.
TickResult stopped(std::uint8_t kind, std::string text, std::uint8_t reason = 0) {
    TickResult result;
    result.kind = kind;
    result.text = std::move(text);
    result.endReason = reason;
    return result;
}

std::uint16_t padMotors(const sim::RaceState& state) { return rumbleWord(state.pads[0]); }

} // namespace

void fillMixerReport(sim::TickInput& input, const sim::MixerReport& report) {
    for (std::size_t i = 0; i < report.pages.size(); ++i) {
        // Each page count is split low byte first: 0x1234 is stored as 0x34, 0x12. streamProgress
        // needs two bytes for each page.
        input.streamProgress[2 * i] = static_cast<std::uint8_t>(report.pages[i] & 0xFF);
        input.streamProgress[2 * i + 1] = static_cast<std::uint8_t>(report.pages[i] >> 8);
    }
    input.voiceStates = report.voiceStates;
}

// The race is moved into race_ first, so the later initialisers must read race_ and not the
// emptied parameter. The developer's key is off during a replay, as a forced win would part from
// the recorded race. observers_ points at members of this object, so a stage must not change its
// address.
RaceStage::RaceStage(PreparedRace race, bool developerKeys, RumbleSink* rumble, bool record)
    : race_(std::move(race)), recorder_(this, race_.session.get()), rumbleObserver_(rumble),
      developerKeys_(developerKeys && !race_.setUp.replay), volumeSteps_(race_.setUp.start.volumeSteps) {
    // The session recorder comes first, then the rumble observer.
    if (record) {
        recorderAttached_ = true;
        observers_.push_back(&recorder_);
    }
    if (rumble != nullptr) {
        rumbleAttached_ = true;
        observers_.push_back(&rumbleObserver_);
    }
}

// A posted job holds raw pointers to this stage, its session and its mixer, so the job is stopped
// before they are destroyed.
RaceStage::~RaceStage() { job_.stop(); }

core::Outcome<sim::TickInput> RaceStage::tickInput(std::uint64_t tick,
                                                   const std::optional<ControlState>& controls) const {
    if (race_.setUp.replay) {
        auto samples = readPadSamples(*race_.setUp.replay, tick);
        // A scheduled press is laid over the recorded samples, and only when they were read. The
        // controls argument plays no part in a replay.
        if (samples.ok && racePressDue(race_.setUp.racePresses, tick)) pressViewButton(samples.value.pads[0]);
        return samples;
    }
    ControlState used = controls.value_or(ControlState::neutral());
    if (racePressDue(race_.setUp.racePresses, tick)) used.fields[14] = 1;
    const bool secondPad = race_.setUp.start.config.mode == 6;
    return sim::TickInput::make(race_.setUp.start.frameWordStart, padWordsFor(used, secondPad),
                                static_cast<std::uint32_t>(tick));
}

std::optional<sim::PauseInput> RaceStage::replayPauseInput(std::uint64_t tick) const {
    if (!race_.setUp.replay) return std::nullopt;
    return host::replayPauseInput(*race_.setUp.replay, tick);
}

std::optional<std::array<std::uint8_t, 3>> RaceStage::replayVolumeSteps(std::uint64_t tick) const {
    if (!race_.setUp.replay) return std::nullopt;
    return host::replayVolumeSteps(*race_.setUp.replay, tick);
}

std::optional<std::array<std::uint8_t, 48>> RaceStage::recordedVoiceStates(std::uint64_t tick) const {
    // Past the last record there is no value, and the caller falls back to the mixer: with 100
    // records, tick 99 is the last one served.
    if (!race_.setUp.recordedVoiceStates || tick >= race_.setUp.recordedVoiceStates->size()) return std::nullopt;
    return (*race_.setUp.recordedVoiceStates)[static_cast<std::size_t>(tick)];
}

core::Outcome<std::vector<std::uint8_t>> RaceStage::recording() const {
    using Result = core::Outcome<std::vector<std::uint8_t>>;
    if (!recorderAttached_) return Result::failure("the stage does not record its race");
    if (wonWithF9_)
        return Result::failure("the race was won with the developer's key: its pad samples would not replay it");
    return recorder_.finish();
}

sim::TickInput RaceStage::replayTickInput(std::uint64_t tick, const std::optional<ControlState>& controls) const {
    const ControlState used = controls.value_or(ControlState::neutral());
    return sim::TickInput::make(race_.setUp.start.frameWordStart, padWordsFor(used, race_.setUp.start.config.mode == 6),
                                static_cast<std::uint32_t>(tick));
}

TickResult RaceStage::stepSession(RaceSession& session, RaceStage& stage, std::uint64_t tick,
                                  const std::optional<ControlState>& controls, audio::TickMixer* mixer,
                                  const std::optional<sim::PauseInput>& pause,
                                  const std::optional<std::array<std::uint8_t, 3>>& volumes) {
    const sim::RaceState& state = session.state();
    if (state.endFlag != 0) {
        // The end is noticed on the call after the tick that set the flag, so that last tick is
        // still mixed and observed. An end word that maps to 0 does not stop the race here.
        const int reason = endReasonOf(state.endReason);
        if (reason != 0) return stopped(3, "the race ended", static_cast<std::uint8_t>(reason));
    }
    auto made = stage.tickInput(tick, controls);
    if (!made.ok) return stopped(2, std::move(made.error));
    sim::TickInput input = made.value;
    // Recorded states replace the whole mixer report, so the stream progress is then not filled in
    // from the mixer.
    if (const auto recorded = stage.recordedVoiceStates(tick))
        input.voiceStates = *recorded;
    else if (mixer != nullptr)
        fillMixerReport(input, mixer->report());

    // The caller's pause input wins over the replay's, and the replay's over the live Start
    // button.
    if (pause) {
        input.pauseInput = *pause;
    } else if (const auto replayed = stage.replayPauseInput(tick)) {
        input.pauseInput = *replayed;
    } else {
        const bool pausedNow = state.hub[sim::hub::paused] != 0;
        // The pad driver's own record of the first pad keeps the buttons
        // held at the last tick (the race's pad word is not a button word).
        const std::uint16_t held = state.pads[0].held;
        // Only a fresh press while paused counts: the button is down now and was not held at the
        // last tick. Holding Start therefore sends the key once.
        if (pausedNow && input.pads[0].connected != 0 && (input.pads[0].buttons & sim::pad::kStart) != 0 &&
            (held & sim::pad::kStart) == 0)
            input.pauseInput.keys = 1;
    }

    // Volume steps equal to the race's current ones are neither applied nor
    // reported.
    std::uint32_t volumeWord = 0;
    // New steps are applied before the session is stepped, so this same tick runs with them.
    // volumeSteps_ is updated only once both calls have succeeded.
    const auto steps = volumes ? volumes : stage.replayVolumeSteps(tick);
    if (steps && *steps != stage.volumeSteps_) {
        sim::SimData& data = session.simData();
        const auto ramped = soundRampSteps(data.sound, *steps);
        if (!ramped.ok) return stopped(1, "the race's volumes: " + ramped.error);
        try {
            sim::SoundDriver(session.state().soundDriver, data.sound).volumeStep();
        } catch (const sim::SimFault& fault) {
            return stopped(1, std::string("the race's volumes: ") + fault.what());
        }
        stage.volumeSteps_ = *steps;
        // One byte for each step, with bit 24 marking a change so that three zero steps still
        // differ from no change. Steps 13, 10, 0 give 0x01000A0D.
        volumeWord = (*steps)[0] | ((*steps)[1] << 8) | ((*steps)[2] << 16) | (1u << 24);
    }

    const auto stepped = session.step(input);
    if (!stepped.ok) return stopped(1, withDataAtFault(stepped.error, stage.race_.setUp.start));
    // The check needs the countdown state after this tick, so it follows the step; a mismatch ends
    // the tick as kind 2 although the session has advanced.
    if (stage.race_.setUp.replay) {
        if (auto failed = checkRaceStartRecord(stage.race_.setUp.start.introTicks, session.countdownStarted(), tick))
            return stopped(2, std::move(*failed));
    }

    TickResult result;
    result.pads = input.pads;
    result.paused = session.state().hub[sim::hub::paused] != 0;
    // Motors are reported as 0 during a pause, whatever the pad record still holds.
    result.motors = result.paused ? 0 : padMotors(session.state());
    result.pauseInput = input.pauseInput;
    result.volumeSteps = volumeWord;
    result.countdownStarted = session.countdownStarted() ? 1 : 0;
    return result;
}

void mixTickSound(RaceSession& session, std::uint64_t& hash, audio::TickMixer* mixer) {
    if (mixer != nullptr) mixer->runTick(session.tickEvents());
    const TickHashes hashes = session.tickHashes();
    std::uint8_t bytes[16];
    for (int i = 0; i < 8; ++i) {
        // Bytes are taken lowest first by shifting, so the hash does not depend on the machine's
        // byte order.
        bytes[i] = static_cast<std::uint8_t>(hashes.stateHash >> (8 * i));
        bytes[8 + i] = static_cast<std::uint8_t>(hashes.eventsHash >> (8 * i));
    }
    // The running hash seeds the next one, state before events, so the value depends on every tick
    // and on their order.
    hash = core::fnv1a64(bytes, 8, hash);
    hash = core::fnv1a64(bytes + 8, 8, hash);
}

TickResult stepAndMix(RaceSession& session, RaceStage& stage, std::uint64_t tick, std::uint64_t& hash,
                      const std::optional<ControlState>& controls, audio::TickMixer* mixer,
                      const std::optional<sim::PauseInput>& pause,
                      const std::optional<std::array<std::uint8_t, 3>>& volumes) {
    TickResult result = RaceStage::stepSession(session, stage, tick, controls, mixer, pause, volumes);
    // Mixes on the calling thread, unlike RaceStage::tick; a refused tick leaves the hash
    // untouched.
    if (result.kind == 0) mixTickSound(session, hash, mixer);
    return result;
}

TickResult RaceStage::tick(const std::optional<ControlState>& controls, const std::optional<sim::PauseInput>& pause,
                           const std::optional<std::array<std::uint8_t, 3>>& volumes) {
    if (closed_)
        core::contractViolated("RaceStage::tick on a stage that was closed: a race that is over is not stepped");
    // The last tick's job may still be reading the session's events and filling the mixer's
    // report, both of which this tick uses.
    job_.waitIdle();
    if (developerKeys_) {
        const bool pressed = controls.has_value() && controls->fields[19] != 0;
        // Acts on the press, not the hold. The win is forced before the step, and from then on
        // recording() refuses.
        if (pressed && !f9Held_) {
            if (const auto refused = race_.session->endAsWin()) {
                std::printf("developer: F9 refused: %.*s\n", static_cast<int>(refused->size()), refused->data());
            } else {
                wonWithF9_ = true;
                std::printf("developer: F9: the race is ended as a win in first place at tick "
                            "%llu; it is not recorded\n",
                            static_cast<unsigned long long>(tick_));
            }
        }
        f9Held_ = pressed;
    }
    TickResult result = stepSession(*race_.session, *this, tick_, controls, race_.mixer.get(), pause, volumes);
    if (result.kind == 0) {
        RaceSession* session = race_.session.get();
        audio::TickMixer* mixer = race_.mixer.get();
        // The observers run on this thread while the job may still be mixing, so they must not
        // touch what it uses.
        job_.post([this, session, mixer] { mixTickSound(*session, replayHash_, mixer); });
        for (TickObserver* observer : observers_) observer->observe(result);
        ++tick_;
    }
    return result;
}

bool RaceStage::setRaceOption(std::vector<std::int16_t>* samples) {
    if (!race_.mixer) return false;
    // The mixer must be idle before its pointer changes. The pointer is kept, so the vector has to
    // outlive its use there.
    job_.waitIdle();
    race_.mixer->extra = samples;
    return true;
}

std::uint64_t RaceStage::replayHash() {
    job_.waitIdle();
    return replayHash_;
}

void RaceStage::close() {
    // A second call does not close the observers again, but it still waits for the job.
    if (!closed_) {
        closed_ = true;
        for (TickObserver* observer : observers_) observer->close();
    }
    job_.waitIdle();
}

TickResult RaceStage::startReplay(const std::optional<ControlState>& controls) {
    job_.waitIdle();
    if (!race_.session->replayAvailable()) return stopped(1, "the replay is not offered for this race");
    replayTicks_ = 0;
    return stepReplay(controls, true);
}

TickResult RaceStage::continueReplay(const std::optional<ControlState>& controls) {
    job_.waitIdle();
    if (race_.session->replayRun().playing == 0) return stopped(3, "the replay is not playing");
    return stepReplay(controls, false);
}

TickResult RaceStage::stepReplay(const std::optional<ControlState>& controls, bool start) {
    job_.waitIdle();
    // tick_ stays where the race stopped and replayTicks_ counts on from it: a race stopped at
    // 5000 replays with 5000, 5001 and so on.
    sim::TickInput input = replayTickInput(tick_ + replayTicks_, controls);
    if (race_.mixer) fillMixerReport(input, race_.mixer->report());
    // The word is cleared at each call, but only a start passes it on, so it serves one replay.
    const std::uint8_t word = std::exchange(replayStartWord_, 0);
    auto stepped = start ? race_.session->startReplay(input, word) : race_.session->stepReplay(input);
    if (!stepped.ok) return stopped(1, stepped.error);
    // Replay ticks are mixed here directly; they add nothing to replayHash_ and are not shown to
    // the observers.
    if (race_.mixer) race_.mixer->runTick(race_.session->tickEvents());
    ++replayTicks_;
    TickResult result;
    result.pads = input.pads;
    return result;
}

} // namespace varnel::host
