// The 99 trial's results over the harness: where the summary's decide leads
// and what it notes for runs of every kind, the full trial's save before
// its banner and name entry, the records with and without retry, the last
// question, a time of 0 and the records' speeds.

#include "ui/menu/screens/results/record_name.hpp"
#include "ui/menu/screens/results/trial99_results.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace trial99_results_test {

using test::menu::MenuHarness;

// Fact word n of the race is work word kFacts + n, so the indices in this file match the fact
// words named beside TrialRun's fields.
constexpr std::size_t kFacts = MenuWork::kRaceFacts;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kCross = 0x0040;

// Filled by position in the cases below: counter, shown word, given-up flag, time. That is not the
// order of the fact words. The counter runs one ahead of the count, so 36 stands for a count of 35
// and 100 for the full 99.
struct TrialRun {
    std::uint32_t counter = 0; // facts word 6
    std::uint32_t shown = 0;   // facts word 2
    std::uint32_t givenUp = 0; // facts word 74
    std::uint32_t time = 0;    // facts word 5
};

// A results episode of the trial in state 11, the career's five records
// holding the counts 50, 40, 30, 20 and 10.
void setUp(MenuHarness& h, const TrialRun& run) {
    // Mode 4 with state 11 and phase 0 starts the summary at its very first step. Tests that want
    // a later step overwrite words 1 and 10 after this call.
    h.work.word(106) = 4;
    h.work.word(1) = 11;
    h.work.word(10) = 0;
    h.work.word(469) = 128;
    h.work.word(kFacts + 6) = run.counter;
    h.work.word(kFacts + 2) = run.shown;
    h.work.word(kFacts + 74) = run.givenUp;
    h.work.word(kFacts + 5) = run.time;
    h.work.word(kFacts + 75) = 123400;
    for (std::size_t k = 0; k < 5; ++k) {
        // In this trial's ranking the time field holds a count, and higher is better. With k going
        // from 0 to 4 the unsigned expression gives 50 down to 10 and cannot wrap.
        h.career.ranking[k].time = static_cast<std::int32_t>(50 - 10 * k);
        // The pair's first value is the divisor of the speed shown in the records, the second its
        // dividend.
        h.career.rankingPairs[k] = {static_cast<std::int32_t>(600000 + k), 100000};
    }
    h.textBank.entries.assign(40, u"a prompt"); // the prompts the screen shows are in the bank
    h.setEvenEaseCurve();
    const std::string name = "JO";
    // Only the two letters are copied, with no terminator, so the rest of shortName keeps what the
    // harness put there. The name entry later offers this name, which is how "JO" reaches the
    // ranking without a letter being typed.
    std::copy(name.begin(), name.end(), h.career.shortName.begin());
}

// Runs one frame of the screen. newFrame drops the calls recorded by the frame before, so counts
// taken from the trace afterwards speak of this frame alone, while the h.services lists go on
// growing. Both pad words are written on each call, so a press lasts one frame unless it is passed
// again.
MenuResult frame(MenuHarness& h, std::uint16_t decide = 0, std::uint16_t direction = 0) {
    h.newFrame();
    h.pads[0].decide = decide;
    h.pads[0].repeat = direction;
    return resultsTrial99(h.kit, 52);
}

// Frames without presses until the state or the phase leaves the given one.
MenuResult until(MenuHarness& h, std::uint32_t state, std::uint32_t phase) {
    // The condition is tested before the first frame: if the state or phase already differs,
    // nothing runs and this empty result is returned. Otherwise it is the result of the last frame
    // run. After 200 frames the loop gives up, so callers must check where the screen stands.
    MenuResult r;
    for (int i = 0; i < 200 && h.work.word(1) == state && h.work.word(10) == phase; ++i) r = frame(h);
    return r;
}

// Copies the n arguments of each recorded call. args[0] is skipped because it holds the address of
// the called function.
std::vector<std::vector<std::int32_t>> wordsOf(const std::vector<kit::CallRecord>& records, std::size_t n) {
    std::vector<std::vector<std::int32_t>> out;
    for (const auto& r : records) out.emplace_back(r.args + 1, r.args + 1 + n);
    return out;
}

