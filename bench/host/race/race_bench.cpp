// The 14-car race of the test builders stepped by stepAndMix (simulation,
// frame facts, both tick hashes folded), beside an FNV-1a 64 pass over the
// 172,460 bytes of a race state in the same run. The goal is a tick of at
// most twice the pass. Also counts allocations per tick after warm-up.
// discRaceTick steps the synthetic disc's default race as the main job runs
// it (14 cars, the autopilot driving the player's car) with its mixer, and
// times the tick hashes' part of the tick on the same race (discRaceHashes).

#include "core/hash.hpp"
#include "counting_allocator.hpp"
#include "host/race/disc_race.hpp"
#include "host/race/race_setups.hpp"
#include "host/race/race_stage.hpp"
#include "support/process.hpp"
#include "support/sim_builders.hpp"
#include "support/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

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

// The disc's default race, stepped past its intro into the racing.
constexpr std::uint64_t kDiscWarmUpTicks = 1200;

struct DiscRace {
    test::TempDir dir;
    std::unique_ptr<host::RaceStage> stage;
    std::uint64_t hash = core::kFnv1a64Basis;
    std::uint64_t tick = 0;

    DiscRace() {
        test::runProgram({VARNEL_MKDISC, VARNEL_DISC_DESCRIPTION, (dir / "disc").string()});
        auto race = host::prepareDiscRace(dir / "disc", host::defaultDiscRaceSetUp(), true);
        if (!race.ok) throw std::runtime_error(race.error);
        stage = std::make_unique<host::RaceStage>(std::move(race.value), false);
        while (tick < kDiscWarmUpTicks) step();
    }
    ~DiscRace() { stage->close(); }

    void step() {
        const auto result = host::stepAndMix(stage->session(), *stage, tick, hash, std::nullopt, stage->mixer());
        if (result.kind != 0)
            throw std::runtime_error("the disc race stopped at tick " + std::to_string(tick) + ": " + result.text);
        ++tick;
    }
};

void discRaceTick(benchmark::State& state) {
    DiscRace race;
    const std::uint64_t allocationsBefore = bench::allocationCount();
    for (auto _ : state) race.step();
    state.counters["allocationsPerTick"] =
        static_cast<double>(bench::allocationCount() - allocationsBefore) / static_cast<double>(state.iterations());
    state.counters["phase"] = static_cast<double>(race.stage->session().state().hub[sim::hub::phase]);
    state.SetItemsProcessed(state.iterations());
}
// A race of three laps lasts longer than the warm-up and these ticks.
BENCHMARK(discRaceTick)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void discRaceHashes(benchmark::State& state) {
    DiscRace race;
    for (auto _ : state) benchmark::DoNotOptimize(race.stage->session().tickHashes());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(discRaceHashes)->Unit(benchmark::kMicrosecond);

void stateFnv(benchmark::State& state) {
    const auto race = sim::makeRaceState();
    for (auto _ : state) benchmark::DoNotOptimize(sim::raceStateHash(*race));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof(sim::RaceState)));
}
BENCHMARK(stateFnv);

} // namespace
