/*
 * Runs the replay offer against fake menus that log each step, then compares the logged step with
 * the replay's facts. The reset comes first, so the step starts from a cleared first pool word.
 */
#include "flow/replay_offer.hpp"

#include "menu_fakes.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

TEST(ReplayOffer, RunsItsRowOnTheReplaysFactsWithoutTheMenusSound) {
    testing::FakeMenus menus({"pause_game", "replay_offer"});
    ReplayOffer offer(menus, nullptr);
    menus.work().pool(1, 0) = 5;
    menus.work().pool(1, 1) = 6;
    // Reset clears only the first pool word of row 1, the replay_offer row; the second keeps its
    // 6.
    offer.reset();
    EXPECT_EQ(menus.work().pool(1, 0), 0u);
    EXPECT_EQ(menus.work().pool(1, 1), 6u);
    EXPECT_EQ(offer.layer(), nullptr);

    std::uint32_t random = 0;
    flow::ScreenContext context{&random, 7, 0, nullptr};
    offer.step({10, 11, 12, 13, 14, 15, 16}, context);
    ASSERT_EQ(menus.steps.size(), 1u);
    const testing::MenuStep& step = menus.steps[0];
    EXPECT_EQ(step.kind, "raceSide");
    EXPECT_EQ(step.row, 1);
    EXPECT_EQ(step.word, 10u);
    EXPECT_EQ(step.raceSideSound, 1);
    ui::menu::RaceFacts expected;
    expected.words[0] = 11;
    expected.words[1] = 12;
    // The third input, 12, fills two fact words, 1 and 2.
    expected.words[2] = 12;
    expected.words[78] = 15;
    expected.words[85] = 13;
    expected.words[86] = 14;
    expected.words[87] = 16;
    EXPECT_EQ(step.facts, expected);
    ASSERT_NE(offer.layer(), nullptr);
    EXPECT_EQ(offer.layer()->trace, menus.callTrace());
    EXPECT_TRUE(offer.layer()->pause);
}

} // namespace
} // namespace varnel::host
