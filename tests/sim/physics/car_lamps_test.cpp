// A car's lamps and launching marks when it changes node, and the status
// slot that follows them: lamp mode with its delay, brake lamp and glow.

#include "sim/physics/car_lamps.hpp"
#include "sim/race/race_tick.hpp"
#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

using testsupport::RingShape;

// Car numbers start at 1: car() and body() index with kCar - 1, so every test in this file works
// on record 2.
constexpr std::uint32_t kCar = 3;

// Builds one race with known thresholds. The cases below sit on or around them: mark speed 20,
// brake threshold 0.5, glow speed 3.
struct Race {
    explicit Race(const RingShape& shape = {}, std::uint32_t courseSub = 0)
        : data(testsupport::makeRingSimData(shape)), state(makeRaceState()),
          frame{*state, *data, events, data->course, nullptr} {
        state->hub[hub::courseSub] = courseSub;
        setConstant(constants::markSpeed, 20.0f);
        setConstant(constants::brakeThreshold, 0.5f);
        setConstant(constants::glowSpeed, 3.0f);
    }
    // The constants table holds raw 32-bit words, so the float goes in as its bit pattern. A plain
    // assignment would store 20.0f as the integer 20.
    void setConstant(std::size_t word, float value) { data->constants[word] = std::bit_cast<std::uint32_t>(value); }
    CarRecord& car() { return state->cars[kCar - 1]; }
    BodyRecord& body() { return data->bodies[kCar - 1]; }
    // The car moved from `from` to `to` this tick.
    void move(std::int32_t from, std::int32_t to) {
        car().previousNode = from;
        car().node = to;
        // carLamps acts on a tick where this flag is raised, so setting the two nodes alone would
        // leave the car's lamps and delay as they were.
        car().nodeChanged = 1;
        carLamps(frame, kCar);
    }
    std::unique_ptr<SimData> data;
    std::unique_ptr<RaceState> state;
    Events events;
    // Must stay the last member: it is initialised from *state, *data and events, and members are
    // built in the order they are declared.
    TickFrame frame;
};

// The delay comes from the lateral offset in whole thousandths: its low byte times 60, shifted
// right by 8. For 0.5 that is 500, low byte 244, 14640 >> 8 = 57. NaN counts as 0, and 1e10 is
// held at the integer limit, so 255 x 60 >> 8 = 59.
TEST(CarLamps, LampsByCourseAndTunnelWithTheirDelay) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::uint32_t courseSub;
        bool tunnel;
        std::int32_t kind;
        float lateral;
        std::uint32_t lamps;
        std::int32_t delay; // from 33
    };
    for (const Case& c : {
             Case{2, false, 0, 0.5f, 7, 57},                                 // 500: low byte 244, 244 x 60 >> 8
             Case{0, true, 0, 0.5f, 3, 57}, Case{1, false, 0, 0.5f, 0, 33},  // no change: the delay stays
             Case{0, false, 17, 0.5f, 4, 0},                                 // kind 17: lamp 2 at once
             Case{2, true, 17, 0.5f, 7, 0}, Case{2, false, 0, -0.3f, 7, 49}, // -300: low byte 212
             Case{2, false, 0, nan, 7, 0}, Case{2, false, 0, 1e10f, 7, 59},  // the limit: low byte 255
         }) {
        SCOPED_TRACE(testing::Message() << "sub " << c.courseSub << " tunnel " << c.tunnel << " kind " << c.kind);
        Race race({.tunnelNodes = {6}}, c.courseSub);
        race.body().carKind = c.kind;
        // No case computes 33, so finding it afterwards proves that the delay was not written.
        race.car().lampDelay = 33;
        race.car().lateralOffset = c.lateral;
        // Node 6 is the one tunnel node. The tunnel cases step onto it, while the others stop at 5
        // and never touch it.
        race.move(c.tunnel ? 5 : 4, c.tunnel ? 6 : 5);
        EXPECT_EQ(race.car().lampBits, c.lamps);
        EXPECT_EQ(race.car().lampDelay, c.delay);
    }
}

TEST(CarLamps, NothingWithoutANodeChange) {
    Race race({}, 2);
    // The node is set without move(), so nodeChanged is not raised. Course sub 2 would otherwise
    // light all three lamps, which makes a wrong update visible.
    race.car().node = 3;
    race.car().lampDelay = 5;
    carLamps(race.frame, kCar);
    EXPECT_EQ(race.car().lampBits, 0u);
    EXPECT_EQ(race.car().lampDelay, 5);
}

// A launch needs a mark for the car's own direction and a speed strictly above 20. Backward marks
// answer to forwardOnRing 0, forward marks to 1.
TEST(CarLamps, MarkedNodesLaunchTheCarsDrivingTheirWay) {
    struct Case {
        std::vector<std::int32_t> backward; // flag bit 12
        std::vector<std::int32_t> forward;  // flag bit 13
        std::int16_t forwardOnRing;
        float speed;
        std::int16_t airState;
    };
    for (const Case& c : {
             Case{{}, {5}, 1, 25.0f, 1},
             Case{{}, {5}, 0, 25.0f, 0},
             Case{{4}, {}, 0, 25.0f, 1}, // the walk takes in the node left
             Case{{4}, {}, 1, 25.0f, 0},
             Case{{}, {5}, 1, 20.0f, 0}, // not above the mark speed
             Case{{}, {7}, 1, 25.0f, 0},
         }) {
        Race race({.jumpNodes = c.backward, .landingNodes = c.forward});
        race.car().forwardOnRing = c.forwardOnRing;
        race.car().speed = c.speed;
        race.car().markNode = -1;
        race.move(4, 5);
        EXPECT_EQ(race.car().airState, c.airState);
        // The node stored is the one the car arrived at, 5, even when the mark that launched it
        // was on node 4. Without a launch the -1 stays.
        EXPECT_EQ(race.car().markNode, c.airState == 1 ? 5 : -1);
    }
}