// One decide on the summary must choose the next state, the rank, the record entry and the history
// note together. The rank follows the counter even for a given-up run: with counter 36 and 46
// shown, 45 is noted, yet the rank stays 2, the place of 35 below 50 and 40.
TEST(Trial99Results, TheSummarysDecideNotesTheRunAndLeadsByItsKindAndPlace) {
    const struct {
        const char* name;
        TrialRun run;
        std::uint32_t next;
        std::int32_t rank;
        std::vector<std::int32_t> entry; // kind and values of 0x251240
        std::int32_t noted;              // the count in the history note
        bool dimmed;
    } cases[] = {
        {"a count of 0 is not ranked: straight to the records", {1, 0, 0, 90000}, 15, -1, {22, 0, 0, 0}, 0, false},
        {"a counter of 0 notes 0", {0, 0, 0, 90000}, 15, -1, {22, 0, 0, 0}, 0, false},
        {"a run placed among the records goes to the name entry", {36, 0, 0, 90000}, 14, 2, {22, 35, 0, 0}, 35, false},
        {"given up: the shown count is noted and the board dimmed",
         {36, 46, 1, 90000},
         14,
         2,
         {22, 45, 0, 0},
         45,
         true},
        {"given up with no count shown notes 0", {36, 0, 1, 90000}, 14, 2, {22, 0, 0, 0}, 0, true},
        {"the full trial goes to the save", {100, 0, 0, 90000}, 12, 0, {23, 0, 0, 0}, 99, false},
    };
    for (const auto& c : cases) {
        MenuHarness h;
        setUp(h, c.run);
        // Phase 1 is where the summary takes input; starting there skips the opening frames.
        h.work.word(10) = 1;
        EXPECT_EQ(frame(h, kCross), MenuResult{}) << c.name;
        EXPECT_EQ(h.work.word(1), c.next) << c.name;
        // Word 21 is unsigned, so "no rank" is stored as 0xFFFFFFFF and must be cast back to
        // compare with -1.
        EXPECT_EQ(static_cast<std::int32_t>(h.work.word(21)), c.rank) << c.name;
        EXPECT_EQ(h.work.word(10), 0u) << c.name;
        const auto entries = wordsOf(h.gameCallsOf(0x251240), 4);
        ASSERT_FALSE(entries.empty()) << c.name;
        // The frame may record more than one entry, so the last is the one compared. A full trial
        // uses kind 23 with no count, the others kind 22 with the noted count.
        EXPECT_EQ(entries.back(), c.entry) << c.name;
        const auto notes = wordsOf(h.gameCallsOf(0x28B990), 4);
        ASSERT_EQ(notes.size(), 1u) << c.name;
        EXPECT_EQ(notes[0], (std::vector<std::int32_t>{4, 0, c.rank, c.noted})) << c.name;
        // State 12 is reached by the full trial alone, so it serves here as the sign that the mark
        // and the ranking points are due.
        EXPECT_EQ(h.career.marksA[6], c.next == 12 ? 1 : 0) << "the full trial's mark: " << c.name;
        EXPECT_EQ(h.gameCallsOf(0x273FA8).size(), c.next == 12 ? 1u : 0u) << "the ranking points: " << c.name;
        // Counts the quads with the board's texture word and the half-transparent black word. The
        // && binds before the ?:, so a quad adds 1 only when both match; the colour is cast
        // because its top bit makes the recorded argument negative.
        std::size_t dims = 0;
        for (const auto& q : h.recordsOf(kit::kinds::drawQuad))
            dims += q.args[0] == 0x1D6AC70 && static_cast<std::uint32_t>(q.args[1]) == 0x80000000u ? 1 : 0;
        EXPECT_EQ(dims, c.dimmed ? 1u : 0u) << c.name;
    }
}

