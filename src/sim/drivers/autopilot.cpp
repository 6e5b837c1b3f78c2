/*
 * Steers a car along the course ring by aiming at a point some nodes ahead and writing a steering
 * byte into the car's own pad word. autopilot gets the angle from aimAngle, which blends two
 * neighbouring nodes taken by aimRecord and asks groundBelow for the height there; groundBelow
 * starts its own search at nearestNode. autopilotSteer then turns the angle into the byte. Node
 * arithmetic divides by the node count, so autopilot, aimAngle and groundBelow raise a fault on an
 * empty course first.
 */
#include "sim/drivers/autopilot.hpp"

#include "core/maths.hpp"
#include "sim/drivers/pad_source.hpp"
#include "sim/physics/course_lookup.hpp"
#include "sim/physics/course_probe.hpp"
#include "sim/state/sim_fault.hpp"

#include <bit>
#include <cmath>

namespace varnel::sim {

namespace {

constexpr float kPi = std::bit_cast<float>(0x40490FDBu);
constexpr float kTwoPi = std::bit_cast<float>(0x40C90FDBu);

// Takes off or adds one turn at most, so the input must lie within three pi of zero to land in
// range: 4.0 becomes about -2.283. NaN fails both tests and passes through.
float wrapOnce(float angle) {
    if (angle > kPi) return angle - kTwoPi;
    if (angle < -kPi) return angle + kTwoPi;
    return angle;
}

Vec4 centreOf(const CourseRing& course, std::int64_t node) {
    const CourseNode& record = courseNodeRecord(course, node);
    return {std::bit_cast<float>(record.position[0]), std::bit_cast<float>(record.position[1]),
            std::bit_cast<float>(record.position[2]), std::bit_cast<float>(record.position[3])};
}

// Cross point `k` of `node` in world units: centre + offset * scale, 1.0.
Vec4 crossPoint(const CourseRing& course, std::int64_t node, std::size_t k, float scale) {
    const Vec4 centre = centreOf(course, node);
    const auto& edge = courseNodeRecord(course, node).edges[k];
    return {centre[0] + static_cast<float>(edge[0]) * scale, centre[1] + static_cast<float>(edge[1]) * scale,
            centre[2] + static_cast<float>(edge[2]) * scale, 1.0f};
}

// Odd steps go forward by i, even ones back by i: start, +1, -1, +2, -2 ...
// The remainder is taken on the ring even where i passes the node count (a
// short ring), so the walk never names a node before node 0.
std::int32_t ringStep(std::int32_t node, std::int32_t i, std::int32_t count) {
    // The offset counts from the node passed in, so a caller must feed each result back with i one
    // higher: from 10 the steps give 11, 9, 12, 8.
    const std::int64_t offset = (i & 1) != 0 ? i : -i;
    const std::int64_t step = (node + offset + count) % count;
    return static_cast<std::int32_t>(step < 0 ? step + count : step);
}

// Ignores height and takes no square root, so any limit compared with it must be squared too.
float squaredDistance(const CourseRing& course, std::int32_t node, float x, float z) {
    const Vec4 c = centreOf(course, node);
    const float dz = c[2] - z;
    const float dx = c[0] - x;
    return dz * dz + dx * dx;
}

Vec4 cross3(const Vec4& a, const Vec4& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0f};
}

Vec4 minus(const Vec4& a, const Vec4& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]}; }

float aimAngle(TickFrame& frame, std::uint32_t carReference, std::int32_t nodesAhead, bool scaled, const char* step) {
    const CourseRing& course = frame.course;
    const std::int32_t count = course.nodeCount();
    if (count == 0) raiseSimFault(step, "the course has no nodes");
    const CarRecord& car = carRef(frame.state, carReference);
    const AimRecord a = aimRecord(car, nodesAhead, count, course);
    // Wrapping the difference before blending turns the short way round: from 3.0 to -3.0 it is
    // +0.283 rather than -6, and halfway lies near pi instead of at 0.
    const float v = wrapOnce(a[9] - a[8]);
    const float angle = wrapOnce(a[10] * v + a[8]);
    const float f = scaled ? frame.simData.constantF32(constants::autopilotOffsetScale) * a[31] : a[31];
    // Moves the blended centre sideways by f, at right angles to the blended heading.
    const float x = (a[4] - a[0]) * a[10] + a[0] - core::sinf(angle) * f;
    const float z = core::cosf(angle) * f + (a[6] - a[2]) * a[10] + a[2];
    const float h = groundBelow(frame, x, 0.0f, z);
    const float dx = x - a[11];
    const float dy = h - a[12];
    const float dz = z - a[13];
    const float dw = 0.0f - a[14];
    // These are the third and first components of the row vector (dx, dy, dz, dw) times the car's
    // worldToCar matrix, which starts at a[15].
    const float y = dy * a[21] + dx * a[17] + dz * a[25] + dw * a[29];
    const float xx = dy * a[19] + dx * a[15] + dz * a[23] + dw * a[27];
    return tableAtan2(frame.simData.arctangent, y, xx);
}

} // namespace