// The distance is taken the shorter way round the ring. Of 300 nodes, 200 is 100 away and keeps
// the mark, while 199 is 101 away and loses it.
TEST(CarLamps, AMarkIsDroppedAHundredAndOneNodesAway) {
    struct Case {
        std::int32_t node;
        std::int16_t airState;
    };
    // 300 nodes, the mark at node 0.
    for (const Case& c : {Case{100, 1}, Case{101, 0}, Case{200, 1}, Case{199, 0}, Case{150, 0}, Case{0, 1}}) {
        Race race({.nodes = 300});
        race.car().markNode = 0;
        race.car().airState = 1;
        race.move(c.node, c.node);
        EXPECT_EQ(race.car().airState, c.airState) << c.node;
    }
    Race held({.nodes = 300});
    held.car().markNode = 0;
    held.car().airState = 2; // only a fresh mark is dropped
    held.move(150, 150);
    EXPECT_EQ(held.car().airState, 2);
}

// The first three calls use up the delay of 3 with the slot still in mode 0, and the fourth writes
// mode 2. The slot is picked by the body's player number, not by the car number.
TEST(PlayerFlags, TheSlotFollowsALampChangeAfterTheDelay) {
    Race race;
    race.body().player = 5;
    race.car().lampBits = 7;
    race.car().lampDelay = 3;
    std::vector<std::uint8_t> modes;
    for (int tick = 0; tick < 5; ++tick) {
        playerFlags(race.frame, kCar);
        modes.push_back(race.state->statusSlots[5].mode);
    }
    EXPECT_EQ(modes, (std::vector<std::uint8_t>{0, 0, 0, 2, 2}));
    EXPECT_EQ(race.car().lampDelay, 0);
    EXPECT_EQ(race.state->statusSlots[5].lampFlag2, 1);

    // A slot already in the car's mode clears the delay.
    race.car().lampDelay = 9;
    playerFlags(race.frame, kCar);
    EXPECT_EQ(race.car().lampDelay, 0);
}

// Glow rises by 16 a tick and falls by 8. Ceiling 255 is no multiple of 16: 15 ticks give 240 and
// the 16th is cut from 256 to 255. The fall from there takes 32 ticks, so 34 are enough for every
// course.
TEST(PlayerFlags, BrakeGlowClimbsToTheCoursesCeilingAndFalls) {
    struct Case {
        std::uint32_t courseSub;
        std::int32_t ceiling;
    };
    for (const Case& c : {Case{1, 192}, Case{0, 128}, Case{2, 255}}) {
        Race race({}, c.courseSub);
        race.body().player = 0;
        // Exactly the glow speed: the speed test includes its bound, unlike the brake test, where
        // a level equal to the threshold counts as off.
        race.car().speed = 3.0f;
        race.car().wheelsOnGround = 2;
        race.car().brakeLevel = 0.75f;
        std::vector<std::int32_t> glow;
        for (int tick = 0; tick < 17; ++tick) {
            playerFlags(race.frame, kCar);
            glow.push_back(race.state->statusSlots[0].brakeGlow);
        }
        std::vector<std::int32_t> rising;
        for (std::int32_t g = 16; g < c.ceiling; g += 16) rising.push_back(g);
        rising.push_back(c.ceiling);
        rising.resize(17, c.ceiling);
        EXPECT_EQ(glow, rising) << c.courseSub;
        EXPECT_EQ(race.state->statusSlots[0].brakeOn, 1);

        race.car().brakeLevel = 0.5f; // not above the threshold: off
        glow.clear();
        for (int tick = 0; tick < 34; ++tick) {
            playerFlags(race.frame, kCar);
            glow.push_back(race.state->statusSlots[0].brakeGlow);
        }
        EXPECT_EQ(glow[0], c.ceiling - 8);
        EXPECT_EQ(glow.back(), 0);
        EXPECT_EQ(race.state->statusSlots[0].brakeOn, 0);
    }
    // Braking while slow or in the air lets the glow fall.
    for (const auto& [speed, wheels] : {std::pair{2.9f, 4}, std::pair{5.0f, 0}}) {
        Race race({}, 1);
        race.state->statusSlots[race.body().player].brakeGlow = 100;
        race.car().speed = speed;
        race.car().wheelsOnGround = wheels;
        race.car().brakeLevel = 1.0f;
        playerFlags(race.frame, kCar);
        EXPECT_EQ(race.state->statusSlots[race.body().player].brakeGlow, 92);
        // The brake lamp follows the brake level alone, so it stays on while the glow drops from
        // 100 to 92.
        EXPECT_EQ(race.state->statusSlots[race.body().player].brakeOn, 1);
    }
}

TEST(CarLamps, Faults) {
    Race race;
    race.body().player = 16;
    try {
        playerFlags(race.frame, kCar);
        ADD_FAILURE() << "no fault";
    } catch (const SimFault& fault) {
        EXPECT_STREQ(fault.what(), "playerFlags: the car's player is beyond the status table");
    }
    Race shortFlags;
    // Leaves flags for indices 0 to 3, so the move to node 4 asks for the first entry past the
    // end.
    shortFlags.data->course.nodeFlags.resize(4);
    try {
        shortFlags.move(3, 4);
        ADD_FAILURE() << "no fault";
    } catch (const SimFault& fault) {
        EXPECT_STREQ(fault.what(), "a node outside the course");
    }
}

} // namespace
} // namespace varnel::sim
