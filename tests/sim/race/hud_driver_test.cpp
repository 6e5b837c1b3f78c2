/*
 * Runs the HUD driver by itself over a prepared one-player race and compares the HudEvent records
 * it emits, in their order, with lists worked out by hand. A test builds a HudFixture, changes a
 * few hub words or car fields, then calls run(), or hudLapRow for the lap rows alone. No other
 * step of the race runs, so times and laps stand still between calls and only what the driver
 * itself changes moves. A test that runs the same fixture again clears the events first, unless
 * they are still empty.
 */
#include "sim/race/hud_driver.hpp"

#include "sim/state/race_records.hpp"
#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace varnel::sim {

// This and PrintTo stand in varnel::sim itself, not in the unnamed namespace below: the vector
// comparison and GoogleTest find them through the namespace of HudEvent, and that lookup does not
// enter an unnamed namespace.
bool operator==(const HudEvent& a, const HudEvent& b) {
    return a.player == b.player && a.w1 == b.w1 && a.w2 == b.w2 && a.w3 == b.w3 && a.w4 == b.w4 && a.type == b.type;
}
// A stream prints int8_t as a character, so the type is widened to int to come out as a number.
void PrintTo(const HudEvent& e, std::ostream* out) {
    *out << "{p" << e.player << " " << e.w1 << " " << e.w2 << " " << e.w3 << " " << e.w4 << " t" << int{e.type} << "}";
}

namespace {

// A one-player race on lap 2 of 3, car 1 the player's, with sound tables
// whose group 6 may take any voice.
struct HudFixture {
    std::unique_ptr<SimData> simData = testsupport::makeSimData({.nodes = 160});
    std::unique_ptr<RaceState> state = makeRaceState();
    Events events;

    HudFixture() {
        simData->sound.present = 1;
        auto& hubWords = state->hub;
        hubWords[hub::modeWord] = 0;
        hubWords[hub::phase] = 3;
        hubWords[hub::playerCount] = 1;
        // Car numbers in the hub count from 1, so this is state->cars[0].
        hubWords[hub::playerCars] = 1;
        hubWords[hub::lapThreshold] = 3;
        hubWords[hudword::remainingTime] = 20000;
        hubWords[hudword::totalTime] = 123456;
        // Lap L's time goes to entry L - 1 (lap 1 to (1 + 99) % 100 = 0, lap 100 to 99) and is
        // 1000 + L, so a time in a record names its lap.
        for (std::uint32_t lap = 1; lap <= 100; ++lap) hubWords[hub::lapTable + (lap + 99) % 100] = 1000 + lap;
        CarRecord& car = state->cars[0];
        car.lapCount = 2;
        car.place = 2;
        // The fractions show that the records truncate towards zero: 6543.9 becomes 6543 and -12.7
        // becomes -12.
        car.rpmScaled = 6543.9f;
        car.speedKmh = -12.7f;
        car.gear = 4;
        simData->bodies[0].manualGearbox = 1;
    }

    void run() { hudDriverFacts(*state, *simData, events); }

    // Counts the voices with a key request of 1. The sound driver does not step here, so a request
    // stays up from one run to the next, and an unchanged count shows that no further voice was
    // started.
    int voicesStarted() const {
        int count = 0;
        for (const VoiceRecord& voice : state->soundDriver.voices) count += voice.keyRequest == 1 ? 1 : 0;
        return count;
    }

