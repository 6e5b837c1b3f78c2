/*
 * Checks the steps that run a computer-driven car for one tick, each on its own: pedals and
 * swerves, the look along the road, the aim, revving before the start, and the clutch. A test
 * builds a DriverRig, writes the car fields, tuning words and course values that the step reads,
 * calls it through a TickFrame, then compares the fields left in the car record or the text of the
 * SimFault. Values that one step hands to another are set by hand here: lookAhead leaves turnLoad,
 * which driverInput reads. Many expected values are compared exactly, so they repeat the float
 * arithmetic term by term, and regrouping a sum can fail a test.
 */
#include "sim/drivers/computer_drivers.hpp"

#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

namespace varnel::sim {
namespace {

constexpr std::uint32_t kCar = 2; // a computer-driven car of makeSimData's bodies
constexpr float kPi = 3.1415927f;

// The constants, the drive sheets' words and the node positions are 32-bit words that hold a
// float's bits, so a float goes in through this and not through a numeric conversion, which would
// store 1.0 as the integer 1.
std::uint32_t f32(float value) { return std::bit_cast<std::uint32_t>(value); }

// makeSimData's ring of 64 nodes with the driver's constants set, and a
// race state in mode 0 after the start.
struct DriverRig {
    // The rig owns the data, state and events that its frames work on, so it must outlive each
    // frame taken from it.
    std::unique_ptr<SimData> data = testsupport::makeSimData();
    std::unique_ptr<RaceState> state = makeRaceState();
    Events events;

