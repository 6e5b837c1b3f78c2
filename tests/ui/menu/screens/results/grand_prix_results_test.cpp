// The grand prix's results: the menu's items by the round's outcome and
// what deciding on each leads to (next round, end of class, retry with a
// continue, replay, game over), the game over's length and its cut from
// the quit question, the refusal of a class outside the table, the lap
// rows' places, and the pieces each state draws: the board under either
// list, the place's letters, the saving mark, the save question alone and
// the class end's fade panel and banner, with the words the class's last
// steps leave behind.

#include "ui/menu/screens/results/grand_prix_results.hpp"

#include "career/career_record.hpp"
#include "grand_prix_rig.hpp"
#include "render/frame/frame_facts_check.hpp"
#include "support/call_trace_print.hpp"
#include "ui/menu/screens/results_dispatch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens::results_test {

TEST(GrandPrixResults, EachOutcomeHasItsItemsAndItsWayOn) {
    struct Case {
        const char* what;
        std::int32_t cls, round, place;
        bool complete;
        std::int32_t continues, items, downs;
        std::uint8_t kind;
        std::uint32_t code;
        std::int32_t state;
    };
    const Case cases[] = {
        {"round passed, next round", 1, 1, 1, true, 0, 3, 0, 2, 5, -3},
        {"round 3 won: end of class", 1, 3, 0, true, 0, 2, 0, 0, 0, 14},
        {"round 3 won: replay", 1, 3, 0, true, 0, 2, 1, 2, 3, 11},
        {"class 4 ends after round 0", 4, 0, 0, true, 0, 2, 0, 0, 0, 14},
        {"not passed: a continue retries", 1, 2, 4, true, 1, 3, 0, 2, 2, 11},
        {"not passed, none left: game over", 1, 2, 4, true, 0, 2, 0, 0, 0, 13},
        {"not completed, none left: game over", 1, 2, 4, false, 0, 1, 0, 0, 0, 13},
        {"the last item quits", 1, 1, 1, true, 0, 3, 2, 0, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GpRig rig(c.cls, c.round, c.place, c.complete, c.continues);
        EXPECT_EQ(rig.items(), c.items);
        rig.untilChoosing();
        for (int i = 0; i < c.downs; ++i) rig.frame(ResultsRig::down);
        MenuResult r = rig.frame(ResultsRig::decide);
        for (int i = 0; i < 80 && rig.word(10) == 2 && r.kind == 0; ++i) r = rig.frame();
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.word(1), c.code);
        EXPECT_EQ(rig.word(1), c.state);
        if (c.state == -3) {
            EXPECT_EQ(rig.h.kit.readHalfAt(0x1E2D14E), static_cast<std::uint32_t>(c.round + 1));
            EXPECT_EQ(rig.h.kit.readHalfAt(0x1E2D150 + 2 * static_cast<std::uint32_t>(c.round)),
                      static_cast<std::uint32_t>(c.place));
        }
        if (c.code == 2) {
            EXPECT_EQ(rig.h.kit.readHalfAt(0x1E2D140), static_cast<std::uint32_t>(c.continues - 1));
            EXPECT_EQ(rig.h.kit.readHalfAt(0x1E2D142), 1u);
        }
    }
}

TEST(GrandPrixResults, TheGameOverRunsItsLengthUnlessCutFromTheQuitQuestion) {
    for (const bool fromQuit : {false, true}) {
        GpRig rig(1, 2, 4, false, 0);
        rig.untilChoosing();
        if (fromQuit) {
            rig.h.work.word(1) = 12;
            rig.h.work.word(10) = 0;
            rig.frame();
            EXPECT_EQ(rig.word(12), 1) << "the question starts on no";
            rig.frame(ResultsRig::down);
            rig.frame(ResultsRig::decide);
        } else {
            rig.frame(ResultsRig::decide);
        }
        ASSERT_EQ(rig.word(1), 13);
        int frames = 0;
        MenuResult r;
        if (fromQuit) r = rig.frame(ResultsRig::decide), ++frames;
        while (r.kind == 0 && frames < 600) {
            r = rig.frame();
            ++frames;
        }
        EXPECT_EQ(r.kind, 2);
        EXPECT_EQ(r.word(1), 4u);
        EXPECT_EQ(rig.word(28), 1);
        EXPECT_EQ(rig.word(1), 17);
        EXPECT_EQ(frames, fromQuit ? 32 : 461 + 32) << "the fade to black follows";
        // The loss (kind 10) is noted as the game over is chosen, the game
        // over itself (kind 9) as it ends.
        const std::vector<std::int32_t> entries =
            fromQuit ? std::vector<std::int32_t>{9} : std::vector<std::int32_t>{10, 9};
        EXPECT_EQ(rig.entries, entries);
        EXPECT_EQ(rig.frame(), MenuResult{}) << "state 17 only waits";
    }
}

