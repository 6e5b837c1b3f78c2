#include "sim/race/race_rules.hpp"
#include "sim/state/sim_fault.hpp"

#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

using testsupport::raceConfigFor;
using testsupport::setUpTestRace;
using testsupport::TestRace;

constexpr std::int32_t kRing = 160 * 256;

// A race set up and running: phase 3 asked and reached.
TestRace runningRace(std::int32_t mode, std::int32_t classWord = 0) {
    TestRace race = setUpTestRace(raceConfigFor(mode, classWord));
    race.state->hub[hub::phase] = 3;
    race.state->hub[hub::askedPhase] = 3;
    race.state->hub[hub::lastPhase] = 3;
    return race;
}

// Car `car` on lap `lap`, `into` ring units past its start, moving from
// node `from` to node `to` in this tick.
void placeOnLap(RaceState& state, std::uint32_t car, std::int32_t lap, std::int32_t into, std::int32_t from,
                std::int32_t to) {
    CarRecord& record = state.cars[car - 1];
    record.lapCount = lap;
    record.lapCountB = 0;
    record.ringDistance = (lap - 1) * kRing + into;
    record.previousNode = from;
    record.node = to;
    record.nodeChanged = from != to ? 1 : 0;
}

void runRules(TestRace& race, const RaceStepCalls& calls = {}) { rules(*race.state, *race.data, race.events, calls); }

TEST(RaceRules, TheCheckNodeCountsOnlyInTheRacesDirection) {
    // The ring's first check node is node 106; a forward race passes nodes
    // towards lower numbers.
    struct Case {
        bool reverse;
        std::int32_t from, to, sector;
    };
    const Case cases[] = {
        {false, 106, 105, 1}, {false, 105, 106, 0}, {false, 107, 106, 0}, {true, 105, 106, 1},
        {true, 106, 105, 0},  {false, 110, 100, 1}, {false, 30, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.reverse ? "reverse " : "forward ") << c.from << " to " << c.to);
        TestRace race = runningRace(0);
        race.state->hub[hub::reverse] = c.reverse ? 1 : 0;
        placeOnLap(*race.state, 1, 1, 100, c.from, c.to);
        const LapContext laps = makeLapContext(*race.state, *race.data);
        EXPECT_EQ(lapCount(race.state->cars[0], laps), 1);
        EXPECT_EQ(race.state->cars[0].lapCountB, c.sector);
        EXPECT_EQ(race.state->cars[0].lapCount, 1);
    }
    // A car past the next lap's mark starts it at sector 0.
    TestRace race = runningRace(0);
    placeOnLap(*race.state, 1, 1, kRing, 3, 3);
    race.state->cars[0].lapCountB = 2;
    EXPECT_EQ(lapCount(race.state->cars[0], makeLapContext(*race.state, *race.data)), 1);
    EXPECT_EQ(race.state->cars[0].lapCount, 2);
    EXPECT_EQ(race.state->cars[0].lapCountB, 0);
    EXPECT_EQ(race.state->cars[0].lapsDone, 1u);
}

TEST(RaceRules, LapTimesSpreadBelowATickAndSaturate) {
    const float tick = 1.0f / 60.0f;
    struct Case {
        std::int32_t ticks;
        float scale;
        std::uint32_t random;
        std::int32_t time;
    };
    const Case cases[] = {
        {3600, tick, 0, 60000},
        {3600, tick, 15, 60015},                                          // two laps of equal ticks differ by up to 15
        {3600, tick, 16, 60000},                                          // only the low four bits count
        {0, std::nanf(""), 7, 7},                                         // NaN is 0
        {2147483647, 1e30f, 1, std::numeric_limits<std::int32_t>::min()}, // saturated, then wrapped
        {-2147483647, 1e30f, 3, std::numeric_limits<std::int32_t>::min() + 3},
        {-60, tick, 0, -1000},
    };
    for (const Case& c : cases) EXPECT_EQ(lapTimeFromTicks(c.ticks, c.scale, c.random), c.time) << c.ticks;
}

