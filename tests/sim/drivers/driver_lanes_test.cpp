/*
 * Checks the per-tick lane decisions of a computer-driven car: finding room between neighbours,
 * blocking the leader, keeping a pace line, wandering, and carrying out the chosen move. Each test
 * builds a fresh LaneRig, writes the car's inputs straight into its records, calls the function
 * under test through a TickFrame and reads the answer back from the same car record. That record
 * is also how the functions reach one another: the planning functions leave a target, a step, a
 * run and a hold, and runLaneMove uses them up tick by tick. The expected numbers rest on the
 * tuning constants set in the rig, so changing one there moves results in several tests.
 */
#include "sim/drivers/driver_lanes.hpp"

#include "sim/drivers/computer_drivers.hpp"
#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

using testsupport::listNeighbour;
using testsupport::setLeader;

constexpr std::uint32_t kLaneCar = 3; // a computer-driven car of makeSimData's bodies
constexpr std::uint32_t kLeader = 1;  // the first player's car

// The constants table holds raw 32-bit words, so a float goes in as its bit pattern and not as a
// converted integer: 0.5f becomes 0x3F000000, where a plain cast would store 0.
std::uint32_t laneBits(float value) { return std::bit_cast<std::uint32_t>(value); }

// makeSimData's ring with driving lines on the road's middle (widths 8 each
// side) and usable half widths of 8: the free band of an empty road is
// [-6, 6]. Mode 0 after the start, car 1 the leader.
struct LaneRig {
    std::unique_ptr<SimData> data = testsupport::makeSimData();
    std::unique_ptr<RaceState> state = makeRaceState();
    Events events;

    LaneRig() {
        testsupport::setDrivingLines(*data, 0.0f, 8.0f, 8.0f);
        testsupport::setCamberWalls(*data, 8.0f, 8.0f);
        // The word index may be a named constant plus an offset, as with the two-word and
        // four-word groups below; each such word is set separately.
        auto set = [&](std::size_t word, float value) { data->constants[word] = laneBits(value); };
        data->stepConstant = 65536.0f;
        set(constants::gapReset, 99.0f);
        set(constants::wanderWidth, 0.5f);
        set(constants::bandFactors + 0, 0.0f);
        set(constants::bandFactors + 1, 0.0f);
        set(constants::approachTuning + 0, 10.0f); // the default time
        set(constants::approachTuning + 1, 1.5f);  // the time limit
        set(constants::approachTuning + 2, 0.01f); // key gaps to distances
        set(constants::approachTuning + 3, 0.0f);
        set(constants::chaseTuning + 0, 0.5f);
        set(constants::chaseTuning + 1, 20.0f);
        set(constants::paceTuning + 0, -0.2f);
        set(constants::paceTuning + 1, 0.2f);
        set(constants::paceTuning + 2, -0.5f);
        set(constants::paceTuning + 3, 0.5f);
        set(constants::effectDrawScale, 65536.0f);
        state->hub[hub::phase] = 3;
        // Rows further down with a lapCount of 3 meet this threshold and count as having their
        // laps done; rows with 0 do not.
        state->hub[hub::lapThreshold] = 3;
        // The leader's key of 50000 is the zero point of the CatchUp rows, which set the car's own
        // rankKey to 50000 plus a difference.
        setLeader(*state, kLeader, 50000);
        car().node = 10;
        // runLaneMove advances a move only with four wheels down, so without this the tests that
        // play moves out would stand still.
        car().wheelsOnGround = 4;
    }
    // The frame works on the rig's own state and does not copy it. Tests rely on this when they
    // change a hub word after making the frame and expect the next call to see it.
    TickFrame frame() { return TickFrame{*state, *data, events, data->course, nullptr}; }
    // Car numbers start at 1 and the arrays at 0, so car 3 is cars[2] and bodies[2].
    CarRecord& car() { return state->cars[kLaneCar - 1]; }
    BodyRecord& body() { return data->bodies[kLaneCar - 1]; }
};

