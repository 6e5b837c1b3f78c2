/*
 * Turns the intro clock into a camera pose and commits it to the view at the end of the tick.
 * flyoverFromState reads the followed car and calls flyoverView, which finds the running shot and
 * its progress from 0 to 1, has shotPose place and aim the camera, then looks up the course node
 * below it. Points of the camera and the car are in sixteenths of a course unit, while lanePoint
 * and laneNode work in course units, so the code scales by 16 where the two meet. The random word
 * and the two shake offsets carry over from tick to tick through a ShakeRecord copy.
 */
#include "sim/view/flyover_camera.hpp"

#include "core/maths.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/view/race_cameras.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace varnel::sim {

namespace {

constexpr const char* kStep = "flyover camera";

float constant(const ViewData& viewData, std::size_t index) { return viewData.cameraConstants.values[index]; }

// Reinterprets the bits and does not convert the number: 0x3F800000 gives 1.0, where a cast would
// give 1065353216.
float asFloat(std::uint32_t word) { return std::bit_cast<float>(word); }

// Word 0 starts the camera point and word 4 the target point; their fourth components, words 3 and
// 7, double as zoom and roll in shotPoints.
Vec4 groupPoint(const ShotGroup& group, std::size_t first) {
    return {asFloat(group.words[first]), asFloat(group.words[first + 1]), asFloat(group.words[first + 2]),
            asFloat(group.words[first + 3])};
}

Vec4 headOf(const CourseNode& node) {
    return {asFloat(node.position[0]), asFloat(node.position[1]), asFloat(node.position[2]), asFloat(node.position[3])};
}

void requireNodes(const CourseRing& course) {
    if (course.nodes.empty()) raiseSimFault(kStep, "a course with no nodes");
}

// The remainder takes the sign of the index, so -1 on a ring of 10 is -1 and needs the added count
// to become 9. The 64-bit index lets callers add a step without overflow; count must be above 0,
// which requireNodes ensures.
std::int32_t wrapIndex(std::int64_t index, std::int32_t count) {
    std::int64_t r = index % count;
    if (r < 0) r += count;
    return static_cast<std::int32_t>(r);
}

// Where the point lies against node N's side line: at or below 0 before it.
float sideTest(const CourseNode& node, const Vec4& p, float k) {
    // The line runs through edges 0 and 5, stored as offsets from the head in units of 1/k. The
    // result is a cross product in the x and z plane, so height plays no part. With k 1, edges at
    // x -1 and 1 and the point 2 further along z, it is -2 - 2 = -4.
    const Vec4 head = headOf(node);
    const auto& a = node.edges[0];
    const auto& b = node.edges[5];
    const float pz = p[2] - head[2];
    const float px = p[0] - head[0];
    return (static_cast<float>(a[2]) * k - pz) * (static_cast<float>(b[0]) * k - px) -
           (static_cast<float>(b[2]) * k - pz) * (static_cast<float>(a[0]) * k - px);
}

// Unsigned arithmetic wraps modulo 2^32, which the generator relies on; a signed product would
// overflow.
std::uint32_t nextRandom(std::uint32_t x) { return x * 1103515245u + 12345u; }

// Centres the low 31 bits on zero: 0 gives -1073741823 and 0x7FFFFFFF gives 1073741824, before
// rounding to float. The subtraction wraps as unsigned and the cast restores the sign.
float randomValue(std::uint32_t r) {
    return static_cast<float>(static_cast<std::int32_t>((r & 0x7FFFFFFFu) - 0x3FFFFFFFu));
}

// i counts floats; memcpy reads the four bytes without needing them aligned.
float tailFloat(const ShotExtra& extra, std::size_t i) {
    std::uint32_t word = 0;
    std::memcpy(&word, extra.tail.data() + 4 * i, 4);
    return asFloat(word);
}

} // namespace

// The index is checked while still signed, since a negative one would become huge as a size_t. The
// reference points into the course and lasts no longer than its node list.
const CourseNode& courseLaneNode(const CourseRing& course, std::int32_t index) {
    const std::int32_t count = course.nodeCount();
    if (index < 0 || index >= count) {
        const std::string text =
            "node " + std::to_string(index) + " outside the course of " + std::to_string(count) + " nodes";
        raiseSimFault("course lanes", text.c_str());
    }
    return course.nodes[static_cast<std::size_t>(index)];
}