TEST(RaceRules, ALapTimeStopsAtItsCap) {
    TestRace race = runningRace(0);
    placeOnLap(*race.state, 1, 1, 100, 3, 3);
    race.state->hub[hub::lapTicks + 0] = 215998;
    runRules(race);
    EXPECT_EQ(race.state->hub[hub::lapTicks], 215999u);
    runRules(race);
    EXPECT_EQ(race.state->hub[hub::lapTicks], 215999u);
    // Its converted time: 215,999 ticks of 1/60 s, plus the random's low bits.
    const auto time = static_cast<std::int32_t>(race.state->hub[hub::lapTable]);
    EXPECT_GE(time, 3599983);
    EXPECT_LE(time, 3599983 + 15);
    EXPECT_EQ(race.state->hub[hub::raceTimes], race.state->hub[hub::lapTable]);
}

TEST(RaceRules, TwoPlayersHaveFiftyLapsEach) {
    TestRace race = runningRace(6);
    placeOnLap(*race.state, 2, 50, 100, 3, 3);
    runRules(race);
    // The second player's lap 50 lies at 52 + 50 + 49.
    EXPECT_EQ(race.state->hub[hub::lapTicks + 50 + 49], 1u);
    placeOnLap(*race.state, 1, 51, 100, 3, 3);
    EXPECT_EQ(simFaultText([&] { runRules(race); }), "rules: a lap beyond the hundred the tables hold");
}

TEST(RaceRules, TimeExtensionsStopAtTheCap) {
    TestRace race = runningRace(0);
    race.data->rules.timeExtensions = {200, 30};
    race.state->hub[hub::checkpointRace] = 1;
    race.state->hub[hub::remainingTime] = 100;
    race.state->hub[hub::timeLimitOn] = 0;
    placeOnLap(*race.state, 1, 1, 100, 106, 105); // crosses the first check node
    runRules(race);
    EXPECT_EQ(race.state->cars[0].lapCountB, 1);
    EXPECT_EQ(race.state->hub[hub::remainingTime], 5939u);
    EXPECT_EQ(race.state->hub[hub::timeLimitOn], 1u);
    EXPECT_EQ(race.state->hub[hub::sectorTimer], 360u);
}

TEST(RaceRules, FreeRunCountsLapsAndTimesNothing) {
    TestRace race = runningRace(3);
    placeOnLap(*race.state, 1, 1, kRing, 3, 2);
    runRules(race);
    EXPECT_EQ(race.state->cars[0].lapCount, 2);
    for (std::size_t w = hub::lapTicks; w < hub::lapTicks + 200; ++w) EXPECT_EQ(race.state->hub[w], 0u) << w;
    EXPECT_EQ(race.state->hub[hub::raceTimes], 0u);
}

TEST(RaceRules, StartPausesARunningRace) {
    TestRace race = runningRace(0);
    race.state->pads[0].pressed = pad::kStart;
    runRules(race);
    EXPECT_EQ(race.state->hub[hub::paused], 1u);
    EXPECT_EQ(race.state->hub[hub::pausedBy], 0u);
    EXPECT_EQ(race.state->hub[hub::countdown], 30u);
    for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(race.state->soundDriver.ramps[r].pause, 1);
    // Before the countdown nothing pauses.
    TestRace flyover = setUpTestRace(raceConfigFor(0));
    flyover.state->pads[0].pressed = pad::kStart;
    runRules(flyover);
    EXPECT_EQ(flyover.state->hub[hub::paused], 0u);
}

TEST(RaceRules, FinishingTheLapsEndsThePlayersRace) {
    TestRace race = runningRace(0);
    race.state->hub[hub::lapThreshold] = 1;
    placeOnLap(*race.state, 1, 1, kRing, 3, 2);
    static int finished = 0;
    finished = 0;
    RaceStepCalls calls;
    calls.finishPlayers = [](RulesContext&) { ++finished; };
    runRules(race, calls);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(race.state->endReason, 0x20003);
    // The first lap became the race's best: its time and number.
    EXPECT_EQ(race.state->hub[hub::bestLap], race.state->hub[hub::lapTable]);
    EXPECT_EQ(race.state->hub[hub::bestLapNumber], 1u);
}

