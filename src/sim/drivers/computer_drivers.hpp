#pragma once
// A computer-driven car's driver, the half that points the car and works
// its pedals: the look-ahead over the turns to come, the pad word of
// accelerator and brake with its swerve plans, the drivetrain run from that
// word, the aim at the driving line four nodes on, and the start-line revving
// before the start. The course's per-node records it reads are named here.

#include "sim/race/race_tick.hpp"
#include "sim/state/race_records.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

// A node's camber record: the segment record's nine words by name.
struct NodeCamber {
    std::int32_t keyLength = 0;
    float nodeHeading = 0.0f;
    float halfWidthLeft = 0.0f;
    float halfWidthRight = 0.0f;
    float wallLeft = 0.0f; // the road's usable half widths
    float wallRight = 0.0f;
    float segmentYaw = 0.0f; // the node's direction angle
    float segmentLength = 0.0f;
    float lengthSlope = 0.0f; // change of the length per unit of sideways offset
};

// A node's driving line: the lane record's words by name.
struct NodeLine {
    std::array<std::int32_t, 3> offsets{}; // from the node's centre, times the line scale
    float heading = 0.0f;
    float length = 0.0f;
    float lengthPerFactor = 0.0f;
    float centre = 0.0f; // the line's sideways place on the road
    float leftWidth = 0.0f;
    float rightWidth = 0.0f;
};

// Bounded: an index outside the course throws "a node outside the course".
NodeCamber nodeCamber(const CourseRing& course, std::int64_t node);
NodeLine nodeLine(const CourseRing& course, std::int64_t node);

// An angle brought into -pi..pi by one turn at most.
float wrapAngle(float angle);
// The game's generator: the next state of `seed`.
std::uint32_t nextDraw(std::uint32_t seed);
// A float truncated to a word: NaN gives 0, magnitudes past 32 bits saturate.
std::int32_t truncatedWord(float value);

// The steps, each over car reference `car` (1 to 14).
void lookAhead(TickFrame& frame, std::uint32_t car);
void driverInput(TickFrame& frame, std::uint32_t car);
void clutchLoad(TickFrame& frame, std::uint32_t car);
void followAim(TickFrame& frame, std::uint32_t car);
void startRevStep(TickFrame& frame, std::uint32_t car);

// The swerve plan of driverInput: written when the car's drive
// sheet allows plans, none is under way and all four wheels are
// down.
void planSwerve(TickFrame& frame, std::uint32_t car);

} // namespace varnel::sim
