// The stage's recorder and the stage playing a recorded file.
#include "host/race/race_stage.hpp"
#include "host/race/setup/race_start_words.hpp"

#include "replay/replay_contents.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Steps = std::array<std::uint8_t, 3>;

// Builds a race for live play, or one driven by a recording when a replay is given. The session
// itself is made from the same test configuration either way, so a recorded race and its replay
// step from the same state.
PreparedRace preparedRace(std::shared_ptr<const PadDriverReplay> replay = nullptr,
                          std::vector<std::uint64_t> presses = {}) {
    PreparedRace race;
    race.setUp.start = replay ? replay->start : defaultRaceConfig();
    race.setUp.start.frameWordStart = replay ? replay->start.frameWordStart : 500;
    race.setUp.controls = replay ? replay->controls : defaultControls();
    // The move comes after the last read of replay. Moved earlier, the pointer would be null and
    // the lines above would fall back to the live defaults.
    race.setUp.replay = std::move(replay);
    race.setUp.racePresses = std::move(presses);
    auto data = testsupport::makeSimData();
    auto made = makeRaceSession(testsupport::defaultTestRaceConfig(), data, testsupport::makeViewData());
    EXPECT_TRUE(made.ok) << made.error;
    race.session = std::move(made.value);
    return race;
}

// The controls of tick t of the recorded race: the first gamepad present,
// steering and pedals that move, Start now and then.
ControlState controlsAt(std::uint64_t t) {
    ControlState c = ControlState::neutral();
    c.fields[38] = 1;
    // The cast wraps at 256, so the value keeps moving over the whole byte: tick 37 gives 259,
    // stored as 3.
    c.fields[4] = static_cast<std::uint8_t>(t * 7);
    // Runs from 0x80 to 0xA7 and starts again every 40 ticks.
    c.fields[6] = static_cast<std::uint8_t>(0x80 + (t % 40));
    // Pressed for a single tick at 10, 60 and 110 of a 120-tick race.
    c.fields[8] = t % 50 == 10 ? 1 : 0;
    return c;
}

// What a replay is measured against: the recorded bytes, the result of each live tick and the hash
// after the last one.
struct Played {
    Bytes file;
    std::vector<TickResult> results;
    std::uint64_t hash = 0;
};

// A race of `ticks` ticks played with live controls and recorded; the
// volumes change at tick 30 and the pause menu is given at tick 40.
Played playAndRecord(std::uint64_t ticks) {
    Played played;
    // The last argument turns the recorder on; without it recording() gives an error.
    RaceStage stage(preparedRace(), false, nullptr, true);
    for (std::uint64_t t = 0; t < ticks; ++t) {
        // Both inputs are given for one tick only. They have to travel through the file, since the
        // replaying stage is handed neither of them.
        const auto pause = t == 40 ? std::optional<sim::PauseInput>(sim::PauseInput::of(1, 7)) : std::nullopt;
        const auto volumes = t == 30 ? std::optional<Steps>(Steps{9, 10, 11}) : std::nullopt;
        played.results.push_back(stage.tick(controlsAt(t), pause, volumes));
        EXPECT_EQ(played.results.back().kind, 0) << played.results.back().text;
    }
    played.hash = stage.replayHash();
    const auto recording = stage.recording();
    EXPECT_TRUE(recording.ok) << recording.error;
    played.file = recording.value;
    stage.close();
    return played;
}

// Goes through the file's bytes rather than handing over the recorder's data, so each replay test
// also covers writing and reading the format.
std::shared_ptr<const PadDriverReplay> replayOf(const Bytes& file) {
    auto read = readReplayContents(file);
    EXPECT_TRUE(read.ok) << read.error;
    return std::make_shared<const PadDriverReplay>(std::move(read.value));
}

