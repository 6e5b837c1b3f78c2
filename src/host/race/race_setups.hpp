#pragma once
// The race set-ups the program builds by itself: the default controller
// set-up, the default race's words, the two-player race's words.

#include "replay/race_start.hpp"
#include "sim/race_records.hpp"

#include <array>
#include <cstdint>

namespace varnel::host {

// The two pads' default controller set-up records; the vibration-off word is
// 0 when the vibration switch is 1, else 1.
std::array<sim::ControllerSetUp, 2> defaultControls(std::uint8_t vibration);
std::array<sim::ControllerSetUp, 2> defaultControls();

// config.bestLap of a selection: 56765 for any menu class but 0, else the
// round's entry of 59765, 78765, 86765, 132765, or 0 past round 3.
std::uint32_t bestLapFor(const RaceSelection& selection);

RaceStart defaultRaceConfig();
RaceStart twoPlayerRaceConfig();

} // namespace varnel::host
