// The course view data of the synthetic disc's races, as mkdisc makes the
// disc from tools/demo/disc.txt: both races' view data load, twice the same.

#include "load/disc_game.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace varnel::load {
namespace {

// Writes the demo disc into a temporary folder, opens it by path and asks one game for each race's
// record twice, so a call that disturbs the game shows as a difference.
TEST(ViewDisc, BothRacesViewDataLoadTheSameTwice) {
    test::TempDir dir;
    // GTEST_SKIP returns from the test at once, so nothing below runs without a disc.
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto opened = openDiscGame(dir.path() / "disc", {});
    ASSERT_TRUE(opened.ok) << opened.error;
    const DiscGame& game = *opened.value;

    // The free run changes the mode and leaves one car with no computer cars. The course words
    // stay at their defaults, so both races expect the same counts below.
    host::RaceStart freeRun = test::defaultRaceWords();
    freeRun.selection.mode = 3;
    freeRun.selection.carCount = 1;
    freeRun.selection.computerCars = 0;
    const struct {
        const char* name;
        host::RaceStart words;
    } races[] = {{"the default race", test::defaultRaceWords()}, {"the free run", freeRun}};
    for (const auto& race : races) {
        const auto first = game.viewData(race.words);
        ASSERT_TRUE(first.ok) << race.name << ": " << first.error;
        const auto second = game.viewData(race.words);
        ASSERT_TRUE(second.ok) << race.name << ": " << second.error;
        EXPECT_EQ(first.value, second.value) << race.name;
        const sim::ViewData& view = first.value;
        EXPECT_EQ(view.drawData.light.nodeCount, 160u) << race.name;
        EXPECT_EQ(view.drawData.visibility.size(), 64u) << race.name;
        EXPECT_EQ(view.introShots.size(), 5u) << race.name;
        EXPECT_GT(view.projectionScale, 0.0f) << race.name;
        EXPECT_NE(view.drawData.scalars[1], 0.0f) << race.name;
        // The fog reader ends a run at the first key of 0 or less and keeps that keyframe, so the
        // last one must have such a key.
        EXPECT_LE(view.drawData.fog.keyframes.back().key, 0) << race.name;
        EXPECT_EQ(view.drawData.reflectionModes.groupFirstRow.size(), 8u) << race.name;
        EXPECT_EQ(view.scenery.objects.size(), 1u) << race.name;
    }
}

} // namespace
} // namespace varnel::load
