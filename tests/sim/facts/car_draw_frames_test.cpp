#include "sim/facts/car_draw_frames.hpp"

#include "core/maths.hpp"
#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

namespace varnel::sim {
namespace {

Vec4 rowTimes(const Vec4& v, const Mat4& m) { return core::transformPoint(m, v); }

TEST(PitchYawMatrix, ZeroAnglesGiveTheIdentity) {
    const Mat4 m = pitchYawMatrix(0.0f, 0.0f);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

TEST(PitchYawMatrix, TakesTheYawOffFirstThenThePitch) {
    // A forward vector of pitch p and yaw y comes out straight ahead, and the
    // vector straight ahead of the car's roof comes out straight up (-y).
    struct Case {
        float pitch;
        float yaw;
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{0.3f, 0.0f}, Case{0.0f, 1.2f}, Case{-0.7f, 2.5f}, Case{1.1f, -3.0f},
                         Case{-1.5f, -0.4f}}) {
        const core::SineCosine p = core::sinCos(c.pitch);
        const core::SineCosine y = core::sinCos(c.yaw);
        const Vec4 forward{-y.sine * p.cosine, p.sine, y.cosine * p.cosine, 0.0f};
        const Vec4 roof{-y.sine * p.sine, -p.cosine, y.cosine * p.sine, 0.0f};
        const Mat4 m = pitchYawMatrix(c.pitch, c.yaw);
        const Vec4 ahead = rowTimes(forward, m);
        const Vec4 up = rowTimes(roof, m);
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " yaw " << c.yaw);
        EXPECT_NEAR(ahead[0], 0.0f, 2e-6f);
        EXPECT_NEAR(ahead[1], 0.0f, 2e-6f);
        EXPECT_NEAR(ahead[2], 1.0f, 2e-6f);
        EXPECT_NEAR(up[0], 0.0f, 2e-6f);
        EXPECT_NEAR(up[1], -1.0f, 2e-6f);
        EXPECT_NEAR(up[2], 0.0f, 2e-6f);
    }
}

TEST(PitchYawMatrix, IsTheFullProductOfTheTwoRotations) {
    // Bit for bit the four-term sums of rotationY(yaw) with the rotation
    // about X, written out here for one element of each kind.
    const float pitch = 0.61f;
    const float yaw = -2.2f;
    const Mat4 m = pitchYawMatrix(pitch, yaw);
    const Mat4 r = core::rotationY(yaw);
    const core::SineCosine p = core::sinCos(pitch);
    const float minusS = 0.0f - p.sine;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(m[0]),
              std::bit_cast<std::uint32_t>(((r[0] * 1.0f + r[1] * 0.0f) + r[2] * 0.0f) + r[3] * 0.0f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(m[9]),
              std::bit_cast<std::uint32_t>(((r[8] * 0.0f + r[9] * p.cosine) + r[10] * minusS) + r[11] * 0.0f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(m[10]),
              std::bit_cast<std::uint32_t>(((r[8] * 0.0f + r[9] * p.sine) + r[10] * p.cosine) + r[11] * 0.0f));
    EXPECT_EQ(m[15], 1.0f);
}

} // namespace
} // namespace varnel::sim