    std::vector<HudEvent> ofType(std::int8_t type) const {
        std::vector<HudEvent> out;
        for (const HudEvent& e : events.hud)
            if (e.type == type) out.push_back(e);
        return out;
    }
};

HudEvent ev(std::int32_t player, std::int32_t w1, std::int32_t w2, std::int8_t type) {
    return HudEvent{player, w1, w2, 0, 0, type};
}

// The order is part of the check: the car's record of type 0 first, then types 1, 2, 3 and 5. Lap
// rows are numbered from 3 and hold the times of laps 1 to 3.
TEST(HudDriver, OneTickOfARace) {
    HudFixture fixture;
    fixture.run();
    EXPECT_EQ(fixture.events.hud, (std::vector<HudEvent>{HudEvent{0, 6543, -12, 4, 1, 0}, ev(0, 3, 0, 1),
                                                         ev(0, 1, 123456, 2), ev(0, 3, 1001, 2), ev(0, 4, 1002, 2),
                                                         ev(0, 5, 1003, 2), ev(0, 0, 0, 3), ev(0, 0, 0, 5)}));
}

TEST(HudDriver, NothingBeforeTheCountdownAndTheEndRecordFirst) {
    HudFixture fixture;
    fixture.state->hub[hub::phase] = 0;
    fixture.run();
    EXPECT_TRUE(fixture.events.hud.empty());
    // Finished with no time left: the end record leads, no lap rows from
    // phase 5 on, no remaining-time record; the warning shows 0.
    fixture.state->hub[hub::phase] = 5;
    // The end record carries these ticks in its player field, which is why the expected list opens
    // with 77.
    fixture.state->hub[hub::endTicks] = 77;
    fixture.state->hub[hudword::remainingTime] = 0;
    fixture.run();
    EXPECT_EQ(fixture.events.hud,
              (std::vector<HudEvent>{ev(77, 0, 0, 6), HudEvent{0, 6543, -12, 4, 1, 0}, ev(0, 3, 0, 1),
                                     ev(0, 1, 123456, 2), ev(2, 0, 0, 4), ev(0, 0, 0, 5)}));
}

TEST(HudDriver, SpeedWordsTruncateAsTheConsole) {
    struct Case {
        float value;
        std::int32_t word;
    };
    // A plain C++ cast of NaN or of a value outside int32_t is undefined, so the driver has to
    // settle these cases itself: NaN and 3e9 give the highest word, -3e9 the lowest.
    for (const Case c : {Case{-7.9f, -7}, Case{std::numeric_limits<float>::quiet_NaN(), 2147483647},
                         Case{3e9f, 2147483647}, Case{-3e9f, std::numeric_limits<std::int32_t>::min()}}) {
        HudFixture fixture;
        fixture.state->cars[0].speedKmh = c.value;
        fixture.run();
        EXPECT_EQ(fixture.events.hud.at(0).w2, c.word) << c.value;
    }
}

TEST(HudDriver, LapRows) {
    struct Case {
        std::uint32_t laps;
        std::int32_t lap;
        std::vector<std::int32_t> times; // lap d + 1's entries, rows w1 = 3 on
    };
    constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
    // At most five rows, ending at the current lap: lap 8 of 10 shows laps 4 to 8. Past the last
    // lap the window stays at the end, so lap 12 of 10 shows 6 to 10. A lap of 0 or below shows
    // the first laps, even the lowest int32_t, from which a subtraction would overflow.
    for (const Case& c : {Case{3, 1, {1001, 1002, 1003}}, Case{10, 8, {1004, 1005, 1006, 1007, 1008}},
                          Case{3, kLowest, {1001, 1002, 1003}}, Case{3, -1, {1001, 1002, 1003}},
                          Case{10, 12, {1006, 1007, 1008, 1009, 1010}}, Case{0, 1, {}}, Case{2, 0, {1001, 1002}}}) {
        HudFixture fixture;
        fixture.state->hub[hub::lapThreshold] = c.laps;
        fixture.state->cars[0].lapCount = c.lap;
        const std::int32_t rows = hudLapRow(*fixture.state, fixture.state->cars[0], 0, fixture.events);
        std::vector<HudEvent> expected;
        for (std::size_t i = 0; i < c.times.size(); ++i)
            expected.push_back(ev(0, static_cast<std::int32_t>(i) + 3, c.times[i], 2));
        EXPECT_EQ(rows, static_cast<std::int32_t>(c.times.size()));
        EXPECT_EQ(fixture.events.hud, expected) << c.laps << " " << c.lap;
    }
}

TEST(HudDriver, LapRowOfTheBestLapShowsOneLess) {
    // Only the current lap's row: an earlier lap of the same time keeps it.
    HudFixture fixture;
    // Laps 2 and 3 both hold 1003, the best time. Lap 3 is the current one, so its row shows 1002
    // while lap 2 keeps 1003.
    fixture.state->cars[0].lapCount = 3;
    fixture.state->hub[hub::lapTable + 1] = 1003;
    fixture.state->hub[hudword::bestLap] = 1003;
    hudLapRow(*fixture.state, fixture.state->cars[0], 0, fixture.events);
    EXPECT_EQ(fixture.events.hud, (std::vector<HudEvent>{ev(0, 3, 1001, 2), ev(0, 4, 1003, 2), ev(0, 5, 1002, 2)}));
}

TEST(HudDriver, TwoPlayersLapTablesAndTheirEnd) {
    HudFixture fixture;
    fixture.state->hub[hub::playerCount] = 2;
    // Player 1's lap L is entry 50 + L - 1.
    fixture.state->hub[hub::lapTable + 50] = 7001;
    fixture.state->hub[hub::lapTable + 51] = 7002;
    fixture.state->hub[hub::lapThreshold] = 2;
    fixture.state->cars[1].lapCount = 1;
    hudLapRow(*fixture.state, fixture.state->cars[1], 1, fixture.events);
    EXPECT_EQ(fixture.events.hud, (std::vector<HudEvent>{ev(1, 3, 7001, 2), ev(1, 4, 7002, 2)}));
    // Lap 51 of a two-player race has no row in a 50-lap table.
    fixture.state->hub[hub::lapThreshold] = 60;
    // At lap 55 of 60 the five rows would be laps 51 to 55. Player 1's lap 51 is entry 50 + 51 - 1
    // = 100, one past the last entry, 99.
    fixture.state->cars[1].lapCount = 55;
    try {
        hudLapRow(*fixture.state, fixture.state->cars[1], 1, fixture.events);
        FAIL();
    } catch (const SimFault& fault) {
        EXPECT_STREQ(fault.what(), "the HUD driver: a lap row beyond the lap table");
    }
}

TEST(HudDriver, PlayersTheModeHasHudsFor) {
    struct Case {
        std::uint32_t mode;
        std::int32_t players;
        bool refused;
    };
    // Mode 6 takes up to two players, the other modes tried here one. No players at all is
    // accepted and gives no record of type 5; -1 is stored as a large unsigned word and must still
    // be refused.
    for (const Case c : {Case{6, 2, false}, Case{6, 1, false}, Case{0, 2, true}, Case{2, 2, true}, Case{6, 3, true},
                         Case{0, -1, true}, Case{3, 0, false}}) {
        HudFixture fixture;
        fixture.state->hub[hub::modeWord] = c.mode;
        fixture.state->hub[hub::playerCount] = static_cast<std::uint32_t>(c.players);
        fixture.state->hub[hub::playerCars + 1] = 2;
        if (c.refused) {
            try {
                fixture.run();
                ADD_FAILURE() << c.mode << " " << c.players;
            } catch (const SimFault& fault) {
                EXPECT_STREQ(fault.what(), "the HUD driver: more players than the race's mode has HUDs for");
            }
        } else {
            EXPECT_NO_THROW(fixture.run()) << c.mode << " " << c.players;
            EXPECT_EQ(fixture.ofType(5).size(), static_cast<std::size_t>(c.players));
        }
    }
}

TEST(HudDriver, WarningBeepsOnceThenCountsTo240) {
    // A minute left: the warning's beep at its first tick, then the count
    // shown up to 240, where it stays.
    HudFixture fixture;
    fixture.state->hub[hub::modeWord] = 1;
    // 3600 ticks of 1/60 s are the last minute. The time stands still here, so each of the 250
    // runs is a warning tick.
    fixture.state->hub[hudword::remainingTime] = 3600;
    fixture.state->hub[hudword::remainingShown] = 59990;
    std::vector<std::int32_t> counts;
    for (int tick = 0; tick < 250; ++tick) {
        fixture.events.clear();
        fixture.run();
        const auto warnings = fixture.ofType(4);
        ASSERT_EQ(warnings.size(), 1u);
        // In records of type 4 the player field names the display, here 2 for the warning, and w2
        // is the count before this tick's step.
        EXPECT_EQ(warnings[0].player, 2);
        EXPECT_EQ(warnings[0].w1, 59990);
        counts.push_back(warnings[0].w2);
        if (tick == 0) {
            EXPECT_EQ(fixture.voicesStarted(), 1);
        }
    }
    EXPECT_EQ(fixture.voicesStarted(), 1);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[240], 240);
    EXPECT_EQ(counts[249], 240);
    // Only the count in the record stops at 240; the counter itself runs on.
    EXPECT_EQ(fixture.state->hub[hudword::warningCounters], 250u);
    // More than a minute again: no record, and the counter starts over.
    fixture.state->hub[hudword::remainingTime] = 3601;
    fixture.events.clear();
    fixture.run();
    EXPECT_TRUE(fixture.ofType(4).empty());
    EXPECT_EQ(fixture.state->hub[hudword::warningCounters], 0u);
}

