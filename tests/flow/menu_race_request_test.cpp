/*
 * Turns sample menu choices into race starts and checks the resulting fields, or the exact error
 * text when a choice is refused. A start is built from three inputs: the choice words, the career
 * record and the car table. The small builders below fill these with acceptable defaults, so a
 * case changes just the words it is about. Two-player races take their own set of words through a
 * separate function, and the one-line race description is compared as plain text. The tests share
 * no mutable state and can run in any order.
 */
#include "flow/menu_race_request.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::host {
namespace {

// A choice from its words: group, time of day, class, round, laps, reverse,
// car, the eighth word, music, mode, record word.
MenuRaceChoice choiceOf(std::uint32_t mode, std::uint32_t group, std::uint32_t timeOfDay, std::uint32_t laps,
                        std::uint32_t classWord = 0, std::uint32_t round = 0, std::uint32_t reverse = 0,
                        std::int32_t music = 3) {
    MenuRaceChoice c;
    // The words are stored in a different order from the parameters: laps comes before class and
    // round in the call but after them here, and mode is tenth. For example choiceOf(0, 5, 1, 4,
    // 2, 3, 1, 0) stores 5, 1, 2, 3, 4, 1, 4, 0, 0, 0, 0. The fixed 4 is the car word, which the
    // description prints, while the car actually raced comes from the career record.
    c.words = {group, timeOfDay, classWord, round, laps, reverse, 4, 0, static_cast<std::uint32_t>(music), mode, 0};
    return c;
}

// Car 0 to 15 are of class 1 variant 2, the others of class 7 variant 9.
MenuCarRows carRows() {
    MenuCarRows rows{};
    // Columns 4 and 5 are the ones expected back as carClass and variant. The split falls on both
    // sides of class 6, where the choice of colours changes.
    for (std::size_t car = 0; car < rows.size(); ++car) {
        rows[car][4] = car < 16 ? 1 : 7;
        rows[car][5] = car < 16 ? 2 : 9;
    }
    return rows;
}

// Stores the car as an unsigned word, so -1 becomes 65535; the refusal text still has to print it
// as -1. Difficulty 1 is within range, and everything else stays zero, so the record holds no best
// times.
career::CareerRecord recordWithCar(std::int16_t car) {
    career::CareerRecord r{};
    r.lastCar = static_cast<std::uint16_t>(car);
    r.difficulty = 1;
    return r;
}

TEST(MenuRaceRequest, ChoicesTheHostCannotStartAreRefusedWithTheirReason) {
    struct Case {
        MenuRaceChoice choice;
        std::int16_t car;
        const char* text;
    };
    // Each case spoils one value of an otherwise acceptable choice, so the expected message can
    // come from one check alone. Lap words are unsigned: 0xFFFFFFFF has to be reported as
    // 4294967295, not -1.
    const std::vector<Case> cases = {
        {choiceOf(7, 2, 0, 3), 0, "the menus chose a race of mode word 7, which is no mode of the game"},
        {choiceOf(8, 2, 0, 3), 0, "the menus chose a race of mode 8, which no runner of the menus starts"},
        {choiceOf(2, 7, 0, 3), 0,
         "the menus chose course group 7 time of day 0: the loader has groups 0 to 6 and three times of day"},
        {choiceOf(2, 2, 3, 3), 0,
         "the menus chose course group 2 time of day 3: the loader has groups 0 to 6 and three times of day"},
        {choiceOf(2, 2, 0, 0), 0, "the menus chose 0 laps"},
        {choiceOf(0, 2, 0, 100), 0, "the menus chose 100 laps"},
        {choiceOf(5, 2, 0, 0xFFFFFFFF), 0, "the menus chose 4294967295 laps"},
        {choiceOf(0, 2, 0, 3, 6, 0), 0,
         "the menus chose a Grand Prix class 6 round 0: the game has classes 0 to 5 and rounds 0 to 3"},
        {choiceOf(0, 2, 0, 3, 1, 4), 0,
         "the menus chose a Grand Prix class 1 round 4: the game has classes 0 to 5 and rounds 0 to 3"},
        {choiceOf(2, 2, 0, 3), -1, "the menus' race: the record's car -1 is no row of the car table"},
        {choiceOf(2, 2, 0, 3), 32, "the menus' race: the record's car 32 is no row of the car table"},
        // A battle royal past the duel's five opponents passes the menus'
        // own checks; the loader's refuses it.
        {choiceOf(1, 2, 0, 3, 5), 0,
         "the menus' race: the duel's opponent word 5 is none of the five the duel screen writes, 0 to 4 (0x27FEC8, "
         "docs/research/q6-modes.md 2)"},
    };
    for (const Case& c : cases) {
        const auto start = raceStartFromMenus(c.choice, recordWithCar(c.car), carRows());
        EXPECT_FALSE(start.ok) << c.text;
        // The whole message is compared, so changing its wording or the numbers it quotes breaks
        // this test.
        EXPECT_EQ(start.error, c.text);
        EXPECT_EQ(start.kind, core::kPlainFailure);
    }
}

TEST(MenuRaceRequest, EachModeTakesItsRowAndTheCourseItMayChoose) {
    struct Case {
        MenuRaceChoice choice;
        std::uint32_t mode, classWord, group, courseSub;
        bool reverse;
        std::uint32_t laps, carCount;
    };
    // Chosen words that a mode does not use must be dropped. The 99 trial chooses group 3, time of
    // day 2, reversed and 0 laps, and gets group 4, time of day 0, forward and 99 laps. The
    // chomper loses its chosen group 6 but keeps its 2 laps.
    const std::vector<Case> cases = {
        // The Duel's class word 4 and above is the battle royal.
        {choiceOf(1, 4, 1, 5, 2, 0, 1), 1, 2, 4, 1, true, 5, 2},
        {choiceOf(1, 4, 1, 5, 4), 1, 4, 4, 1, false, 5, 5},
        {choiceOf(2, 3, 2, 7, 5, 0, 1), 2, 0, 3, 2, true, 7, 1},
        // Free run and the 99 trial take the row's laps, 0 chosen or not;
        // the 99 trial and the chomper the row's course, never reversed.
        {choiceOf(3, 1, 1, 0, 0, 0, 1), 3, 0, 1, 1, true, 3, 1},
        {choiceOf(4, 3, 2, 0, 2, 0, 1), 4, 4, 0, 0, false, 99, 14},
        {choiceOf(5, 6, 2, 2, 0, 0, 1), 5, 4, 2, 0, false, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describeRace(c.choice));
        const auto made = raceStartFromMenus(c.choice, recordWithCar(3), carRows());
        ASSERT_TRUE(made.ok) << made.error;
        const RaceStart& s = made.value;
        EXPECT_EQ(s.selection.mode, c.mode);
        EXPECT_EQ(s.config.mode, c.mode);
        EXPECT_EQ(s.selection.classWord, c.classWord);
        EXPECT_EQ(s.selection.group, c.group);
        // The surface follows the group finally raced, not the one chosen: 4 for the 99 trial,
        // although its choice says 3.
        EXPECT_EQ(s.config.surfaceWord, c.group);
        EXPECT_EQ(s.selection.courseSub, c.courseSub);
        EXPECT_EQ(s.selection.reverse, c.reverse);
        EXPECT_EQ(s.config.lapThreshold, c.laps);
        EXPECT_EQ(s.selection.carCount, c.carCount);
        EXPECT_EQ(s.config.trackChoice, 3u);
    }
}

TEST(MenuRaceRequest, TheGrandPrixTakesItsClassRoundAndBestTimes) {
    struct Case {
        std::uint32_t grandClass, round, group;
        std::uint32_t checkpoint, ramp, bestLap;
    };
    // Group 5 appears twice to show the change of source: class 0 round 3 expects 132765, class 2
    // round 0 expects 121765. Class 4 ramps in round 0 already, so the ramp does not depend on the
    // last round alone.
    const Case cases[] = {
        {0, 1, 2, 0, 0, 78765},  // class 0: the round's time
        {0, 3, 5, 0, 1, 132765}, // the last round ramps
        {2, 0, 5, 1, 0, 121765}, // any other class: the course group's time
        {4, 0, 6, 0, 1, 34765},  {5, 3, 0, 0, 1, 65765},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "class " << c.grandClass << " round " << c.round);
        const auto made =
            raceStartFromMenus(choiceOf(0, c.group, 2, 4, c.grandClass, c.round, 1), recordWithCar(3), carRows());
        ASSERT_TRUE(made.ok) << made.error;
        const RaceStart& s = made.value;
        EXPECT_EQ(s.selection.menuClass, c.grandClass);
        EXPECT_EQ(s.selection.menuRound, c.round);
        EXPECT_EQ(s.selection.classWord, c.grandClass);
        EXPECT_EQ(s.selection.courseSub, 2u);
        EXPECT_TRUE(s.selection.reverse);
        EXPECT_EQ(s.config.lapThreshold, 4u);
        EXPECT_EQ(s.config.checkpointRace, c.checkpoint);
        EXPECT_EQ(s.config.rampWord, c.ramp);
        EXPECT_EQ(s.config.bestLap, c.bestLap);
        // The record is empty, so the three section times stay at the largest signed 32-bit value.
        EXPECT_EQ(s.config.bestSections, (std::array<std::uint32_t, 3>{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}));
    }
}

