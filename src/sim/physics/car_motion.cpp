/*
 * Advances one car by a tick: angular velocity and steering yaw turn its angles, velocity moves
 * its position, and the rest is derived from the new pose. carMotion fixes the order: the
 * orientation matrices are rebuilt first, wheelsStep probes the ground with them, and groundFrame
 * sums the wheel normals it found. The segment search then updates the node and ring distance, and
 * the wheel angles and steering limits use the speeds computed after it. edgeContact is a separate
 * entry that corrects position and velocity at the walls. Results pass from step to step through
 * the CarRecord.
 */
#include "sim/physics/car_motion.hpp"

#include "sim/physics/body_forces.hpp"

#include "core/maths.hpp"
#include "sim/facts/car_draw_frames.hpp"
#include "sim/physics/course_lookup.hpp"
#include "sim/physics/course_probe.hpp"
#include "sim/state/car_data.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/state/vector_maths.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace varnel::sim {

namespace {

constexpr const char* kNoSegment = "no segment found, or the one found is not on the ring from the previous one";
constexpr std::uint32_t kWallEdge = 0x8000;

// The table's words hold the bits of floats, so they are reinterpreted; a numeric conversion would
// give another value.
float constantAt(const SimData& simData, std::size_t word) { return std::bit_cast<float>(simData.constants.at(word)); }

float wrapOnce(float angle) {
    if (angle > 3.1415927f) return angle - 6.2831855f;
    if (angle < -3.1415927f) return angle + 6.2831855f;
    return angle;
}

Vec4 rowOf(const Mat4& m, std::size_t row) { return {m[4 * row], m[4 * row + 1], m[4 * row + 2], m[4 * row + 3]}; }

Vec4 cross(const Vec4& a, const Vec4& b) {
    // The last lane is 0 because the result is a direction, which a matrix's translation row must
    // not shift.
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0f};
}

// Expects a vector of unit length: the root stands for its horizontal length, and a y lane beyond
// 1 in size would make it NaN. A vector along +z gives pitch 0 and yaw 0.
std::pair<float, float> pitchYawOf(std::span<const float> arctangent, const Vec4& v) {
    return {tableAtan2(arctangent, v[1], std::sqrt(1.0f - v[1] * v[1])), tableAtan2(arctangent, -v[0], v[2])};
}

