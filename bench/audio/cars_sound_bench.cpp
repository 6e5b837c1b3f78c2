// One tick of the cars' sound for 14 and for 20 cars moving round a ring
// course, the players' view: the cars' step (engines, rows, tyres, kerbs,
// pass-bys, the nearest six of the others) and the flush against the
// mixer's last report. Reports the median and 99th percentile against the
// tick's 16.67 ms and against the tick mixer's `runTick` of the commands
// they made, and the allocations per tick after warm-up.

#include "audio/tick_mixer.hpp"
#include "counting_allocator.hpp"
#include "sim/sound_driver/cars_sound.hpp"
#include "support/sound_builders.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace varnel;
using Clock = std::chrono::steady_clock;

constexpr double kTickSeconds = 1.0 / 60.0;
constexpr std::int32_t kNodes = 160;

// Takes a copy, so sorting leaves the caller's order alone. The index is rounded down: with 3000
// samples, 0.99 gives 2969 and 0.5 gives 1499. The samples must not be empty, because size() - 1
// would wrap.
double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

// A ring of 160 nodes, a kerb on every tenth, reverb steps by node.
class Ring final : public sim::CarsSoundWorld {
public:
    std::int32_t nodeCount() const override { return kNodes; }
    std::uint32_t nodeWord(std::int32_t node) const override {
        const auto n = static_cast<std::uint32_t>(node);
        // The fields sit at bits 0, 4 and 8, with the kerb in the top bit. Node 10 gives 2, 1 and
        // 10 and has a kerb, so its word is 0x80000A12.
        return (n % 4) | (n % 3) << 4 | (n % 16) << 8 | (n % 10 == 0 ? 0x80000000u : 0u);
    }
    // The same word read as signed, so nodes with a kerb come out negative.
    std::int32_t kerbWord(std::int32_t node) const override { return static_cast<std::int32_t>(nodeWord(node)); }
    sim::CourseWall wall(std::int32_t) const override { return {0.0f, 0.0f, {6, 0}, {-6, 0}, 0.0f}; }
    void padLevel(std::int32_t, std::int32_t) override {}
};

// Places the cars from the tick number alone, so positions gather no rounding error and runs
// repeat exactly. `along` counts nodes: car 2 moves 0.22 of a node per tick and starts at 6, so at
// tick 100 it is at node 28.
void placeCars(sim::CarsSoundTick& tick, std::int32_t cars, std::uint64_t t) {
    const float radius = 2.0f * kNodes;
    const float step = 6.2831855f / static_cast<float>(kNodes);
    for (std::int32_t c = 0; c < cars; ++c) {
        sim::CarSound& car = tick.cars[static_cast<std::size_t>(c)];
        const float rate = 0.2f + 0.01f * static_cast<float>(c);
        const float along = 3.0f * static_cast<float>(c) + rate * static_cast<float>(t);
        const float a = along * step;
        // Nodes per tick times radians per node times radius is distance per tick, and 60 ticks
        // make a second. Car 0 gets about 150.8 units per second, and the velocity below is that
        // speed along the tangent.
        const float speed = rate * step * radius * 60.0f;
        car.present = 1;
        car.position = {radius * std::cos(a), 0.0f, radius * std::sin(a)};
        car.velocity = {-speed * std::sin(a), 0.0f, speed * std::cos(a)};
        car.heading = a;
        car.speed = speed;
        car.load = 0.5f;
        car.node = static_cast<std::uint16_t>(static_cast<std::int32_t>(along) % kNodes);
        // Wraps at the end of the ring, so node 159 is followed by node 0.
        car.nextNode = static_cast<std::uint16_t>((car.node + 1) % kNodes);
        // Climbs by 7 a tick from a different start for each car and stays within 300 to 1099.
        car.rpmWord = static_cast<std::uint16_t>(300 + (t * 7 + static_cast<std::uint64_t>(c) * 50) % 800);
        car.engineSet = static_cast<std::uint8_t>((t / 200 + static_cast<std::uint64_t>(c)) % 2);
        car.carState = static_cast<std::uint8_t>(c % 3 == 0 ? 2 : 0);
        car.rowPitch = 0x4000;
        car.rowRpm = static_cast<std::uint16_t>(1000 + c * 100);
        // A car gets its turn once in 37 ticks; at other times this function leaves the byte as it
        // was.
        if (t % 37 == static_cast<std::uint64_t>(c)) car.tyreByte = static_cast<std::uint8_t>(200 + c);
    }
    sim::ListenerSound& listener = tick.listeners[0];
    listener.present = 1;
    // The listener rides with car 0, so this must follow the loop that places the cars.
    listener.position = tick.cars[0].position;
    listener.velocity = tick.cars[0].velocity;
    listener.heading = tick.cars[0].heading;
    listener.node = tick.cars[0].node;
    // Sweeps from -1 to 1 in steps of 0.1 and then jumps back, over 21 ticks. The cast to signed
    // comes before the subtraction, which would otherwise wrap.
    listener.drift = static_cast<float>(static_cast<std::int64_t>(t % 21) - 10) / 10.0f;
}

