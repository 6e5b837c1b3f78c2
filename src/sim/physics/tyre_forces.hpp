#pragma once
// The forces that the body step sums, prepared first each tick: the body's
// load shared among the four wheels, each wheel's spring and damper, and
// the tyre force of the whole car from its slip angle.

#include "sim/race/race_tick.hpp"
#include "sim/state/race_records.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

// The four wheels' shares of the load, from the ground flags and the lever
// shares (front, rear, sideA, sideB).
struct LoadLevers {
    float front = 0.0f;
    float rear = 0.0f;
    float sideA = 0.0f;
    float sideB = 0.0f;
};
std::array<float, 4> shareLoad(const std::array<bool, 4>& onGround, LoadLevers levers);
// X(alpha) . Z(beta).
Mat4 loadFrame(float alpha, float beta);

void wheelLoads(TickFrame& frame, std::uint32_t car);
void suspensionForces(TickFrame& frame, std::uint32_t car);
// The player car's tyres, from its car sheet.
void tyreForces(TickFrame& frame, std::uint32_t car);
// A computer-driven car's tyres, from its driver's filtered steer.
void computerTyreForces(TickFrame& frame, std::uint32_t car);

} // namespace varnel::sim
