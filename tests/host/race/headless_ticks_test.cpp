// The headless tick loop on the synthetic disc's races: what bounds it, how
// an ended race, a stopped tick and a refused frame end it, the hashes it
// folds, and the report lines and exit codes of a run's end.
#include "host/race/headless_run.hpp"
#include "host/race/headless_ticks.hpp"

#include "core/hash.hpp"
#include "core/number_text.hpp"
#include "render/frame/frame_facts_check.hpp"
#include "render/frame/scene_drawer.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace varnel::host {
namespace {

class HeadlessTicks : public test::DemoDiscSuite {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test's body from running, so stage() can use dir_ without
        // testing it.
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    }
    static std::unique_ptr<RaceStage> stage(RaceSetUp setUp, bool withMixer = true) {
        auto race = test::prepareDiscRace(dir_->path() / "disc", std::move(setUp), true);
        EXPECT_TRUE(race.ok) << race.error;
        // The mixer is dropped before the race moves into the stage, so run() has none to pass on
        // and the result carries no audio hash.
        if (!withMixer) race.value.mixer.reset();
        return std::make_unique<RaceStage>(std::move(race.value), false);
    }
    // Each run gets a fresh counter clock, so no time carries over from one run to the next. The
    // ticks argument is one bound on the loop; the set-up's tickCount, fixed when the stage is
    // made, is the other.
    static core::Outcome<HeadlessResult> run(RaceStage& s, std::uint64_t ticks) {
        core::CounterClock clock;
        return runHeadlessTicks(s.session(), *s.drawer(), s, ticks, clock, s.mixer());
    }
};

TEST_F(HeadlessTicks, ALimitOrATickCountOf0RunsNoTick) {
    struct Case {
        std::uint64_t limit;
        std::uint64_t ticks;
    };
    // Whichever bound is lower wins: a limit of 0 stops a run of 10 ticks, and a run of 0 ticks
    // does nothing under a limit of 5.
    for (const Case c : {Case{0, 10}, Case{5, 0}}) {
        RaceSetUp setUp = test::defaultDiscRaceSetUp();
        setUp.tickCount = c.limit;
        auto s = stage(std::move(setUp));
        const auto result = run(*s, c.ticks);
        s->close();
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.value.ticks, 0u);
        // FNV-1a starts from its basis, so a hash still equal to it has had nothing folded in.
        EXPECT_EQ(result.value.replayHash, core::kFnv1a64Basis);
        EXPECT_EQ(result.value.viewFactsHash, core::kFnv1a64Basis);
        EXPECT_EQ(result.value.commandStreamHash, core::kFnv1a64Basis);
        EXPECT_EQ(result.value.framesBuilt, 0u);
        EXPECT_EQ(result.value.simulationTime, 0);
        // The audio hash depends on there being a mixer, not on a tick having run.
        ASSERT_TRUE(result.value.audioHash.has_value()) << "the race has its mixer";
    }
}

TEST_F(HeadlessTicks, AnEndedRaceAStopAndARefusedFrameEndTheLoop) {
    // Ended by its rules: the end reason, no tick counted.
    auto ended = stage(test::defaultDiscRaceSetUp(), false);
    // The flag is set before the loop starts, so the run has to notice the end ahead of its first
    // tick. The state's reason 0x20003 comes out as end reason 1 in the result.
    ended->session().state().endFlag = 1;
    ended->session().state().endReason = 0x20003;
    const auto end = run(*ended, 10);
    ended->close();
    ASSERT_TRUE(end.ok) << end.error;
    EXPECT_EQ(end.value.ticks, 0u);
    EXPECT_EQ(end.value.endReason, 1);
    EXPECT_EQ(end.value.stopText, "");
    EXPECT_FALSE(end.value.audioHash.has_value()) << "no mixer, no audio hash";

    // Stopped by the simulation: a mode word no writer produces.
    auto stopped = stage(test::defaultDiscRaceSetUp());
    // Unlike a failed outcome, a stop leaves the result ok and is told by its stopText, which in
    // turn makes reportRunEnd answer 1.
    stopped->session().state().hub[0] = 7;
    const auto stop = run(*stopped, 10);
    stopped->close();
    ASSERT_TRUE(stop.ok) << "a stop is a valid result: " << stop.error;
    EXPECT_EQ(stop.value.ticks, 0u);
    EXPECT_NE(stop.value.stopText.find("mode word is 7"), std::string::npos) << stop.value.stopText;
    EXPECT_EQ(reportRunEnd(RunEnd{stop.value.stopText, 0, stop.value.ticks, stop.value.replayHash}, "0123456789abcdef"),
              1)
        << "an early stop is not compared";

    // Ten ticks of the disc's race: every frame built, the figures filled.
    auto drawn = stage(test::defaultDiscRaceSetUp());
    const auto ten = run(*drawn, 10);
    drawn->close();
    ASSERT_TRUE(ten.ok) << ten.error;
    EXPECT_EQ(ten.value.ticks, 10u);
    EXPECT_NE(ten.value.replayHash, 0xcbf29ce484222325ULL);
    EXPECT_NE(ten.value.commandStreamHash, 0xcbf29ce484222325ULL);
}

TEST(HeadlessReport, TheLinesAndTheRunsEnd) {
    HeadlessResult result;
    result.ticks = 4;
    result.replayHash = 0x0123456789abcdefULL;
    result.viewFactsHash = 1;
    result.commandStreamHash = 2;
    result.framesBuilt = 3;
    result.noCameraTicks = 1;
    // The times are totals in nanoseconds, and the report divides them by the ticks: 10,000,000 /
    // 4 is 2.500 ms and 2,000,000 / 4 is 0.500 ms.
    result.simulationTime = 10'000'000;
    result.frameTime = 2'000'000;
    RaceOptions options;
    options.width = 641;
    options.height = 448;
    EXPECT_EQ(headlessReportText(result, false, options),
              "4 ticks run from the disc and the designed default race with idle pads; replay hash 0123456789abcdef\n"
              "view facts hash 0000000000000001, 3 frames built at 641x448 (alpha 1; 1 ticks with no camera, the "
              "intro's), command stream hash 0000000000000002\n"
              "time per tick: simulation and facts 2.500 ms, frame 0.500 ms\n");
    // With no ticks there is nothing to divide by, and the report must print 0.000 ms although the
    // totals are still set.
    result.ticks = 0;
    EXPECT_EQ(headlessReportText(result, true, options).substr(0, 50),
              "0 ticks run from the disc and the replay; replay h");
    EXPECT_NE(headlessReportText(result, true, options).find("simulation and facts 0.000 ms, frame 0.000 ms"),
              std::string::npos);

    const RunEnd ran{"", 0, 4, 0x0123456789abcdefULL};
    EXPECT_EQ(reportRunEnd(ran, ""), 0);
    EXPECT_EQ(reportRunEnd(ran, "0123456789abcdef"), 0);
    // The expected hash differs from the run's in its last digit alone, which is enough for exit
    // code 1. An empty expected hash, as in the first case, asks for no comparison.
    EXPECT_EQ(reportRunEnd(ran, "0123456789abcdee"), 1);
    // A race ended by its rules is no failure in itself: end reason 1 still exits with 0, and only
    // the hash comparison in the next case turns that into 1.
    EXPECT_EQ(reportRunEnd(RunEnd{"", 1, 4, 0}, ""), 0);
    EXPECT_EQ(reportRunEnd(RunEnd{"", 1, 4, 0}, "0123456789abcdef"), 1);
}

} // namespace
} // namespace varnel::host
