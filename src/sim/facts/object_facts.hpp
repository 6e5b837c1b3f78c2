#pragma once
// The view's scenery objects: a cut counter per slot of the scenery event
// pool kept in the view snapshot (so the renderer does not blend across an
// object that jumped or was replaced), the present objects listed by type
// with their part matrices, light and lit beacon keyframes, and the pool's
// shared state.

#include "core/outcome.hpp"
#include "sim/facts/frame_facts.hpp"
#include "sim/facts/view_snapshot.hpp"
#include "sim/state/view_records.hpp"

namespace varnel::sim {

// Updates the snapshot's object memories and fills the view's objectCount,
// objects and sceneryState. A type whose part count the object's bones
// cannot hold fails; the memories are then already updated and the entries
// listed before the failing one stay.
core::Outcome<core::Done> buildObjectFacts(ViewSnapshot& snapshot, const SceneryEventPool& pool, ViewFacts& view);

} // namespace varnel::sim
