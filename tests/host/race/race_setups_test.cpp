/*
 * Compares the functions that make and change a race's start values with expected words written
 * out by hand, and checks the texts that go with ticks at which the view button is to be pressed.
 * Most tests call plain functions and need no simulation. The demo test at the end builds a real
 * session and steps it through runDemoTick; its checks follow one another on the same session and
 * mixer, so their order matters.
 */
#include "host/race/race_presses.hpp"
#include "host/race/race_setups.hpp"
#include "replay/replay_contents.hpp"

#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace varnel::host {
namespace {

// An error and a warning are separate texts, and an empty string means there is none. Presses
// count ticks from 0, so a run of 3000 ticks ends at 2999 and a press at 3000 is refused.
TEST(RacePresses, Texts) {
    struct Case {
        std::vector<std::uint64_t> presses;
        std::uint64_t runTicks;
        // Length of the flyover in ticks. A press below it only warns: 750 warns with 800 here,
        // while 900 passes with 720.
        std::uint64_t flyover;
        bool twoPlayer;
        const char* error;
        const char* warning;
    };
    // In the case with 900 and 3000, the text names 3000, the press at fault, and not the first of
    // the list. The first case has no presses and gets no text, even for two players and a run of
    // 0 ticks.
    const Case cases[] = {
        {{}, 0, 720, true, "", ""},
        {{10, 900},
         3000,
         720,
         false,
         "",
         "--race-press view@10 is in the race-start flyover (about 720 ticks, the game's mode "
         "0): the view button does nothing there; press after it"},
        {{900, 3000},
         3000,
         720,
         false,
         "--race-press view@3000 is past the run's last tick (the run steps 3000 ticks, 0 to "
         "2999)",
         ""},
        {{5}, 0, 720, false, "--race-press view@5 is past the run's last tick (the run steps 0 ticks, 0 to 0)", ""},
        {{1000},
         3000,
         720,
         true,
         "--race-press view@T: the two-player race has one view from the car, so the view "
         "button changes nothing there",
         ""},
        {{750},
         3000,
         800,
         false,
         "",
         "--race-press view@750 is in the race-start flyover (about 800 ticks, the game's mode "
         "0): the view button does nothing there; press after it"},
        {{900}, 3000, 720, false, "", ""},
    };
    for (const Case& c : cases) {
        const auto texts = parseRacePresses(c.presses, c.runTicks, c.flyover, c.twoPlayer);
        EXPECT_EQ(texts.error, c.error);
        EXPECT_EQ(texts.warning, c.warning);
    }
}

TEST(RacePresses, CheckAgainstTheRace) {
    RaceStart race = defaultRaceConfig();
    const std::vector<std::uint64_t> presses{1000};
    EXPECT_TRUE(checkRacePresses(presses, race, 3000).ok);
    // Mode 6 is the one twoPlayerRaceConfig sets. Changing this word alone is enough to have the
    // same press at the same tick refused.
    race.config.mode = 6;
    EXPECT_FALSE(checkRacePresses(presses, race, 3000).ok);
}

// A press lasts three ticks, its own and the next two: a press at 100 is due at 100, 101 and 102,
// and over at 103.
TEST(RacePresses, DueForThreeTicks) {
    const std::vector<std::uint64_t> presses{100};
    EXPECT_FALSE(racePressDue(presses, 99));
    EXPECT_TRUE(racePressDue(presses, 100));
    EXPECT_TRUE(racePressDue(presses, 102));
    EXPECT_FALSE(racePressDue(presses, 103));
}

TEST(RaceSetUps, BestLapTable) {
    RaceSelection selection{};
    EXPECT_EQ(bestLapFor(selection), 59765u);
    // The last entry is the answer for a round that has no best lap in the table: 0, not an error.
    const std::uint32_t rounds[] = {59765, 78765, 86765, 132765, 0};
    for (std::uint32_t round = 0; round < 5; ++round) {
        // The fifth pass asks for round 7 instead of 4, to test a number outside the listed
        // rounds.
        selection.menuRound = round == 4 ? 7 : round;
        EXPECT_EQ(bestLapFor(selection), rounds[round]) << round;
    }
    // menuRound is still 7 from the loop's last pass. Class 1 nevertheless gives a time where
    // class 0 gave 0 for the same round.
    selection.menuClass = 1;
    EXPECT_EQ(bestLapFor(selection), 56765u);
    EXPECT_EQ(defaultRaceConfig().config.bestLap, 59765u);
    EXPECT_EQ(twoPlayerRaceConfig().config.bestLap, 0u);
    EXPECT_EQ(twoPlayerRaceConfig().players[1].number, 8u);
    EXPECT_EQ(twoPlayerRaceConfig().players[1].colour, defaultRaceConfig().players[0].colour);
}

TEST(RaceSetUps, DefaultControls) {
    // The flag must be exactly 1 to leave vibration on. Byte 40 holds the opposite sense,
    // vibrationOff, so it is 0 here and becomes 1 for the flags 0, 2 and 255 below.
    const auto controls = defaultControls(1);
    EXPECT_EQ(controls[0], controls[1]);
    const sim::ControllerSetUpBytes bytes = sim::bytesOf(controls[0]);
    EXPECT_EQ(bytes[0], 0x06);
    EXPECT_EQ(bytes[39], 0x08);
    EXPECT_EQ(bytes[40], 0); // vibration on with the switch 1
    EXPECT_EQ(bytes[47], 0x80);
    EXPECT_EQ(bytes[49], 0x4B);
    EXPECT_EQ(bytes[56], 1);
    EXPECT_EQ(bytes[60], 1);
    // Reading the bytes back must give the same set-up, so the two conversions have to change
    // together.
    EXPECT_EQ(sim::controllerSetUpOf(bytes), controls[0]);
    for (std::uint8_t flag : {0, 2, 255}) EXPECT_EQ(defaultControls(flag)[1].vibrationOff, 1u) << int(flag);
    EXPECT_EQ(defaultControls(), defaultControls(0));
}

TEST(RaceSetUps, DefaultAndTwoPlayerRaceWords) {
    // The whole struct is compared at the end, so a field not set here must keep its default value
    // in the result too.
    RaceStart expected{};
    expected.selection.difficulty = 1;
    expected.selection.group = 2;
    expected.selection.carCount = 14;
    expected.selection.playerCount = 1;
    expected.selection.computerCars = 13;
    expected.players[0].colour = 0xFFFFFFFFu;
    expected.players[0].number = 7;
    expected.players[0].ownColours = {{{200, 32, 40}, {235, 235, 235}, {24, 24, 28}, {24, 24, 28}}};
    expected.config.difficulty = 1;
    expected.config.surfaceWord = 2;
    expected.config.lapThreshold = 3;
    expected.config.carCount = 14;
    expected.config.bestLap = 59765;
    expected.config.libraryRandom = 1;
    expected.seed = 1;
    EXPECT_EQ(defaultRaceConfig(), expected);

    // The two-player race is described as changes to the default one. What is not overwritten from
    // here on, such as the lap threshold of 3 and the seed of 1, must be equal in both.
    expected.selection.mode = 6;
    expected.config.mode = 6;
    expected.selection.carCount = 2;
    expected.config.carCount = 2;
    expected.selection.playerCount = 2;
    expected.selection.computerCars = 0;
    // Copied before the number and the colours are set, since a later copy would overwrite them.
    expected.players[1] = expected.players[0];
    expected.players[1].number = 8;
    expected.players[1].ownColours = {{{40, 90, 210}, {235, 235, 235}, {24, 24, 28}, {24, 24, 28}}};
    expected.config.bestLap = 0;
    EXPECT_EQ(twoPlayerRaceConfig(), expected);
}

TEST(RaceSetUps, DemoRaceWords) {
    const std::array<std::uint32_t, 11> entry{2, 1, 5, 12, 0x12345678, 77, 0, 0, 0, 4000, 1};
    const RaceStart start = demoSetUpDefaults(entry);
    RaceStart expected{};
    expected.selection.mode = 8;
    expected.config.mode = 8;
    expected.selection.group = 2;
    expected.config.surfaceWord = 2;
    expected.selection.courseSub = 1;
    expected.config.courseSub = 1;
    expected.selection.carCount = 12;
    // Equal to carCount, unlike the default race's 13 of 14, because a demo has no player's car.
    expected.selection.computerCars = 12;
    expected.config.carCount = 12;
    expected.selection.classWord = 1;
    expected.config.classWord = 1;
    expected.config.trackChoice = 5;
    expected.config.libraryRandom = 1;
    // Only the low 16 bits of the entry's 0x12345678 become the seed.
    expected.seed = 0x5678;
    expected.frameWordStart = 4000;
    EXPECT_EQ(start, expected);
    // Written out because the comparison above has the same defaults on both sides and would not
    // notice if a default changed.
    EXPECT_EQ(start.config.bestSections, (std::array<std::uint32_t, 3>{2147483647, 2147483647, 2147483647}));
    EXPECT_EQ(start.volumeSteps, (std::array<std::uint8_t, 3>{13, 13, 13}));
    EXPECT_EQ(start.config.lapThreshold, 0u) << "words the entry does not name stay 0";
    EXPECT_EQ(start.players[0], PlayerCarChoice{});
}

// A set-up that plays a recorded race.
RaceSetUp withReplay(RaceSetUp setUp) {
    // An empty recording is enough: the tests look at whether the pointer is set and whether it
    // stays the same, not at what it points to.
    setUp.replay = std::make_shared<const PadDriverReplay>();
    return setUp;
}

TEST(RaceSetUps, DerivedSetUpsKeepARecordedRace) {
    RaceSetUp plain;
    plain.start = defaultRaceConfig();
    plain.controls = defaultControls();
    plain.tickCount = 3600;
    RaceSetUp recorded = withReplay(plain);
    recorded.start.cameraOptions = 1;

    struct Case {
        bool replay;
        bool secondPad;
        std::uint8_t cycle;
    };
    // The camera cycle is 1 in one combination only, a second pad and no recorded race. With a
    // recording it is 0 whatever the pad.
    for (const Case& c : {Case{false, true, 1}, Case{false, false, 0}, Case{true, true, 0}, Case{true, false, 0}}) {
        RaceSetUp from = c.replay ? recorded : plain;
        // Starts from the opposite value, so a builder that left the field alone would fail.
        from.cameraCycle = 1 - c.cycle; // the builder sets it either way
        const RaceSetUp made = withSecondPad(from, c.secondPad);
        EXPECT_EQ(made.cameraCycle, c.cycle) << c.replay << c.secondPad;
        EXPECT_EQ(made.start, from.start);
        EXPECT_EQ(made.replay, from.replay);
        EXPECT_EQ(made.tickCount, 3600u);
    }

    EXPECT_EQ(withFlagByte(plain, 1).start.cameraOptions, 1);
    EXPECT_EQ(withFlagByte(withFlagByte(plain, 1), 0).start.cameraOptions, 0);
    EXPECT_EQ(withFlagByte(recorded, 0).start.cameraOptions, 1) << "the recording's byte stays";
    EXPECT_EQ(withFlagByte(recorded, 0).start.config, recorded.start.config);

    // Presses, unlike the flag byte, may be added to a recorded race. The new list replaces the
    // old one, so an empty list clears it.
    const RaceSetUp pressed = withRacePresses(recorded, {10, 900});
    EXPECT_EQ(pressed.racePresses, (std::vector<std::uint64_t>{10, 900}));
    EXPECT_EQ(pressed.replay, recorded.replay);
    EXPECT_TRUE(withRacePresses(pressed, {}).racePresses.empty());
}

std::unique_ptr<RaceSession> demoSession(std::int32_t classWord) {
    sim::RaceConfig config = testsupport::defaultTestRaceConfig();
    config.mode = 8;
    config.classWord = classWord;
    auto data = testsupport::makeSimData();
    testsupport::fitBodiesToRace(*data, config);
    auto made = makeRaceSession(config, data, testsupport::makeViewData());
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(made.ok) << made.error;
    return std::move(made.value);
}

TEST(RaceSetUps, DemoTickWithAndWithoutMixer) {
    auto session = demoSession(0);
    // The result's value says whether the demo is over. The tick word is the start word plus the
    // tick number passed in: 4000 + 7 = 4007.
    const auto stepped = runDemoTick(*session, nullptr, 4000, 7, false);
    ASSERT_TRUE(stepped.ok) << stepped.error;
    EXPECT_FALSE(stepped.value);
    EXPECT_EQ(session->ticks(), 1u);
    EXPECT_EQ(session->state().hub[sim::hub::tickWord], 4007u);

    audio::TickMixer mixer{audio::SoundSamples{}};
    ASSERT_TRUE(runDemoTick(*session, &mixer, 4000, 8, false).ok);
    EXPECT_EQ(mixer.ticks(), 1u) << "the tick's sound is mixed at once";
    EXPECT_EQ(session->state().hub[sim::hub::tickWord], 4008u);

    // Skip ends an ordinary demo; the demo run that cannot be skipped goes on.
    EXPECT_TRUE(runDemoTick(*session, &mixer, 4000, 9, true).value);
    auto unskippable = demoSession(1);
    EXPECT_FALSE(runDemoTick(*unskippable, nullptr, 0, 0, true).value);

    // A refused tick is passed on, and nothing is mixed.
    session->state().hub[sim::hub::computerCars] = 15;
    const auto refused = runDemoTick(*session, &mixer, 4000, 10, false);
    // The text counts the session's own steps, three so far, and not the 10 passed in. The mixer's
    // count of 2 shows that the tick with skip was still mixed and the refused one was not.
    EXPECT_EQ(refused.error, "a function refused at tick 3: a ref: names no car of the pool");
    EXPECT_EQ(mixer.ticks(), 2u);
}

} // namespace
} // namespace varnel::host
