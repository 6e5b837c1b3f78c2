// The loader's small operations: each names its step, or passes its
// reader's text up as it is.
#include "load/game_operations.hpp"

#include "load/run_assembly.hpp"
#include "support/synthetic_disc.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel::load {
namespace {

// A disc whose executable and archive hold nothing the screens need.
class EmptyDisc : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests may dereference game
    // without a check of their own.
    void SetUp() override {
        disc.writeFolder(dir / "disc");
        auto opened = openDiscGame(dir / "disc", {});
        ASSERT_TRUE(opened.ok) << opened.error;
        game = std::move(opened.value);
    }

    // Members are destroyed in reverse order, so the game goes before the folder it was opened
    // from.
    test::TempDir dir;
    test::SyntheticDisc disc;
    std::unique_ptr<DiscGame> game;
};

TEST_F(EmptyDisc, EachOperationNamesItsStepOrPassesTheReaderOn) {
    const assets::ReleaseRow& row = *game->files->release;

    const auto logoRead = logo(*game);
    ASSERT_FALSE(logoRead.ok);
    EXPECT_EQ(logoRead.error, "the logo's file: " + assets::readLogoFile(*game->files).error);

    // The title's words read (all zero delays grow by nothing); its pictures
    // fail with their own text and no prefix.
    ASSERT_TRUE(assets::readTitleSpriteDelays(game->image, row).ok);
    const auto titleRead = title(*game);
    ASSERT_FALSE(titleRead.ok);
    EXPECT_EQ(titleRead.error, assets::readTitlePictures(game->image, row).error);
    // Searching back from position 0 can match at the start alone, so npos means the text does not
    // begin with the prefix.
    EXPECT_EQ(titleRead.error.rfind("the title's words", 0), std::string::npos);

    const auto screen = loadingScreen(*game);
    const auto direct = assets::readLoadingScreen(game->image, row);
    // Success is not assumed here: the operation must give the reader's own result and text,
    // whichever way the read goes.
    EXPECT_EQ(screen.ok, direct.ok);
    EXPECT_EQ(screen.error, direct.error);
}

TEST_F(EmptyDisc, TheSoundTablesAreTheReadersWithTheStepsPrefix) {
    const host::RaceStart words;
    const LineUp lineUp{};
    const auto tables = assembleCarSound(*game, words, lineUp);
    ASSERT_FALSE(tables.ok);
    // The records are built apart and must succeed, which places the failure above in the tables
    // step that follows them.
    const auto records = buildCarsSoundRecords(words, lineUp);
    ASSERT_TRUE(records.ok) << records.error;
    const auto direct = soundTables(*game, soundTablesQuery(words, records.value));
    ASSERT_FALSE(direct.ok);
    EXPECT_EQ(tables.error, "the sound tables: " + direct.error);
}

TEST(GameOperations, ANegativeGroupFailsBeforeTheHudIsRead) {
    // No game files at all: the operation must not touch them.
    DiscGame game(nullptr, assets::ExecutableImage{});
    host::RaceStart words;
    // The word is unsigned, and all bits set is -1 as a signed 32-bit number, which is how the
    // message shows it.
    words.selection.group = 0xFFFFFFFFu;
    const auto hud = hudArt(game, words, 0);
    ASSERT_FALSE(hud.ok);
    EXPECT_EQ(hud.error, "the race's group is -1");
}

TEST(GameOperations, TheCarSoundRecordsTextPassesUpUnchanged) {
    DiscGame game(nullptr, assets::ExecutableImage{});
    host::RaceStart words;
    // A player count of 3 fails the records step, whose text already carries its own prefix; no
    // second one may be put before it.
    words.selection.playerCount = 3;
    const auto tables = assembleCarSound(game, words, LineUp{});
    ASSERT_FALSE(tables.ok);
    EXPECT_EQ(tables.error, buildCarsSoundRecords(words, LineUp{}).error);
    EXPECT_EQ(tables.error.rfind("the cars' sound records: ", 0), 0u);
}

TEST(SoundTablesQuery, TheSeedWordStandsBackFurtherOutsideTheDemo) {
    host::RaceStart words;
    words.selection.courseSub = 2;
    words.selection.difficulty = 3;
    words.config.rampWord = 4;
    CarsSoundRecords cars;
    cars.records[0] = {1, 5, 6};
    cars.group = 7;
    struct Case {
        std::uint32_t mode;
        std::uint32_t frameWordStart;
        std::int32_t seed;
    };
    // Mode 8 takes 68 from the frame word and the other modes here take 119: 1000 - 68 = 932 and
    // 1000 - 119 = 881. A small frame word must come out negative and not as a large unsigned
    // number: 10 - 68 = -58 and 0 - 119 = -119.
    const Case cases[] = {{8, 1000, 932}, {0, 1000, 881}, {3, 1000, 881}, {8, 10, -58}, {6, 0, -119}};
    for (const Case& c : cases) {
        words.selection.mode = c.mode;
        words.frameWordStart = c.frameWordStart;
        const sim::RaceSoundRequest query = soundTablesQuery(words, cars);
        EXPECT_EQ(query.seed, c.seed) << "mode " << c.mode;
        EXPECT_EQ(query.mode, static_cast<std::int32_t>(c.mode));
        EXPECT_EQ(query.courseSub, 2u);
        EXPECT_EQ(query.rampWord, 4u);
        EXPECT_EQ(query.difficulty, 3u);
        EXPECT_EQ(query.courseGroup, 7);
        EXPECT_EQ(query.cars[0].model, 5);
        EXPECT_EQ(query.cars[0].carClass, 6);
    }
}

} // namespace
} // namespace varnel::load
