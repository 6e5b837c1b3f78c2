// The 14-car race of the test builders stepped by stepAndMix (simulation,
// frame facts, both tick hashes folded), beside an FNV-1a 64 pass over the
// 172,460 bytes of a race state in the same run. The goal is a tick of at
// most twice the pass. Also counts allocations per tick after warm-up.
// discRaceTick steps the synthetic disc's default race as the main job runs
// it (14 cars, the autopilot driving the player's car) with its mixer, and
// times the tick hashes' part of the tick on the same race (discRaceHashes).
// wholeRaceTick steps the same race part by part, as the session and the
// stage step it, each part timed: the simulation's tick, the frame facts,
// the sound's mixing and both tick hashes; it checks first that its parts
// give the stage's replay hash. headlessTick is the whole headless tick
// (step, mix, facts check, frame, hashes), part by part, with its
// allocations; its goal is at most three times the state's FNV-1a pass.

#include "core/hash.hpp"
#include "core/number_text.hpp"
#include "counting_allocator.hpp"
#include "host/race/disc_race.hpp"
#include "host/race/pad_words.hpp"
#include "host/race/race_stage.hpp"
#include "host/race/setup/race_start_words.hpp"
#include "host/race/setup/session_opening.hpp"
#include "load/run_assembly.hpp"
#include "load/sound_ramp_steps.hpp"
#include "render/frame/frame_facts_check.hpp"
#include "render/frame/scene_drawer.hpp"
#include "sim/facts/draw_frames_build.hpp"
#include "sim/facts/view_snapshot.hpp"
#include "sim/race/race_tick.hpp"
#include "support/disc_race.hpp"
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
        auto race = test::prepareDiscRace(dir / "disc", host::defaultDiscRaceSetUp(), true);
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

// The disc's default race as records of its own, stepped as RaceSession::step
// and stepAndMix step it (a race with no replay, no pause and no volume
// change), each part timed into `parts`: 0 the simulation, 1 the frame
// facts, 2 the sound, 3 the hashes.
struct WholeRace {
    std::unique_ptr<sim::SimData> data;
    sim::ViewData viewData;
    sim::RaceConfig config;
    std::uint32_t frameWordStart = 0;
    std::unique_ptr<sim::RaceState> state = sim::makeRaceState();
    std::unique_ptr<sim::RaceView> view;
    sim::ViewSnapshot snapshot;
    sim::ReplayRun replayRun;
    sim::Events events;
    std::unique_ptr<std::array<sim::FrameFacts, 3>> frames = std::make_unique<std::array<sim::FrameFacts, 3>>();
    std::unique_ptr<audio::TickMixer> mixer;
    std::uint64_t hash = core::kFnv1a64Basis;
    std::uint64_t tick = 0;
    std::array<std::int64_t, 4> parts{};

    explicit WholeRace(const std::filesystem::path& disc) {
        host::RaceSetUp setUp = host::defaultDiscRaceSetUp();
        setUp.start.cameraOptions = 0;
        const auto hud = host::chooseRaceHud(setUp);
        if (!hud.ok) throw std::runtime_error(hud.error);
        core::CounterClock clock;
        auto race = load::assembleRace(disc, setUp.start, static_cast<int>(hud.value.kind), 2, clock,
                                       load::AssembleOptions{false, true, true, {}});
        if (!race.ok) throw std::runtime_error(race.error);
        race.value.sim->autopilot = 1;
        if (auto steps = host::soundRampSteps(race.value.sim->sound, setUp.start.volumeSteps); !steps.ok)
            throw std::runtime_error(steps.error);
        const auto models = load::carModelFacts(race.value.lineUp);
        if (!models.ok) throw std::runtime_error(models.error);
        config = host::sessionConfig(setUp, 0, hud.value, race.value.sim->sound, models.value, {});
        frameWordStart = setUp.start.frameWordStart;
        data = std::move(race.value.sim);
        viewData = race.value.view;
        view = std::make_unique<sim::RaceView>(sim::makeViewRecord(viewData, host::viewOptionBytes(config)));
        sim::prepareReplaySnapshot(replayRun.snapshot.data(), replayRun.snapshot.size());
        snapshot = sim::makeViewSnapshot(host::viewSnapshotSource(config, viewData));
        sim::setUpRace(*state, *data, config, config.seed, events);
        mixer = std::make_unique<audio::TickMixer>(std::move(race.value.samples));
    }

    void step() {
        const std::int64_t t0 = core::steadyNanoseconds();
        sim::TickInput input = sim::TickInput::make(
            frameWordStart, host::padWordsFor(host::ControlState::neutral(), false), static_cast<std::uint32_t>(tick));
        host::fillMixerReport(input, mixer->report());
        input.replayAsked = 0;
        input.replayRun = &replayRun;
        if (tick > 0) events.clear();
        sim::tickRace(*state, *data, viewData, *view, config.controls, input, events);
        const std::int64_t t1 = core::steadyNanoseconds();
        auto& f = *frames;
        const auto built = sim::buildDrawFrames(snapshot, *state, *view, events, f[2], false);
        if (!built.ok) throw std::runtime_error("tick " + std::to_string(tick) + ": " + built.error);
        f[0] = tick == 0 ? f[2] : f[1];
        f[1] = f[2];
        const std::int64_t t2 = core::steadyNanoseconds();
        mixer->runTick(events);
        const std::int64_t t3 = core::steadyNanoseconds();
        const std::uint64_t words[2] = {sim::raceStateHash(*state), sim::Events::hash(events)};
        hash = core::fnv1a64(reinterpret_cast<const std::uint8_t*>(words), sizeof(words), hash);
        const std::int64_t t4 = core::steadyNanoseconds();
        parts[0] += t1 - t0;
        parts[1] += t2 - t1;
        parts[2] += t3 - t2;
        parts[3] += t4 - t3;
        ++tick;
    }
};

