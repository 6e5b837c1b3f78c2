#pragma once
// A view's fog, blended between the course's fog keyframes at the view's
// course node, and the reflection values of the cars a view draws. Both are
// the game's routines, bit for bit; their faults name the routine.

#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/view_records.hpp"

#include <cstdint>

namespace varnel::sim {

// The fog at `node` (clamped to the course) of a course of `nodeCount`
// nodes: the row's first two words and the keyframes' first values, or in a
// split view the last two words and the second values.
FogValues fogAt(const FogData& fog, std::int32_t node, std::int32_t nodeCount, bool split);

// The reflection of every car the select hands over; the others keep the
// zero they were reset to. The first fault stops the loop.
void reflectCars(DrawSelect& select, const RaceState& state, const CourseRing& course, const ReflectionModes& modes);

} // namespace varnel::sim
