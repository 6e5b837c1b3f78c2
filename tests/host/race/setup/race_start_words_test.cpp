/*
 * Pins the start words of a race to literal values: best laps, default controllers, and the
 * default, two-player, demo and mode-table races. Expected races grow from RaceStart{}, so a word
 * the test leaves out must keep its initial value. The mode tests tell two builders apart:
 * raceSetupForMode fits a request to what the row allows, while raceStartForRow takes the chosen
 * course as given.
 */
#include "host/race/setup/race_start_words.hpp"

#include "replay/controls_block.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::host {
namespace {

TEST(RaceStartWords, BestLapTable) {
    RaceSelection selection{};
    EXPECT_EQ(bestLapFor(selection), 59765u);
    const std::uint32_t rounds[] = {59765, 78765, 86765, 132765, 0};
    for (std::uint32_t round = 0; round < 5; ++round) {
        // The first four passes ask for their own index; the fifth asks for menuRound 7, a round
        // without a best lap, which answers 0.
        selection.menuRound = round == 4 ? 7 : round;
        EXPECT_EQ(bestLapFor(selection), rounds[round]) << round;
    }
    // menuRound is still 7 from the last pass, and class 0 has just answered 0 for it, so 56765
    // shows that the class counts too.
    selection.menuClass = 1;
    EXPECT_EQ(bestLapFor(selection), 56765u);
    EXPECT_EQ(defaultRaceConfig().config.bestLap, 59765u);
    EXPECT_EQ(twoPlayerRaceConfig().config.bestLap, 0u);
    EXPECT_EQ(twoPlayerRaceConfig().players[1].number, 8u);
    EXPECT_EQ(twoPlayerRaceConfig().players[1].colour, defaultRaceConfig().players[0].colour);
}

TEST(RaceStartWords, DefaultControls) {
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
    EXPECT_EQ(sim::controllerSetUpOf(bytes), controls[0]);
    // Of the values tried, vibration is on for 1 alone: 0, 2 and 255 all set vibrationOff, so a
    // plain non-zero test in defaultControls would break this.
    for (std::uint8_t flag : {0, 2, 255}) EXPECT_EQ(defaultControls(flag)[1].vibrationOff, 1u) << int(flag);
    EXPECT_EQ(defaultControls(), defaultControls(0));
}

TEST(RaceStartWords, DefaultAndTwoPlayerRaceWords) {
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

    expected.selection.mode = 6;
    expected.config.mode = 6;
    expected.selection.carCount = 2;
    expected.config.carCount = 2;
    expected.selection.playerCount = 2;
    expected.selection.computerCars = 0;
    // The copy comes before the number and the colours are set, as it would overwrite them; the
    // rest of the second player's choice equals the first's.
    expected.players[1] = expected.players[0];
    expected.players[1].number = 8;
    expected.players[1].ownColours = {{{40, 90, 210}, {235, 235, 235}, {24, 24, 28}, {24, 24, 28}}};
    expected.config.bestLap = 0;
    EXPECT_EQ(twoPlayerRaceConfig(), expected);
}

TEST(RaceStartWords, DemoRaceWords) {
    // Traced through: 2 becomes the group and the surface word, 5 the track choice, 12 the car
    // counts and 4000 the frame word start, while 77 shows up in no word set below.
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
    expected.selection.computerCars = 12;
    expected.config.carCount = 12;
    expected.selection.classWord = 1;
    expected.config.classWord = 1;
    expected.config.trackChoice = 5;
    expected.config.libraryRandom = 1;
    // Only the low 16 bits of 0x12345678 are kept.
    expected.seed = 0x5678;
    expected.frameWordStart = 4000;
    EXPECT_EQ(start, expected);
    // `expected` sets neither these nor the volume steps, so the equality above means RaceStart{}
    // itself starts with them. 2147483647 is the largest signed 32-bit value, and a session holds
    // the sections as signed words.
    EXPECT_EQ(start.config.bestSections, (std::array<std::uint32_t, 3>{2147483647, 2147483647, 2147483647}));
    EXPECT_EQ(start.volumeSteps, (std::array<std::uint8_t, 3>{13, 13, 13}));
    EXPECT_EQ(start.config.lapThreshold, 0u) << "words the entry does not name stay 0";
    EXPECT_EQ(start.players[0], PlayerCarChoice{});
}

TEST(RaceStartWords, RaceControlsReplaceBothVibrationWords) {
    // Byte k of record p is k + 9p + 2: record 0 runs from 2 to 65, record 1 from 11 to 74. No
    // offset holds the same byte in both, so swapped records would show.
    std::array<SetUpRecordBytes, 2> records{};
    for (std::size_t p = 0; p < 2; ++p)
        for (std::size_t k = 0; k < 64; ++k) records[p][k] = static_cast<std::uint8_t>(k + 9 * p + 2);
    const std::vector<std::uint8_t> block = controlsBlockOf(records);
    const auto fromBlock = controlsBlockFrom(block);
    ASSERT_TRUE(fromBlock.has_value());
    for (std::uint8_t vibration : {0, 1, 2}) {
        const auto setUps = raceControls(vibration, &block);
        for (std::size_t p = 0; p < 2; ++p) {
            EXPECT_EQ(setUps[p].vibrationOff, vibration == 1 ? 0u : 1u) << int(vibration);
            // Only vibrationOff is taken from the result, so the rest must be the block's; the
            // block's own vibration word gives way to the argument.
            sim::ControllerSetUp expected = (*fromBlock)[p];
            expected.vibrationOff = setUps[p].vibrationOff;
            EXPECT_EQ(setUps[p], expected);
        }
    }
    // No block, or one that is not a controls block: the defaults.
    EXPECT_EQ(raceControls(1, nullptr), defaultControls(1));
    EXPECT_EQ(raceControls(0, nullptr), defaultControls(0));
    // A block that cannot be read is no error: it is passed over like a null one, and the
    // vibration argument still counts.
    const std::vector<std::uint8_t> shortBlock(183, 0xEE);
    EXPECT_EQ(raceControls(1, &shortBlock), defaultControls(1));
}

TEST(RaceModeWords, TheRowsBecomeRaceStartWords) {
    const auto row = [](const char* name) { return raceModeTable()[*raceModeIndex(name)]; };
    struct Case {
        const char* row;
        bool reverse;
        std::int32_t timeOfDay;
        std::int32_t laps;
        std::uint32_t courseSub;
        bool reversed;
        std::uint32_t lapCount;
        std::uint32_t bestLap;
        std::uint32_t firstSection;
    };
    // A grand-prix request is limited to a range: time of day 7 becomes 2 and -1 becomes 0, 0 laps
    // become 1 and 12 become 9. The oval keeps its own course: reverse is dropped, time 2 becomes
    // 1 and 5 laps become 3. A free run has 3 laps whether 9 or 1 are asked for.
    const Case cases[] = {
        {"grand-prix", false, 7, 0, 2, false, 1, 59765, 0x7FFFFFFF},
        {"grand-prix", true, -1, 12, 0, true, 9, 59765, 0x7FFFFFFF},
        {"oval", true, 2, 5, 1, false, 3, 59765, 0x7FFFFFFF},
        {"free-run", false, 0, 9, 0, false, 3, 54765, 0x7FFFFFFF},
        {"free-run", true, 0, 1, 0, true, 3, 0, 0x7FFFFFFF},
        {"trial-99", false, 0, 3, 0, false, 99, 599999, 0x7FFFFFFF},
        {"time-attack", true, 1, 2, 1, true, 2, 55765, 19188},
        {"time-attack", false, 1, 2, 1, false, 2, 54765, 17733},
        {"two-players", false, 0, 3, 0, false, 3, 54765, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const RaceModeRow& r = row(c.row);
        const RaceStart words = raceSetupForMode(r, c.reverse, c.timeOfDay, c.laps);
        EXPECT_EQ(words.selection.mode, r.mode);
        EXPECT_EQ(words.config.mode, r.mode);
        EXPECT_EQ(words.selection.courseSub, c.courseSub);
        EXPECT_EQ(words.config.courseSub, c.courseSub);
        EXPECT_EQ(words.selection.reverse, c.reversed);
        EXPECT_EQ(words.config.reverse, c.reversed ? 1u : 0u);
        EXPECT_EQ(words.config.lapThreshold, c.lapCount);
        EXPECT_EQ(words.config.surfaceWord, r.group);
        EXPECT_EQ(words.selection.carCount, r.carCount);
        EXPECT_EQ(words.config.carCount, r.carCount);
        EXPECT_EQ(words.selection.computerCars, r.computerCars);
        EXPECT_EQ(words.selection.playerCount, r.playerCount);
        EXPECT_EQ(words.config.checkpointRace, r.checkpointRace != 0 ? 1u : 0u);
        EXPECT_EQ(words.config.bestLap, c.bestLap);
        EXPECT_EQ(words.config.bestSections[0], c.firstSection);
        EXPECT_EQ(words.players[1].number, r.mode == 6 ? 8u : 0u) << "the two-player rows start from their own default";
    }
}

// The menus' course is taken as chosen: a row that allows neither reverse
// nor the time of day still gets the chosen ones, and 0 laps stay 0.
TEST(RaceModeWords, TheMenusCourseIsTakenAsChosen) {
    const RaceModeRow& trial = raceModeTable()[*raceModeIndex("trial-99")];
    const RaceStart words = raceStartForRow(trial, CourseChoice{7, 5, 2, true, 0});
    EXPECT_EQ(words.selection.classWord, 7u);
    EXPECT_EQ(words.config.classWord, 7u);
    EXPECT_EQ(words.selection.group, 5u);
    EXPECT_EQ(words.config.surfaceWord, 5u);
    EXPECT_EQ(words.selection.courseSub, 2u);
    EXPECT_EQ(words.config.courseSub, 2u);
    EXPECT_TRUE(words.selection.reverse);
    EXPECT_EQ(words.config.reverse, 1u);
    EXPECT_EQ(words.config.lapThreshold, 0u);
    EXPECT_EQ(words.config.checkpointRace, 1u);
    EXPECT_EQ(words.selection.carCount, 14u);

    // The best times follow the chosen course, not the row's.
    const RaceModeRow& attack = raceModeTable()[*raceModeIndex("time-attack")];
    // Group 3 has no best lap here, while group 2 in reverse gives the same 55765 as the
    // time-attack case above, though the course sub is 0 instead of 1.
    EXPECT_EQ(raceStartForRow(attack, CourseChoice{0, 3, 0, false, 2}).config.bestLap, 0u);
    const RaceStart onTwo = raceStartForRow(attack, CourseChoice{0, 2, 0, true, 2});
    EXPECT_EQ(onTwo.config.bestLap, 55765u);
    EXPECT_EQ(onTwo.config.bestSections, (std::array<std::uint32_t, 3>{19188, 18905, 17672}));

    // A row's own course through both builders gives the same words.
    for (const RaceModeRow& row : raceModeTable()) {
        SCOPED_TRACE(row.name);
        // raceSetupForMode is asked for reverse and time of day 1 on every row, so the choice must
        // hold what each row makes of that: 1 or its own course sub, and reverse only where
        // allowed. Both builders get lapsMax.
        const std::uint32_t sub = row.timeOfDayAllowed ? 1 : row.courseSub;
        EXPECT_EQ(raceStartForRow(row, CourseChoice{row.classWord, row.group, sub, row.reverseAllowed, row.lapsMax}),
                  raceSetupForMode(row, true, 1, row.lapsMax));
    }
}

} // namespace
} // namespace varnel::host