namespace varnel::sim {
namespace {

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

constexpr std::uint32_t kPiBits = 0x40490FDBu;
constexpr std::uint32_t kHalfPiBits = 0x3FC90FDBu;

TEST(TableArctangent, IndexOfARatio) {
    struct Case {
        float ratio;
        std::uint32_t index;
    };
    for (const Case c : {Case{1.0f, 16383}, Case{-0.5f, 8191}, Case{1e10f, 16383}, Case{-1e10f, 16383}, Case{0.0f, 0},
                         Case{-0.0f, 0}, Case{0.25f, 4095}, Case{std::nanf(""), 16383}}) {
        EXPECT_EQ(arctangentIndex(c.ratio), c.index) << c.ratio;
    }
}

TEST(TableArctangent, AxesAndTheOrigin) {
    const auto simData = testsupport::makeSimData();
    const std::span<const float> table = simData->arctangent;
    struct Case {
        float y;
        float x;
        std::uint32_t result;
    };
    for (const Case c : {Case{0.0f, 0.0f, 0u}, Case{0.0f, -1.0f, kPiBits}, Case{1.0f, 0.0f, kHalfPiBits},
                         Case{-1.0f, 0.0f, 0xBFC90FDBu}, Case{0.0f, 1.0f, 0u}, Case{-0.0f, -3.0f, kPiBits}}) {
        EXPECT_EQ(bits(tableAtan2(table, c.y, c.x)), c.result) << c.y << ", " << c.x;
    }
}

TEST(TableArctangent, FollowsTheLibraryArctangentInEveryOctant) {
    // The table holds atan(i / 16383); the result may differ from the
    // library's only by the table's step.
    const auto simData = testsupport::makeSimData();
    const std::span<const float> table = simData->arctangent;
    for (float y : {-5.0f, -1.0f, -0.3f, 0.2f, 1.0f, 7.5f}) {
        for (float x : {-6.0f, -1.0f, -0.1f, 0.4f, 1.0f, 3.0f}) {
            EXPECT_NEAR(tableAtan2(table, y, x), std::atan2(y, x), 1.5e-4) << y << ", " << x;
        }
    }
}

TEST(FrameAngles, TakesAnglesMatrixApartAgain) {
    // The wheel's angles go through anglesMatrix and back: the two must be
    // each other's inverse up to the table's step.
    const auto simData = testsupport::makeSimData();
    for (const Vec4 angles :
         {Vec4{0.0f, 0.0f, 0.0f, 0.0f}, Vec4{0.4f, 0.0f, 0.0f, 0.0f}, Vec4{0.0f, -1.3f, 0.0f, 0.0f},
          Vec4{0.0f, 0.0f, 0.6f, 0.0f}, Vec4{0.3f, 2.0f, -0.5f, 0.0f}, Vec4{-0.7f, -2.8f, 0.2f, 0.0f}}) {
        const Mat4 a = anglesMatrix(angles);
        const Vec4 forward = core::transformPoint(a, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
        const Vec4 down = core::transformPoint(a, Vec4{0.0f, -1.0f, 0.0f, 0.0f});
        const FrameAngles got = frameAngles(forward, down, simData->arctangent);
        SCOPED_TRACE(testing::Message() << angles[0] << " " << angles[1] << " " << angles[2]);
        EXPECT_NEAR(got.pitch, angles[0], 3e-4f);
        EXPECT_NEAR(got.yaw, angles[1], 3e-4f);
        EXPECT_NEAR(got.roll, angles[2], 3e-4f);
    }
}

TEST(WheelAngles, SteerTurnsTheWheelOnlyPastItsThreshold) {
    const auto simData = testsupport::makeSimData();
    WheelInput input;
    input.base = {0.0f, 0.0f, 0.02f, 0.0f};
    input.firstThreshold = 0.001f;
    input.secondThreshold = 0.01f;
    input.s = 0.005f; // below the threshold: the base stays
    Vec4 result = wheelAngles(input, simData->arctangent);
    EXPECT_EQ(result, (Vec4{0.0f, 0.0f, 0.02f, 0.0f}));
    input.s = 0.4f;
    result = wheelAngles(input, simData->arctangent);
    // Turned about its own tilted axis: the yaw is the steer and the toe
    // leans with it by the steer's cosine.
    EXPECT_NEAR(result[1], 0.4f, 3e-4f);
    EXPECT_NEAR(result[2], 0.02f * std::cos(0.4f), 1e-4f);
    EXPECT_EQ(result[3], 1.0f);
    // A first threshold of 0 runs the turn by zero: the frame is taken apart
    // once more, the fourth value marks it.
    input.s = 0.0f;
    input.firstThreshold = 0.0f;
    result = wheelAngles(input, simData->arctangent);
    EXPECT_NEAR(result[2], 0.02f, 3e-4f);
    EXPECT_EQ(result[3], 1.0f);
}

TEST(BodyMatrix, TurnsAboutTheOffsetAndMovesToThePosition) {
    const Vec4 position{100.0f, -2.0f, 30.0f, 1.0f};
    const Vec4 offset{0.0f, -0.25f, 0.5f, 1.0f};
    Mat4 m = bodyMatrix(Vec4{}, position, offset, 16.0f, 1.0f);
    EXPECT_EQ(m, (Mat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100.0f, 2.0f, 22.0f, 1}));
    // A quarter turn of yaw: the car's forward axis (row 2) points along -x
    // and the offset turns with the body.
    const float quarter = std::bit_cast<float>(kHalfPiBits);
    m = bodyMatrix(Vec4{0.0f, quarter, 0.0f, 0.0f}, position, offset, 16.0f, 1.0f);
    EXPECT_NEAR(m[8], -1.0f, 1e-6f);
    EXPECT_NEAR(m[10], 0.0f, 1e-6f);
    EXPECT_NEAR(m[12], 108.0f, 1e-4f);
    EXPECT_NEAR(m[13], 2.0f, 1e-6f);
    EXPECT_NEAR(m[14], 30.0f, 1e-4f);
}

// Race data whose constants the frames read are set, and cars with
// measures: wheels at x = +-0.8 and z = 1.5 or -1.2 (offsets z 0.75 and
// -1.95 from the box's centre).
struct DrawFixture {
    std::unique_ptr<SimData> simData = testsupport::makeSimData();
    std::unique_ptr<RaceState> state = makeRaceState();

