/*
 * Checks the words, buttons and return values with which a problem reaches the player, without a
 * real message box. The text helpers are tried on literal input, then problemDialogFor, which only
 * builds a dialog from a report, a log path and a memory line. showProblemDialog and
 * DialogProblemSink do show boxes, and there a RecordingShower gives the answer and keeps what was
 * shown in its `boxes`. The shower is not passed to the calls, so it must be constructed before
 * them and still be alive when they run.
 */
#include "host/live/problem_dialog.hpp"

#include "recording_shower.hpp"

#include <gtest/gtest.h>

namespace varnel::host::live {
namespace {

using test::RecordingShower;

// The cut falls at the counted line feed and drops that feed. With a count of 3, "a\nb\n" has only
// two feeds and comes back whole, while "a\nb\nc\n" loses its third.
TEST(FirstLines, CutsAfterTheCountedLine) {
    EXPECT_EQ(firstLines("a\nb\nc\nd\ne", 3), "a\nb\nc");
    EXPECT_EQ(firstLines("a\nb\n", 3), "a\nb\n");
    EXPECT_EQ(firstLines("a\nb\nc\n", 3), "a\nb\nc");
    EXPECT_EQ(firstLines("one line", 1), "one line");
    EXPECT_EQ(firstLines("a\nb", 0), "");
    EXPECT_EQ(firstLines("\n\n\n\n", 2), "\n");
}

// Figures round down, so one byte short of a mebibyte is still 0 MiB. The system's kB are divided
// by 1024: 8192000 kB gives 8000 MiB. MemFree differs widely from MemAvailable here, so the
// expected 8000 shows that MemAvailable is the figure read.
TEST(MemoryReport, ReadsTheSystemsFiguresInWholeMebibytes) {
    EXPECT_EQ(mebibytesText(0), "0 MiB");
    EXPECT_EQ(mebibytesText(1048575), "0 MiB");
    EXPECT_EQ(mebibytesText(3 * 1048576ull + 5), "3 MiB");
    const std::string meminfo = "MemTotal:       16384000 kB\nMemFree:  100 kB\nMemAvailable:    8192000 kB\n"
                                "CommitLimit:    20480000 kB\nCommitted_AS:   10240000 kB\n";
    EXPECT_EQ(memoryReportFrom(meminfo),
              "8000 MiB of 16000 MiB of the memory is free, 10000 MiB of 20000 MiB of the commit limit.");
    // With figures missing the report is empty, not half a sentence, and the dialogs take an empty
    // memory line as none.
    EXPECT_EQ(memoryReportFrom("MemTotal: 5 kB\n"), "");
    EXPECT_NE(memoryReport(), ""); // this system answers
}

// The memory line handed in must not appear in this dialog; it belongs to the out of memory
// notice.
TEST(ProblemDialog, DeviceLostShowsThreeLinesOfDetailAndOffersARestart) {
    const ProblemReport report{ProblemReport::kDeviceLost, "present failed", "one\ntwo\nthree\nfour\nfive"};
    const auto dialog = problemDialogFor(report, "/p/varnel.log", "ignored");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "Varnel: the graphics device was lost");
    EXPECT_EQ(dialog->text, "The graphics card or its driver stopped answering (a driver crash, a reset or a timeout), "
                            "so Varnel cannot go on.\n\none\ntwo\nthree\n\nThe details are in the log:\n/p/varnel.log"
                            "\n\nStart Varnel again?");
    EXPECT_TRUE(dialog->offerRestart);

