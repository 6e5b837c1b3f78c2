/*
 * Finds the segment that holds a point, then the strip of that segment on the probe axis, and from
 * that strip's plane the distance along the probe. courseLookUp runs the whole path: ringSearch
 * picks the node, probeFrame builds a frame with the point at its origin and the probe as z axis,
 * and placeSurface works on the strip that stripSearch returns. The caller sets the direction, the
 * position and the start node first; the results go into its CoursePlace and CoursePoint. The ring
 * is closed, so node indices wrap from the last node to the first.
 */
#include "sim/physics/course_probe.hpp"

#include "core/maths.hpp"
#include "sim/physics/course_lookup.hpp"
#include "sim/race/race_tick.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/state/vector_maths.hpp"

#include <bit>
#include <cmath>

namespace varnel::sim {

namespace {

constexpr std::uint32_t kProbeWallEdge = 0x8000;
constexpr std::uint32_t kSurfaceBits = 0xF;
constexpr std::int32_t kMiddleStrip = 2;
constexpr std::int32_t kStrips = 5;

// The record keeps float bit patterns in integer fields, so the bits are reinterpreted; a numeric
// conversion would give unrelated values.
float lane(const CourseNode& node, std::size_t i) { return std::bit_cast<float>(node.position[i]); }

Vec4 centreOf(const CourseNode& node) { return {lane(node, 0), lane(node, 1), lane(node, 2), lane(node, 3)}; }

// The fourth word of a cross point holds flags, not an offset: the surface in its low four bits,
// the wall mark in bit 15.
std::uint32_t edgeFlags(const CourseNode& node, std::size_t k) { return static_cast<std::uint32_t>(node.edges[k][3]); }

// Cross point k of a node in world units: its offset times the scale, plus
// the node's centre; fourth lane 1.
Vec4 crossPoint(const CourseNode& node, std::size_t k, float scale) {
    const auto& e = node.edges[k];
    return {static_cast<float>(e[0]) * scale + lane(node, 0), static_cast<float>(e[1]) * scale + lane(node, 1),
            static_cast<float>(e[2]) * scale + lane(node, 2), 1.0f};
}

Vec4 probeCross(const Vec4& a, const Vec4& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0f};
}

Vec4 minus(const Vec4& a, const Vec4& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]}; }

std::int32_t nodeCountOf(const TickFrame& frame) { return frame.course.nodeCount(); }

// The strip under the probe, its surface and normals, and the distance to
// it along the probe, written into the place.
float placeSurface(const TickFrame& frame, CoursePlace& place, const CoursePoint& point, std::int32_t node,
                   std::int32_t next) {
    const SimData& data = frame.simData;
    const StripFound strip = stripSearch(place.toProbe, node, next, data.constantF32(constants::stripScale),
                                         data.constantF32(constants::stripTolerance), frame.course);
    const auto& [a, b, c, d] = strip.probeCorners;
    // (D - A) x (C - B) in the probe frame, left unnormalised; the distance below divides the
    // length out again.
    Vec4 normal = probeCross(minus(d, a), minus(c, b));
    const CourseNode& here = courseNodeRecord(frame.course, node);
    place.surface = static_cast<std::int32_t>(edgeFlags(here, static_cast<std::size_t>(strip.strip)) & kSurfaceBits);

    // Only this branch writes place.camber, so a place that is used again keeps the camber of an
    // earlier look-up when another strip is found.
    if (strip.strip == kMiddleStrip) {
        // The middle strip bends toward the walls' sides of the road.
        place.camber.position = point.position;
        place.camber.node = point.node;
        place.camber.centre = centreOf(here);
        const SegmentCamber camber = courseSegmentWords(frame.course, node);
        place.camber.place =
            placeOnSegment(place.camber.centre, place.camber.position, camber, frame.state.hub[hub::reverse] != 0);
        // The raw walls, without the room that the lateral factor takes off.
        const float z = place.camber.place.lateral;
        // Elements 5 and 6 are segment words 4 and 5, the widths for negative and for other
        // lateral values. The sign of r, not of z, picks the bend below.
        const float r = z >= 0.0f ? z / camber[6] : z / camber[5];
        const float weight = std::fabs(r);
        Vec4 bend;
        if (r >= 0.0f) {
            const Vec4 m = probeCross(minus(b, a), minus(d, b));
            bend = {m[0] * r, m[1] * r, m[2] * r, m[3] * r};
        } else {
            const Vec4 m = probeCross(minus(a, c), minus(b, a));
            bend = {m[0] * weight, m[1] * weight, m[2] * weight, m[3] * weight};
        }
        const float keep = 1.0f - weight;
        // The flat normal and the bend are mixed by weight: r = 0.25 keeps 0.75 of the diagonals'
        // normal and adds 0.25 of (B - A) x (D - B). The stored bend already carries its weight.
        normal = normalizeDirection({keep * normal[0] + bend[0], keep * normal[1] + bend[1], keep * normal[2] + bend[2],
                                     keep * normal[3] + bend[3]});
        place.bendOrEdge = bend;
    } else {
        place.bendOrEdge = strip.rightEdge;
    }

    place.corners = strip.corners;
    place.probeCorners = strip.probeCorners;
    place.probeNormal = normal;
    // The world normal comes from the unbent corners, and its cross product takes the diagonals in
    // the opposite order to the probe normal's, so the two must not be swapped for each other.
    const QuadFrame world = quadFrame(strip.corners[0], strip.corners[1], strip.corners[2], strip.corners[3]);
    place.diagonalCB = world.diagonalCB;
    place.diagonalDA = world.diagonalDA;
    place.worldNormal = world.normal;

    // The plane runs along the probe axis and never crosses it at one point, so a fixed 100 stands
    // in for the division by zero.
    if (normal[2] == 0.0f) return 100.0f;
    // The plane through A' meets the z axis where z = (n . A') / n.z. With A' = (1, 2, 5) and n =
    // (0, 0, 3) that is 15 / 3 = 5.
    return (normal[1] * a[1] + normal[0] * a[0] + normal[2] * a[2]) / normal[2];
}

} // namespace