TEST(MenuRaceRequest, TheCareerGivesDifficultyBestTimesAndThePlayersCar) {
    const MenuRaceChoice attack = choiceOf(2, 2, 0, 3, 0, 0, 0, -1);
    // The record's difficulty is a signed byte clamped to 0 to 2: -3 gives 0, 1 stays 1 and 9
    // gives 2.
    for (const auto& [byte, difficulty] : {std::pair<std::int8_t, std::uint32_t>{-3, 0}, {1, 1}, {9, 2}}) {
        career::CareerRecord r = recordWithCar(3);
        r.difficulty = byte;
        const auto made = raceStartFromMenus(attack, r, carRows());
        ASSERT_TRUE(made.ok) << made.error;
        // The cast to int makes a failure print a number; a signed byte would be streamed as a
        // character.
        EXPECT_EQ(made.value.selection.difficulty, difficulty) << int(byte);
        EXPECT_EQ(made.value.config.difficulty, difficulty) << int(byte);
    }

    // The record word picks the block: block 1's time and sections replace
    // the defaults; block 0 holds none and the defaults stay.
    career::CareerRecord r = recordWithCar(3);
    // Index 2 here and in the next line matches the course group chosen by attack. The sections
    // add up to the time: 17000 + 16000 + 18000 = 51000.
    r.blocks[1].recordTables[0][2][0].time = 51000;
    r.blocks[1].courseTriples[2] = {17000, 16000, 18000};
    MenuRaceChoice inBlock = attack;
    inBlock.words[10] = 1;
    const auto best = raceStartFromMenus(inBlock, r, carRows());
    ASSERT_TRUE(best.ok) << best.error;
    EXPECT_EQ(best.value.config.bestLap, 51000u);
    EXPECT_EQ(best.value.config.bestSections, (std::array<std::uint32_t, 3>{17000, 16000, 18000}));
    // Block 1 is still filled, but attack's record word is 0, so its times must not leak in. The
    // default sections also add up to the default lap: 17733 + 19222 + 17810 = 54765.
    const auto fallback = raceStartFromMenus(attack, r, carRows());
    EXPECT_EQ(fallback.value.config.bestLap, 54765u);
    EXPECT_EQ(fallback.value.config.bestSections, (std::array<std::uint32_t, 3>{17733, 19222, 17810}));
    EXPECT_EQ(fallback.value.config.trackChoice, 0xFFFFFFFFu) << "music word -1: no track";

    // A car of a class below 6 takes the record's body, parts and colour set
    // (the choice taken modulo 3); a class of 6 or more the game's colours.
    r.miscA = 0xFF;
    r.colourMode = 2;
    r.miscB = 0xFE;
    // 4 modulo 3 is 1, which is why colour set 1 is the one filled next.
    r.colourSet = 4;
    r.colourSets[1] = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
    const PlayerCarChoice own = raceStartFromMenus(attack, r, carRows()).value.players[0];
    EXPECT_EQ(own.carClass, 1u);
    EXPECT_EQ(own.variant, 2u);
    EXPECT_EQ(own.manual, 0xFFFFFFFFu);
    EXPECT_EQ(own.bodyVariant, 2u);
    EXPECT_EQ(own.partSet, 0xFFFFFFFEu);
    EXPECT_EQ(own.colour, 0xFFFFFFFFu);
    EXPECT_EQ(own.ownColours,
              (std::array<std::array<std::uint32_t, 3>, 4>{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}}));
    // Just the car changes, to a row of class 7. The record still holds its body and colours, so
    // the values below prove they are ignored for such a class.
    r.lastCar = 20;
    const PlayerCarChoice game = raceStartFromMenus(attack, r, carRows()).value.players[0];
    EXPECT_EQ(game.carClass, 7u);
    EXPECT_EQ(game.variant, 9u);
    EXPECT_EQ(game.colour, 0u);
    EXPECT_EQ(game.bodyVariant, 0u);
    EXPECT_EQ(game.ownColours, defaultRaceConfig().players[0].ownColours) << "the default's colours stay";
}

