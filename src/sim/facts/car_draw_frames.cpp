/*
 * Makes the fourteen cars' draw frames for one tick from the race state and the race data.
 * buildCarDrawFrames drives it: a car's angles and measured box go through bodyMatrix, and its
 * front wheels through wheelAngles, which turns a frame with turnedFrame and reads the angles back
 * with frameAngles. Vectors are rows, so in a product the leftmost matrix acts first, and swapping
 * factors changes the result. The serial written with the frames lets a later step tell them from
 * those of the tick before.
 */
#include "sim/facts/car_draw_frames.hpp"

#include "host/measure/car_body_measures.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/state/vector_maths.hpp"

#include <bit>
#include <cmath>
#include <string>

namespace varnel::sim {

namespace {

// The race constants the frames read: the wheel angles' thresholds are the
// car motion's turn thresholds.
inline constexpr std::size_t kFirstTurnThreshold = constants::turnThreshold;
inline constexpr std::size_t kSteerThreshold = constants::turnThresholdYaw;
inline constexpr std::size_t kFrontCamber = constants::frontCamber;
inline constexpr std::size_t kFrontToe = constants::frontToe; // and the next word for wheel 1
inline constexpr std::size_t kRearToe = constants::rearToe;   // and the next word for wheel 3
inline constexpr std::size_t kRideHeight = constants::rideHeight;
inline constexpr std::size_t kLowModelDrop = constants::lowModelDrop;
inline constexpr std::size_t kModel14Drop = constants::model14Drop;
inline constexpr std::size_t kSpinOffset = constants::spinOffset;

Mat4 identity() {
    Mat4 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// Stored rotations (axes in the rows) by the angle whose sine and cosine
// are given.
Mat4 aboutX(core::SineCosine sc) {
    Mat4 m = identity();
    m[5] = sc.cosine;
    m[6] = sc.sine;
    // Subtracting from 0 keeps a zero sine at +0, where a plain minus sign would give -0.
    m[9] = 0.0f - sc.sine;
    m[10] = sc.cosine;
    return m;
}

Mat4 aboutZ(core::SineCosine sc) {
    Mat4 m = identity();
    m[0] = sc.cosine;
    m[1] = sc.sine;
    m[4] = 0.0f - sc.sine;
    m[5] = sc.cosine;
    return m;
}

Vec4 rowTimes(const Vec4& v, const Mat4& m) { return core::transformPoint(m, v); }

float f32(const SimData& simData, std::size_t word) { return simData.constantF32(word); }

} // namespace

Mat4 multiply4(const Mat4& a, const Mat4& b) {
    Mat4 out{};
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            // The brackets fix the order of the additions; single-precision sums depend on it, so
            // regrouping can change the last bits.
            out[4 * i + j] =
                ((a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j]) + a[4 * i + 2] * b[8 + j]) + a[4 * i + 3] * b[12 + j];
        }
    }
    return out;
}

Mat4 pitchYawMatrix(float pitch, float yaw) { return multiply4(core::rotationY(yaw), aboutX(core::sinCos(pitch))); }

Mat4 anglesMatrix(const Vec4& angles) {
    const Mat4 zx = multiply4(aboutZ(core::sinCos(-angles[2])), aboutX(core::sinCos(-angles[0])));
    return multiply4(zx, core::rotationY(-angles[1]));
}

// The offset is taken off after scaling, so `scale` does not apply to it: with scale 2,
// offsetScale 0.5 and offset 4, a point at x = 3 goes to 6 and then to 4 before the turn.
Mat4 bodyMatrix(const Vec4& angles, const Vec4& position, const Vec4& offset, float offsetScale, float scale) {
    Mat4 scaled = identity();
    scaled[0] = scale;
    scaled[5] = scale;
    scaled[10] = scale;
    Mat4 shift = identity();
    shift[12] = -(offsetScale * offset[0]);
    shift[13] = -(offsetScale * offset[1]);
    shift[14] = -(offsetScale * offset[2]);
    Mat4 place = identity();
    place[12] = position[0];
    place[13] = position[1];
    place[14] = position[2];
    const Mat4 local = multiply4(scaled, shift);
    return multiply4(multiply4(local, anglesMatrix(angles)), place);
}

FrameAngles frameAngles(const Vec4& forward, const Vec4& up, std::span<const float> table) {
    const Vec4 f = normalizeDirection(forward);
    const Vec4 u = normalizeDirection(up);
    FrameAngles out;
    // A radicand below zero gives NaN, as the console's square root does.
    const float s = std::sqrt(1.0f - f[1] * f[1]);
    out.pitch = tableAtan2(table, f[1], s);
    out.yaw = tableAtan2(table, -f[0], f[2]);
    // Taking yaw and pitch off the up vector leaves only the roll in its x and y. The minus on y
    // makes (0, -1, 0) the vector of zero roll, which is why turnedFrame passes its down vector
    // here.
    const Vec4 turned = rowTimes(u, pitchYawMatrix(out.pitch, out.yaw));
    out.roll = -tableAtan2(table, turned[0], -turned[1]);
    return out;
}

