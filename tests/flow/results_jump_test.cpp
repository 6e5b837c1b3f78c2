// The results jump over menu tables of an empty executable: what each page
// writes before its first tick, and the difference between the duel won and
// the duel won against the fifth opponent.

#include "flow/results_jump.hpp"

#include "host/menu_tables/menu_tables.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace varnel::host {
namespace results_jump_test {

// The order of the members matters: the image and data must exist before the tables built on them,
// and the jump, made from the screen, is destroyed before it.
struct JumpRig {
    assets::ExecutableImage image;
    assets::MenuTablesData data;
    MenuTables tables{image, data};
    MenuParts menus;
    std::unique_ptr<MenuFlowScreen> screen;
    std::unique_ptr<ResultsJump> jump;
    std::uint32_t random = 1;

    explicit JumpRig(std::uint8_t kind) {
        menus.tables = &tables;
        menus.screen = "runner_grand_prix";
        MenuFlowScreen::Parts parts;
        parts.menus = &menus;
        parts.quiet = true;
        screen = std::make_unique<MenuFlowScreen>(parts);
        flow::ScreenContext context{&random, 1, 0, nullptr};
        // The screen runs one tick before the jump is made, so the jump writes over work that the
        // menus have already started.
        screen->tick(FlowTickInput{}, context);
        auto made = makeResultsJump(*screen, nullptr, kind);
        EXPECT_TRUE(made.ok) << made.error;
        jump = std::move(made.value);
    }
    // Copies the whole work area, so that two rigs can be compared word by word.
    std::vector<std::uint32_t> image_() const {
        const ui::menu::MenuWork& w = screen->work();
        return {w.data(), w.data() + ui::menu::MenuWork::kWords};
    }
};

TEST(ResultsJump, TheFifthOpponentDiffersOnlyByItsOpponent) {
    JumpRig duel(1);
    JumpRig fifth(2);
    // Fact word 76 is the one allowed to differ: it must be 4 for the fifth opponent, and the rest
    // must equal the duel's.
    for (std::size_t k = 0; k < ui::menu::RaceFacts::kWords; ++k)
        EXPECT_EQ(fifth.jump->facts().words[k], k == 76 ? 4u : duel.jump->facts().words[k]) << k;
    const auto a = duel.image_();
    const auto b = fifth.image_();
    for (std::size_t w = 0; w < a.size(); ++w) {
        // Work word 90 packs two halves. The low half must agree, while the high half holds the
        // opponent, 4 in the second rig.
        if (w == 90) {
            EXPECT_EQ(a[w] & 0xFFFFu, b[w] & 0xFFFFu);
            EXPECT_EQ(b[w] >> 16, 4u);
            continue;
        }
        ASSERT_EQ(a[w], b[w]) << "work word " << w;
    }
    EXPECT_EQ(duel.jump->mode(), 1u);
}

TEST(ResultsJump, EachPageStartsItsResultsAtTheFadeFromBlack) {
    struct Case {
        std::uint8_t kind;
        std::uint32_t mode, lapCounter, course;
    };
    // Each case gives the jump's kind, then the mode, lap counter and course it must produce; kind
    // 4, for example, gives mode 5 with the lap counter at 4 on course 2.
    for (const Case c : {Case{0, 0, 1, 0}, Case{3, 1, 1, 4}, Case{4, 5, 4, 2}, Case{5, 4, 100, 0}}) {
        JumpRig rig(c.kind);
        EXPECT_EQ(rig.jump->mode(), c.mode);
        EXPECT_EQ(rig.jump->facts().words[6], c.lapCounter);
        EXPECT_EQ(rig.jump->facts().words[4], c.course);
        EXPECT_EQ(rig.jump->state(), 11u);
        // Word 10 is 0 while the page has yet to fade in; the lost duel's test finds it at 1 after
        // 40 steps.
        EXPECT_EQ(rig.screen->work().word(10), 0u);
        EXPECT_EQ(rig.screen->work().word(469), 128u);
        EXPECT_EQ(rig.screen->work().word(88) & 0xFFFFu, 3u) << "three continues";
        if (c.kind == 0) {
            EXPECT_EQ(rig.screen->work().word(91) >> 16, 3u) << "the last round";
            EXPECT_EQ(rig.screen->careerRecord().difficulty, 1);
            EXPECT_EQ(rig.screen->careerRecord().stagesReached, 2);
        }
    }
}

TEST(ResultsJump, ADuelLostRunsItsResultsTickByTick) {
    JumpRig rig(3);
    std::uint32_t random = 1;
    for (std::uint64_t i = 0; i < 40; ++i) {
        // The tick count starts at 1 because the rig's constructor has already used tick 0 on the
        // screen.
        flow::ScreenContext context{&random, 1, i + 1, nullptr};
        const ui::menu::MenuResult r = rig.jump->step(std::nullopt, context);
        ASSERT_NE(r.kind, 3) << i;
    }
    EXPECT_EQ(rig.jump->state(), 13u) << "the lost duel's page";
    EXPECT_EQ(rig.screen->work().word(10), 1u) << "faded in";
    EXPECT_EQ(rig.jump->picture().trace, rig.screen->callTrace());
}

} // namespace results_jump_test
} // namespace varnel::host