// The end of a class, from the last round's choice: its entries (kind 7
// with 1 and the class for class 1, then this record's first-time entry
// 50), the save sequence onto state 15 with the card save started, the fanfare (sound 705) and music 21 as the board
// fades in, the fade's record 0x299418 {2, 120}, career byte 8636 + class set
// and every sound stopped (0x2A0898) as it ends, the save question (prompt
// 63) and its answer: the music stops (0x2A13A0), the record 0x299438
// {2, 1}, work word 28 := 2 for the first answer, state 17, answer 4.
TEST(GrandPrixResults, TheClassEndsThroughItsEntriesTheSaveTheFanfareAndTheQuestion) {
    // Career progress (byte 27) above 4 with a class other than 0 skips the
    // question: the board's end stops the music and answers at once, work
    // word 28 at 0.
    for (const bool further : {false, true}) {
        SCOPED_TRACE(further);
        GpRig rig(1, 3, 0, true, 0);
        if (further) rig.h.career.progress = 5;
        rig.untilChoosing();
        MenuResult r = rig.decideAndFade();
        ASSERT_EQ(rig.word(1), 14);
        EXPECT_EQ(rig.word(20), further ? 1 : 0);
        const auto calls = [&](std::uint32_t routine) {
            std::vector<std::vector<std::int32_t>> found;
            for (const auto& c : rig.h.services.of(routine)) found.push_back(c.args);
            return found;
        };
        for (int i = 0; i < 40 && rig.word(1) == 14; ++i) r = rig.frame();
        ASSERT_EQ(rig.word(1), 15) << "the save sequence ends on the board";
        EXPECT_EQ(calls(0x2A0F30).size(), 1u) << "the card save started";
        rig.untilChoosing();
        EXPECT_EQ(calls(0x2A0A50), (std::vector<std::vector<std::int32_t>>{{705, 0xFFFF, 3}}));
        EXPECT_EQ(calls(0x2A1118), (std::vector<std::vector<std::int32_t>>{{21, 0}}));
        EXPECT_TRUE(calls(0x2A0898).empty());
        r = rig.frame(ResultsRig::decide);
        EXPECT_EQ(rig.h.gameCallsOf(0x299418).size(), 1u) << "the music's fade";
        for (int i = 0; i < 40 && rig.word(10) == 2; ++i) r = rig.frame();
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&rig.h.career)[8636 + 1], 1) << "the class banner is shown";
        EXPECT_EQ(calls(0x2A0898).size(), 1u) << "every sound stops";
        if (!further) {
            ASSERT_EQ(rig.word(1), 16);
            for (int i = 0; i < 40 && rig.word(10) != 1; ++i) rig.frame();
            EXPECT_EQ(rig.h.work.word(15), 63u) << "the save question's prompt";
            EXPECT_TRUE(calls(0x2A13A0).empty());
            r = rig.decideAndFade();
        }
        EXPECT_EQ(r.kind, 2);
        EXPECT_EQ(r.word(1), 4u);
        EXPECT_EQ(rig.word(1), 17);
        EXPECT_EQ(rig.word(28), further ? 0 : 2);
        EXPECT_EQ(calls(0x2A13A0).size(), 1u) << "the music stops";
        ASSERT_EQ(rig.h.gameCallsOf(0x299438).size(), 1u);
        EXPECT_EQ(rig.h.gameCallsOf(0x299438)[0].args[1], 2);
        EXPECT_EQ(rig.h.gameCallsOf(0x299438)[0].args[2], 1);
        EXPECT_EQ(rig.entries, (std::vector<std::int32_t>{7, 50})) << "the class entries";
    }
}

// A class the career is due to finish (its progress is the class) gives,
// after the class's own entry (kind 7 with class != 0 and class + 5 x
// difficulty) and the car's, the reward's entries, then the ranking's points.
// Class 0: 28 (5 x difficulty + 1), 29, 54; classes 1 to 3: 2 x class + 29
// (class + 5 x difficulty + 1) and 2 x class + 30; class 4: 37, 38, 39 and 40
// on difficulty 2. Points: 4 - place summed over the rounds for classes 0, 1
// and 3, and 5 more for four wins; 20 for class 2; 10 for class 4 won. The
// fourth round's place is the race's own (first here).
TEST(GrandPrixResults, AClassDueInTheCareerGivesItsRewardAndRanking) {
    using Entry = std::array<std::int32_t, 3>; // kind, its first two words
    struct Case {
        std::int32_t cls, difficulty, progress;
        std::array<std::uint32_t, 4> places;
        std::vector<Entry> entries;
        std::vector<std::int32_t> rankings;
    };
    const Case cases[] = {
        {0, 1, 0, {3, 1, 2, 0}, {{7, 0, 5}, {50, 0, 0}, {28, 6, 0}, {29, 0, 0}, {54, 0, 0}}, {10}},
        {3, 0, 3, {0, 0, 0, 0}, {{7, 1, 3}, {50, 0, 0}, {35, 4, 0}, {36, 0, 0}}, {16, 5}},
        {2, 2, 2, {3, 2, 1, 0}, {{7, 1, 12}, {50, 0, 0}, {33, 13, 0}, {34, 0, 0}}, {20}},
        {4, 2, 4, {0, 1, 1, 0}, {{7, 1, 14}, {51, 0, 0}, {37, 0, 0}, {38, 0, 0}, {39, 0, 0}, {40, 0, 0}}, {10}},
        {4, 1, 4, {1, 0, 0, 0}, {{7, 1, 9}, {51, 0, 0}, {37, 0, 0}, {38, 0, 0}, {39, 0, 0}}, {0}},
        {2, 2, 1, {0, 0, 0, 0}, {{7, 1, 12}, {50, 0, 0}}, {}}, // not the class due: no reward
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.cls << " difficulty " << c.difficulty);
        GpRig rig(c.cls, 3, 0, true, 0);
        rig.h.career.progress = static_cast<std::int8_t>(c.progress);
        rig.h.career.difficulty = static_cast<std::int8_t>(c.difficulty);
        for (std::uint32_t i = 0; i < 4; ++i) rig.h.kit.writeHalfAt(0x1E2D150 + 2 * i, c.places[i]);
        rig.untilChoosing();
        rig.decideAndFade();
        for (int i = 0; i < 40 && rig.word(1) == 14; ++i) rig.frame();
        ASSERT_EQ(rig.word(1), 15);
        std::vector<Entry> entries;
        for (const auto& e : rig.entryCalls)
            if (e.site == 0x2B2028u) entries.push_back({e.args[1], e.args[2], e.args[3]});
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(rig.rankings, c.rankings);
    }
}

