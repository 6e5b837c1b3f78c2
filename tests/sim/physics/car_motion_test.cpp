/*
 * Runs one car through whole motion ticks and also calls single helpers directly: ring distance,
 * angle folding, suspension, rotation matrices and edge contact. MotionRace settles car 1 on a
 * small ring; a test then overwrites constants, hub words or car fields, calls step(), and reads
 * the results back from the same car record. Those inputs must be in place before step(), since
 * one call runs the full tick. The ring distance tests mostly skip the tick and pass a bare
 * CarRecord, reading the returned RingDistance instead. Many expected values repeat the arithmetic
 * in floats, in a fixed order, because EXPECT_EQ compares them exactly.
 */
#include "sim/facts/car_draw_frames.hpp"
#include "sim/physics/body_forces.hpp"
#include "sim/physics/car_motion.hpp"
#include "sim/state/sim_fault.hpp"

#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

// Turns a thrown fault into its text so that a test can compare it in one line. The message is
// copied into the returned string while the exception is still alive. A body that throws nothing
// gives "no fault", which then fails the comparison.
std::string faultText(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no fault";
}

// Car 1 standing 0.9 above the road just past node 3 of a ten-node ring.
struct MotionRace {
    std::unique_ptr<SimData> data;
    std::unique_ptr<RaceState> state = makeRaceState();
    Events events;
    // Built from the state, data and events above it, so it has to be declared after them.
    TickFrame frame;

    explicit MotionRace(testsupport::RingShape shape = {}, float timeStep = 1.0f / 60.0f)
        : data(testsupport::makeSimData({.nodes = 10, .timeStep = timeStep})),
          frame{*state, *data, events, data->course, nullptr} {
        testsupport::setRing(*data, shape);
        testsupport::setMotionConstants(*data);
        testsupport::settleCar(*state, *data, 1, 3, 0.9f);
        // With phase 3 the car moves in every lane, so a test that wants the waiting behaviour has
        // to set phase 1 itself.
        state->hub[hub::phase] = 3;
    }
    CarRecord& car() { return state->cars[0]; }
    void set(std::size_t word, float value) { data->constants[word] = std::bit_cast<std::uint32_t>(value); }
    void step() { runCarMotion(frame, 1); }
};