// e1 and e2 set the end slopes, 1 + e1 at the start and 1 - e2 at the finish. Both at 0 give v =
// x, a steady move; e1 -1 and e2 1 start and stop at rest, so x 0.25 gives 0.15625.
float easeShot(float x, float e1, float e2) {
    if (x > 1.0f) return 1.0f;
    if (x < 0.0f) return 0.0f;
    const float y = 1.0f - x;
    float v = ((y * y) * x) * (e1 + 1.0f) + (x * x) * x;
    v = v + ((x * x) * y) * (e2 + 2.0f);
    // Large ease values can overshoot inside the range: e1 7, e2 0 and x 0.5 give 1.375, held at
    // 1.
    if (v > 1.0f) return 1.0f;
    if (v < 0.0f) return 0.0f;
    return v;
}

// Blends the lane points of two neighbouring nodes by the fraction of the position. Wrapping makes
// the ring seamless: on 10 nodes, 9.25 mixes node 9 at 0.75 with node 0 at 0.25, and -0.5 lies
// halfway between nodes 9 and 0.
Vec4 lanePoint(const CourseRing& course, const ViewData& viewData, float position, float lateral) {
    requireNodes(course);
    const std::int32_t count = course.nodeCount();
    const float b = core::floorf(position);
    const std::int32_t i = core::consoleWord(b);
    const std::int32_t na = wrapIndex(i, count);
    const std::int32_t nb = wrapIndex(static_cast<std::int64_t>(na) + 1, count);
    // The sign picks the edge and the magnitude the distance along it; a lateral of 0 gives e = 0
    // and so the head line itself.
    const bool left = lateral < 0.0f;
    const float e = left ? -lateral * constant(viewData, flyoverconst::leftLane)
                         : lateral * constant(viewData, flyoverconst::rightLane);
    const CourseNode& a = courseLaneNode(course, na);
    const CourseNode& n = courseLaneNode(course, nb);
    const std::size_t side = left ? 2 : 3;
    const Vec4 headA = headOf(a);
    const Vec4 headB = headOf(n);
    const float u = position - b;
    const float v = 1.0f - u;
    Vec4 out{};
    for (std::size_t j = 0; j < 3; ++j) {
        const float edgeA = static_cast<float>(a.edges[side][j]);
        const float edgeB = static_cast<float>(n.edges[side][j]);
        out[j] = (edgeB * e + headB[j]) * u + (edgeA * e + headA[j]) * v;
    }
    out[3] = headA[3] * v + headB[3] * u;
    return out;
}

// The start must lie inside the ring, or courseLaneNode faults on the first try; flyoverView
// clamps it for that reason.
std::int32_t laneNode(const CourseRing& course, const ViewData& viewData, const Vec4& point, std::int32_t start) {
    requireNodes(course);
    const std::int32_t count = course.nodeCount();
    const float k = constant(viewData, flyoverconst::laneScale);
    std::int32_t r = start;
    for (std::int32_t i = 0; i <= count; ++i) {
        const std::int32_t next = wrapIndex(static_cast<std::int64_t>(r) + 1, count);
        const CourseNode& here = courseLaneNode(course, r);
        const CourseNode& after = courseLaneNode(course, next);
        // The point lies in this segment when it has reached this node's line but not passed the
        // next one's; a point exactly on a line counts for both sides.
        if (sideTest(after, point, k) <= 0.0f && sideTest(here, point, k) >= 0.0f) return r;
        // Growing steps of alternating sign fan out from the start: from 5 the tries go 5, 6, 4,
        // 7, 3. The loop's count + 1 tries therefore reach the whole ring.
        const std::int64_t step = (i % 2 == 0) ? i + 1 : -(i + 1);
        r = wrapIndex(static_cast<std::int64_t>(r) + step, count);
    }
    return start;
}

