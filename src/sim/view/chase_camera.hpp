#pragma once
// The race camera's chase view, which follows the shown car and keeps out of
// the walls beside the road by probing the course each tick, and the low and
// rear placements of the race camera's other two modes.

#include "sim/physics/course_probe.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/view_records.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace varnel::sim {

// The camera constants these cameras read, by index into the view data's
// camera constants (the camera table from 22 on: each mode's entries start
// with its projection distance, which the race camera reads).
namespace chaseconst {
// A wrap set is four values: (high, subtract, low, add).
inline constexpr std::size_t yawStepWrap = 23;
inline constexpr std::size_t pitchStepWrap = 27;
inline constexpr std::size_t yawWrap = 31;
inline constexpr std::size_t pitchWrap = 35;
inline constexpr std::size_t rollWrap = 39;
inline constexpr std::size_t pitchFollow = 43;
inline constexpr std::size_t reach = 44;
inline constexpr std::size_t probeDrop = 45;
inline constexpr std::size_t probeOffset = 46;
inline constexpr std::size_t pull = 47;
inline constexpr std::size_t offset = 48;
inline constexpr std::size_t mode2Pitch = 50;
inline constexpr std::size_t mode2Wrap = 51;
inline constexpr std::size_t mode2RollTestA = 55; // negative: the roll is minus value A
inline constexpr std::size_t mode2RollValueA = 56;
inline constexpr std::size_t mode2RollTestB = 57; // else positive: the roll is value B
inline constexpr std::size_t mode2RollValueB = 58;
inline constexpr std::size_t mode3Lift = 61;
inline constexpr std::size_t mode3PitchBase = 62; // also the high test of the mode-3 wrap
inline constexpr std::size_t mode3Wrap = 63;      // subtract, low, add
inline constexpr std::size_t mode3Drop = 66;
} // namespace chaseconst

// What the chase camera reads of the followed car.
struct ChaseFollowed {
    Vec4 anchor;    // the camera is placed from it
    Vec4 probeBase; // the probe point is placed from it
    Vec4 angles;    // yaw, pitch, roll, fourth
    float height;
    std::int32_t startNode;
    float lateral; // its sign picks the side probed: negative left
};

// The course and constants the chase probe works with.
struct ChaseStage {
    const CourseRing* course;
    float ringScale;
    float ringTolerance;
    float crossPointScale;
    std::span<const float> arctangent;
};

// Two node centres, four cross points (A and B of the first node, C and D of
// the second) and their scale, and the corners and frame made of them.
struct QuadCornersRecord {
    std::array<Vec4, 2> centres;
    std::array<std::array<std::int32_t, 3>, 4> crossPoints;
    float scale;
    std::array<Vec4, 4> corners;
    QuadFrame frame;
};

// The chase camera's working record.
struct ChaseRecord {
    CoursePoint probe; // the probe position and start node, filled as the segment search fills a point
    float wallLeft;    // the probe's distance to the probed side's wall; negative pulls the camera in
    float wallRight;
    float lateral;
    std::int32_t segmentNode;
    std::int32_t nextNode;
    std::int32_t stripNode; // the strips whose edges make the ground quad
    std::int32_t stripNext;
    QuadCornersRecord ground;
    std::array<Vec4, 4> wallQuad;
    QuadFrame wallFrame;
    ProbeFrame wallProbe;
};

struct CameraPlacement {
    Vec4 position;
    Vec4 angles;
};

// Camera mode 1. `follow` are the view's kept follow angles, `current` the
// camera's angles; `record` comes in zeroed with its lateral input set.
CameraPlacement chaseCamera(Vec4& follow, const Vec4& current, const ChaseFollowed& followed, float scale,
                            bool keepAngles, bool multiplyHeight, const ChaseStage& stage, ChaseRecord& record,
                            const CameraConstants& constants);

// Moves the follow angles toward the followed ones; returns them negated.
Vec4 followAngles(Vec4& follow, const Vec4& followed, const CameraConstants& constants, float lateralInput);

// (Rroll . Ryaw) . Rpitch of the angles (yaw, pitch, roll, fourth).
Mat4 chaseRotation(const Vec4& angles);

// The ground quad and the wall beside it under the record's probe point;
// false when the point lies in no segment.
bool chaseProbe(ChaseRecord& record, const ChaseStage& stage);

// The corners (offset times scale plus the node's centre; fourth lane 1)
// and their quad frame, written into the record.
void quadCorners(QuadCornersRecord& record);

// Camera mode 2: at the followed anchor lowered by h.
CameraPlacement placeMode2(const Vec4& anchor, const Vec4& followedAngles, const Vec4& current, float h,
                           const CameraConstants& constants);
// Camera mode 3: behind the followed car, lifted by x.
CameraPlacement placeMode3(const Vec4& anchor, const Vec4& followedAngles, float x, const CameraConstants& constants);

} // namespace varnel::sim