AimRecord aimRecord(const CarRecord& car, std::int32_t nodesAhead, std::int32_t nodeCount, const CourseRing& course) {
    const std::int64_t k = car.forwardOnRing != 0 ? nodesAhead : -static_cast<std::int64_t>(nodesAhead);
    // Adding nodeCount keeps a backward step on the ring: with 100 nodes, node 5 and 18 back, p is
    // 87. This needs nodesAhead to be no more than nodeCount plus the car's node.
    const std::int64_t p = (nodeCount + k + car.node) % nodeCount;
    const std::int64_t q = (p + 1) % nodeCount;
    // aimAngle reads this layout by index: two centres at 0 and 4, their headings at 8 and 9, the
    // fraction at 10, the car's position at 11, its matrix at 15 and the lateral offset at 31.
    AimRecord a{};
    const Vec4 cp = centreOf(course, p);
    const Vec4 cq = centreOf(course, q);
    a[0] = cp[0], a[1] = cp[1], a[2] = cp[2], a[3] = 0.0f;
    a[4] = cq[0], a[5] = cq[1], a[6] = cq[2], a[7] = 0.0f;
    a[8] = courseSegmentWords(course, p)[0];
    a[9] = courseSegmentWords(course, q)[0];
    a[10] = car.segmentFraction;
    for (std::size_t i = 0; i < 4; ++i) a[11 + i] = car.position[i];
    for (std::size_t i = 0; i < 16; ++i) a[15 + i] = car.worldToCar[i];
    a[31] = car.lateralOffset;
    return a;
}

float aimAtNode(TickFrame& frame, std::uint32_t car, std::int32_t nodesAhead) {
    return aimAngle(frame, car, nodesAhead, false, "aimAtNode");
}

std::int8_t autopilotSteer(float aim, float heading, std::int32_t previousByte) {
    float d = wrapOnce(aim - heading);
    // NaN would pass the clamps and fall into the last branch, so it steers straight here.
    if (std::isnan(d)) return 0;
    if (d < -0.25f) d = -0.25f;
    if (d > 0.25f) d = 0.25f;
    std::int32_t value = 0;
    // The clamp at 0.25 makes full lock 127, and a positive difference gives a negative byte: 0.25
    // gives -127. If the previous byte points the other way, the result is 0, so steering passes
    // through the centre before changing sides.
    if (d > 0.0f)
        value = previousByte > 0 ? 0 : core::consoleWord(d * -127.0f * 4.0f);
    else
        value = previousByte < 0 ? 0 : core::consoleWord(std::fabs(d) * 127.0f * 4.0f);
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(value & 0xFF));
}

void autopilot(const CarStepRef& ref, std::uint32_t player) {
    TickFrame& frame = ref.frame;
    RaceState& state = frame.state;
    if (player > 1) raiseSimFault("autopilot", "a player beyond the race's list");
    const std::uint32_t reference = state.hub[hub::playerCars + player];
    CarRecord& car = carRef(state, reference);
    state.hub[hub::padSlot + player] = reference * 4 + kSlotOwnWord;
    // Must be set before aimAngle runs, because aimRecord picks the direction of its step ahead
    // from it.
    car.forwardOnRing = static_cast<std::int16_t>(state.hub[hub::reverse] & 0xFFFFu);
    if (frame.course.nodeCount() == 0) raiseSimFault("autopilot", "the course has no nodes");
    const std::uint16_t old = ownPadWord(car);
    const float aim = aimAngle(frame, reference, 18, true, "autopilot");
    const std::int8_t steer = autopilotSteer(aim, car.heading, static_cast<std::int8_t>(old & 0xFFu));
    // Replaces the low byte, keeps the high one and clears bits 11 to 13: an old 0xFF00 with steer
    // -50 (0xCE) becomes 0xC7CE.
    const auto word = static_cast<std::uint16_t>(((old & 0xFF00u) | static_cast<std::uint8_t>(steer)) & ~0x3800u);
    setOwnPadWord(car, word);
}

