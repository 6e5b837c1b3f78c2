// The demo race on the synthetic disc from its first tick: the camera of
// every tick is one of numbers. The first tick plays a record view's shot
// (the follow view holds the camera only from the next), so a shot of the
// disc with no real numbers (a roll of some thousand radians) gave that
// picture a matrix of infinities and the next picture's motion no numbers.
#include "host/race/demo_tick.hpp"
#include "host/race/race_stage.hpp"
#include "host/race/setup/race_openers.hpp"
#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace varnel::host {
namespace {

TEST(DemoCameraStart, EveryTickOfTheDiscsDemoHasACameraOfNumbers) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    const RaceOptions options = test::discRaceOptions(dir.path() / "disc", false);
    core::CounterClock clock;
    // The demo's rotation on the disc's one course, seeds of both parities.
    for (std::uint32_t seed : {186u, 187u}) {
        SCOPED_TRACE(seed);
        const std::array<std::uint32_t, 11> spec = {2, 0, 5, 12, seed, 149, 86, 0, 88, 0, 0};
        auto prepared = loadDemoRace(options, (dir.path() / "disc").string(), clock, spec, {13, 13, 13});
        ASSERT_TRUE(prepared.ok) << prepared.error;
        RaceSession& session = *prepared.value.session;
        for (std::uint32_t t = 0; t < 600; ++t) {
            const auto stepped = runDemoTick(session, nullptr, 0, t, false);
            ASSERT_TRUE(stepped.ok) << stepped.error;
            const sim::CameraFacts& c = session.currentFrame().views[0].camera;
            ASSERT_EQ(c.placeCount, 1u) << t;
            for (float lane : c.matrix) ASSERT_TRUE(std::isfinite(lane)) << "tick " << t;
            ASSERT_GT(c.fieldOfViewY, 0.0f) << t;
            ASSERT_LT(c.fieldOfViewY, 3.1415927f) << t;
            ASSERT_GT(c.fieldOfViewX, 0.0f) << t;
            ASSERT_LT(c.fieldOfViewX, 3.1415927f) << t;
            ASSERT_GT(c.factor, 0.0f) << t;
            // The camera's place (the matrix's last row) stays by the course.
            for (std::size_t axis = 12; axis < 15; ++axis) ASSERT_LT(std::fabs(c.matrix[axis]), 1.0e5f) << t;
        }
    }
}

} // namespace
} // namespace varnel::host