    DriverRig() {
        auto set = [&](std::size_t word, float value) { data->constants[word] = f32(value); };
        // Pedals: brake above 100, the slow band below 50 from 10 on, a step a unit.
        set(constants::pedalTuning[0], 100.0f);
        set(constants::pedalTuning[1], 50.0f);
        set(constants::pedalTuning[2], 10.0f);
        set(constants::pedalTuning[3], 1.0f);
        set(constants::swerveTuning + 0, 1.0f);
        set(constants::swerveTuning + 1, 0.5f);
        set(constants::lineScale, 1.0f / 16.0f);
        // A draw is the seed's upper 16 bits divided by this, so it runs from 0 to 65535/65536 and
        // does not reach 1.
        data->stepConstant = 65536.0f; // draws of 0 to 1
        state->hub[hub::phase] = 3;
    }
    TickFrame frame() { return TickFrame{*state, *data, events, data->course, nullptr}; }
    // Car numbers count from 1 and the array from 0: car 2 is cars[1]. The steps are given the
    // number, not the index.
    CarRecord& car() { return state->cars[kCar - 1]; }
};

// The accelerator is bits 8 to 10 of the pad word and the brake bits 11 to 13, each 0 to 7.
// Together they are the mask 0x3F00; 0x0700 is full throttle with no brake.
std::uint32_t acceleratorOf(std::uint32_t pad) { return (pad >> 8) & 7u; }
std::uint32_t brakeOf(std::uint32_t pad) { return (pad >> 11) & 7u; }

TEST(DriverInput, PedalsFromTurnsCounterAndCatchUp) {
    struct Case {
        const char* what;
        float speed;
        float load; // against a steering limit of 1
        // Above 0 this is the braking ticks left, below 0 the cool-down ticks left, and 0 is
        // neither. A count of 1 runs out and becomes -240 in the same tick, with the brake still
        // on. The contact case ends at -239, one tick further into the cool-down.
        std::int32_t counter;
        std::uint32_t contact;
        // 0 leaves the pedals to the turn load and the counter, 1 sets them from the speed, and 2
        // limits the throttle. In state 1, n is the speed above the slow band's start in steps:
        // (16 - 10) / 1 = 6. Speeds of 8, 70 and 120 fall below the band, between its end at 50
        // and the top speed of 100, and above that top speed.
        std::int32_t catchUp;
        std::uint32_t accelerator, brake;
        std::int32_t counterAfter;
    } cases[] = {
        {"a straight: full throttle", 20.0f, 0.5f, 0, 0, 0, 7, 0, 0},
        {"a turn load of 1.5 x the limit brakes", 20.0f, 1.5f, 0, 0, 0, 0, 7, 0},
        {"just below it the car coasts", 20.0f, std::nextafter(1.5f, 0.0f), 0, 0, 0, 0, 0, 0},
        {"below 5.5 a braking car is given throttle", 3.0f, 2.0f, 0, 0, 0, 7, 0, 0},
        {"also while the brake counter runs", 5.0f, 0.5f, 5, 0, 0, 7, 0, 4},
        {"at 5.5 the counter's brake stands", 5.5f, 0.5f, 5, 0, 0, 0, 7, 4},
        {"a counter of 1 ends in the whole cool-down", 20.0f, 0.5f, 1, 0, 0, 0, 7, -240},
        {"a contact cuts the brake short", 20.0f, 0.5f, 30, 1, 0, 0, 7, -239},
        {"a cool-down counts up", 20.0f, 0.5f, -5, 0, 0, 7, 0, -4},
        {"catch-up n = 6 gives 7", 16.0f, 0.5f, 0, 0, 1, 7, 0, 0},
        {"catch-up n = 5 gives 0", 15.0f, 0.5f, 0, 0, 1, 0, 0, 0},
        {"catch-up below the slow band's start: 5", 8.0f, 0.5f, 0, 0, 1, 5, 0, 0},
        {"catch-up above its top speed brakes", 120.0f, 0.5f, 0, 0, 1, 0, 7, 0},
        {"catch-up between: a touch of throttle", 70.0f, 0.5f, 0, 0, 1, 1, 0, 0},
        {"state 2 caps the throttle at 4", 20.0f, 0.5f, 0, 0, 2, 4, 0, 0},
    };
    for (const Case& c : cases) {
        // A new rig for each case, since driverInput changes the counter and the pad word it
        // reads.
        DriverRig rig;
        CarRecord& car = rig.car();
        car.speed = c.speed;
        car.steerLimitLeft = 1.0f;
        car.turnLoad = c.load;
        car.brakeCounter = c.counter;
        car.lastContactBit = c.contact;
        car.catchUpState = c.catchUp;
        // Old pedal bits go; steering and shift bits stay.
        car.driverPad = 0x3F00u | 0xC0ABu;
        TickFrame frame = rig.frame();
        driverInput(frame, kCar);
        EXPECT_EQ(acceleratorOf(car.driverPad), c.accelerator) << c.what;
        EXPECT_EQ(brakeOf(car.driverPad), c.brake) << c.what;
        EXPECT_EQ(car.driverPad & ~0x3F00u, 0xC0ABu) << c.what;
        EXPECT_EQ(car.brakeCounter, c.counterAfter) << c.what;
    }
}

// The 60th tick takes the counter from 1 to -240 and still brakes, so it counts as both braked and
// cooled. The counter is then negative after ticks 60 to 299, which is 240 ticks, and reaches 0 on
// tick 300. The other 100 ticks show that it stays there and that no second brake follows. A speed
// of 20 matters: below 5.5 the car would be given throttle instead of brake.
TEST(DriverInput, BrakeCheckBrakesSixtyTicksThenCoolsDownTwoHundredForty) {
    DriverRig rig;
    CarRecord& car = rig.car();
    car.speed = 20.0f;
    car.steerLimitLeft = 1.0f;
    car.brakeCounter = 60;
    int braked = 0;
    int cooled = 0;
    for (int tick = 0; tick < 400; ++tick) {
        TickFrame frame = rig.frame();
        driverInput(frame, kCar);
        if (brakeOf(car.driverPad) == 7) ++braked;
        if (car.brakeCounter < 0) ++cooled;
    }
    EXPECT_EQ(braked, 60);
    EXPECT_EQ(cooled, 240);
    EXPECT_EQ(car.brakeCounter, 0);
}

TEST(DriverInput, SwervePlanWalksThreeTimesTheSpeedAndDrawsTwice) {
    struct Case {
        const char* what;
        std::int32_t wheels;
        float allows; // the drive sheet's second word
        std::int32_t planned;
        bool plans;
    } cases[] = {
        {"all four wheels down, allowed", 4, 1.0f, 0, true},
        {"a wheel in the air", 3, 1.0f, 0, false},
        {"the drive sheet allows none", 4, 0.0f, 0, false},
        {"a plan under way", 4, 1.0f, 1, false},
    };
    for (const Case& c : cases) {
        DriverRig rig;
        // Drive sheet numbers count from 1 too, so sheet 17 is entry 16.
        rig.data->specHeads[16][1] = f32(c.allows); // car 2's drive sheet is 17
        // The yaw grows by 0.01 a node, so the planned amount shows which node the walk ended on:
        // six nodes down from 20 is 14, a difference of -0.06.
        for (std::size_t i = 0; i < 64; ++i) rig.data->course.segments[i].values[5] = 0.01f * static_cast<float>(i);
        CarRecord& car = rig.car();
        car.speed = 2.0f; // walks 6 nodes of length 1
        car.node = 20;
        car.steerLimitLeft = 1.0f;
        car.turnLoad = 2.0f;
        car.wheelsOnGround = c.wheels;
        car.swervePlanned = c.planned;
        car.driverSeed = 12345;
        TickFrame frame = rig.frame();
        driverInput(frame, kCar);
        if (!c.plans) {
            // An unchanged seed shows that no draw was made. A stray draw would shift every later
            // random choice of this car.
            EXPECT_EQ(car.driverSeed, 12345u) << c.what;
            EXPECT_EQ(car.swervePlanned, c.planned) << c.what;
            continue;
        }
        // The generator's step, with unsigned arithmetic wrapping at 2^32. From 12345 it gives
        // 3554416254, then 2802067423. Their upper halves, 54236 and 42756, make u1 about 0.8276
        // and u2 about 0.6524. The first draw sets the amount and the second the time, so their
        // order matters.
        const std::uint32_t r1 = 12345u * 1103515245u + 12345u;
        const std::uint32_t r2 = r1 * 1103515245u + 12345u;
        EXPECT_EQ(car.driverSeed, r2) << c.what;
        EXPECT_EQ(car.swerveNode, 14) << c.what;
        EXPECT_EQ(car.swervePlanned, 1) << c.what;
        EXPECT_EQ(car.swerveProgress, 0.0f) << c.what;
        const float u1 = static_cast<float>(r1 >> 16) / 65536.0f;
        const float u2 = static_cast<float>(r2 >> 16) / 65536.0f;
        const float v = 0.14f - 0.2f; // the yaw at node 14 less that at node 20
        // With these draws the amount is about 1.3276 x -0.06 x 0.5 = -0.0398. Over all draws the
        // first factor lies between 0.5 and 1.5, so the swerve keeps the sign of the yaw
        // difference.
        EXPECT_NEAR(car.swerveAmount, ((u1 * 1.0f - 0.5f) + 1.0f) * v * 0.5f, 1e-5f) << c.what;
        // The time lies between 2.5 and 3.5; here it is about 3.152.
        EXPECT_EQ(car.swerveTime, (u2 + 3.0f) - 0.5f) << c.what;
    }
}

TEST(DriverInput, SwervePlanOnCourseWithoutLengthsIsRefusedNotRunForever) {
    DriverRig rig;
    rig.data->specHeads[16][1] = f32(1.0f);
    // The walk ends when the lengths passed add up to three times the speed. With lengths of 0
    // that sum never grows, so the step has to give up with a fault. The wheels and the drive
    // sheet are set to allow a plan, or the walk would not be reached.
    for (auto& segment : rig.data->course.segments) segment.values[6] = 0.0f;
    CarRecord& car = rig.car();
    car.speed = 2.0f;
    car.steerLimitLeft = 1.0f;
    car.turnLoad = 2.0f;
    car.wheelsOnGround = 4;
    TickFrame frame = rig.frame();
    try {
        driverInput(frame, kCar);
        FAIL() << "no fault";
    } catch (const SimFault& fault) {
        EXPECT_EQ(std::string(fault.what()), "driverInput: the course's lengths ahead never run out");
    }
}

// Driving lines that turn 0.01 one way then the other from node to node, each
// 1 unit long: the turn total counts the nodes walked after the first.
void zigZagLines(SimData& data) {
    // Value 0 is the line's direction and value 1 its length. Even nodes get 0 and odd ones 0.01,
    // so with 64 nodes the pattern carries on unbroken from node 63 to node 0, which the 100-node
    // walk crosses.
    for (std::size_t i = 0; i < data.course.lanes.size(); ++i) {
        data.course.lanes[i].values[0] = i % 2 == 0 ? 0.0f : 0.01f;
        data.course.lanes[i].values[1] = 1.0f;
    }
}

TEST(LookAhead, WalksItsSpeedClampedToTenAndAHundred) {
    struct Case {
        float speed;
        std::int32_t node;
        std::int32_t reverse;
        // The speed held between 10 and 100. In these cases the walk starts two fifths of this
        // distance beyond the car: 4 nodes for 10, 40 for 100 and 10 for 25, downward when reverse
        // is 0 and upward when it is 1.
        float look;
        float total; // 0.01 a node after the first
    } cases[] = {
        {0.0f, 20, 0, 10.0f, 0.09f},    // 10 nodes from node 16 down
        {400.0f, 50, 0, 100.0f, 0.99f}, // 100 nodes from node 10 down, across node 0
        {25.0f, 20, 1, 25.0f, 0.24f},   // 25 nodes from node 30 up
    };
    for (const Case& c : cases) {
        DriverRig rig;
        zigZagLines(*rig.data);
        rig.state->hub[hub::reverse] = static_cast<std::uint32_t>(c.reverse);
        CarRecord& car = rig.car();
        car.speed = c.speed;
        car.node = c.node;
        // Aim and travel agree, and the walk starts level with its first line.
        car.travelHeading = c.reverse == 0 ? -kPi : 0.0f;
        // The walks start at nodes 16, 10 and 30, all even, so the first line's direction is 0, or
        // half a turn away when it is followed downward. Any difference here would add to the turn
        // total.
        car.aimAngle = car.travelHeading;
        TickFrame frame = rig.frame();
        lookAhead(frame, kCar);
        EXPECT_EQ(car.lookDistance, c.look) << c.speed;
        EXPECT_NEAR(car.turnTotal, c.total, 1e-5f) << c.speed;
        // The left sum is kept as zero or negative, so subtracting it adds the two sizes. Over 10
        // nodes there are nine changes of 0.01, split between the two sides, and 0.09 in all.
        EXPECT_NEAR(car.turnRight - car.turnLeft, c.total, 1e-5f) << c.speed;
        EXPECT_EQ(car.turnLoad, car.turnTotal * (1.0f / 60.0f)) << c.speed;
        EXPECT_NEAR(std::fabs(car.turnPeak), 0.01f, 1e-6f) << c.speed;
    }
}

TEST(LookAhead, CourseFaults) {
    {
        DriverRig rig;
        rig.data->course.nodes.clear();
        TickFrame frame = rig.frame();
        // EXPECT_THROW checks the type but not the text, so the inner handler compares the text
        // and throws the fault on.
        EXPECT_THROW(
            {
                try {
                    lookAhead(frame, kCar);
                } catch (const SimFault& fault) {
                    EXPECT_EQ(std::string(fault.what()), "lookAhead: the course has no nodes");
                    throw;
                }
            },
            SimFault);
    }
    {
        // Lines of no length would keep the walk going for ever.
        DriverRig rig;
        // The look distance is at least 10 even for a car at rest, so there is always some length
        // to walk.
        for (auto& lane : rig.data->course.lanes) lane.values[1] = 0.0f;
        TickFrame frame = rig.frame();
        try {
            lookAhead(frame, kCar);
            FAIL() << "no fault";
        } catch (const SimFault& fault) {
            EXPECT_EQ(std::string(fault.what()), "lookAhead: the course's lengths ahead never run out");
        }
    }
}

Vec4 centre(const SimData& data, std::size_t node) {
    const auto& p = data.course.nodes[node].position;
    return {std::bit_cast<float>(p[0]), std::bit_cast<float>(p[1]), std::bit_cast<float>(p[2]), 0.0f};
}

// The first node is four on in the direction of travel, wrapped at 64: 2 - 4 gives 62, and 63 + 4
// gives 3. The second is the next higher number in both directions, so with reverse 0 it is the
// nearer one to the car.
TEST(FollowAim, AimsFourNodesOnBetweenThatNodeAndTheNextUp) {
    struct Case {
        std::int32_t reverse;
        std::int32_t node;
        std::size_t first, second;
    } cases[] = {
        {0, 10, 6, 7},
        {1, 10, 14, 15},
        {0, 2, 62, 63},
        {1, 63, 3, 4},
    };
    for (const Case& c : cases) {
        DriverRig rig;
        rig.state->hub[hub::reverse] = static_cast<std::uint32_t>(c.reverse);
        CarRecord& car = rig.car();
        car.slideMode = 1; // the course line, on it
        car.node = c.node;
        car.segmentFraction = 0.5f;
        // Elements 0, 5, 10 and 15 are the diagonal. The identity leaves the aim point's world
        // coordinates as they are, so the expected angle can be taken straight from them.
        for (std::size_t i = 0; i < 16; i += 5) car.worldToCar[i] = 1.0f;
        TickFrame frame = rig.frame();
        followAim(frame, kCar);
        const Vec4 a = centre(*rig.data, c.first);
        const Vec4 b = centre(*rig.data, c.second);
        const float x = a[0] + (b[0] - a[0]) * 0.5f;
        const float z = a[2] + (b[2] - a[2]) * 0.5f;
        // The angle takes z before x, so a point straight ahead along +z is at pi/2. Using the
        // same arctangent table as the step makes an exact comparison possible.
        EXPECT_EQ(car.aimAngle, tableAtan2(rig.data->arctangent, z, x)) << c.reverse << " " << c.node;
    }
}

TEST(FollowAim, DrivingLineAndWanderMoveTheAimPoint) {
    // A straight road along +x (direction angle 0): nodes at x = 10 i, the
    // line's point 16 sixteenths to the side, and the wander moving the aim
    // across by max(0, width - 2) x the wander.
    struct Case {
        float wander;
        float leftWidth, rightWidth;
        // The line's point is 16 x 1/16 = 1 to the side. A positive wander uses the right width: 1
        // + (4 - 2) x 0.5 = 2. A negative one uses the left: 1 - (6 - 2) x 0.5 = -1. A width of 1
        // is less than 2, so its room is 0 and the aim stays at 1.
        float across; // the aim point's z
    } cases[] = {
        {0.0f, 6.0f, 4.0f, 1.0f},
        {0.5f, 6.0f, 4.0f, 1.0f + 2.0f * 0.5f},
        {-0.5f, 6.0f, 4.0f, 1.0f - 4.0f * 0.5f},
        {0.5f, 6.0f, 1.0f, 1.0f}, // a line with no room on its right
    };
    for (const Case& c : cases) {
        DriverRig rig;
        for (std::size_t i = 0; i < 64; ++i) {
            rig.data->course.nodes[i].position = {f32(10.0f * static_cast<float>(i)), f32(0.0f), f32(0.0f), f32(1.0f)};
            rig.data->course.lanes[i].offsets = {0, 0, 16};
            rig.data->course.lanes[i].values[4] = c.leftWidth;
            rig.data->course.lanes[i].values[5] = c.rightWidth;
        }
        CarRecord& car = rig.car();
        car.node = 20; // aims between nodes 16 and 17
        car.segmentFraction = 0.5f;
        car.wanderOffset = c.wander;
        for (std::size_t i = 0; i < 16; i += 5) car.worldToCar[i] = 1.0f;
        TickFrame frame = rig.frame();
        followAim(frame, kCar);
        // Node 20 less four is 16, and half way from x = 160 to x = 170 is 165.
        EXPECT_EQ(car.aimAngle, tableAtan2(rig.data->arctangent, c.across, 165.0f)) << c.wander;
    }
}

// The pedal changes when the revs pass the target, and the new target lies on the other side: low
// after lifting, high after pressing. Until then pedal, target and seed all stay. At tick 360 of
// the lead-in a low target is still drawn, but the pedal ends up pressed.
TEST(StartRevStep, RevsBetweenTheMarksAndDrawsOnlyOnAChange) {
    const EngineData engine = testsupport::testEngineData(); // idle 1,000, first upshift 6,000
    struct Case {
        const char* what;
        std::int32_t kind;
        std::int32_t phase, ticks;
        bool pressed;
        float target, rpm;
        bool draws, pressedAfter;
        float low, high; // the new target's bounds
    } cases[] = {
        {"over the target: lift", 3, 1, 0, true, 3000.0f, 3500.0f, true, false, 1000.0f, 2000.0f},
        {"under the target: press", 3, 1, 0, false, 5000.0f, 1500.0f, true, true, 5000.0f, 5500.0f},
        {"pressed and below: keep", 3, 1, 0, true, 5000.0f, 1500.0f, false, true, 5000.0f, 5000.0f},
        {"lifted and above: keep", 3, 1, 0, false, 1500.0f, 3000.0f, false, false, 1500.0f, 1500.0f},
        {"the last ticks of the lead-in press", 3, 1, 360, true, 3000.0f, 3500.0f, true, true, 1000.0f, 2000.0f},
        {"kind 12 does not rev", 12, 1, 0, false, 5000.0f, 1500.0f, false, false, 5000.0f, 5000.0f},
    };
    for (const Case& c : cases) {
        DriverRig rig;
        testsupport::setEngineData(*rig.data, 1, engine);
        rig.data->bodies[kCar - 1].carKind = c.kind;
        rig.state->hub[hub::phase] = static_cast<std::uint32_t>(c.phase);
        rig.state->hub[hub::phaseTicks] = static_cast<std::uint32_t>(c.ticks);
        CarRecord& car = rig.car();
        car.driverPad = c.pressed ? 0x0700u : 0u;
        car.revTarget = c.target;
        car.rpm = c.rpm;
        car.driverSeed = 777;
        TickFrame frame = rig.frame();
        startRevStep(frame, kCar);
        // The seed tells whether a draw was made. In the cases without one, low equals high, so
        // the target must be unchanged as well.
        EXPECT_EQ(car.driverSeed != 777u, c.draws) << c.what;
        EXPECT_EQ(car.driverPad == 0x0700u, c.pressedAfter) << c.what;
        EXPECT_GE(car.revTarget, c.low) << c.what;
        EXPECT_LE(car.revTarget, c.high) << c.what;
    }
}

TEST(ClutchLoad, DrivesFromThePadWordAndHoldsTheBrakeOffThePedals) {
    DriverRig rig;
    testsupport::setEngineData(*rig.data, 1, testsupport::testEngineData());
    auto set = [&](std::size_t word, float value) { rig.data->constants[word] = f32(value); };
    set(constants::acceleratorRiseTime, 0.5f);
    set(constants::brakeRiseTime, 0.25f);
    set(constants::computerSideLoad, 0.75f);
    CarRecord& car = rig.car();
    car.rpm = 1000.0f;
    car.clutch = 1.0f;
    car.driverPad = 0x0700u; // full throttle
    TickFrame frame = rig.frame();
    clutchLoad(frame, kCar);
    EXPECT_EQ(car.acceleratorTarget, 1.0f);
    // One tick of 1/60 s against a rise time of 0.5 s gives a level of 1/30. The output is its
    // square, 1/900, so light pressure has little effect.
    EXPECT_EQ(car.acceleratorLevel, (1.0f / 60.0f) / 0.5f);
    EXPECT_EQ(car.acceleratorOutput, car.acceleratorLevel * car.acceleratorLevel);
    EXPECT_EQ(car.brakeLevel, 0.0f);
    EXPECT_EQ(car.sideLoad, 0.75f);

    // Off both pedals after the start: the brake is held at 1.
    car.driverPad = 0;
    clutchLoad(frame, kCar);
    // Releasing the throttle takes the level to 0 at once, and the held brake goes straight to 1
    // without its rise time, which would give 1/15 after one tick.
    EXPECT_EQ(car.acceleratorLevel, 0.0f);
    EXPECT_EQ(car.brakeLevel, 1.0f);
    // Not before the start.
    rig.state->hub[hub::phase] = 1;
    // Cleared by hand because the call before left it at 1, which would hide whether this call
    // sets it.
    car.brakeLevel = 0.0f;
    clutchLoad(frame, kCar);
    EXPECT_EQ(car.brakeLevel, 0.0f);

    car.gear = 8;
    try {
        clutchLoad(frame, kCar);
        FAIL() << "no fault";
    } catch (const SimFault& fault) {
        EXPECT_EQ(std::string(fault.what()), "clutchLoad: a gear is not one of the engine data's gears");
    }
}

TEST(ClutchLoad, StartBoostFromRevsNearTheLimitOnTheStartTick) {
    // The test engine's limit is 8,000 rpm: a boost from 7,000 up, 3 s for
    // 1,000 rpm over, the traction rising as the timer runs out.
    struct Case {
        std::int32_t phase;
        float rpm;
        float timer; // after the tick
        float traction;
    } cases[] = {
        {2, 7500.0f, 1.5f - 1.0f / 60.0f, 0.0f},
        {2, 9000.0f, 3.0f - 1.0f / 60.0f, 0.0f},
        {2, 6900.0f, 0.0f, 0.5f}, // below the mark: no timer, the traction kept
        {3, 7500.0f, 0.0f, 0.5f}, // only on the start tick
    };
    // The timer is set and counted down in the same tick: 7,500 rpm is 500 over the mark, so 1.5 s
    // less 1/60. At 9,000 rpm, 2,000 over would make 6 s, but the timer is held at 3 s.
    for (const Case& c : cases) {
        DriverRig rig;
        testsupport::setEngineData(*rig.data, 1, testsupport::testEngineData());
        rig.state->hub[hub::phase] = static_cast<std::uint32_t>(c.phase);
        CarRecord& car = rig.car();
        car.rpm = c.rpm;
        car.clutch = 1.0f;
        // A value that is neither 0 nor 1, so that a traction the step wrote can be told from one
        // it left alone.
        car.tractionFactor = 0.5f;
        TickFrame frame = rig.frame();
        clutchLoad(frame, kCar);
        EXPECT_EQ(car.startTimer, c.timer) << c.phase << " " << c.rpm;
        EXPECT_EQ(car.tractionFactor, c.traction) << c.phase << " " << c.rpm;
    }
}

} // namespace
} // namespace varnel::sim
