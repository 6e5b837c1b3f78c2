#pragma once
// The race tick's entries into the sound driver: the stream progress before
// the cars' sound and the flush at the tick's end, on the race state's
// driver and the race's sound tables.

#include "sim/events/events.hpp"
#include "sim/race_records.hpp"
#include "sim/race_state.hpp"
#include "sim/tick_input.hpp"

namespace varnel::sim {

// The stream progress of the mixer's last report; nothing without sound.
void streamProgressTick(RaceState& state, const SimData& simData, const TickInput& input, Events& events);
// The flush against the mixer's last report; nothing without sound.
void soundFlush(RaceState& state, const SimData& simData, const TickInput& input, Events& events);

} // namespace varnel::sim