void BM_carsSoundTick(benchmark::State& state) {
    const auto cars = static_cast<std::int32_t>(state.range(0));
    sim::SoundTables tables = test::carSoundTables();
    auto driverState = std::make_unique<sim::SoundDriverState>();
    sim::SoundDriver driver(*driverState, tables);
    driver.setUp();
    sim::setUpCarSoundHandles(*driverState);
    audio::TickMixer mixer(test::mixerFixture());
    sim::Events events;
    // Space is reserved ahead so that growth of the event list does not show up as allocations of
    // the measured ticks.
    events.sounds.reserve(2048);
    std::uint32_t random = 7;
    // Holds a pointer into driverState, which must therefore outlive it.
    const sim::RequestPlace place{&driverState->cars.place, 0, 0, kNodes};
    Ring ring;
    sim::CarsSoundTick tick;
    tick.viewScale = 320.0f;
    tick.phase = 3;

    std::vector<double> soundTimes;
    std::vector<double> mixTimes;
    soundTimes.reserve(20000);
    mixTimes.reserve(20000);
    std::uint64_t ticks = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        placeCars(tick, cars, ticks);
        const std::uint64_t before = bench::allocationCount();
        const auto t0 = Clock::now();
        sim::carsSoundStep(driver, tick, ring, place, &random, events);
        // The step and the flush add to the same events, and runTick then plays them. The voice
        // states come from the report of the tick before, so the flush has to run ahead of
        // runTick.
        driver.flush(mixer.report().voiceStates, events);
        const auto t1 = Clock::now();
        mixer.runTick(events);
        const auto t2 = Clock::now();
        // The first 300 ticks are warm-up and are left out. The count spans the step, the flush
        // and the mixer, and is read before the push_backs below.
        if (ticks >= 300) allocations += bench::allocationCount() - before;
        events.clear();
        if (ticks >= 300) {
            soundTimes.push_back(std::chrono::duration<double>(t1 - t0).count());
            mixTimes.push_back(std::chrono::duration<double>(t2 - t1).count());
        }
        ++ticks;
    }
    const double p50 = percentile(soundTimes, 0.5);
    const double p99 = percentile(soundTimes, 0.99);
    const double mix = percentile(mixTimes, 0.5);
    state.counters["cars"] = static_cast<double>(cars);
    state.counters["p50_us"] = p50 * 1e6;
    state.counters["p99_us"] = p99 * 1e6;
    state.counters["p50_of_tick"] = p50 / kTickSeconds;
    state.counters["p99_of_tick"] = p99 / kTickSeconds;
    state.counters["p50_of_runTick"] = p50 / mix;
    state.counters["allocs_per_tick"] = static_cast<double>(allocations) / static_cast<double>(soundTimes.size());
    benchmark::DoNotOptimize(mixer.audioHash());
}
// The iteration count is fixed because a short trial run would never pass the warm-up and would
// leave percentile no samples. 3300 ticks leave 3000 measured ones, within the 20000 reserved.
BENCHMARK(BM_carsSoundTick)->Name("carsSoundTick")->Arg(14)->Arg(20)->Iterations(3300)->Unit(benchmark::kMicrosecond);

} // namespace