TEST(RaceStageRecording, TheFirstObservedTickBeginsTheRecording) {
    RaceStage stage(preparedRace(), false, nullptr, true);
    // The session runs the race with a library random state the start words did not ask for.
    ASSERT_TRUE(stage.session().carryLibraryRandom(0xABCDEF).ok);

    // Asking before the first tick is allowed and gives a file that reads back with no inputs. It
    // does not fix the start words: the later recording still carries the session's random state.
    const auto none = stage.recording();
    ASSERT_TRUE(none.ok) << none.error;
    const auto empty = replayOf(none.value);
    EXPECT_TRUE(empty->file.inputs.empty()) << "a race of no ticks";

    for (int t = 0; t < 3; ++t) ASSERT_EQ(stage.tick(controlsAt(static_cast<std::uint64_t>(t))).kind, 0);
    const auto three = replayOf(stage.recording().value);
    // Three records of 41 bytes, in a race whose volume steps do not change.
    EXPECT_EQ(three->file.inputs.size(), 3u * 41);
    // Taken from the session and not from the set-up, whose start words hold 1. A file with the
    // set-up's word would replay with other random numbers.
    EXPECT_EQ(three->start.config.libraryRandom, 0xABCDEFu);
    EXPECT_EQ(three->start.config.lapThreshold, 3u) << "the session's configuration";
    EXPECT_EQ(three->start.frameWordStart, 500u);
    EXPECT_EQ(three->controls, stage.controls());
    stage.close();
}

TEST(RaceStageRecording, RefusedWithoutARecorderAndAfterF9) {
    RaceStage quiet(preparedRace(), false);
    quiet.tick(std::nullopt);
    EXPECT_EQ(quiet.recording().error, "the stage does not record its race");
    quiet.close();

    RaceStage developer(preparedRace(), true, nullptr, true);
    // The key is accepted only while the race is running, so the session is put in phase 3 by hand
    // instead of being stepped through the flyover.
    for (std::size_t w : {sim::hub::phase, sim::hub::askedPhase, sim::hub::lastPhase})
        developer.session().state().hub[w] = 3;
    ControlState f9 = ControlState::neutral();
    f9.fields[19] = 1;
    testing::internal::CaptureStdout();
    developer.tick(f9);
    testing::internal::GetCapturedStdout();
    // Stops here if the key did not win the race, as the refusal below would then have nothing to
    // show.
    ASSERT_TRUE(developer.wonWithF9());
    const auto refused = developer.recording();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "the race was won with the developer's key: its pad samples would not replay it");
    developer.close();
}

TEST(RaceStageReplay, ARecordedFileDrivesTheStageAsThePadsDid) {
    constexpr std::uint64_t kTicks = 120;
    const Played played = playAndRecord(kTicks);
    const auto replay = replayOf(played.file);
    // The change of volume at tick 30 gives the records these extra bytes; the offset of a pad
    // sample in a record depends on them.
    EXPECT_EQ(replay->file.extra_size, 4) << "the steps changed";

    // Developer keys are switched on, so that the F9 held in each tick below would act if the live
    // controls were read.
    RaceStage stage(preparedRace(replay), true, nullptr, true);
    testing::internal::CaptureStdout();
    for (std::uint64_t t = 0; t < kTicks; ++t) {
        ControlState f9 = ControlState::neutral(); // live controls are ignored, F9 included
        f9.fields[19] = 1;
        f9.fields[5] = 0xFF;
        const TickResult result = stage.tick(f9);
        ASSERT_EQ(result.kind, 0) << t << ": " << result.text;
        // Compared tick by tick, so a difference is reported where it first appears and not just
        // in the final hash.
        const TickResult& live = played.results[t];
        EXPECT_EQ(result.pads, live.pads) << t;
        EXPECT_EQ(result.pauseInput, live.pauseInput) << t;
        EXPECT_EQ(result.volumeSteps, live.volumeSteps) << t;
        EXPECT_EQ(result.countdownStarted, live.countdownStarted) << t;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no developer keys while a file plays";
    EXPECT_FALSE(stage.wonWithF9());
    EXPECT_EQ(stage.replayHash(), played.hash);
    EXPECT_EQ(stage.volumeSteps(), (Steps{9, 10, 11}));
    // The replaying stage records as well. Equal bytes show that nothing is lost or added by
    // playing a file and saving it again.
    const auto again = stage.recording();
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.value, played.file) << "the replayed race records to the same file";

    // Records count from 0, so 120 is the first one beyond a file of 120. The stage refuses with
    // kind 2 and does not go on with neutral pads.
    const TickResult past = stage.tick(std::nullopt);
    EXPECT_EQ(past.kind, 2);
    EXPECT_EQ(past.text, "replay: record 120 is past the file's 120");
    stage.close();
}

