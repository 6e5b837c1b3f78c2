// A prepared race run headless to its end: where it stops, the hashes it
// reports and the line that prints them.
#include "host/race/race_run.hpp"

#include "core/hash.hpp"
#include "host/race/race_setups.hpp"
#include "replay/replay_contents.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

// Takes the start and the controls from the replay when there is one, so that playback begins as
// the recording did, and from the defaults otherwise. The session itself is built from the test
// configuration in both cases.
PreparedRace builtRace(bool withMixer, std::shared_ptr<const PadDriverReplay> replay = nullptr) {
    PreparedRace race;
    race.setUp.start = replay ? replay->start : defaultRaceConfig();
    race.setUp.start.frameWordStart = replay ? replay->start.frameWordStart : 500;
    race.setUp.controls = replay ? replay->controls : defaultControls();
    // Moved last, since the three lines above still read through the pointer.
    race.setUp.replay = std::move(replay);
    auto data = testsupport::makeSimData();
    auto made = makeRaceSession(testsupport::defaultTestRaceConfig(), data, testsupport::makeViewData());
    EXPECT_TRUE(made.ok) << made.error;
    race.session = std::move(made.value);
    if (withMixer) race.mixer = std::make_unique<audio::TickMixer>(audio::SoundSamples{});
    return race;
}

// Controls that change every tick: the accelerator, the stick and Start.
std::optional<ControlState> movingControls(std::uint64_t t) {
    ControlState c = ControlState::neutral();
    c.fields[38] = 1;
    // Wraps at 256: tick 36 gives 252 and tick 37 gives 3.
    c.fields[4] = static_cast<std::uint8_t>(t * 7);
    c.fields[6] = static_cast<std::uint8_t>(0x80 + (t % 40));
    // Set for a single tick in every 50, so at ticks 10 and 60 of a 90-tick run.
    c.fields[8] = t % 50 == 10 ? 1 : 0;
    return c;
}

// Runs the same race twice, once through the stage's own tick and once through runRaceToEnd, and
// expects equal hashes. Because the controls differ from tick to tick, controls handed over one
// tick late would change the hash.
TEST(RaceRun, TheCapStopsTheRunWithTheStagesOwnHashes) {
    constexpr std::uint64_t kTicks = 90;
    for (bool withMixer : {false, true}) {
        SCOPED_TRACE(withMixer ? "with a mixer" : "without a mixer");
        // The same race stepped by the stage's own ticks, with its job thread.
        RaceStage ticked(builtRace(withMixer), false);
        for (std::uint64_t t = 0; t < kTicks; ++t) ASSERT_EQ(ticked.tick(movingControls(t)).kind, 0);
        const std::uint64_t tickedHash = ticked.replayHash();
        ticked.close();

        RaceStage stage(builtRace(withMixer), false);
        const RaceRunReport report = runRaceToEnd(stage, kTicks, movingControls);
        EXPECT_EQ(report.ticks, kTicks);
        EXPECT_EQ(report.endKind, 0);
        EXPECT_EQ(report.text, "");
        EXPECT_EQ(report.replayHash, tickedHash) << "the controls of each tick reach that tick";
        // The first stage is closed by now, but its mixer is still asked for the hash, so closing
        // a stage has to leave the mixer in place.
        EXPECT_EQ(report.audioHash,
                  withMixer ? std::optional<std::uint64_t>(ticked.mixer()->audioHash()) : std::nullopt);
        stage.close();
    }
}

TEST(RaceRun, AnEndedRaceIsReportedAlsoWhenTheCapIsReached) {
    // With a cap of 0 there is no tick to run, yet the end must still be reported in place of the
    // cap.
    for (std::uint64_t cap : {0u, 5u}) {
        RaceStage stage(builtRace(false), false);
        // Four ticks put the race under way before its end is written into the state by hand.
        const RaceRunReport before = runRaceToEnd(stage, 4);
        ASSERT_EQ(before.endKind, 0) << before.text;
        stage.session().state().endFlag = 1;
        stage.session().state().endReason = 0x20003;
        const RaceRunReport report = runRaceToEnd(stage, cap);
        EXPECT_EQ(report.ticks, 0u) << cap;
        EXPECT_EQ(report.endKind, 3) << cap;
        EXPECT_EQ(report.endReason, 1) << cap;
        EXPECT_EQ(report.text, "the race ended");
        // Ticks and hash belong to one call: the four ticks of the earlier call are not in them,
        // so the hash is still the bare basis.
        EXPECT_EQ(report.replayHash, core::kFnv1a64Basis) << "nothing was stepped";
        stage.close();
    }
}

TEST(RaceRun, AFileThatRunsOutRefusesTheNextTick) {
    RaceStage recorded(builtRace(false), false, nullptr, true);
    for (std::uint64_t t = 0; t < 12; ++t) ASSERT_EQ(recorded.tick(movingControls(t)).kind, 0);
    const std::uint64_t recordedHash = recorded.replayHash();
    // The recording is taken while the stage is still open, then read back through the file
    // format, so playback uses what a file would hold.
    const auto file = recorded.recording();
    ASSERT_TRUE(file.ok) << file.error;
    recorded.close();
    auto read = readReplayContents(file.value);
    ASSERT_TRUE(read.ok) << read.error;

    RaceStage played(builtRace(false, std::make_shared<const PadDriverReplay>(std::move(read.value))), false);
    // No controls are passed, as they come from the replay. Ticks 0 to 11 use up its 12 records
    // and tick 12 is refused, well before the cap of 100. The refused tick is neither counted nor
    // hashed.
    const RaceRunReport report = runRaceToEnd(played, 100);
    EXPECT_EQ(report.ticks, 12u);
    EXPECT_EQ(report.endKind, 2);
    EXPECT_EQ(report.text, "replay: record 12 is past the file's 12");
    EXPECT_EQ(report.replayHash, recordedHash) << "the hash of the ticks the file held";
    played.close();
}

TEST(RaceRun, TheLineNamesTicksEndAndHashes) {
    struct Case {
        RaceRunReport report;
        const char* line;
    };
    // The second number picks the wording: 0 the cap, 1 stopped, 2 refused, 3 ended. The reason is
    // printed for an ended race alone. Hashes are padded to 16 hex digits, so 1 becomes
    // 0000000000000001, and a missing audio hash reads as no sound.
    const Case cases[] = {
        {{600, 0, 0, "", 0x0123456789abcdefULL, std::nullopt},
         "600 ticks; the tick cap came first; replay hash 0123456789abcdef, audio hash no sound"},
        {{4210, 3, 1, "the race ended", 1, 0xfedcba9876543210ULL},
         "4210 ticks; the race ended (reason 1); replay hash 0000000000000001, audio hash fedcba9876543210"},
        {{19, 1, 0, "a function refused at tick 19: rules: x", 2, 3},
         "19 ticks; stopped: a function refused at tick 19: rules: x; replay hash 0000000000000002, audio hash "
         "0000000000000003"},
        {{12, 2, 0, "replay: record 12 is past the file's 12", 4, std::nullopt},
         "12 ticks; refused: replay: record 12 is past the file's 12; replay hash 0000000000000004, audio hash no "
         "sound"},
    };
    for (const Case& c : cases) EXPECT_EQ(describeRaceRun(c.report), c.line);
}

} // namespace
} // namespace varnel::host
