// The disc race end to end: the synthetic disc's default race, autodriven,
// stepped by the headless run's loop, twice to the same hashes; and a race driven
// by a scripted pad, recorded, written, read back and played through a new
// stage to the same replay hash. The whole race, to its end, is pinned and
// run in the optimised builds (the ctest label race-end, tools/race-pins.sh).
#include "host/race/race_stage.hpp"
#include "host/race/setup/replay_set_up.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/race_ticks.hpp"

#include "core/files.hpp"
#include "core/number_text.hpp"
#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace varnel::host {
namespace {

// The part of the race the runs below step: the flyover, the countdown, the
// start and the first contacts in the pack.
constexpr std::uint64_t kProofTicks = 3000;
// Enough for the autopilot to have taken the car off the grid.
constexpr std::uint64_t kStartTicks = 900;

class RaceProof : public test::DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    }

    static PreparedRace prepare(RaceSetUp setUp, bool autopilot) {
        auto race = test::prepareDiscRace(dir_->path() / "disc", std::move(setUp), autopilot);
        EXPECT_TRUE(race.ok) << race.error;
        return std::move(race.value);
    }

    // The default race with the autopilot driving the player's car (or the
    // idle pads alone), stepped headless until it ends or `cap` ticks ran.
    static test::RaceTicks defaultRace(bool autopilot, std::uint64_t cap, float* accelerator = nullptr) {
        RaceStage stage(prepare(test::defaultDiscRaceSetUp(), autopilot), false);
        const test::RaceTicks report = test::stepRace(stage, cap);
        if (accelerator != nullptr) {
            const sim::RaceState& state = stage.session().state();
            *accelerator = state.cars.at(state.hub[sim::hub::playerCars] - 1).acceleratorOutput;
        }
        stage.close();
        std::printf("the default race%s: %llu ticks, replay hash %s, audio hash %s\n", autopilot ? " autodriven" : "",
                    static_cast<unsigned long long>(report.ticks), core::hex16(report.replayHash).c_str(),
                    core::hex16(report.audioHash.value_or(0)).c_str());
        return report;
    }
};

TEST_F(RaceProof, TheDiscRaceIsPreparedAsACommandLineRaceIs) {
    for (bool autopilot : {false, true}) {
        SCOPED_TRACE(autopilot ? "autodriven" : "driven by its pads");
        PreparedRace race = prepare(test::defaultDiscRaceSetUp(), autopilot);
        ASSERT_NE(race.session, nullptr);
        ASSERT_NE(race.mixer, nullptr) << "every prepared race has a mixer";
        ASSERT_NE(race.drawer, nullptr) << "and its scene drawer";
        EXPECT_EQ(race.drawer->settings.width, 1280u);
        EXPECT_EQ(race.drawer->settings.height, 720u);
        EXPECT_FALSE(race.materials.has_value()) << "kept only with --rt-debug materials";
        const RaceSession& session = *race.session;
        EXPECT_EQ(session.simData().autopilot, autopilot ? 1 : 0);
        EXPECT_EQ(session.simData().sound.present, 1);
        EXPECT_EQ(session.config().mode, 0);
        EXPECT_EQ(session.config().carCount, 14);
        EXPECT_EQ(session.config().lapThreshold, 3);
        EXPECT_EQ(session.config().libraryRandom, session.simData().sound.randomWord)
            << "a fresh race takes the word its sound tables carry";
        EXPECT_EQ(session.state().hub[sim::hub::carCount], 14u);
        EXPECT_EQ(race.setUp.tickCount, 3600u);
        EXPECT_EQ(race.setUp.replay, nullptr);
    }
}

TEST_F(RaceProof, AVolumeStepBeyondTheTableRefusesThePreparation) {
    RaceSetUp setUp = test::defaultDiscRaceSetUp();
    setUp.start.volumeSteps = {13, 16, 20};
    const auto refused = test::prepareDiscRace(dir_->path() / "disc", std::move(setUp), true);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "the options' volume setting of ramp 1 is 16, beyond the table of 16 steps");
}

