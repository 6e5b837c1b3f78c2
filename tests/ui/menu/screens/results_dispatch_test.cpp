// The results' frame over the harness: the markers around the mode's
// results screen, the trace cut of a screen that is not ported, and the
// pause's entry without markers; then the result notes: the best lap, the
// race history note, the ranking countdown and the card save's steps.

#include "ui/menu/screens/result_notes.hpp"
#include "ui/menu/screens/results_dispatch.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "render/frame/frame_facts_check.hpp"
#include "support/call_trace_print.hpp"
#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace varnel::ui::menu::screens {
namespace results_dispatch_test {

using kit::CallRecord;
using test::menu::MenuHarness;

// Base of the race facts among the work words; fact word 6 is the lap counter and the lap times
// start at fact word 9.
constexpr std::size_t kFacts = MenuWork::kRaceFacts;

// Modes 7, 8 and 0xFFFFFFFF return an empty kind with just the two markers. Mode 0 with an unknown
// class returns kind 3, and its trace must be as it was before the frame, opening marker included.
TEST(ResultsDispatch, RunsTheModesScreenBetweenTwoMarkersAndCutsANotPortedFrame) {
    const struct {
        std::uint32_t mode;
        std::uint8_t kind;
        std::size_t calls; // after the one record made before the frame
    } cases[] = {{7, 0, 2}, {8, 0, 2}, {0xFFFFFFFFu, 0, 2}, {0, 3, 0}};
    // The row is looked up by name and then held to 48, the number the other tests pass to the
    // handler directly.
    const unsigned row = findScreenRowByName("results_dispatch");
    ASSERT_EQ(row, 48u);
    for (const auto& c : cases) {
        MenuHarness h;
        h.work.word(106) = c.mode;
        h.work.word(1) = 11;
        h.kit.writeHalfAt(0x1E2D14A, 9); // a grand-prix class no career has
        // The text and the command stand for work recorded earlier in the same frame. The cut must
        // take back what the results added and leave these, so calls, commands and text bytes are
        // all measured against them.
        h.kit.drawText(0x100, 0, 0, 0, 0, 0);
        h.kit.beginCommand(0x600, 1);
        const std::size_t text = h.trace.text.size();
        const MenuResult r = screenRows()[row].handler(h.kit, row);
        EXPECT_EQ(r.kind, c.kind) << c.mode;
        ASSERT_EQ(h.trace.calls.size(), 1 + c.calls) << c.mode;
        EXPECT_EQ(h.trace.commands.size(), 1u) << c.mode;
        EXPECT_EQ(h.trace.text.size(), text) << c.mode;
        if (c.kind == 3) {
            // The words left out of the braces are zero, so the comparison also demands that the
            // remaining eight are unused.
            EXPECT_EQ(r.words, (std::array<std::uint32_t, 12>{255, 255, 17, 11})) << "group, screen, reason, state";
            continue;
        }
        // Record 0 is the text drawn beforehand, so the markers are records 1 and 2. They are told
        // apart by argument 6: 1 opens, 0 closes.
        EXPECT_EQ(h.trace.calls[1].kind, kit::kinds::marker);
        EXPECT_EQ(h.trace.calls[1].args[6], 1) << "the start";
        EXPECT_EQ(h.trace.calls[2].args[6], 0) << "the close";
    }
}

TEST(ResultsDispatch, TheFrameOfARaceWithoutResultsIsPinned) {
    MenuHarness h;
    h.work.word(106) = 8;
    h.work.word(1) = 11;
    EXPECT_EQ(resultsDispatch(h.kit, 48), MenuResult{});
    // Mode 8 has no results screen: the opening marker (1, 6, 64, 1, 0, 0, 1,
    // 2) at 0x2B9E40 and the closing one (1, 6, 64, 1, 0, 0, 0, 2) at
    // 0x2B9F10, nothing between. A change here needs the reason in its
    // commit.
    test::menu::printCallTraceIfAsked("results_dispatch, mode 8, state 11", h.trace,
                                      [&](std::uint32_t value) { return h.textName(value); });
    // The hash tells only that the trace differs; the trace printed on request above is the place
    // to see what changed.
    EXPECT_EQ(render::hashCallTrace(h.trace), 0x0792EAA65A7A8879ull);
}

// Here the mode comes in as an argument and work word 106 is left alone. Mode 0 still reports its
// screen as not ported with kind 3, but there is nothing to cut since no marker was opened.
TEST(ResultsDispatch, ThePausesEntryRecordsNoMarkers) {
    for (const std::uint32_t mode : {0u, 7u}) {
        MenuHarness h;
        h.kit.writeHalfAt(0x1E2D14A, 9); // a grand-prix class no career has: not ported
        const MenuResult r = resultsForMode(h.kit, 48, mode);
        EXPECT_EQ(r.kind, mode == 7 ? 0 : 3);
        EXPECT_TRUE(h.trace.calls.empty()) << mode;
    }
}

// Laps done are the counter less one, held between 0 and 64. Counter 3 looks at 50000 and 41000
// and must not see the 40000 of the third lap. Counter 0 gives -1 and so no lap, while 0x80000000
// less one is the largest positive value and is held at 64.
TEST(ResultNotes, TheBestLapLooksAtTheLapsDoneUpToSixtyFour) {
    const struct {
        const char* name;
        std::uint32_t counter;
        std::int32_t best;
    } cases[] = {
        {"no lap done", 1, kNoLapTime},
        {"a counter of 0", 0, kNoLapTime},
        {"two laps done", 3, 41000},
        {"70 laps look at 64", 70, 30000},
        {"a counter past 2^31 wraps and is held at 64", 0x80000000u, 30000},
    };
    for (const auto& c : cases) {
        MenuHarness h;
        h.work.word(kFacts + 6) = c.counter;
        for (std::size_t lap = 0; lap < 64; ++lap) h.work.word(kFacts + 9 + lap) = 90000;
        h.work.word(kFacts + 9) = 50000;
        h.work.word(kFacts + 10) = 41000;
        h.work.word(kFacts + 11) = 40000; // the lap under way
        // The best time sits in the last of the 64 places, so stopping one lap early would return
        // 40000 instead.
        h.work.word(kFacts + 9 + 63) = 30000;
        h.work.word(kFacts + 9 + 64) = 1; // the free run's distance, never a lap
        EXPECT_EQ(bestLapTime(h.kit, 0x2000), c.best) << c.name;
        ASSERT_EQ(h.gameCallsOf(0x27FC88).size(), 1u);
        // The caller's site is passed through to the recorded call.
        EXPECT_EQ(h.gameCallsOf(0x27FC88)[0].site, 0x2000u);
    }
}

// The kind goes into the note as given, while the mode decides which time is stored. In the eat-it
// race the counter alone makes the difference: at 3 two laps are done and the time is 0, at 4 the
// third is done and the race time counts.
TEST(ResultNotes, TheHistoryNoteTakesTheTimeByModeAndTheTrialsBestLap) {
    const struct {
        const char* name;
        std::uint32_t mode;
        std::int32_t kind;
        std::uint32_t counter;
        std::int32_t time;
        std::size_t bestLapRecords;
    } cases[] = {
        {"a grand-prix round: the race time", 0, 0, 4, 123456, 0},
        {"the 99 trial: its best lap", 4, 4, 3, 41000, 1},
        {"an eat-it race not finished: 0", 5, 5, 3, 0, 0},
        {"an eat-it race finished: the race time", 5, 5, 4, 123456, 0},
    };
    for (const auto& c : cases) {
        MenuHarness h;
        h.work.word(106) = c.mode;
        h.work.word(kFacts + 3) = 1;
        h.work.word(kFacts + 4) = 2;
        h.work.word(kFacts + 5) = 123456;
        h.work.word(kFacts + 6) = c.counter;
        h.work.word(kFacts + 9) = 50000;
        h.work.word(kFacts + 10) = 41000;
        // With this car the value is expected from bytes 36 and 37 of the table. The two bytes
        // differ so that a note taking the high one would show.
        h.career.lastCar = 3;
        h.exe.setByte(0x304A48 + 36, 0x17);
        h.exe.setByte(0x304A48 + 37, 0x55);
        noteRaceResult(h.kit, 0x3000, c.kind, 1, 2, 7);
        ASSERT_GE(h.trace.calls.size(), 1u);
        EXPECT_EQ(h.trace.calls[0].args[0], 0x28B990) << "the note is recorded first";
        EXPECT_EQ(std::vector<std::int32_t>(h.trace.calls[0].args + 1, h.trace.calls[0].args + 5),
                  (std::vector<std::int32_t>{c.kind, 1, 2, 7}));
        const std::vector<CallRecord> laps = h.gameCallsOf(0x27FC88);
        ASSERT_EQ(laps.size(), c.bestLapRecords) << c.name;
        if (!laps.empty()) {
            // Unlike the note, the best lap is recorded at a fixed site of its own and not at the
            // 0x3000 given by the caller.
            EXPECT_EQ(laps[0].site, 0x28BA1Cu);
        }
        const career::HistoryEntry& e = h.career.history[0];
        EXPECT_EQ(e.time, c.time) << c.name;
        EXPECT_EQ(e.value, 7);
        EXPECT_EQ(e.head[1], 0x17) << "the car value's low byte";
        // The kind is stored on top of 16, so the 99 trial's 4 becomes 20.
        EXPECT_EQ(e.head[0], 16 + c.kind);
        // Sets are seven courses apart: 1 x 7 + 2 gives 9.
        EXPECT_EQ(e.head[2], 7 + 2) << "set 1, course 2";
        EXPECT_EQ(h.career.raceCount, 1u);
    }
    // The pause notes a race of its own mode.
    MenuHarness h;
    h.work.word(106) = 0;
    h.work.word(kFacts + 5) = 9000;
    // Work word 106 says mode 0, which would store the 9000. The mode passed in is 5, and with no
    // laps counted that race is unfinished, so a stored 0 shows that the argument wins over the
    // work word.
    noteRaceResultForMode(h.kit, 0x3000, 5, 5, 0, 0, 0);
    EXPECT_EQ(h.career.history[0].time, 0);
}

TEST(ResultNotes, TheRankingRecordsAnEntryOnlyWhenItsCountdownGivesOne) {
    MenuHarness h;
    // Three points off a countdown of 10 leave 7, and that remainder is the second value of the
    // entry of kind 46.
    h.career.countdown = 10;
    noteRanking(h.kit, 0x4000, 3);
    std::vector<CallRecord> entries = h.gameCallsOf(0x251240);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::vector<std::int32_t>(entries[0].args + 1, entries[0].args + 5),
              (std::vector<std::int32_t>{46, 7, 0, 0}));
    EXPECT_EQ(h.career.countdown, 7);