TEST(CarMotion, BeforeTheStartOnlyTheHeightMoves) {
    MotionRace race;
    race.state->hub[hub::phase] = 1;
    race.car().velocity = {3.0f, 1.0f, 4.0f, 0.0f};
    const Vec4 start = race.car().position;
    race.step();
    // t x 1 = 0.01666..: 16 thousandths.
    EXPECT_EQ(race.car().position, (Vec4{start[0], start[1] + 0.016f, start[2], start[3]}));
    // The sideways and forward speeds are wiped, not just ignored, so nothing set before the start
    // carries over into the race. The vertical speed is kept.
    EXPECT_EQ(race.car().velocity, (Vec4{0.0f, 1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(race.car().lastPosition, start);
    // Racing: every lane moves.
    race.state->hub[hub::phase] = 2;
    race.car().velocity = {3.0f, 0.0f, 6.0f, 0.0f};
    const Vec4 before = race.car().position;
    race.step();
    EXPECT_EQ(race.car().position[0], before[0] + 0.05f);
    EXPECT_EQ(race.car().position[2], before[2] + 0.1f);
    // Speed is the length of the velocity: 9 + 36 = 45 under the root. The two values after it
    // derive from it, km/h by 3600 / 1000 and wheel speed by dividing by the wheel radius of 0.5.
    EXPECT_FLOAT_EQ(race.car().speed, std::sqrt(45.0f));
    EXPECT_EQ(race.car().speedKmh, race.car().speed * 3600.0f / 1000.0f);
    EXPECT_EQ(race.car().wheelSpeed, race.car().speed / 0.5f);
}

TEST(CarMotion, TheWheelsFindTheRoadAndTheCarItsFrame) {
    MotionRace race;
    race.step();
    const CarRecord& car = race.car();
    // The anchors hang 0.5 under the body, 0.4 above the road: the springs
    // stretch to the road and stop there.
    for (const WheelRecord& wheel : car.wheels) {
        EXPECT_FLOAT_EQ(wheel.groundDistance, 0.4f);
        EXPECT_EQ(wheel.onGround, 1);
        EXPECT_FLOAT_EQ(wheel.suspension, 0.4f);
        EXPECT_EQ(wheel.springVelocity, 0.0f);
        EXPECT_FLOAT_EQ(wheel.wheelPoint[1], 0.9f);
        EXPECT_FLOAT_EQ(wheel.pushForce, 0.9f);
    }
    EXPECT_EQ(car.wheels[0].surface, 3); // the middle strip of the fixture
    EXPECT_EQ(car.wheelsOnGround, 4);
    EXPECT_EQ(car.wheelsBottomed, 0);
    EXPECT_EQ(car.node, 3);
    EXPECT_EQ(car.nodeChanged, 0);
    EXPECT_EQ(car.loadVector, (Vec4{0.0f, 2.0f, 0.0f, 0.0f}));
    // The absolute value leaves the sign of the normal open; what is checked is that it stands
    // vertical on the flat road.
    EXPECT_NEAR(std::fabs(car.groundFrameNormal[1]), 1.0f, 1e-6f);
}

// The limit is a product with the speed in it, so at rest it is exactly zero, and the rate, which
// is derived from the limit, is zero too.
TEST(CarMotion, AStandingCarGetsZeroSteeringLimits) {
    MotionRace race;
    race.step();
    const CarRecord& car = race.car();
    EXPECT_EQ(car.speed, 0.0f);
    EXPECT_EQ(car.steerLimitLeft, 0.0f);
    EXPECT_EQ(car.steerLimitRight, 0.0f);
    EXPECT_EQ(car.steerRateLeft, 0.0f);
    EXPECT_EQ(car.steerRateRight, 0.0f);
    EXPECT_EQ(car.steerLowSpeed, 1.0f);
}

TEST(CarMotion, SteeringLimitsFollowTheSpeedAndTheSideLoad) {
    struct Case {
        float speed;
        float sideLoad;
        float limit;
    };
    // Handling: speed 50, base 0.5, rate time 0.25, side-load factor 0.1.
    const float t = 1.0f / 60.0f;
    const std::vector<Case> cases{
        {25.0f, 0.0f, ((1.0f - 0.5f) * 0.25f + 0.5f) * ((25.0f / 5.0f) * t)},
        {60.0f, 0.0f, ((1.0f - 0.5f) * 0.0f + 0.5f) * ((50.0f / 5.0f) * t)},
        {25.0f, 2.0f, ((1.0f - 0.7f) * 0.25f + 0.7f) * ((25.0f / 5.0f) * t)},
    };
    for (const Case& c : cases) {
        MotionRace race;
        race.car().velocity = {0.0f, 0.0f, c.speed, 0.0f};
        race.car().sideLoad = c.sideLoad;
        race.step();
        EXPECT_FLOAT_EQ(race.car().steerLimitLeft, c.limit) << c.speed << " " << c.sideLoad;
        EXPECT_EQ(race.car().steerLimitRight, -race.car().steerLimitLeft);
        EXPECT_EQ(race.car().driftExitAngle, race.car().steerLimitLeft);
        // The rate spreads the limit over the rate time of 0.25 seconds, so one tick gets t / 0.25
        // of it.
        EXPECT_EQ(race.car().steerRateLeft, (t * race.car().steerLimitLeft) / 0.25f);
    }
}

// Going ahead adds the length of each node left, and going back subtracts the length of each node
// entered. Both 5 to 4 and 4 to 5 therefore use segment 5, which is why a move and its return
// cancel out.
TEST(CarMotion, RingDistanceForwardAndBackAndTheCountedDistance) {
    MotionRace race;
    // Every segment gets its own length, so a wrong total shows which segment was taken: 105 can
    // only be segment 5.
    for (std::size_t i = 0; i < 10; ++i) race.data->course.segments[i].lengthWord = 100 + static_cast<std::int32_t>(i);
    CarRecord car{};
    car.ringDistance = 1000;
    car.countedDistance = 1000;
    struct Case {
        const char* name;
        bool reverse;
        std::int32_t from;
        std::int32_t to;
        std::int32_t change;
    };
    // Ahead is down the ring's numbers unless the race is reversed.
    const std::vector<Case> cases{
        {"ahead", false, 5, 4, 105},
        {"back", false, 4, 5, -105},
        {"ahead, reversed", true, 5, 6, 105},
        {"back, reversed", true, 6, 5, -105},
        {"two ahead across the ring's end", false, 1, 9, 101 + 100},
        {"the same node", false, 3, 3, 0},
    };
    for (const Case& c : cases) {
        const RingDistance moved =
            ringDistance(race.data->course, c.from, c.to, c.reverse, car, race.data->course.ringLength);
        EXPECT_TRUE(moved.found) << c.name;
        EXPECT_EQ(moved.ringDistance, 1000 + c.change) << c.name;
    }
    // There and back again returns the old distance.
    CarRecord there = car;
    there.ringDistance = ringDistance(race.data->course, 5, 4, false, car, 2560).ringDistance;
    EXPECT_EQ(ringDistance(race.data->course, 4, 5, false, there, 2560).ringDistance, 1000);
    // Node 12 is not on the ten-node ring, so the walk never meets it and reports that instead of
    // a distance.
    EXPECT_FALSE(ringDistance(race.data->course, 5, 12, false, car, 2560).found);
}

// The gap between the ring distance and the last counted one is added to the distance without its
// sign, once it reaches 100. A gap of 99 stays pending with both values untouched; -100 turns 50
// into 150 and moves the counted mark to -100.
TEST(CarMotion, TheDistanceCountsGapsOfAHundredOrMore) {
    MotionRace race;
    struct Case {
        std::int32_t keyLength;
        std::int32_t distance;
        std::int32_t counted;
    };
    const std::vector<Case> cases{{99, 50, 0}, {100, 150, 100}, {-100, 150, -100}};
    for (const Case& c : cases) {
        race.data->course.segments[5].lengthWord = c.keyLength;
        CarRecord car{};
        car.distance = 50;
        const RingDistance moved = ringDistance(race.data->course, 5, 4, false, car, 2560);
        EXPECT_EQ(moved.distance, c.distance) << c.keyLength;
        EXPECT_EQ(moved.countedDistance, c.counted) << c.keyLength;
    }
    // The distance stops at 2,000,000,000.
    race.data->course.segments[5].lengthWord = 500;
    CarRecord car{};
    // 1999999800 + 500 would be 2000000300, 300 above the cap.
    car.distance = 1999999800;
    EXPECT_EQ(ringDistance(race.data->course, 5, 4, false, car, 2560).distance, 2000000000);
}

TEST(CarMotion, TheRingDistanceIsSummedWideAndHeldToItsWord) {
    // Keys near the 32-bit limit: their sum passes it (a 32-bit sum would
    // overflow) and the distance stops at the word's end, either way.
    MotionRace race;
    for (std::size_t i = 0; i < 10; ++i) race.data->course.segments[i].lengthWord = 2000000000;
    CarRecord car{};
    car.ringDistance = 2000000000;
    car.countedDistance = car.ringDistance;
    const std::int32_t ringLength = 2000000; // a lap longer than any distance: no crossing
    // The walk from 5 to 3 adds two keys: 2000000000 + 4000000000 is 6000000000, far above the
    // 32-bit limit, so it is held at 2147483647.
    RingDistance moved = ringDistance(race.data->course, 5, 3, false, car, ringLength);
    ASSERT_TRUE(moved.found);
    EXPECT_EQ(moved.ringDistance, 2147483647);
    EXPECT_EQ(moved.countedDistance, 2147483647);
    EXPECT_EQ(moved.distance, 147483647) << "the gap counted is the held one";
    EXPECT_EQ(moved.lapCrossing, 0);
    car.ringDistance = -2000000000;
    car.countedDistance = car.ringDistance;
    moved = ringDistance(race.data->course, 3, 5, false, car, ringLength);
    ASSERT_TRUE(moved.found);
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest value cannot
    // be written as one int literal.
    EXPECT_EQ(moved.ringDistance, -2147483647 - 1);
    // Held first, then a lap comes off: the crossing starts from the held word.
    CarRecord lapped{};
    lapped.ringDistance = 2000000000;
    // With ring length 1000 a lap is 2000 x 1000 = 2000000. One lap comes off per call, even
    // though the held distance is many laps long.
    moved = ringDistance(race.data->course, 5, 3, false, lapped, 1000);
    EXPECT_EQ(moved.ringDistance, 2147483647 - 2000000);
    EXPECT_EQ(moved.lapCrossing, 1);
}

// The ring distance is kept within 2000 times the ring length, here 6000, on either side of zero.
// 5995 + 10 = 6005 wraps to 5 with crossing 1; -5995 - 10 = -6005 wraps to -5 with crossing 2.
TEST(CarMotion, ALapCrossingWrapsTheRingDistance) {
    MotionRace race;
    race.data->course.segments[5].lengthWord = 10;
    CarRecord car{};
    car.ringDistance = 2000 * 3 - 5;
    car.countedDistance = car.ringDistance;
    RingDistance moved = ringDistance(race.data->course, 5, 4, false, car, 3);
    EXPECT_EQ(moved.ringDistance, 5);
    EXPECT_EQ(moved.lapCrossing, 1);
    // The wrap must not count as distance driven: 5 against the counted 5995 would look like a gap
    // of 5990, while the car moved just 10.
    EXPECT_EQ(moved.countedDistance, car.countedDistance);
    car.ringDistance = -2000 * 3 + 5;
    moved = ringDistance(race.data->course, 5, 4, false, car, 3);
    EXPECT_EQ(moved.ringDistance, -2000 * 3 + 15);
    EXPECT_EQ(moved.lapCrossing, 0);
    // ringDistance returns its results and leaves the car alone, so this call starts from -5995
    // again and not from the -5985 of the call before.
    moved = ringDistance(race.data->course, 4, 5, false, car, 3);
    EXPECT_EQ(moved.lapCrossing, 2);
    EXPECT_EQ(moved.ringDistance, -5);
}

TEST(CarMotion, ACarMovingOnChangesItsNodeAndItsRingDistance) {
    MotionRace race;
    race.state->hub[hub::reverse] = 1; // ahead is up the ring: node 3 to 4
    // One tick at speed 12 covers 0.2, taking z from 39.9 to 40.1 and so across the line into node
    // 4.
    race.car().position[2] = 39.9f;
    race.car().velocity = {0.0f, 0.0f, 12.0f, 0.0f};
    race.step();
    EXPECT_EQ(race.car().node, 4);
    EXPECT_EQ(race.car().previousNode, 3);
    EXPECT_EQ(race.car().nodeChanged, 1);
    EXPECT_EQ(race.car().ringDistance, race.data->course.segments[3].lengthWord);
}

// The wheel turns when its step reaches the bound, equality included: a step of 0.5 passes 0.5 but
// not 0.50001. The time step of 0.25 and radius of 0.5 are exact in binary, so rounding cannot
// blur the comparison.
TEST(CarMotion, AStepAtTheDeadZoneBoundStillTurnsTheWheel) {
    struct Case {
        float bound;
        float frontTurn;
    };
    // t 0.25, radius 0.5, forward speed 1: the free step is exactly 0.5.
    const std::vector<Case> cases{{0.5f, 0.5f}, {0.50001f, 0.0f}, {0.25f, 0.5f}};
    for (const Case& c : cases) {
        MotionRace race({}, 0.25f);
        race.set(constants::spinDeadZones + 1, c.bound);
        race.car().travel = {0.0f, 0.0f, 1.0f, 0.0f};
        race.step();
        EXPECT_EQ(race.car().freeWheelSpeed, 2.0f);
        EXPECT_EQ(race.car().wheels[0].spinAngle, c.frontTurn) << c.bound;
        EXPECT_EQ(race.car().wheels[1].spinAngle, c.frontTurn) << c.bound;
    }
}

// The target is the steer times 15, held to the lock limit: -0.1 gives -1.5, cut to -0.5. Above
// the lock speed the drift angle with its sign turned takes over. A target within the fast lock is
// approached at target / 0.2 per second, a larger one at twice the target.
TEST(CarMotion, TheFrontWheelsFollowTheSteerOrTheDrift) {
    struct Case {
        const char* name;
        float steer;
        float driftAngle;
        float speed;
        float target; // the signed lock the wheels turn toward
        bool fast;
    };
    // Lock speed 5, lock limit 0.5, fast lock 0.2, byte scale 0.6.
    const std::vector<Case> cases{
        {"a small steer turns fast", 0.01f, 0.3f, 0.0f, 0.01f * 15.0f, true},
        {"a full steer left stops at the lock limit", -0.1f, 0.0f, 0.0f, -0.5f, false},
        {"the drift leads above the lock speed", 0.001f, -0.4f, 10.0f, 0.4f, false},
    };
    for (const Case& c : cases) {
        MotionRace race;
        race.car().steer = c.steer;
        race.car().driftAngle = c.driftAngle;
        race.car().velocity = {0.0f, 0.0f, c.speed, 0.0f};
        race.car().frontWheelAngle = 0.0f;
        race.step();
        // The time step is rounded to float first and then widened, and the product is narrowed
        // once at the end. Another order of rounding could miss the exact comparison by the last
        // bit.
        const double t = static_cast<double>(1.0f / 60.0f);
        const double turn = c.fast ? static_cast<double>(c.target) / 0.2 : static_cast<double>(c.target) * 2.0;
        const auto w = static_cast<float>(0.0 + turn * t);
        EXPECT_EQ(race.car().frontWheelAngle, w) << c.name;
        EXPECT_EQ(race.car().wheels[0].steerAngle, w) << c.name;
        EXPECT_EQ(race.car().wheels[1].steerAngle, w) << c.name;
        // The rear wheels keep angle 0, whatever the steer or drift.
        EXPECT_EQ(race.car().wheels[2].steerAngle, 0.0f) << c.name;
        EXPECT_EQ(race.car().feedbackReference, static_cast<std::int32_t>(w / 0.6f * 127.0f)) << c.name;
    }
}

TEST(CarMotion, BumpsDrawFromTheDriverSeedOnKerbAndGravel) {
    struct Case {
        const char* name;
        std::uint32_t surfaceWord;
        bool bumps;
    };
    const std::vector<Case> cases{{"gravel", 0, true}, {"gravel on surface word 6", 6, false}};
    for (const Case& c : cases) {
        MotionRace race;
        // The upper 16 bits of the seed divided by 65536 give a value from 0 to just under 1, so a
        // chance of 2 always succeeds and the expected values can be worked out.
        race.data->stepConstant = 65536.0f;
        race.set(constants::bumpConstants, 1.0f);     // bump speed
        race.set(constants::bumpConstants + 1, 1.0f); // kerb chance
        race.set(constants::bumpConstants + 2, 2.0f); // kerb depth, also the gravel chance: always
        race.set(constants::bumpConstants + 3, 0.1f); // gravel depth
        race.state->hub[hub::surfaceWord] = c.surfaceWord;
        race.car().speed = 2.0f;
        race.car().driverSeed = 77;
        for (WheelRecord& wheel : race.car().wheels) wheel.onGround = 1;
        // Where the probes put the road, without the bumps.
        MotionRace plain;
        plain.step();
        race.step();
        std::uint32_t seed = 77;
        for (std::size_t w = 0; w < 4; ++w) {
            float expected = plain.car().wheels[w].groundDistance;
            if (c.bumps) {
                // Each bumping wheel advances the seed twice, and the second draw sets the depth.
                // The seed runs on from wheel to wheel, so the wheel order matters: swapping two
                // wheels would change both depths. Unsigned wrap-around is part of the generator.
                seed = seed * 1103515245u + 12345u;
                seed = seed * 1103515245u + 12345u;
                expected = expected - (static_cast<float>(seed >> 16) / 65536.0f) * 0.1f;
            }
            EXPECT_EQ(race.car().wheels[w].groundDistance, expected) << c.name << " wheel " << w;
        }
        // Without bumps nothing may be drawn, so the seed must still be 77; a stray draw would
        // shift every later random result for this driver.
        EXPECT_EQ(race.car().driverSeed, seed) << c.name;
    }
}

TEST(CarMotion, FoldAngleKeepsAStepWithinItsLimit) {
    struct Case {
        float a;
        float b;
        float folded;
    };
    const std::vector<Case> cases{
        {0.5f, 1.0f, 0.5f},
        {-1.0f, 1.0f, -1.0f},
        {1.25f, 1.0f, 1.0f - std::fabs(1.25f - 1.0f - 0.5f)},
        {-1.25f, 1.0f, std::fabs(-1.25f + 1.0f + 0.5f) - 1.0f},
        {2.75f, 1.0f, 1.0f - std::fabs(2.75f - 2.0f - 0.5f)},
    };
    for (const Case& c : cases) EXPECT_EQ(foldAngle(c.a, c.b), c.folded) << c.a;
}

// For the first case, spring force -1 gives f = 2, v = 0.5 x 2 = 1 and x = 0.5 x 1 + 0.2 = 0.7.
// The result is then held between 0 and the rest length. Meeting the road stops the spring and
// clears its velocity, but the rest length stop leaves the velocity at 1.
TEST(CarMotion, SuspensionStretchesStopsAtTheRoadAndBottoms) {
    struct Case {
        const char* name;
        float start;
        float springForce;
        float ground;
        float verticalStep;
        float suspension;
        float springVelocity;
        int onGround;
        bool bottomed;
        float bottom;
    };
    // t 0.5, spring word 2: f = -2k; v = 0.5 f; x = 0.5 v + x0; rest length 1.
    const std::vector<Case> cases{
        {"free, pulled down", 0.2f, -1.0f, 5.0f, 0.0f, 0.7f, 1.0f, 0, false, 0.7f},
        {"free, past the rest length", 0.8f, -1.0f, 5.0f, -1.0f, 1.0f, 1.0f, 0, false, 0.8f},
        {"stopped by the road", 0.2f, -1.0f, 0.3f, 0.0f, 0.3f, 0.0f, 1, false, 0.3f},
        {"pushed in, never below 0", 0.2f, 1.0f, 5.0f, 0.0f, 0.0f, -1.0f, 0, false, 0.2f},
        {"sunk: bottomed", 0.2f, -1.0f, -0.1f, 0.0f, 0.0f, 0.0f, 1, true, 0.2f},
    };
    for (const Case& c : cases) {
        WheelRecord wheel{};
        wheel.suspension = c.start;
        wheel.springForce = c.springForce;
        wheel.groundDistance = c.ground;
        wheel.suspensionSpeed = 0.25f;
        // It turns nothing but does move: 10, 20, 30 in the last row carry the anchor (1, 0.5, 2)
        // to (11, 20.5, 32). The wheel point is expected without that shift.
        const Mat4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
        const bool bottomed =
            suspensionStep(wheel, {2.0f, 1.0f, c.verticalStep, 0.5f, {1.0f, 0.5f, 2.0f, 1.0f}}, identity);
        EXPECT_FLOAT_EQ(wheel.suspension, c.suspension) << c.name;
        EXPECT_FLOAT_EQ(wheel.springVelocity, c.springVelocity) << c.name;
        EXPECT_EQ(wheel.onGround, c.onGround) << c.name;
        EXPECT_EQ(bottomed, c.bottomed) << c.name;
        EXPECT_FLOAT_EQ(wheel.suspensionBottom, c.bottom) << c.name;
        EXPECT_FLOAT_EQ(wheel.suspensionSpeed, (c.suspension - c.bottom) / 0.5f) << c.name;
        // The jolt is the change from the speed of the tick before, set to 0.25 above. Past the
        // rest length the speed is (1 - 0.8) / 0.5 = 0.4, so the jolt is 0.15.
        EXPECT_FLOAT_EQ(wheel.suspensionJolt, wheel.suspensionSpeed - 0.25f) << c.name;
        EXPECT_FLOAT_EQ(wheel.pushDepth, (c.start - c.suspension) + c.ground) << c.name;
        EXPECT_EQ(wheel.wheelPoint, (Vec4{1.0f, c.suspension + 0.5f, 2.0f, 1.0f})) << c.name;
        EXPECT_EQ(wheel.anchorWorld, (Vec4{11.0f, 20.5f, 32.0f, 1.0f})) << c.name;
    }
}

TEST(CarMotion, TheOrientationAndItsInverseUndoEachOther) {
    const std::vector<Vec4> angles{{0.3f, -1.2f, 0.2f, 1.0f}, {-0.5f, 2.5f, -0.7f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    for (const Vec4& a : angles) {
        const Mat4 product = multiply4(orientationMatrix(a), inverseRotation(a));
        // In a flat 4 x 4 matrix the diagonal sits at 0, 5, 10 and 15, so i % 5 == 0 picks the
        // ones of the identity.
        for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << i;
        const Mat4 turn = multiply4(pitchYawMatrix(a[0], a[1]), inverseTurn(a[0], a[1]));
        for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(turn[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << i;
        // The angles come back from the orientation's axes.
        std::vector<float> table(16384);
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<float>(std::atan(static_cast<double>(i) / 16383.0));
        const Mat4 m = orientationMatrix(a);
        const Vec4 back = anglesFromAxes(table, {m[8], m[9], m[10], 0.0f}, {-m[4], -m[5], -m[6], 0.0f});
        EXPECT_NEAR(back[0], a[0], 1e-3f);
        EXPECT_NEAR(back[1], a[1], 1e-3f);
        EXPECT_NEAR(back[2], a[2], 1e-3f);
    }
}

TEST(CarMotion, TiltFramesQuantizeAndVectorAngles) {
    const auto [tilt, untilt] = tiltFrames(0.4f, -0.3f); // the tilt and its inverse
    const Mat4 product = multiply4(tilt, untilt);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-6f);
    // Each lane is cut toward zero to a whole number of steps: 16.6667 thousandths become 16, and
    // -1.9999 become -1, not -2.
    EXPECT_EQ(quantize4({0.0166667f, -0.0019999f, 2.5f, 0.0f}, 0.001f),
              (Vec4{16.0f * 0.001f, -1.0f * 0.001f, 2500.0f * 0.001f, 0.0f}));
    std::vector<float> table(16384);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<float>(std::atan(static_cast<double>(i) / 16383.0));
    const VectorAngles level = vectorAngles(table, 0.0f, -1.0f, 0.0f);
    EXPECT_EQ(level.length, 1.0f);
    // Negative and positive zero compare equal, so this accepts either sign.
    EXPECT_EQ(level.yaw, -0.0f);
    EXPECT_EQ(level.pitch, 0.0f);
}

TEST(CarMotion, MotionFaults) {
    {
        MotionRace race;
        race.data->bodies[0].carKind = 20;
        EXPECT_EQ(faultText([&] { race.step(); }), "wheelAngles: a class outside the table");
    }
    {
        MotionRace race;
        race.data->bodies[0].handlingRef = 0x100;
        EXPECT_EQ(faultText([&] { race.step(); }), "steeringTuning: the car's handling names no car sheet");
    }
    {
        // Past the last node the fixture's ring holds no point.
        MotionRace race;
        race.car().position[2] = 95.0f;
        // The orientation matrix carries the position in its last row as well, so z is moved in
        // both places to keep them in agreement.
        race.car().orientation[14] = 95.0f;
        race.car().node = 9;
        EXPECT_EQ(faultText([&] { race.step(); }), "courseLookUp: the point is in no segment");
    }
}

TEST(CarMotion, TheEdgeContactPushesACornerBackOffTheWall) {
    struct Case {
        const char* name;
        float cornerX;
        bool contact;
    };
    // Walls at cross point 5 (x = -10) of every node; the car on the right.
    const std::vector<Case> cases{
        {"inside the wall", -9.5f, false},
        {"through the wall", -10.5f, true},
    };
    for (const Case& c : cases) {
        testsupport::RingShape shape;
        shape.rightWallEveryNode = true;
        MotionRace race(shape);
        CarRecord& car = race.car();
        car.lateralOffset = 1.0f;
        car.edgeDistance = 0.0f;
        car.velocity = {-2.0f, 0.0f, 5.0f, 0.0f};
        // All four corners share one point, 0.5 inside the wall or 0.5 through it, so each
        // contributes the same push and the total is 2.
        for (Vec4& corner : race.data->bodies[0].edgeCorners) corner = {c.cornerX, 0.0f, 0.0f, 1.0f};
        const Vec4 before = car.position;
        edgeContact(race.frame, 1);
        EXPECT_EQ(car.immovable, c.contact ? 1 : 0) << c.name;
        if (c.contact) {
            EXPECT_NEAR(car.position[0], before[0] + 0.5f * 4.0f, 1e-4f) << c.name; // four corners, 0.5 each
            // The car was moving toward the wall at -2; the contact has to turn that around, not
            // merely stop it.
            EXPECT_GT(car.velocity[0], 0.0f) << c.name;
        } else {
            EXPECT_EQ(car.position, before) << c.name;
        }
    }
    // Far from the edge nothing is looked at.
    MotionRace race;
    race.car().edgeDistance = 5.0f;
    // Starts raised, so the final check shows that the early way out still clears a contact left
    // from before.
    race.car().immovable = 1;
    edgeContact(race.frame, 1);
    EXPECT_EQ(race.car().immovable, 0);
}

} // namespace
} // namespace varnel::sim