std::int32_t nearestNode(TickFrame& frame, float x, float z, std::int32_t nodeCount, float reach, float ringScale,
                         float ringTolerance) {
    const CourseRing& course = frame.course;
    // The first pass samples the middle of 64 equal stretches: 640 nodes give 5, 15, up to 635.
    // Under 64 nodes the step is 0, all samples are node 0, and the walk at the end does the
    // searching.
    const std::int32_t step = nodeCount / 64;
    const std::int32_t half = step / 2;
    float best = reach;
    std::int32_t bestNode = 0;
    for (std::int32_t j = 0; j < 64; ++j) {
        const std::int32_t i = half + j * step;
        const float d2 = squaredDistance(course, i, x, z);
        if (d2 < best) {
            best = d2;
            bestNode = i;
        }
    }
    std::int32_t hi = (bestNode + half) % nodeCount;
    std::int32_t lo = (bestNode - half) % nodeCount;
    // With no sample closer than reach, bestNode stays 0 and lo would be negative, as the
    // remainder keeps its sign.
    if (hi < 0) hi = 0;
    if (lo < 0) lo = 0;
    std::int32_t candidate = 0;
    do {
        const std::int32_t mid = (lo + hi) >> 1;
        const std::int32_t q = (hi - lo) >> 2;
        const std::int32_t a = hi - q;
        const std::int32_t b = lo + q;
        // Compares the window's quarter points and keeps the half around the nearer one: for 0 to
        // 100, if 75 beats 25, lo becomes 50. A tie keeps the lower half.
        if (squaredDistance(course, a, x, z) < squaredDistance(course, b, x, z)) {
            lo = mid;
            candidate = a;
        } else {
            hi = mid;
            candidate = b;
        }
    } while (hi - lo > 19);
    std::int32_t c = candidate;
    // Tests the candidate and up to 15 nodes on either side. If none holds the point, the
    // candidate is still returned, so a result does not prove that its segment contains the point.
    for (std::int32_t i = 1; i <= 31; ++i) {
        if (segmentHolds(course, c, x, z, ringScale, ringTolerance)) return c;
        c = ringStep(c, i, nodeCount);
    }
    return candidate;
}

float groundBelow(TickFrame& frame, float x, float y, float z) {
    const CourseRing& course = frame.course;
    const SimData& simData = frame.simData;
    const std::int32_t count = course.nodeCount();
    if (count <= 0) raiseSimFault("groundBelow", "the course has no nodes");
    const std::int32_t start = nearestNode(frame, x, z, count, simData.constantF32(constants::groundSearchReach),
                                           simData.constantF32(constants::groundRingScale),
                                           simData.constantF32(constants::groundRingTolerance));
    // In this frame the probe's axis is x = y = 0, so the tests below are flat and the result is
    // read along z. It is measured from y; aimAngle passes 0 and uses it as a world height.
    const Mat4 toProbe = probeFrame({0.0f, 1.0f, 0.0f}, {x, y, z, 1.0f}, simData.arctangent).toProbe;

    // The segment whose outer edges enclose the probe axis, from the start
    // node outward, seven nodes in all.
    const float wideScale = simData.constantF32(constants::groundWideScale);
    const float wideTolerance = simData.constantF32(constants::groundWideTolerance);
    std::int32_t a = start;
    bool found = false;
    for (std::int32_t i = 1; i <= 7; ++i) {
        const std::int32_t b = (a + 1) % count;
        const Vec4 pa = core::transformPoint(toProbe, crossPoint(course, a, 0, wideScale));
        const Vec4 pb = core::transformPoint(toProbe, crossPoint(course, a, 5, wideScale));
        const Vec4 pc = core::transformPoint(toProbe, crossPoint(course, b, 0, wideScale));
        const Vec4 pd = core::transformPoint(toProbe, crossPoint(course, b, 5, wideScale));
        // Each line is a 2D cross product telling on which side of an edge the axis lies. The
        // edges at a and b are taken in opposite directions, so one sign serves for both when the
        // axis is between them.
        if (wideTolerance <= -(pb[0] - pa[0]) * pb[1] + (pb[1] - pa[1]) * pb[0] &&
            wideTolerance <= -(pc[0] - pd[0]) * pc[1] + (pc[1] - pd[1]) * pc[0]) {
            found = true;
            break;
        }
        a = ringStep(a, i, count);
    }
    // 100 stands for no ground found; callers get it as an ordinary height.
    if (!found) return 100.0f;

    // The strip under the probe, tolerance 0; the middle strip is not bent here.
    const StripFound strip =
        stripSearch(toProbe, a, (a + 1) % count, simData.constantF32(constants::groundStripScale), 0.0f, course);
    const Vec4& pa = strip.probeCorners[0];
    const Vec4& pb = strip.probeCorners[1];
    const Vec4& pc = strip.probeCorners[2];
    const Vec4& pd = strip.probeCorners[3];
    // Using all four corners gives one plane even for a slightly twisted strip.
    const Vec4 n = cross3(minus(pd, pa), minus(pc, pb));
    // A zero here means the plane is parallel to the axis and has no single crossing, so the
    // division below must not run.
    if (n[2] == 0.0f) return 100.0f;
    // Solves the plane through pa at x = y = 0: n = (0, 0, 2) and pa = (1, 1, 5) give 10 / 2 = 5.
    return (n[1] * pa[1] + n[0] * pa[0] + n[2] * pa[2]) / n[2];
}

} // namespace varnel::sim
