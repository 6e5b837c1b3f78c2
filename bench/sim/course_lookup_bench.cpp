// The course look-up (probe form) found at its start node and three nodes
// away, and a tick's look-ups of 14 cars (four wheel probes, one vertical,
// one segment search and one edge probe each), beside an FNV-1a 64 pass over
// the 172,460 bytes of a race state in the same run. The goal is a tick's
// look-ups at most a quarter of the pass.

#include "sim/physics/course_probe.hpp"
#include "sim/race/race_tick.hpp"
#include "support/sim_builders.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace varnel;

struct Ring {
    Ring() : data(testsupport::makeRingSimData({.nodes = 256})), state(sim::makeRaceState()) {}
    sim::TickFrame frame() { return {*state, *data, events, data->course, nullptr}; }
    std::unique_ptr<sim::SimData> data;
    std::unique_ptr<sim::RaceState> state;
    sim::Events events;
};

// A point over segment 100, 1.5 above the road, on its second strip.
void lookUpFrom(benchmark::State& state, std::int32_t startNode) {
    Ring ring;
    const sim::TickFrame frame = ring.frame();
    sim::CoursePlace place{};
    place.direction = {0.0f, 1.0f, 0.0f};
    sim::CoursePoint point{};
    point.position = {4.0f, -1.5f, 1005.0f, 1.0f};
    for (auto _ : state) {
        point.startNode = startNode;
        benchmark::DoNotOptimize(sim::courseLookUp(frame, place, point));
        benchmark::ClobberMemory();
    }
    state.counters["steps"] = point.steps;
    state.SetItemsProcessed(state.iterations());
}

void courseLookUpAtStart(benchmark::State& state) { lookUpFrom(state, 100); }
BENCHMARK(courseLookUpAtStart);

void courseLookUpThreeAway(benchmark::State& state) { lookUpFrom(state, 97); }
BENCHMARK(courseLookUpThreeAway);

// 14 cars spread over the ring, each searched from the node it was on.
void tickLookUps(benchmark::State& state) {
    Ring ring;
    const sim::TickFrame frame = ring.frame();
    sim::CoursePlace place{};
    sim::CoursePoint point{};
    for (auto _ : state) {
        for (std::int32_t car = 0; car < 14; ++car) {
            const std::int32_t node = car * 17;
            const float z = static_cast<float>(node) * 10.0f + 5.0f;
            for (int wheel = 0; wheel < 4; ++wheel) {
                place.direction = {0.0f, 1.0f, 0.0f};
                point.position = {wheel < 2 ? 1.0f : -1.0f, -1.0f, z + (wheel % 2 == 0 ? 1.5f : -1.5f), 1.0f};
                point.startNode = node;
                benchmark::DoNotOptimize(sim::courseLookUp(frame, place, point));
            }
            benchmark::DoNotOptimize(sim::courseLookUp(frame, sim::Vec4{0.0f, -1.0f, z, 1.0f}, node));
            point.position = {0.0f, -1.0f, z, 1.0f};
            point.startNode = node;
            benchmark::DoNotOptimize(sim::segmentSearch(frame, point));
            place.direction = {1.0f, 0.0f, 0.0f};
            benchmark::DoNotOptimize(sim::courseLookUp(frame, place, point));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(tickLookUps);

void stateFnv(benchmark::State& state) {
    const auto race = sim::makeRaceState();
    for (auto _ : state) benchmark::DoNotOptimize(sim::raceStateHash(*race));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof(sim::RaceState)));
}
BENCHMARK(stateFnv);

} // namespace
