#pragma once
// The car's motion step: it moves and turns the car by its velocities,
// probes the course under its four wheels and works their suspension, finds
// the segment it is on and the distance it has covered, derives its speeds
// and its wheels' drawn angles and sets the steering limits of the next
// tick; and the edge contact, which keeps the car's corners off the walls.

#include "sim/race/race_tick.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace varnel::sim {

struct AngleWindow {
    float upper;
    float takeOff;
    float lower;
    float add;
};

struct MotionConstants {
    float quantumScale = 0.0f;
    std::array<AngleWindow, 3> windows{}; // pitch, yaw, roll
    float tiltLow = 0.0f;
    float tiltHigh = 0.0f;
    float loadScale = 0.0f;
    float wheelRadius = 0.0f;
};
MotionConstants readMotionConstants(const SimData& simData);

// The car's axes into the world: rotations by -roll, -pitch and -yaw in
// that order; and its exact inverse, by yaw, pitch and roll.
Mat4 orientationMatrix(const Vec4& angles);
Mat4 inverseRotation(const Vec4& angles);
// The inverse of pitchYawMatrix(pitch, yaw).
Mat4 inverseTurn(float pitch, float yaw);

// Pitch, yaw and roll of the axes `forward` and `up`.
Vec4 anglesFromAxes(std::span<const float> arctangent, const Vec4& forward, const Vec4& up);
// The angles turned by the step d (pitch, yaw, roll lanes) where a lane
// reaches its threshold.
Vec4 rotateOrientation(std::span<const float> arctangent, const Vec4& angles, const Vec4& d, float turnThreshold,
                       float turnThresholdYaw);

// One wheel's suspension over the tick.
struct SuspensionInput {
    float springWord;   // c
    float restLength;   // m
    float verticalStep; // w
    float timeStep;     // t
    Vec4 anchor;
};
// The wheel's new state; true when the wheel bottomed.
bool suspensionStep(WheelRecord& wheel, const SuspensionInput& input, const Mat4& orientation);

// The distance along the ring: results of a move from node `from` to `to`.
struct RingDistance {
    bool found = false;
    std::int32_t ringDistance = 0;
    std::int32_t countedDistance = 0;
    std::int32_t distance = 0;
    std::int32_t lapCrossing = 0;
};
RingDistance ringDistance(const CourseRing& course, std::int32_t from, std::int32_t to, bool reverse,
                          const CarRecord& car, std::int32_t ringLength);

float foldAngle(float a, float b);

void runCarMotion(TickFrame& frame, std::uint32_t car);
void carMotion(TickFrame& frame, std::uint32_t car, const MotionConstants& constants, const StepFacts& facts);
void edgeContact(TickFrame& frame, std::uint32_t car);

} // namespace varnel::sim
