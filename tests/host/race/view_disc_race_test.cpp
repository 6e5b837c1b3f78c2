// Both synthetic races of the disc, assembled from the folder mkdisc writes
// and made into sessions, stepped 600 ticks with idle pads, twice: the same
// tick hashes and the same view side (each tick's frame facts and view
// record) both times. The default race runs once more with its rear mirror.
#include "core/clock.hpp"
#include "core/hash.hpp"
#include "host/race/pad_words.hpp"
#include "host/race/setup/race_start_words.hpp"
#include "host/race/setup/session_opening.hpp"
#include "sim/state/race_state.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace varnel::host {
namespace {

constexpr std::uint32_t kTicks = 600;
constexpr std::uint32_t kRacingPhase = 3;

// The default race's words, and the free run's: mode 3, one car.
RaceStart freeRun() {
    RaceStart words = defaultRaceConfig();
    words.selection.mode = 3;
    words.config.mode = 3;
    words.selection.carCount = 1;
    words.config.carCount = 1;
    words.selection.computerCars = 0;
    return words;
}

struct RunHashes {
    std::uint64_t replay = core::kFnv1a64Basis; // the ticks' state and events hashes
    std::uint64_t view = core::kFnv1a64Basis;   // the ticks' frame facts and view records
    std::int64_t racingAt = -1;                 // the first tick that ends in the racing phase
    std::uint32_t mirrorFrames = 0;             // frames with the rear mirror's view
    std::string failure;
};

class ViewDiscRace : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::writeDemoDisc(dir / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    }

    RunHashes run(const RaceStart& words, std::uint8_t rearMirror) {
        RunHashes out;
        RaceSetUp setUp = newRaceSetUp();
        setUp.start = words;
        setUp.controls = defaultControls();
        core::CounterClock clock;
        auto race =
            load::assembleRace(dir / "disc", setUp.start, 0, 2, clock, load::AssembleOptions{false, false, true, {}});
        if (!race.ok) {
            out.failure = "assembly: " + race.error;
            return out;
        }
        auto opened = openRaceSession(setUp, 0, HudChoice{}, race.value, {0, rearMirror});
        if (!opened.ok) {
            out.failure = "session: " + opened.error;
            return out;
        }
        RaceSession& session = *opened.value;
        for (std::uint32_t tick = 0; tick < kTicks; ++tick) {
            const auto stepped =
                session.step(sim::TickInput::make(setUp.start.frameWordStart, neutralPads(false), tick));
            if (!stepped.ok) {
                out.failure = "tick " + std::to_string(tick) + ": " + stepped.error;
                return out;
            }
            const TickHashes hashes = session.tickHashes();
            out.replay = core::fnv1a64(&hashes.stateHash, sizeof hashes.stateHash, out.replay);
            out.replay = core::fnv1a64(&hashes.eventsHash, sizeof hashes.eventsHash, out.replay);
            out.view = core::fnv1a64(&session.currentFrame(), sizeof(sim::FrameFacts), out.view);
            out.view = core::fnv1a64(&session.view(), sizeof(sim::RaceView), out.view);
            const sim::FrameFacts& frame = session.currentFrame();
            if (frame.viewCount == 2 && frame.views[1].mirror != 0) ++out.mirrorFrames;
            if (out.racingAt < 0 && session.state().hub[sim::hub::phase] == kRacingPhase) out.racingAt = tick;
        }
        return out;
    }

    test::TempDir dir;
};

TEST_F(ViewDiscRace, BothRacesStepTheSameTwiceAndTheDefaultRaceIsRacingBeforeTick400) {
    const struct {
        const char* name;
        RaceStart words;
        std::uint8_t rearMirror;
    } races[] = {{"the default race", defaultRaceConfig(), 0},
                 {"the default race with its rear mirror", defaultRaceConfig(), 1},
                 {"the free run", freeRun(), 0}};
    for (const auto& race : races) {
        const RunHashes first = run(race.words, race.rearMirror);
        const RunHashes second = run(race.words, race.rearMirror);
        EXPECT_EQ(first.failure, "") << race.name;
        EXPECT_EQ(second.failure, "") << race.name;
        if (!first.failure.empty() || !second.failure.empty()) continue;
        EXPECT_EQ(first.replay, second.replay) << race.name;
        EXPECT_EQ(first.view, second.view) << race.name;
        EXPECT_NE(first.view, core::kFnv1a64Basis) << race.name;
        EXPECT_EQ(first.mirrorFrames > 0, race.rearMirror != 0) << race.name;
        if (race.words.selection.mode == 0) {
            EXPECT_GE(first.racingAt, 0) << race.name;
            EXPECT_LT(first.racingAt, 400) << race.name;
        }
    }
}

// The default race finished at once with the developer's key after tick
// 400, run to its end, then replayed for 300 ticks.
TEST_F(ViewDiscRace, TheDefaultRaceFinishedAtOnceReplaysThroughTheDemoCamera) {
    RaceSetUp setUp = newRaceSetUp();
    setUp.start = defaultRaceConfig();
    setUp.controls = defaultControls();
    core::CounterClock clock;
    auto race =
        load::assembleRace(dir / "disc", setUp.start, 0, 2, clock, load::AssembleOptions{false, false, true, {}});
    ASSERT_TRUE(race.ok) << race.error;
    auto opened = openRaceSession(setUp, 0, HudChoice{}, race.value, {});
    ASSERT_TRUE(opened.ok) << opened.error;
    RaceSession& session = *opened.value;
    std::uint32_t tick = 0;
    auto input = [&] { return sim::TickInput::make(setUp.start.frameWordStart, neutralPads(false), tick++); };
    while (tick < 400) ASSERT_TRUE(session.step(input()).ok) << session.endText();
    const auto won = session.endAsWin();
    ASSERT_FALSE(won.has_value()) << *won;
    while (session.state().endFlag == 0 && tick < 6000) ASSERT_TRUE(session.step(input()).ok) << session.endText();
    ASSERT_NE(session.state().endFlag, 0) << "tick " << tick;
    auto started = session.startReplay(input(), 0);
    ASSERT_TRUE(started.ok) << started.error;
    // The replay's camera follows the race's first place with the first pad;
    // its frames show no HUD.
    for (int t = 0; t < 300; ++t) {
        ASSERT_NE(session.replayRun().playing, 0) << "replay tick " << t;
        auto stepped = session.stepReplay(input());
        ASSERT_TRUE(stepped.ok) << stepped.error;
        const sim::RaceView& view = session.view();
        ASSERT_EQ(view.first.select.viewCar, static_cast<std::int32_t>(session.state().hub[sim::hub::raceCars]) - 1);
        ASSERT_EQ(session.currentFrame().views[0].hud.shown, 0);
    }
    EXPECT_NE(session.view().first.camera.viewMatrix, sim::Mat4{});
    EXPECT_EQ(session.state().viewNodes[0].active, 1);
}

} // namespace
} // namespace varnel::host