TEST(HudDriver, WarningWithNoTimeLeftShowsZero) {
    HudFixture fixture;
    fixture.state->hub[hub::modeWord] = 5;
    fixture.state->hub[hudword::remainingTime] = 0;
    fixture.state->hub[hudword::remainingShown] = 12;
    fixture.run();
    EXPECT_EQ(fixture.ofType(4), (std::vector<HudEvent>{ev(2, 0, 0, 4)}));
}

TEST(HudDriver, SectorDisplayKeepsTheWarningOut) {
    HudFixture fixture;
    fixture.state->hub[hudword::remainingTime] = 3000;
    fixture.state->hub[hudword::remainingShown] = 50000;
    // A timer of 360 marks the display's first tick: w2 is 360 - timer, here 0, the beep sounds,
    // and the driver then steps the timer to 359.
    fixture.state->hub[hudword::sectorTimer] = 360;
    fixture.state->hub[hudword::sectorGap] = 1234;
    fixture.run();
    EXPECT_EQ(fixture.ofType(4), (std::vector<HudEvent>{ev(0, 1234, 0, 4)}));
    EXPECT_EQ(fixture.voicesStarted(), 1);
    EXPECT_EQ(fixture.state->hub[hudword::sectorTimer], 359u);
    EXPECT_EQ(fixture.state->hub[hudword::warningCounters], 0u);
    // Still shown the next tick, without a second beep.
    fixture.events.clear();
    fixture.run();
    EXPECT_EQ(fixture.ofType(4), (std::vector<HudEvent>{ev(0, 1234, 1, 4)}));
    EXPECT_EQ(fixture.voicesStarted(), 1);
    // Over: the warning takes the slot and, once counting, keeps it.
    fixture.state->hub[hudword::sectorTimer] = 0;
    fixture.events.clear();
    fixture.run();
    EXPECT_EQ(fixture.ofType(4), (std::vector<HudEvent>{ev(2, 50000, 0, 4)}));
    // The warning's counter is already 1, so a display that starts now does not take the slot.
    fixture.state->hub[hudword::followedTimer] = 360;
    fixture.events.clear();
    fixture.run();
    EXPECT_EQ(fixture.ofType(4), (std::vector<HudEvent>{ev(2, 50000, 1, 4)}));
}

