/*
 * Drives a RaceStage through short test races and checks what its ticks report and leave in the
 * session. Tests often write the simulation's state by hand, such as the phase, the pause word or
 * the end flag, and then step once to see the stage react. A result of kind 0 is a stepped tick, 1
 * a refusal and 3 a race or replay that is over. Hashing and mixing for tick() run in a job, so a
 * test calls replayHash(), which waits for it, before it reads what the job changes. Each stage is
 * closed at the end of its use, and a closed stage must not be ticked.
 */
#include "host/race/pad_words.hpp"
#include "host/race/race_stage.hpp"
#include "host/race/setup/race_start_words.hpp"

#include "core/hash.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

PreparedRace preparedRace(bool withMixer, std::vector<std::uint64_t> presses = {}) {
    PreparedRace race;
    race.setUp.start = defaultRaceConfig();
    // A start word other than 0, so that tests can tell it apart from the tick number: tick 7 has
    // the tick word 507.
    race.setUp.start.frameWordStart = 500;
    race.setUp.controls = defaultControls();
    race.setUp.racePresses = std::move(presses);
    auto data = testsupport::makeSimData();
    auto made = makeRaceSession(testsupport::defaultTestRaceConfig(), data, testsupport::makeViewData());
    EXPECT_TRUE(made.ok) << made.error;
    race.session = std::move(made.value);
    // Without a mixer the stage steps the race and makes no sound; the mixer given here has an
    // empty set of samples.
    if (withMixer) race.mixer = std::make_unique<audio::TickMixer>(audio::SoundSamples{});
    return race;
}

TEST(RaceStage, EndWords) {
    struct Case {
        std::int32_t word;
        std::uint8_t reason;
    };
    // Reason 0 marks the word the stage does not know, which takes the other branch below.
    const Case cases[] = {{0x20003, 1}, {0x20002, 2}, {0x20000, 3}, {0x50001, 4}, {0x20001, 0}};
    for (const Case& c : cases) {
        RaceStage stage(preparedRace(false), false);
        // Set before the first tick: the stage looks at the end flag before stepping, so the
        // result has default pads and no step is made.
        stage.session().state().endFlag = 1;
        stage.session().state().endReason = c.word;
        const TickResult result = stage.tick(std::nullopt);
        if (c.reason == 0) {
            // An unknown end word is no end the stage reports; the simulation
            // then refuses to step a race that has left.
            EXPECT_EQ(result.kind, 1);
            EXPECT_NE(result.text.find("the race: it has left"), std::string::npos) << result.text;
            EXPECT_EQ(result.endReason, 0);
        } else {
            EXPECT_EQ(result.kind, 3);
            EXPECT_EQ(result.text, "the race ended");
            EXPECT_EQ(result.endReason, c.reason);
            EXPECT_EQ(result.pads, sim::PadPair{});
        }
        stage.close();
    }
}

// GoogleTest runs suites whose name ends in DeathTest before the others. That matters here because
// other tests start job threads, and a forked child has only the thread that forked.
TEST(RaceStageDeathTest, ClosedStageAborts) {
    EXPECT_DEATH(
        {
            RaceStage stage(preparedRace(false), false);
            stage.close();
            stage.tick(std::nullopt);
        },
        "RaceStage::tick on a stage that was closed: a race that is over is not stepped");
}

// The session's race put in its racing phase.
void racing(RaceSession& session) {
    // The three words are set together so that they agree on the phase and no change of phase is
    // left waiting.
    for (std::size_t w : {sim::hub::phase, sim::hub::askedPhase, sim::hub::lastPhase}) session.state().hub[w] = 3;
}

TEST(RaceStage, F9EndsTheRaceOncePerPress) {
    RaceStage stage(preparedRace(false), true);
    // Before the race runs the request is refused.
    ControlState f9 = ControlState::neutral();
    f9.fields[19] = 1;
    testing::internal::CaptureStdout();
    // A fresh race is still in its flyover, so the key is refused with a message; the tick itself
    // is stepped and counts as tick 0.
    stage.tick(f9);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "developer: F9 refused: the race is not running (the flyover, the countdown or the finish)\n");
    EXPECT_FALSE(stage.wonWithF9());
    // Releases the key. Without this tick the next F9 would be the same press still held, and
    // would be ignored.
    stage.tick(ControlState::neutral());
    racing(stage.session());
    f9.fields[19] = 1;
    testing::internal::CaptureStdout();
    stage.tick(f9);
    // The key is still down in this second tick. The output holds one message, so holding it does
    // not ask again.
    stage.tick(f9);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(stage.wonWithF9());
    EXPECT_EQ(out, "developer: F9: the race is ended as a win in first place at tick 2; it is not "
                   "recorded\n");
    // A race won by the key offers no replay.
    EXPECT_FALSE(stage.session().replayAvailable());
    // The player's laps are done: the rules finished the race.
    EXPECT_GE(stage.session().state().hub[sim::hub::askedPhase], 4u);
    // The same word as a race ended by the rules with reason 1 in the EndWords test.
    EXPECT_EQ(stage.session().state().endReason, 0x20003);
    // Pressed again after a release: the race is finishing, so it is refused.
    testing::internal::CaptureStdout();
    stage.tick(ControlState::neutral());
    stage.tick(f9);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "developer: F9 refused: the race is not running (the flyover, the countdown or the finish)\n");
    stage.close();
}