// Each test is the cross-line's length times the point's distance from it, negative on the
// segment's side. With cross points 0 and 5 at x = 5 and -5, the next node 10 further along z and
// the point at (0, 5), both are -50; at z = 12 ahead becomes +20.
SegmentSides segmentSides(const CourseRing& course, std::int32_t a, std::int32_t b, float x, float z, float scale) {
    const CourseNode& here = courseNodeRecord(course, a);
    const CourseNode& next = courseNodeRecord(course, b);
    // Offsets from node a's centre, x and z only.
    const float dx = lane(next, 0) - lane(here, 0);
    const float dz = lane(next, 2) - lane(here, 2);
    const float n0x = static_cast<float>(next.edges[0][0]) * scale + dx;
    const float n0z = static_cast<float>(next.edges[0][2]) * scale + dz;
    const float n5x = static_cast<float>(next.edges[5][0]) * scale + dx;
    const float n5z = static_cast<float>(next.edges[5][2]) * scale + dz;
    const float t0x = static_cast<float>(here.edges[0][0]) * scale;
    const float t0z = static_cast<float>(here.edges[0][2]) * scale;
    const float t5x = static_cast<float>(here.edges[5][0]) * scale;
    const float t5z = static_cast<float>(here.edges[5][2]) * scale;
    const float px = x - lane(here, 0);
    const float pz = z - lane(here, 2);
    return {(n5z - n0z) * (px - n5x) - (n5x - n0x) * (pz - n5z), (t0z - t5z) * (px - t0x) - (t0x - t5x) * (pz - t0z)};
}

// A positive tolerance shrinks the segment here, while ringSearch compares with the tolerance
// itself and so widens it. The sum is taken in 64 bits so that it cannot overflow; the remainder
// needs at least one node.
bool segmentHolds(const CourseRing& course, std::int32_t a, float x, float z, float scale, float tolerance) {
    const std::int32_t count = course.nodeCount();
    const auto b = static_cast<std::int32_t>(((std::int64_t{a} + 1) % count + count) % count);
    const SegmentSides sides = segmentSides(course, a, b, x, z, scale);
    return -sides.ahead >= tolerance && -sides.behind >= tolerance;
}

// The start node is used as it comes, without wrapping, so one outside the node records throws
// from courseNodeRecord.
RingFound ringSearch(std::int32_t startNode, std::int32_t nodeCount, const Vec4& position, float ringScale,
                     float ringTolerance, const CourseRing& course) {
    RingFound result{false, -1, -1, 0, 0.0f, 0.0f};
    if (nodeCount < 1) return result;
    std::int32_t a = startNode;
    for (std::int32_t steps = 0;; ++steps) {
        const std::int32_t b = (a + 1) % nodeCount;
        const auto [ahead, behind] = segmentSides(course, a, b, position[0], position[2], ringScale);
        if (ahead <= ringTolerance && behind <= ringTolerance) return {true, a, b, steps, ahead, behind};
        if (steps == nodeCount - 1) return result;
        // start, +1, -1, +2, -2 ...
        const std::int32_t s = steps + 1;
        // The offsets are relative to the node just tried, so they grow and alternate: +1, -2, +3,
        // -4. With 5 nodes from node 0 the order is 0, 1, 4, 2, 3. Adding nodeCount keeps the sum
        // positive for the remainder.
        const std::int32_t offset = (s & 1) != 0 ? s : -s;
        a = (a + offset + nodeCount) % nodeCount;
    }
}

