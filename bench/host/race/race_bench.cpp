// The 14-car race of the test builders stepped by stepAndMix (simulation,
// frame facts, both tick hashes folded), beside an FNV-1a 64 pass over the
// 172,460 bytes of a race state in the same run. The goal is a tick of at
// most twice the pass. Also counts allocations per tick after warm-up.

#include "core/hash.hpp"
#include "counting_allocator.hpp"
#include "host/race/race_setups.hpp"
#include "host/race/race_stage.hpp"
#include "support/sim_builders.hpp"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace varnel;

host::PreparedRace preparedRace() {
    host::PreparedRace race;
    race.setUp.start = host::defaultRaceConfig();
    race.setUp.controls = host::defaultControls();
    auto data = testsupport::makeSimData();
    auto made = host::makeRaceSession(testsupport::defaultTestRaceConfig(), data, testsupport::makeViewData());
    if (!made.ok) throw std::runtime_error(made.error);
    race.session = std::move(made.value);
    return race;
}

void raceTick(benchmark::State& state) {
    host::RaceStage stage(preparedRace(), false);
    std::uint64_t hash = core::kFnv1a64Basis;
    std::uint64_t tick = 0;
    for (; tick < 60; ++tick) host::stepAndMix(stage.session(), stage, tick, hash, std::nullopt, nullptr);
    const std::uint64_t allocationsBefore = bench::allocationCount();
    std::uint64_t measured = 0;
    for (auto _ : state) {
        const auto result = host::stepAndMix(stage.session(), stage, tick++, hash, std::nullopt, nullptr);
        benchmark::DoNotOptimize(result.kind);
        ++measured;
    }
    benchmark::DoNotOptimize(hash);
    state.counters["allocationsPerTick"] = static_cast<double>(bench::allocationCount() - allocationsBefore) /
                                           static_cast<double>(measured == 0 ? 1 : measured);
    state.SetItemsProcessed(static_cast<std::int64_t>(measured));
    stage.close();
}
BENCHMARK(raceTick);

void stateFnv(benchmark::State& state) {
    const auto race = sim::makeRaceState();
    for (auto _ : state) benchmark::DoNotOptimize(sim::raceStateHash(*race));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof(sim::RaceState)));
}
BENCHMARK(stateFnv);

} // namespace
