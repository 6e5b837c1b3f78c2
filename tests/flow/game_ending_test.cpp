/*
 * Runs the ending screen against scripted menu handlers and checks which handler each tick
 * reaches, when the ending reports itself done and what it prints. The first two tests call the
 * ending directly through tickAt, with answers queued in the fake menus. The last one puts it in a
 * ScreenFlow driven by a LeadIn, so the player's controls pass through the same path as in the
 * window.
 */
#include "flow/game_ending.hpp"

#include "flow/screen_flow.hpp"
#include "host/race/lead_in.hpp"
#include "menu_fakes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::host {
namespace {

using testing::FakeMenus;
using testing::menuResult;

// The random word lives only for this call, so its pointer in the context must not be used after
// the tick returns.
std::uint8_t tickAt(GameEnding& ending, std::uint64_t tick) {
    std::uint32_t random = 0;
    flow::ScreenContext context{&random, 10, tick, nullptr};
    return ending.tick(FlowTickInput{}, context);
}

TEST(GameEnding, ShowsTheSetupUntilTheCreditsThenTheCreditsUntilTheEnd) {
    // The credits are listed before the set-up, so the set-up is row 1 and the credits row 0. The
    // expected rows below hold only if the ending finds its handlers by name, not by position.
    FakeMenus menus({"ending_credits", "ending_setup"});
    GameEnding ending(false);
    ending.attach(menus, nullptr);
    // One answer per tick: kinds 0 and 1 both stay with the current handler, 2 with 0x60004 moves
    // on to the credits from the next tick, and 2 with 0x50001 ends the visit.
    menus.results = {menuResult(0), menuResult(2, 0x60004), menuResult(1), menuResult(2, 0x50001)};
    ::testing::internal::CaptureStderr();
    // A braced list is evaluated from left to right, so the ticks run in the order 5, 6, 7, 8.
    const std::vector<std::uint8_t> done = {tickAt(ending, 5), tickAt(ending, 6), tickAt(ending, 7), tickAt(ending, 8)};
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(done, (std::vector<std::uint8_t>{0, 0, 0, 1}));
    ASSERT_EQ(menus.steps.size(), 4u);
    const std::vector<std::pair<int, std::uint32_t>> expected = {
        {1, 0x60003}, {1, 0x60003}, {0, 0x60004}, {0, 0x60004}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(menus.steps[i].kind, "handler");
        EXPECT_EQ(menus.steps[i].row, expected[i].first) << i;
        EXPECT_EQ(menus.steps[i].word, expected[i].second) << i;
    }
    EXPECT_EQ(menus.services().countdown, 92);
    EXPECT_EQ(ending.exitWord(), 0);
    const LeadIn leadIn;
    EXPECT_EQ(ending.picture(leadIn).variant, flow::kMenuScenePicture);
    // The picture pointer carries no type of its own: the variant checked just above is what makes
    // this cast the right one.
    EXPECT_EQ(static_cast<const MenuScenePicture*>(ending.picture(leadIn).picture)->trace, menus.callTrace());

    // A new visit starts over with the setup.
    tickAt(ending, 50);
    EXPECT_EQ(menus.steps.back().word, 0x60003u);
}

TEST(GameEnding, ReportsEachTextOnceAndEndsOnWhatItDoesNotKnow) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        bool attached;
        ui::menu::MenuResult result;
        const char* report;
    };
    // The unknown word is printed in decimal, so 0x70000 appears as 458752. An ending that was not
    // attached is done at once and prints nothing.
    const Case cases[] = {
        {"not attached", {"ending_setup", "ending_credits"}, false, menuResult(0), ""},
        {"no rows",
         {"ending_setup"},
         true,
         menuResult(0),
         "ending: the registry does not list the ending's handlers; back to the menus\n"},
        {"unknown word",
         {"ending_setup", "ending_credits"},
         true,
         menuResult(2, 0x70000),
         "ending: a handler ended with a word the host does not know (458752); back to the menus\n"},
        {"not ported",
         {"ending_setup", "ending_credits"},
         true,
         menuResult(3, 0, 1, 6),
         "ending: the ending reached a part that is not ported (state 6); back to the menus\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMenus menus(c.rows);
        GameEnding ending(false);
        if (c.attached) ending.attach(menus, nullptr);
        ::testing::internal::CaptureStderr();
        // Both ticks must end the ending, yet the captured text is compared with a single copy of
        // the report: the second time is silent.
        for (std::uint64_t tick : {3u, 9u}) {
            menus.results = {c.result};
            EXPECT_EQ(tickAt(ending, tick), 1);
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report);
    }
    FakeMenus menus({"ending_setup", "ending_credits"});
    // Built with true, the ending still finishes on a result of kind 3 but prints no report.
    GameEnding quiet(true);
    quiet.attach(menus, nullptr);
    menus.results = {menuResult(3)};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(tickAt(quiet, 0), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// In the window the lead-in hands the ending the player's pads, as it does
// the menus and the results: a Start press ends the credits.
TEST(GameEnding, ThePlayersStartEndsTheCreditsInTheFlow) {
    FakeMenus menus({"ending_setup", "ending_credits"});
    // Here the credits are row 1. Only the move to them is queued, so their end has to come from
    // the Start press.
    menus.endOnStartRow = 1;
    menus.results = {menuResult(2, 0x60004)};
    GameEnding ending(true);
    ending.attach(menus, nullptr);
    std::array<flow::Screen*, kScreenKinds> screens{};
    screens[static_cast<std::size_t>(ScreenKind::ending)] = &ending;
    flow::ScreenFlow flow(screens, 1);
    flow.kind = ScreenKind::ending;
    LeadIn lead;
    lead.flow = &flow;
    ControlState start = ControlState::neutral();
    start.fields[8] = 1;
    const std::optional<ControlState> ticks[] = {ControlState::neutral(), ControlState::neutral(),
                                                 ControlState::neutral(), start};
    // Start is down only on the fourth tick, so the third step must show no press and the fourth
    // must show bit 0x0800.
    for (const auto& controls : ticks) lead.tick(controls);
    ASSERT_EQ(menus.steps.size(), 4u);
    EXPECT_EQ(menus.steps[0].word, 0x60003u) << "the set-up first";
    EXPECT_EQ(menus.steps[3].row, 1);
    EXPECT_EQ(menus.steps[2].pressed, 0);
    EXPECT_EQ(menus.steps[3].pressed & 0x0800, 0x0800) << "the player's Start reaches the credits";
    EXPECT_EQ(flow.kind, ScreenKind::menus) << "the credits ended with 0x50001";
    EXPECT_EQ(flow.lastExitWord, 10);
}

} // namespace
} // namespace varnel::host