void wholeRaceTick(benchmark::State& state) {
    DiscRace staged; // the stage's run to the warm-up's end
    WholeRace race(staged.dir / "disc");
    while (race.tick < staged.tick) race.step();
    if (race.hash != staged.hash)
        throw std::runtime_error("the parts do not step the stage's race: replay hash " + core::hex16(race.hash) +
                                 " against " + core::hex16(staged.hash));
    race.parts = {};
    const std::uint64_t allocationsBefore = bench::allocationCount();
    for (auto _ : state) race.step();
    const auto ticks = static_cast<double>(state.iterations());
    double total = 0;
    for (const std::int64_t part : race.parts) total += static_cast<double>(part);
    state.counters["allocationsPerTick"] = static_cast<double>(bench::allocationCount() - allocationsBefore) / ticks;
    state.counters["simulationShare"] = static_cast<double>(race.parts[0]) / total;
    state.counters["factsShare"] = static_cast<double>(race.parts[1]) / total;
    state.counters["soundShare"] = static_cast<double>(race.parts[2]) / total;
    state.counters["hashesShare"] = static_cast<double>(race.parts[3]) / total;
    state.counters["phase"] = static_cast<double>(race.state->hub[sim::hub::phase]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(wholeRaceTick)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The whole headless tick of the disc's default race, as the headless run
// steps it, each part timed: 0 the session's step, 1 the sound's mixing and
// both tick hashes, 2 the frame facts' check and hash, 3 the frame built and
// its command streams hashed.
void headlessTick(benchmark::State& state) {
    DiscRace race;
    host::RaceStage& stage = *race.stage;
    render::SceneDrawer& drawer = *stage.drawer();
    std::array<std::int64_t, 4> parts{};
    std::uint64_t facts = core::kFnv1a64Basis;
    std::uint64_t streams = core::kFnv1a64Basis;
    const auto tickOnce = [&] {
        const std::int64_t t0 = core::steadyNanoseconds();
        const auto result = host::RaceStage::stepSession(stage.session(), stage, race.tick, std::nullopt, stage.mixer(),
                                                         std::nullopt, std::nullopt);
        if (result.kind != 0) throw std::runtime_error("the disc race stopped: " + result.text);
        const std::int64_t t1 = core::steadyNanoseconds();
        host::mixTickSound(stage.session(), race.hash, stage.mixer());
        const std::int64_t t2 = core::steadyNanoseconds();
        const auto checked = render::checkFrameFacts(stage.session().currentFrame());
        if (!checked.ok) throw std::runtime_error(checked.error);
        facts = core::fnv1a64(&checked.value, sizeof checked.value, facts);
        const std::int64_t t3 = core::steadyNanoseconds();
        const auto frame = drawer.drawFrame(stage.session().previousFrame(), stage.session().currentFrame(), 1.0f);
        if (!frame.ok) throw std::runtime_error(frame.error);
        for (std::uint32_t v = 0; v < frame.value.count; ++v) {
            const std::uint64_t h = render::hashCommandStream(*frame.value.streams[v]);
            streams = core::fnv1a64(&h, sizeof h, streams);
        }
        const std::int64_t t4 = core::steadyNanoseconds();
        parts[0] += t1 - t0;
        parts[1] += t2 - t1;
        parts[2] += t3 - t2;
        parts[3] += t4 - t3;
        ++race.tick;
    };
    for (int warm = 0; warm < 120; ++warm) tickOnce();
    parts = {};
    const std::uint64_t allocationsBefore = bench::allocationCount();
    for (auto _ : state) tickOnce();
    double total = 0;
    for (const std::int64_t part : parts) total += static_cast<double>(part);
    state.counters["allocationsPerTick"] =
        static_cast<double>(bench::allocationCount() - allocationsBefore) / static_cast<double>(state.iterations());
    state.counters["stepShare"] = static_cast<double>(parts[0]) / total;
    state.counters["soundAndHashesShare"] = static_cast<double>(parts[1]) / total;
    state.counters["factsShare"] = static_cast<double>(parts[2]) / total;
    state.counters["frameShare"] = static_cast<double>(parts[3]) / total;
    benchmark::DoNotOptimize(facts);
    benchmark::DoNotOptimize(streams);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(headlessTick)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void stateFnv(benchmark::State& state) {
    const auto race = sim::makeRaceState();
    for (auto _ : state) benchmark::DoNotOptimize(sim::raceStateHash(*race));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof(sim::RaceState)));
}
BENCHMARK(stateFnv);

} // namespace
