/*
 * Checks how a flow recording is opened from the run's options, filled, saved and reported,
 * against real files in a temporary folder. openFlowRecording decides from the record and play
 * paths whether the result records, plays or does neither, and it takes in or lays out the career
 * on the way. Recording tests feed controls, clock times or a career file to it and look at the
 * result; playing tests first write a track with writeFlowTrack and then open that. Failures are
 * compared as texts, so a change to a message has to be made here as well.
 */
#include "replay/flow_recording.hpp"

#include "career/career_file.hpp"
#include "core/files.hpp"
#include "support/temp_dir.hpp"
#include "support/unusual_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace varnel::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

class FlowRecordingTest : public ::testing::Test {
protected:
    test::TempDir dir;
    RaceOptions options{};
};

TEST_F(FlowRecordingTest, RecordingSavesOnlyEveryTwoMinutes) {
    options.recordFlow = (dir / "run.vflw").string();
    options.careerFile = (dir / "missing.vcar").string();
    auto flow = openFlowRecording(options);
    ASSERT_TRUE(flow.ok) << flow.error;
    // hadCareer says that a career path was given, careerIncluded that the file's bytes were taken
    // in; with a missing file the first holds without the second.
    EXPECT_TRUE(flow.value->recorded.hadCareer);
    EXPECT_FALSE(flow.value->recorded.careerIncluded) << "a missing career file is no failure";

    // Times are in nanoseconds, so 120'000'000'000 is two minutes. The interval runs from the
    // first call at t0: the second call falls one nanosecond short of it, the third exactly on its
    // end.
    const std::int64_t t0 = 5'000'000'000;
    ASSERT_TRUE(flow.value->saveIfDue(t0, 1).ok);
    EXPECT_FALSE(std::filesystem::exists(options.recordFlow)) << "the first call never writes";
    ASSERT_TRUE(flow.value->saveIfDue(t0 + 119'999'999'999, 2).ok);
    EXPECT_FALSE(std::filesystem::exists(options.recordFlow));
    // The end of the interval already counts as due. The tick given with this call, 3, becomes the
    // end tick of the track read back below.
    ASSERT_TRUE(flow.value->saveIfDue(t0 + 120'000'000'000, 3).ok);
    const auto written = core::readFileBytes(options.recordFlow);
    ASSERT_TRUE(written.ok);
    const auto track = readFlowTrack(written.value);
    ASSERT_TRUE(track.ok) << track.error;
    EXPECT_EQ(track.value.endTick, 3u);
    EXPECT_EQ(track.value.version, "1.3.1");
}

TEST_F(FlowRecordingTest, ControlsAreRecordedOnlyWhenTheyChange) {
    options.recordFlow = (dir / "run.vflw").string();
    auto flow = openFlowRecording(options);
    ASSERT_TRUE(flow.ok);
    FlowRecording& f = *flow.value;
    // A recording starts out from the neutral state, so noting neutral at tick 0 adds nothing.
    // Only ticks 5 (pressed) and 9 (released) are kept; tick 6 repeats the state of tick 5.
    f.noteControls(0, ControlState::neutral());
    ControlState start = ControlState::neutral();
    start.fields[8] = 1;
    f.noteControls(5, start);
    f.noteControls(6, start);
    f.noteControls(9, ControlState::neutral());
    ASSERT_EQ(f.recorded.controls.size(), 2u);
    EXPECT_EQ(f.recorded.controls[1].tick, 9u);
    // The lists are filled directly to give the report known counts: two noted changes and the one
    // pushed here make 3, beside 2 checkpoints and end tick 900.
    f.recorded.checkpoints = {{0, 0, 1}, {3, 1, 2}};
    f.recorded.endTick = 900;
    f.recorded.controls.push_back({10, start});
    EXPECT_EQ(reportFlowRecording(f),
              "recorded the flow's controls (3 changes, 2 checkpoints, 900 ticks) to " + options.recordFlow);
    // The first reason stays and later ones are dropped. Once there is a reason, the report gives
    // it in place of the counts.
    f.noteUnreproducible("first reason");
    f.noteUnreproducible("second reason");
    EXPECT_EQ(reportFlowRecording(f),
              "recorded the flow's controls to " + options.recordFlow + ", which cannot be played again: first reason");
}

TEST_F(FlowRecordingTest, PlayingPutsTheCareerInAScratchFolder) {
    FlowTrack track{};
    track.version = "1.3.1";
    track.endTick = 300;
    track.hadCareer = true;
    track.careerIncluded = true;
    track.career = {'V', 'C', 'A', 'R'};
    track.extraChaseCamera = true;
    const auto path = dir / "played.vflw";
    ASSERT_TRUE(core::writeBytesAtomically(path.string(), writeFlowTrack(track)).ok);
    options.playFlow = path.string();
    // Playing takes the career from the track, so this path must not show up in careerPath below.
    options.careerFile = "ignored.vcar";
    // Kept outside the inner block, whose end destroys the recording and with it the scratch
    // folder; the path is still needed to check that the folder is gone.
    std::filesystem::path scratch;
    {
        auto flow = openFlowRecording(options);
        ASSERT_TRUE(flow.ok) << flow.error;
        EXPECT_TRUE(flow.value->playing);
        EXPECT_TRUE(flow.value->extraChaseCamera);
        scratch = flow.value->scratch->path();
        EXPECT_EQ(scratch.filename().string().rfind("varnel-flow-", 0), 0u);
        EXPECT_EQ(flow.value->careerPath, (scratch / "career.vcar").string());
        EXPECT_EQ(core::readFileBytes(flow.value->careerPath).value, track.career);
        // A played flow ends at the earlier of its recorded end and its last shot: with the end at
        // 300, a last shot at 500 gives 300 and one at 200 gives 200.
        const std::uint64_t shots[] = {100, 500};
        EXPECT_EQ(flow.value->endTick(shots), 300u);
        const std::uint64_t early[] = {100, 200};
        EXPECT_EQ(flow.value->endTick(early), 200u);
    }
    EXPECT_FALSE(std::filesystem::exists(scratch)) << "removed with the recording";
}

TEST_F(FlowRecordingTest, OpeningFailuresHaveTheirTexts) {
    FlowTrack track{};
    track.version = "1.3.1";
    track.unreproducible = "the settings menu changed the extra chase camera at flow tick 7";
    const auto path = dir / "played.vflw";
    ASSERT_TRUE(core::writeBytesAtomically(path.string(), writeFlowTrack(track)).ok);
    // When the file was read but its content is refused, the path stands before the colon
    // ("--play-flow PATH: ..."). When the file itself cannot be read, the message begins
    // "--play-flow: " instead.
    options.playFlow = path.string();
    EXPECT_EQ(openFlowRecording(options).error,
              "--play-flow " + path.string() + ": the run it recorded cannot be reproduced: " + track.unreproducible);

    options.playFlow = (dir / "damaged.vflw").string();
    // Ten bytes are fewer than the 16 of the header in front of a track's body.
    ASSERT_TRUE(core::writeBytesAtomically(options.playFlow, Bytes(10, 0)).ok);
    EXPECT_EQ(openFlowRecording(options).error, "--play-flow " + options.playFlow + ": the flow track is too short");

    // The options are shared by the steps of this test, so the play path has to go before the same
    // object can ask for a recording.
    options.playFlow.clear();
    options.recordFlow = (dir / "run.vflw").string();
    options.careerFile = (dir / "plain" / "career.vcar").string();
    // "plain" is written as a file, so the career path above leads through something that is not a
    // folder.
    ASSERT_TRUE(core::writeBytesAtomically((dir / "plain").string(), Bytes{1}).ok);
    auto flow = openFlowRecording(options);
    ASSERT_TRUE(flow.ok) << "a path through a file counts as no file: " << flow.error;
    EXPECT_FALSE(flow.value->recorded.careerIncluded);

    auto neither = openFlowRecording(RaceOptions{});
    ASSERT_TRUE(neither.ok);
    EXPECT_FALSE(neither.value->recording);
    EXPECT_FALSE(neither.value->playing);
    EXPECT_EQ(reportFlowRecording(*neither.value), "");
}

// A played flow, and the career a recording takes in, are read only from a
// regular file within their formats' limits; anything else is refused at
// the start with the path and what is there.
TEST_F(FlowRecordingTest, OnlyRegularFilesOfTheirSizesAreRead) {
    // Each case makes its file at the path it is given and holds in says the text expected after
    // that path.
    for (const test::UnusualFile& c : test::unusualFiles(kMostFlowTrackBytes, "a recorded flow")) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        RaceOptions play{};
        play.playFlow = (folder / "played.vflw").string();
        c.make(play.playFlow);
        EXPECT_EQ(openFlowRecording(play).error, "--play-flow: " + play.playFlow + c.says);
    }
    auto careers = test::unusualFiles(career::kMostCareerFileBytes, "a career file");
    // An empty says marks a case that must succeed. An empty career file is taken in, while the
    // empty played flow at the end of this test is too short to be a track.
    careers.push_back({"empty", [](const std::filesystem::path& p) { test::writeFile(p, ""); }, ""});
    for (const test::UnusualFile& c : careers) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        RaceOptions record{};
        record.recordFlow = (folder / "run.vflw").string();
        record.careerFile = (folder / "career.vcar").string();
        c.make(record.careerFile);
        const auto flow = openFlowRecording(record);
        if (c.says.empty()) {
            ASSERT_TRUE(flow.ok) << flow.error;
            EXPECT_TRUE(flow.value->recorded.careerIncluded) << "an empty career file is taken in as it is";
            continue;
        }
        // The path comes twice: once from the sentence about the career file, once from the reason
        // the reading gave.
        EXPECT_EQ(flow.error, "--record-flow: the career file " + record.careerFile +
                                  " cannot be read: " + record.careerFile + c.says);
    }
    RaceOptions empty{};
    empty.playFlow = (dir / "empty.vflw").string();
    test::writeFile(empty.playFlow, "");
    EXPECT_EQ(openFlowRecording(empty).error, "--play-flow " + empty.playFlow + ": the flow track is too short");
}

// A recorded flow's texts and its path reach the terminal written out: its
// "cannot be reproduced" reason and the path of the file, with ESC, BEL, NUL,
// C1 controls and bytes that are not UTF-8.
TEST_F(FlowRecordingTest, TextsOutOfAFlowAreWrittenOut) {
    FlowTrack track{};
    track.version = "1.3.1";
    // The length 11 is needed because the text holds a NUL, at which a plain C string would end.
    // C2 9B is the UTF-8 form of the C1 control U+009B, and FF occurs in no UTF-8 text.
    track.unreproducible = std::string("a\x1B[2J\x07\0b\xC2\x9B\xFF", 11);
    const auto path = dir / "played\x1B]0;x\x07.vflw";
    ASSERT_TRUE(core::writeBytesAtomically(path.string(), writeFlowTrack(track)).ok);
    options.playFlow = path.string();
    // Control characters and invalid bytes appear as \xNN and NUL as \0. The temporary folder's
    // path is put in as it is, so it must hold nothing that would be written out this way.
    EXPECT_EQ(openFlowRecording(options).error,
              "--play-flow " + dir.path().string() +
                  "/played\\x1B]0;x\\x07.vflw: the run it recorded cannot be reproduced: "
                  "a\\x1B[2J\\x07\\0b\\xC2\\x9B\\xFF");
}

TEST_F(FlowRecordingTest, TheCareerGoesIntoTheRecordingAndOutOfItAsItWas) {
    // Recording from an existing career file keeps its bytes (career flags 3).
    options.recordFlow = (dir / "run.vflw").string();
    options.careerFile = (dir / "career.vcar").string();
    const Bytes career{'V', 'C', 'A', 'R', 0, 1, 2};
    ASSERT_TRUE(core::writeBytesAtomically(options.careerFile, career).ok);
    auto recording = openFlowRecording(options);
    ASSERT_TRUE(recording.ok) << recording.error;
    EXPECT_TRUE(recording.value->recorded.hadCareer);
    EXPECT_TRUE(recording.value->recorded.careerIncluded);
    EXPECT_EQ(recording.value->recorded.career, career);
    // save writes at once, without the two-minute wait of saveIfDue, and its argument becomes the
    // end tick.
    ASSERT_TRUE(recording.value->save(40).ok);
    const auto written = readFlowTrack(core::readFileBytes(options.recordFlow).value);
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(written.value.career, career);
    EXPECT_EQ(written.value.endTick, 40u);

    // Playing a track with a career path but no bytes (career flags 2): an
    // empty scratch folder, so the run starts without a career file.
    FlowTrack pathOnly{};
    pathOnly.version = "1.3.1";
    pathOnly.hadCareer = true;
    const auto played = dir / "path_only.vflw";
    ASSERT_TRUE(core::writeBytesAtomically(played.string(), writeFlowTrack(pathOnly)).ok);
    RaceOptions play{};
    play.playFlow = played.string();
    // This career file exists and has bytes, so the empty scratch folder below shows that playing
    // does not fall back on the run's own career.
    play.careerFile = options.careerFile;
    play.extraChaseCamera = true;
    auto flow = openFlowRecording(play);
    ASSERT_TRUE(flow.ok) << flow.error;
    ASSERT_NE(flow.value->scratch, nullptr);
    EXPECT_EQ(flow.value->careerPath, (flow.value->scratch->path() / "career.vcar").string());
    EXPECT_TRUE(std::filesystem::is_empty(flow.value->scratch->path()));
    EXPECT_FALSE(flow.value->extraChaseCamera) << "the track's choice, not the run's";

    // A track without a career path plays with no career path at all.
    FlowTrack none{};
    none.version = "1.3.1";
    // The play options still name this path, so opening them again reads the new track.
    ASSERT_TRUE(core::writeBytesAtomically(played.string(), writeFlowTrack(none)).ok);
    auto bare = openFlowRecording(play);
    ASSERT_TRUE(bare.ok) << bare.error;
    EXPECT_EQ(bare.value->scratch, nullptr);
    EXPECT_EQ(bare.value->careerPath, "");
    // An array of length zero is not valid C++, so an empty span is made over one element. Without
    // shots a played flow ends at its recorded end, here the default 0.
    const std::uint64_t noShots[] = {0};
    EXPECT_EQ(bare.value->endTick(std::span<const std::uint64_t>(noShots, 0)), 0u);
}

// A flow that is not played (scripted presses, or a recording made) ends
// at its last flow shot, and without shots never by itself.
TEST_F(FlowRecordingTest, AFlowNotPlayedEndsAtItsLastFlowShot) {
    // The shots are out of order on purpose: the end is the largest tick, 500, and not the one
    // that stands last in the list.
    const std::uint64_t shots[] = {500, 100};
    for (const bool records : {false, true}) {
        RaceOptions o{};
        if (records) o.recordFlow = (dir / "run.vflw").string();
        auto flow = openFlowRecording(o);
        ASSERT_TRUE(flow.ok) << flow.error;
        EXPECT_EQ(flow.value->endTick(shots), 500u) << records;
        EXPECT_EQ(flow.value->endTick({}), std::nullopt) << records;
    }
}

TEST_F(FlowRecordingTest, ARecordingThatCannotBeWrittenIsRefusedAtOnce) {
    ASSERT_TRUE(core::writeBytesAtomically((dir / "plain").string(), Bytes{1}).ok);
    options.recordFlow = (dir / "plain" / "run.vflw").string(); // under a file
    // The refusal comes from opening, before a single tick has been recorded.
    const auto flow = openFlowRecording(options);
    ASSERT_FALSE(flow.ok);
    EXPECT_EQ(flow.error.rfind("--record-flow: ", 0), 0u) << flow.error;
    RaceOptions play{};
    // A missing played flow is an error, unlike a missing career file when recording.
    play.playFlow = (dir / "missing.vflw").string();
    const auto missing = openFlowRecording(play);
    ASSERT_FALSE(missing.ok);
    EXPECT_EQ(missing.error.rfind("--play-flow: ", 0), 0u) << missing.error;
}

TEST_F(FlowRecordingTest, ScratchFoldersHaveFreshNames) {
    // Both folders are held at the same time under one parent, so the second call has to find a
    // name other than the first one's.
    auto a = makeScratchFolder(dir.path());
    auto b = makeScratchFolder(dir.path());
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_NE(a.value->path(), b.value->path());
    // Missing parent folders are not created; the error names the folder that was tried.
    auto missing = makeScratchFolder(dir / "no" / "such");
    EXPECT_EQ(missing.error.rfind("the scratch folder " + (dir / "no" / "such").string() + "/varnel-flow-", 0), 0u)
        << missing.error;
}

} // namespace
} // namespace varnel::host
