// The synthetic disc's race carries the simulation's constants: the race
// read from mkdisc's disc holds them word for word.
#include "load/race_data.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/race_builders.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>

namespace varnel::load {
namespace {

TEST(DiscRace, ReadsTheSimulationsConstants) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto game = openDiscGame(dir.path() / "disc", {});
    ASSERT_TRUE(game.ok) << game.error;
    auto race = loadPadData(*game.value, test::defaultRaceWords());
    ASSERT_TRUE(race.ok) << race.error;
    const sim::SimData& data = *race.value.simData;

    namespace c = sim::constants;
    EXPECT_EQ(data.constantF32(c::timeStep), 1.0f / 60.0f);
    EXPECT_EQ(data.stepConstant, 65536.0f);
    // The key scale is read from where word 18 is.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(data.keyScale), data.constants[c::excursionConstants + 2]);
    EXPECT_EQ(data.constantF32(c::particleRandomScale), 65536.0f);
    // The surface table's words from the fifth on are the executable's words
    // of the run from word 661, which the disc fills after it.
    const sim::RaceConstants made = test::race::ringRaceConstants();
    struct Run {
        std::size_t first, count;
    } runs[] = {{c::engineConstants, 15},      {c::gearboxConstants, 5}, {c::tyreConstants, 7},
                {c::computerTyreConstants, 8}, {c::bodyConstants, 17},   {c::surfaceTable, 4},
                {c::driftTuning, 18},          {c::feedbackTuning, 3},   {c::acceleratorRiseTime, 6}};
    for (const Run& run : runs)
        for (std::size_t w = run.first; w < run.first + run.count; ++w) EXPECT_EQ(data.constants[w], made[w]) << w;
    EXPECT_GT(data.constantF32(c::bodyConstants + 12), 0.0f); // gravity pulls down: y points down
}

} // namespace
} // namespace varnel::load