void shakeCamera(Vec4& cameraPoint, Vec4& targetPoint, std::uint32_t level, ShakeRecord& shake,
                 const ViewData& viewData) {
    const float scale = constant(viewData, flyoverconst::shakeScale);
    // Two draws are taken per call and the second becomes the new generator state, so a shaken
    // shot shifts later users of the same random word.
    const std::uint32_t first = nextRandom(shake.random);
    const std::uint32_t second = nextRandom(first);
    shake.random = second;
    const float va = randomValue(first);
    const float vb = randomValue(second);
    // A running average: 31/32 of the old offset plus 1/32 of the new draw, which smooths the
    // jitter. From 0, a scaled draw of 32 gives 1, and a following draw of 0 leaves 0.96875.
    shake.shake[0] = shake.shake[0] * 0.96875f + (va * scale) * 0.03125f;
    shake.shake[1] = (vb * scale) * 0.03125f + shake.shake[1] * 0.96875f;
    const Mat4& m = shake.viewMatrix;
    Vec4 o{};
    // The offset runs along the view matrix's first two columns, the camera's sideways and upward
    // axes in the world, so the shake does not push along the line of sight.
    for (std::size_t j = 0; j < 3; ++j) {
        const float dot = (m[12] * m[j] + m[13] * m[4 + j]) + m[14] * m[8 + j];
        const float before = 0.0f * (0.0f - dot);
        o[j] = ((before + shake.shake[1] * m[4 * j + 1]) + shake.shake[0] * m[4 * j]) + 0.0f * m[4 * j + 2];
    }
    // The distance must be taken before the loop below moves both points.
    const float dy = cameraPoint[1] - targetPoint[1];
    const float dx = cameraPoint[0] - targetPoint[0];
    const float dz = cameraPoint[2] - targetPoint[2];
    float a = std::sqrt((dy * dy + dx * dx) + dz * dz) * constant(viewData, flyoverconst::shakeReach);
    // Level 1 doubles the target's share and level 2 triples it; the camera's own offset is the
    // same at every level.
    if (level != 0) a = a * static_cast<float>(level + 1);
    for (std::size_t j = 0; j < 3; ++j) {
        cameraPoint[j] = cameraPoint[j] + o[j];
        targetPoint[j] = targetPoint[j] + o[j] * a;
    }
}

// Kind 0 is an offset from the car along the world axes, 1 an offset turning with the car, 2 a
// world point, 3 a ring position with height and lateral, and 4 the same counted from the car's
// own place.
Vec4 shotPoint(std::uint8_t kind, const Vec4& p, const FlyoverCar& car, const CourseRing& course,
               const ViewData& viewData) {
    switch (kind) {
        case 0:
            return {p[0] + car.position[0], p[1] + car.position[1], p[2] + car.position[2], p[3] + car.position[3]};
        case 1: {
            const Mat4& f = car.frame;
            Vec4 out{};
            // The zero weight on the fourth row leaves out the frame's translation; the car's
            // position is added separately below.
            for (std::size_t j = 0; j < 4; ++j)
                out[j] = ((p[0] * f[j] + p[1] * f[4 + j]) + p[2] * f[8 + j]) + 0.0f * f[12 + j];
            for (std::size_t j = 0; j < 3; ++j) out[j] = out[j] + car.position[j];
            return out;
        }
        case 2:
            return p;
        case 3:
        case 4: {
            // For kind 4, a car at node 12 with fraction 0.5 and p[0] = 3 asks for ring position
            // 15.5.
            const float at = kind == 3 ? p[0] : (static_cast<float>(car.node) + car.fraction) + p[0];
            const Vec4 q = lanePoint(course, viewData, at, p[2]);
            // p[1] is added after the scaling, so it is a height in sixteenths already.
            return {q[0] * 16.0f, q[1] * 16.0f + p[1], q[2] * 16.0f, 0.0f};
        }
        default:
            raiseSimFault(kStep, "a point kind the game's table does not have");
    }
}

Vec4 blendPoints(std::uint8_t kindA, std::uint8_t kindB, const Vec4& a, const Vec4& b, float c, const FlyoverCar& car,
                 const CourseRing& course, const ViewData& viewData) {
    const float d = 1.0f - c;
    // Two ring positions are blended before the lookup, so the camera follows the road's bends
    // instead of cutting straight across. The blend is plain arithmetic: to run forward over the
    // seam of a 100-node ring from 98, the end is written 102, which lanePoint wraps.
    if (kindA == 3 && kindB == 3) {
        Vec4 raw{};
        for (std::size_t j = 0; j < 4; ++j) raw[j] = d * a[j] + c * b[j];
        return shotPoint(3, raw, car, course, viewData);
    }
    const Vec4 pa = shotPoint(kindA, a, car, course, viewData);
    const Vec4 pb = shotPoint(kindB, b, car, course, viewData);
    Vec4 out{};
    for (std::size_t j = 0; j < 4; ++j) out[j] = d * pa[j] + pb[j] * c;
    return out;
}

