// The renderer's course assets: each car's paint from the line-up and the
// players' own colours, and the course view read and checked against the
// game's reflection modes.
#include "load/renderer_assets.hpp"

#include "load/race_words_check.hpp"
#include "load/view_reads.hpp"

#include "support/car_builders.hpp"
#include "support/course_view_disc.hpp"
#include "support/default_race_words.hpp"
#include "support/gs_emit.hpp"
#include "support/race_builders.hpp"
#include "support/synthetic_disc.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace varnel::load {
namespace {

// Two players, the first in its own colours, the second with colour entry 3.
host::RaceStart twoPlayers() {
    // The own colours are numbered so that a mixed-up index shows: the first player's colour 2,
    // channel 1 is 10 * 2 + 1 = 21. The second player's channels are 200 to 202 in all four
    // colours, so they would stand out if they reached a car that wears a colour entry.
    host::RaceStart words;
    words.selection.carCount = 3;
    words.selection.playerCount = 2;
    words.selection.computerCars = 1;
    for (std::uint32_t c = 0; c < 4; ++c)
        for (std::uint32_t k = 0; k < 3; ++k) {
            words.players[0].ownColours[c][k] = 10 * c + k;
            words.players[1].ownColours[c][k] = 200 + k;
        }
    return words;
}

// In each entry the first two values are the model and variant, the fourth is the number and the
// fifth the colour; the tests here don't look at the third. A colour of -1 asks for the player's
// own colours, and a number of -1 means the car has none.
LineUp twoPlayersLineUp() {
    LineUp lineUp{};
    lineUp[0] = {4, 1, 7, 12, -1};
    lineUp[1] = {5, 2, 0, 0, 3};
    lineUp[2] = {6, 0, 0, -1, 9};
    lineUp[3] = {8, 0, 0, 3, 2}; // past the race's cars
    return lineUp;
}

TEST(CarPaints, EachCarInLineUpOrderWithOwnColoursOnlyWhereItsColourIsNegative) {
    const auto paints = carPaints(twoPlayers(), twoPlayersLineUp());
    ASSERT_TRUE(paints.ok) << paints.error;
    // The race's car count sets the length, so the line-up's fourth entry gets no paint although
    // it is filled in.
    ASSERT_EQ(paints.value.size(), 3u);
    const assets::LineUpEntry& own = paints.value[0];
    EXPECT_EQ((std::array{own.model, own.variant, own.colour}), (std::array{4, 1, -1}));
    EXPECT_EQ(own.ownColours.colours,
              (std::array<std::array<std::uint8_t, 3>, 4>{{{0, 1, 2}, {10, 11, 12}, {20, 21, 22}, {30, 31, 32}}}));
    EXPECT_TRUE(own.hasNumber);
    EXPECT_EQ(own.number, 12u);
    const assets::LineUpEntry& entry = paints.value[1];
    EXPECT_EQ((std::array{entry.model, entry.variant, entry.colour}), (std::array{5, 2, 3}));
    // The second player's 200 to 202 must not leak in here: with colour entry 3 the paint keeps
    // the default own colours.
    EXPECT_EQ(entry.ownColours.colours, assets::CarColours{}.colours) << "a colour entry takes no own colours";
    EXPECT_TRUE(entry.hasNumber) << "number 0 is a number";
    EXPECT_EQ(entry.number, 0u);
    EXPECT_FALSE(paints.value[2].hasNumber) << "number -1 is none";

    host::RaceStart none = twoPlayers();
    // Only the car count is cleared. The two players and one computer car stay in the words, and
    // the result is still an empty list and a success.
    none.selection.carCount = 0;
    const auto empty = carPaints(none, twoPlayersLineUp());
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_TRUE(empty.value.empty());
}

TEST(CarPaints, AComputerCarWithoutColourOrAChannelBeyondAByteFails) {
    struct Case {
        const char* name;
        void (*change)(host::RaceStart&, LineUp&);
        const char* text;
    };
    // Each case breaks one thing in a race that otherwise passes, and the text must name the car,
    // or the player, colour and channel, that is at fault.
    const Case cases[] = {
        {"place 1 of one player",
         [](host::RaceStart& w, LineUp& l) {
             // With one player, place 1 belongs to a computer car. The same colour of -1 that is
             // allowed for a second player is now refused, because a computer car has no own
             // colours to fall back on.
             w.selection.playerCount = 1;
             w.selection.computerCars = 2;
             l[1].colour = -1;
         },
         "car 1 is a computer car with no colour entry"},
        {"a computer car", [](host::RaceStart&, LineUp& l) { l[2].colour = -5; },
         "car 2 is a computer car with no colour entry"},
        {"colour 2 channel 1 at 300", [](host::RaceStart& w, LineUp&) { w.players[0].ownColours[2][1] = 300; },
         "player 0's own colour 2 has the channel 1 at 300, not a byte"},
        {"the second player at -1",
         [](host::RaceStart& w, LineUp& l) {
             l[1].colour = -1;
             // The largest unsigned word is shown as -1 in the text, so the range test can't let
             // it through by cutting it down to the byte 255.
             w.players[1].ownColours[3][2] = 0xFFFFFFFFu;
         },
         "player 1's own colour 3 has the channel 2 at -1, not a byte"},
        {"256", [](host::RaceStart& w, LineUp&) { w.players[0].ownColours[0][0] = 256; },
         "player 0's own colour 0 has the channel 0 at 256, not a byte"},
    };
    for (const Case& c : cases) {
        // Both inputs are built anew for each case, because the change function may edit either
        // one.
        host::RaceStart words = twoPlayers();
        LineUp lineUp = twoPlayersLineUp();
        c.change(words, lineUp);
        const auto paints = carPaints(words, lineUp);
        ASSERT_FALSE(paints.ok) << c.name;
        EXPECT_EQ(paints.error, c.text);
    }
    // A player's colour of 255 is a byte, and a second player's own colours
    // are not looked at while it wears a colour entry.
    host::RaceStart words = twoPlayers();
    words.players[0].ownColours[1][2] = 255;
    // 999 would fail as a channel, but the second car has colour entry 3, so the own colours of
    // its player are never range-checked.
    words.players[1].ownColours[0][0] = 999;
    EXPECT_TRUE(carPaints(words, twoPlayersLineUp()).ok);
}

// The synthetic cars and the course view of group 2's course 5, with
// reflection tables where group 2's rows hold the chosen mode.
class CourseDisc : public ::testing::Test {
protected:
    // Where the reflection rows are put in the disc's executable image; the tables made below
    // point at this address or just past it.
    static constexpr std::uint32_t kRows = 0x334000;

