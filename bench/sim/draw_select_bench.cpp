// The draw select of a one-player race with 14 cars, all lit and the
// computer cars handed over, and one car's light look-up, beside an FNV-1a
// 64 pass over the 172,460 bytes of a race state in the same run. Goals: the
// select at most a quarter of the pass, the light look-up 1/200 of it, and
// no allocation per call (the counting allocator's calls, per iteration).

#include "counting_allocator.hpp"
#include "sim/view/draw_select.hpp"
#include "sim/view/light_lookups.hpp"
#include "support/sim_builders.hpp"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <memory>

namespace {

using namespace varnel;

// A fixed scene whose values vary by car index, so that the cars differ in place and light. It is
// built once per benchmark, outside the timed loop.
struct SelectScene {
    std::unique_ptr<sim::SimData> data = testsupport::makeSimData({.nodes = 160});
    std::unique_ptr<sim::RaceState> state = sim::makeRaceState();
    sim::ViewData view = testsupport::makeCourseViewData();
    sim::CarDrawFrames frames;
    sim::ViewCamera camera;
    sim::DrawSelect select;

    SelectScene() {
        auto& hub = state->hub;
        hub[sim::hub::phase] = 3;
        hub[sim::hub::playerCount] = 1;
        hub[sim::hub::playerCars] = 1;
        hub[sim::hub::computerCount] = 13;
        hub[sim::hub::carCount] = 14;
        // Car numbers start at 1, while state->cars is indexed from 0. Car 1 is the player's, the
        // computer cars are 2 to 14, and the race list below holds 1 to 14.
        for (std::uint32_t k = 0; k < 13; ++k) hub[sim::hub::computerCars + k] = 2 + k;
        for (std::uint32_t k = 0; k < 14; ++k) hub[sim::hub::raceCars + k] = 1 + k;
        const std::array<float, 6> bounds{-1.0f, 1.0f, -0.5f, 0.5f, -2.0f, 2.0f};
        for (std::size_t i = 0; i < 14; ++i) {
            // The words hold the bits of a float. A plain conversion would turn 0.5 into 0 and is
            // undefined for the negative bounds.
            for (std::size_t k = 0; k < 6; ++k) data->carBodies[i].words[k] = std::bit_cast<std::uint32_t>(bounds[k]);
            sim::CarRecord& car = state->cars[i];
            const auto f = static_cast<float>(i);
            // Nodes run from 20 to 59 (20 + 3 * 13), well inside the 160 nodes of the course. The
            // fraction reaches 0.65 and the lateral ratio goes from -0.6 to 0.57.
            car.node = 20 + 3 * static_cast<std::int32_t>(i);
            car.segmentFraction = 0.1f * f / 2.0f;
            car.lateralRatio = -0.6f + 0.09f * f;
            car.scaledPosition = {30.0f * f - 200.0f, 0.0f, 60.0f + 40.0f * f, 1.0f};
            // No rotation, with the car's place in the last row. It repeats scaledPosition, so a
            // change to one must be made through the other: car 13 is at x 190, z 580 in both.
            frames.cars[i].body = {
                1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, car.scaledPosition[0], 0.0f, car.scaledPosition[2], 1};
        }
        camera.placed = 1;
        camera.projection = 512.0f;
        camera.factor = 1.0f;
        camera.viewScale = 1000.0f;
        camera.direction = {0.0f, 0.4f, 0.0f, 0.0f};
        // The identity matrix, so it leaves positions as they are.
        camera.viewMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    }
};

// Call it after the timed loop, when the iteration count is final, with a count read just before
// the loop.
void countAllocations(benchmark::State& run, std::uint64_t before) {
    run.counters["allocationsPerCall"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(run.iterations());
}

void BM_SelectView14(benchmark::State& run) {
    SelectScene scene;
    // An untimed first call, so that anything it sets up once in the select is left out of the
    // count.
    sim::selectView(scene.select, *scene.state, *scene.data, scene.frames, scene.view, scene.camera, 0);
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : run) {
        sim::selectView(scene.select, *scene.state, *scene.data, scene.frames, scene.view, scene.camera, 0);
        benchmark::DoNotOptimize(scene.select);
    }
    countAllocations(run, before);
}

void BM_LightTable(benchmark::State& run) {
    const sim::ViewData view = testsupport::makeCourseViewData();
    std::uint32_t node = 0;
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : run) {
        benchmark::DoNotOptimize(sim::lightTable(view.drawData.light, node, 0.3f, 0.6f));
        // Steps through nodes 0 to 159 and then back to 0, so that the look-ups do not keep
        // hitting one entry.
        node = node == 159 ? 0 : node + 1;
    }
    countAllocations(run, before);
}

// The yardstick for the two above, hashing the state of the same scene.
void BM_RaceStateHashPass(benchmark::State& run) {
    SelectScene scene;
    for (auto _ : run) benchmark::DoNotOptimize(sim::raceStateHash(*scene.state));
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * sizeof(sim::RaceState)));
}

BENCHMARK(BM_SelectView14)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaceStateHashPass)->Unit(benchmark::kMicrosecond);

} // namespace