float clampTilt(float value, float low, float high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

// The cross point of a node at `scale`, an index outside 0 to 5 refused.
Vec4 wallPoint(const CourseNode& node, std::int32_t k, float scale) {
    if (k < 0 || k > 5) throw SimFault("an entry outside the node");
    const auto& e = node.edges[static_cast<std::size_t>(k)];
    // The edge lanes are numbers to be scaled, while the position words hold float bits. The last
    // lane is 1 so that a transform applies its translation to the point.
    return {static_cast<float>(e[0]) * scale + std::bit_cast<float>(node.position[0]),
            static_cast<float>(e[1]) * scale + std::bit_cast<float>(node.position[1]),
            static_cast<float>(e[2]) * scale + std::bit_cast<float>(node.position[2]), 1.0f};
}

// The wall's first cross point on a node for the side, or `kept` when the
// node has none there.
std::int32_t wallChoice(const CourseNode& node, bool negativeSide, std::int32_t kept) {
    auto wall = [&](std::size_t k) { return (static_cast<std::uint32_t>(node.edges[k][3]) & kWallEdge) != 0; };
    // The result is the lower index of a pair k, k + 1, which edgeContact reads as the two cross
    // points. On this side the flagged point comes first in the pair: a flag on point 1 gives the
    // pair 1 and 2.
    if (negativeSide) {
        for (std::int32_t k = 2; k >= 0; --k) {
            if (wall(static_cast<std::size_t>(k))) return k;
        }
        return kept;
    }
    // On this side the flagged point comes second, hence k - 1: a flag on point 4 gives the pair 3
    // and 4. The result is at most 4, so the partner k + 1 stays within the node's six points.
    for (std::int32_t k = 3; k <= 5; ++k) {
        if (wall(static_cast<std::size_t>(k))) return k - 1;
    }
    return kept;
}

// Works in passes over the wheels: probe the ground, roughen the distances on some surfaces, run
// the suspensions, then fit a plane. The roughening has to come before suspensionStep, which
// limits the wheel's travel by groundDistance.
void wheelsStep(TickFrame& frame, CarRecord& car, const BodyRecord& body, const StepFacts& facts) {
    const std::span<const float> arctangent(frame.simData.arctangent);
    const float t = facts.timeStep;
    car.wheelsOnGround = 0;
    car.wheelsBottomed = 0;
    for (std::size_t w = 0; w < 4; ++w) {
        WheelRecord& wheel = car.wheels[w];
        const SuspensionRecord& suspension = body.suspension[w];
        Vec4 from = core::transformPoint(car.orientation, suspension.anchor);
        from[1] = from[1] + suspension.probeLift;
        CoursePlace place{};
        place.direction = {car.upInCar[0], car.upInCar[1], car.upInCar[2]};
        CoursePoint point{};
        point.position = from;
        // This is still the node of the previous tick, as carMotion stores the new one only after
        // the wheels are done.
        point.startNode = car.node;
        wheel.groundDistance = courseLookUp(frame, place, point);
        wheel.surface = place.surface;
        wheel.wheelNormal = place.worldNormal;
        const Vec4 n = core::transformPoint(car.orientationInverse, wheel.wheelNormal);
        const VectorAngles angles = vectorAngles(arctangent, n[0], n[1], n[2]);
        wheel.groundAngles = {angles.yaw, angles.pitch};
        const auto frames = tiltFrames(angles.yaw, angles.pitch);
        wheel.wheelFrameA = frames.tilt;
        wheel.wheelFrameB = frames.inverse;
    }
    const std::size_t bumps = constants::bumpConstants;
    if (car.speed >= constantAt(frame.simData, bumps)) {
        const float kerbChance = constantAt(frame.simData, bumps + 1);
        const float kerbDepth = constantAt(frame.simData, bumps + 2);
        const float gravelDepth = constantAt(frame.simData, bumps + 3);
        const float s = facts.stepConstant;
        std::uint32_t seed = car.driverSeed;
        for (WheelRecord& wheel : car.wheels) {
            // onGround still holds the previous tick's contact here, because suspensionStep
            // rewrites it further down.
            if (wheel.onGround == 0) continue;
            float chance = 0.0f;
            float scale = 0.0f;
            if (wheel.surface == 1 || wheel.surface == 2) {
                chance = kerbChance;
                scale = kerbDepth;
            } else if (wheel.surface == 3 && facts.surfaceWord != 6) {
                chance = kerbDepth;
                scale = gravelDepth;
            } else {
                continue;
            }
            // The generator relies on unsigned wrap-around, and only the upper 16 bits of a draw
            // are used: seed 1 gives 1103527590, whose upper half is 16838. A miss uses one draw
            // and a hit two, while a wheel skipped above uses none, so the wheel order decides
            // which draw each wheel gets.
            std::uint32_t g = seed * 1103515245u + 12345u;
            if (static_cast<float>(g >> 16) / s < chance) {
                g = g * 1103515245u + 12345u;
                float depth = (static_cast<float>(g >> 16) / s) * scale;
                if (wheel.surface == 2) depth = depth * 2.0f;
                // A smaller distance acts as a raised road, because suspensionStep holds the
                // suspension to at most groundDistance.
                wheel.groundDistance = wheel.groundDistance - depth;
            }
            seed = g;
        }
        car.driverSeed = seed;
    }
    const Vec4& omega = car.angularVelocity;
    for (std::size_t w = 0; w < 4; ++w) {
        WheelRecord& wheel = car.wheels[w];
        const SuspensionRecord& suspension = body.suspension[w];
        const Vec4& anchor = suspension.anchor;
        // Adds to the body's travel along y the part that the pitch and roll rates cause at this
        // anchor. With no travel, anchor x 1 and z 2, and omega x 0.5 and z 0.1, the rate is 1.0 -
        // 0.1 = 0.9, which is then multiplied by the tick.
        const float step = ((anchor[2] * omega[0] + car.travel[1]) - omega[2] * anchor[0]) * t;
        wheel.verticalStep = step;
        const bool bottomed =
            suspensionStep(wheel, {suspension.springWord, suspension.restLength, step, t, anchor}, car.orientation);
        if (wheel.onGround != 0) car.wheelsOnGround += 1;
        if (bottomed) car.wheelsBottomed += 1;
        wheel.pushForce = ((anchor[1] + wheel.suspension) + body.bodyHeightOffset) * body.bodyHeightScale;
    }
    // The ground's tilt under the four wheels.
    const auto& p = body.suspension;
    // Two spans describe the ground: wheel 1 to wheel 2 and wheel 0 to wheel 3, with the negated
    // ground distances as heights. Their cross product is the plane's normal; if the four
    // distances are equal, both spans are level and the normal lies along y.
    const float a = -car.wheels[3].groundDistance - (-car.wheels[0].groundDistance);
    const float f = -car.wheels[2].groundDistance - (-car.wheels[1].groundDistance);
    const Vec4 d1{p[2].anchor[0] - p[1].anchor[0], f, p[2].anchor[2] - p[1].anchor[2], 0.0f};
    const Vec4 d2{p[3].anchor[0] - p[0].anchor[0], a, p[3].anchor[2] - p[0].anchor[2], 0.0f};
    car.planeNormal = normalizeDirection(cross(d1, d2));
    // Only pitch and roll (lanes 0 and 2) enter here; no yaw rotation is applied to the normal.
    const Mat4 untilt = tiltFrames(car.angles[0], car.angles[2]).inverse;
    car.groundNormal = normalizeDirection(core::transformPoint(untilt, car.planeNormal));
    const Vec4& g = car.groundNormal;
    // Both angles are zero for a normal along negative y, which is why g[1] is negated here.
    car.groundPitch = -tableAtan2(arctangent, g[2], -g[1]);
    car.groundRoll = tableAtan2(arctangent, g[0], std::sqrt(g[1] * g[1] + g[2] * g[2]));
}

void groundFrame(const SimData& simData, CarRecord& car) {
    const std::span<const float> arctangent(simData.arctangent);
    Vec4 sum{};
    for (std::size_t k = 0; k < 4; ++k) {
        // The brackets fix the order of addition; float sums depend on it in their last bits. No
        // division by four is needed, since the sum is normalized next.
        sum[k] = ((car.wheels[0].wheelNormal[k] + car.wheels[1].wheelNormal[k]) + car.wheels[2].wheelNormal[k]) +
                 car.wheels[3].wheelNormal[k];
    }
    car.groundFrameNormal = normalizeDirection(sum);
    const Vec4 n = core::transformPoint(car.orientationInverse, car.groundFrameNormal);
    const float a = -tableAtan2(arctangent, n[2], -n[1]);
    const float b = tableAtan2(arctangent, n[0], std::sqrt(n[2] * n[2] + n[1] * n[1]));
    car.groundFrameAngles = {a, b};
    const auto frames = tiltFrames(a, b);
    car.slopeFrame = frames.tilt;
    car.slopeFrameInverse = frames.inverse;
    // carMotion does not write travel, so this is the travel the car record brought into the step,
    // seen in the slope frame.
    car.frameVelocity = core::transformPoint(car.slopeFrame, car.travel);
    car.frameSpin = core::transformPoint(car.slopeFrame, car.angularVelocity);
}

void wheelSpin(const SimData& simData, CarRecord& car, const BodyRecord& body, float t) {
    const std::uint32_t layout = specWord(simData, static_cast<std::uint32_t>(body.driveSpecRef), 0);
    const float free = t * car.freeWheelSpeed;
    float driven = free;
    // With the clutch value at 0 or below, the driven wheels turn at the free rolling speed.
    // Otherwise they follow the engine side, whose sign is flipped when the car travels backward.
    if (car.clutch > 0.0f) {
        driven = t * car.engineWheelSpeed;
        if (car.travel[2] < 0.0f) driven = -driven;
    }
    float front = free;
    float rear = driven;
    // Layout 2 drives the front wheels only and 3 drives both pairs; with other values the rear
    // pair is driven and the front rolls free.
    if (layout == 2) {
        front = driven;
        rear = free;
    } else if (layout == 3) {
        front = driven;
    }
    const std::size_t zones = constants::spinDeadZones;
    // Steps strictly inside the dead zone become 0, so the drawn wheels stand still there. Each
    // axle has its own lower and upper bound, and the lower one is stored without its sign.
    if (-constantAt(simData, zones) < front && front < constantAt(simData, zones + 1)) front = 0.0f;
    if (-constantAt(simData, zones + 2) < rear && rear < constantAt(simData, zones + 3)) rear = 0.0f;
    const float limit = constantAt(simData, constants::spinLimit + static_cast<std::size_t>(body.carKind));
    const float frontStep = foldAngle(front, limit);
    const float rearStep = foldAngle(rear, limit);
    for (std::size_t w = 0; w < 4; ++w) {
        WheelRecord& wheel = car.wheels[w];
        wheel.spinAngle = wrapOnce(wheel.spinAngle + (w < 2 ? frontStep : rearStep));
    }
}

void frontWheelAngle(const SimData& simData, CarRecord& car, float t) {
    const std::size_t at = constants::frontWheelConstants;
    const float lockSpeed = constantAt(simData, at);
    const float lockLimit = constantAt(simData, at + 1);
    const float fastLock = constantAt(simData, at + 2);
    const float byteScale = constantAt(simData, at + 3);
    // Below lockSpeed the drift angle is ignored. From there on the wheels show the larger of the
    // steering and drift amounts, up to lockLimit, with the sign of the steering: steer -0.5 gives
    // 7.5, and a drift of 9 makes the target -9 if lockLimit allows it.
    const float m0 = lockSpeed > car.speed ? 0.0f : std::fabs(car.driftAngle);
    const float steered = std::fabs(car.steer) * 15.0f;
    const float wider = steered < m0 ? m0 : steered;
    const float magnitude = lockLimit < wider ? lockLimit : wider;
    const float m = car.steer < 0.0f ? -magnitude : magnitude;
    const bool fast = fastLock > magnitude;
    const float w0 = car.frontWheelAngle;
    const float g = wrapOnce(m - w0);
    // The wheel closes part of the gap each tick, at a rate of 5 for targets below fastLock and 2
    // for the others. With a tick of 0.02 that is 10 or 4 percent of the gap.
    const double turn = fast ? static_cast<double>(g) / 0.2 : static_cast<double>(g) * 2.0;
    const auto w = static_cast<float>(static_cast<double>(w0) + turn * static_cast<double>(t));
    car.frontWheelAngle = w;
    car.feedbackReference = core::consoleWord(w / byteScale * 127.0f);
    car.wheels[0].steerAngle = wrapOnce(w);
    car.wheels[1].steerAngle = wrapOnce(w);
}

void steeringLimits(const SimData& simData, CarRecord& car, const BodyRecord& body, float t) {
    // Only the low byte counts, with 1 to 17 as valid values. A byte of 0 wraps to a huge unsigned
    // number, so the single test below refuses it too.
    const std::uint32_t k = (static_cast<std::uint32_t>(body.handlingRef) & 0xFFu) - 1u;
    if (k >= 17u) raiseSimFault("steeringTuning", "the car's handling names no car sheet");
    const auto h = std::bit_cast<HandlingRecord>(simData.specSpeedBlocks.at(k));
    const float s = car.speed;
    const float a = ((s < h.speed ? s : h.speed) / 5.0f) * t;
    float q = 0.0f;
    // q falls from 1 at rest to 0 at h.speed and stays there. The branch also keeps a zero h.speed
    // from being used as a divisor when s is 0 or more.
    if (!(s >= h.speed)) {
        const float u = 1.0f - s / h.speed;
        q = u * u;
    }
    const float b = car.sideLoad > 0.0f ? car.sideLoad * h.sideLoadFactor + h.baseFactor : h.baseFactor;
    // Blends from the full value at rest down to the share b at h.speed. With h.speed 40, s 20 and
    // b 0.6, a is 4t and q is 0.25, so the limit is (0.4 * 0.25 + 0.6) * 4t = 2.8t. At rest a is
    // 0, and so is the limit.
    const float limit = ((1.0f - b) * q + b) * a;
    car.steerSpeedFactor = a;
    car.steerLowSpeed = q;
    car.steerLimitLeft = limit;
    car.steerLimitRight = -limit;
    car.driftExitAngle = limit;
    car.steerRateLeft = (t * limit) / h.rateTime;
    car.steerRateRight = (-limit * t) / h.rateTime;
}

} // namespace

