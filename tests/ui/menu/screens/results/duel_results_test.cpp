// The duel's results: won or lost by the facts, the won duel's save before
// its two items, the lost duel's notes and entries by opponent, the given-up
// race's dimmed board, the menu's exits and the refusal of an opponent
// outside the career's tables.

#include "ui/menu/screens/results/duel_results.hpp"

#include "render/frame/frame_facts_check.hpp"
#include "results_rig.hpp"
#include "support/call_trace_print.hpp"
#include "ui/menu/screens/results_dispatch.hpp"

#include <gtest/gtest.h>

namespace varnel::ui::menu::screens::results_test {

// Drives the duel's results frame by frame from a set of race facts and checks the state words,
// notes, career entries and drawing calls that come out. Word 1 is the state: 11 decides and, for
// a won duel, also runs the save, 12 is the won page, 13 the lost page, 14 the last question and
// 15 the end. Facts that a case changes must be set before the first frame, because the decision
// is taken there. Notes and entries gather over the frames, while the drawing calls are those of
// the latest frame.
struct DuelRig : ResultsRig {
    // The laps add up to the race time, 31000 + 30000 + 29000 = 90000, and the lap counter in fact
    // 6 stands at 4, past the third lap, so for an opponent within the tables place and givenUp
    // alone settle the duel.
    DuelRig(std::int32_t place, std::int32_t givenUp, std::int32_t o = 1) : ResultsRig(duelResults, 51, 1) {
        fact(0, 3);
        fact(6, 4);
        fact(8, place);
        fact(74, givenUp);
        fact(76, o);
        fact(5, 90000);
        fact(9, 31000);
        fact(10, 30000);
        fact(11, 29000);
        const float banner[6] = {0.0f, 4.0f, 60.0f, 360.0f, 360.0f, 1.0f};
        for (std::uint32_t i = 0; i < 6; ++i) h.exe.setFloat(0x333678 + 4 * i, banner[i]);
    }
    bool dimmed() const {
        // The second argument of a quad is its colour word. Arguments are signed, so the cast
        // compares the bits and not a negative number.
        for (const kit::CallRecord& r : h.recordsOf(kit::kinds::drawQuad))
            if (static_cast<std::uint32_t>(r.args[1]) == 0x80000000u) return true;
        return false;
    }
};

TEST(DuelResults, WonOnlyWhenCompleteNotGivenUpAndFirst) {
    struct Case {
        std::int32_t lapCounter, place, givenUp;
        bool won;
    };
    // Each losing case changes one fact of the winning one: second place (places count from 0),
    // the given-up flag, or a lap counter still at 3.
    for (const Case c : {Case{4, 0, 0, true}, Case{4, 1, 0, false}, Case{4, 0, 1, false}, Case{3, 0, 0, false}}) {
        DuelRig rig(c.place, c.givenUp);
        // Replaces the rig's 4, so it has to come before duelWon and the frame read the facts.
        rig.fact(6, c.lapCounter);
        EXPECT_EQ(duelWon(rig.h.kit), c.won);
        EXPECT_EQ(rig.frame(), MenuResult{});
        EXPECT_EQ(rig.word(1), c.won ? 11 : 13) << "a won duel saves before leaving the decision";
        EXPECT_EQ(rig.h.gameCallsOf(0x21E968).size(), 1u);
        if (c.won) {
            EXPECT_TRUE(rig.h.recordsOf(kit::kinds::drawText).empty()) << "no board while saving";
        }
    }
}

TEST(DuelResults, AGivenUpDuelCountsAsLostDimsAndNotesTwo) {
    // Place 0 alone would win, so this shows that the given-up flag overrules the place.
    DuelRig rig(0, 1, 2);
    rig.frame();
    EXPECT_EQ(rig.word(15), 16);
    rig.untilChoosing();
    ASSERT_EQ(rig.notes.size(), 1u);
    EXPECT_EQ(rig.notes[0].args[1], 1) << "the duel's kind";
    EXPECT_EQ(rig.notes[0].args[2], 2) << "the opponent";
    EXPECT_EQ(rig.notes[0].args[3], 2) << "given up";
    EXPECT_EQ(rig.entries, (std::vector<std::int32_t>{12}));
    EXPECT_EQ(rig.h.career.bestTimes[2].time, 0) << "a given-up race keeps the best times";
    // The drawing checks below see the latest frame, so one more is run once the menu is open.
    rig.frame();
    EXPECT_TRUE(rig.dimmed());
    EXPECT_EQ(rig.h.gameCallsOf(0x252CC0).size(), 2u) << "the title and the stamp";
}

TEST(DuelResults, AWonDuelSavesThenOffersTwoItems) {
    DuelRig rig(0, 0);
    // Both kept times are slower than the race, 60000 against a lap of 29000 and 120000 against
    // 90000, so both must be replaced.
    rig.h.career.bestTimes[1] = {60000, 120000};
    int frames = 0;
    while (rig.word(1) == 11 && frames < 10) {
        rig.frame();
        ++frames;
        // The state is read again after the frame, so the frame that moves on to 12 is left out of
        // the panel check.
        if (rig.word(1) == 11) {
            EXPECT_EQ(rig.h.gameCallsOf(0x21E968).size(), 1u) << "one black panel a frame";
        }
    }
    EXPECT_EQ(frames, 4) << "three steps of the card write, then the frame that leaves";
    EXPECT_EQ(rig.word(1), 12);
    EXPECT_EQ(rig.word(15), 23);
    rig.untilChoosing();
    rig.frame(ResultsRig::down);
    EXPECT_EQ(rig.word(12), 1);
    EXPECT_EQ(rig.word(15), 24);
    rig.frame(ResultsRig::down);
    EXPECT_EQ(rig.word(12), 0) << "two items wrap";
    const MenuResult r = rig.decideAndFade();
    EXPECT_EQ(r, MenuResult{});
    EXPECT_EQ(rig.word(1), 14);
    ASSERT_EQ(rig.notes.size(), 1u);
    EXPECT_EQ(rig.notes[0].args[3], 0) << "won";
    EXPECT_EQ(rig.entries.front(), 11);
    EXPECT_EQ(rig.h.career.courseRuns[1], 1);
    EXPECT_EQ(rig.h.career.bestTimes[1].time, 29000) << "the best lap";
    EXPECT_EQ(rig.h.career.bestTimes[1].value, 90000) << "and the race time with it";
}

TEST(DuelResults, TheLastOpponentHasItsOwnEntries) {
    struct Case {
        std::int32_t o, place, entry;
    };
    // Opponent 4 enters 26 for a win and 27 for a loss, where the others enter 11 and 12.
    for (const Case c : {Case{4, 0, 26}, Case{4, 1, 27}, Case{3, 1, 12}, Case{0, 0, 11}}) {
        DuelRig rig(c.place, 0, c.o);
        rig.h.career.classState[0] = 2;
        rig.untilStateLeaves(10);
        rig.untilChoosing();
        // A lost duel has made its entry by the time its menu opens; a won one is checked after
        // its first item is taken.
        if (c.place == 0) rig.decideAndFade();
        ASSERT_FALSE(rig.entries.empty()) << c.o;
        EXPECT_EQ(rig.entries.front(), c.entry) << c.o;
        if (c.place == 0) {
            EXPECT_EQ(rig.h.career.classState[0], 3) << "the class's duel is done";
            if (c.o == 4) {
                // The opponents' cars start at slot 18, so 18 + 4 = 22 is the slot that opponent 4
                // would have.
                EXPECT_EQ(rig.h.career.carState[22], 0) << "the last duel opens no car";
            } else {
                EXPECT_EQ(rig.h.career.carState[18], 2) << "the opponent's car is won";
            }
        }
    }
}

TEST(DuelResults, TheLostMenuRetriesLeavesOrAsks) {
    struct Case {
        int downs;
        std::uint8_t kind;
        std::uint32_t code;
        std::int32_t state, followUp;
    };
    // Item 0 retries with code 2 and stays in state 13, item 1 leaves with code 4 and follow-up 1,
    // and item 2 gives no result yet but goes on to the question.
    for (const Case c : {Case{0, 2, 2, 13, 0}, Case{1, 2, 4, 15, 1}, Case{2, 0, 0, 14, 0}}) {
        DuelRig rig(2, 0);
        rig.frame();
        rig.untilChoosing();
        EXPECT_EQ(rig.word(12), 2) << "the cursor starts on the question";
        // The cursor starts on 2 and wraps over three items, so item n takes n + 1 moves: one move
        // goes from 2 to 0, two reach 1.
        for (int i = 0; i < c.downs + 1; ++i) rig.frame(ResultsRig::down);
        EXPECT_EQ(rig.word(12), c.downs);
        const MenuResult r = rig.decideAndFade();
        EXPECT_EQ(r.kind, c.kind) << c.downs;
        EXPECT_EQ(r.word(1), c.code) << c.downs;
        EXPECT_EQ(rig.word(1), c.state) << c.downs;
        EXPECT_EQ(rig.word(28), c.followUp) << c.downs;
    }
}

TEST(DuelResults, TheQuestionEndsWithTheFollowUpOfItsAnswer) {
    for (const std::int32_t answer : {0, 1}) {
        DuelRig rig(2, 0);
        rig.h.work.word(1) = 14;
        rig.untilChoosing();
        EXPECT_EQ(rig.word(15), 26);
        // Without a move the opening prompt 26 stays, so answer 0 is taken with it still showing.
        if (answer == 1) rig.frame(ResultsRig::down);
        EXPECT_EQ(rig.word(15), answer == 0 ? 26 : 28) << "a move shows the help of the answer";
        const MenuResult r = rig.decideAndFade();
        EXPECT_EQ(r.kind, 2);
        EXPECT_EQ(r.word(1), 4u);
        EXPECT_EQ(rig.word(28), answer == 0 ? 2 : 0);
        EXPECT_EQ(rig.word(1), 15);
    }
}

TEST(DuelResults, AnOpponentOutsideTheTablesIsNotPortedAndTouchesNoCareer) {
    // 5 is the first number past the last opponent, and -1 comes back in word 4 as 0xFFFFFFFF.
    for (const std::int32_t o : {5, 9, -1}) {
        DuelRig rig(0, 0, o);
        const career::CareerRecord before = rig.h.career;
        for (int i = 0; i < 5; ++i) {
            const MenuResult r = rig.frame();
            ASSERT_EQ(r.kind, 3) << o;
            EXPECT_EQ(r.word(3), kDuelOpponentOutside);
            EXPECT_EQ(r.word(4), static_cast<std::uint32_t>(o));
        }
        EXPECT_TRUE(rig.h.trace.calls.empty());
        EXPECT_EQ(career::encodeCareerRecord(rig.h.career), career::encodeCareerRecord(before));
    }
}

// A won duel through the dispatcher, 40 frames into its banner: the
// markers, the fade from black done, the prompt 23, the title of opponent
// 1, the two items, the fade panel of frame 40, the banner fading in with
// its slide and scroll commands (0x700, 0x802). A change here needs the
// reason in its commit.
TEST(DuelResults, TheWonDuelsBannerIsPinned) {
    DuelRig rig(0, 0);
    rig.handler = resultsDispatch;
    rig.row = 48;
    rig.untilStateLeaves(10);
    ASSERT_EQ(rig.word(1), 12);
    for (int i = 0; i < 40; ++i) rig.frame();
    test::menu::printCallTraceIfAsked("results_duel, won, banner frame 40", rig.h.trace);
    EXPECT_EQ(render::hashCallTrace(rig.h.trace), 0x7419CB530D3A8249ull);
}

// The opponent before the last wins like the others (entry 11, the
// opponent's car); only the last (4) has the entries of its own.
TEST(DuelResults, TheOpponentBeforeTheLastWinsLikeTheOthers) {
    struct Case {
        std::int32_t o, entry;
        bool carWon;
    };
    for (const Case c : {Case{3, 11, true}, Case{4, 26, false}}) {
        DuelRig rig(0, 0, c.o);
        rig.h.career.classState[0] = 2;
        rig.untilStateLeaves(10);
        rig.untilChoosing();
        rig.decideAndFade();
        ASSERT_FALSE(rig.entries.empty()) << c.o;
        EXPECT_EQ(rig.entries.front(), c.entry) << c.o;
        // Slot 21 is opponent 3's car: beating that opponent sets it to 2, beating opponent 4
        // leaves it at 0.
        EXPECT_EQ(rig.h.career.carState[18 + 3], c.carWon ? 2 : 0) << c.o;
        EXPECT_EQ(rig.h.career.carState[18 + 4], 0) << c.o;
    }
}

} // namespace varnel::ui::menu::screens::results_test
