#pragma once
// A computer-driven car's driver, the half that picks its place across the
// road: the free band between the cars around it, a move over for cars it
// will soon reach, the widest gap, blocking and brake-checking the race's
// leader, the catch-up rule's pace, a random wander, and the lane move that
// carries all of them out tick by tick.

#include "sim/race/race_tick.hpp"
#include "sim/state/race_records.hpp"

#include <cstdint>

namespace varnel::sim {

enum class LaneMoveForm {
    move,   // to laneTarget across the course line (lane mode 1)
    settle, // back onto the driving line (lane mode 0), from lane mode 1 only
};

// Starts a lane move of car `car`.
void startLaneMove(TickFrame& frame, std::uint32_t car, LaneMoveForm form, float timeStep);

// The gap planner: band, approaching cars, gap choice, chase, catch-up, pace
// line and wander, in that order.
void gapPlanner(TickFrame& frame, std::uint32_t car);
// Advances the car's lane move (only with all four wheels on the course).
void runLaneMove(TickFrame& frame, std::uint32_t car);

// The planner's parts, each run by gapPlanner in its turn.
void freeBand(TickFrame& frame, std::uint32_t car);
void approachingCars(TickFrame& frame, std::uint32_t car);
void gapChoice(TickFrame& frame, std::uint32_t car);
void chase(TickFrame& frame, std::uint32_t car);
void catchUp(TickFrame& frame, std::uint32_t car);
void paceLine(TickFrame& frame, std::uint32_t car);
void wander(TickFrame& frame, std::uint32_t car);

// A computer car's wanderTime, kept in the word a player car's slide latch uses.
float wanderTime(const CarRecord& car);
void setWanderTime(CarRecord& car, float time);

} // namespace varnel::sim