TEST(RaceStage, VolumeStepsAndPresses) {
    RaceStage stage(preparedRace(false, {1}), false);
    const std::array<std::uint8_t, 3> same{13, 13, 13};
    // Equal to the steps the race starts with, so nothing counts as changed and the word is 0.
    EXPECT_EQ(stage.tick(std::nullopt, std::nullopt, same).volumeSteps, 0u);
    const std::array<std::uint8_t, 3> lower{10, 11, 12};
    const TickResult changed = stage.tick(std::nullopt, std::nullopt, lower);
    // The top byte 1 marks a change, and the steps follow from the low byte up: 10 is 0x0A, 11 is
    // 0x0B, 12 is 0x0C. The mark keeps a change to three zeros apart from no change.
    EXPECT_EQ(changed.volumeSteps, 0x010C0B0Au);
    EXPECT_EQ(changed.pads[0].buttons, sim::pad::kTriangle) << "the press at tick 1";
    // Compared with the steps of the tick before, not with those at the start, so giving the same
    // ones again reports nothing.
    EXPECT_EQ(stage.tick(std::nullopt, std::nullopt, lower).volumeSteps, 0u);
    EXPECT_EQ(stage.tick(std::nullopt).pads[0].buttons, sim::pad::kTriangle) << "tick 3";
    EXPECT_EQ(stage.tick(std::nullopt).pads[0].buttons, 0) << "tick 4";
    // Five ticks were stepped, 0 to 4, and the last one wrote 500 + 4.
    EXPECT_EQ(stage.session().state().hub[sim::hub::tickWord], 504u);
    stage.close();
}

TEST(RaceStage, VolumeStepsGoIntoTheSoundTablesOrStopTheRace) {
    RaceStage stage(preparedRace(false), false);
    auto& sound = stage.session().simData().sound;
    sound.volumeSteps = {13, 13, 13, 4};
    const std::array<std::uint8_t, 3> same{13, 13, 13};
    sound.volumeSteps[0] = 99; // the tables are not written when nothing changed
    EXPECT_EQ(stage.tick(std::nullopt, std::nullopt, same).volumeSteps, 0u);
    EXPECT_EQ(sound.volumeSteps[0], 99);
    // Packed as 0x00, 0x0F and 0x02 from the low byte up. 0 and 15 are the two ends of the range
    // and both are accepted.
    EXPECT_EQ(stage.tick(std::nullopt, std::nullopt, std::array<std::uint8_t, 3>{0, 15, 2}).volumeSteps, 0x01020F00u);
    // The options set three steps; the fourth keeps its 4.
    EXPECT_EQ(sound.volumeSteps, (std::array<std::uint8_t, 4>{0, 15, 2, 4}));

    // Steps go from 0 to 15, so 16 is refused. The valid 1 for ramp 0 is not taken either: the
    // stage still has 0, 15, 2 afterwards.
    const TickResult refused = stage.tick(std::nullopt, std::nullopt, std::array<std::uint8_t, 3>{1, 16, 1});
    EXPECT_EQ(refused.kind, 1);
    EXPECT_EQ(refused.text,
              "the race's volumes: the options' volume setting of ramp 1 is 16, beyond the table of 16 steps");
    EXPECT_EQ(refused.volumeSteps, 0u);
    EXPECT_EQ(stage.ticks(), 2u) << "the refused tick is not stepped";
    EXPECT_EQ(stage.volumeSteps(), (std::array<std::uint8_t, 3>{0, 15, 2}));
    stage.close();
}

