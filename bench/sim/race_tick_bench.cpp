// The whole race's tick: the builders' 14-car default race (13 computer
// cars, the autopilot driving the player's car) stepped tick by tick as the
// race session steps it: the simulation's tick, the tick's frame facts, then
// both tick hashes (the race state's and the tick's events'). Each part is
// timed on its own, so the run reports their shares of the tick beside the
// ticks per second, the allocations per tick after warm-up and the tick's
// time against an FNV-1a pass over the 172,460 bytes of the race state
// measured in the same run. Goal: a tick at most twice the pass, and no
// allocation.

#include "core/clock.hpp"
#include "core/hash.hpp"
#include "counting_allocator.hpp"
#include "sim/draw_frames_build.hpp"
#include "sim/race_state.hpp"
#include "sim/race_tick.hpp"
#include "sim/view_snapshot.hpp"
#include "support/sim_builders.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace varnel;

constexpr std::uint32_t kWarmUpTicks = 600;

struct WholeRace {
    testsupport::TestRace race = testsupport::setUpTestRace(testsupport::defaultTestRaceConfig());
    sim::ViewSnapshot snapshot;
    std::unique_ptr<sim::FrameFacts> frame = std::make_unique<sim::FrameFacts>();
    std::uint64_t hash = core::kFnv1a64Basis;

    WholeRace() {
        // The pad source reads the autopilot byte each tick, as --autodrive sets it.
        race.data->autopilot = 1;
        // The builders' race has no camera path: its intro is ended at once,
        // as the flyover's last shot ends it, so the race starts.
        race.state->hub[sim::stepword::askedPhase] = 1;
        race.state->hub[sim::hub::phaseTicks] = 180;
        race.state->hub[sim::stepword::timer] = 30;
        const sim::RaceConfig& config = race.config;
        sim::ViewSnapshotSource source;
        source.drawnModels = config.carModels;
        source.raceWord = config.viewGeneration;
        source.projectionScale = race.viewData.projectionScale;
        source.drawData = &race.viewData.drawData;
        snapshot = sim::makeViewSnapshot(source);
    }

    // One tick, its parts' nanoseconds added to `parts`.
    void tick(std::array<std::int64_t, 3>& parts) {
        const std::int64_t t0 = core::steadyNanoseconds();
        race.events.clear();
        const sim::TickInput input = sim::TickInput::make(0, sim::PadPair{}, race.ticks);
        sim::tickRace(*race.state, *race.data, race.viewData, race.view, race.controls, input, race.events);
        const std::int64_t t1 = core::steadyNanoseconds();
        const auto built = sim::buildDrawFrames(snapshot, *race.state, race.view, race.events, *frame, false);
        if (!built.ok) throw std::runtime_error("tick " + std::to_string(race.ticks) + ": " + built.error);
        const std::int64_t t2 = core::steadyNanoseconds();
        const std::uint64_t words[2] = {sim::raceStateHash(*race.state), sim::Events::hash(race.events)};
        hash = core::fnv1a64(reinterpret_cast<const std::uint8_t*>(words), sizeof(words), hash);
        const std::int64_t t3 = core::steadyNanoseconds();
        parts[0] += t1 - t0;
        parts[1] += t2 - t1;
        parts[2] += t3 - t2;
        ++race.ticks;
    }
};

// The median of a few timed FNV-1a passes over the race state.
double fnvPassNanoseconds(const sim::RaceState& state) {
    std::vector<std::int64_t> times;
    for (int i = 0; i < 31; ++i) {
        const std::int64_t start = core::steadyNanoseconds();
        benchmark::DoNotOptimize(sim::raceStateHash(state));
        times.push_back(core::steadyNanoseconds() - start);
    }
    std::nth_element(times.begin(), times.begin() + 15, times.end());
    return static_cast<double>(times[15]);
}

void BM_WholeRaceTick(benchmark::State& run) {
    WholeRace whole;
    std::array<std::int64_t, 3> parts{};
    for (std::uint32_t k = 0; k < kWarmUpTicks; ++k) whole.tick(parts);
    parts = {};
    const double fnv = fnvPassNanoseconds(*whole.race.state);
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : run) whole.tick(parts);
    const auto ticks = static_cast<double>(run.iterations());
    const double total = static_cast<double>(parts[0] + parts[1] + parts[2]);
    run.counters["allocations_per_tick"] = static_cast<double>(bench::allocationCount() - before) / ticks;
    run.counters["simulation_share"] = static_cast<double>(parts[0]) / total;
    run.counters["facts_share"] = static_cast<double>(parts[1]) / total;
    run.counters["hashes_share"] = static_cast<double>(parts[2]) / total;
    run.counters["fnv_pass_us"] = fnv / 1e3;
    run.counters["tick_over_fnv"] = total / ticks / fnv;
    run.counters["phase"] = static_cast<double>(whole.race.state->hub[sim::hub::phase]);
    run.counters["player_node"] = static_cast<double>(whole.race.state->cars[0].node);
    run.counters["player_lap"] = static_cast<double>(whole.race.state->cars[0].lapCount);
    run.SetItemsProcessed(run.iterations());
    benchmark::DoNotOptimize(whole.hash);
}

BENCHMARK(BM_WholeRaceTick)->Unit(benchmark::kMicrosecond);

} // namespace