    // Builds the disc in memory, writes it to the folder and opens it as a game. Changes to the
    // disc have to come before writeFolder, since the game is opened from the written folder. The
    // ASSERT inside only leaves this function, so game stays null if the opening fails.
    void make(std::uint32_t groupTwoMode, bool modeThreePicture) {
        test::cars::putSyntheticCars(disc);
        test::courseview::putCourseViewFiles(disc, 2, 5);
        test::courseview::putCourseAndPack(disc, 2, 5);
        const test::race::ReflectionRowWords rows[] = {
            {0.0f, 10.0f, 0}, {10.0f, 4000.0f, 1}, {0.0f, 20.0f, groupTwoMode}, {20.0f, 4000.0f, 2}};
        test::race::putReflectionRows(disc, kRows, rows);
        std::array<std::uint32_t, 8> tables{};
        tables.fill(kRows);
        // A row is three words, 12 bytes, so 24 bytes on is the third row. Group 2's table
        // therefore starts at the row holding groupTwoMode, while the other seven tables start at
        // the first row and its mode 0.
        tables[2] = kRows + 24;
        test::race::putReflectionTables(disc, tables);
        if (!modeThreePicture) {
            // Half of the mode-3 strips' rows: the file holds no mode-3 picture.
            namespace emit = test::gs;
            auto gif = emit::imageTransfer(0x1080, 4, emit::kPSMT4HL, 0, 0, 256, 128,
                                           std::vector<std::uint32_t>(256 * 128, 2));
            auto palette = emit::paletteTransfer(0x2399, std::vector<std::uint32_t>(16, 0x80402010));
            gif.insert(gif.end(), palette.begin(), palette.end());
            // Replaces the reflection entry with a bundle whose single chain uploads the short
            // picture and then its palette.
            disc.setEntry(disc.row().reflectionBaseEntry, test::cars::bundleOf({test::cars::carChain(gif)}));
        }
        disc.writeFolder(dir / "disc");
        auto opened = openDiscGame(dir / "disc", {});
        ASSERT_TRUE(opened.ok) << opened.error;
        game = std::move(opened.value);
    }

