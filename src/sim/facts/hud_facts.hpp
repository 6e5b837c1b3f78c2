#pragma once
// The HUD's facts of one view: the race state's words and the view's car,
// the tick's HUD events and the view's HUD state carried from tick to tick.
// The state is itself a HudFacts: it is updated in place and the frame
// facts receive a copy. Also the course map's marker of one car.

#include "sim/events/events.hpp"
#include "sim/facts/frame_facts.hpp"
#include "sim/state/race_state.hpp"

#include <cstdint>

namespace varnel::sim {

// Updates `state` for this tick (view 0 or 1; `hudArg` is the configuration's
// word for the list markers) and returns a copy of it.
HudFacts buildHudFacts(HudFacts& state, const RaceState& race, const Events& events, std::uint32_t viewIndex,
                       std::uint32_t hudArg);

// The course map's marker of a car: its position and the terms of the
// game's chain of three rotations applied to a unit axis.
MapMarker mapMarker(const CarRecord& car);

} // namespace varnel::sim