TEST(GrandPrixResults, AClassOutsideTheTableIsRefusedBeforeAnyDrawing) {
    for (const std::int32_t cls : {6, -1}) {
        GpRig rig(cls, 0, 0, true, 0);
        const MenuResult r = rig.frame();
        EXPECT_EQ(r.kind, 3);
        EXPECT_EQ(r.word(3), kGrandPrixClassOutside);
        EXPECT_EQ(r.word(4), 11u);
        EXPECT_TRUE(rig.h.trace.calls.empty());
    }
}

TEST(GrandPrixResults, LapRowsSitAboveTheTotalByTheLaps) {
    GpRig rig(1, 0, 1, true, 0);
    rig.frame();
    std::vector<std::int32_t> rows;
    for (const kit::CallRecord& r : rig.h.recordsOf(kit::kinds::drawText))
        if (r.args[0] == 18) rows.push_back(r.args[2]);
    EXPECT_EQ(rows, (std::vector<std::int32_t>{178, 193, 208, 232}));
}

TEST(GrandPrixResults, TheRoundsBestTimesAreKeptAsTheMenuOpens) {
    GpRig rig(0, 2, 0, true, 0);
    results::setCareerWordAt(rig.h.kit, 528 + 16, 40000);
    results::setCareerWordAt(rig.h.kit, 528 + 20, 100000);
    rig.untilChoosing();
    EXPECT_EQ(results::careerWordAt(rig.h.kit, 528 + 16), 31000);
    EXPECT_EQ(results::careerWordAt(rig.h.kit, 528 + 20), 95000);
}

// The round board alone, class 1 round 1, second place of three laps: the
// title, the prompt, the menu (next round, the never-chosen line, replay,
// quit), the rules and heading, the place 2ND in letters, the round line,
// three lap rows and the total faded by nothing, the quit caption faded out
// and the course panel. A change here needs the reason in its commit.
TEST(GrandPrixResults, TheRoundBoardIsPinned) {
    GpRig rig(1, 1, 1, true, 0);
    rig.h.newFrame();
    EXPECT_EQ(grandPrixRound(rig.h.kit, 49), MenuResult{});
    test::menu::printCallTraceIfAsked("results_gp_round, class 1 round 1, place 1", rig.h.trace);
    EXPECT_EQ(render::hashCallTrace(rig.h.trace), 0x361EDABD2B4E358Aull);
}

// The standings through the dispatcher, the same round, on the frame of a
// move down after the fade-in: the markers, the prompt still 55 (the step
// sets it before the move; the replay line's 57 comes a frame later), the
// cursor on line 2 with its bar starting over, and the board as above. A
// change here needs the reason in its commit.
TEST(GrandPrixResults, TheStandingsFrameIsPinned) {
    GpRig rig(1, 1, 1, true, 0);
    rig.handler = resultsDispatch;
    rig.row = 48;
    rig.untilChoosing();
    rig.frame(ResultsRig::down);
    EXPECT_EQ(rig.word(12), 1);
    test::menu::printCallTraceIfAsked("results_gp_standings, the move down after the fade-in", rig.h.trace);
    EXPECT_EQ(render::hashCallTrace(rig.h.trace), 0xC974F2CB1961725Bull);
}

