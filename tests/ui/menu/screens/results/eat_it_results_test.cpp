// The eat-it race's results: the one item of a race not complete and its
// way to the lost page, the bests kept only when the results are taken on a
// complete race, the won race's save and banner with its fade panel, and a
// race time of 0.

#include "ui/menu/screens/results/eat_it_results.hpp"

#include "render/frame/frame_facts_check.hpp"
#include "results_rig.hpp"
#include "support/call_trace_print.hpp"
#include "ui/menu/screens/results_dispatch.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace varnel::ui::menu::screens::results_test {

struct EatItRig : ResultsRig {
    EatItRig(std::int32_t lapCounter, std::int32_t place) : ResultsRig(eatItResults, 53, 5) {
        fact(0, 3);
        fact(6, lapCounter);
        fact(7, 2);
        fact(8, place);
        fact(5, 95000);
        fact(9, 33000);
        fact(10, 31000);
        fact(11, 31000);
        // The eat-it bests are the record's bytes 8628 (lap) and 8632
        // (race); the 99 trial's table lies just before them.
        h.career.wordC = 40000;
        h.career.wordD = 100000;
        for (career::WordPair& pair : h.career.rankingPairs) pair = {7, 7};
    }
    std::int32_t bestLap() const {
        EXPECT_EQ(results::careerWordAt(h.kit, 8628), h.career.wordC);
        for (const career::WordPair& pair : h.career.rankingPairs) {
            EXPECT_EQ(pair.first, 7) << "the 99 trial's table stays";
            EXPECT_EQ(pair.second, 7);
        }
        return h.career.wordC;
    }
    std::int32_t bestRace() const { return h.career.wordD; }
    // The letters of the header's first record.
    std::uint32_t headerText() const {
        const auto letters = h.recordsOf(kit::kinds::drawLetters);
        return letters.empty() ? 0 : static_cast<std::uint32_t>(letters[0].args[0]);
    }
};

TEST(EatItResults, ARaceNotCompleteHasOneItemAndLeadsToTheLostPage) {
    EatItRig rig(2, 0);
    rig.untilChoosing();
    rig.frame(ResultsRig::down);
    EXPECT_EQ(rig.word(12), 0) << "no cursor over one item";
    const auto fixed = rig.h.formatOf(rig.headerText());
    ASSERT_TRUE(fixed.has_value());
    EXPECT_EQ(fixed->format, 0x333F78u);
    const MenuResult r = rig.decideAndFade();
    EXPECT_EQ(r, MenuResult{});
    EXPECT_EQ(rig.word(1), 14);
    EXPECT_EQ(rig.word(15), 14);
    EXPECT_EQ(rig.bestLap(), 40000);
    EXPECT_EQ(rig.bestRace(), 100000);
}

TEST(EatItResults, BestsChangeOnlyWhenTheResultsAreTaken) {
    struct Case {
        int downs;
        std::int32_t state, lap, race;
        std::uint32_t code;
    };
    for (const Case c : {Case{0, 14, 31000, 95000, 0}, Case{1, 11, 40000, 100000, 3}}) {
        EatItRig rig(4, 1);
        rig.untilChoosing();
        for (int i = 0; i < c.downs; ++i) rig.frame(ResultsRig::down);
        const MenuResult r = rig.decideAndFade();
        EXPECT_EQ(r.word(1), c.code) << c.downs;
        EXPECT_EQ(rig.word(1), c.state) << c.downs;
        EXPECT_EQ(rig.bestLap(), c.lap) << c.downs;
        EXPECT_EQ(rig.bestRace(), c.race) << c.downs;
    }
}

TEST(EatItResults, AWonRaceSavesThenItsFadePanelStopsAtNinety) {
    EatItRig rig(4, 0);
    rig.untilChoosing();
    rig.decideAndFade();
    ASSERT_EQ(rig.word(1), 12);
    rig.untilStateLeaves(12);
    ASSERT_EQ(rig.word(1), 13);
    EXPECT_EQ(rig.word(6), 1) << "the banner's first frame comes with the save's last";
    std::int32_t lastAlpha = 128;
    for (int i = 0; i < 100; ++i) {
        const std::int32_t t = rig.word(6);
        rig.frame();
        const auto panels = rig.h.gameCallsOf(0x21E968);
        if (t >= 90) {
            EXPECT_TRUE(panels.empty()) << t;
            continue;
        }
        ASSERT_EQ(panels.size(), 1u) << t;
        EXPECT_GE(panels[0].args[4], 1) << t;
        EXPECT_LT(panels[0].args[4], lastAlpha) << t;
        lastAlpha = panels[0].args[4];
        ASSERT_EQ(rig.h.commandsOf(0x802).size(), 1u);
    }
    EXPECT_EQ(rig.entries, (std::vector<std::int32_t>{24, 49}));
    ASSERT_EQ(rig.notes.size(), 1u);
    EXPECT_EQ(rig.notes[0].args[1], 5);
    rig.frame(ResultsRig::decide);
    EXPECT_EQ(rig.word(1), 15);
}

