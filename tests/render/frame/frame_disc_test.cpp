// The synthetic disc's two races through the scene drawer: every frame of
// the first 600 ticks (the intro, the countdown and the start) is drawn from
// the race's own scene and HUD art with no refusal, the streams' digest is
// the same on a second run, and once the HUD has come in and grown to its
// size no picture allocates, whatever part of the course comes into view.
#include "render/frame/scene_drawer.hpp"

#include "core/hash.hpp"
#include "host/race/setup/race_set_up.hpp"
#include "load/run_assembly.hpp"
#include "support/allocation_count.hpp"
#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace varnel::render {
namespace {

struct RaceRun {
    std::uint64_t streams = core::kFnv1a64Basis;
    std::uint32_t drawn = 0;
    std::uint32_t skipped = 0;
    std::uint32_t noProjection = 0;
    std::uint64_t allocations = 0; // by the drawer, from kSteadyTick on
};

// The intro's cameras are done and the countdown's HUD has grown to its
// size by this tick.
constexpr std::uint64_t kSteadyTick = 200;

RaceRun runRace(const std::filesystem::path& disc, const host::RaceSetUp& setUp, std::uint64_t ticks) {
    RaceRun run;
    load::DiscSteps steps;
    auto game = steps.open(disc);
    EXPECT_TRUE(game.ok) << game.error;
    if (!game.ok) return run;
    auto data = steps.raceData(*game.value, setUp.start);
    EXPECT_TRUE(data.ok) << data.error;
    if (!data.ok) return run;
    auto view = steps.rendererAssets(*game.value, setUp.start, data.value.lineUp, 2);
    EXPECT_TRUE(view.ok) << view.error;
    const auto hud = host::chooseRaceHud(setUp);
    EXPECT_TRUE(hud.ok) << hud.error;
    if (!view.ok || !hud.ok) return run;
    auto art = steps.hudArt(*game.value, setUp.start, static_cast<int>(hud.value.kind));
    EXPECT_TRUE(art.ok) << art.error;
    if (!art.ok) return run;
    Settings settings;
    settings.width = 1280;
    settings.height = 720;
    auto drawer = makeSceneDrawer(view.value, std::move(art.value), settings, 0, false, nullptr);
    EXPECT_TRUE(drawer.ok) << drawer.error;
    if (!drawer.ok) return run;

    auto prepared = test::prepareDiscRace(disc, setUp, false);
    EXPECT_TRUE(prepared.ok) << prepared.error;
    if (!prepared.ok) return run;
    host::RaceStage stage(std::move(prepared.value), false);
    auto previous = std::make_unique<sim::FrameFacts>();
    bool first = true;
    for (std::uint64_t tick = 0; tick < ticks; ++tick) {
        const host::TickResult result = stage.tick(std::nullopt);
        EXPECT_EQ(result.kind, 0) << "tick " << tick << ": " << result.text;
        if (result.kind != 0) break;
        const sim::FrameFacts& frame = stage.session().currentFrame();
        varnel::test::gAllocations = 0;
        varnel::test::countAllocations(tick >= kSteadyTick);
        auto drawn = drawer.value->drawFrame(first ? frame : *previous, frame, 1.0f);
        varnel::test::countAllocations(false);
        run.allocations += varnel::test::takeAllocations();
        // The synthetic disc's intro camera gives a near plane (its zoom
        // factor) beyond its far plane (camera constant 9): the drawer
        // refuses those frames, and must refuse nothing else.
        const sim::CameraFacts& camera = frame.views[0].camera;
        if (!drawn.ok && camera.factor >= camera.viewScale) {
            EXPECT_EQ(drawn.error, "frame " + std::to_string(drawer.value->frameNumber) +
                                       ": the camera has no projection (planes or field of view out of range)");
            ++run.noProjection;
        } else {
            EXPECT_TRUE(drawn.ok) << "tick " << tick << ": " << drawn.error;
            if (!drawn.ok) break;
        }
        for (std::uint32_t v = 0; v < drawn.value.count; ++v) {
            const std::uint64_t h = hashCommandStream(*drawn.value.streams[v]);
            run.streams = core::fnv1a64(&h, sizeof h, run.streams);
            ++run.drawn;
        }
        *previous = frame;
        first = false;
    }
    run.skipped = drawer.value->skippedViews;
    stage.close();
    return run;
}

TEST(FrameOnTheDisc, BothRacesDrawTheirFirst600Ticks) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    const auto disc = dir.path() / "disc";
    const struct {
        const char* name;
        host::RaceSetUp setUp;
    } races[] = {{"the default race", host::defaultDiscRaceSetUp()}, {"the free run", host::freeRunDiscRaceSetUp()}};
    for (const auto& race : races) {
        SCOPED_TRACE(race.name);
        const RaceRun run = runRace(disc, race.setUp, 600);
        std::printf("%s: 600 ticks, %u streams built, %u views with no camera, %u frames of the intro's camera "
                    "with no projection; command stream hash %016llx\n",
                    race.name, run.drawn, run.skipped, run.noProjection, static_cast<unsigned long long>(run.streams));
        EXPECT_GT(run.drawn, 0u);
        EXPECT_GE(run.drawn + run.skipped + run.noProjection, 600u) << "a frame of two views builds two streams";
        EXPECT_EQ(run.allocations, 0u) << "allocations drawing ticks " << kSteadyTick << " to 599";
        const RaceRun again = runRace(disc, race.setUp, 600);
        EXPECT_EQ(again.streams, run.streams);
    }
}

} // namespace
} // namespace varnel::render