MotionConstants readMotionConstants(const SimData& simData) {
    MotionConstants out;
    // The constants lie in 17 consecutive words: the scale, three windows of four words each, then
    // the last four values. A window more or less would shift the offsets from 13 on.
    const std::size_t at = constants::motionConstants;
    out.quantumScale = constantAt(simData, at);
    for (std::size_t k = 0; k < 3; ++k) {
        out.windows[k] = {constantAt(simData, at + 1 + 4 * k), constantAt(simData, at + 2 + 4 * k),
                          constantAt(simData, at + 3 + 4 * k), constantAt(simData, at + 4 + 4 * k)};
    }
    out.tiltLow = constantAt(simData, at + 13);
    out.tiltHigh = constantAt(simData, at + 14);
    out.loadScale = constantAt(simData, at + 15);
    out.wheelRadius = constantAt(simData, at + 16);
    return out;
}

Mat4 orientationMatrix(const Vec4& angles) { return anglesMatrix(angles); }

Mat4 inverseRotation(const Vec4& angles) {
    return multiply4(multiply4(core::rotationY(angles[1]), rotationX(angles[0])), rotationZ(angles[2]));
}

Mat4 inverseTurn(float pitch, float yaw) { return multiply4(rotationX(-pitch), core::rotationY(-yaw)); }

