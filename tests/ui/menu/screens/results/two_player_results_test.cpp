// The two-player results: the fade from the race, the opening prompt and
// the winner's line by the shown player, the items of a finished and an
// unfinished race with their exits, and the help prompt at frame 150.

#include "ui/menu/screens/results/two_player_results.hpp"

#include "render/frame/frame_facts_check.hpp"
#include "results_rig.hpp"
#include "support/call_trace_print.hpp"
#include "ui/menu/screens/results_dispatch.hpp"

#include <gtest/gtest.h>

namespace varnel::ui::menu::screens::results_test {

struct TwoRig : ResultsRig {
    TwoRig(std::int32_t lapsOne, std::int32_t lapsTwo, std::int32_t shown) : ResultsRig(twoPlayerResults, 54, 6) {
        fact(0, 3);
        fact(6, lapsOne + 1);
        fact(77, lapsTwo + 1);
        fact(78, shown);
    }
    // Through the fade from the race to the menu's first choice.
    void open() {
        untilStateLeaves(40);
        ASSERT_EQ(word(1), 12);
        untilChoosing();
    }
};

TEST(TwoPlayerResults, TheRaceFadesOutBeforeTheBoard) {
    TwoRig rig(3, 2, 0);
    for (int i = 0; i < 31; ++i) {
        EXPECT_EQ(rig.frame(), MenuResult{});
        EXPECT_TRUE(rig.h.recordsOf(kit::kinds::drawText).empty());
    }
    rig.frame();
    EXPECT_EQ(rig.word(1), 12);
}

TEST(TwoPlayerResults, OpeningPromptAndWinnerFollowTheShownPlayer) {
    struct Case {
        std::int32_t lapsOne, lapsTwo, shown, prompt;
        bool winnerLine;
    };
    for (const Case c : {Case{3, 2, 0, 37, true}, Case{2, 3, 1, 38, true}, Case{2, 3, 0, 39, false}}) {
        TwoRig rig(c.lapsOne, c.lapsTwo, c.shown);
        rig.open();
        EXPECT_EQ(rig.word(15), c.prompt) << c.shown;
        rig.frame();
        bool named = false;
        for (const kit::CallRecord& r : rig.h.recordsOf(kit::kinds::drawText)) {
            const auto text = rig.h.formatOf(static_cast<std::uint32_t>(r.args[3]));
            if (!text || text->format != 0x32CCF0u) continue;
            named = true;
            EXPECT_EQ(text->values, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(c.shown + 1)}));
            EXPECT_EQ(r.args[2], 226);
        }
        EXPECT_EQ(named, c.winnerLine) << c.shown;
        EXPECT_EQ(rig.h.recordsOf(kit::kinds::drawTextTwice).empty(), c.winnerLine) << "the not-finished lines";
    }
}

TEST(TwoPlayerResults, ItemsAndTheirExits) {
    struct Case {
        bool finished;
        int downs;
        std::uint32_t code;
        std::int32_t state, followUp, help;
    };
    const Case cases[] = {
        {true, 0, 2, 11, 0, 40},  {true, 1, 4, 14, 1, 41},  {true, 2, 3, 11, 0, 42},  {true, 3, 4, 14, 0, 43},
        {false, 0, 2, 11, 0, 40}, {false, 1, 4, 14, 1, 41}, {false, 2, 4, 14, 0, 43}, // no replay line: the third quits
    };
    for (const Case& c : cases) {
        TwoRig rig(c.finished ? 3 : 1, 0, 0);
        rig.open();
        for (int i = 0; i < c.downs; ++i) rig.frame(ResultsRig::down);
        if (c.downs > 0) {
            EXPECT_EQ(rig.word(15), c.help) << c.finished << c.downs;
        }
        const MenuResult r = rig.decideAndFade();
        EXPECT_EQ(r.kind, 2) << c.finished << c.downs;
        EXPECT_EQ(r.word(1), c.code) << c.finished << c.downs;
        EXPECT_EQ(rig.word(1), c.state) << c.finished << c.downs;
        EXPECT_EQ(rig.word(28), c.followUp) << c.finished << c.downs;
    }
    TwoRig rig(1, 0, 0);
    rig.open();
    for (int i = 0; i < 3; ++i) rig.frame(ResultsRig::down);
    EXPECT_EQ(rig.word(12), 0) << "three items wrap on an unfinished race";
}

TEST(TwoPlayerResults, TheHelpComesAtFrameHundredFiftyWithoutAMove) {
    TwoRig rig(3, 2, 0);
    rig.open();
    rig.h.work.word(7) = 149;
    rig.frame();
    EXPECT_EQ(rig.word(15), 37) << "the menu's counter reaches 150 in the board, after the step";
    rig.frame();
    EXPECT_EQ(rig.word(15), 40);
}

// A finished two-player race won by player 1 through the dispatcher, the
// frame after the menu's fade-in: the markers, the prompt 37, the title,
// four items, the rules, the players' sprite, the winner's stamp and line
// and the course panel. A change here needs the reason in its commit.
TEST(TwoPlayerResults, TheWinnersBoardIsPinned) {
    TwoRig rig(3, 2, 0);
    rig.handler = resultsDispatch;
    rig.row = 48;
    rig.open();
    rig.frame();
    test::menu::printCallTraceIfAsked("results_two_players, won by player 1", rig.h.trace);
    EXPECT_EQ(render::hashCallTrace(rig.h.trace), 0x0830663B6F7515A5ull);
}

} // namespace varnel::ui::menu::screens::results_test
