#pragma once
// The game's look-ups of a car's reflection: the reflection row that holds a
// course position with its edge weight, and the car's mode, heading and
// angle words. Faults name the game routine they repeat.

#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/view_records.hpp"

#include <cstdint>

namespace varnel::sim {

struct ReflectionAt {
    std::uint32_t mode = 0;
    std::int32_t weight = 0; // 0 to 128
};

ReflectionAt reflectionRows(const ReflectionModes& modes, std::uint32_t firstRow, float position);
CarReflection carReflection(const ReflectionModes& modes, const RaceState& state, const CourseRing& course,
                            const CarRecord& car);

} // namespace varnel::sim