Vec4 anglesFromAxes(std::span<const float> arctangent, const Vec4& forward, const Vec4& up) {
    const Vec4 f = normalizeDirection(forward);
    const Vec4 u = normalizeDirection(up);
    const auto [pitch, yaw] = pitchYawOf(arctangent, f);
    // Turning `up` by the pitch and yaw just found leaves only the roll in its x and y lanes. Roll
    // is 0 when the turned vector points along negative y, the up side of the car's axes here.
    const Vec4 turned = core::transformPoint(pitchYawMatrix(pitch, yaw), u);
    const float roll = -tableAtan2(arctangent, turned[0], -turned[1]);
    return {pitch, yaw, roll, 1.0f};
}

Vec4 rotateOrientation(std::span<const float> arctangent, const Vec4& angles, const Vec4& d, float turnThreshold,
                       float turnThresholdYaw) {
    Vec4 result = angles;
    // The lanes are applied in the order pitch, yaw, roll, each to the result of the one before. A
    // step below its threshold is dropped, not saved for a later tick. Pitch and yaw turn about
    // the car's own axes, so they go through new axis vectors instead of being added to the
    // angles.
    if (std::fabs(d[0]) >= turnThreshold) {
        const Mat4 m = orientationMatrix(angles);
        const core::SineCosine sc = core::sinCos(-d[0]);
        const Vec4 forward = core::transformPoint(m, {0.0f, -sc.sine, sc.cosine, 0.0f});
        const Vec4 up = core::transformPoint(m, {0.0f, -sc.cosine, -sc.sine, 0.0f});
        result = anglesFromAxes(arctangent, forward, up);
    }
    if (std::fabs(d[1]) >= turnThresholdYaw) {
        const Mat4 m = orientationMatrix(result);
        const Mat4 r = core::rotationY(-d[1]);
        const Vec4 forward = core::transformPoint(m, rowOf(r, 2));
        // A yaw about the car's own y axis leaves that axis in place, so up is the negated second
        // row of m without any turning.
        const Vec4 up{-m[4], -m[5], -m[6], -m[7]};
        result = anglesFromAxes(arctangent, forward, up);
    }
    // Roll is the first rotation applied in the orientation matrix, so a turn about the car's own
    // length can simply be added.
    if (std::fabs(d[2]) >= turnThresholdYaw) result[2] = result[2] + d[2];
    return result;
}

