// The grand prix results' steps by the words they leave for the next frame:
// the menu's fade-in, each way on from the menu with its note of the round
// and the screen change to the next round, the replay's fading panel, the
// quit question's prompts and answers, the game over's clock and veils and
// the save sequence from its first step.

#include "ui/menu/screens/results/grand_prix_results.hpp"

#include "career/career_record.hpp"
#include "grand_prix_rig.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace varnel::ui::menu::screens::gp_pages_test {

using results_test::GpRig;
using results_test::ResultsRig;

// A round of a grand prix of difficulty 1 (so a class's value in the notes
// is the class + 5): three laps, 95 s, every round's table word 3 places.
struct PagesRig : GpRig {
    PagesRig(std::int32_t cls, std::int32_t round, std::int32_t place, bool complete, std::int32_t continues)
        : GpRig(cls, round, place, complete, continues) {
        h.career.difficulty = 1;
    }
    // The texts of the results menu's lines drawn this frame.
    std::vector<std::uint32_t> menuTexts() const {
        std::vector<std::uint32_t> texts;
        for (const kit::CallRecord& r : h.recordsOf(kit::kinds::drawText))
            if (r.site == 0x2B1008u) texts.push_back(static_cast<std::uint32_t>(r.args[3]));
        return texts;
    }
    // This frame's records of a game routine at one site, their words.
    std::vector<std::vector<std::int32_t>> gameWords(std::uint32_t routine, std::uint32_t site, int n) const {
        std::vector<std::vector<std::int32_t>> found;
        for (const kit::CallRecord& r : h.gameCallsOf(routine))
            if (r.site == site) found.emplace_back(r.args + 1, r.args + 1 + n);
        return found;
    }
};

// List A of a round passed below round 3 (its line 0 says next round) and
// list B, the quit question.
const std::vector<std::uint32_t> kNextRoundMenu = {0x8072C768, 0x82F2C722, 0x8572C72C, 0x87F2C736};
const std::vector<std::uint32_t> kQuitMenu = {0x8072C740, 0x82F2C74A, 0x8572C754, 0x87F2C75E};

// The fade-in's first step clears the selection, the menu's word 8 (so the
// results menu, not the quit question, is drawn) and word 11 whatever an
// earlier screen left there; its last sets the menu bar's clock to 20, past
// the bar's 18 frames of growth.
TEST(GrandPrixResultsPages, TheFadeInStartsTheMenuOnItsFirstLineWithItsBarGrown) {
    PagesRig rig(1, 1, 1, true, 0);
    rig.h.work.word(12) = 2;
    rig.h.work.word(8) = 18;
    rig.h.work.word(11) = 3;
    rig.frame();
    EXPECT_EQ(rig.word(12), 0);
    EXPECT_EQ(rig.word(8), 0);
    EXPECT_EQ(rig.word(11), 0);
    EXPECT_EQ(rig.menuTexts(), kNextRoundMenu);
    rig.untilChoosing();
    EXPECT_EQ(rig.word(7), 21) << "20 from the fade's end and one for the menu drawn on that frame";
}

// Every way on from the menu notes the round (kind 0, class + 5 x
// difficulty, the place, the round) except the quit, and leaves the phase
// at 0; the next round changes the screen to the runner (27, group 5,
// reset).
TEST(GrandPrixResultsPages, EachWayOnNotesTheRoundAndLeavesThePhaseAtRest) {
    struct Case {
        const char* what;
        std::int32_t cls, round, place, continues, downs, state;
        bool noted;
    };
    const Case cases[] = {
        {"next round", 1, 1, 1, 0, 0, -3, true},       {"a continue", 2, 2, 4, 1, 0, 11, true},
        {"end of the class", 3, 3, 0, 0, 0, 14, true}, {"game over", 1, 2, 4, 0, 0, 13, true},
        {"the quit line", 1, 1, 1, 0, 2, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PagesRig rig(c.cls, c.round, c.place, true, c.continues);
        rig.untilChoosing();
        for (int i = 0; i < c.downs; ++i) rig.frame(ResultsRig::down);
        rig.decideAndFade();
        EXPECT_EQ(rig.word(1), c.state);
        EXPECT_EQ(rig.word(10), 0);
        std::vector<std::vector<std::int32_t>> notes;
        for (const kit::CallRecord& n : rig.notes) notes.push_back({n.args[1], n.args[2], n.args[3], n.args[4]});
        const std::vector<std::vector<std::int32_t>> noted = {{0, c.cls + 5, c.place, c.round}};
        EXPECT_EQ(notes, c.noted ? noted : std::vector<std::vector<std::int32_t>>{});
        std::vector<std::vector<std::int32_t>> screens;
        for (const kit::CallRecord& s : rig.h.recordsOf(kit::kinds::setScreen))
            screens.push_back({static_cast<std::int32_t>(s.site), s.args[0], s.args[1], s.args[2]});
        if (c.state == -3) {
            EXPECT_EQ(screens, (std::vector<std::vector<std::int32_t>>{{0x2B2038, 27, 5, 1}}));
            EXPECT_EQ(rig.word(4), 27);
            EXPECT_EQ(rig.word(0), 5);
        } else {
            EXPECT_TRUE(screens.empty());
        }
    }
}

// The replay fades the panel in over 60 frames from the decide, whatever
// count word 6 held: its fourth word 127 x t / 60 for t = 0..59; the 60th
// frame answers 3 with the count and the selection back at 0.
TEST(GrandPrixResultsPages, TheReplayFadesItsPanelInOverSixtyFrames) {
    PagesRig rig(1, 3, 0, true, 0);
    rig.untilChoosing();
    rig.frame(ResultsRig::down);
    ASSERT_EQ(rig.word(12), 1);
    rig.h.work.word(6) = 30;
    MenuResult r = rig.frame(ResultsRig::decide);
    std::vector<std::int32_t> alphas;
    for (int i = 0;; ++i) {
        for (const auto& w : rig.gameWords(0x21E968, 0x2B2000, 4)) {
            EXPECT_EQ(w[0], 255);
            EXPECT_EQ(w[1], 255);
            EXPECT_EQ(w[2], 255);
            alphas.push_back(w[3]);
        }
        if (r.kind != 0 || i == 80) break;
        r = rig.frame();
    }
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.word(1), 3u);
    ASSERT_EQ(alphas.size(), 60u);
    EXPECT_EQ(alphas[0], 0);
    EXPECT_EQ(alphas[1], 2);
    EXPECT_EQ(alphas[30], 63);
    EXPECT_EQ(alphas[59], 124);
    EXPECT_EQ(rig.word(6), 0);
    EXPECT_EQ(rig.word(12), 0);
}

