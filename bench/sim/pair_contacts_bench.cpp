// One tick's car-to-car contacts of 14 cars bunched inside the pair filter
// (every pair within 800 keys, 6.0 across and 6.0 apart, so every pair runs
// the footprint test and the corner passes), beside the FNV-1a 64 pass over
// the race state (stateFnv, in the course look-up's file) in the same run.
// Each pass first restores the cars, which the contacts move;
// contactsRestoreOnly times that copy alone. The goal is a tick's contacts
// at most a quarter of the pass.

#include "sim/physics/car_order.hpp"
#include "sim/race/race_tick.hpp"
#include "support/sim_builders.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace varnel;

struct Bunch {
    Bunch() : data(testsupport::makeSimData({.nodes = 256})), state(sim::makeRaceState()) {
        state->hub[sim::hub::carCount] = 14;
        for (std::uint32_t k = 0; k < 14; ++k) {
            state->hub[sim::hub::raceCars + k] = k + 1;
            state->hub[sim::hub::orderRing + k] = k + 1;
            sim::CarRecord& car = state->cars[k];
            const float turn = static_cast<float>(k) * 0.4487989f; // 14 places around a circle
            const float x = 2.5f * std::cos(turn);
            const float z = 2.5f * std::sin(turn);
            car.position = {x, 0.0f, z, 1.0f};
            car.lastPosition = {x * 1.1f, 0.0f, z * 1.1f, 1.0f}; // closing in
            car.angles = {0.0f, turn, 0.0f, 1.0f};
            car.previousAngles = car.angles;
            car.orientation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0.0f, z, 1};
            car.orientationInverse = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            car.orderKey = 1000 + static_cast<std::int32_t>(k) * 20;
            car.previousVelocity = {-x, 0.0f, -z, 0.0f};
            data->bodies[k].corners = {{{-1.0f, 0.0f, 2.0f, 1.0f},
                                        {1.0f, 0.0f, 2.0f, 1.0f},
                                        {-1.0f, 0.0f, -2.0f, 1.0f},
                                        {1.0f, 0.0f, -2.0f, 1.0f}}};
        }
        start = state->cars;
    }
    sim::TickFrame frame() { return {*state, *data, events, data->course, nullptr}; }
    std::unique_ptr<sim::SimData> data;
    std::unique_ptr<sim::RaceState> state;
    std::array<sim::CarRecord, 14> start{};
    sim::Events events;
};

void pairContacts(benchmark::State& state) {
    Bunch bunch;
    sim::TickFrame frame = bunch.frame();
    std::uint32_t touched = 0;
    for (auto _ : state) {
        bunch.state->cars = bunch.start;
        for (std::uint32_t car = 1; car <= 14; ++car) benchmark::DoNotOptimize(sim::contacts(frame, car));
        benchmark::ClobberMemory();
    }
    for (const sim::CarRecord& car : bunch.state->cars) touched += car.contactBits != 0 ? 1 : 0;
    state.counters["carsTouched"] = touched;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(pairContacts);

void contactsRestoreOnly(benchmark::State& state) {
    Bunch bunch;
    for (auto _ : state) {
        bunch.state->cars = bunch.start;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(contactsRestoreOnly);

} // namespace