bool suspensionStep(WheelRecord& wheel, const SuspensionInput& input, const Mat4& orientation) {
    const float x0 = wheel.suspension;
    const float u0 = wheel.springVelocity;
    const float r0 = wheel.suspensionSpeed;
    const float e = wheel.groundDistance;
    const float t = input.timeStep;
    const float f = -(input.springWord * wheel.springForce);
    // Velocity is updated first and the new value moves the wheel. With x0 0.10, u0 0, f 50 and t
    // 0.02, v becomes 1 and x 0.12; at a ground distance of 0.11 and a longer rest length, x is
    // then cut to 0.11, v to 0 and the wheel is grounded.
    float v = t * f + u0;
    float x = v * t + x0;
    if (x > input.restLength)
        x = input.restLength;
    else if (x < 0.0f)
        x = 0.0f;
    bool grounded = false;
    bool bottomed = false;
    if (x > e) {
        x = e;
        v = 0.0f;
        grounded = true;
    }
    // x was already held at 0 or above, so this is reached only when the ground distance itself is
    // negative. The wheel then counts as both grounded and bottomed.
    if (x < 0.0f) {
        x = 0.0f;
        v = 0.0f;
        bottomed = true;
    }
    // A suspension that extends while verticalStep is 0 or more reports speed 0, because y equals
    // x; in other cases the speed is the change from x0 over the tick.
    const float y = (x0 < x && input.verticalStep >= 0.0f) ? x : x0;
    const float r = (x - y) / t;
    wheel.springAccel = f;
    wheel.springVelocity = v;
    wheel.suspension = x;
    wheel.suspensionBottom = y;
    wheel.suspensionSpeed = r;
    wheel.suspensionJolt = r - r0;
    wheel.pushDepth = (x0 - x) + e;
    wheel.onGround = grounded ? 1 : 0;
    const Vec4& anchor = input.anchor;
    wheel.wheelPoint = {anchor[0], x + anchor[1], anchor[2], 1.0f};
    wheel.wheelPointWorld = core::transformPoint(orientation, wheel.wheelPoint);
    wheel.anchorWorld = core::transformPoint(orientation, anchor);
    return bottomed;
}

