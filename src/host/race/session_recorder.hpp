#pragma once
// The race stage's observer that records the race for its replay file: the
// first tick it sees begins the recording from the stage's start as the race
// stands after its set-up; each tick after appends its pads, pause input,
// countdown flag and volume steps.

#include "core/outcome.hpp"
#include "host/race/tick_observer.hpp"
#include "replay/race_recording.hpp"

#include <cstdint>
#include <vector>

namespace varnel::host {

class RaceStage;
class RaceSession;

class SessionRecorder final : public TickObserver {
public:
    SessionRecorder(const RaceStage* stage, const RaceSession* session) : stage_(stage), session_(session) {}
    void observe(const TickResult& result) override;
    void close() override {}
    // The replay file's bytes; a race of no ticks is begun now and written empty.
    core::Outcome<std::vector<std::uint8_t>> finish() const;
    bool started() const { return started_; }
    const RecordedRace& recording() const { return recording_; }

private:
    void begin(RecordedRace& into) const;

    const RaceStage* stage_;
    const RaceSession* session_; // null for a race without a session
    RecordedRace recording_;
    bool started_ = false;
};

} // namespace varnel::host