ShotPoints shotPoints(const CameraShot& shot, float t, const FlyoverCar& car, const CourseRing& course,
                      const ViewData& viewData) {
    const ShotGroup& ga = shot.groupA;
    const ShotGroup& gb = shot.groupB;
    ShotPoints out;
    // A kind 0 shot holds still relative to its anchors: group A alone is used and t has no
    // effect.
    if (shot.kind == 0) {
        out.camera = shotPoint(ga.a, groupPoint(ga, 0), car, course, viewData);
        out.target = shotPoint(ga.b, groupPoint(ga, 4), car, course, viewData);
        out.zoom = asFloat(ga.words[3]);
        out.roll = asFloat(ga.words[7]);
        return out;
    }
    // One eased value drives camera, target, zoom and roll, which keeps them in step.
    const float c = easeShot(t, asFloat(shot.words[1]), asFloat(shot.words[2]));
    out.camera = blendPoints(ga.a, gb.a, groupPoint(ga, 0), groupPoint(gb, 0), c, car, course, viewData);
    out.target = blendPoints(ga.b, gb.b, groupPoint(ga, 4), groupPoint(gb, 4), c, car, course, viewData);
    out.zoom = c * asFloat(gb.words[3]) + (1.0f - c) * asFloat(ga.words[3]);
    out.roll = c * asFloat(gb.words[7]) + (1.0f - c) * asFloat(ga.words[7]);
    return out;
}

ShotPose shotPose(const CameraShot& shot, float t, const FlyoverCar& car, const CourseRing& course,
                  const ViewData& viewData, ShakeRecord* shake) {
    ShotPoints points = shotPoints(shot, t, car, course, viewData);
    Vec4& c = points.camera;
    Vec4& target = points.target;
    float m = points.zoom;
    std::array<std::uint32_t, 7> extra{};
    if (shot.extra) {
        const ShotExtra& x = *shot.extra;
        const float ey = c[1] - target[1];
        const float ex = c[0] - target[0];
        const float ez = c[2] - target[2];
        const float d = std::sqrt((ey * ey + ex * ex) + ez * ez);
        // Zoom follows the distance within limits: values 0.5, 10 and 40 at distance 100 give 50,
        // cut to 40. This comes first because the focus values below use the final zoom.
        if (x.firstBit0) m = std::min(x.values[2], std::max(x.values[1], d * x.values[0]));
        if (x.firstBit1) {
            float n = tailFloat(x, 0);
            float f = tailFloat(x, 1);
            float a = tailFloat(x, 2);
            float b = tailFloat(x, 3);
            if (x.secondBit4) {
                // The near and far values are offsets from the distance that grow with the square
                // of distance over zoom; n and f must be settled before q1 and q2 are formed from
                // them.
                const float k1 = constant(viewData, flyoverconst::focusScale);
                const float k2 = m * constant(viewData, flyoverconst::focusZoom);
                const float r = (k1 * d) / k2;
                n = (r * tailFloat(x, 0)) * r + d;
                const float q1 = (n * k1) / k2;
                a = (q1 * tailFloat(x, 2)) * q1;
                f = (r * tailFloat(x, 1)) * r + d;
                const float q2 = (f * k1) / k2;
                b = (q2 * tailFloat(x, 3)) * q2;
            } else if (x.secondBit0) {
                // Here the two values are offsets from the target: -5 and 20 at distance 100 give
                // 95 and 120. With neither bit set they are used as stored.
                n = n + d;
                f = f + d;
            }
            extra = {x.secondBits1to3,
                     std::bit_cast<std::uint32_t>(m * constant(viewData, flyoverconst::focusWord)),
                     std::bit_cast<std::uint32_t>(constant(viewData, flyoverconst::focusConstant)),
                     std::bit_cast<std::uint32_t>(n),
                     std::bit_cast<std::uint32_t>(f),
                     std::bit_cast<std::uint32_t>(a),
                     std::bit_cast<std::uint32_t>(b)};
        }
        // Zoom and focus above use the steady distance, while the angles below are taken from the
        // shaken points, so the aim trembles too.
        if (x.firstBit2 && shake != nullptr) shakeCamera(c, target, x.secondBits8to10, *shake, viewData);
    }
    const float dx = target[0] - c[0];
    const float dy = target[1] - c[1];
    const float dz = target[2] - c[2];
    const float h = std::sqrt(dz * dz + dx * dx);
    ShotPose pose;
    // A target above the camera gives a negative pitch, and yaw is 0 along +z. For an offset of
    // (3, 5, 4), h is 5, pitch about -0.785 and yaw about 0.644.
    pose.pitch = -core::atan2f(dy, h);
    pose.yaw = core::atan2f(dx, dz);
    pose.roll = points.roll;
    pose.position = c;
    pose.zoom = m;
    pose.zoomFactor = m * constant(viewData, flyoverconst::zoomFactor);
    pose.extra = extra;
    return pose;
}

