// The menus of a run nobody plays: an exit of the menus to the ending runs
// the ending in place, and the menus resume after it instead of the run
// ending.
#include "flow/menu_screens.hpp"

#include "flow/screen.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

TEST(MenuScreens, AnExitToTheEndingRunsItInPlaceAndTheMenusResume) {
    MenuParts menus;
    menus.screen = "ending_credits"; // the menus leave for the ending at once
    MenuFlowScreen::Parts parts;
    parts.menus = &menus;
    parts.quiet = true;
    MenuScreens screens(parts, 5);

    EXPECT_FALSE(screens.step(std::nullopt)) << "the exit to the ending does not end the run";
    EXPECT_TRUE(screens.endingRuns());
    EXPECT_EQ(screens.menus().frameCount(), 0u);
    const ScreenPicture ending = screens.picture();
    EXPECT_EQ(ending.variant, flow::kMenuScenePicture);

    // The ending's first part is not ported: it hands back after one tick.
    EXPECT_FALSE(screens.step(std::nullopt));
    EXPECT_FALSE(screens.endingRuns());

    EXPECT_FALSE(screens.step(std::nullopt));
    EXPECT_EQ(screens.menus().frameCount(), 1u) << "the menus ran their frame again";
    EXPECT_NE(screens.picture().picture, ending.picture) << "the menus' own picture";
    EXPECT_EQ(screens.ticks(), 3u) << "the ending's tick counts";
}

} // namespace
} // namespace varnel::host