    DrawFixture() {
        auto setF32 = [&](std::size_t word, float value) { simData->constants[word] = bits(value); };
        setF32(638, 0.001f);
        setF32(639, 0.01f);
        setF32(644, 0.0f);
        setF32(645, 0.01f);
        setF32(646, -0.02f);
        setF32(647, 0.03f);
        setF32(648, -0.04f);
        setF32(649, 0.25f);
        setF32(650, 0.5f);
        setF32(651, 0.125f);
        setF32(652, 1.5f);
        const std::array<float, 16> points{0.8f, 0.1f, 1.5f,  1.0f, -0.8f, 0.1f, 1.5f,  1.0f,
                                           0.8f, 0.1f, -1.2f, 1.0f, -0.8f, 0.1f, -1.2f, 1.0f};
        for (auto& body : simData->carBodies)
            for (std::size_t i = 0; i < points.size(); ++i) body.words[6 + i] = bits(points[i]);
        for (std::size_t k = 0; k < 14; ++k) {
            simData->bodies[k].carKind = 3;
            simData->bodies[k].player = static_cast<std::uint32_t>(13 - k);
            simData->bodies[k].suspension[0].anchor[1] = 1.0f;
            for (std::size_t w = 0; w < 4; ++w) state->cars[k].wheels[w].suspension = 2.0f;
        }
    }

