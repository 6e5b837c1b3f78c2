/*
 * Places the race camera for three of its modes, the chase mode being the one that tests the
 * ground and walls. In that mode the angles ease towards the followed car, a probe point is
 * located on the course ring, and a wall is raised on the road edge at the probe's side. The
 * probe's distance to that wall then adjusts how far the camera sits from the car. The caller's
 * follow angles and chase record carry state from one call to the next, so each view needs its own
 * pair. The other two modes work directly from the anchor, the angles and the constants.
 */
#include "sim/view/chase_camera.hpp"

#include "core/maths.hpp"
#include "sim/physics/course_lookup.hpp"
#include "sim/state/sim_fault.hpp"

#include <bit>
#include <cmath>

namespace varnel::sim {

namespace {

constexpr const char* kCameraStep = "camera mode 1";
constexpr std::uint32_t kWallEdge = 0x8000;
constexpr float kWallRise = 10.0f;

float constant(const CameraConstants& constants, std::size_t index) { return constants.values[index]; }

// Above high subtract, else below low add.
float wrapBySet(float value, const CameraConstants& constants, std::size_t set) {
    // A set is four constants in a row: high limit, amount to subtract, low limit, amount to add.
    // At most one correction is made, however far out the value lies.
    if (value > constant(constants, set)) return value - constant(constants, set + 1);
    if (value < constant(constants, set + 2)) return value + constant(constants, set + 3);
    return value;
}

// Brings an angle back by one full turn at most: 4.0 becomes about -2.283, while exactly pi or -pi
// is left alone. The bit patterns fix the exact single-precision pi and 2 pi.
float chaseWrapAngle(float value) {
    const float pi = std::bit_cast<float>(0x40490FDBu);
    const float turn = std::bit_cast<float>(0x40C90FDBu);
    if (value > pi) return value - turn;
    if (value < -pi) return value + turn;
    return value;
}

// The table arctangent with the camera's own fault.
float cameraAtan2(std::span<const float> table, float y, float x) {
    const float halfPi = std::bit_cast<float>(0x3FC90FDBu);
    const float pi = std::bit_cast<float>(0x40490FDBu);
    auto entry = [&](float ratio) {
        const std::uint32_t index = arctangentIndex(ratio);
        if (index >= table.size()) raiseSimFault(kCameraStep, "an index outside the arctangent table");
        return table[index];
    };
    // The axes are answered first, so neither division below can have a zero divisor; x and y both
    // 0 give 0.
    if (x == 0.0f) return y > 0.0f ? halfPi : (y < 0.0f ? -halfPi : 0.0f);
    if (y == 0.0f) return x > 0.0f ? 0.0f : pi;
    float c;
    // Dividing the smaller magnitude by the larger keeps the ratio within -1 to 1. The table value
    // is treated as a magnitude and moved to its quadrant afterwards: y = 1, x = -2 gives pi minus
    // the entry for -0.5.
    if (std::fabs(x) > std::fabs(y)) {
        c = entry(y / x);
        if (!(x > 0.0f)) c = pi - c;
    } else {
        c = entry(x / y);
        c = x > 0.0f ? halfPi - c : c + halfPi;
    }
    return y < 0.0f ? -c : c;
}

// The plain row-by-column product, each element summed over k in order.
Mat4 multiply(const Mat4& a, const Mat4& b) {
    // Float sums depend on their grouping, so regrouping the terms can change the last bits of the
    // result.
    Mat4 out{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            out[4 * i + j] =
                ((a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j]) + a[4 * i + 2] * b[8 + j]) + a[4 * i + 3] * b[12 + j];
    return out;
}

// The angle called yaw turns about the x axis here, and the one called pitch about the y axis in
// pitchRows.
Mat4 yawRows(const core::SineCosine& y) {
    return {1.0f, 0.0f,    0.0f,     0.0f, 0.0f, y.cosine, y.sine, 0.0f,
            0.0f, -y.sine, y.cosine, 0.0f, 0.0f, 0.0f,     0.0f,   1.0f};
}

Mat4 pitchRows(const core::SineCosine& p) {
    return {p.cosine, 0.0f, -p.sine,  0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
            p.sine,   0.0f, p.cosine, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
}

Vec4 along(const Vec4& base, float factor, const Vec4& direction) {
    return {direction[0] * factor + base[0], direction[1] * factor + base[1], direction[2] * factor + base[2],
            direction[3] * factor + base[3]};
}

// The node stores its position as the bit patterns of floats, so the words are reinterpreted, not
// converted.
Vec4 centreOf(const CourseNode& node) {
    return {std::bit_cast<float>(node.position[0]), std::bit_cast<float>(node.position[1]),
            std::bit_cast<float>(node.position[2]), std::bit_cast<float>(node.position[3])};
}

// The innermost wall among the side's three cross points, or `kept`.
std::int32_t wallStrip(const CourseNode& node, bool left, std::int32_t kept) {
    static constexpr std::array<std::size_t, 3> leftPoints{0, 1, 2};
    static constexpr std::array<std::size_t, 3> rightPoints{5, 4, 3};
    // There is no early exit: a later flagged point replaces an earlier one. Flags on left points
    // 0 and 1 give 1.
    for (std::size_t k : left ? leftPoints : rightPoints)
        if ((static_cast<std::uint32_t>(node.edges[k][3]) & kWallEdge) != 0) kept = static_cast<std::int32_t>(k);
    return kept;
}

std::array<std::int32_t, 3> crossPointOf(const CourseNode& node, std::int32_t index) {
    // chaseProbe asks for a strip's index and the one after it, so a strip must lie in 0 to 4 to
    // pass.
    if (index < 0 || index > 5) throw SimFault("an entry outside the node");
    const auto& e = node.edges[static_cast<std::size_t>(index)];
    return {e[0], e[1], e[2]};
}

} // namespace

Mat4 chaseRotation(const Vec4& angles) {
    const core::SineCosine roll = core::sinCos(angles[2]);
    const core::SineCosine yaw = core::sinCos(angles[0]);
    const core::SineCosine pitch = core::sinCos(angles[1]);
    const Mat4 rollRows{roll.cosine, roll.sine, 0.0f, 0.0f, -roll.sine, roll.cosine, 0.0f, 0.0f,
                        0.0f,        0.0f,      1.0f, 0.0f, 0.0f,       0.0f,        0.0f, 1.0f};
    // Matrix products do not commute, so the order roll, yaw, pitch is part of the result.
    return multiply(multiply(rollRows, yawRows(yaw)), pitchRows(pitch));
}

Vec4 followAngles(Vec4& follow, const Vec4& followed, const CameraConstants& constants, float lateralInput) {
    namespace k = chaseconst;
    // Wrapping the difference makes the camera turn the short way round. From 3.0 towards -3.0 the
    // raw -6.0 becomes about 0.283, and an eighth of that moves yaw to about 3.035, before the
    // constants' own wraps.
    const float dy = wrapBySet(chaseWrapAngle(followed[0] - follow[0]), constants, k::yawStepWrap);
    const float dp = wrapBySet(chaseWrapAngle(followed[1] - follow[1]), constants, k::pitchStepWrap);
    const float yaw = wrapBySet(dy * 0.125f + follow[0], constants, k::yawWrap);
    const float pitch = wrapBySet(follow[1] + dp * constant(constants, k::pitchFollow), constants, k::pitchWrap);
    const float roll = wrapBySet(follow[2] + 0.0f, constants, k::rollWrap);
    // This lane accumulates the lateral input on every call and is not wrapped.
    const float fourth = lateralInput + follow[3];
    // The eased angles are stored with their own sign for the next call; only the returned copy is
    // negated for the view rotation.
    follow = {yaw, pitch, roll, fourth};
    return {yaw * -1.0f, pitch * -1.0f, roll * -1.0f, fourth * -1.0f};
}

void quadCorners(QuadCornersRecord& record) {
    for (std::size_t i = 0; i < 4; ++i) {
        // Corners 0 and 1 belong to the first centre, 2 and 3 to the second. Centres, cross points
        // and scale must be filled in before the call.
        const Vec4& centre = record.centres[i / 2];
        const auto& point = record.crossPoints[i];
        record.corners[i] = {static_cast<float>(point[0]) * record.scale + centre[0],
                             static_cast<float>(point[1]) * record.scale + centre[1],
                             static_cast<float>(point[2]) * record.scale + centre[2], 1.0f};
    }
    record.frame = quadFrame(record.corners[0], record.corners[1], record.corners[2], record.corners[3]);
}

bool chaseProbe(ChaseRecord& record, const ChaseStage& stage) {
    const CourseRing& course = *stage.course;
    const std::int32_t nodes = course.nodeCount();
    const RingFound found =
        ringSearch(record.probe.startNode, nodes, record.probe.position, stage.ringScale, stage.ringTolerance, course);
    // On failure the strips, quads and wall distances are left as they were.
    if (!found.found) return false;
    fillCoursePoint(record.probe, found, stage.ringScale);
    record.segmentNode = found.node;
    // The course is a closed ring: with 100 nodes, node 99 is followed by node 0.
    record.nextNode = found.node + 1 == nodes ? 0 : found.node + 1;
    const CourseNode& here = courseNodeRecord(course, record.segmentNode);
    const CourseNode& next = courseNodeRecord(course, record.nextNode);
    record.ground.centres = {centreOf(here), centreOf(next)};

    const bool left = record.lateral < 0.0f;
    record.stripNode = wallStrip(here, left, record.stripNode);
    record.stripNext = wallStrip(next, left, record.stripNext);
    if (!left) {
        // The strip inside the wall.
        record.stripNode -= 1;
        record.stripNext -= 1;
    }

    record.ground.crossPoints = {crossPointOf(here, record.stripNode), crossPointOf(here, record.stripNode + 1),
                                 crossPointOf(next, record.stripNext), crossPointOf(next, record.stripNext + 1)};
    record.ground.scale = stage.crossPointScale;
    quadCorners(record.ground);

    // The outer edge raised ten units along the ground's normal.
    const Vec4& n = record.ground.frame.normal;
    auto& wall = record.wallQuad;
    wall = record.ground.corners;
    // The outer edge is corners 0 and 2 on the left, 1 and 3 on the right. It stays in place while
    // the inner pair is overwritten with the raised copies, which turns the ground quad into an
    // upright wall.
    if (left) {
        wall[1] = along(wall[0], kWallRise, n);
        wall[3] = along(wall[2], kWallRise, n);
    } else {
        wall[0] = along(wall[1], kWallRise, n);
        wall[2] = along(wall[3], kWallRise, n);
    }
    record.wallFrame = quadFrame(wall[0], wall[1], wall[2], wall[3]);

    const Vec4& facing = record.wallFrame.normal;
    // The length of the wall normal in the x-z plane, needed as the base for its pitch.
    const float flat = std::sqrt(facing[2] * facing[2] + facing[0] * facing[0]);
    const float yaw = cameraAtan2(stage.arctangent, facing[0], facing[2]);
    const float pitch = cameraAtan2(stage.arctangent, facing[1], flat);
    record.wallProbe = probeFrameOf(flat, yaw, pitch, record.probe.position);
    const float distance = core::transformPoint(record.wallProbe.toProbe, wall[0])[2];
    // Only the probed side's distance is written; the other side keeps its earlier value.
    if (left)
        record.wallLeft = distance;
    else
        record.wallRight = distance;
    return true;
}

CameraPlacement chaseCamera(Vec4& follow, const Vec4& current, const ChaseFollowed& followed, float scale,
                            bool keepAngles, bool multiplyHeight, const ChaseStage& stage, ChaseRecord& record,
                            const CameraConstants& constants) {
    namespace k = chaseconst;
    // Checked before any use, because chaseProbe dereferences the course and the arctangent lookup
    // needs entries.
    if (stage.course == nullptr || stage.arctangent.empty())
        throw SimFault("camera mode 1: the chase camera's ground test needs the course (the stage's input has none)");
    if (stage.course->nodeCount() < 1) throw SimFault("camera mode 1: the course has no nodes");

    CameraPlacement placed{};
    // record.lateral still holds the previous call's value here, as it is replaced only further
    // down. With keepAngles set, follow is not advanced at all.
    placed.angles = keepAngles ? current : followAngles(follow, followed.angles, constants, record.lateral);
    const Mat4 r = chaseRotation(placed.angles);

    const float reach = constant(constants, k::reach);
    const Vec4 probe = core::transformPoint(r, {0.0f, constant(constants, k::probeOffset),
                                                followed.height - reach - constant(constants, k::probeDrop), 1.0f});
    // chaseProbe reads the position, start node and lateral from the record, so all three must be
    // set before it runs.
    record.probe.position = {probe[0] + followed.probeBase[0], probe[1] + followed.probeBase[1],
                             probe[2] + followed.probeBase[2], probe[3] + followed.probeBase[3]};
    record.probe.startNode = followed.startNode;
    record.lateral = followed.lateral;
    if (!chaseProbe(record, stage)) throw SimFault("camera mode 1: the probe point is in no segment");

    // A negative wall distance changes the reach in proportion. If reach were 20 and pull 0.5, a
    // distance of -2 would give 19. The left side is tested first, and at most one side counts.
    float e = reach;
    if (record.wallLeft < 0.0f)
        e = record.wallLeft * constant(constants, k::pull) + e;
    else if (record.wallRight < 0.0f)
        e = record.wallRight * constant(constants, k::pull) + e;
    const float n = multiplyHeight ? followed.height * e : followed.height - e;

    const Vec4 v = core::transformPoint(r, {0.0f, constant(constants, k::offset), n, 1.0f});
    // The scale applies to the rotated offset only, not to the anchor.
    placed.position = {v[0] * scale + followed.anchor[0], v[1] * scale + followed.anchor[1],
                       v[2] * scale + followed.anchor[2], v[3] * scale + followed.anchor[3]};
    return placed;
}

CameraPlacement placeMode2(const Vec4& anchor, const Vec4& followedAngles, const Vec4& current, float h,
                           const CameraConstants& constants) {
    namespace k = chaseconst;
    CameraPlacement placed{};
    placed.position = anchor;
    placed.position[1] = anchor[1] - h;
    // Test A takes precedence over test B, and with neither met the roll stays 0. Both tests read
    // constants, so the car's own roll plays no part.
    float roll = 0.0f;
    if (constant(constants, k::mode2RollTestA) < 0.0f)
        roll = -constant(constants, k::mode2RollValueA);
    else if (constant(constants, k::mode2RollTestB) > 0.0f)
        roll = constant(constants, k::mode2RollValueB);
    placed.angles = {constant(constants, k::mode2Pitch), wrapBySet(-followedAngles[1], constants, k::mode2Wrap), roll,
                     current[3]};
    return placed;
}

CameraPlacement placeMode3(const Vec4& anchor, const Vec4& followedAngles, float x, const CameraConstants& constants) {
    namespace k = chaseconst;
    const core::SineCosine yaw = core::sinCos(-followedAngles[0]);
    const core::SineCosine pitch = core::sinCos(-followedAngles[1]);
    Vec4 v{0.0f, 0.0f, x * constant(constants, k::mode3Lift) + 0.0f, 1.0f};
    // The offset is turned about x first and then about y; swapping the two steps would move the
    // camera elsewhere.
    v = core::transformPoint(yawRows(yaw), v);
    v = core::transformPoint(pitchRows(pitch), v);
    CameraPlacement placed{};
    placed.position = {v[0] + anchor[0], v[1] + anchor[1], v[2] + anchor[2], v[3] + anchor[3]};
    // The drop is taken along the world's y axis after the rotation, so it does not tilt with the
    // car.
    placed.position[1] = placed.position[1] - x * constant(constants, k::mode3Drop);
    // The mode-3 wrap tests its high side against the pitch base.
    const float base = constant(constants, k::mode3PitchBase);
    float sum = base + followedAngles[1];
    if (sum > base)
        sum = sum - constant(constants, k::mode3Wrap);
    else if (sum < constant(constants, k::mode3Wrap + 1))
        sum = sum + constant(constants, k::mode3Wrap + 2);
    placed.angles = {followedAngles[0], -sum, followedAngles[2], -followedAngles[3]};
    return placed;
}

} // namespace varnel::sim