RingDistance ringDistance(const CourseRing& course, std::int32_t from, std::int32_t to, bool reverse,
                          const CarRecord& car, std::int32_t ringLength) {
    const std::int32_t n = course.nodeCount();
    RingDistance out;
    // The keys are summed in 64 bits (32 could overflow), then the sum is
    // held to the 32-bit word it is stored in.
    std::int64_t sum = car.ringDistance;
    if (to != from) {
        if (n < 1) return out;
        const std::int32_t ahead = reverse ? 1 : -1;
        // The second modulo brings negative indices back onto the ring: with 10 nodes, -1 becomes
        // 9.
        auto at = [&](std::int64_t index) { return static_cast<std::int32_t>(((index % n) + n) % n); };
        bool found = false;
        // Searches both ways at once, one node further each round, so the shorter way is found
        // first and the ahead direction wins a tie.
        for (std::int32_t k = 1; k <= n && !found; ++k) {
            if (at(static_cast<std::int64_t>(from) + static_cast<std::int64_t>(ahead) * k) == to) {
                for (std::int32_t j = 0; j < k; ++j)
                    sum +=
                        courseNode(course, at(static_cast<std::int64_t>(from) + static_cast<std::int64_t>(ahead) * j));
                found = true;
            } else if (at(static_cast<std::int64_t>(from) - static_cast<std::int64_t>(ahead) * k) == to) {
                // Stepping back subtracts the keys that the same way ahead would add, so going out
                // and returning cancels. When not reversed, 5 to 3 adds the keys of 5 and 4, and 3
                // to 5 subtracts those of 4 and 5.
                for (std::int32_t j = 1; j <= k; ++j)
                    sum -=
                        courseNode(course, at(static_cast<std::int64_t>(from) - static_cast<std::int64_t>(ahead) * j));
                found = true;
            }
        }
        if (!found) return out;
    }
    std::int32_t d = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                                        std::numeric_limits<std::int32_t>::max()));
    std::int32_t c = car.countedDistance;
    std::int32_t z = car.distance;
    const std::int64_t gap = std::llabs(static_cast<std::int64_t>(d) - c);
    // Moves under 100 are held back until they add up. From a counted 1000, a position of 1090
    // changes nothing, while 1130 adds 130 to the total. The gap has no sign, so driving back also
    // adds to it, and the total stops at 2000000000.
    if (gap >= 100) {
        const std::int64_t total = static_cast<std::int64_t>(z) + gap;
        z = static_cast<std::int32_t>(total < 2000000000 ? total : 2000000000);
        c = d;
    }
    // With ringLength 3 a lap is 6000: 6100 folds to 100 with crossing 1, and -6100 to -100 with
    // crossing 2. Exactly 6000 is left as it is.
    const std::int64_t lap = 2000 * static_cast<std::int64_t>(ringLength);
    std::int32_t crossing = 0;
    if (d > lap) {
        d = static_cast<std::int32_t>(d - lap);
        crossing = 1;
    } else if (d < -lap) {
        d = static_cast<std::int32_t>(d + lap);
        crossing = 2;
    }
    out = {true, d, c, z, crossing};
    return out;
}

float foldAngle(float a, float b) {
    const auto n = static_cast<float>(core::consoleWord(a / b));
    // Beyond b the value swings between b / 2 and b instead of growing. With a 7, b 6 and n 1 the
    // result is 6 - |1 - 3| = 4, and the branch below mirrors this for negative angles, giving -4
    // for -7.
    if (a >= 0.0f && a > b) return b - std::fabs((a - n * b) - b * 0.5f);
    if (a < -b) return std::fabs((a - n * b) + b * 0.5f) - b;
    return a;
}

void runCarMotion(TickFrame& frame, std::uint32_t car) {
    const StepFacts facts = readStepFacts(frame.state, frame.simData);
    carMotion(frame, car, readMotionConstants(frame.simData), facts);
}