// Passes only if run throws a SimFault with exactly this text. A missing fault is recorded without
// ending the test, so later checks still run; an exception of another type is not caught here.
void expectFault(const std::function<void()>& run, const std::string& text) {
    try {
        run();
        ADD_FAILURE() << "no fault, expected " << text;
    } catch (const SimFault& fault) {
        EXPECT_EQ(std::string(fault.what()), text);
    }
}

// Targets are fractions of the 6 units usable on a side, not distances. With the band [-6, 6] and
// a car at 0 both gaps are 6 wide, the left one wins the tie, and its middle -3 becomes -3 / 6 =
// -0.5. With cars at -2 and 2 in [-8, 8] the outer gaps are 6 wide and the inner one 4, so the
// answer is the middle of -8 and -2, which is -5.
TEST(GapChoice, WidestGapBetweenTheBandAndTheCarsInTheWay) {
    struct Case {
        const char* what;
        float left, right;
        std::vector<float> kept;
        float wallLeft, wallRight;
        bool moves;
        float target;
    } cases[] = {
        {"one car on the line: the left of two equal gaps", -6.0f, 6.0f, {0.0f}, 8.0f, 8.0f, true, -3.0f / 6.0f},
        {"two cars: the leftmost of the widest gaps", -8.0f, 8.0f, {-2.0f, 2.0f}, 8.0f, 8.0f, true, -5.0f / 6.0f},
        {"the wider gap on the right", -2.0f, 10.0f, {0.0f}, 8.0f, 8.0f, true, 5.0f / 6.0f},
        {"no room on the left: its limit", -6.0f, 6.0f, {0.0f}, 2.0f, 8.0f, true, -1.0f},
        {"one car far off the line: no move", -6.0f, 6.0f, {3.0f}, 8.0f, 8.0f, false, 0.0f},
        {"a gap's middle near the line: no move", -3.0f, 5.0f, {1.0f}, 8.0f, 8.0f, false, 0.0f},
        {"nobody in the way", -6.0f, 6.0f, {}, 8.0f, 8.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        LaneRig rig;
        testsupport::setCamberWalls(*rig.data, c.wallLeft, c.wallRight);
        CarRecord& car = rig.car();
        car.bandLeft = c.left;
        car.bandRight = c.right;
        // In a full tick gapPlanner fills the kept list before the choice is made; here it is
        // written by hand so that gapChoice can be tested alone.
        car.keptCount = static_cast<std::uint32_t>(c.kept.size());
        for (std::size_t i = 0; i < c.kept.size(); ++i) car.keptLaterals[i] = c.kept[i];
        car.lateralFactor = 0.25f;
        // No row can produce 42, so finding it afterwards proves that a call without a move left
        // the target untouched.
        car.laneTarget = 42.0f;
        TickFrame frame = rig.frame();
        gapChoice(frame, kLaneCar);
        EXPECT_EQ(car.gapTaken, c.moves ? 1 : 0) << c.what;
        EXPECT_EQ(car.laneStarted, c.moves ? 1 : 0) << c.what;
        if (!c.moves) {
            EXPECT_EQ(car.laneTarget, 42.0f) << c.what;
            continue;
        }
        // The division by 6 may round differently from the literal, hence the comparison with a
        // small tolerance; the values below are compared exactly.
        EXPECT_FLOAT_EQ(car.laneTarget, c.target) << c.what;
        // The move starts from where the car is across the road.
        EXPECT_EQ(car.slideMode, 1) << c.what;
        EXPECT_EQ(car.lanePosition, 0.25f) << c.what;
        // A move gets one second plus its distance. From 0.25 to -0.5 that is 0.75 + 1 = 1.75
        // seconds, or 105 ticks at 60 a second.
        EXPECT_EQ(car.laneRun, std::fabs(car.laneTarget - 0.25f) + 1.0f) << c.what;
    }
}

TEST(GapPlanner, CarClosingInAheadIsKeptAndPassedOnTheWiderSide) {
    LaneRig rig;
    CarRecord& car = rig.car();
    // Car 5 ahead at a key gap of 500 (5 units), 1 unit to the left, and
    // closer by 0.1 than a tick ago: reached in (5 - 0.5) / 6 = 0.75 s.
    listNeighbour(*rig.state, kLaneCar, 5, 500, -1.0f);
    CarRecord& other = rig.state->cars[4];
    // The closing speed comes from two positions a tick apart: 5.1 before and 5.0 now is 0.1 a
    // tick, or 6 units a second. The 0.75 seconds that follow from it lie inside the 1.5 second
    // limit set in the rig, so the car is kept.
    other.position = {0.0f, 0.0f, 5.0f, 1.0f};
    other.lastPosition = {0.0f, 0.0f, 5.1f, 1.0f};
    car.position = {0.0f, 0.0f, 0.0f, 1.0f};
    car.lastPosition = car.position;
    car.laneHold = 1.0f; // no wander this tick
    TickFrame frame = rig.frame();
    gapPlanner(frame, kLaneCar);
    EXPECT_EQ(car.keptCount, 1u);
    EXPECT_EQ(car.keptLaterals[0], -1.0f);
    // The slot after the last kept car holds the gapReset constant, which the rig sets to 99.
    EXPECT_EQ(car.keptLaterals[1], 99.0f);
    EXPECT_EQ(car.soonest, 10.0f); // the car ahead is driven by the computer
    // The car on the left raises the band's left limit to 2; the widest gap
    // is then between the car and the right limit, its middle 2.5 right.
    EXPECT_EQ(car.bandLeft, 2.0f);
    EXPECT_EQ(car.bandRight, 6.0f);
    EXPECT_EQ(car.gapTaken, 1);
    // The gap from the kept car at -1 to the right limit 6 is 7 wide, so its middle is 2.5. The
    // choice measures from the car itself and not from the narrowed left limit of 2, which would
    // have given 4.
    EXPECT_EQ(car.laneTarget, 2.5f / 6.0f);
}

// A neighbour moves the limit on its own side to 3 units from itself: one at 2 brings the right
// limit to -1, one at -5 brings the left limit to -2. If the driving line then lies outside the
// band the car goes to lane mode 1, otherwise it stays in mode 0.
TEST(FreeBand, CarsAroundNarrowItAndALineOutsideItMovesTheCar) {
    struct Case {
        const char* what;
        std::int32_t gap;
        float other, own, centre;
        float left, right;
        std::int32_t mode; // the lane mode after the band
        float target;
    } cases[] = {
        {"a car ahead on the right", 300, 2.0f, 0.0f, 0.0f, -6.0f, -1.0f, 1, 0.0f},
        {"a car behind on the left", -300, -2.0f, 0.0f, 0.0f, 1.0f, 6.0f, 1, 0.0f},
        {"a car ahead on the left leaves the line inside", 300, -5.0f, 0.0f, -1.0f, -2.0f, 6.0f, 0, 0.0f},
        {"nobody: the road's usable width", 0, 0.0f, 0.0f, 0.0f, -6.0f, 6.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        LaneRig rig;
        // The line's centre decides whether a move is needed but does not shift the band: with the
        // centre at -1 the right limit is still 6.
        testsupport::setDrivingLines(*rig.data, c.centre, 8.0f, 8.0f);
        CarRecord& car = rig.car();
        car.lateralOffset = c.own;
        // A positive key gap puts the neighbour ahead and a negative one behind; 0 in the table
        // means that no neighbour is listed at all.
        if (c.gap != 0) listNeighbour(*rig.state, kLaneCar, 6, c.gap, c.other);
        TickFrame frame = rig.frame();
        freeBand(frame, kLaneCar);
        EXPECT_EQ(car.bandLeft, c.left) << c.what;
        EXPECT_EQ(car.bandRight, c.right) << c.what;
        EXPECT_EQ(car.slideMode, c.mode) << c.what;
        if (c.mode == 1) {
            EXPECT_EQ(car.laneTarget, c.target) << c.what;
        }
    }
}

// The line at 0 is inside [-6, 3] but the car at 5 is not, so it leaves lane mode 1 and returns as
// a wander. The wander starts at the car's present place, 5 / 6, and ends at 0, which avoids a
// jump when the mode changes; the step is the whole distance, -5 / 6, spread over one second.
TEST(FreeBand, CarOutsideTheBandSettlesBackOntoTheLine) {
    LaneRig rig;
    CarRecord& car = rig.car();
    car.slideMode = 1;
    car.lateralOffset = 5.0f;
    listNeighbour(*rig.state, kLaneCar, 6, 300, 6.0f); // band [-6, 3]
    TickFrame frame = rig.frame();
    freeBand(frame, kLaneCar);
    EXPECT_EQ(car.slideMode, 0);
    EXPECT_EQ(car.laneStarted, 1);
    EXPECT_EQ(car.wanderOffset, 5.0f / 6.0f);
    EXPECT_EQ(car.laneStep, -5.0f / 6.0f);
    EXPECT_EQ(car.wanderTarget, 0.0f);
    EXPECT_EQ(wanderTime(car), 1.0f);
}

// Two decisions are checked apart. Blocking copies the leader's place across the road into the
// target, and reaches further back (2,000 behind) than the brake check (1,600 behind). The check
// also needs speed and a small distance across. A positive counter means braking, a negative one
// cool-down, and 0 neither.
TEST(Chase, BlockerBrakeChecksTheLeaderBehindIt) {
    struct Case {
        const char* what;
        std::int32_t kind;
        std::int32_t gap;
        float apart;
        float speed;
        std::int32_t laps;
        std::int32_t counterAfter;
        bool movesToLeader;
    } cases[] = {
        {"kind 13, leader 1,600 behind and 1.5 across", 13, -1600, 1.5f, 30.0f, 0, 60, true},
        {"its laps done: a cool-down in its place", 13, -1600, 1.5f, 30.0f, 3, -60, true},
        {"too slow to check", 13, -1600, 1.5f, 10.0f, 0, 0, true},
        {"too far across", 13, -1600, 2.5f, 30.0f, 0, 0, true},
        {"too far behind to check, near enough to block", 13, -2000, 1.5f, 30.0f, 0, 0, true},
        {"too far behind to block", 13, -5000, 1.5f, 30.0f, 0, 0, false},
        {"kind 15 blocks but never checks", 15, -1600, 1.5f, 30.0f, 0, 0, true},
        {"other kinds leave the leader be", 3, -1600, 1.5f, 30.0f, 0, 0, false},
    };
    for (const Case& c : cases) {
        LaneRig rig;
        rig.body().carKind = c.kind;
        CarRecord& car = rig.car();
        car.turnTotal = 1.0f;
        car.soonest = 10.0f; // no first flag
        car.speed = c.speed;
        car.lateralOffset = 0.0f;
        car.lapCount = c.laps;
        car.lapCountB = 2;
        listNeighbour(*rig.state, kLaneCar, kLeader, c.gap, c.apart);
        // Differs from the car's own place, so a target of 0.4 can only have come from the leader.
        rig.state->cars[kLeader - 1].lateralFactor = 0.4f;
        TickFrame frame = rig.frame();
        chase(frame, kLaneCar);
        EXPECT_EQ(car.brakeCounter, c.counterAfter) << c.what;
        EXPECT_EQ(car.laneStarted, c.movesToLeader ? 1 : 0) << c.what;
        if (c.movesToLeader) {
            EXPECT_EQ(car.laneTarget, 0.4f) << c.what;
        }
    }
}

// chase is called once to start the check and driverInput then counts it down alone. Since chase
// is not called again, nothing can restart the check and the two phases can be counted exactly.
TEST(Chase, BrakeCheckRunsSixtyTicksThenTwoHundredFortyOfCoolDown) {
    LaneRig rig;
    rig.body().carKind = 13;
    CarRecord& car = rig.car();
    car.turnTotal = 1.0f;
    car.soonest = 10.0f;
    car.speed = 30.0f;
    car.steerLimitLeft = 10.0f; // the turns ahead ask for no brake
    listNeighbour(*rig.state, kLaneCar, kLeader, -1600, 1.5f);
    TickFrame frame = rig.frame();
    chase(frame, kLaneCar);
    // Stops the test here on failure, because the counts below mean nothing unless a check has
    // started.
    ASSERT_EQ(car.brakeCounter, 60);
    int braked = 0;
    int cooled = 0;
    // The two phases take 60 + 240 = 300 ticks; the 100 left over show that the counter rests at 0
    // and does not start another round.
    for (int tick = 0; tick < 400; ++tick) {
        driverInput(frame, kLaneCar);
        // Bits 11 to 13 of the pad word hold the brake as a level from 0 to 7, so 7 is full
        // braking.
        braked += ((car.driverPad >> 11) & 7u) == 7 ? 1 : 0;
        cooled += car.brakeCounter < 0 ? 1 : 0;
    }
    EXPECT_EQ(braked, 60);
    EXPECT_EQ(cooled, 240);
}

TEST(Chase, FaultsAndModes) {
    {
        LaneRig rig;
        // Without player cars there is no leader to chase, and mode 0 needs one, so the call must
        // fault.
        rig.state->hub[hub::playerCars] = 0;
        TickFrame frame = rig.frame();
        expectFault([&] { chase(frame, kLaneCar); }, "chase: the race has no leader in a mode that uses it");
        // Modes without a leader's chase go on with the leader's place as 0.
        rig.state->hub[hub::modeWord] = 2;
        chase(frame, kLaneCar);
        EXPECT_EQ(rig.car().laneStarted, 0);
    }
    {
        LaneRig rig;
        // An unknown mode must be refused by name and not treated as one of the known modes.
        rig.state->hub[hub::modeWord] = 7;
        TickFrame frame = rig.frame();
        expectFault([&] { gapPlanner(frame, kLaneCar); },
                    "the race's mode word is 7, which no writer of the hub's first word produces "
                    "(docs/research/q6-modes.md 2)");
    }
}

// The key difference is divided by 100 with truncation towards zero before it meets the margins.
// So -199 gives -1, which is not beyond a behind margin of 1, while -200 gives -2 and is. Ahead,
// 1000 gives 10, past the margin of 8, and 500 gives 5, inside it. Inside the margins the earlier
// state matters, which is why rows set it.
TEST(CatchUp, RankKeyGapAgainstTheMargins) {
    struct Case {
        const char* what;
        std::int32_t mode;
        std::int32_t keyDifference;
        std::int32_t kind;
        std::int32_t before;
        std::int32_t laps, lapsB;
        std::int32_t after;
        std::int32_t behindMargin = 1;
    } cases[] = {
        {"-199 divides to -1: within the margin, kept", 1, -199, 3, 1, 0, 0, 1},
        {"-200 divides to -2: beyond the margin", 1, -200, 3, 1, 0, 0, 0},
        {"behind within the margin: state 2 drops", 5, -150, 13, 2, 0, 0, 0},
        {"far ahead", 1, 1000, 3, 0, 0, 0, 1},
        {"ahead within the margin, kind 13", 1, 500, 13, 0, 0, 0, 2},
        {"ahead within the margin, kind 13 already slowing", 1, 500, 13, 1, 0, 0, 1},
        {"far ahead with its laps done in mode 1", 1, 1000, 3, 0, 3, 0, 0},
        {"the same in mode 5 stays", 5, 1000, 3, 0, 3, 0, 1},
        {"kind 13 near, laps done and second count 2", 1, 500, 13, 0, 3, 2, 0},
        {"kind 13 near, laps done, second count 1", 1, 500, 13, 0, 3, 1, 2},
        {"other modes leave it", 0, 1000, 3, 2, 0, 0, 2},
        // A behind margin of the lowest word negates to itself: never beyond.
        {"-200 against a margin of the lowest word: kept", 1, -200, 3, 1, 0, 0, 1,
         std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : cases) {
        LaneRig rig;
        rig.state->hub[hub::modeWord] = static_cast<std::uint32_t>(c.mode);
        rig.body().carKind = c.kind;
        rig.body().aheadMargin = 8;
        rig.body().behindMargin = c.behindMargin;
        CarRecord& car = rig.car();
        car.rankKey = 50000 + c.keyDifference;
        car.catchUpState = c.before;
        car.lapCount = c.laps;
        car.lapCountB = c.lapsB;
        TickFrame frame = rig.frame();
        catchUp(frame, kLaneCar);
        EXPECT_EQ(car.catchUpState, c.after) << c.what;
    }
}

TEST(CatchUp, BlinkFaultsAndTheStatusTable) {
    LaneRig rig;
    rig.state->hub[hub::modeWord] = 1;
    rig.body().carKind = 12;
    rig.body().player = 9;
    rig.car().rankKey = 60000; // far ahead
    TickFrame frame = rig.frame();
    catchUp(frame, kLaneCar);
    EXPECT_EQ(rig.state->statusSlots[9].blinkOn, 1);
    rig.car().rankKey = 50000;
    // Inside the margins a state of 1 can outlast the call, as the rows of the previous test show,
    // so it is cleared by hand before the blink is expected to go off.
    rig.car().catchUpState = 0;
    catchUp(frame, kLaneCar);
    EXPECT_EQ(rig.state->statusSlots[9].blinkOn, 0);

    rig.body().player = 16;
    expectFault([&] { catchUp(frame, kLaneCar); }, "catchUp: the car's player is beyond the status table");
    // The player is still 16 here, so both faults are possible. Getting the leader's message shows
    // that the leader is looked up before the status table.
    rig.state->hub[hub::playerCars] = 0;
    expectFault([&] { catchUp(frame, kLaneCar); }, "catchUp: the race has no leader in a mode that asks for its score");
}

// The rig enters B below -0.2 and leaves it above 0.2; between the two the earlier choice stands.
// A turn of -0.1 therefore gives A after a 0 and B after a 1, which keeps a car from flipping
// between targets on small changes of turn. A is the target -0.5 and B is 0.5.
TEST(PaceLine, NetTurnPicksOneOfTwoTargetsWithHysteresis) {
    struct Case {
        float turn;
        std::int32_t before, after;
        float target;
    } cases[] = {
        {-0.3f, 0, 1, 0.5f},                      // past the enter threshold: B
        {-0.1f, 0, 0, -0.5f},                     // not past it: A
        {-0.1f, 1, 1, 0.5f},                      // kept on B while turning that way
        {0.1f, 1, 1, 0.5f},                       // not yet past the leave threshold
        {0.3f, 1, 0, -0.5f},                      // past it: back to A
        {0.3f, 0, 0, -0.5f},  {0.3f, 2, 2, 0.5f}, // any other value keeps B
    };
    for (const Case& c : cases) {
        LaneRig rig;
        CarRecord& car = rig.car();
        car.catchUpState = 1;
        car.paceLine = c.before;
        car.turnRight = c.turn;
        TickFrame frame = rig.frame();
        paceLine(frame, kLaneCar);
        EXPECT_EQ(car.paceLine, c.after) << c.turn << " " << c.before;
        EXPECT_EQ(car.laneTarget, c.target) << c.turn << " " << c.before;
        EXPECT_EQ(car.laneStarted, 1);
    }
}

// The seed is the evidence: a tick without a wander must leave it alone, and a wander must move it
// on by exactly two draws. An extra draw would change each later random choice of this car.
TEST(Wander, TwoDrawsPerWanderNoneWhileAMoveRuns) {
    struct Case {
        const char* what;
        float hold, run;
        std::int32_t started;
        bool wanders;
    } cases[] = {
        {"hold and run used up", 0.0f, 0.0f, 0, true},
        {"still holding", 0.5f, 0.0f, 0, false},
        {"a move under way", 0.0f, 0.5f, 0, false},
        {"a move started this tick", 0.0f, 0.0f, 1, false},
    };
    for (const Case& c : cases) {
        LaneRig rig;
        CarRecord& car = rig.car();
        car.laneHold = c.hold;
        car.laneRun = c.run;
        car.laneStarted = c.started;
        car.wanderOffset = 0.125f;
        // Set beforehand so that the test can see a new wander clear it and a refused one leave
        // it.
        car.gapTaken = 1;
        car.driverSeed = 4242;
        TickFrame frame = rig.frame();
        wander(frame, kLaneCar);
        if (!c.wanders) {
            EXPECT_EQ(car.driverSeed, 4242u) << c.what;
            EXPECT_EQ(car.gapTaken, 1) << c.what;
            continue;
        }
        const std::uint32_t r1 = nextDraw(4242u);
        const std::uint32_t r2 = nextDraw(r1);
        // The upper 16 bits over 65536 give a number from 0 up to, but not including, 1.
        const float u1 = static_cast<float>(r1 >> 16) / 65536.0f;
        const float u2 = static_cast<float>(r2 >> 16) / 65536.0f;
        EXPECT_EQ(car.driverSeed, r2) << c.what;
        EXPECT_EQ(car.gapTaken, 0) << c.what;
        // With a wander width of 0.5 the target lies between -0.25 and 0.25.
        EXPECT_EQ(car.wanderTarget, (u1 - 0.5f) * 0.5f) << c.what;
        EXPECT_EQ(car.laneStep, car.wanderTarget - 0.125f) << c.what;
        EXPECT_EQ(car.laneHold, u2 + 1.0f) << c.what;
        EXPECT_EQ(car.laneRun, 1.0f) << c.what;
        EXPECT_EQ(wanderTime(car), 1.0f) << c.what;
    }
}

TEST(GapPlanner, EmptyRoadKeepsTheBandNeverMovesForGapsAndWandersWhenFree) {
    LaneRig rig;
    CarRecord& car = rig.car();
    // Three ticks of hold, so the first wander comes almost at once and the count below covers
    // nearly the full ten seconds.
    car.laneHold = 0.05f;
    car.driverSeed = 1;
    std::uint32_t seed = car.driverSeed;
    int wanders = 0;
    for (int tick = 0; tick < 600; ++tick) {
        TickFrame frame = rig.frame();
        gapPlanner(frame, kLaneCar);
        EXPECT_EQ(car.bandLeft, -6.0f);
        EXPECT_EQ(car.bandRight, 6.0f);
        EXPECT_EQ(car.gapTaken, 0);
        // A changed seed is how the loop notices a wander; comparing with two draws also catches a
        // tick that drew once or three times.
        if (car.driverSeed != seed) {
            EXPECT_EQ(car.driverSeed, nextDraw(nextDraw(seed)));
            seed = car.driverSeed;
            ++wanders;
        }
        // Runs after the planner, as it is the step that uses up the run and then the hold. The
        // planner starts a new wander only when both are gone.
        runLaneMove(frame, kLaneCar);
        EXPECT_LE(std::fabs(car.wanderOffset), 0.25f);
    }
    // A wander takes a second's run and 1 to 2 seconds' hold: 3 to 6 in 10 s.
    EXPECT_GE(wanders, 3);
    // The shortest cycle is 2 seconds, with starts near 0, 2, 4, 6, 8 and perhaps 10; the longest
    // is 3 seconds, with starts near 0, 3, 6 and 9. The bounds leave a little slack for the seed.
    EXPECT_LE(wanders, 6);
}

TEST(LaneMove, AdvancesOnlyWithAllFourWheelsDown) {
    constexpr float k = 1.0f / 60.0f;
    struct Case {
        std::int32_t mode;
        std::int32_t wheels;
        bool advances;
    } cases[] = {{1, 4, true}, {1, 3, false}, {1, 0, false}, {0, 4, true}, {0, 2, false}};
    for (const Case& c : cases) {
        LaneRig rig;
        CarRecord& car = rig.car();
        car.wheelsOnGround = c.wheels;
        car.slideMode = c.mode;
        car.laneRun = 0.8f;
        car.laneHold = 0.5f;
        if (c.mode == 1) {
            car.lanePosition = 0.0f;
            car.laneTarget = 0.5f;
            // laneStep has a different meaning in each lane mode: here it is added whole on every
            // tick, while in mode 0 below it is the full distance of the wander.
            car.laneStep = 0.01f;
        } else {
            setWanderTime(car, 1.0f);
            car.wanderTarget = 0.3f;
            car.laneStep = 0.3f;
        }
        TickFrame frame = rig.frame();
        runLaneMove(frame, kLaneCar);
        EXPECT_EQ(car.laneRun, c.advances ? 0.8f - k : 0.8f) << c.mode << " " << c.wheels;
        // The hold waits while a run is under way, whether or not the wheels let the move advance.
        EXPECT_EQ(car.laneHold, 0.5f) << c.mode << " " << c.wheels;
        if (c.mode == 1) {
            EXPECT_EQ(car.lanePosition, c.advances ? 0.01f : 0.0f) << c.wheels;
        } else {
            // The triangle's rising side: 0.2 of the second run, over a half of 0.5.
            const float rate = (0.3f / 1.0f) * k;
            // The speed rises to twice the mean rate halfway and falls again, so the whole run
            // still covers the full distance. Here the mean is 0.3 / 60 = 0.005 a tick, and 0.2 /
            // 0.5 of twice that is 0.004. The run's value before this tick's reduction is used.
            const float inc = ((1.0f - 0.8f) / 0.5f) * (rate + rate);
            EXPECT_EQ(car.wanderOffset, c.advances ? inc : 0.0f) << c.wheels;
        }
    }
}

TEST(LaneMove, EndsOnTheTargetOrWhenTheRunIsUsedUp) {
    LaneRig rig;
    CarRecord& car = rig.car();
    car.slideMode = 1;
    car.lanePosition = 0.0f;
    car.laneTarget = 0.5f;
    car.laneRun = 1.5f;
    car.laneStep = 0.3f;
    car.wanderOffset = 0.7f; // a lane mode 1 car has no wander
    TickFrame frame = rig.frame();
    runLaneMove(frame, kLaneCar);
    EXPECT_EQ(car.lanePosition, 0.3f);
    EXPECT_EQ(car.wanderOffset, 0.0f);
    // The second step would reach 0.6, beyond 0.5, so the position is set to the target and the
    // rest of the 1.5 second run is dropped.
    runLaneMove(frame, kLaneCar);
    EXPECT_EQ(car.lanePosition, 0.5f); // past the target: on it
    EXPECT_EQ(car.laneRun, 0.0f);
    // With the run used up the hold falls.
    car.laneHold = 1.0f;
    runLaneMove(frame, kLaneCar);
    EXPECT_EQ(car.laneHold, 1.0f - 1.0f / 60.0f);
    // A full wander in lane mode 0 ends on its target.
    car.slideMode = 0;
    car.wanderOffset = 0.0f;
    car.wanderTarget = -0.2f;
    car.laneStep = -0.2f;
    car.laneRun = 1.0f;
    setWanderTime(car, 1.0f);
    // Sixty subtractions of 1 / 60 may leave a tiny rest in floating point, so one more tick is
    // allowed.
    for (int tick = 0; tick < 61 && car.laneRun > 0.0f; ++tick) runLaneMove(frame, kLaneCar);
    EXPECT_EQ(car.laneRun, 0.0f);
    // Compared exactly: the end is the target itself and not the sum of sixty rounded steps.
    EXPECT_EQ(car.wanderOffset, -0.2f);
}

} // namespace
} // namespace varnel::sim
