// The menus of a run nobody plays: an exit of the menus to the ending runs
// the ending in place until Start ends its credits, and the menus resume
// after it instead of the run ending.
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

    // The set-up's four steps, then the credits until Start.
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(screens.step(std::nullopt));
        EXPECT_TRUE(screens.endingRuns()) << i;
    }
    ControlState start = ControlState::neutral();
    start.fields[8] = 1;
    EXPECT_FALSE(screens.step(start));
    EXPECT_FALSE(screens.endingRuns()) << "Start ended the credits";

    EXPECT_FALSE(screens.step(std::nullopt));
    EXPECT_EQ(screens.menus().frameCount(), 1u) << "the menus ran their frame again";
    EXPECT_NE(screens.picture().picture, ending.picture) << "the menus' own picture";
    EXPECT_EQ(screens.ticks(), 9u) << "the ending's ticks count";
}

} // namespace
} // namespace varnel::host
