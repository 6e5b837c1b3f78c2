#pragma once
// The game driving a player's car by itself (after the finish, or from the
// start with autodrive): it aims at the course 18 nodes ahead at the car's
// sideways offset and writes a steering byte into the car's own pad word.
// Also the two course queries the aim rests on.

#include "sim/race/race_tick.hpp"
#include "sim/state/race_records.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

// Node centres, direction angles, the car's fraction, position, world-to-car
// rows and sideways offset: 32 floats.
using AimRecord = std::array<float, 32>;

AimRecord aimRecord(const CarRecord& car, std::int32_t nodesAhead, std::int32_t nodeCount, const CourseRing& course);
// The angle toward the course point `nodesAhead` nodes along the ring at
// the car's sideways offset.
float aimAtNode(TickFrame& frame, std::uint32_t car, std::int32_t nodesAhead);
// The steering byte toward angle `aim` from heading `heading`; a reversal
// passes through 0 for one tick.
std::int8_t autopilotSteer(float aim, float heading, std::int32_t previousByte);
// Drives player `player`'s car this tick.
void autopilot(const CarStepRef& ref, std::uint32_t player);

// The distance from (x, y, z) down the vertical to the road, or 100.0 when
// the point lies in no segment near its node.
float groundBelow(TickFrame& frame, float x, float y, float z);
// The node whose segment holds (x, z), or a near node.
std::int32_t nearestNode(TickFrame& frame, float x, float z, std::int32_t nodeCount, float reach, float ringScale,
                         float ringTolerance);

} // namespace varnel::sim