// Walks the five strips between cross points 0 and 5, each strip handing its right-hand corners to
// the next as its left-hand ones.
StripFound stripSearch(const Mat4& toProbe, std::int32_t node, std::int32_t next, float stripScale, float tolerance,
                       const CourseRing& course) {
    const CourseNode& here = courseNodeRecord(course, node);
    const CourseNode& ahead = courseNodeRecord(course, next);
    StripFound found{};
    Vec4 a = crossPoint(here, 0, stripScale);
    Vec4 c = crossPoint(ahead, 0, stripScale);
    for (std::int32_t k = 0; k < kStrips; ++k) {
        const auto left = static_cast<std::size_t>(k);
        const Vec4 b = crossPoint(here, left + 1, stripScale);
        const Vec4 d = crossPoint(ahead, left + 1, stripScale);
        const Vec4 ap = core::transformPoint(toProbe, a);
        const Vec4 bp = core::transformPoint(toProbe, b);
        const Vec4 cp = core::transformPoint(toProbe, c);
        const Vec4 dp = core::transformPoint(toProbe, d);
        // A' x (A' - C') and D' x (D' - B'), which reduce to C' x A' and B' x D'.
        const Vec4 leftEdge = probeCross(cp, ap);
        const Vec4 rightEdge = probeCross(bp, dp);
        const bool leftWall = ((edgeFlags(here, left) | edgeFlags(ahead, left)) & kProbeWallEdge) != 0;
        const bool rightWall = ((edgeFlags(here, left + 1) | edgeFlags(ahead, left + 1)) & kProbeWallEdge) != 0;
        // Stored before the tests, so that the fall-through after the loop still has strip 4's
        // images and edges.
        found = {k, {a, b, c, d}, {ap, bp, cp, dp}, leftEdge, rightEdge};
        if (leftEdge[2] >= tolerance && rightEdge[2] >= tolerance) return found;
        // Left walls count at cross points 0 to 2 and right walls at 3 to 5, and a mark at either
        // end of the edge is enough. A probe past a walled cross point 3 therefore stops at strip
        // 2, even if strip 3 lies under it.
        if (k < 3 && leftEdge[2] < 0.0f && leftWall) return found;
        if (k > 1 && rightEdge[2] < 0.0f && rightWall) return found;
        a = b;
        c = d;
    }
    // Past the last strip: its images and edges, both edges' corners at cross point 5.
    found.corners = {a, a, c, c};
    return found;
}

// Leaves position and startNode alone, so the caller must carry the found node over to the next
// search itself. In a ring of 10 nodes, node 9 gets the numbers 10 and 1.
void fillCoursePoint(CoursePoint& point, const RingFound& found, float ringScale) {
    point.node = found.node;
    point.aheadTest = found.aheadTest;
    point.nextNode = found.nextNode;
    point.behindTest = found.behindTest;
    point.steps = found.steps;
    point.nodeNumber = found.node + 1;
    point.nextNumber = found.nextNode + 1;
    point.scale = ringScale;
    point.reserved = {0, 0};
    point.weight = 1.0f;
}

// The direction need not have unit length: the angles depend on ratios only, while directionFlat
// keeps the direction's own scale.
ProbeFrame probeFrame(const std::array<float, 3>& direction, const Vec4& position, std::span<const float> arctangent) {
    const float dx = direction[0];
    const float dy = direction[1];
    const float dz = direction[2];
    const float flat = std::sqrt(dz * dz + dx * dx);
    const float yaw = tableAtan2(arctangent, dx, dz);
    const float pitch = tableAtan2(arctangent, dy, flat);
    return probeFrameOf(flat, yaw, pitch, position);
}