// The quit question: it opens on no with prompt 59, its clocks (words 7
// and 9) and word 11 cleared, shows list B under word 8 at 18, gives the
// answer's prompt 60 + selection on a move (the bar's clock starting over)
// and when its clock reaches 120. Yes notes the round and starts the game
// over from the question's own clock (461 frames, then the 32 of the fade);
// no clears the bar's clock and the selection and goes back to the menu,
// which shows list A again.
TEST(GrandPrixResultsPages, TheQuitQuestionOpensOnNoAndAnswersBothWays) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        PagesRig rig(1, 1, 1, true, 0);
        rig.untilChoosing();
        rig.frame(ResultsRig::down);
        rig.frame(ResultsRig::down);
        rig.h.work.word(9) = 400;
        rig.h.work.word(11) = 3;
        rig.frame(ResultsRig::decide);
        ASSERT_EQ(rig.word(1), 12);
        rig.frame();
        EXPECT_EQ(rig.word(15), 59);
        EXPECT_EQ(rig.word(10), 1);
        EXPECT_EQ(rig.word(12), 1);
        EXPECT_EQ(rig.word(9), 0);
        EXPECT_EQ(rig.word(11), 0);
        EXPECT_EQ(rig.word(7), 1) << "cleared, then counted by the menu";
        rig.frame();
        EXPECT_EQ(rig.word(8), 18);
        EXPECT_EQ(rig.menuTexts(), kQuitMenu);
        for (int k = 2; k < 120; ++k) rig.frame();
        EXPECT_EQ(rig.word(15), 59);
        rig.frame();
        EXPECT_EQ(rig.word(15), 61) << "the clock at 120";
        rig.frame(ResultsRig::down);
        EXPECT_EQ(rig.word(12), 0);
        EXPECT_EQ(rig.word(15), 60);
        EXPECT_EQ(rig.word(7), 1) << "the move starts the bar's clock over";
        if (yes) {
            rig.frame(ResultsRig::decide);
            ASSERT_EQ(rig.word(1), 13);
            ASSERT_EQ(rig.notes.size(), 1u);
            EXPECT_EQ(
                (std::array{rig.notes[0].args[1], rig.notes[0].args[2], rig.notes[0].args[3], rig.notes[0].args[4]}),
                (std::array{0, 6, 1, 1}));
            int frames = 0;
            while (rig.word(1) == 13 && frames < 600) {
                rig.frame();
                ++frames;
            }
            EXPECT_EQ(frames, 461 + 32);
        } else {
            rig.frame(ResultsRig::down);
            rig.frame(ResultsRig::decide);
            EXPECT_EQ(rig.word(1), 11);
            EXPECT_EQ(rig.word(12), 0);
            EXPECT_EQ(rig.word(7), 1) << "cleared, then counted by the menu";
            EXPECT_TRUE(rig.notes.empty());
            rig.frame();
            EXPECT_EQ(rig.word(8), 0);
            EXPECT_EQ(rig.menuTexts(), kNextRoundMenu);
        }
    }
}

