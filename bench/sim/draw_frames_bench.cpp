/*
 * Times the building of one tick's frame facts for a heavily loaded race, beside a hash pass over
 * the same kind of race state as a yardstick. The FramesRace constructor does the filling once,
 * outside the timed loops, and build() then writes into the same FrameFacts again and again. Each
 * benchmark makes its own FramesRace, so neither sees changes made by the other. One build must
 * run before the allocation count is read, or first-use growth would be counted as a cost per
 * tick.
 */
#include "counting_allocator.hpp"
#include "sim/facts/car_draw_frames.hpp"
#include "sim/facts/draw_frames_build.hpp"
#include "sim/facts/view_snapshot.hpp"
#include "sim/state/race_state.hpp"
#include "support/sim_builders.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

using namespace varnel;

// The default race set up with its 14 cars, racing, both particle pools
// full, all 64 scenery slots in use and every status record in use; the
// first view's camera placed with every car handed over and lit, and the
// rear mirror on, so that a tick builds two views.
struct FramesRace {
    testsupport::TestRace race = testsupport::setUpTestRace(testsupport::defaultTestRaceConfig());
    std::unique_ptr<sim::RaceView> view;
    sim::ViewSnapshot snapshot;
    sim::Events events;
    std::unique_ptr<sim::FrameFacts> frame = std::make_unique<sim::FrameFacts>();

    FramesRace() {
        sim::RaceState& state = *race.state;
        state.hub[sim::hub::phase] = 3;
        testsupport::fillParticlePools(state);
        testsupport::fillStatusRecords(state);
        // A copy of the race's view, so the settings below do not touch race.view.
        view = std::make_unique<sim::RaceView>(race.view);
        view->rearMirror = 1;
        testsupport::fillScenerySlots(view->scenery);
        sim::buildCarDrawFrames(state, *race.data, 0, view->carDrawFrames);
        // Set after buildCarDrawFrames, which fills the same frames and could otherwise overwrite
        // the words. The cars get 0 to 13.
        for (std::uint32_t i = 0; i < 14; ++i) view->carDrawFrames.cars[i].drawWord = i;
        for (sim::ViewCamera* camera : {&view->first.camera, &view->second.camera}) {
            camera->placed = 1;
            camera->projection = 200.0f;
        }
        for (sim::DrawSelect* select : {&view->first.select, &view->second.select}) {
            select->placed = 1;
            select->viewCar = 0;
            select->handedOver.fill(1);
            select->lit.fill(1);
        }
        sim::ViewSnapshotSource source;
        source.drawnModels = race.config.carModels;
        source.projectionScale = 1.0f;
        source.drawData = &race.viewData.drawData;
        snapshot = sim::makeViewSnapshot(source);
        // Room made here is not paid for in the timed loop.
        events.leadIn.reserve(4);
    }

    void build() {
        // Gives each build a new serial, as if the cars' frames were fresh for a new tick.
        view->carDrawFrames.serial += 1;
        auto result = sim::buildDrawFrames(snapshot, *race.state, *view, events, *frame, false);
        // A failed build stops the run, so that its time is not reported as a valid result.
        if (!result.ok) throw std::runtime_error(result.error);
    }
};

void BM_BuildDrawFrames(benchmark::State& run) {
    FramesRace frames;
    frames.build(); // warm-up
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : run) {
        frames.build();
        benchmark::DoNotOptimize(frames.frame->views[1].camera);
    }
    run.counters["allocations_per_tick"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(run.iterations());
    // These three counters come from the last build and show how much work the time stands for.
    // Particles and objects are those of the first view only.
    run.counters["views"] = frames.frame->viewCount;
    run.counters["particles"] = frames.frame->views[0].particleCount;
    run.counters["objects"] = frames.frame->views[0].objectCount;
}

void BM_BuildDrawFramesStateFnv(benchmark::State& run) {
    FramesRace frames;
    for (auto _ : run) benchmark::DoNotOptimize(sim::raceStateHash(*frames.race.state));
    // Iterations times the size of the state, from which the library works out bytes per second.
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * sizeof(sim::RaceState)));
}

BENCHMARK(BM_BuildDrawFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildDrawFramesStateFnv)->Unit(benchmark::kMicrosecond);

} // namespace
