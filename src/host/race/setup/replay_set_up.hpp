#pragma once
// A run's race set-up from a replay path: the recorded race read whole and
// checked once, shared by the set-up and the stage that plays it; without a
// path, the given race (or the default one) for 3,600 ticks.

#include "core/outcome.hpp"
#include "host/race/setup/race_set_up.hpp"
#include "replay/race_start.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace varnel::host {

// Failures: "replay: " and the file read's text, or the path, ": " and the
// replay contents' text. `vibration` picks the default controllers' vibration
// and `start` the race when there is no path; both are unused with a path.
core::Outcome<RaceSetUp> loadPadDriverReplay(const std::string& path, std::uint8_t vibration,
                                             const std::optional<RaceStart>& start);

} // namespace varnel::host