// The qualifying places at their edge, read from the class's and round's
// own word of the table (every other word 0, so no other entry passes
// anyone): with 3 places the third (place 2) passes with the number and
// the third's ordinal, the fourth (place 3) does not, shows no number and
// the others' ordinal; one place passes the winner alone.
TEST(GrandPrixResults, TheLastQualifyingPlacePassesAndTheNextDoesNot) {
    struct Case {
        std::int32_t qualifying, place;
        bool passes;
        std::uint32_t ordinal;
    };
    const Case cases[] = {
        {3, 2, true, 0x333F88},
        {3, 3, false, 0x333F90},
        {1, 0, true, 0x333FA0},
        {1, 1, false, 0x333F98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.qualifying << " places, place " << c.place);
        GpRig rig(2, 1, c.place, true, 0);
        for (std::uint32_t k = 0; k < 6; ++k)
            for (std::uint32_t r = 0; r < 4; ++r) rig.h.exe.setWord(0x3054B8 + 16 * k + 4 * r, 0);
        rig.h.exe.setWord(0x3054B8 + 16 * 2 + 4 * 1, static_cast<std::uint32_t>(c.qualifying));
        EXPECT_EQ(grandPrixRoundOf(rig.h.kit).passed(), c.passes);
        EXPECT_EQ(rig.items(), c.passes ? 3 : 2);
        rig.untilChoosing();
        std::vector<std::uint32_t> formats;
        for (const kit::CallRecord& l : rig.h.recordsOf(kit::kinds::drawLetters))
            if (const auto f = rig.h.formatOf(static_cast<std::uint32_t>(l.args[0]));
                f && f->format >= 0x333F80 && f->format <= 0x333FA0) {
                formats.push_back(f->format);
                EXPECT_EQ(f->values, std::vector<std::uint32_t>{static_cast<std::uint32_t>(c.place + 1)});
            }
        const std::vector<std::uint32_t> shown =
            c.passes ? std::vector<std::uint32_t>{0x333F80, c.ordinal} : std::vector<std::uint32_t>{c.ordinal};
        EXPECT_EQ(formats, shown);
        // Go on: the next round when passed, the game over (no continue) when not.
        const MenuResult r = rig.decideAndFade();
        EXPECT_EQ(rig.word(1), c.passes ? -3 : 13);
        EXPECT_EQ(r.word(1), c.passes ? 5u : 0u);
    }
}
// The lap rows to the last: a row is timed while the laps done are past it,
// and the rows from the 64th on all read the 64th lap's time (facts word
// 72), the last the facts hold.
TEST(GrandPrixResults, TheLastLapRowAndTheRowsPastTheFactsLaps) {
    struct Case {
        std::int32_t laps, counter;
        std::vector<std::uint32_t> timed; // the lap rows' milliseconds, or 999 for a lap not run
    };
    std::vector<std::uint32_t> sixtySix;
    for (std::uint32_t i = 0; i < 66; ++i) sixtySix.push_back(std::min(i, 63u));
    const std::vector<Case> cases = {
        {3, 3, {0, 1, 999}},
        {3, 4, {0, 1, 2}},
        {1, 2, {0}},
        {66, 67, sixtySix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.laps << " laps, counter " << c.counter);
        GpRig rig(1, 0, 1, true, 0);
        rig.fact(0, c.laps);
        rig.fact(6, c.counter);
        for (std::size_t k = 0; k < 64; ++k) rig.fact(9 + k, 61000 + static_cast<std::int32_t>(k));
        rig.fact(73, 62999);
        rig.frame();
        std::vector<std::uint32_t> timed;
        for (const kit::CallRecord& r : rig.h.recordsOf(kit::kinds::drawText)) {
            if (r.args[1] != 243) continue;
            const auto f = rig.h.formatOf(static_cast<std::uint32_t>(r.args[3]));
            ASSERT_TRUE(f.has_value());
            timed.push_back(f->format == 0x32C7A0 ? f->values[3] : 999);
            EXPECT_EQ(f->values[0], timed.size()) << "the row's number";
        }
        EXPECT_EQ(timed, c.timed);
    }
}

// A race's best lap equal to the kept one is no new best: no second note.
TEST(GrandPrixResults, ABestLapEqualToTheKeptOneIsNoNewBest) {
    for (const std::int32_t kept : {31000, 31001}) {
        GpRig rig(0, 2, 0, true, 0);
        results::setCareerWordAt(rig.h.kit, 528 + 16, kept);
        std::size_t notes = 0;
        for (int i = 0; i < 40 && rig.word(10) != 1; ++i) {
            rig.frame();
            notes += rig.h.gameCallsOf(0x27FC88).size();
        }
        EXPECT_EQ(notes, kept == 31000 ? 1u : 2u) << kept;
        EXPECT_EQ(results::careerWordAt(rig.h.kit, 528 + 16), 31000) << kept;
    }
}

// Outside the first class the best times are kept in the row of the course
// (facts word 3 x 7 + facts word 4) of fourteen: the last row, the row one
// past (back to the first) and a negative course wrapped into the table;
// the words past the table's end stay as they were.
TEST(GrandPrixResults, TheCoursesBestTimesRowWrapsIntoTheFourteen) {
    struct Case {
        std::int32_t group, course, row;
    };
    for (const Case c : {Case{1, 6, 13}, Case{2, 0, 0}, Case{1, 0, 7}, Case{-1, 0, 7}, Case{0, 13, 13}}) {
        SCOPED_TRACE(testing::Message() << c.group << " x 7 + " << c.course);
        GpRig rig(1, 0, 1, true, 0);
        rig.fact(3, c.group);
        rig.fact(4, c.course);
        for (std::size_t k = 0; k < 16; ++k) results::setCareerWordAt(rig.h.kit, 560 + 8 * k + 4, 200000);
        rig.untilChoosing();
        for (std::size_t k = 0; k < 16; ++k)
            EXPECT_EQ(results::careerWordAt(rig.h.kit, 560 + 8 * k + 4),
                      k == static_cast<std::size_t>(c.row) ? 95000 : 200000)
                << "row " << k;
    }
}

