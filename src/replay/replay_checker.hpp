#pragma once
// The checks that stop a replayed run at the moment it no longer follows its
// recording: a played flow's changes of screen against the recorded
// checkpoints, and a replayed race's countdown against the tick its start
// words name. Both only compare.

#include "replay/flow_track.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varnel::host {

// The text when the countdown started elsewhere than the start words' record
// (the 1-based tick, 0 when the recording does not say); none when it
// agrees. `tick` is the 0-based tick just stepped.
std::optional<std::string> checkRaceStartRecord(std::uint32_t record, bool started, std::uint64_t tick);

// A flow's state after a tick: its tick count, its screen kind and random word.
struct FlowPoint {
    std::uint64_t tick = 0;
    std::uint8_t kind = 0;
    std::uint32_t randomWord = 0;
};

// While recording: a checkpoint at every change of screen.
void noteCheckpoint(std::vector<FlowCheckpoint>& checkpoints, std::uint8_t kindBefore, const FlowPoint& now);

// While playing: the checkpoints met so far and, once the run departs from
// them, the sentence that ends it. No checkpoint is examined after that.
struct CheckpointWatch {
    std::uint64_t matched = 0;
    std::string endText;
};
void compareCheckpoint(std::span<const FlowCheckpoint> played, CheckpointWatch& watch, std::uint8_t kindBefore,
                       const FlowPoint& now);

} // namespace varnel::host