TEST(RaceRules, ASectorsSplitIsItsLapTimeLessTheSectorBeforeAndWraps) {
    // Player 0's car (car word 681 = 0) has just passed sector 1 of lap 1:
    // sector k = 3 x 1 - 3 + 1 = 1 of the pass table.
    TestRace race = runningRace(0);
    RaceState& s = *race.state;
    CarRecord& car = s.cars[0];
    car.driverPad = 0;
    car.lapCount = 1;
    car.lapWords = {1, 1};
    s.hub[hub::rulesClock] = 500;
    s.hub[hub::lapTable] = 9000;        // lap 1's converted time so far
    s.hub[hub::sectorPassTimes] = 4000; // when it passed sector 0
    RulesContext context{s,
                         *race.data,
                         race.events,
                         TickFrame{s, *race.data, race.events, race.data->course, nullptr},
                         makeLapContext(s, *race.data),
                         RaceStepCalls{}};
    EXPECT_EQ(sectorStep(context, car), 0);
    EXPECT_EQ(s.hub[hub::sectorPassTimes + 1], 9000u);
    EXPECT_EQ(s.hub[hub::splits + 1], 5000u);
    // The first to pass: minus the rules' tick in the pass table.
    EXPECT_EQ(static_cast<std::int32_t>(s.hub[hub::sectorPasses + 1]), -500);
    EXPECT_EQ(s.hub[hub::sectorTimer], 360u);
    // A time at the lowest word less a positive one wraps round.
    s.hub[hub::lapTable] = 0x80000000u;
    s.hub[hub::sectorPassTimes] = 1;
    EXPECT_EQ(sectorStep(context, car), 0);
    EXPECT_EQ(s.hub[hub::splits + 1], 0x7FFFFFFFu);
    // A sector beyond the table, and a player the race has no tables for.
    car.lapWords = {101, 0};
    EXPECT_EQ(sectorStep(context, car), 2);
    car.lapWords = {1, 1};
    car.driverPad = 1;
    EXPECT_EQ(sectorStep(context, car), 1);
}

TEST(RaceRules, AComputerCarBehindAPlayerTimesItsGapAndMarksTheSector) {
    // The player passed sector 0 of lap 1 first, at rules tick 400; a
    // computer car now crosses the first check node (106 to 105) at tick 520.
    TestRace race = runningRace(0);
    RaceState& s = *race.state;
    ASSERT_EQ(s.hub[hub::playerCount], 1u);
    s.hub[hub::rulesClock] = 520;
    s.hub[hub::sectorPasses + 0] = static_cast<std::uint32_t>(-400);
    s.hub[hub::particleWord] = 77;
    CarRecord& car = s.cars[2];
    placeOnLap(s, 3, 1, 100, 106, 105);
    RulesContext context{s,
                         *race.data,
                         race.events,
                         TickFrame{s, *race.data, race.events, race.data->course, nullptr},
                         makeLapContext(s, *race.data),
                         RaceStepCalls{}};
    EXPECT_EQ(computerLapStep(context, car), 0);
    EXPECT_EQ(car.lapCountB, 1);
    // Behind by 120 ticks: minus their converted time, with the rules'
    // next random word's low bits.
    const std::uint32_t draw = (77u * 1103515245u + 12345u) >> 16;
    EXPECT_EQ(static_cast<std::int32_t>(s.hub[hub::aheadGap + 1]),
              -lapTimeFromTicks(120, context.laps.lapTimeScale, draw));
    EXPECT_EQ(s.hub[hub::gapTimer + 1], 360u);
    // The sector is marked with the tick the latest car passed.
    EXPECT_EQ(s.hub[hub::sectorPasses + 0], 520u);
    // A car that stays on its node changes nothing.
    s.hub[hub::aheadGap + 1] = 0;
    placeOnLap(s, 3, 1, 100, 105, 105);
    EXPECT_EQ(computerLapStep(context, car), 0);
    EXPECT_EQ(s.hub[hub::aheadGap + 1], 0u);
}

TEST(RaceRules, RefusedCourseAndCounts) {
    TestRace race = runningRace(0);
    race.state->hub[hub::playerCount] = 3;
    EXPECT_EQ(simFaultText([&] { runRules(race); }), "rules: the count of players is beyond the hub's list");
    race.state->hub[hub::playerCount] = 1;
    race.state->cars[0].driverPad = 1;
    EXPECT_EQ(simFaultText([&] { runRules(race); }),
              "rules: a player the race has no tables for (a player index of 2 or more, or the second in a race of "
              "one)");
    race.data->course.ringLength = 0;
    EXPECT_EQ(simFaultText([&] { runRules(race); }), "rules: a course with no nodes or no key ring");
}

} // namespace
} // namespace varnel::sim