    // An empty detail is replaced by the report's own title, which is absent from the text when
    // there is a detail.
    const auto noDetail = problemDialogFor({ProblemReport::kDeviceLost, "present failed", ""}, "L", "");
    ASSERT_TRUE(noDetail);
    EXPECT_NE(noDetail->text.find("go on.\n\npresent failed\n\nThe details"), std::string::npos);
}

TEST(ProblemDialog, OutOfMemoryIsANoticeWithTheMemoryLine) {
    const ProblemReport report{ProblemReport::kOutOfMemory, "out of memory: x", ""};
    const auto dialog = problemDialogFor(report, "/p/varnel.log", "1 MiB of 2 MiB free");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "Varnel: out of memory");
    EXPECT_EQ(dialog->text, "Varnel ran out of memory and cannot go on.\n\nout of memory: x\n1 MiB of 2 MiB free\n\n"
                            "Closing other programs, or a smaller window or lower settings in varnel.ini, may help.\n"
                            "The whole log: /p/varnel.log");
    EXPECT_FALSE(dialog->offerRestart);
    // Without a memory line its line feed goes too, so no gap is left before the advice.
    const auto noMemoryLine = problemDialogFor(report, "L", "");
    EXPECT_NE(noMemoryLine->text.find("out of memory: x\n\nClosing"), std::string::npos);
    // A problem of any other kind gets no dialog at all.
    EXPECT_FALSE(problemDialogFor({ProblemReport::kOther, "broken file", ""}, "L", ""));
}

TEST(ShowProblemDialog, AnswersWhatWasShownAndWhetherToStartAgain) {
    const ProblemReport lost{ProblemReport::kDeviceLost, "t", "d"};
    {
        // The block ends this shower's life before the next one is made.
        RecordingShower yes(core::kButtonYes);
        EXPECT_EQ(showProblemDialog(lost, true, "L"), kRestartWanted);
        ASSERT_EQ(yes.boxes.size(), 1u);
        EXPECT_EQ(yes.boxes[0].flags, core::kBoxYesNo | core::kIconWarning);
    }
    {
        RecordingShower no(core::kButtonNo);
        EXPECT_EQ(showProblemDialog(lost, true, "L"), kDialogShown);
        // A box that got no answer counts like No: a restart needs an explicit Yes.
        RecordingShower unshown(core::kNoAnswer);
        EXPECT_EQ(showProblemDialog(lost, true, "L"), kDialogShown);
    }
    RecordingShower boxes;
    EXPECT_EQ(showProblemDialog(ProblemReport{ProblemReport::kOutOfMemory, "t", ""}, true, "L"), kDialogShown);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].flags, core::kBoxOk | core::kIconError);
    // None of these three calls may add a box, so the count below is still the one from the out of
    // memory notice.
    EXPECT_EQ(showProblemDialog(ProblemReport{ProblemReport::kOther, "t", ""}, true, "L"), kNothingShown);
    EXPECT_EQ(showProblemDialog(lost, false, "L"), kNothingShown);
    EXPECT_EQ(showProblemDialog(std::nullopt, true, "L"), kNothingShown);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST(DialogProblemSink, CountsEveryProblemAndShowsANoticeOnlyWhenAllowed) {
    RecordingShower boxes;
    DialogProblemSink quiet(false);
    quiet.report("out of memory: the race", "the cars");
    // The count goes up even when the sink may show nothing.
    EXPECT_EQ(quiet.reported, 1);
    EXPECT_TRUE(boxes.boxes.empty());

    DialogProblemSink shown(true);
    testing::internal::CaptureStderr();
    shown.report("out of memory: the race", "the cars");
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match only at the start, so this is a test of the prefix.
    EXPECT_EQ(err.rfind("varnel: out of memory: the race the cars ", 0), 0u) << err;
    EXPECT_EQ(shown.reported, 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Varnel: out of memory");
    EXPECT_EQ(boxes.boxes[0].text.rfind("out of memory: the race\n\nthe cars\n", 0), 0u);
    const std::string ending = "\nThe game goes back to its menus. Closing other programs, or lower settings in "
                               "varnel.ini, may help.";
    // Only the start and the end of the text are compared; what stands between them is left open.
    EXPECT_EQ(boxes.boxes[0].text.substr(boxes.boxes[0].text.size() - ending.size()), ending);
}

} // namespace
} // namespace varnel::host::live
