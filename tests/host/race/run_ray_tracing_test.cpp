// The run's ray-tracing step on the synthetic disc's course: a device
// without the reflections' kernels drops the ray-traced reflections with a
// note (a reproducible run refuses the drop) and keeps the shadows and the
// lighting; a device with every kernel keeps what was asked.
#include "host/race/run_ray_tracing.hpp"
#include "host/race/setup/race_set_up.hpp"

#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

TEST(RunRayTracing, ADeviceWithoutReflectionsDropsThemAndKeepsTheLighting) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    const struct {
        bool shadows, reflections, lighting, noReflections, reproducible;
        const char* failure; // empty: the step passes
        bool shadowsKept, reflectionsKept, lightingKept;
    } cases[] = {
        {true, false, false, true, true, "", true, false, false},
        {false, true, false, false, true, "", false, true, false},
        {false, false, true, false, true, "", true, false, true},
        {true, true, false, true, false, "", true, false, false},
        {false, false, true, true, false, "", true, false, true},
        {false, false, true, true, true, "", true, false, true},
        {false, true, true, true, false, "", true, false, true},
        {false, true, true, true, true,
         "ray-traced reflections are off: the CPU reference device traces the sun's shadows and the lighting only: "
         "--ray-shadows, --ray-reflections and --rt-lighting are not dropped in a run that must be reproducible",
         false, false, false},
        {false, true, false, true, true,
         "ray-traced reflections are off: the CPU reference device traces the sun's shadows and the lighting only: "
         "--ray-shadows, --ray-reflections and --rt-lighting are not dropped in a run that must be reproducible",
         false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shadows << c.reflections << c.lighting << c.noReflections
                                        << c.reproducible);
        RaceOptions options = test::discRaceOptions(dir.path() / "disc", true);
        options.rayShadows = c.shadows;
        options.rayReflections = c.reflections;
        options.rtLighting = c.lighting;
        core::CounterClock clock;
        auto prepared = prepareRace(test::defaultDiscRaceSetUp(), options, (dir.path() / "disc").string(), clock,
                                    RaceKind::played, {});
        ASSERT_TRUE(prepared.ok) << prepared.error;
        ASSERT_NE(prepared.value.drawer, nullptr);
        const auto world = live::setUpRayTracing(*prepared.value.drawer, true, c.reproducible, live::TextureEncoding{},
                                                 c.noReflections);
        if (c.failure[0] != 0) {
            ASSERT_FALSE(world.ok);
            EXPECT_EQ(world.error, c.failure);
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