// Turning by the negated yaw brings the direction into the y-z plane, and the tilt by the pitch
// then lays it on +z. With yaw 0 and pitch a quarter turn, a point 3 further along y than the
// position lands at (0, 0, 3).
ProbeFrame probeFrameOf(float directionFlat, float yaw, float pitch, const Vec4& position) {
    ProbeFrame frame{};
    frame.directionFlat = directionFlat;
    const core::SineCosine turn = core::sinCos(-yaw);
    const core::SineCosine tilt = core::sinCos(pitch);
    const float s = turn.sine, c = turn.cosine, s2 = tilt.sine, c2 = tilt.cosine;
    const Mat4 rotation{c, s2 * s,    -(c2 * s), 0.0f, 0.0f, c2,   s2,   0.0f,
                        s, -(s2 * c), c2 * c,    0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // The rotated, negated position becomes the translation row, which puts the probe's start at
    // the origin.
    const Vec4 shift = core::transformPoint(rotation, {-position[0], -position[1], -position[2], 1.0f});
    frame.toProbe = rotation;
    frame.toProbe[12] = shift[0];
    frame.toProbe[13] = shift[1];
    frame.toProbe[14] = shift[2];
    frame.toProbe[15] = 1.0f;
    return frame;
}

QuadFrame quadFrame(const Vec4& a, const Vec4& b, const Vec4& c, const Vec4& d) {
    QuadFrame frame{minus(c, b), minus(d, a), {}};
    frame.normal = normalizeDirection(probeCross(frame.diagonalCB, frame.diagonalDA));
    return frame;
}

// A point in no segment is an ordinary answer here and leaves the point record untouched;
// courseLookUp raises a fault for the same case.
SegmentFound segmentSearch(const TickFrame& frame, CoursePoint& point) {
    const std::int32_t nodes = nodeCountOf(frame);
    if (nodes < 1) raiseSimFault("segmentSearch", "the course has no nodes");
    const float ringScale = frame.simData.constantF32(constants::ringScale);
    const RingFound found = ringSearch(point.startNode, nodes, point.position, ringScale,
                                       frame.simData.constantF32(constants::ringTolerance), frame.course);
    if (!found.found) return {-1, false};
    fillCoursePoint(point, found, ringScale);
    return {found.node, true};
}

float courseLookUp(const TickFrame& frame, CoursePlace& place, CoursePoint& point) {
    const std::int32_t nodes = nodeCountOf(frame);
    if (nodes < 1) raiseSimFault("courseLookUp", "the course has no nodes");
    const float ringScale = frame.simData.constantF32(constants::ringScale);
    const RingFound found = ringSearch(point.startNode, nodes, point.position, ringScale,
                                       frame.simData.constantF32(constants::ringTolerance), frame.course);
    if (!found.found) raiseSimFault("courseLookUp", "the point is in no segment");
    fillCoursePoint(point, found, ringScale);

    place.node = found.node;
    const ProbeFrame probe = probeFrame(place.direction, point.position, frame.simData.arctangent);
    place.toProbe = probe.toProbe;
    place.directionFlat = probe.directionFlat;
    place.segmentNode = found.node;
    place.segmentNext = (found.node + 1) % nodes;
    // The same numbers that fillCoursePoint has just written, since both wrap the next node in the
    // same way; a change to one must be made to both.
    point.nodeNumber = place.segmentNode + 1;
    point.nextNumber = place.segmentNext + 1;
    return placeSurface(frame, place, point, place.segmentNode, place.segmentNext);
}

// The probe points along +y, so a surface at a larger y than the position gives a positive
// distance and one at a smaller y a negative one.
float courseLookUp(const TickFrame& frame, const Vec4& position, std::int32_t startNode) {
    CoursePlace place{};
    place.direction = {0.0f, 1.0f, 0.0f};
    CoursePoint point{};
    point.position = position;
    point.startNode = startNode;
    return courseLookUp(frame, place, point);
}

std::int32_t flaggedNode(const TickFrame& frame, std::int32_t from, std::int32_t to, std::int32_t bit) {
    const std::int32_t nodes = nodeCountOf(frame);
    if (nodes < 1 || from < 0 || from >= nodes || to < 0 || to >= nodes)
        raiseSimFault("flaggedNode", "a flagged node is searched outside the course");
    // Steps from `to` up to `from` by rising index. With 10 nodes, from 2 and to 9 this is 3, so
    // the walk is 9, 0, 1, 2; with to 4 it is 8, so the walk is 2, 3, 4. Exactly half the ring
    // starts at `to`.
    const std::int32_t forward = ((from - to) % nodes + nodes) % nodes;
    const bool fromTo = forward <= nodes / 2;
    const std::int32_t first = fromTo ? to : from;
    const std::int32_t last = fromTo ? from : to;
    // The shift takes the bit number's low five bits, as the console's does.
    const std::uint32_t mask = 1u << (static_cast<std::uint32_t>(bit) & 31u);
    const std::vector<std::uint32_t>& flags = frame.course.nodeFlags;
    for (std::int32_t i = first;; i = (i + 1) % nodes) {
        // The flag words are a vector of their own, so their length is checked at each step, apart
        // from the node count.
        if (static_cast<std::size_t>(i) >= flags.size()) throw SimFault(kNodeOutsideCourse);
        if ((flags[static_cast<std::size_t>(i)] & mask) != 0) return i;
        // Tested after the flag, so both ends are included and from == to looks at one node.
        if (i == last) return -1;
    }
}

} // namespace varnel::sim