TEST(HudDriver, SectorDisplaysOfModeZero) {
    struct Case {
        std::int32_t lap;
        std::int32_t sector;
        std::uint32_t sectorTimer;
        std::uint32_t followedTimer;
        HudEvent display;
    };
    // With both timers running the sector display wins: 5 and 350 give the sector gap at 360 - 5 =
    // 355. The followed gap is shown negated, and lap 1 at sector 0 gives display 4 with 0 in
    // place of the gap. No timer is at 360, so nothing beeps.
    for (const Case& c : {Case{1, 0, 300, 0, ev(4, 0, 60, 4)}, Case{1, 1, 300, 0, ev(0, 1234, 60, 4)},
                          Case{2, 0, 300, 0, ev(0, 1234, 60, 4)}, Case{2, 0, 0, 350, ev(1, -567, 10, 4)},
                          Case{2, 0, 5, 350, ev(0, 1234, 355, 4)}}) {
        HudFixture fixture;
        fixture.state->cars[0].lapCount = c.lap;
        fixture.state->cars[0].lapCountB = c.sector;
        fixture.state->hub[hudword::sectorTimer] = c.sectorTimer;
        fixture.state->hub[hudword::followedTimer] = c.followedTimer;
        fixture.state->hub[hudword::sectorGap] = 1234;
        fixture.state->hub[hudword::followedGap] = 567;
        fixture.run();
        EXPECT_EQ(fixture.ofType(4), (std::vector<HudEvent>{c.display})) << c.lap << " " << c.sector;
        EXPECT_EQ(fixture.voicesStarted(), 0);
    }
}

