// The synthetic disc's demo camera constants: mkdisc's race tables carry
// the free views' constants (camera constants 69 to 150 and 153), and the
// course view data read from the unpacked disc holds them.
#include "load/disc_game.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>

namespace varnel::load {
namespace {

TEST(DemoCameraDisc, TheViewDataHoldsTheFreeViewsConstants) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto opened = openDiscGame(dir.path() / "disc", {});
    ASSERT_TRUE(opened.ok) << opened.error;
    const auto view = opened.value->viewData(test::defaultRaceWords());
    ASSERT_TRUE(view.ok) << view.error;
    const auto& c = view.value.cameraConstants.values;
    // Free view 2's run from 69, free view 3's from 97, its last word at 153.
    constexpr std::size_t freeView2 = 69;
    constexpr std::size_t freeView3 = 97;
    constexpr std::size_t placeScale = 153;
    // The views' mode words.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c[freeView2]), 5u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c[freeView3 + 2]), 6u);
    // Free view 2's turn rate and wrap, its easing divisor; free view 3's
    // edge heights, radius scale, the heading's quarter turn and its place
    // scale after the run.
    EXPECT_EQ(c[freeView2 + 1], 2.0f);
    EXPECT_EQ(c[freeView2 + 3], 3.1415927f);
    EXPECT_EQ(c[freeView2 + 23], 0.25f);
    EXPECT_EQ(c[freeView3], 0.0625f);
    EXPECT_EQ(c[freeView3 + 6], 1.5f);
    EXPECT_EQ(c[freeView3 + 21], -1.5707964f);
    EXPECT_EQ(c[freeView3 + 53], 6.2831855f);
    EXPECT_EQ(c[placeScale], 1.0f);
    for (std::size_t i = freeView2; i <= placeScale; ++i) EXPECT_FALSE(std::isnan(c[i])) << i;
}

} // namespace
} // namespace varnel::load