void carMotion(TickFrame& frame, std::uint32_t carReference, const MotionConstants& constants, const StepFacts& facts) {
    CarRecord& car = carRef(frame.state, carReference);
    const BodyRecord& body = bodyRef(std::span<const BodyRecord>(frame.simData.bodies), carReference);
    const std::span<const float> arctangent(frame.simData.arctangent);
    const float t = facts.timeStep;

    car.previousAngles = car.angles;
    const Vec4& omega = car.angularVelocity;
    // yawSteer is added without the tick, so it counts as an angle for this tick and not as a
    // rate.
    Vec4 a{t * omega[0], t * omega[1] + car.yawSteer, t * omega[2], t * omega[3]};
    for (std::size_t k = 0; k < 3; ++k) {
        const AngleWindow& window = constants.windows[k];
        if (a[k] > window.upper)
            a[k] = a[k] - window.takeOff;
        else if (a[k] < window.lower)
            a[k] = a[k] + window.add;
    }
    const Vec4 d = quantize4(a, constants.quantumScale);
    car.angles = rotateOrientation(arctangent, car.angles, d, constantAt(frame.simData, constants::turnThreshold),
                                   constantAt(frame.simData, constants::turnThresholdYaw));
    // Pitch and roll are held within the tilt range after the turn; yaw is left free.
    car.angles[0] = clampTilt(car.angles[0], constants.tiltLow, constants.tiltHigh);
    car.angles[2] = clampTilt(car.angles[2], constants.tiltLow, constants.tiltHigh);

    car.lastPosition = car.position;
    const Vec4 moved{t * car.velocity[0], t * car.velocity[1], t * car.velocity[2], t * car.velocity[3]};
    const Vec4 p = quantize4(moved, constants.quantumScale);
    // Before phase 2 the car may move only along y. Its x and z velocities are cleared ahead of
    // the heading and speed calculations below, so these see a car without horizontal motion.
    if (facts.phase < 2) {
        car.velocity[0] = 0.0f;
        car.velocity[2] = 0.0f;
        car.position[1] = car.position[1] + p[1];
    } else {
        for (std::size_t k = 0; k < 4; ++k) car.position[k] = car.position[k] + p[k];
    }

    car.previousTravelHeading = car.travelHeading;
    // This heading is measured from the x axis toward z, unlike the yaw of pitchYawOf, which is 0
    // along z.
    car.travelHeading = tableAtan2(arctangent, car.velocity[2], car.velocity[0]);

    car.orientation = orientationMatrix(car.angles);
    // The position goes into the last row, so orientation takes car points to world points.
    // orientationInverse has rotations only and serves for directions.
    for (std::size_t k = 0; k < 3; ++k) car.orientation[12 + k] = car.orientation[12 + k] + car.position[k];
    car.orientationInverse = inverseRotation(car.angles);
    car.upInCar = core::transformPoint(car.orientationInverse, {0.0f, 1.0f, 0.0f, 0.0f});
    for (std::size_t k = 0; k < 4; ++k) car.loadVector[k] = car.upInCar[k] * constants.loadScale;

    wheelsStep(frame, car, body, facts);
    groundFrame(frame.simData, car);

    CoursePoint point{};
    point.position = car.position;
    point.startNode = car.node;
    const SegmentFound segment = segmentSearch(frame, point);
    if (!segment.found) raiseSimFault("segmentChange", kNoSegment);
    // Needs the old node and the old ring distance, so the results are stored only afterwards.
    // previousNode and nodeChanged must also be set before car.node is overwritten.
    const RingDistance ring =
        ringDistance(frame.course, car.node, segment.node, facts.reverse != 0, car, facts.ringLength);
    if (!ring.found) raiseSimFault("segmentChange", kNoSegment);
    car.ringDistance = ring.ringDistance;
    car.countedDistance = ring.countedDistance;
    car.distance = ring.distance;
    car.lapCrossing = ring.lapCrossing;
    car.previousNode = car.node;
    car.nodeChanged = segment.node != car.node ? 1 : 0;
    car.node = segment.node;

    const Vec4& v = car.velocity;
    const float h = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    car.speed = std::sqrt(h * h + v[1] * v[1]);
    car.wheelSpeed = car.speed / constants.wheelRadius;
    car.speedKmh = car.speed * 3600.0f / 1000.0f;
    // Uses the travel along z with its sign, so it is negative when the car rolls backward;
    // wheelSpeed comes from the total speed and has no sign.
    car.freeWheelSpeed = car.travel[2] / constants.wheelRadius;

    // wheelSpin uses carKind as an index into the constants, so the range is checked first. The
    // unsigned cast makes negative kinds fail the same test.
    if (static_cast<std::uint32_t>(body.carKind) >= 20u) raiseSimFault("wheelAngles", "a class outside the table");
    wheelSpin(frame.simData, car, body, t);
    frontWheelAngle(frame.simData, car, t);

    steeringLimits(frame.simData, car, body, t);
}