    // Members are destroyed in reverse order, so the folder outlives the game that was opened from
    // it.
    test::TempDir dir;
    test::SyntheticDisc disc;
    std::unique_ptr<DiscGame> game;
};

TEST_F(CourseDisc, ARaceWithoutCarsStillReadsTheView) {
    make(0, true);
    host::RaceStart words = test::defaultRaceWords();
    words.selection.carCount = 0;
    // The empty line-up does no harm, as a car count of 0 means no entry is read for a paint. The
    // last argument is the number of threads.
    const auto view = rendererAssets(*game, words, LineUp{}, 2);
    ASSERT_TRUE(view.ok) << view.error;
    EXPECT_EQ(view.value.course.blocks.size(), 2u);
    EXPECT_TRUE(view.value.cars.cars.empty());
    EXPECT_TRUE(view.value.mode3StripsWritten);
}

TEST_F(CourseDisc, AModeThreeRowWithoutItsPictureFailsOnceTheViewIsRead) {
    // Group 2's first row asks for mode 3 while the picture is too short, which is the one pairing
    // the check has to refuse.
    make(3, false);
    host::RaceStart words = test::defaultRaceWords();
    words.selection.carCount = 2;
    words.selection.computerCars = 1;
    LineUp lineUp{};
    // One player and one computer car, both with a colour entry of 0 or more, so carPaints
    // succeeds and the failure can only come from later on.
    lineUp[0] = {1, 0, 0, 4, 1};
    lineUp[1] = {2, 0, 0, -1, 2};
    // The view itself reads: only the check refuses it.
    auto modes = readReflectionModes(game->image, disc.row());
    ASSERT_TRUE(modes.ok) << modes.error;
    const auto paints = carPaints(words, lineUp);
    ASSERT_TRUE(paints.ok) << paints.error;
    const auto read = assets::readCourseView(*game->files, game->image, 5, 2, paints.value, 2, {});
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_FALSE(read.value.mode3StripsWritten);

    const auto view = rendererAssets(*game, words, lineUp, 2);
    ASSERT_FALSE(view.ok);
    // The expected text is made by calling the check itself with the modes read above, group 2 and
    // no strips written. This shows that rendererAssets hands the check's text on unchanged; the
    // next line pins the wording. Row 2 there is the row's index in the array that make writes.
    EXPECT_EQ(view.error, checkModeThreeRows(modes.value, 2, false).error);
    EXPECT_NE(view.error.find("group 2's reflection table has a mode 3 row (row 2)"), std::string::npos) << view.error;
}

TEST_F(CourseDisc, TheStepsBeforeTheViewPassTheirTextsUp) {
    // This disc gives a view that loads, so each failure below comes from the one word changed.
    // Group 9 is stopped by the words check, and course 7 by the lookup of its entry, and both
    // texts must arrive without a prefix.
    make(0, true);
    host::RaceStart words = test::defaultRaceWords();
    words.selection.group = 9;
    EXPECT_EQ(rendererAssets(*game, words, LineUp{}, 2).error, checkRaceWords(words).error);
    words = test::defaultRaceWords();
    words.selection.courseSub = 7;
    EXPECT_EQ(rendererAssets(*game, words, LineUp{}, 2).error, assets::courseEntryOf(disc.row(), 2, 7).error);
}

} // namespace
} // namespace varnel::load
