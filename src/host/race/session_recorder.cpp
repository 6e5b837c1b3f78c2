/*
 * Turns the ticks of a running race into a recording and, at the end, into the bytes of a replay
 * file. The first observed tick takes the start words and controls once, and that tick and those
 * after it then add their own records. Finishing only reads, so it does not end the recording.
 */
#include "host/race/session_recorder.hpp"

#include "host/race/race_stage.hpp"

namespace varnel::host {

void SessionRecorder::begin(RecordedRace& into) const {
    // The start words as the session runs the race: its configuration and
    // its library random state in place of the words it was asked for.
    RaceStart start = stage_->raceStart();
    // With no session there is no configuration to read back, so the stage's own start words are
    // recorded unchanged.
    if (session_ == nullptr) {
        beginRecording(into, start, stage_->controls());
        return;
    }
    const sim::RaceConfig& config = session_->config();
    // A reference into the local copy, so the writes below reach beginRecording. What lies outside
    // the configuration, such as the seed and the players, stays as the stage gave it.
    RaceStartConfig& words = start.config;
    words.mode = static_cast<std::uint32_t>(config.mode);
    words.difficulty = static_cast<std::uint32_t>(config.difficulty);
    words.classWord = static_cast<std::uint32_t>(config.classWord);
    words.reverse = static_cast<std::uint32_t>(config.reverse);
    words.surfaceWord = static_cast<std::uint32_t>(config.surfaceWord);
    words.courseSub = static_cast<std::uint32_t>(config.courseSub);
    words.lapThreshold = static_cast<std::uint32_t>(config.lapThreshold);
    words.carCount = static_cast<std::uint32_t>(config.carCount);
    words.rampWord = static_cast<std::uint32_t>(config.rampWord);
    words.rubberBandSwitch = static_cast<std::uint32_t>(config.rubberBandSwitch);
    words.checkpointRace = static_cast<std::uint32_t>(config.checkpointRace);
    for (std::size_t i = 0; i < 3; ++i) words.bestSections[i] = static_cast<std::uint32_t>(config.bestSections[i]);
    words.bestLap = static_cast<std::uint32_t>(config.bestLap);
    words.trackChoice = static_cast<std::uint32_t>(config.trackChoice);
    words.libraryRandom = session_->libraryRandom();
    beginRecording(into, start, stage_->controls());
}

void SessionRecorder::observe(const TickResult& result) {
    if (!started_) {
        begin(recording_);
        started_ = true;
    }
    std::optional<std::array<std::uint8_t, 3>> steps;
    // The top byte tells whether the tick carries volume steps, and the low three are the steps,
    // lowest first: 0x010D0C0B gives {0x0B, 0x0C, 0x0D}, while 0x000D0C0B records none.
    if ((result.volumeSteps >> 24) != 0)
        steps = std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(result.volumeSteps),
                                            static_cast<std::uint8_t>(result.volumeSteps >> 8),
                                            static_cast<std::uint8_t>(result.volumeSteps >> 16)};
    recordTick(recording_, result.pads, result.pauseInput, result.countdownStarted != 0, steps);
}

core::Outcome<std::vector<std::uint8_t>> SessionRecorder::finish() const {
    if (started_) return writeRecordedRace(recording_);
    // A local recording, because this const method leaves recording_ alone; a first tick that
    // comes later still begins the real one.
    RecordedRace empty;
    begin(empty);
    return writeRecordedRace(empty);
}

} // namespace varnel::host
