#pragma once
// The windowed run's choices that stand apart from its window: the frame
// latency and where the race is recorded.

#include "config/race_options.hpp"
#include "core/outcome.hpp"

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

} // namespace varnel::host::live
