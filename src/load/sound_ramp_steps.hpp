#pragma once
// The options' volume steps of the race's sound ramps, which the race load
// settles before a race runs and the race stage settles again while it runs.

#include "core/outcome.hpp"
#include "sim/sound/sound_tables.hpp"

#include <array>
#include <cstdint>

namespace varnel::host {

// Checks the three volume steps (ramps 0, 1, 2, each below 16, in that
// order) and stores them as the ramps' steps of the race's sound tables.
// A step beyond the table stores nothing.
core::Outcome<core::Done> soundRampSteps(sim::SoundTables& sound, const std::array<std::uint8_t, 3>& steps);

} // namespace varnel::host