void flyoverView(ViewCamera& camera, std::span<const IntroShot> shots, const CourseRing& course,
                 const ViewData& viewData, const FlyoverCar& car, std::uint32_t clock, std::uint32_t& random,
                 std::array<float, 2>& shake) {
    requireNodes(course);
    if (shots.empty()) raiseSimFault(kStep, "the camera path has no shots");
    const std::size_t count = shots.size();
    std::size_t lo = 0;
    std::size_t hi = count;
    // Finds the first shot ending after the clock, so shots must be sorted by `second`. With ends
    // 100 and 250, clock 99 picks the first, 100 the second, and 250 or later stays on the last at
    // t = 1.
    for (std::size_t halvings = 0; lo < hi && halvings < count; ++halvings) {
        const std::size_t mid = (lo + hi) / 2;
        if (shots[mid].second <= clock) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    const IntroShot& shot = shots[std::min(lo, count - 1)];

    float t = 1.0f;
    if (clock < shot.second) {
        // Dividing by one less than the length makes the last tick reach 1: a shot of 150 ticks
        // ending at 250 runs from 0/149 at clock 100 to 149/149 at 249. A one-tick shot would
        // divide by 0, hence the floor of 1.
        std::int32_t s = static_cast<std::int32_t>(shot.number - 1u);
        if (s <= 0) s = 1;
        const float f =
            static_cast<float>(static_cast<std::int32_t>(shot.number - shot.second + clock)) / static_cast<float>(s);
        if (f >= 0.0f && f <= 1.0f) {
            t = f;
        } else if (f > 1.0f) {
            t = 1.0f;
        } else {
            t = 0.0f;
        }
    }

    // The shake works on copies and on the view matrix from before this tick, as the new one
    // depends on the shaken points.
    ShakeRecord record{random, shake, camera.viewMatrix};
    const ShotPose pose = shotPose(shot.shot, t, car, course, viewData, &record);

    std::int32_t start = core::consoleWord(asFloat(shot.shot.words[0]));
    if (start < 0) start = 0;
    start = std::min(start, course.nodeCount() - 1);
    const Vec4& p = pose.position;
    const std::int32_t node =
        laneNode(course, viewData, {p[0] / 16.0f, p[1] / 16.0f, p[2] / 16.0f, p[3] / 16.0f}, start);

    // Starting from a copy keeps the fields not set below, and the fourth components are carried
    // over from the old camera.
    ViewCamera next = camera;
    next.projection = pose.zoom;
    next.factor = pose.zoomFactor;
    next.viewScale = constant(viewData, flyoverconst::viewScale);
    next.direction = {pose.pitch, pose.yaw, pose.roll, camera.direction[3]};
    next.position = {p[0], p[1], p[2], camera.position[3]};
    next.viewMatrix = viewMatrix(next.direction, next.position);
    next.listener = {Vec4{p[0] * 0.0625f, p[1] * 0.0625f, p[2] * 0.0625f, camera.position[3] * 0.0625f},
                     Vec4{-next.direction[0], -next.direction[1], -next.direction[2], -next.direction[3]},
                     Vec4{0.0f, 0.0f, 0.0f, 1.0f}};
    next.placed = 1;
    next.ownNode = 1;
    next.node = node;
    next.flyoverState = pose.extra;
    // A tick at progress 0 counts as a placement and a cut; a camera not yet placed, met in
    // mid-shot, counts as a placement alone.
    if (camera.placed == 0 || t <= 0.0f) {
        next.placeCount += 1;
        if (t <= 0.0f) next.cutCount += 1;
    }
    // The writes come last, after the steps that can raise a fault.
    camera = next;
    random = record.random;
    shake = record.shake;
}

FlyoverCar flyoverCarOf(const RaceState& state) {
    const std::uint32_t reference = state.hub[hub::raceCars];
    // References count from 1. Subtracting first makes 0 wrap to the largest word, so one
    // comparison rejects both 0 and anything above 14.
    if (reference - 1u >= 14u) raiseSimFault(kStep, "the race's first view follows no car of the pool");
    const CarRecord& record = state.cars[reference - 1u];
    FlyoverCar car;
    car.position = record.scaledPosition;
    car.frame = record.orientation;
    car.node = record.node;
    car.fraction = record.segmentFraction;
    return car;
}

void flyoverFromState(ViewCamera& camera, std::span<const IntroShot> shots, const CourseRing& course,
                      const ViewData& viewData, RaceState& state, std::uint32_t clock, std::array<float, 2>& shake) {
    const FlyoverCar car = flyoverCarOf(state);
    // The state's random word goes in by reference, so a shaken flyover advances the generator for
    // the race as well.
    flyoverView(camera, shots, course, viewData, car, clock, state.libraryRandom, shake);
}

} // namespace varnel::sim