TEST(RaceStage, ChangedVolumeStepsSetTheDriversRampLevels) {
    RaceStage stage(preparedRace(false), false);
    auto& sound = stage.session().simData().sound;
    sound.present = 1;
    sound.volumeSteps = {13, 13, 13, 5};
    // Each level tells its own ramp and step, so a wrong lookup shows at once: ramp 1 at step 9
    // gives 1009.
    for (std::size_t ramp = 0; ramp < 4; ++ramp)
        for (std::size_t step = 0; step < 16; ++step)
            sound.rampLevels[ramp][step] = static_cast<std::uint16_t>(1000 * ramp + step);
    auto& ramps = stage.session().state().soundDriver.ramps;
    ramps[3].level = 77;

    // Equal steps: the driver's levels stay as they are.
    ASSERT_EQ(stage.tick(std::nullopt, std::nullopt, std::array<std::uint8_t, 3>{13, 13, 13}).kind, 0);
    // Step 13 would have given level 13, so the 0 shows that the level was not written.
    EXPECT_EQ(ramps[0].level, 0);
    ASSERT_EQ(stage.tick(std::nullopt, std::nullopt, std::array<std::uint8_t, 3>{2, 9, 15}).kind, 0);
    EXPECT_EQ(ramps[0].level, 2);
    EXPECT_EQ(ramps[1].level, 1009);
    EXPECT_EQ(ramps[2].level, 2015);
    EXPECT_EQ(ramps[3].level, 77) << "the fourth ramp is not the options'";
    stage.close();
}

// Continuing a replay that is not playing is answered like an end, with kind 3, but with end
// reason 0. A caller has to look at the reason to tell it from a finished race.
TEST(RaceStage, ContinueReplayWithNonePlaying) {
    RaceStage stage(preparedRace(false), false);
    const TickResult result = stage.continueReplay(std::nullopt);
    EXPECT_EQ(result.kind, 3);
    EXPECT_EQ(result.endReason, 0);
    EXPECT_EQ(result.text, "the replay is not playing");
    EXPECT_EQ(stage.startReplay(std::nullopt).text, "the replay is not offered for this race");
    stage.close();
}

TEST(RaceStage, ReplayHashOnTheJobThreadEqualsInline) {
    for (bool withMixer : {false, true}) {
        RaceStage threaded(preparedRace(withMixer), false);
        for (int i = 0; i < 120; ++i) ASSERT_EQ(threaded.tick(std::nullopt).kind, 0);
        // Waits for the jobs of the ticks before it, so the value covers the whole run. It is read
        // before the stage is closed.
        const std::uint64_t fromJob = threaded.replayHash();
        threaded.close();

        RaceStage inlineStage(preparedRace(withMixer), false);
        std::uint64_t hash = core::kFnv1a64Basis;
        std::uint64_t expected = core::kFnv1a64Basis;
        for (std::uint64_t tick = 0; tick < 120; ++tick) {
            // Steps and folds on this thread, with the caller's own hash and tick number, since
            // stepAndMix does not use the stage's count.
            ASSERT_EQ(
                stepAndMix(inlineStage.session(), inlineStage, tick, hash, std::nullopt, inlineStage.mixer()).kind, 0);
            // Folded a third time by hand, to fix the recipe: the state's 8 bytes first, then the
            // events'. FNV-1a depends on the order, so swapping the two would change every stored
            // hash.
            const TickHashes hashes = inlineStage.session().tickHashes();
            expected = core::fnv1a64(&hashes.stateHash, 8, expected);
            expected = core::fnv1a64(&hashes.eventsHash, 8, expected);
        }
        // Run with and without a mixer: in both cases the job must agree with the inline fold.
        EXPECT_EQ(fromJob, hash) << withMixer;
        EXPECT_EQ(hash, expected);
        inlineStage.close();
    }
}

