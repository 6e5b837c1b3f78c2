// The run's ray-tracing step on the synthetic disc's course: a device with
// ray queries keeps every ray-traced feature asked for, the reflections too,
// in a run that must be reproducible as in one that need not; a device
// without them keeps none and says so, which a reproducible run refuses.
#include "host/race/run_ray_tracing.hpp"
#include "host/race/setup/race_set_up.hpp"

#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

TEST(RunRayTracing, ADeviceWithRayQueriesKeepsWhatWasAsked) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    const struct {
        bool shadows, reflections, lighting, rayQueries, reproducible;
        bool refused; // the step fails: the features were dropped in a reproducible run
        bool shadowsKept, reflectionsKept, lightingKept;
    } cases[] = {
        {true, false, false, true, true, false, true, false, false},
        {false, true, false, true, true, false, false, true, false},
        {false, false, true, true, true, false, true, false, true},
        {true, true, false, true, false, false, true, true, false},
        {false, true, true, true, true, false, true, true, true},
        {false, true, true, true, false, false, true, true, true},
        {false, true, false, false, false, false, false, false, false},
        {false, true, true, false, true, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shadows << c.reflections << c.lighting << c.rayQueries << c.reproducible);
        RaceOptions options = test::discRaceOptions(dir.path() / "disc", true);
        options.rayShadows = c.shadows;
        options.rayReflections = c.reflections;
        options.rtLighting = c.lighting;
        core::CounterClock clock;
        auto prepared = prepareRace(test::defaultDiscRaceSetUp(), options, (dir.path() / "disc").string(), clock,
                                    RaceKind::played, {});
        ASSERT_TRUE(prepared.ok) << prepared.error;
        ASSERT_NE(prepared.value.drawer, nullptr);
        const auto world =
            live::setUpRayTracing(*prepared.value.drawer, c.rayQueries, c.reproducible, live::TextureEncoding{});
        if (c.refused) {
            ASSERT_FALSE(world.ok);
            EXPECT_EQ(world.error, "lighting is game: the adapter has no ray queries (DXR 1.1), so the ray-traced "
                                   "lighting is off: --ray-shadows, --ray-reflections and --rt-lighting are not "
                                   "dropped in a run that must be reproducible");
            continue;
        }
        ASSERT_TRUE(world.ok) << world.error;
        EXPECT_EQ(world.value.present, c.shadowsKept || c.reflectionsKept || c.lightingKept);
        EXPECT_EQ(world.value.flags.shadows, c.shadowsKept);
        EXPECT_EQ(world.value.flags.reflections, c.reflectionsKept);
        EXPECT_EQ(world.value.flags.lighting, c.lightingKept);
    }
}

} // namespace
} // namespace varnel::host