// Walks one episode through states 11, 12, 13, 14, 15 and 16 in order. Each ASSERT on the state
// guards the steps after it, which would otherwise press buttons on the wrong screen.
TEST(Trial99Results, TheFullTrialIsSavedBeforeItsNameEntryAndItsRecordsOfferNoRetry) {
    MenuHarness h;
    setUp(h, {100, 0, 0, 5000000});
    h.work.word(kFacts + 9) = 40000;
    until(h, 11, 0);
    ASSERT_EQ(h.work.word(10), 1u);
    // The full trial's summary has two lines, so the first press moves to the replay and the
    // second wraps back. The decide must be made on the records' line to reach the save.
    EXPECT_EQ(frame(h, 0, kDown), MenuResult{});
    EXPECT_EQ(h.work.word(15), 11u) << "the replay's prompt";
    frame(h, 0, kDown); // back to the records' line
    frame(h, kCross);
    ASSERT_EQ(h.work.word(1), 12u);

    // The save: its panel every frame, the two picture queries, then the card.
    for (int i = 0; i < 20 && h.work.word(1) == 12; ++i) {
        frame(h);
        // The state is read again after the frame because the frame that ends the save has already
        // moved on to 13, and the panel is not asked of it.
        if (h.work.word(1) == 12) {
            EXPECT_EQ(h.gameCallsOf(0x21E968).size(), 1u);
        }
        EXPECT_EQ(h.career.ranking[0].time, 50) << "nothing written before the name";
    }
    ASSERT_EQ(h.work.word(1), 13u);
    EXPECT_EQ(h.work.word(27), 1u) << "saved in this episode";
    EXPECT_EQ(h.services.of(0x2A0A50).size(), 1u) << "the saved sound";
    ASSERT_EQ(h.services.of(0x2A1118).size(), 1u);
    EXPECT_EQ(h.services.of(0x2A1118)[0].args, (std::vector<std::int32_t>{21, 0}));

    frame(h);
    EXPECT_EQ(h.work.word(6), 2u) << "the banner's counter, from the frame the save ended";
    frame(h, kCross);
    ASSERT_EQ(h.work.word(1), 14u);
    EXPECT_EQ(h.gameCallsOf(0x299418).size(), 1u);

    // The name is prefilled, so one decide jumps to the end mark in position 8 and a second one
    // accepts it.
    frame(h, kCross); // the end mark
    EXPECT_EQ(h.work.word(11), 8u);
    frame(h, kCross); // the name is done
    ASSERT_EQ(h.work.word(1), 15u);
    // The new record is inserted, not written over the old one: 99 takes the first place and 50
    // moves down to the second.
    EXPECT_EQ(h.career.ranking[0].time, 99);
    EXPECT_EQ(h.career.ranking[1].time, 50);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.career.ranking[0].name.data())), "JO");
    EXPECT_EQ(h.career.rankingPairs[0].first, 5000000);
    EXPECT_EQ(h.work.word(12), 0u) << "no retry: the cursor on the only line";

    frame(h, 0, kDown);
    EXPECT_EQ(h.work.word(12), 0u) << "the cursor does not move";
    EXPECT_EQ(h.work.word(15), 21u);
    frame(h, kCross);
    // Runs out the leaving phase. A retry would end it with a result of kind 2, as the next test
    // shows; here it must stay empty and the state must go to 16.
    const MenuResult r = until(h, 15, 2);
    EXPECT_EQ(r, MenuResult{}) << "on to the question, not a race";
    EXPECT_EQ(h.work.word(1), 16u);
}

TEST(Trial99Results, TheRecordsRetryAndTheQuestionEndTheResults) {
    const struct {
        const char* name;
        std::uint32_t state, selection;
        std::uint32_t code, next, follow;
    } cases[] = {
        {"retry from the records", 15, 0, 2, 15, 0},
        {"the question's first answer", 16, 0, 4, 17, 2},
        {"the question's second answer", 16, 1, 4, 17, 0},
    };
    for (const auto& c : cases) {
        MenuHarness h;
        setUp(h, {36, 0, 0, 90000});
        h.work.word(1) = c.state;
        // The records take the decide in phase 0, the question in phase 1.
        h.work.word(10) = c.state == 15 ? 0 : 1;
        h.work.word(12) = c.selection;
        // 9 is none of the expected follow-ups, so a 0 found later was written by the screen and
        // not left over.
        h.work.word(28) = 9;
        frame(h, kCross);
        MenuResult r;
        for (int i = 0; i < 200 && r.kind == 0; ++i) r = frame(h);
        EXPECT_EQ(r.kind, 2) << c.name;
        EXPECT_EQ(r.word(1), c.code) << c.name;
        EXPECT_EQ(h.work.word(1), c.next) << c.name;
        if (c.state == 16) {
            EXPECT_EQ(h.work.word(28), c.follow) << c.name;
        }
        // The trace holds just the frame that returned the result, so both calls must fall in that
        // very frame.
        EXPECT_EQ(h.gameCallsOf(0x2A13A0).size(), 1u) << c.name;
        EXPECT_EQ(h.gameCallsOf(0x299438).size(), 1u) << c.name;
    }
}