TEST(RaceStage, PausePressIsStartNewlyPressedWhilePaused) {
    struct Case {
        bool paused;
        bool start;
        bool held;                // the pad driver's record holds Start from the last tick
        std::uint32_t ownPadWord; // the race's pad word, whose bit 11 is a brake bit
        // The pause keys expected from the tick: 1 for a new press of Start while paused, 0
        // otherwise.
        std::uint64_t press;
    };
    // In the second case Start was already down, so it is no new press. In the last one the race's
    // pad word has 0x0800, which is bit 11, and the press must still count: whether Start was held
    // is taken from the pad driver's record.
    const Case cases[] = {
        {true, true, false, 0, 1},  {true, true, true, 0, 0},       {false, true, false, 0, 0},
        {true, false, false, 0, 0}, {true, true, false, 0x0800, 1},
    };
    for (const Case& c : cases) {
        RaceStage stage(preparedRace(false), false);
        auto& state = stage.session().state();
        // A race pauses only past its flyover (where Start skips the flyover).
        if (c.paused)
            for (std::size_t w : {sim::hub::phase, sim::hub::askedPhase, sim::hub::lastPhase}) state.hub[w] = 3;
        state.hub[sim::hub::paused] = c.paused ? 1 : 0;
        state.hub[sim::hub::livePadWord] = c.ownPadWord;
        // Stands for the buttons of the tick before, against which the stage decides if Start is
        // newly pressed.
        state.pads[0].held = c.held ? sim::pad::kStart : 0;
        ControlState controls = ControlState::neutral();
        controls.fields[8] = c.start ? 1 : 0;
        const TickResult result = stage.tick(controls);
        ASSERT_EQ(result.kind, 0) << result.text;
        EXPECT_EQ(result.pauseInput.keys, c.press) << c.paused << c.start << c.held << c.ownPadWord;
        // The press is the pause menu's resume.
        EXPECT_EQ(result.paused, c.paused && c.press != 1);
        stage.close();
    }
    // A given pause input is used as it is.
    RaceStage stage(preparedRace(false), false);
    // With a pause input given, the stage does not derive one from the pads, and both of its words
    // come back unchanged.
    const sim::PauseInput given{3, 7};
    EXPECT_EQ(stage.tick(std::nullopt, given).pauseInput, given);
    stage.close();
}

TEST(RaceStage, RecordedVoiceStatesOnlyInsideTheirList) {
    PreparedRace race = preparedRace(false);
    RecordedVoiceState recordedTick{};
    recordedTick.fill(0x5A);
    // Two entries, so index 1 is the last valid one and 2 must give no value instead of reading
    // past the end.
    race.setUp.recordedVoiceStates =
        std::make_shared<const std::vector<RecordedVoiceState>>(std::vector<RecordedVoiceState>(2, recordedTick));
    RaceStage stage(std::move(race), false);
    EXPECT_EQ(stage.recordedVoiceStates(1), recordedTick);
    EXPECT_FALSE(stage.recordedVoiceStates(2).has_value());
    // A race with recorded voice states steps like any other.
    EXPECT_EQ(stage.tick(std::nullopt).kind, 0);
    stage.close();
    RaceStage without(preparedRace(false), false);
    EXPECT_FALSE(without.recordedVoiceStates(0).has_value());
    without.close();
}

// Keeps each word it is told, in order, so a test can count the calls as well as check their
// values.
struct RecordingSink final : RumbleSink {
    std::vector<std::uint16_t> words;
    void rumble(std::uint16_t motors) override { words.push_back(motors); }
};

// Splits the word as the stage reports it: the first motor in the low byte, the second motor's
// level in the high byte. 0x1A34 gives 0x34 and 0x1A.
void setMotorWord(RaceStage& stage, std::uint16_t word) {
    auto& pad = stage.session().state().pads[0];
    pad.firstMotor = static_cast<std::uint8_t>(word & 0xFF);
    pad.motorLevel = static_cast<std::uint8_t>(word >> 8);
}

TEST(RaceStage, RumbleObserverPassesTheMotorWordAndStopsOnClose) {
    // Declared before the stage, which is given its address, so that it is destroyed after the
    // stage.
    RecordingSink sink;
    RaceStage stage(preparedRace(false), false, &sink);
    // An analog pad that vibrates: the pad driver keeps the first motor and
    // lowers the second motor's level by 8 each tick.
    ControlState analog = ControlState::neutral();
    analog.fields[38] = 1;
    setMotorWord(stage, 0x1A34);
    // The level falls from 0x1A to 0x12 in this tick, and the first motor keeps 0x34.
    EXPECT_EQ(stage.tick(analog).motors, 0x1234);
    // Paused: the motors rest.
    stage.session().state().hub[sim::hub::paused] = 1;
    EXPECT_EQ(stage.tick(std::nullopt).motors, 0);
    stage.session().state().hub[sim::hub::paused] = 0;
    // A tick that is not stepped is not observed.
    stage.session().state().endFlag = 1;
    stage.session().state().endReason = 0x20003;
    EXPECT_EQ(stage.tick(std::nullopt).kind, 3);
    stage.close();
    // Closing twice is allowed. The first close sends the final 0 that stops the motors, and the
    // second sends nothing.
    stage.close();
    EXPECT_EQ(sink.words, (std::vector<std::uint16_t>{0x1234, 0, 0})) << "observed twice, closed once";
}