// The game over from the menu: its clock starts at 0 whatever word 9 held,
// the phase at 0 so a decide does not cut it; each frame the quit notice
// with the clock c and its picture block, then the two bands growing from
// the top and the bottom edges and the red veil over the screen, by the
// even ease (hand-worked: at c = 60 the bands are 81 high at alpha 128 and
// the veil 42 red and 10 blue; at 120, 164 and 84 and 21). At its end the
// round goes back to 0.
TEST(GrandPrixResultsPages, TheGameOverRunsOnItsOwnClockUnderItsVeils) {
    PagesRig rig(1, 2, 4, true, 0);
    rig.untilChoosing();
    rig.h.work.word(9) = 300;
    rig.frame(ResultsRig::decide);
    ASSERT_EQ(rig.word(1), 13);
    EXPECT_EQ(rig.word(9), 0);
    EXPECT_EQ(rig.word(10), 0);
    rig.frame(ResultsRig::decide);
    EXPECT_EQ(rig.word(10), 0) << "a decide does not cut the game over chosen from the menu";
    EXPECT_EQ(rig.word(9), 1);

    using Quad = std::array<std::int32_t, 8>; // picture, colour, mask, blend, x, y, width, height
    const auto quads = [&] {
        std::vector<Quad> found;
        for (const kit::CallRecord& q : rig.h.recordsOf(kit::kinds::drawQuad))
            if (q.site == 0x2B2048u)
                found.push_back(
                    {q.args[0], q.args[1], q.args[2], q.args[3], q.args[16], q.args[17], q.args[18], q.args[19]});
        return found;
    };
    struct Case {
        std::int32_t c, band;
        std::uint32_t veil;
    };
    for (const Case k : {Case{60, 81, 0x2A0A0000}, Case{120, 164, 0x54150000}}) {
        SCOPED_TRACE(k.c);
        for (int i = 0; i < 200 && rig.word(9) < k.c; ++i) rig.frame();
        ASSERT_EQ(rig.word(9), k.c);
        EXPECT_EQ(rig.gameWords(0x25C7E8, 0x2B2048, 1), (std::vector<std::vector<std::int32_t>>{{k.c}}));
        bool noticePicture = false;
        for (const kit::CallRecord& q : rig.h.recordsOf(kit::kinds::drawQuad))
            noticePicture = noticePicture || q.args[0] == 0x1FFFDD0;
        EXPECT_TRUE(noticePicture);
        const auto alpha = static_cast<std::int32_t>(0x80000000u);
        const std::vector<Quad> veils = {{0x1D6AC70, alpha, 0xFFFFFF, 0, 0, 0, 640, k.band},
                                         {0x1D6AC70, alpha, 0xFFFFFF, 0, 0, 448, 640, -k.band},
                                         {0x1D6AC70, static_cast<std::int32_t>(k.veil), 0xFFFFFF, 1, 0, 0, 640, 448}};
        EXPECT_EQ(quads(), veils);
    }
    for (int i = 0; i < 600 && rig.word(1) == 13; ++i) rig.frame();
    ASSERT_EQ(rig.word(1), 17);
    EXPECT_EQ(rig.h.kit.readHalfAt(0x1E2D14E), 0u);
}

// The save sequence at the end of a class starts from its first step even
// when an earlier one was left part-way (words 132 and 133): the class's
// two banner pictures (640 + 2 x its banner index), then picture 748, then
// the card write from its own first step (the two 0x295C58 calls), six
// frames in all, the black panel on each; then the end page with word 7
// cleared. The banner indices {4, 0, 1, 2, 3, 5} + 10 of classes 0, 4 and
// the last, 5.
TEST(GrandPrixResultsPages, TheSaveSequenceRunsFromItsFirstStepWithItsPanel) {
    for (const auto& [cls, round, picture] : {std::array{0, 3, 668}, std::array{4, 0, 666}, std::array{5, 3, 670}}) {
        SCOPED_TRACE(testing::Message() << "class " << cls);
        PagesRig rig(cls, round, 0, true, 0);
        rig.untilChoosing();
        rig.h.work.word(132) = 2;
        rig.h.work.word(133) = 1;
        rig.decideAndFade();
        ASSERT_EQ(rig.word(1), 14);
        std::vector<std::array<std::int32_t, 3>> queries;
        int frames = 0;
        while (rig.word(1) == 14 && frames < 20) {
            rig.frame();
            ++frames;
            for (const kit::CallRecord& q : rig.h.recordsOf(kit::kinds::queryAndRecord))
                if (q.site == 0x2B2050u) queries.push_back({q.args[0], q.args[1], q.args[2]});
            EXPECT_EQ(rig.gameWords(0x21E968, 0x2B2000, 4), (std::vector<std::vector<std::int32_t>>{{0, 0, 0, 128}}))
                << "frame " << frames;
        }
        EXPECT_EQ(frames, 6);
        EXPECT_EQ(queries, (std::vector<std::array<std::int32_t, 3>>{{picture, 2, 1}, {748, 1, 1}}));
        EXPECT_EQ(rig.h.services.of(0x295C58).size(), 2u);
        EXPECT_EQ(rig.word(1), 15);
        EXPECT_EQ(rig.word(10), 0);
        EXPECT_EQ(rig.word(7), 0);
        EXPECT_EQ(rig.word(132), 0);
    }
}

} // namespace varnel::ui::menu::screens::gp_pages_test
