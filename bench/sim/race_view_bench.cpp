/*
 * Times three parts of a race tick on their own (the cars' draw frames, the HUD driver and the
 * rules), with a hash pass over the race state to compare them with. The draw frames, the HUD
 * driver and the hash run on the hand-filled RacingState, while the rules need the fuller race
 * that setUpTestRace makes. State carries over from one iteration to the next, so the HUD and
 * rules loops put back a timer word before each call.
 */
#include "sim/facts/car_draw_frames.hpp"
#include "sim/race/hud_driver.hpp"
#include "sim/race/race_rules.hpp"
#include "sim/race/race_step.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"
#include "support/sim_builders.hpp"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <memory>

namespace {

using namespace varnel;

// A 14-car race in its third lap: two players' worth of words, cars with
// measures and suspension, the lap tables filled.
struct RacingState {
    std::unique_ptr<sim::SimData> simData = testsupport::makeSimData({.nodes = 160});
    std::unique_ptr<sim::RaceState> state = sim::makeRaceState();

    RacingState() {
        for (auto& body : simData->carBodies)
            for (std::size_t i = 0; i < 16; ++i)
                body.words[6 + i] = std::bit_cast<std::uint32_t>(0.25f * static_cast<float>(i % 4) - 0.4f);
        auto& hub = state->hub;
        hub[sim::hub::modeWord] = 0;
        hub[sim::hub::phase] = 3;
        hub[sim::hub::playerCount] = 1;
        hub[sim::hub::playerCars] = 1;
        hub[sim::hub::carCount] = 14;
        hub[sim::hub::lapThreshold] = 5;
        hub[sim::hudword::remainingTime] = 3000;
        hub[sim::hudword::sectorTimer] = 200;
        // Each entry differs from its neighbours, from 3600 up to 3699.
        for (std::uint32_t lap = 0; lap < 100; ++lap) hub[sim::hub::lapTable + lap] = 3600 + lap;
        for (std::size_t k = 0; k < 14; ++k) {
            sim::CarRecord& car = state->cars[k];
            car.lapCount = 3;
            // Places count from 0, so the 14 cars hold 0 to 13 in index order.
            car.place = static_cast<std::int32_t>(k);
            car.angles = {0.01f * static_cast<float>(k), 0.3f, -0.02f, 0.0f};
            car.scaledPosition = {100.0f * static_cast<float>(k), 4.0f, -50.0f, 1.0f};
            for (std::size_t w = 0; w < 4; ++w) {
                car.wheels[w].suspension = 0.1f * static_cast<float>(w + 1);
                car.wheels[w].steerAngle = w < 2 ? 0.2f : 0.0f;
                // The low bit of w picks the side and w < 2 the axle: wheel 0 is at x 0.8, z 1.4
                // and wheel 3 at x -0.8, z -1.3. The steered pair, 0 and 1, has the positive z.
                car.wheels[w].wheelPoint = {w % 2 == 0 ? 0.8f : -0.8f, 0.0f, w < 2 ? 1.4f : -1.3f, 1.0f};
            }
        }
    }
};

void BM_CarDrawFrames14(benchmark::State& run) {
    RacingState racing;
    sim::CarDrawFrames frames;
    for (auto _ : run) {
        sim::buildCarDrawFrames(*racing.state, *racing.simData, frames.serial, frames);
        benchmark::DoNotOptimize(frames);
    }
}

void BM_HudDriverTick(benchmark::State& run) {
    RacingState racing;
    sim::Events events;
    events.hud.reserve(64);
    for (auto _ : run) {
        events.hud.clear();
        // Put back on each pass, so that the driver starts from the same timer value however often
        // the loop runs.
        racing.state->hub[sim::hudword::sectorTimer] = 200;
        sim::hudDriverFacts(*racing.state, *racing.simData, events);
        benchmark::DoNotOptimize(events.hud.data());
    }
}

// One tick of the rules with the race step's own steps (the phase machine,
// the clock, the end checks with the HUD driver) over the default race's 14
// cars racing on lap 3 of 99, each car crossing a node every tick.
void BM_RulesTick(benchmark::State& run) {
    testsupport::TestRace race = testsupport::setUpTestRace(testsupport::raceConfigFor(0));
    sim::RaceState& state = *race.state;
    // The current, asked and last phase agree, so the loop starts with no phase change waiting.
    for (std::size_t w : {sim::hub::phase, sim::hub::askedPhase, sim::hub::lastPhase}) state.hub[w] = 3;
    state.hub[sim::hub::lapThreshold] = 99;
    state.hub[sim::hub::tapeMode] = sim::clockstate::counting;
    state.hub[sim::hub::recordLimit] = 35999;
    const std::int32_t ring = race.data->course.ringLength;
    for (std::size_t k = 0; k < 14; ++k) {
        sim::CarRecord& car = state.cars[k];
        car.lapCount = 3;
        // Two full rings plus an offset puts the cars on their third lap. Car 13 is 650 ahead of
        // car 0.
        car.ringDistance = 2 * ring + 1000 + 50 * static_cast<std::int32_t>(k);
        car.rankKey = car.ringDistance;
        // Node numbers fall as a car moves on, hence the previous node one higher. Car 0 is at
        // node 120, and car 13, further along, at 107.
        car.node = 120 - static_cast<std::int32_t>(k);
        car.previousNode = car.node + 1;
        car.nodeChanged = 1;
    }
    race.events.hud.reserve(256);
    race.events.sounds.reserve(256);
    for (auto _ : run) {
        race.events.hud.clear();
        // The clock is counting, so without this the time could run out during a long run and the
        // rules would take another path.
        state.hub[sim::hub::remainingTime] = 3000;
        sim::rules(state, *race.data, race.events, sim::raceStepCalls());
        benchmark::DoNotOptimize(race.events.hud.data());
    }
}

void BM_RaceStateFnv(benchmark::State& run) {
    RacingState racing;
    for (auto _ : run) benchmark::DoNotOptimize(sim::raceStateHash(*racing.state));
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * sizeof(sim::RaceState)));
}

// All four report in microseconds, so the parts can be read directly against the hash pass.
BENCHMARK(BM_CarDrawFrames14)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudDriverTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RulesTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaceStateFnv)->Unit(benchmark::kMicrosecond);

} // namespace