TEST(HudDriver, TimeAttackSplitAndTimeLimitRecord) {
    HudFixture fixture;
    fixture.state->hub[hub::modeWord] = 2;
    fixture.state->cars[0].lapCountB = 2; // the last sector was sector 1
    fixture.state->hub[hudword::sectorSplits + 1] = 4321;
    fixture.state->hub[hudword::sectorTimer] = 360;
    fixture.run();
    EXPECT_EQ(fixture.ofType(4), (std::vector<HudEvent>{ev(3, 4321, 0, 4)}));
    EXPECT_EQ(fixture.voicesStarted(), 1);
    EXPECT_EQ(fixture.state->hub[hudword::sectorTimer], 359u);

    // A time-limit race of mode 0 never warns; it shows its remaining time.
    HudFixture limited;
    limited.state->hub[hudword::timeLimitRace] = 1;
    limited.state->hub[hudword::remainingTime] = 100;
    limited.state->hub[hudword::remainingShown] = 1700;
    limited.state->hub[hudword::warningCounters] = 9;
    limited.run();
    EXPECT_TRUE(limited.ofType(4).empty());
    EXPECT_EQ(limited.state->hub[hudword::warningCounters], 0u);
    // Row 2 shows 1700 + 999 = 2699: with 999 added, cutting thousandths to whole seconds rounds
    // up.
    EXPECT_EQ(limited.ofType(2).back(), ev(0, 2, 2699, 2));
}

TEST(HudDriver, NoBeepWithoutSoundTables) {
    HudFixture fixture;
    fixture.simData->sound.present = 0;
    fixture.state->hub[hub::modeWord] = 1;
    fixture.state->hub[hudword::remainingTime] = 100;
    fixture.run();
    EXPECT_EQ(fixture.voicesStarted(), 0);
    // The record is still sent; only the sound depends on the tables.
    EXPECT_EQ(fixture.ofType(4).size(), 1u);
}

// Negative counts give 0 and counts above 5 give 5, the most rows a lap window shows.
TEST(HudDriver, ClampRows) {
    for (const auto& [in, out] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {-4, 0}, {0, 0}, {3, 3}, {5, 5}, {6, 5}, {std::numeric_limits<std::int32_t>::max(), 5}})
        EXPECT_EQ(clampRows(in), out) << in;
}

} // namespace
} // namespace varnel::sim
