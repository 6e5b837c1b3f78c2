#pragma once
// Where a point lies on the course ring: the segment that holds it (searched
// outward from the node where it was last seen), the strip across that
// segment under it along a probe direction, the strip's surface and normal,
// and the distance to the surface along the probe; and the first node
// between two that carries a flag bit. Nothing here allocates: the records
// live with the caller or on the stack.

#include "sim/physics/segment_place.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace varnel::sim {

struct TickFrame;

// A point to place on the ring and what its last segment search found.
struct CoursePoint {
    Vec4 position;
    std::int32_t startNode; // where the search starts; the caller keeps the last node here
    float scale;            // the ring scale, on success
    std::array<std::int32_t, 2> reserved;
    float weight;            // 1.0 on success
    std::int32_t nodeNumber; // node + 1
    std::int32_t nextNumber; // nextNode + 1
    float aheadTest;         // the cross-line tests of the found segment
    float behindTest;
    std::int32_t node;
    std::int32_t nextNode;
    std::int32_t steps; // how many steps the search took
};

// The point's place within the middle strip's segment.
struct CamberData {
    Vec4 position;
    std::int32_t node;
    Vec4 centre;
    SegmentPlace place;
};

// A probe and what the look-up found under it.
struct CoursePlace {
    Mat4 toProbe; // world to probe frame: local = (x, y, z, 1) . toProbe
    Vec4 worldNormal;
    std::array<float, 3> direction; // given by the caller
    float directionFlat;            // the direction's length in the x-z plane
    std::int32_t node;
    std::int32_t surface;
    std::array<Vec4, 4> corners; // A, B (the node's), C, D (the next node's); fourth lane 1
    std::array<Vec4, 4> probeCorners;
    Vec4 diagonalDA;
    Vec4 diagonalCB;
    Vec4 probeNormal;
    Vec4 bendOrEdge; // the middle strip's bend, else the right edge's test vector
    std::int32_t segmentNode;
    std::int32_t segmentNext;
    CamberData camber; // written on the middle strip only
};

struct RingFound {
    bool found;
    std::int32_t node;
    std::int32_t nextNode;
    std::int32_t steps;
    float aheadTest;
    float behindTest;
};

struct StripFound {
    std::int32_t strip;
    std::array<Vec4, 4> corners;
    std::array<Vec4, 4> probeCorners;
    Vec4 leftEdge;
    Vec4 rightEdge;
};

struct ProbeFrame {
    float directionFlat;
    Mat4 toProbe;
};

struct QuadFrame {
    Vec4 diagonalCB;
    Vec4 diagonalDA;
    Vec4 normal;
};

struct SegmentFound {
    std::int32_t node; // -1 when not found
    bool found;
};

// The two cross-line tests of the segment from node `a` to node `b` for the
// point (x, z): against the far end's line from cross point 0 to 5 (`ahead`)
// and the near end's (`behind`), with the cross points at `scale`. Inside
// the segment both are at most the negated tolerance.
struct SegmentSides {
    float ahead;
    float behind;
};
SegmentSides segmentSides(const CourseRing& course, std::int32_t a, std::int32_t b, float x, float z, float scale);
// Whether the segment from `a` to the next node holds (x, z): both
// cross-line tests at most the negated tolerance.
bool segmentHolds(const CourseRing& course, std::int32_t a, float x, float z, float scale, float tolerance);

// The ring search from `startNode` over `nodeCount` nodes (x and z of the
// position only): start, +1, -1, +2, -2 ... until a segment holds it, each
// node tried once. A course of no nodes holds nothing.
RingFound ringSearch(std::int32_t startNode, std::int32_t nodeCount, const Vec4& position, float ringScale,
                     float ringTolerance, const CourseRing& course);

// The strip across the segment from `node` to `next` that the probe axis of
// `toProbe` passes through (or stops at a wall); strip 4 with both edges at
// cross point 5 when none.
StripFound stripSearch(const Mat4& toProbe, std::int32_t node, std::int32_t next, float stripScale, float tolerance,
                       const CourseRing& course);

// The frame whose z axis runs along `direction` from `position`.
ProbeFrame probeFrame(const std::array<float, 3>& direction, const Vec4& position, std::span<const float> arctangent);
// The same frame from the direction's flat length, yaw and pitch, for
// callers with their own arctangent look-up.
ProbeFrame probeFrameOf(float directionFlat, float yaw, float pitch, const Vec4& position);

// Writes what a ring search found into the point, as the segment search does.
void fillCoursePoint(CoursePoint& point, const RingFound& found, float ringScale);

// C - B, D - A and the unit normal of (C - B) x (D - A).
QuadFrame quadFrame(const Vec4& a, const Vec4& b, const Vec4& c, const Vec4& d);

// The segment that holds the point, searched from its startNode; the point is
// filled when found. Throws under "segmentSearch" on a course of no nodes.
SegmentFound segmentSearch(const TickFrame& frame, CoursePoint& point);

// The distance from the point to the surface along the place's direction;
// place and point filled. Throws under "courseLookUp".
float courseLookUp(const TickFrame& frame, CoursePlace& place, CoursePoint& point);
// The same straight down the y axis from `position`, writing nothing back.
float courseLookUp(const TickFrame& frame, const Vec4& position, std::int32_t startNode);

// The first node from one end of the shorter way between `from` and `to`
// (walking by rising index) whose flag word has `bit` set; -1 when none.
std::int32_t flaggedNode(const TickFrame& frame, std::int32_t from, std::int32_t to, std::int32_t bit);

} // namespace varnel::sim