void edgeContact(TickFrame& frame, std::uint32_t carReference) {
    CarRecord& car = carRef(frame.state, carReference);
    const BodyRecord& body = bodyRef(std::span<const BodyRecord>(frame.simData.bodies), carReference);
    const std::span<const float> arctangent(frame.simData.arctangent);
    car.immovable = 0;
    if (car.edgeDistance > 3.0f - body.corners[2][2]) return;
    const float scale = constantAt(frame.simData, constants::edgeScale);
    const bool negativeSide = car.lateralOffset < 0.0f;
    // Both choices outlive a single corner: when a node has no wall point on this side, the choice
    // of the corner before is kept, starting from 0.
    std::int32_t choiceA = 0;
    std::int32_t choiceB = 0;
    for (const Vec4& edgeCorner : body.edgeCorners) {
        const Vec4 corner = core::transformPoint(car.orientation, edgeCorner);
        CoursePoint point{};
        point.position = corner;
        point.startNode = car.node;
        const SegmentFound segment = segmentSearch(frame, point);
        if (!segment.found) raiseSimFault("edgeContact", "the point is in no segment");
        const CourseNode& nodeA = courseNodeRecord(frame.course, point.node);
        const CourseNode& nodeB = courseNodeRecord(frame.course, point.nextNode);
        choiceA = wallChoice(nodeA, negativeSide, choiceA);
        choiceB = wallChoice(nodeB, negativeSide, choiceB);
        Vec4 qa = wallPoint(nodeA, choiceA, scale);
        Vec4 qb = wallPoint(nodeA, choiceA + 1, scale);
        Vec4 qc = wallPoint(nodeB, choiceB, scale);
        Vec4 qd = wallPoint(nodeB, choiceB + 1, scale);
        const Vec4 n = quadFrame(qa, qb, qc, qd).normal;
        // Keeps the two points on the wall's edge and replaces their partners with points 10 units
        // up the road normal, so the quad stands upright as the wall's plane. Which pair is kept
        // depends on the side, matching wallChoice.
        if (negativeSide) {
            for (std::size_t k = 0; k < 4; ++k) {
                qb[k] = qa[k] + 10.0f * n[k];
                qd[k] = qc[k] + 10.0f * n[k];
            }
        } else {
            for (std::size_t k = 0; k < 4; ++k) {
                qa[k] = qb[k] + 10.0f * n[k];
                qc[k] = qd[k] + 10.0f * n[k];
            }
        }
        const Vec4 m = quadFrame(qa, qb, qc, qd).normal;
        const ProbeFrame probe = probeFrame({m[0], m[1], m[2]}, corner, arctangent);
        const float distance = core::transformPoint(probe.toProbe, qa)[2];
        // The distance runs from the corner to the wall along m, so a negative value means the
        // corner has passed the plane: -0.2 moves the car 0.2 against m. The negated test also
        // skips a NaN.
        if (!(distance < 0.0f)) continue;
        car.immovable = 1;
        for (std::size_t k = 0; k < 4; ++k) car.position[k] = car.position[k] + distance * m[k];
        const auto [pitch, yaw] = pitchYawOf(arctangent, m);
        const Vec4 along = core::transformPoint(pitchYawMatrix(pitch, yaw), car.velocity);
        const float g = along[1] < 0.0f ? 0.0f : along[1];
        const float i = along[3];
        const float j = along[0] * constantAt(frame.simData, constants::wallFriction);
        const Mat4 back = inverseTurn(pitch, yaw);
        for (std::size_t k = 0; k < 4; ++k) {
            // Rebuilds the velocity from its parts in the wall's frame: the lane along the wall is
            // scaled by friction and a negative y lane becomes 0. The part along m is replaced, so
            // the car leaves at 8 against m however hard it hit.
            car.velocity[k] = ((back[4 + k] * g + back[k] * j) - back[8 + k] * 8.0f) + back[12 + k] * i;
        }
    }
}

} // namespace varnel::sim