TEST(EatItResults, ARaceTimeOfZeroGivesTheLargestSpeed) {
    EatItRig rig(4, 1);
    rig.fact(5, 0);
    rig.h.exe.setFloat(0x3336EC, 1.0f);
    rig.h.exe.setWord(0x30527E + 36 * 0, 0x00001000u);
    rig.frame();
    bool found = false;
    for (const kit::CallRecord& r : rig.h.recordsOf(kit::kinds::drawText)) {
        const auto text = rig.h.formatOf(static_cast<std::uint32_t>(r.args[3]));
        if (!text || text->format != 0x32CC00u) continue;
        found = true;
        ASSERT_EQ(text->values.size(), 4u);
        EXPECT_EQ(text->values[0], 0u);
        EXPECT_EQ(std::bit_cast<float>(text->values[3]), std::numeric_limits<float>::max() / 5280.0f);
    }
    EXPECT_TRUE(found);
}

// A complete eat-it race in second place through the dispatcher, the frame
// after its fade-in: the markers, the prompt 6, the title, two items
// (continue, replay), the summary with its heading, the header's place
// letters, the total and three lap rows, and the course panel. A change
// here needs the reason in its commit.
TEST(EatItResults, TheSummaryIsPinned) {
    EatItRig rig(4, 1);
    rig.handler = resultsDispatch;
    rig.row = 48;
    rig.untilChoosing();
    rig.frame();
    test::menu::printCallTraceIfAsked("results_eat_it, summary after the fade-in", rig.h.trace);
    EXPECT_EQ(render::hashCallTrace(rig.h.trace), 0x14711741C249331Cull);
}

// The summary's lap lines are done while the lap counter is past them, and
// the race is complete at the counter 4 alone: one short shows the third
// lap not run and no total, one past (a counter the race never gives) is
// not complete either.
TEST(EatItResults, TheLapLinesFollowTheLapCounterToTheLast) {
    struct Case {
        std::int32_t counter;
        std::vector<std::uint32_t> laps;
        std::uint32_t total;
    };
    const std::vector<Case> cases = {
        {1, {0x32CC88, 0x32CC88, 0x32CC88}, 0x32CC30},
        {3, {0x32CC58, 0x32CC58, 0x32CC88}, 0x32CC30},
        {4, {0x32CC58, 0x32CC58, 0x32CC58}, 0x32CC00},
        {5, {0x32CC58, 0x32CC58, 0x32CC58}, 0x32CC30},
    };
    for (const Case& c : cases) {
        EatItRig rig(c.counter, 1);
        rig.frame();
        std::vector<std::uint32_t> laps;
        std::uint32_t total = 0;
        for (const kit::CallRecord& r : rig.h.recordsOf(kit::kinds::drawText)) {
            const auto f = rig.h.formatOf(static_cast<std::uint32_t>(r.args[3]));
            if (!f) continue;
            if (r.args[1] == 243) laps.push_back(f->format);
            if (r.args[1] == 246) total = f->format;
        }
        EXPECT_EQ(laps, c.laps) << c.counter;
        EXPECT_EQ(total, c.total) << c.counter;
    }
}

// A best lap equal to the kept one is no new best: no note of it, only
// the look-up of the race's best lap.
TEST(EatItResults, ABestLapEqualToTheKeptOneIsNoNewBest) {
    for (const std::int32_t kept : {31000, 31001}) {
        EatItRig rig(4, 1);
        rig.h.career.wordC = kept;
        rig.untilChoosing();
        rig.frame(ResultsRig::decide);
        std::size_t notes = rig.h.gameCallsOf(0x27FC88).size();
        for (int i = 0; i < 40 && rig.word(10) == 2; ++i) {
            rig.frame();
            notes += rig.h.gameCallsOf(0x27FC88).size();
        }
        // The look-up of the race's best lap is one record of the routine.
        EXPECT_EQ(notes, kept == 31000 ? 1u : 2u) << kept;
        EXPECT_EQ(rig.h.career.wordC, 31000) << kept;
    }
}

// The best race time becomes the race's (95000) only when the race is
// faster: a slower race or an equal one keeps it.
TEST(EatItResults, OnlyAFasterRaceBecomesTheBestRaceTime) {
    for (const auto& [kept, after] : {std::pair{90000, 90000}, std::pair{95000, 95000}, std::pair{95001, 95000}}) {
        EatItRig rig(4, 1);
        rig.h.career.wordD = kept;
        rig.untilChoosing();
        rig.decideAndFade();
        EXPECT_EQ(rig.bestRace(), after) << kept;
    }
}

} // namespace varnel::ui::menu::screens::results_test
