#include "sim/physics/body_forces.hpp"

#include "core/maths.hpp"
#include "sim/physics/tyre_forces.hpp"
#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

namespace varnel::sim {
namespace {

constexpr Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct BodyFixture : ::testing::Test {
    std::unique_ptr<SimData> simData = testsupport::makeSimData();
    std::unique_ptr<RaceState> state = makeRaceState();
    Events events;
    TickFrame frame{*state, *simData, events, simData->course, nullptr};
    CarRecord& car = state->cars[0];

    BodyFixture() {
        car.orientation = car.orientationInverse = car.slopeFrame = car.slopeFrameInverse = kIdentity;
        state->hub[hub::phase] = 3;
    }
    void set(std::size_t word, float value) { simData->constants[word] = std::bit_cast<std::uint32_t>(value); }
    void setBody(std::size_t which, float value) { set(constants::bodyConstants + which, value); }
};

TEST(ShareLoad, ByTheWheelsOnTheGround) {
    const LoadLevers levers{0.75f, 0.25f, 0.375f, 0.625f}; // front, rear, sideA, sideB
    struct Case {
        const char* name;
        std::array<bool, 4> ground;
        std::array<float, 4> share;
    } cases[] = {
        {"all four", {true, true, true, true}, {0.375f * 0.75f, 0.625f * 0.75f, 0.375f * 0.25f, 0.625f * 0.25f}},
        {"none: wheel 3 holds the rear", {false, false, false, false}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {"wheels 0 and 2", {true, false, true, false}, {0.75f, 0.0f, 0.25f, 0.0f}},
        {"front only: the front takes it all", {true, true, false, false}, {0.375f, 0.625f, 0.0f, 0.0f}},
        {"wheel 1 alone", {false, true, false, false}, {0.0f, 1.0f, 0.0f, 0.0f}},
        {"rear only", {false, false, true, true}, {0.0f, 0.0f, 0.375f, 0.625f}},
    };
    for (const Case& c : cases) EXPECT_EQ(shareLoad(c.ground, levers), c.share) << c.name;
}

TEST_F(BodyFixture, WheelLoadsReachOnlyTheGroundedWheels) {
    car.loadVector = {0.0f, 10.0f, 0.0f, 0.0f};
    const float xs[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    const float zs[4] = {2.0f, 2.0f, -2.0f, -2.0f};
    for (std::size_t k = 0; k < 4; ++k) {
        car.wheels[k].contactPoint = {xs[k], -0.5f, zs[k], 1.0f};
        car.wheels[k].wheelFrameA = car.wheels[k].wheelFrameB = kIdentity;
    }
    simData->bodies[0].mass = 1000.0f;
    wheelLoads(frame, 1);
    for (const WheelRecord& wheel : car.wheels) EXPECT_EQ(wheel.groundLoad, (Vec4{0, 0, 0, 0}));
    EXPECT_EQ(car.wheels[3].loadForce[1], -10000.0f); // the whole load, on no ground

    car.wheels[0].onGround = 1;
    car.wheels[2].onGround = 1;
    wheelLoads(frame, 1);
    EXPECT_EQ(car.wheels[0].groundLoad[1], -5000.0f);
    EXPECT_EQ(car.wheels[2].groundLoad[1], -5000.0f);
    EXPECT_EQ(car.wheels[1].groundLoad, (Vec4{0, 0, 0, 0}));
    EXPECT_EQ(car.wheels[3].groundLoad, (Vec4{0, 0, 0, 0}));
}

TEST_F(BodyFixture, SuspensionAtRestGivesNoForce) {
    BodyRecord& body = simData->bodies[0];
    body.suspension[0] = {0.0f, {}, 0.5f, 100.0f, 3.0f, 7.0f, 0.0f};
    body.suspension[1] = body.suspension[0];
    car.wheels[0] = {};
    car.wheels[0].onGround = 1;
    car.wheels[0].suspension = 0.5f;
    car.wheels[1].onGround = 1;
    car.wheels[1].suspension = 0.25f;
    car.wheels[1].suspensionSpeed = -2.0f;
    suspensionForces(frame, 1);
    EXPECT_EQ(car.wheels[0].suspensionForce, 0.0f);
    EXPECT_EQ(car.wheels[0].groundLoad[1], 0.0f);
    // Compressed by 0.25 and closing: spring -25, damper -2 x 7.
    EXPECT_EQ(car.wheels[1].springForce, -25.0f);
    EXPECT_EQ(car.wheels[1].damperForce, -14.0f);
    EXPECT_EQ(car.wheels[1].groundLoad[1], -39.0f);
}

TEST_F(BodyFixture, ASlipAtThePeakSlides) {
    auto& spec = simData->specHeads[0];
    spec[8] = std::bit_cast<std::uint32_t>(1.0f);  // cornering
    spec[10] = std::bit_cast<std::uint32_t>(1.0f); // slide grip
    set(constants::tyreConstants + 0, 10.0f);      // slip fold beyond any slip
    set(constants::tyreConstants + 2, 1.0f);       // degree scale
    set(constants::tyreConstants + 3, 1.0f);
    set(constants::tyreConstants + 4, 1.0f);
    set(constants::tyreConstants + 6, 1.0f);
    car.speed = 20.0f;
    car.velocity = {1.0f, 0.0f, 2.0f, 0.0f};
    simData->arctangent[8191] = 0.5f; // the slip angle of x / z = 0.5: exactly 0.5
    // A peak of 90 degrees is a slip of 0.5: the tyre slides. A hair above, it grips.
    spec[9] = std::bit_cast<std::uint32_t>(90.0f);
    tyreForces(frame, 1);
    EXPECT_EQ(car.driftAngle, -0.5f);
    EXPECT_EQ(car.driftTrigger, 1);
    spec[9] = std::bit_cast<std::uint32_t>(std::nextafter(90.0f, 1000.0f));
    tyreForces(frame, 1);
    EXPECT_EQ(car.driftTrigger, 0);

    // Below 10 m/s the force scales with the speed; standing, there is none.
    car.speed = 0.0f;
    tyreForces(frame, 1);
    EXPECT_EQ(std::fabs(car.tyreForce[0]) + std::fabs(car.tyreForce[2]), 0.0f);
}

TEST_F(BodyFixture, ComputerTyresFollowTheSteer) {
    set(constants::computerTyreConstants + 0, 10.0f); // slip fold
    set(constants::computerTyreConstants + 2, 0.5f);  // peak slip
    set(constants::computerTyreConstants + 3, 2.0f);  // grip level
    set(constants::computerTyreConstants + 4, 1.0f);  // grip slope
    set(constants::computerTyreConstants + 5, 3.0f);  // slide level
    set(constants::computerTyreConstants + 6, 1.0f);  // slide slope
    simData->bodies[0].mass = 10.0f;
    car.speed = 20.0f;
    car.travel = {0.0f, 0.0f, 5.0f, 0.0f};
    struct Case {
        float steer;
        float force;
        std::int32_t slides;
    } cases[] = {{0.25f, -10.0f, 0}, {-0.25f, -10.0f, 0}, {0.5f, -30.0f, 1}};
    for (const Case& c : cases) {
        car.steerFollow = c.steer;
        computerTyreForces(frame, 1);
        EXPECT_EQ(car.tyreForce[2], c.force) << c.steer;
        EXPECT_EQ(car.driftTrigger, c.slides) << c.steer;
        EXPECT_EQ(car.driftAngle, -0.0f);
    }
}

// The console's sine and cosine of the slips below (core::sinCos), and the
// cosine of the slide's fold at twice the larger slip (core::cosf).
const float kSin025 = std::bit_cast<float>(0x3E7D5767u);
const float kCos025 = std::bit_cast<float>(0x3F780AA6u);
const float kSin0625 = std::bit_cast<float>(0x3F15C8F0u);
const float kCos0625 = std::bit_cast<float>(0x3F4F9B47u);
const float kFold125 = std::bit_cast<float>(0x3EA171EFu);

TEST(TyreSlips, TheConsolesSinesAndCosinesTheHandWorkUses) {
    EXPECT_EQ(core::sinCos(0.25f).sine, kSin025);
    EXPECT_EQ(core::sinCos(0.25f).cosine, kCos025);
    EXPECT_EQ(core::sinCos(-0.25f).sine, -kSin025);
    EXPECT_EQ(core::sinCos(0.625f).sine, kSin0625);
    EXPECT_EQ(core::sinCos(0.625f).cosine, kCos0625);
    EXPECT_EQ(core::sinCos(-0.625f).sine, -kSin0625);
    EXPECT_EQ(core::cosf(1.25f), kFold125);
}

TEST_F(BodyFixture, APlayersMovingCarsTyreForceBelowAndAboveThePeakSlip) {
    // A car of 1000 kg at 20 m/s whose sheet gives cornering 1.5, a peak
    // slip of 90 degrees (0.5 with a degree scale of 1) and a slide grip of
    // 0.5; grip slope 12, slide level 8 and slide limit 12 (each times the
    // mass). The travel (1, 0, 4) has the slip 0.25, (3, 0, 4) 0.625 (the
    // table's entries for 1/4 and 3/4 are set so).
    simData->bodies[0].mass = 1000.0f;
    auto& spec = simData->specHeads[0];
    spec[7] = std::bit_cast<std::uint32_t>(99.0f); // the words around the tyre's three
    spec[8] = std::bit_cast<std::uint32_t>(1.5f);  // cornering
    spec[9] = std::bit_cast<std::uint32_t>(90.0f); // peak slip in degrees
    spec[10] = std::bit_cast<std::uint32_t>(0.5f); // slide grip
    spec[11] = std::bit_cast<std::uint32_t>(99.0f);
    const float tyre[7] = {10.0f, 0.0f, 1.0f, 12.0f, 8.0f, 0.1f, 12.0f};
    for (std::size_t k = 0; k < 7; ++k) set(constants::tyreConstants + k, tyre[k]);
    simData->arctangent[4095] = 0.25f;
    simData->arctangent[12287] = 0.625f;
    car.speed = 20.0f;

    // Below the peak (slip 0.25, drift angle c = -0.25): the grip is
    // 1000 x 12 x (0.25 / 0.5) = 6000 and the side force m = -(6000 x 1.5)
    // = -9000. Turned into the slip's frame, (m cos, m sin) = (v0, v2); the
    // side part |v2| = 2226.6 is below the slide's 12000 x 0.5 = 6000, so
    // it stays, and the pair is turned back.
    car.velocity = {1.0f, 0.0f, 4.0f, 0.0f};
    tyreForces(frame, 1);
    EXPECT_EQ(car.driftAngle, -0.25f);
    EXPECT_EQ(car.driftTrigger, 0);
    float v0 = -9000.0f * kCos025;
    float v2 = -9000.0f * kSin025;
    EXPECT_EQ(car.tyreForce[0], v0 * kCos025 + v2 * kSin025);
    EXPECT_EQ(car.tyreForce[1], 0.0f);
    EXPECT_EQ(car.tyreForce[2], v0 * -kSin025 + v2 * kCos025);

    // Above it (slip 0.625): the slide level 1000 x 8 = 8000 and
    // m = -(8000 x 1.5) = -12000; the side part |v2| = 7012.5 is past the
    // slide's 6000, so it folds to -(cos(1.25)^2 x (7012.5 - 6000) + 6000).
    car.velocity = {3.0f, 0.0f, 4.0f, 0.0f};
    tyreForces(frame, 1);
    EXPECT_EQ(car.driftAngle, -0.625f);
    EXPECT_EQ(car.driftTrigger, 1);
    v0 = -12000.0f * kCos0625;
    v2 = -12000.0f * kSin0625;
    const float held = -v2;
    const float w = -kFold125 * kFold125 * (held - 6000.0f) - 6000.0f;
    EXPECT_EQ(car.tyreForce[0], v0 * kCos0625 + w * kSin0625);
    EXPECT_EQ(car.tyreForce[2], v0 * -kSin0625 + w * kCos0625);
}

TEST_F(BodyFixture, AComputerCarsMovingTyreForceBelowAndAboveThePeakSlip) {
    // Mass 10; peak slip 0.5, grip level 2 and slope 1, slide level 3 and
    // slope 1. The travel (1, 0, 4) drifts by e = 0.25: the force (0, 0, -c)
    // turned by -e is (c sin e, 0, -c cos e), with c = 2 x 10 x (0.25 /
    // 0.5) x 1 = 10 below the peak (steer 0.25) and 3 x 10 x 1 = 30 above it
    // (steer 0.75).
    const float tyre[8] = {10.0f, 0.0f, 0.5f, 2.0f, 1.0f, 3.0f, 1.0f, 0.1f};
    for (std::size_t k = 0; k < 8; ++k) set(constants::computerTyreConstants + k, tyre[k]);
    simData->bodies[0].mass = 10.0f;
    simData->arctangent[4095] = 0.25f;
    car.speed = 20.0f;
    car.travel = {1.0f, 0.0f, 4.0f, 0.0f};
    struct Case {
        float steer;
        float c;
        std::int32_t slides;
    } cases[] = {{0.25f, 10.0f, 0}, {-0.25f, 10.0f, 0}, {0.75f, 30.0f, 1}};
    for (const Case& k : cases) {
        car.steerFollow = k.steer;
        computerTyreForces(frame, 1);
        EXPECT_EQ(car.driftAngle, -0.25f) << k.steer;
        EXPECT_EQ(car.driftTrigger, k.slides) << k.steer;
        EXPECT_EQ(car.tyreForce[0], k.c * kSin025) << k.steer;
        EXPECT_EQ(car.tyreForce[1], 0.0f) << k.steer;
        EXPECT_EQ(car.tyreForce[2], -k.c * kCos025) << k.steer;
    }
}

TEST_F(BodyFixture, AYawAssistOfZeroLeavesTheVelocity) {
    car.orientation = {}; // any turn would zero the velocity
    for (float assist : {0.0f, -0.0f}) {
        car.velocity = {1.0f, 2.0f, 3.0f, 0.0f};
        car.yawAssist = assist;
        bodyForces(frame, 1);
        EXPECT_EQ(car.previousVelocity, (Vec4{1.0f, 2.0f, 3.0f, 0.0f})) << assist;
    }
    car.velocity = {1.0f, 2.0f, 3.0f, 0.0f};
    car.yawAssist = 0.1f;
    bodyForces(frame, 1);
    EXPECT_EQ(car.previousVelocity, (Vec4{0, 0, 0, 0}));
}

TEST_F(BodyFixture, RollingResistanceByTheForwardLane) {
    setBody(9, 2.0f); // rolling base
    car.wheelsOnGround = 4;
    car.speed = 0.5f; // E = min(1, 0.5) x 2 = 1
    struct Case {
        float z, force;
    } cases[] = {{1.0f, -1.0f}, {0.0f, 20.0f}, {-1.0f, 30.0f}, {-5.0f, 70.0f}, {-6.0f, 50.0f}};
    for (const Case& c : cases) {
        car.travel = {0.0f, 0.0f, c.z, 0.0f};
        car.tyreForce = {};
        bodyForces(frame, 1);
        EXPECT_EQ(car.localForce[2], c.force) << c.z;
    }
    // Standing still: nothing from the table either.
    car.speed = 0.0f;
    car.travel = {0.0f, 0.0f, 1.0f, 0.0f};
    bodyForces(frame, 1);
    EXPECT_EQ(car.localForce[2], 0.0f);
}

TEST_F(BodyFixture, SurfacesAddResistanceAboveTenAndOutsideTheTableFaults) {
    setBody(9, 0.0f);
    setBody(10, 1.0f); // surface factor
    set(constants::surfaceTable + 2, 4.0f);
    car.wheelsOnGround = 4;
    car.speed = 11.0f;
    car.travel = {0.0f, 0.0f, 1.0f, 0.0f};
    car.wheels[1].onGround = 1;
    car.wheels[1].surface = 3;
    bodyForces(frame, 1);
    EXPECT_EQ(car.localForce[2], -4.0f);
    car.wheels[1].surface = 17;
    try {
        bodyForces(frame, 1);
        ADD_FAILURE();
    } catch (const SimFault& fault) {
        EXPECT_EQ(std::string(fault.what()), "bodyForces: a surface outside the table");
    }
}

TEST_F(BodyFixture, LandingReportsOneUntilAllFourWheelsTouch) {
    car.airState = 3;
    struct Step {
        std::int32_t wheels;
        std::uint8_t event;
        std::int16_t airState;
    } steps[] = {{0, 0, 3}, {1, 1, 3}, {2, 1, 3}, {4, 2, 0}, {4, 0, 0}};
    for (const Step& s : steps) {
        car.wheelsOnGround = s.wheels;
        state->carSounds[0].eventByte = 0;
        bodyForces(frame, 1);
        EXPECT_EQ(state->carSounds[0].eventByte, s.event) << s.wheels;
        EXPECT_EQ(car.airState, s.airState) << s.wheels;
    }
    // A computer car's record is two on; one past the table is refused.
    simData->bodies[0].computerDriven = 1;
    simData->bodies[0].driverIndex = 13;
    car.airState = 3;
    car.wheelsOnGround = 1;
    bodyForces(frame, 1);
    EXPECT_EQ(state->carSounds[15].eventByte, 1);
    simData->bodies[0].driverIndex = 14;
    try {
        bodyForces(frame, 1);
        ADD_FAILURE();
    } catch (const SimFault& fault) {
        EXPECT_EQ(std::string(fault.what()), "bodyForces: asks for a player's record beyond the table");
    }
}

TEST_F(BodyFixture, AirStatesAndWheelGravity) {
    setBody(12, -9.0f); // gravity
    setBody(13, -2.0f); // wheel gravity
    struct Case {
        std::int16_t state, timer;
        std::int32_t wheels;
        std::int16_t stateAfter, timerAfter;
        bool bodyGravity, wheelGravity;
    } cases[] = {
        {0, 0, 2, 0, 0, true, true},   {1, 0, 2, 2, 29, false, false}, {1, 0, 0, 3, 30, false, true},
        {2, 0, 2, 0, 0, false, true},  {2, 5, 2, 2, 4, false, false},  {5, 0, 2, 5, 0, false, false},
        {2, 5, 4, 0, 5, false, false},
    };
    for (const Case& c : cases) {
        car.airState = c.state;
        car.airTimer = c.timer;
        car.wheelsOnGround = c.wheels;
        car.velocity = {};
        for (WheelRecord& wheel : car.wheels) wheel.groundLoad = {};
        bodyForces(frame, 1);
        EXPECT_EQ(car.airState, c.stateAfter) << c.state << " " << c.wheels;
        EXPECT_EQ(car.airTimer, c.timerAfter) << c.state << " " << c.wheels;
        EXPECT_EQ(car.acceleration[1], c.bodyGravity ? -9.0f : 0.0f) << c.state << " " << c.wheels;
        EXPECT_EQ(car.wheels[0].groundLoad[1], c.wheelGravity ? -2.0f : 0.0f) << c.state << " " << c.wheels;
    }
}

TEST_F(BodyFixture, SlopeFramesKeysAlongTheRing) {
    // Node 3 at the origin, its segment along x of length 1.
    simData->course.nodes[3].position = {0, 0, 0, std::bit_cast<std::uint32_t>(1.0f)};
    simData->course.segments[3].values = {0, 0, 0, 0, 0, 0.0f, 1.0f, 0.0f};
    car.groundFrameNormal = {0.0f, 1.0f, 0.0f, 0.0f};
    car.node = 3;
    car.ringDistance = 700;
    car.rankKey = 650;
    car.position = {0.25f, 0.0f, 0.0f, 1.0f};
    simData->keyScale = 1.0f;
    set(constants::timeStep, 0.25f);
    slopeFrames(frame, 1);
    // 1 - 0.25 of the segment is left: key 700 + 75.
    EXPECT_EQ(car.rankKey, 775);
    EXPECT_EQ(car.previousRankKey, 650);
    EXPECT_EQ(car.orderKey, 775);
    EXPECT_EQ(car.keySpeed, 500.0f);
    // Across the lap line the key's step is taken round the ring.
    car.lapCrossing = 1;
    car.rankKey = 16000;
    slopeFrames(frame, 1);
    EXPECT_EQ(car.keySpeed, static_cast<float>(775 - 16000 + 2000 * 64 * 256) / 0.25f);
}

TEST_F(BodyFixture, ARingOfNoLengthFaultsAfterThePushAndFlags) {
    simData->course.ringLength = 0;
    car.groundFrameNormal = {0.0f, 1.0f, 0.0f, 0.0f};
    car.groundNormal = {0.0f, 1.0f, 0.0f, 0.0f};
    car.wheels[2].groundDistance = -0.5f;
    car.wheels[0].onGround = 1;
    simData->bodies[0].driveSpecRef = 1;
    simData->specHeads[0][0] = 2; // front drive
    try {
        slopeFrames(frame, 1);
        ADD_FAILURE();
    } catch (const SimFault& fault) {
        EXPECT_EQ(std::string(fault.what()), "slopeFrames: the key by a ring of no nodes");
    }
    EXPECT_EQ(car.position[1], 0.5f);
    EXPECT_EQ(car.steerActive, 1);
    EXPECT_EQ(car.rearGrounded, 0);
    EXPECT_EQ(car.driveOn, 1);
}

TEST(TiltFrames, TheInverseUndoesTheTilt) {
    const TiltFrames frames = tiltFrames(0.3f, -0.7f);
    const Mat4 product = matrixProduct(frames.tilt, frames.inverse);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(product[i], kIdentity[i], 1e-6f) << i;
    EXPECT_EQ(quantize4({1.23456f, -0.0004f, 3.0e6f, 0.0f}, 0.5f), (Vec4{617.0f, 0.0f, 1073741824.0f, 0.0f}));
}

} // namespace
} // namespace varnel::sim
