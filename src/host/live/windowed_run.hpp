#pragma once
// The windowed run's choices that stand apart from its window: the frame
// latency, where the race is recorded, and the checks and saves of a
// recorded flow.

#include "config/race_options.hpp"
#include "core/outcome.hpp"
#include "host/race/lead_in.hpp"
#include "replay/flow_recording.hpp"

#include <cstdint>
#include <string>

namespace varnel::host::live {

struct FrameLatency {
    std::uint32_t count = 1;
    std::string text;
};

// 2 when asked for 2, 1 for any other value asked for; else 2 under Wine, 1 otherwise.
FrameLatency chooseFrameLatency(const RaceOptions& options, bool underWine);

// The --record path and the last-race path (either may be empty).
struct RecordTargets {
    std::string record;
    std::string lastRace;
};
core::Outcome<RecordTargets> recordTargets(const RaceOptions& options, bool playedByHand);

// The periodic save of a flow being recorded (--record-flow), at `now`
// (steady-clock nanoseconds) and the flow's tick: the first failed save
// warns on standard error (and sets `warned`), later ones say nothing; the
// save at the end of the run decides.
void saveFlowIfDue(FlowRecording& recording, std::int64_t now, std::uint64_t flowTick, bool& warned);

// A played flow that ran to its end without meeting every change of screen
// it recorded: the text naming the first change missed; else empty. Nothing
// when the lead-in already stopped the run for a departure.
std::string replayEndCheck(const FlowRecording& recording, const LeadIn& leadIn);

// The check at the end of a flow: a played recording that ran to its end
// must have met its changes of screen; a recording being made is saved at
// the flow's tick, marked as not reproducible when `problems` (races given
// up for want of memory) is not zero, and its line printed. The failure
// text, or empty.
std::string endOfFlowCheck(FlowRecording& recording, const LeadIn& leadIn, std::int32_t problems);

} // namespace varnel::host::live
