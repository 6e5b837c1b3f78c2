#pragma once
// The tick's frame facts: after every tick the race session has the draw
// frames build fill its third FrameFacts from the race state, the view
// record, the tick's events and the view snapshot.

#include "core/outcome.hpp"
#include "sim/events/events.hpp"
#include "sim/facts/frame_facts.hpp"
#include "sim/facts/view_snapshot.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"

namespace varnel::sim {

// Fills `building`; `replaying` is set for the ticks of a replay. On failure
// the frame may be partly written and the snapshot may have changed (its
// serial is taken first).
core::Outcome<core::Done> buildDrawFrames(ViewSnapshot& snapshot, const RaceState& state, const RaceView& view,
                                          const Events& events, FrameFacts& building, bool replaying);

} // namespace varnel::sim