// The round's best race time becomes the race's (95000) only when the race
// is faster: a slower race or an equal one keeps it.
TEST(GrandPrixResults, OnlyAFasterRaceBecomesTheBestRaceTime) {
    for (const auto& [kept, after] : {std::pair{90000, 90000}, std::pair{95000, 95000}, std::pair{95001, 95000}}) {
        GpRig rig(0, 2, 0, true, 0);
        results::setCareerWordAt(rig.h.kit, 528 + 20, kept);
        rig.untilChoosing();
        EXPECT_EQ(results::careerWordAt(rig.h.kit, 528 + 20), after) << kept;
    }
}

// The cursor walks the outcome's items and wraps after the last: three with
// the round passed or a continue left, one less for a race not complete and
// one less again for the winner of the class's last round (round 3, or
// class 4's only round).
TEST(GrandPrixResults, TheCursorWrapsAfterTheLastItemOfEachOutcome) {
    struct Case {
        const char* what;
        std::int32_t cls, round, place;
        bool complete;
        std::int32_t continues, items;
    };
    const Case cases[] = {
        {"passed, second, round 3", 1, 3, 1, true, 0, 3},
        {"passed, first, round 3", 1, 3, 0, true, 0, 2},
        {"passed, first, round 2", 1, 2, 0, true, 0, 3},
        {"passed, first, class 4", 4, 0, 0, true, 0, 2},
        {"passed, first, class 3 round 0", 3, 0, 0, true, 0, 3},
        {"passed, first, round 3, not complete", 1, 3, 0, false, 0, 1},
        {"not passed, a continue left", 1, 1, 5, true, 1, 3},
        {"not passed, no continue", 1, 1, 5, true, 0, 2},
        {"not passed, no continue, not complete", 1, 1, 5, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GpRig rig(c.cls, c.round, c.place, c.complete, c.continues);
        rig.untilChoosing();
        for (std::int32_t k = 1; k < c.items; ++k) {
            rig.frame(ResultsRig::down);
            EXPECT_EQ(rig.word(12), k);
        }
        rig.frame(ResultsRig::down);
        EXPECT_EQ(rig.word(12), 0) << "past the last item";
    }
}

namespace gp_board_pieces {

// A drawn piece as the trace holds it: the record's kind, its site and its
// first ints (kAny matches every value).
constexpr std::int32_t kAny = std::numeric_limits<std::int32_t>::min();
struct Piece {
    const char* what;
    std::uint8_t kind;
    std::uint32_t site;
    std::vector<std::int32_t> args;
};

bool matches(const kit::CallRecord& c, const Piece& p) {
    if (c.kind != p.kind || c.site != p.site) return false;
    for (std::size_t i = 0; i < p.args.size(); ++i)
        if (p.args[i] != kAny && c.args[i] != p.args[i]) return false;
    return true;
}

// The first of the pieces the frame does not draw in the order given, or
// "" when it draws them all so.
std::string firstMissing(const kit::CallTrace& trace, const std::vector<Piece>& pieces) {
    std::size_t at = 0;
    for (const Piece& p : pieces) {
        while (at < trace.calls.size() && !matches(trace.calls[at], p)) ++at;
        if (at == trace.calls.size()) return p.what;
        ++at;
    }
    return "";
}

std::size_t recordsAt(const kit::CallTrace& trace, std::uint32_t site) {
    return static_cast<std::size_t>(std::count_if(trace.calls.begin(), trace.calls.end(),
                                                  [&](const kit::CallRecord& c) { return c.site == site; }));
}

constexpr std::int32_t i32(std::uint32_t v) { return static_cast<std::int32_t>(v); }

constexpr std::int32_t kPictures = 0x21F980;
constexpr std::uint32_t kTitleRule = 0x2B2060, kPrompt = 0x2B2058, kQuestionQuad = 0x2B2068, kMark = 0x2B2070,
                        kBoard = 0x2B2078, kPlace = 0x2B2080, kLaps = 0x2B2088, kCaption = 0x2B2090,
                        kEndPanel = 0x2B2098, kMenuLines = 0x2B1008, kPanelFrame = 0x27C000, kPanelSmall = 0x27C060;

struct BoardRig : GpRig {
    static constexpr std::uint32_t kRule = 0x80A0B0C0u, kHeading = 0x80405060u;
    BoardRig(std::int32_t cls, std::int32_t round) : GpRig(cls, round, 1, true, 0) {
        h.colour(243) = kRule;
        h.colour(251) = kHeading;
        h.colour(129) = 0x80010203u;
        h.work.word(15) = 57;
        fact(4, 9); // course 9: group 2 of the panel, its name at 0x305268 + 36 x 9
    }
};

} // namespace gp_board_pieces

// The round board, in its draw order, under the results menu (work word 8
// at 0) and under the quit question (18): the title's rule, the prompt and
// the overlay, the menu of that list, the two rules and the heading, the
// place, the round line (round + 1 and the course's name), three lap rows
// and the total, the quit caption and the course panel (group 9 mod 7). Lap
// rows and caption share colour word 243 (alpha 0x80): the rows lose
// ease(word 8, 18, 127), the caption 127 less that, and the word is as it
// was after the frame.
TEST(GrandPrixResults, TheRoundBoardDrawsItsPiecesInOrderUnderEitherList) {
    using namespace gp_board_pieces;
    using kit::kinds::drawLine, kit::kinds::drawText, kit::kinds::gameCall, kit::kinds::drawSprite;
    constexpr std::int32_t kRule = i32(BoardRig::kRule), kFaint = 0x01A0B0C0;
    struct Case {
        std::int32_t word8;
        std::uint32_t firstLine, lastLine;
        std::int32_t rows, caption;
    };
    for (const Case& c :
         {Case{0, 0x8072C768u, 0x87F2C736u, kRule, kFaint}, Case{18, 0x8072C740u, 0x87F2C75Eu, kFaint, kRule}}) {
        SCOPED_TRACE(c.word8);
        BoardRig rig(1, 1);
        rig.h.work.word(8) = static_cast<std::uint32_t>(c.word8);
        rig.h.newFrame();
        EXPECT_EQ(grandPrixRound(rig.h.kit, 49), MenuResult{});
        const std::vector<Piece> pieces = {
            {"title rule", drawLine, kTitleRule, {80, 35, 560, 35, kRule, kRule}},
            {"prompt", kit::kinds::showMessage, kPrompt, {57}},
            {"overlay", drawSprite, 0x24C5E0, {27, 0, 0}},
            {"menu line 0", drawText, kMenuLines, {19, 46, 102, i32(c.firstLine)}},
            {"menu line 3", drawText, kMenuLines, {19, 46, 284, i32(c.lastLine)}},
            {"upper rule", drawLine, kBoard, {200, 98, 600, 98, kRule, kRule, 0xFFFFFF}},
            {"lower rule", drawLine, kBoard, {200, 136, 600, 136, kRule, kRule, 0xFFFFFF}},
            {"heading", drawText, kBoard, {17, 265, 120, 0x333F70, i32(BoardRig::kHeading)}},
            {"heading's pictures", gameCall, kBoard, {kPictures, 0x1E30AF4}},
            {"place", kit::kinds::drawLetters, kPlace, {}},
            {"round line", drawText, kBoard, {15, 201, 84, kAny, i32(0x80E0E0E0u)}},
            {"round line's pictures", gameCall, kBoard, {kPictures, 0x1E30AEC}},
            {"lap 1", drawText, kLaps, {18, 243, 178, kAny, c.rows}},
            {"lap 3", drawText, kLaps, {18, 243, 208, kAny, c.rows}},
            {"total", drawText, kLaps, {18, 246, 232, kAny, c.rows}},
            {"quit caption", drawText, kCaption, {20, 339, 200, 0x32C848, c.caption}},
            {"caption's pictures", gameCall, kCaption, {kPictures, 0x1E30AF4}},
            {"course panel", gameCall, kPanelFrame, {0x25A110, 246, 168, 419, 206}},
            {"course group", drawSprite, kPanelSmall, {36, 224, 70}},
        };
        EXPECT_EQ(firstMissing(rig.h.trace, pieces), "");
        EXPECT_EQ(recordsAt(rig.h.trace, kMark), 0u) << "no saving mark outside state 14";
        for (const kit::CallRecord& r : rig.h.recordsOf(drawText))
            if (r.site == kBoard && r.args[0] == 15) {
                const auto f = rig.h.formatOf(static_cast<std::uint32_t>(r.args[3]));
                ASSERT_TRUE(f.has_value());
                EXPECT_EQ(f->format, 0x32C790u);
                EXPECT_EQ(f->values, (std::vector<std::uint32_t>{2, 0x305268 + 36 * 9}));
            }
        EXPECT_EQ(rig.h.colour(243), BoardRig::kRule) << "colour word 243 as it was";
    }
}

// The saving mark of state 14 (the board alone draws it; the standings run
// the save with no board): format 0x32C778 with the executable's byte at
// 0x333F68 + (work word 5 / 4) mod 4, font 13 at (420, 317) in colour word
// 251, its pictures and the black panel, before the menu.
TEST(GrandPrixResults, TheSavingMarkTurnsEveryFourFramesOverItsFourBytes) {
    using namespace gp_board_pieces;
    for (const auto& [word5, shown] : {std::pair{0u, 0x61u}, std::pair{7u, 0x62u}, std::pair{15u, 0x64u},
                                       std::pair{16u, 0x61u}, std::pair{41u, 0x63u}}) {
        SCOPED_TRACE(word5);
        BoardRig rig(1, 1);
        for (std::uint32_t k = 0; k < 4; ++k) rig.h.exe.setByte(0x333F68 + k, static_cast<std::uint8_t>(0x61 + k));
        rig.h.work.word(1) = 14;
        rig.h.work.word(5) = word5;
        rig.h.newFrame();
        EXPECT_EQ(grandPrixRound(rig.h.kit, 49), MenuResult{});
        const std::vector<Piece> pieces = {
            {"mark", kit::kinds::drawText, kMark, {13, 420, 317, kAny, i32(BoardRig::kHeading)}},
            {"mark's pictures", kit::kinds::gameCall, kMark, {kPictures, 0x1E30AEC}},
            {"black panel", kit::kinds::gameCall, kMark, {0x21E968, 0, 0, 0, 128}},
            {"menu", kit::kinds::drawText, kMenuLines, {19, 46, 102}},
            {"heading", kit::kinds::drawText, kBoard, {17, 265, 120}},
        };
        EXPECT_EQ(firstMissing(rig.h.trace, pieces), "");
        const auto texts = rig.h.recordsOf(kit::kinds::drawText);
        const auto mark = std::find_if(texts.begin(), texts.end(), [](const auto& r) { return r.site == kMark; });
        ASSERT_NE(mark, texts.end());
        const auto f = rig.h.formatOf(static_cast<std::uint32_t>(mark->args[3]));
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->format, 0x32C778u);
        EXPECT_EQ(f->values, std::vector<std::uint32_t>{shown});
    }
}