TEST(RaceStageReplay, ABadSampleIsRefusedAtItsTick) {
    const Played played = playAndRecord(8);
    // A copy, because replayOf returns a pointer to a const recording.
    PadDriverReplay bad = *replayOf(played.file);
    const std::size_t length = bad.file.recordLength();
    // Skips records 0 to 2, the extra bytes at the head of record 3 and the 20 bytes of player 0's
    // sample; the kind is byte 1 of the sample that follows.
    bad.file.inputs[3 * length + bad.file.extra_size + 20 + 1] = 5; // player 1's kind at record 3
    RaceStage stage(preparedRace(std::make_shared<const PadDriverReplay>(bad)), false);
    for (int t = 0; t < 3; ++t) ASSERT_EQ(stage.tick(std::nullopt).kind, 0);
    // Asked twice because a refused tick is not counted: the stage stays at 3 ticks and meets the
    // same record again instead of moving past it.
    for (int again = 0; again < 2; ++again) {
        const TickResult refused = stage.tick(std::nullopt);
        EXPECT_EQ(refused.kind, 2);
        EXPECT_EQ(refused.text, "replay: record 3 of player 1 is not a pad sample");
        EXPECT_EQ(refused.pads, sim::PadPair{});
        EXPECT_EQ(stage.ticks(), 3u);
    }
    stage.close();
}

TEST(RaceStageReplay, TheCountdownMustStartWhereTheStartWordsSay) {
    const Played played = playAndRecord(8);
    // Becomes the record, counted from 1, at which the live race started its countdown, or stays 0
    // if it did not within these ticks.
    std::uint64_t countdown = 0;
    for (std::uint64_t t = 0; t < played.results.size() && countdown == 0; ++t)
        if (played.results[t].countdownStarted != 0) countdown = t + 1;
    // A record where the simulation does not start it.
    PadDriverReplay moved = *replayOf(played.file);
    // Picks a record that is sure to be wrong: 3 if the race really starts its countdown at 2, and
    // 2 otherwise. In both cases the conflict shows at the second tick, which is why a single tick
    // is expected to pass.
    moved.start.introTicks = countdown == 2 ? 3 : 2;
    RaceStage stage(preparedRace(std::make_shared<const PadDriverReplay>(moved)), false);
    EXPECT_EQ(stage.tick(std::nullopt).kind, 0);
    const TickResult second = stage.tick(std::nullopt);
    // Here the simulation is ahead of the file; in the other branch the file's record arrives
    // while the flyover still runs. Each has its own text.
    if (countdown == 2) {
        EXPECT_EQ(second.kind, 2);
        EXPECT_EQ(second.text,
                  "the replay says the race starts its countdown at record 3, the simulation starts it at record 2");
    } else {
        EXPECT_EQ(second.kind, 2);
        EXPECT_EQ(second.text, "the replay says the race starts its countdown at record 2, the simulation has not "
                               "ended the flyover there");
    }
    stage.close();
}

TEST(RaceStageReplay, APressSetsTriangleOnTheRecordedSample) {
    const Played played = playAndRecord(4);
    // The press at tick 1 is laid over the recording. Tick 0 must match the live race exactly,
    // which shows that the press does not begin early.
    RaceStage stage(preparedRace(replayOf(played.file), {1}), false);
    EXPECT_EQ(stage.tick(std::nullopt).pads, played.results[0].pads);
    const TickResult pressed = stage.tick(std::nullopt);
    ASSERT_EQ(pressed.kind, 0) << pressed.text;
    // The button is added to the recorded ones, so what the player held at that tick stays held.
    // Kind and pressure are set along with it, to make a full analog press.
    EXPECT_EQ(pressed.pads[0].buttons, played.results[1].pads[0].buttons | sim::pad::kTriangle);
    EXPECT_EQ(pressed.pads[0].kind, 2);
    EXPECT_EQ(pressed.pads[0].pressures[sim::pad::kPressTriangle], 0xFF);
    EXPECT_EQ(pressed.pads[1], played.results[1].pads[1]) << "the second pad is not pressed";
    stage.close();
}

} // namespace
} // namespace varnel::host