    h.newFrame();
    // Once the countdown is marked done, the points are still recorded but no entry follows.
    // newFrame has dropped the first entry from the trace, so an empty list here speaks of this
    // call alone.
    h.career.countdownDone = 1;
    noteRanking(h.kit, 0x4000, 3);
    EXPECT_EQ(h.gameCallsOf(0x273FA8).size(), 1u);
    EXPECT_TRUE(h.gameCallsOf(0x251240).empty());

    h.newFrame();
    // Storing an entry directly does not depend on the countdown, which is still marked done.
    storeRecordEntry(h.kit, 0x4010, 12, 2, 0, 0);
    entries = h.gameCallsOf(0x251240);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].args[1], 12);
}

TEST(ResultNotes, TheCardSaveTakesThreeFramesOrAsManyAsTheHostWaits) {
    for (const int waits : {0, 2}) {
        MenuHarness h;
        // A queued 0 makes the host answer "not yet" once, so two of them stretch the save from
        // three frames to five.
        for (int i = 0; i < waits; ++i) h.services.queued[0x2A00D8].push_back(0);
        int frames = 0;
        while (frames < 20 && cardWriteStep(h.kit) == 0) ++frames;
        // The loop does not count the call that finishes, hence the one added. A save that never
        // ended would stop at 20 and fail here.
        EXPECT_EQ(frames + 1, 3 + waits);
        EXPECT_EQ(h.work.word(133), 0u) << "the state is back at its start";
        const auto writes = h.services.of(0x295C58);
        // Waiting must not repeat the writes: there are two of them, first 0 and then 1, however
        // long the host takes.
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].args, (std::vector<std::int32_t>{0, 0x1FFF, 0x1FFF, -1}));
        EXPECT_EQ(writes[1].args, (std::vector<std::int32_t>{1, 0x1FFF, 0x1FFF, -1}));
        EXPECT_EQ(h.services.of(0x2A00D8).back().args, (std::vector<std::int32_t>{983, 3, 0}));
    }
    MenuHarness h;
    // A standing answer is given to the call as it comes, and the function must hand it back
    // unchanged.
    h.services.standing[0x2A0368] = 5;
    EXPECT_EQ(soundBankCall(h.kit, 0x5000), 5);
    EXPECT_EQ(h.services.of(0x2A0368)[0].args, std::vector<std::int32_t>{983});
}

} // namespace results_dispatch_test
} // namespace varnel::ui::menu::screens