    CarDrawFrames build(std::uint64_t serial = 0) {
        CarDrawFrames frames;
        buildCarDrawFrames(*state, *simData, serial, frames);
        return frames;
    }
};

TEST(CarDrawFrames, RefusesAnArctangentTableOfAnotherSize) {
    for (std::size_t entries : {std::size_t{16383}, std::size_t{16385}, std::size_t{0}}) {
        DrawFixture fixture;
        fixture.simData->arctangent.resize(entries);
        try {
            fixture.build();
            ADD_FAILURE() << entries;
        } catch (const SimFault& fault) {
            EXPECT_EQ(std::string(fault.what()),
                      "car draw frames: the arctangent table has " + std::to_string(entries) + " entries, not 16384");
        }
    }
}

TEST(CarDrawFrames, SerialRisesEveryTickAndEveryFrameIsRebuilt) {
    DrawFixture fixture;
    CarDrawFrames frames;
    frames.cars[5].pitch = 9.0f;
    buildCarDrawFrames(*fixture.state, *fixture.simData, 41, frames);
    EXPECT_EQ(frames.serial, 42u);
    EXPECT_EQ(bits(frames.cars[5].pitch), 0x80000000u);
    buildCarDrawFrames(*fixture.state, *fixture.simData, frames.serial, frames);
    EXPECT_EQ(frames.serial, 43u);
}

TEST(CarDrawFrames, ModelsSetToeAndRideHeight) {
    // Height ((1 - 0.25) + (2 + 2) x 0.5) x 16 = 44, less 16 x 0.5 for the
    // models from 16 up and 16 x 0.125 for model 14; toe only below 17.
    struct Case {
        std::int32_t model;
        float height;
        bool toe;
    };
    for (const Case c : {Case{3, 44.0f, true}, Case{14, 42.0f, true}, Case{15, 44.0f, true}, Case{16, 36.0f, true},
                         Case{17, 36.0f, false}, Case{-1, 44.0f, false}}) {
        DrawFixture fixture;
        fixture.simData->bodies[2].carKind = c.model;
        const CarDrawFrame frame = fixture.build().cars[2];
        SCOPED_TRACE(c.model);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_EQ(frame.wheelAngles[0][1], c.toe ? -0.01f : -0.0f);
        EXPECT_EQ(frame.wheelAngles[1][1], c.toe ? 0.02f : -0.0f);
        EXPECT_EQ(frame.wheelAngles[2][1], c.toe ? 0.03f : 0.0f);
        EXPECT_EQ(frame.wheelAngles[3][1], c.toe ? -0.04f : 0.0f);
        EXPECT_EQ(frame.wheelAngles[0][0], 0.0f);
    }
}

TEST(CarDrawFrames, EqualHeightsGivePitchAndRollOfMinusZeroOrMinusPi) {
    struct Case {
        float x0, x1, z0, z2;
        std::uint32_t pitch, roll;
    };
    for (const Case c : {Case{0.5f, 0.5f, 1.0f, -1.0f, 0x80000000u, 0x80000000u},
                         Case{-0.8f, 0.8f, -1.0f, 1.0f, 0x80000000u, 0xC0490FDBu},
                         Case{0.8f, -0.8f, 1.0f, 1.0f, 0xC0490FDBu, 0x80000000u},
                         Case{0.8f, -0.8f, -2.0f, 1.0f, 0xC0490FDBu, 0xC0490FDBu}}) {
        DrawFixture fixture;
        CarRecord& car = fixture.state->cars[0];
        car.wheels[0].wheelPoint[0] = c.x0;
        car.wheels[1].wheelPoint[0] = c.x1;
        car.wheels[0].wheelPoint[2] = c.z0;
        car.wheels[2].wheelPoint[2] = c.z2;
        const CarDrawFrame frame = fixture.build().cars[0];
        EXPECT_EQ(bits(frame.pitch), c.pitch) << c.x0 << " " << c.x1;
        EXPECT_EQ(bits(frame.roll), c.roll) << c.z0 << " " << c.z2;
    }
}

TEST(CarDrawFrames, TiltFollowsTheSuspension) {
    // Front wheels 0.1 higher than the rear over a wheelbase of 2.7: the
    // pitch is -atan(0.1 / 2.7) read from the table.
    DrawFixture fixture;
    CarRecord& car = fixture.state->cars[4];
    car.wheels[0].wheelPoint = {0.8f, 0.0f, 1.5f, 1.0f};
    car.wheels[1].wheelPoint = {-0.8f, 0.0f, 1.5f, 1.0f};
    car.wheels[2].wheelPoint = {0.8f, 0.0f, -1.2f, 1.0f};
    car.wheels[0].suspension = 2.1f;
    car.wheels[1].suspension = 2.0f;
    car.wheels[2].suspension = 2.1f;
    car.wheels[3].suspension = 2.0f;
    const CarDrawFrame frame = fixture.build().cars[4];
    // Pitch: ((2.1 + 2.1) - (2 + 2)) x 0.5 over x1 - x0 = -1.6.
    EXPECT_NEAR(frame.pitch, -std::atan2(0.1f, -1.6f), 2e-4f);
    // Roll: ((2 + 2.1) - (2 + 2.1)) x 0.5 = 0 over z0 - z2 = 2.7.
    EXPECT_EQ(bits(frame.roll), 0x80000000u);
}

TEST(CarDrawFrames, WheelPointsSpinAndDrawWord) {
    DrawFixture fixture;
    CarRecord& car = fixture.state->cars[6];
    car.wheels[2].pushForce = -3.5f;
    car.courseHeight = 0.25f;
    car.scaledPosition = {10.0f, 20.0f, 30.0f, 1.0f};
    const CarDrawFrame frame = fixture.build().cars[6];
    EXPECT_EQ(frame.wheels[0], (Vec4{0.8f, 0.0f, 0.75f, 1.0f}));
    EXPECT_EQ(frame.wheels[1], (Vec4{-0.8f, 0.0f, 0.75f, 1.0f}));
    EXPECT_EQ(frame.wheels[2], (Vec4{0.8f, -3.5f, -1.95f, 1.0f}));
    EXPECT_EQ(frame.spin, 1.75f);
    EXPECT_EQ(frame.spin16, 28.0f);
    EXPECT_EQ(frame.drawWord, 7u);
    // The body sits at the car's position less 16 x the box's centre
    // (0, -0.3, 0.75).
    EXPECT_EQ(frame.body[12], 10.0f);
    EXPECT_EQ(frame.body[13], 20.0f + 16.0f * 0.3f);
    EXPECT_EQ(frame.body[14], 18.0f);
}

} // namespace
} // namespace varnel::sim