TEST(MenuRaceRequest, ANameWithoutARowIsRefused) {
    // The error quotes the name as it was passed, while the row lookup reports a missing name as
    // an empty optional.
    EXPECT_EQ(raceStartForModeName("Duel", CourseChoice{}, false, false).error,
              "the host has no race of the mode \"Duel\"");
    EXPECT_FALSE(raceModeRowNamed("time").has_value());
    EXPECT_EQ(raceModeRowNamed("chomper")->mode, 5u);
}

TEST(MenuRaceRequest, TheVsMenusRaceTakesBothPlayersCars) {
    VsRaceWords vs;
    vs.classWord = 1;
    vs.reverse = 1;
    vs.group = 3;
    vs.timeOfDay = 2;
    vs.rubberBand = 1;
    vs.laps = 5;
    vs.computerCars = 1;
    // The values differ by player and by field, so a mix-up of either shows in the checks below.
    for (std::uint32_t p = 0; p < 2; ++p) {
        vs.players[p] = {10 + p, 20 + p, p, 30 + p, 40 + p, 50 + p, 60 + p, 99, {}};
        for (std::uint32_t k = 0; k < 12; ++k) vs.players[p].colours[k] = 100 * (p + 1) + k;
    }
    career::CareerRecord r{};
    r.difficulty = 5;
    const auto made = twoPlayerRaceStart(vs, r, -1);
    ASSERT_TRUE(made.ok) << made.error;
    const RaceStart& s = made.value;
    EXPECT_EQ(s.selection.carCount, 6u) << "with computer cars";
    EXPECT_EQ(s.selection.playerCount, 2u);
    EXPECT_EQ(s.selection.group, 3u);
    EXPECT_EQ(s.selection.courseSub, 2u);
    EXPECT_TRUE(s.selection.reverse);
    EXPECT_EQ(s.config.lapThreshold, 5u);
    EXPECT_EQ(s.config.rubberBandSwitch, 1u);
    // The record's difficulty 5 is clamped to 2, as for the single-player start.
    EXPECT_EQ(s.config.difficulty, 2u);
    EXPECT_EQ(s.config.trackChoice, 0xFFFFFFFFu);
    EXPECT_EQ(s.players[1].carClass, 11u);
    EXPECT_EQ(s.players[1].manual, 1u);
    EXPECT_EQ(s.players[1].number, 61u);
    // Twelve colour words become four rows of three: row 3, column 2 is word 3 * 3 + 2 = 11, and
    // player 1 counts from 200, giving 211.
    EXPECT_EQ(s.players[1].ownColours[3][2], 211u);
    EXPECT_EQ(s.players[0].ownColours[0][0], 100u);
    vs.computerCars = 0;
    EXPECT_EQ(twoPlayerRaceStart(vs, r, 0).value.selection.carCount, 2u);

    vs.laps = 0;
    EXPECT_EQ(twoPlayerRaceStart(vs, r, 0).error, "the VS menu chose 0 laps");
    // Laps must be valid again, or the lap error would hide the course group's.
    vs.laps = 3;
    vs.group = 7;
    EXPECT_EQ(twoPlayerRaceStart(vs, r, 0).error, "the VS menu chose course group 7 time of day 2");
}

TEST(MenuRaceRequest, TheDescriptionNamesTheRace) {
    struct Case {
        MenuRaceChoice choice;
        const char* text;
    };
    // Times of day 0, 1 and 2 read day, evening and night. Music 0 is a real track and just -1
    // means none. A mode without a name, such as 11, is still described, as plain "mode", so the
    // text can be made for choices that are refused.
    const Case cases[] = {
        {choiceOf(2, 2, 0, 3, 0, 0, 0, -1), "Time Attack, course group 2 day, 3 laps, car 4, no music track"},
        {choiceOf(0, 5, 1, 4, 2, 3, 1, 0),
         "Grand Prix class 2 round 3, course group 5 evening, 4 laps, reversed, car 4, music track 0"},
        {choiceOf(1, 4, 9, 2, 3), "Duel opponent 3, course group 4 night, 2 laps, car 4, music track 3"},
        {choiceOf(6, 0, 2, 1), "VS, course group 0 night, 1 laps, car 4, music track 3"},
        {choiceOf(11, 0, 0, 1), "mode, course group 0 day, 1 laps, car 4, music track 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(describeRace(c.choice), c.text);
}

} // namespace
} // namespace varnel::host
