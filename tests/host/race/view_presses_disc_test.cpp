// The synthetic disc's default race with the view button pressed every 60
// ticks after the flyover, under each camera setting: every view the race
// camera has draws through the race's first 780 ticks after the flyover (no
// tick is refused). The whole race runs so in the optimised builds' race-end check.
#include "host/race/race_stage.hpp"
#include "host/race/setup/race_set_up.hpp"
#include "sim/race/race_step.hpp"
#include "support/race_ticks.hpp"

#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::host {
namespace {

constexpr std::uint64_t kViewTicks = 1500;

TEST(ViewPresses, EveryViewOfTheDiscRaceDraws) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    std::vector<std::uint64_t> presses;
    for (std::uint64_t tick = 740; tick < kViewTicks; tick += 60) presses.push_back(tick);
    const struct {
        const char* name;
        bool cycle;
        bool extraChase;
    } cameras[] = {{"the view toggling the chase view", false, false},
                   {"the view stepping through all four modes", true, false},
                   {"the extra chase camera", false, true}};
    for (const auto& camera : cameras) {
        SCOPED_TRACE(camera.name);
        RaceOptions options = test::discRaceOptions(dir.path() / "disc", true);
        options.debugCameraCycle = camera.cycle;
        options.extraChaseCamera = camera.extraChase;
        core::CounterClock clock;
        auto prepared = prepareRace(withRacePresses(test::defaultDiscRaceSetUp(), presses), options,
                                    (dir.path() / "disc").string(), clock, RaceKind::played, {});
        ASSERT_TRUE(prepared.ok) << prepared.error;
        RaceStage stage(std::move(prepared.value), false);
        const test::RaceTicks run = test::stepRace(stage, kViewTicks);
        stage.close();
        EXPECT_EQ(run.endKind, 0) << run.text;
        EXPECT_EQ(run.ticks, kViewTicks) << run.text;
    }
}

// The flyover's length the press checks warn by is the one the race runs:
// on the synthetic disc (intro shots ending at tick 120) a press before its
// last tick changes nothing, a press at it changes the view.
TEST(ViewPresses, TheFlyoverEndsWhereThePressChecksSay) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    const RaceOptions options = test::discRaceOptions(dir.path() / "disc", true);
    const auto viewsAfter = [&](std::vector<std::uint64_t> presses, std::uint64_t& flyover) {
        core::CounterClock clock;
        auto prepared = prepareRace(withRacePresses(test::defaultDiscRaceSetUp(), std::move(presses)), options,
                                    (dir.path() / "disc").string(), clock, RaceKind::played, {});
        EXPECT_TRUE(prepared.ok) << prepared.error;
        if (!prepared.ok) return std::uint64_t{0};
        flyover = sim::flyoverTicks(prepared.value.session->simData().introShotsEnd);
        RaceStage stage(std::move(prepared.value), false);
        const test::RaceTicks run = test::stepRace(stage, 200);
        stage.close();
        EXPECT_EQ(run.ticks, 200u) << run.text;
        return run.viewFactsHash;
    };
    std::uint64_t flyover = 0;
    const std::uint64_t unpressed = viewsAfter({}, flyover);
    ASSERT_EQ(flyover, 121u);
    std::uint64_t unused = 0;
    EXPECT_EQ(viewsAfter({flyover - 1}, unused), unpressed);
    EXPECT_NE(viewsAfter({flyover}, unused), unpressed);
}

} // namespace
} // namespace varnel::host