TEST(Trial99Results, ATimeOfZeroShowsTheFixedTextsAndTheRecordsSpeedsSaturate) {
    MenuHarness h;
    setUp(h, {36, 0, 0, 0});
    h.exe.setFloat(0x3336B0, 1.0f);
    // This is the factor of the records' speed: 2.0 x 100000 / 600000 is 0.33, cut to 0.
    h.exe.setFloat(0x3336D4, 2.0f);
    h.work.word(10) = 1;
    frame(h);
    bool fixedTime = false, fixedSpeed = false, hours = false;
    for (const auto& t : h.recordsOf(kit::kinds::drawText)) {
        // args[3] is either a composed text, which formatOf resolves to its format and values, or
        // the address of a fixed text. That is why the fixed speed is compared directly and the
        // other two through f.
        const auto f = h.formatOf(static_cast<std::uint32_t>(t.args[3]));
        fixedTime |= f && f->format == 0x32CB00;
        hours |= f && f->format == 0x32CB28;
        fixedSpeed |= static_cast<std::uint32_t>(t.args[3]) == 0x32CB18;
    }
    EXPECT_TRUE(fixedTime);
    EXPECT_TRUE(fixedSpeed);
    EXPECT_FALSE(hours);

    // An entry of no time: its speed is endless, shown as the largest word.
    h.career.rankingPairs[1] = {0, 100000};
    // The negative twin divides to minus infinity. Converting an infinite float to an integer is
    // undefined in C++, so both ends need an explicit limit.
    h.career.rankingPairs[2] = {0, -100000};
    h.work.word(1) = 15;
    frame(h);
    std::vector<std::int32_t> speeds;
    for (const auto& t : h.recordsOf(kit::kinds::drawText)) {
        const auto f = h.formatOf(static_cast<std::uint32_t>(t.args[3]));
        // Values are kept as unsigned words; the cast brings back the sign for the smallest one.
        if (f && f->format == 0x32CB90) speeds.push_back(static_cast<std::int32_t>(f->values[0]));
    }
    ASSERT_EQ(speeds.size(), 5u);
    EXPECT_EQ(speeds[0], 0) << "2.0 x 100000 / 600000";
    EXPECT_EQ(speeds[1], std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(speeds[2], std::numeric_limits<std::int32_t>::min());
}

// The counterpart of the full trial's two lines: with a single line, down must neither change the
// selection nor record a cursor move.
TEST(Trial99Results, TheSummaryOfARunShortOfTheFullTrialHasOneLine) {
    MenuHarness h;
    setUp(h, {36, 0, 0, 90000});
    h.work.word(10) = 1;
    frame(h, 0, kDown);
    EXPECT_EQ(h.work.word(12), 0u);
    EXPECT_TRUE(h.recordsOf(kit::kinds::moveCursor).empty());
}

TEST(Trial99Results, AStateOutsideTheResultsDrawsNothing) {
    // 10 and 17 lie just outside the states 11 to 16. 0xFFFFFFFF reads as -1 when signed, so it
    // would slip past a check of the upper bound alone.
    for (const std::uint32_t state : {10u, 17u, 0xFFFFFFFFu}) {
        MenuHarness h;
        setUp(h, {36, 0, 0, 90000});
        h.work.word(1) = state;
        EXPECT_EQ(frame(h, kCross), MenuResult{});
        EXPECT_TRUE(h.trace.calls.empty()) << state;
    }
}

// The rank of the name entry: the three first places by their own formats,
// the fourth and fifth as a number, no rank (-1) as the number 0.
TEST(Trial99Results, TheFirstThreeRanksHaveTheirOwnFormats) {
    // number is the value handed to the format, the rank plus one, also for the three places with
    // a format of their own.
    struct Case {
        std::int32_t rank;
        std::uint32_t format, number;
    };
    for (const Case c : {Case{-1, 0x334000, 0}, Case{0, 0x334010, 1}, Case{1, 0x334008, 2}, Case{2, 0x333FF8, 3},
                         Case{3, 0x334000, 4}, Case{4, 0x334000, 5}}) {
        MenuHarness h;
        const auto text = h.formatOf(rankText(h.kit, c.rank));
        ASSERT_TRUE(text.has_value()) << c.rank;
        EXPECT_EQ(text->format, c.format) << c.rank;
        EXPECT_EQ(text->values, std::vector<std::uint32_t>{c.number}) << c.rank;
    }
}

// The summary's count, in font 20 at (350, 190): the counter less one, a
// given-up run's shown word less one, and never below 0.
TEST(Trial99Results, TheSummarysCountIsNeverBelowZero) {
    struct Case {
        TrialRun run;
        std::uint32_t count;
    };
    // The cases sit around the limit: counters 0 and 1 both give 0, where a plain subtraction from
    // 0 would wrap to a huge word. With the given-up flag set the counter of 40 plays no part.
    for (const Case c : {Case{{1, 0, 0, 0}, 0}, Case{{2, 0, 0, 0}, 1}, Case{{100, 0, 0, 0}, 99}, Case{{0, 0, 0, 0}, 0},
                         Case{{40, 0, 1, 0}, 0}, Case{{40, 1, 1, 0}, 0}, Case{{40, 2, 1, 0}, 1}}) {
        MenuHarness h;
        setUp(h, c.run);
        frame(h);
        // Collected in a list so that a count drawn twice, or not at all, fails the comparison
        // too.
        std::vector<std::uint32_t> counts;
        for (const auto& t : h.recordsOf(kit::kinds::drawText))
            if (const auto f = h.formatOf(static_cast<std::uint32_t>(t.args[3])); f && f->format == 0x334048) {
                counts.push_back(f->values.at(0));
                EXPECT_EQ((std::vector<std::int32_t>{t.args[0], t.args[1], t.args[2]}),
                          (std::vector<std::int32_t>{20, 350, 190}))
                    << "font 20 at (350, 190)";
            }
        EXPECT_EQ(counts, std::vector<std::uint32_t>{c.count}) << c.run.counter << " " << c.run.shown;
    }
}

} // namespace trial99_results_test
} // namespace varnel::ui::menu::screens