namespace {

// The frame anglesMatrix(result) turned about its own Y by `turn`, taken
// apart again.
Vec4 turnedFrame(const Vec4& result, float turn, std::span<const float> table) {
    const Mat4 a = anglesMatrix(result);
    // The turn is applied to the local forward vector before the frame's matrix, which makes it a
    // turn about the frame's own Y and not the world's.
    const Vec4 forward = rowTimes(rowTimes(Vec4{0.0f, 0.0f, 1.0f, 0.0f}, core::rotationY(-turn)), a);
    const Vec4 down = rowTimes(Vec4{0.0f, -1.0f, 0.0f, 0.0f}, a);
    const FrameAngles angles = frameAngles(forward, down, table);
    return {angles.pitch, angles.yaw, angles.roll, 1.0f};
}

} // namespace

// The turns build on each other, so u comes before s; v is only added to the roll. A NaN fails its
// comparison and leaves that turn out.
Vec4 wheelAngles(const WheelInput& input, std::span<const float> table) {
    Vec4 result = input.base;
    if (std::fabs(input.u) >= input.firstThreshold) result = turnedFrame(result, input.u, table);
    if (std::fabs(input.s) >= input.secondThreshold) result = turnedFrame(result, input.s, table);
    if (std::fabs(input.v) >= input.secondThreshold) result[2] = result[2] + input.v;
    return result;
}

void buildCarDrawFrames(const RaceState& state, const SimData& simData, std::uint64_t previousSerial,
                        CarDrawFrames& frames) {
    const std::span<const float> table = simData.arctangent;
    // Checked before `frames` is touched, so a refused table leaves the previous frames and serial
    // in place.
    if (table.size() != kArctangentEntries) {
        const std::string message =
            "the arctangent table has " + std::to_string(table.size()) + " entries, not " + "16384";
        raiseSimFault("car draw frames", message.c_str());
    }
    frames.cars = {};
    frames.serial = previousSerial + 1;

    const float firstThreshold = f32(simData, kFirstTurnThreshold);
    const float steerThreshold = f32(simData, kSteerThreshold);
    const float camber = f32(simData, kFrontCamber);
    const float positionScale = f32(simData, constants::positionScale);
    for (std::size_t k = 0; k < 14; ++k) {
        const CarRecord& car = state.cars[k];
        const BodyRecord& body = simData.bodies[k];
        CarDrawFrame& frame = frames.cars[k];
        const host::CarBoxMeasures box =
            host::measureModelBox(simData.carBodies[k], host::kBoxConstants, static_cast<std::int32_t>(k));
        frame.body = bodyMatrix(car.angles, car.scaledPosition, box.centre, box.scale, 1.0f);
        for (std::size_t w = 0; w < 4; ++w) {
            // The wheel block's offset is its words 4 to 7.
            frame.wheels[w] = {box.corners[w][4], car.wheels[w].pushForce, box.corners[w][6], 1.0f};
        }
        // As an unsigned number a negative kind is huge, fails the test below 17 and gets no toe.
        const auto model = static_cast<std::uint32_t>(body.carKind);
        const bool toeIn = model < 17;
        for (std::size_t w = 0; w < 2; ++w) {
            // u and v stay 0 here, so the front wheels get camber, toe and the steer turn.
            WheelInput input;
            input.base = {camber, 0.0f, toeIn ? f32(simData, kFrontToe + w) : 0.0f, 0.0f};
            input.s = car.wheels[w].steerAngle;
            input.firstThreshold = firstThreshold;
            input.secondThreshold = steerThreshold;
            const Vec4 result = wheelAngles(input, table);
            frame.wheelAngles[w] = {result[1], -result[2]};
        }
        for (std::size_t w = 2; w < 4; ++w)
            frame.wheelAngles[w] = {0.0f, toeIn ? f32(simData, kRearToe + (w - 2)) : 0.0f};

        const float h0 = car.wheels[0].suspension;
        const float h1 = car.wheels[1].suspension;
        const float h2 = car.wheels[2].suspension;
        const float h3 = car.wheels[3].suspension;
        const float x0 = car.wheels[0].wheelPoint[0];
        const float x1 = car.wheels[1].wheelPoint[0];
        const float z0 = car.wheels[0].wheelPoint[2];
        const float z2 = car.wheels[2].wheelPoint[2];
        // Half the difference of the two sums is the difference of the pairs' averages: with h0 =
        // h2 = 0.3 and h1 = h3 = 0.1 it is 0.2, set against the x distance of wheels 0 and 1.
        frame.pitch = -tableAtan2(table, ((h2 + h0) - (h3 + h1)) * 0.5f, x1 - x0);
        frame.roll = -tableAtan2(table, ((h1 + h0) - (h3 + h2)) * 0.5f, z0 - z2);

        // Body word 41: the offset's y of the body's first wheel record.
        float height = ((body.suspension[0].anchor[1] - f32(simData, kRideHeight)) + (h3 + h2) * 0.5f) * positionScale;
        // Kinds 16 and up and kind 14 sit lower by their own amounts, kind 15 by none. The drops
        // are scaled because `height` already is.
        if (body.carKind > 15)
            height = height - positionScale * f32(simData, kLowModelDrop);
        else if (body.carKind == 14)
            height = height - positionScale * f32(simData, kModel14Drop);
        frame.height = height;
        frame.spin = car.courseHeight + f32(simData, kSpinOffset);
        frame.spin16 = frame.spin * 16.0f;
        // Later steps use this word as an index into the sixteen status records and check it
        // there.
        frame.drawWord = body.player;
    }
}

} // namespace varnel::sim