TEST(RaceStage, StepAndMixFoldsInlineTellsNoObserverAndCountsNoTick) {
    RecordingSink sink;
    RaceStage stage(preparedRace(false), false, &sink);
    std::uint64_t hash = core::kFnv1a64Basis;
    const sim::PauseInput pause{1, 0};
    // Called directly, the function steps the session and folds into the hash passed in. What
    // tick() adds around it, the tick count, the stage's own hash and the rumble, must not happen
    // here.
    const TickResult result =
        stepAndMix(stage.session(), stage, 0, hash, std::nullopt, nullptr, pause, std::array<std::uint8_t, 3>{1, 2, 3});
    ASSERT_EQ(result.kind, 0);
    EXPECT_EQ(result.volumeSteps, 0x01030201u);
    EXPECT_EQ(result.pauseInput, pause);
    EXPECT_NE(hash, core::kFnv1a64Basis);
    EXPECT_EQ(stage.ticks(), 0u);
    EXPECT_EQ(stage.replayHash(), core::kFnv1a64Basis) << "the stage's own hash is the job's";
    EXPECT_TRUE(sink.words.empty());
    stage.close();
}

TEST(RaceStage, RaceOptionSetsTheMixersExtraSamples) {
    RaceStage silent(preparedRace(false), false);
    std::vector<std::int16_t> samples(1600, 100);
    // There is nothing to add the samples to without a mixer, so the option is refused.
    EXPECT_FALSE(silent.setRaceOption(&samples));
    silent.close();

    RaceStage stage(preparedRace(true), false);
    ASSERT_EQ(stage.tick(std::nullopt).kind, 0);
    EXPECT_TRUE(stage.setRaceOption(&samples));
    // The mixer keeps the address and makes no copy. The vector has to stay alive until it is
    // taken out again or the stage is closed.
    EXPECT_EQ(stage.mixer()->extra, &samples);
    ASSERT_EQ(stage.tick(std::nullopt).kind, 0);
    // Without this wait the test could read the vector while the job is still emptying it.
    stage.replayHash(); // waits for the tick's job
    EXPECT_TRUE(samples.empty()) << "the mixer adds the samples once, then empties them";
    // Null takes the samples away again, and counts as a success because there is a mixer.
    EXPECT_TRUE(stage.setRaceOption(nullptr));
    EXPECT_EQ(stage.mixer()->extra, nullptr);
    stage.close();
}

} // namespace
} // namespace varnel::host

namespace varnel::host {
namespace {

TEST(RaceStageTickInput, NeutralTwoPlayerAndPresses) {
    // tickInput only builds the input of the tick it is asked for. The stage here is not stepped
    // at all, so the test can ask for ticks 7, 100 and 103 directly.
    RaceStage stage(preparedRace(false, {100}), false);
    const auto neutral = stage.tickInput(7, std::nullopt);
    ASSERT_TRUE(neutral.ok);
    EXPECT_EQ(neutral.value.pads, neutralPads(false));
    // The start word 500 plus the tick number 7.
    EXPECT_EQ(neutral.value.tickWord, 507u);
    EXPECT_EQ(neutral.value.replayRun, nullptr);
    EXPECT_EQ(neutral.value.voiceStates, (std::array<std::uint8_t, 48>{}));
    for (std::uint64_t tick : {100u, 101u, 102u})
        EXPECT_EQ(stage.tickInput(tick, std::nullopt).value.pads[0].buttons, sim::pad::kTriangle) << tick;
    EXPECT_EQ(stage.tickInput(103, std::nullopt).value.pads[0].buttons, 0);
    // The replay's input takes no presses.
    EXPECT_EQ(stage.replayTickInput(100, std::nullopt).pads[0].buttons, 0);
    stage.close();

    PreparedRace twoPlayers = preparedRace(false);
    // The start words alone make the stage read a second pad; the session is still the one of the
    // usual test race.
    twoPlayers.setUp.start = twoPlayerRaceConfig();
    RaceStage second(std::move(twoPlayers), false);
    ControlState controls = ControlState::neutral();
    controls.fields[29] = 1; // the second player's cross
    // Set to show that this control does not reach the second pad, whose stick stays at 0, 0.
    controls.fields[6] = 0x10;
    const auto input = second.tickInput(0, controls);
    EXPECT_EQ(input.value.pads[1].connected, 1);
    // The second pad is connected but of kind 0, unlike the analog kind 2 that a press on a
    // recorded sample has.
    EXPECT_EQ(input.value.pads[1].kind, 0);
    EXPECT_EQ(input.value.pads[1].buttons, sim::pad::kCross);
    EXPECT_EQ(input.value.pads[1].leftStick, (std::array<std::uint8_t, 2>{0, 0}));
    second.close();
}

} // namespace
} // namespace varnel::host