// The place in letters: the fixed text for a race not complete or a place
// equal to facts word 7; else the number place + 1 while the round is
// passed, then the ordinal, both placed by the truncated width of the
// number's first digit.
TEST(GrandPrixResults, ThePlaceIsLetteredByItsFirstDigitsWidth) {
    struct Letters {
        std::uint32_t format, value;
        std::int32_t flags;
        float x, size;
    };
    struct Case {
        const char* what;
        bool complete;
        std::int32_t place, qualifying;
        std::vector<Letters> letters;
    };
    const Case cases[] = {
        {"second, passed", true, 1, 3, {{0x333F80, 2, 0xB000, 378.0f, 1.25f}, {0x333F98, 2, 0xB300, 387.0f, 0.75f}}},
        {"tenth, passed", true, 9, 12, {{0x333F80, 10, 0xB000, 374.0f, 1.25f}, {0x333F90, 10, 0xB300, 381.0f, 0.75f}}},
        {"second, not passed", true, 1, 1, {{0x333F98, 2, 0xB300, 387.0f, 0.75f}}},
        {"not complete", false, 1, 3, {{0x333F78, 0, 0xB300, 368.0f, 1.5f}}},
        {"the place of facts word 7", true, 5, 8, {{0x333F78, 0, 0xB300, 368.0f, 1.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GpRig rig(1, 1, c.place, c.complete, 0);
        rig.h.exe.setWord(0x3054B8 + 16 * 1 + 4 * 1, static_cast<std::uint32_t>(c.qualifying));
        rig.h.exe.setFloat(0x33365C, 1.5f);
        rig.h.exe.setFloat(0x333660, 2.0f);
        rig.h.exe.setFloat(0x333664, 1.25f);
        rig.h.exe.setFloat(0x333668, 3.0f);
        rig.h.exe.setFloat(0x33366C, 0.75f);
        rig.h.exe.setFloat(0x3090B0 + 4 * '1', 7.5f);
        rig.h.exe.setFloat(0x3090B0 + 4 * '2', 9.75f);
        rig.h.newFrame();
        grandPrixRound(rig.h.kit, 49);
        const auto drawn = rig.h.recordsOf(kit::kinds::drawLetters);
        ASSERT_EQ(drawn.size(), c.letters.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const kit::CallRecord& r = drawn[i];
            const Letters& l = c.letters[i];
            const auto f = rig.h.formatOf(static_cast<std::uint32_t>(r.args[0]));
            ASSERT_TRUE(f.has_value());
            EXPECT_EQ(f->format, l.format) << i;
            EXPECT_EQ(f->values,
                      l.format == 0x333F78 ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{l.value});
            EXPECT_EQ(r.args[1], l.flags) << i;
            EXPECT_EQ(std::bit_cast<float>(r.args[16]), l.x) << i;
            EXPECT_EQ(std::bit_cast<float>(r.args[17]), 131.0f) << i;
            EXPECT_EQ(std::bit_cast<float>(r.args[18]), l.size) << i;
        }
    }
}

// The save question (state 16) draws the title, the prompt and the
// question alone: none of the board, its menu or its panel.
TEST(GrandPrixResults, TheSaveQuestionDrawsNothingOfTheBoard) {
    using namespace gp_board_pieces;
    BoardRig rig(1, 3);
    rig.h.work.word(1) = 16;
    rig.h.work.word(10) = 1;
    rig.h.work.word(12) = 1;
    const MenuResult r = rig.frame();
    EXPECT_EQ(r, MenuResult{});
    const std::vector<Piece> pieces = {
        {"title rule", kit::kinds::drawLine, kTitleRule, {80, 35, 560, 35}},
        {"prompt", kit::kinds::showMessage, kPrompt, {57}},
        {"overlay", kit::kinds::drawSprite, 0x24C5E0, {27, 0, 0}},
        {"answer cursor", kit::kinds::drawSprite, 0x2B1218, {170, 342, 195}},
        {"question's veil", kit::kinds::drawQuad, kQuestionQuad, {0x1D6AC70, i32(0x80010203u), 0xFFFFFF, 1}},
    };
    EXPECT_EQ(firstMissing(rig.h.trace, pieces), "");
    for (const std::uint32_t site : {kMark, kBoard, kPlace, kLaps, kCaption, kMenuLines, kPanelFrame})
        EXPECT_EQ(recordsAt(rig.h.trace, site), 0u) << std::hex << site;
}

// The end of a class (state 15) while it waits for decide: the prompt, the
// overlay, the class's title, the fade panel of work word 6 (alpha
// (90 - t) x 127 / 90, none from 90) and the banner of the class
// (classBannerIndex: class 3 is 2 + 10), then work word 6 counts on.
TEST(GrandPrixResults, TheClassEndDrawsItsTitleFadePanelAndBanner) {
    using namespace gp_board_pieces;
    for (const auto& [t, alpha] : {std::pair{0, 127}, std::pair{45, 63}, std::pair{89, 1}, std::pair{90, -1}}) {
        SCOPED_TRACE(t);
        BoardRig rig(3, 3);
        rig.h.exe.setWord(0x305558 + 4 * 3, 0xC0301234u);
        rig.h.work.word(1) = 15;
        rig.h.work.word(10) = 1;
        rig.h.work.word(6) = static_cast<std::uint32_t>(t);
        EXPECT_EQ(rig.frame(), MenuResult{});
        std::vector<Piece> pieces = {
            {"prompt", kit::kinds::showMessage, kPrompt, {57}},
            {"overlay", kit::kinds::drawSprite, 0x24C5E0, {27, 0, 0}},
            {"title", kit::kinds::drawText, 0x2B1118, {19, kAny, 38, 0x301234}},
            {"title rule", kit::kinds::drawLine, kTitleRule, {80, 35, 560, 35}},
        };
        if (alpha >= 0) pieces.push_back({"fade panel", kit::kinds::gameCall, kEndPanel, {0x21E968, 0, 0, 0, alpha}});
        pieces.push_back({"banner", kit::kinds::gameCall, 0x2B2120, {0x252CC0, 268, 168, 190, 0, 0}});
        EXPECT_EQ(firstMissing(rig.h.trace, pieces), "");
        if (alpha < 0) {
            EXPECT_EQ(recordsAt(rig.h.trace, kEndPanel), 0u);
        }
        const auto scroll = rig.h.commandsOf(0x802);
        ASSERT_EQ(scroll.size(), 1u);
        EXPECT_EQ(scroll[0].words[0], 0);
        EXPECT_EQ(scroll[0].words[2], 12) << "the class's banner";
        EXPECT_EQ(rig.word(6), t + 1);
        EXPECT_EQ(recordsAt(rig.h.trace, kBoard), 0u) << "no board";
    }
}

// The class's last steps from the end (state 15, decide): with the
// question skipped (work word 20 at 1) work word 28 := 0 at once; with the
// question it starts on answer 0 with prompt 63 and work word 7 cleared, a
// move to answer 1 prompts 65, and its end gives work word 28 := 2 for
// answer 0 and 0 for answer 1. Both clear the selection and end on state
// 17 with exit 4 and phase 0, the music stopped.
TEST(GrandPrixResults, TheClassesLastStepsLeaveTheSelectionAndFollowUpSet) {
    struct Case {
        const char* what;
        bool skipped;
        std::int32_t answer, followUp;
    };
    for (const Case& c :
         {Case{"question skipped", true, 0, 0}, Case{"answer 0", false, 0, 2}, Case{"answer 1", false, 1, 0}}) {
        SCOPED_TRACE(c.what);
        GpRig rig(1, 3, 0, true, 0);
        rig.untilChoosing(); // the board's fade from black, as the results begin
        rig.h.work.word(1) = 15;
        rig.h.work.word(10) = 1;
        rig.h.work.word(20) = c.skipped ? 1 : 0;
        rig.h.work.word(28) = 9;
        rig.h.work.word(12) = 1;
        MenuResult r = rig.decideAndFade();
        if (!c.skipped) {
            ASSERT_EQ(rig.word(1), 16);
            rig.h.work.word(7) = 50;
            rig.frame();
            EXPECT_EQ(rig.word(12), 0) << "the question starts on answer 0";
            EXPECT_EQ(rig.word(15), 63);
            EXPECT_EQ(rig.word(7), 0);
            rig.untilChoosing();
            if (c.answer == 1) {
                rig.h.work.word(7) = 30;
                rig.frame(ResultsRig::down);
                EXPECT_EQ(rig.word(12), 1);
                EXPECT_EQ(rig.word(15), 65);
                EXPECT_EQ(rig.word(7), 0) << "a move clears work word 7";
            }
            r = rig.decideAndFade();
        }
        EXPECT_EQ(r.kind, 2);
        EXPECT_EQ(r.word(1), 4u);
        EXPECT_EQ(rig.word(1), 17);
        EXPECT_EQ(rig.word(28), c.followUp);
        EXPECT_EQ(rig.word(12), 0);
        EXPECT_EQ(rig.word(10), 0);
        EXPECT_EQ(rig.h.services.of(0x2A13A0).size(), 1u);
    }
}

} // namespace varnel::ui::menu::screens::results_test