TEST_F(RaceProof, TheAutodrivenDefaultRaceRunsTwiceToTheSameHashes) {
    const test::RaceTicks first = defaultRace(true, kProofTicks);
    const test::RaceTicks second = defaultRace(true, kProofTicks);
    EXPECT_EQ(first.endKind, 0) << first.text;
    EXPECT_EQ(first.ticks, kProofTicks);
    ASSERT_TRUE(first.audioHash.has_value()) << "the race has its mixer";
    EXPECT_EQ(second.ticks, first.ticks);
    EXPECT_EQ(second.replayHash, first.replayHash);
    EXPECT_EQ(second.audioHash, first.audioHash);
    EXPECT_EQ(second.viewFactsHash, first.viewFactsHash);
    EXPECT_EQ(second.commandStreamHash, first.commandStreamHash);
    EXPECT_NE(first.commandStreamHash, core::kFnv1a64Basis) << "every tick's frame was built";
}

TEST_F(RaceProof, TheAutopilotDrivesThePlayersCar) {
    // The pack jostles a car left on the grid along too, so the idle car's
    // distance says little; its pedal says that nobody drives it.
    float idleAccelerator = -1.0f;
    float drivenAccelerator = -1.0f;
    const test::RaceTicks idle = defaultRace(false, kStartTicks, &idleAccelerator);
    const test::RaceTicks driven = defaultRace(true, kStartTicks, &drivenAccelerator);
    ASSERT_EQ(idle.ticks, kStartTicks) << idle.text;
    ASSERT_EQ(driven.ticks, kStartTicks) << driven.text;
    EXPECT_NE(driven.replayHash, idle.replayHash);
    EXPECT_EQ(idleAccelerator, 0.0f) << "the idle pads press nothing";
    EXPECT_EQ(drivenAccelerator, 1.0f) << "the autopilot drives at full throttle";
}

// Tick t of the scripted race: the first gamepad, the accelerator held,
// the stick pulsed left and right now and then, the brake now and then.
ControlState scriptedPad(std::uint64_t t) {
    ControlState c = ControlState::neutral();
    c.fields[38] = 1;
    c.fields[4] = 0xFF;
    const std::uint64_t phase = t % 180;
    if (phase >= 60 && phase < 72) c.fields[6] = 0x50;
    if (phase >= 120 && phase < 132) c.fields[6] = 0xB0;
    if (t % 400 >= 390) c.fields[5] = 0xC0;
    return c;
}

TEST_F(RaceProof, AScriptedPadRaceRecordedAndReadBackReplaysToTheSameHash) {
    // Recorded as a live race is: the stage's own ticks, its recorder first.
    RaceStage recorded(prepare(test::defaultDiscRaceSetUp(), false), false, nullptr, true);
    std::uint64_t ticks = 0;
    TickResult last;
    for (; ticks < kProofTicks; ++ticks) {
        last = recorded.tick(scriptedPad(ticks));
        if (last.kind != 0) break;
    }
    ASSERT_TRUE(last.kind == 0 || last.kind == 3) << "tick " << ticks << ": " << last.text;
    const std::uint64_t recordedHash = recorded.replayHash();
    const auto file = recorded.recording();
    ASSERT_TRUE(file.ok) << file.error;
    recorded.close();
    const std::uint64_t recordedAudio = recorded.mixer()->audioHash();

    const std::filesystem::path path = dir_->path() / "scripted.vrpl";
    ASSERT_TRUE(core::writeBytesAtomically(path.string(), file.value).ok);
    auto setUp = loadPadDriverReplay(path.string(), 0, std::nullopt);
    ASSERT_TRUE(setUp.ok) << setUp.error;
    EXPECT_EQ(setUp.value.tickCount, ticks);

    RaceStage played(prepare(std::move(setUp.value), false), false);
    const test::RaceTicks replay = test::stepRace(played, ticks);
    played.close();
    std::printf("the scripted race played back: %llu ticks, replay hash %s\n",
                static_cast<unsigned long long>(replay.ticks), core::hex16(replay.replayHash).c_str());
    EXPECT_EQ(replay.ticks, ticks) << replay.text;
    EXPECT_EQ(replay.replayHash, recordedHash);
    EXPECT_EQ(replay.audioHash, recordedAudio);
}

} // namespace
} // namespace varnel::host
