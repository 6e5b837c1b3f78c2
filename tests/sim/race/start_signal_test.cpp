#include "sim/race/start_signal.hpp"

#include "sim/state/race_records.hpp"
#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::sim {
namespace {

// A countdown on a 160-node ring, start line at node 100.
StartSignalInput countdownInput(std::int32_t phaseTicks) {
    StartSignalInput input;
    input.mode = 0;
    input.phase = 1;
    input.phaseTicks = phaseTicks;
    input.startNode = 100;
    input.laps = 3;
    input.nodeCount = 160;
    input.carNode = 100;
    return input;
}

TEST(StartSignal, StartsWithNoSignAndNoMessage) {
    const StartSignal signal;
    EXPECT_EQ(signal.sign, -1);
    EXPECT_EQ(signal.message, -1);
    EXPECT_EQ(signal.stage, 0);
    EXPECT_EQ(signal.lastMessage, 0);
}

TEST(StartSignal, CountdownTimeline) {
    // Signs 7, 8 and 9 a second each from phase tick 240, lit at 407, and
    // from 420 the lap rules: a car on lap 0 shows the start sign.
    StartSignal signal;
    for (std::int32_t t = 0; t <= 430; ++t) {
        signal.step(countdownInput(t));
        const std::int32_t sign = t < 240 ? -1 : t < 300 ? 7 : t < 360 ? 8 : t < 420 ? 9 : 10;
        ASSERT_EQ(signal.sign, sign) << t;
        ASSERT_EQ(signal.stage, t < 407 ? 0 : 1) << t;
    }
    EXPECT_EQ(signal.ticks, 431);
    // Lit for 24 ticks: the sign's level has risen to its top by 10 a tick,
    // the first level falls by 2 a tick.
    EXPECT_EQ(signal.fadeOut, 128);
    EXPECT_EQ(signal.fadeIn, 128 - 2 * 24);
}

TEST(StartSignal, LapRulesTakeOverAtTick420) {
    // A car already on lap 1 and 20 nodes past the line: the lit sign goes
    // out at the first tick of the lap rules, not before.
    StartSignal signal;
    StartSignalInput input = countdownInput(410);
    input.carLap = 1;
    input.carNode = 80;
    signal.step(input);
    ASSERT_EQ(signal.stage, 1);
    input.phaseTicks = 419;
    signal.step(input);
    EXPECT_EQ(signal.sign, 9);
    EXPECT_EQ(signal.stage, 1);
    input.phaseTicks = 420;
    signal.step(input);
    EXPECT_EQ(signal.sign, -1);
    EXPECT_EQ(signal.stage, 2);
}

TEST(StartSignal, FadeLevelsBeforeTheStart) {
    StartSignal signal;
    StartSignalInput input = countdownInput(0);
    input.phase = 0;
    signal.step(input);
    EXPECT_EQ(signal.fadeIn, 128);
    EXPECT_EQ(signal.fadeOut, 16);
    // The start tick (phase 2) lights the sign at once.
    input.phase = 2;
    signal.step(input);
    EXPECT_EQ(signal.stage, 1);
    EXPECT_EQ(signal.sign, 10);
    EXPECT_EQ(signal.fadeOut, 128);
    EXPECT_EQ(signal.fadeIn, 16);
}

TEST(StartSignal, SignKeptTenNodesPastTheLine) {
    struct Case {
        std::uint8_t reverse;
        std::int32_t node;
        std::int32_t sign;
        std::int32_t stage;
    };
    for (const Case c :
         {Case{0, 90, 10, 1}, Case{0, 89, -1, 2}, Case{1, 110, 10, 1}, Case{1, 111, -1, 2}, Case{0, 100, 10, 1}}) {
        StartSignal signal;
        StartSignalInput input = countdownInput(500);
        input.reverse = c.reverse;
        signal.step(input); // lap 0: sign 10, lit
        ASSERT_EQ(signal.sign, 10);
        input.carLap = 1;
        input.carNode = c.node;
        signal.step(input);
        EXPECT_EQ(signal.sign, c.sign) << int{c.reverse} << " " << c.node;
        EXPECT_EQ(signal.stage, c.stage) << int{c.reverse} << " " << c.node;
    }
}

TEST(StartSignal, FinalLapSign) {
    // 400 nodes, line at 0: node 249 is 400 - 249 nodes ahead of the line;
    // the final lap sign's window is nodes 248 to 250.
    for (const auto& [node, lapsDone, sign] : std::vector<std::array<std::int32_t, 3>>{
             {248, 2, 11}, {249, 2, 11}, {250, 2, 11}, {251, 2, -1}, {247, 2, -1}, {249, 1, -1}}) {
        StartSignal signal;
        signal.stage = 2;
        StartSignalInput input = countdownInput(600);
        input.phase = 3;
        input.nodeCount = 400;
        input.startNode = 0;
        input.carLap = 3;
        input.carLapsDone = lapsDone;
        input.carNode = node;
        signal.step(input);
        EXPECT_EQ(signal.sign, sign) << node << " " << lapsDone;
    }
}

TEST(StartSignal, PlaceMessagesAlternate) {
    // 50 nodes before the line the place message shows; half a ring away it
    // is cleared, and the next one of the same class is the other variant.
    struct Case {
        std::int32_t place;
        std::int32_t first;
    };
    for (const Case c : {Case{0, 14}, Case{1, 14}, Case{2, 16}, Case{5, 16}, Case{6, 18}, Case{13, 18}}) {
        StartSignal signal;
        signal.stage = 2;
        StartSignalInput input = countdownInput(600);
        input.phase = 3;
        input.carLap = 2;
        input.carLapsDone = 1;
        input.carPlace = c.place;
        std::vector<std::int32_t> shown;
        for (int round = 0; round < 3; ++round) {
            input.carNode = 100 - 111 + 160; // 111 = 160 - 49 nodes ahead of the line
            signal.step(input);
            shown.push_back(signal.message);
            signal.step(input); // held while the car is in the window
            EXPECT_EQ(signal.message, shown.back());
            input.carNode = 100 - 80 + 160; // half a ring: cleared
            signal.step(input);
            EXPECT_EQ(signal.message, -1);
        }
        EXPECT_EQ(shown, (std::vector<std::int32_t>{c.first, c.first + 1, c.first})) << c.place;
    }
}

TEST(StartSignal, LapMessagesByMode) {
    // Lap 0 gives 12 and the last lap 13 in every mode with a signal; the
    // place messages belong to mode 0 alone.
    struct Case {
        std::uint32_t mode;
        std::int32_t carLap;
        std::int32_t lapsDone;
        std::int32_t message;
    };
    for (const Case c : {Case{0, 0, 0, 12}, Case{2, 0, 0, 12}, Case{2, 3, 2, 13}, Case{1, 3, 2, 13}, Case{0, 2, 1, 14},
                         Case{1, 2, 1, -1}, Case{2, 2, 1, -1}, Case{4, 2, 1, -1}, Case{6, 2, 1, -1}, Case{3, 0, 0, -1},
                         Case{8, 0, 0, -1}}) {
        StartSignal signal;
        signal.stage = 2;
        StartSignalInput input = countdownInput(600);
        input.phase = 3;
        input.mode = c.mode;
        input.carLap = c.carLap;
        input.carLapsDone = c.lapsDone;
        input.carNode = 100 - 111 + 160;
        signal.step(input);
        EXPECT_EQ(signal.message, c.message) << c.mode << " " << c.carLap << " " << c.lapsDone;
    }
}

TEST(StartSignal, BlinkOverNinetyTicks) {
    // Modes without a countdown keep the sign out and blink it.
    StartSignal signal;
    StartSignalInput input = countdownInput(0);
    input.mode = 3;
    std::vector<std::int32_t> blinks;
    for (int t = 0; t < 180; ++t) {
        signal.step(input);
        EXPECT_EQ(signal.stage, 2);
        EXPECT_EQ(signal.sign, -1);
        EXPECT_EQ(signal.fadeIn, 16);
        blinks.push_back(signal.blink);
    }
    // blinks[i] is of blink tick i + 1. (1 - cos) x 128 x 0.6 below 8:
    // tick 20 gives 98, 30 and 60 give 46, 45 the floor, 90 the top.
    EXPECT_EQ(blinks[19], 98);
    EXPECT_EQ(blinks[29], 46);
    EXPECT_EQ(blinks[59], 46);
    EXPECT_EQ(blinks[44], 16);
    EXPECT_EQ(blinks[89], 128);
    for (int t = 0; t < 90; ++t) {
        EXPECT_EQ(blinks[t], blinks[t + 90]) << t;
        EXPECT_GE(blinks[t], 16);
        EXPECT_LE(blinks[t], 128);
    }
}

TEST(StartSignal, RecordedFactsKeepTheInput) {
    StartSignalInput input = countdownInput(1234);
    input.reverse = 1;
    input.carPlace = 7;
    const auto bytes = recordedStartSignal(input);
    EXPECT_EQ(bytes[12], 1);
    EXPECT_EQ(bytes[8], 1234 & 0xFF);
    EXPECT_EQ(startSignalInputOf(bytes), input);
}

struct InputFixture {
    std::unique_ptr<SimData> simData = testsupport::makeSimData({.nodes = 160});
    std::unique_ptr<RaceState> state = makeRaceState();
    InputFixture() {
        state->hub[hub::modeWord] = 6;
        state->hub[hub::playerCars] = 3;
        state->hub[hub::playerCars + 1] = 5;
        state->hub[hub::phase] = 3;
        state->hub[hub::phaseTicks] = 777;
        state->hub[hub::reverse] = 2;
        state->hub[hub::startNode] = 12;
        state->hub[hub::lapThreshold] = 4;
        CarRecord& first = state->cars[2];
        first.lapCount = 2;
        first.lapsDone = 1;
        first.node = 40;
        first.place = 1;
        first.ringDistance = 5000;
        CarRecord& second = state->cars[4];
        second.lapCount = 3;
        second.lapsDone = 2;
        second.node = 70;
        second.place = 0;
        second.ringDistance = 4000;
    }
};

TEST(StartSignalInput, TwoPlayersFollowTheLeadingLapAndTheCarFurtherOn) {
    InputFixture fixture;
    StartSignalInput input = startSignalInput(*fixture.state, *fixture.simData);
    EXPECT_EQ(input.mode, 6u);
    EXPECT_EQ(input.phase, 3u);
    EXPECT_EQ(input.phaseTicks, 777);
    EXPECT_EQ(input.reverse, 1);
    EXPECT_EQ(input.startNode, 12);
    EXPECT_EQ(input.laps, 4);
    EXPECT_EQ(input.nodeCount, 160);
    EXPECT_EQ(input.carLap, 3);      // the larger lap
    EXPECT_EQ(input.carLapsDone, 1); // of the first car, further on
    EXPECT_EQ(input.carNode, 40);
    EXPECT_EQ(input.carPlace, 1); // always the first car's
    // Progress compares unsigned: a counter past 2^31 is further on; a tie
    // keeps the first car.
    fixture.state->cars[4].ringDistance = -1;
    input = startSignalInput(*fixture.state, *fixture.simData);
    EXPECT_EQ(input.carNode, 70);
    fixture.state->cars[4].ringDistance = 5000;
    input = startSignalInput(*fixture.state, *fixture.simData);
    EXPECT_EQ(input.carNode, 40);
    // One player: the first car alone.
    fixture.state->hub[hub::modeWord] = 0;
    input = startSignalInput(*fixture.state, *fixture.simData);
    EXPECT_EQ(input.carLap, 2);
}

TEST(StartSignalInput, Refusals) {
    struct Case {
        std::uint32_t mode;
        std::uint32_t first;
        std::uint32_t second;
        std::string text;
    };
    for (const Case& c : {Case{0, 0, 5, "start signal: the race's first view follows no car of the pool"},
                          Case{0, 15, 5, "start signal: the race's first view follows no car of the pool"},
                          Case{6, 3, 0, "start signal: the two-player race's second player has no car of the pool"},
                          Case{6, 3, 15, "start signal: the two-player race's second player has no car of the pool"},
                          Case{7, 3, 5, modeWordText(7)}}) {
        InputFixture fixture;
        fixture.state->hub[hub::modeWord] = c.mode;
        fixture.state->hub[hub::playerCars] = c.first;
        fixture.state->hub[hub::playerCars + 1] = c.second;
        try {
            startSignalInput(*fixture.state, *fixture.simData);
            ADD_FAILURE() << c.text;
        } catch (const SimFault& fault) {
            EXPECT_EQ(std::string(fault.what()), c.text);
        }
    }
    // One player's race never reads hub word 9.
    InputFixture fixture;
    fixture.state->hub[hub::modeWord] = 0;
    fixture.state->hub[hub::playerCars + 1] = 0;
    EXPECT_NO_THROW(startSignalInput(*fixture.state, *fixture.simData));
}

} // namespace
} // namespace varnel::sim
