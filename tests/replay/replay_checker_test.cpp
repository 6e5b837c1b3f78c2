/*
 * Checks the comparisons that tell whether a played replay still follows its recording.
 * checkRaceStartRecord compares the tick at which the countdown starts with the record number in
 * the replay. For the screens around the race, noteCheckpoint collects the changes while
 * recording, and compareCheckpoint holds a later run against that list, keeping its progress and
 * the first divergence in a CheckpointWatch.
 */
#include "replay/replay_checker.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

// Records count from 1 and ticks from 0, so record 720 belongs to tick 719.
TEST(RaceStartRecord, TheCountdownAgainstTheStartWords) {
    struct Case {
        std::uint32_t record;
        bool started;
        std::uint64_t tick;
        const char* text; // empty: the check passes
    };
    // A countdown that has not begun is an error at tick 719 alone; ticks 718 and 720 pass without
    // one. Record 0 stands for a race without a countdown, so any start is then an error: at tick
    // 5 it is reported as record 6. The last row is the upper end of a 32-bit record, 4294967294 +
    // 1.
    const Case cases[] = {
        {720, false, 718, ""},
        {720, true, 719, ""},
        {720, false, 719,
         "the replay says the race starts its countdown at record 720, the simulation has not ended the flyover "
         "there"},
        {720, true, 718,
         "the replay says the race starts its countdown at record 720, the simulation starts it at "
         "record 719"},
        {720, false, 720, ""},
        {0, false, 0, ""},
        {0, false, 719, ""},
        {0, true, 5, "the replay says the race starts its countdown at record 0, the simulation starts it at record 6"},
        {4294967295u, true, 4294967294u, ""},
    };
    for (const Case& c : cases) {
        const auto failed = checkRaceStartRecord(c.record, c.started, c.tick);
        EXPECT_EQ(failed.value_or(""), c.text) << c.record << " " << c.started << " " << c.tick;
    }
}

// The second argument is the mode before the tick. A point is kept when its own mode differs from
// that, so 2 to 3 and 3 to 0 are noted and the two ticks that stay in their mode are not.
TEST(FlowCheckpoints, RecordingNotesEveryChangeOfScreen) {
    std::vector<FlowCheckpoint> checkpoints;
    noteCheckpoint(checkpoints, 2, {10, 2, 7});
    noteCheckpoint(checkpoints, 2, {11, 3, 8});
    noteCheckpoint(checkpoints, 3, {12, 3, 9});
    noteCheckpoint(checkpoints, 3, {13, 0, 10});
    EXPECT_EQ(checkpoints, (std::vector<FlowCheckpoint>{{11, 3, 8}, {13, 0, 10}}));
}

TEST(FlowCheckpoints, APlayedRunFollowsOrDivergesOnce) {
    const std::vector<FlowCheckpoint> played{{100, 4, 555}, {200, 5, 666}};
    // This text names tick 101 although the change was due at 100: a change that fails to come is
    // reported one tick later. A wrong change at tick 100 is reported at once, so those rows spell
    // out their own text.
    const std::string head = "the replay diverged from the recording at flow tick 101: the recording changes to "
                             "mode 4 at tick 100 with random state 555, the run ";
    struct Case {
        const char* what;
        FlowPoint change; // the tick at which the screen changes (kind before 3)
        std::uint64_t matched;
        std::string text;
    };
    const Case cases[] = {
        {"the same change", {100, 4, 555}, 1, ""},
        {"a tick late", {101, 4, 555}, 0, head + "changed to mode 4 with random state 555"},
        {"another mode",
         {100, 6, 555},
         0,
         "the replay diverged from the recording at flow tick 100: the recording changes to mode 4 at tick 100 with "
         "random state 555, the run changed to mode 6 with random state 555"},
        {"another random state",
         {100, 4, 4294967295u},
         0,
         "the replay diverged from the recording at flow tick 100: the recording changes to mode 4 at tick 100 with "
         "random state 555, the run changed to mode 4 with random state 4294967295"},
        {"no change", {0, 0, 0}, 0, head + "has not changed mode"},
    };
    for (const Case& c : cases) {
        CheckpointWatch watch;
        // Tick 100 passes quietly in the late and the missing case, which is why the loop runs to
        // 101. It ends early on a change, since the mode before the tick would no longer be 3.
        for (std::uint64_t tick = 1; tick <= 101 && watch.endText.empty(); ++tick) {
            const bool changes = c.change.kind != 0 && tick == c.change.tick;
            compareCheckpoint(played, watch, 3, changes ? c.change : FlowPoint{tick, 3, 555});
            if (changes) break;
        }
        EXPECT_EQ(watch.matched, c.matched) << c.what;
        EXPECT_EQ(watch.endText, c.text) << c.what;
    }
}

// Once the list is used up, the run may go on changing screens without an error, as a recording
// can simply end earlier.
TEST(FlowCheckpoints, NothingIsComparedAfterTheLastCheckpointOrADivergence) {
    const std::vector<FlowCheckpoint> played{{5, 1, 9}};
    CheckpointWatch watch;
    compareCheckpoint(played, watch, 0, {5, 1, 9});
    EXPECT_EQ(watch.matched, 1u);
    compareCheckpoint(played, watch, 1, {6, 2, 1}); // more changes than the recording
    compareCheckpoint(played, watch, 2, {900, 2, 1});
    EXPECT_TRUE(watch.endText.empty());

    CheckpointWatch diverged;
    // The change comes one tick early, 4 instead of 5. The correct change given afterwards must
    // neither replace the first text nor count as a match.
    compareCheckpoint(played, diverged, 0, {4, 1, 9});
    const std::string first = diverged.endText;
    ASSERT_FALSE(first.empty());
    compareCheckpoint(played, diverged, 0, {5, 1, 9});
    EXPECT_EQ(diverged.endText, first);
    EXPECT_EQ(diverged.matched, 0u);
}

} // namespace
} // namespace varnel::host
