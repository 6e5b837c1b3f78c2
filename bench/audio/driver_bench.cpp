// One tick of the sound driver for cars moving round a ring: each car keeps
// three sounds on handles of its own whose pitch, level and pan change every
// tick (so voices cross the pan centre and are taken over), the requests are
// served, and the flush makes the tick's commands against the mixer's last
// report. Reports the median and 99th percentile of the driver's tick
// against the tick's 16.67 ms and against the tick mixer's `runTick` of the
// commands it made, and the allocations per tick after warm-up.

#include "audio/tick_mixer.hpp"
#include "counting_allocator.hpp"
#include "sim/sound_driver/sound_driver.hpp"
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

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

std::array<std::uint8_t, 8> progressOf(const sim::MixerReport& report) {
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(report.pages[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(report.pages[i] >> 8);
    }
    return bytes;
}

void BM_driverTick(benchmark::State& state) {
    const auto cars = static_cast<std::int32_t>(state.range(0));
    const sim::SoundTables tables = test::driverTables();
    auto driverState = std::make_unique<sim::SoundDriverState>();
    sim::SoundDriver driver(*driverState, tables);
    driver.setUp();
    audio::TickMixer mixer(test::mixerFixture());
    sim::Events events;
    events.sounds.reserve(512);
    std::uint32_t random = 7;
    sim::SoundPlaceRecord record{0, 0, 50};
    const sim::RequestPlace place{&record, 0, 0, 100};

    std::vector<double> driverTimes;
    std::vector<double> mixTimes;
    driverTimes.reserve(20000);
    mixTimes.reserve(20000);
    std::uint64_t ticks = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        const auto t0 = Clock::now();
        driver.streamProgress(progressOf(mixer.report()), events);
        for (std::int32_t car = 0; car < cars; ++car) {
            // The car's angle on the ring around the listener.
            const double angle = 0.01 * static_cast<double>(ticks) + 0.45 * car;
            const auto pan = static_cast<std::int32_t>(128.0 + 127.0 * std::sin(angle));
            const auto level = static_cast<std::uint16_t>(20000.0 + 12000.0 * std::cos(angle * 0.7));
            for (std::int32_t k = 0; k < 3; ++k) {
                const std::int32_t handle = 50 + 3 * car + k;
                const std::int32_t group = (3 * car + k) % 40;
                const auto pitch = static_cast<std::uint16_t>(0x3000 + ((ticks + 40 * car) % 512) * 4 + k * 0x100);
                if (driver.voiceOfHandle(handle) && (driver.handleWord(handle) & 2) != 0) {
                    driver.setPitchLevel(handle, pitch, level);
                    driver.setPan(handle, pan, k == 0, &random);
                } else {
                    driver.startSound(group, pitch, static_cast<std::int16_t>(level), static_cast<std::int16_t>(pan), 0,
                                      handle, 0, &random);
                }
            }
        }
        if (ticks % 90 == 0)
            driver.requestSound(place, static_cast<std::int32_t>(ticks % 40), 30000, 1, &random, events);
        driver.serviceRequests(place, &random, events);
        driver.flush(mixer.report().voiceStates, events);
        const auto t1 = Clock::now();
        mixer.runTick(events);
        const auto t2 = Clock::now();
        if (ticks >= 300) allocations += bench::allocationCount() - before;
        events.clear();
        if (ticks >= 300) {
            driverTimes.push_back(std::chrono::duration<double>(t1 - t0).count());
            mixTimes.push_back(std::chrono::duration<double>(t2 - t1).count());
        }
        ++ticks;
    }
    const double p50 = percentile(driverTimes, 0.5);
    const double p99 = percentile(driverTimes, 0.99);
    const double mix = percentile(mixTimes, 0.5);
    state.counters["cars"] = static_cast<double>(cars);
    state.counters["p50_us"] = p50 * 1e6;
    state.counters["p99_us"] = p99 * 1e6;
    state.counters["p50_of_tick"] = p50 / kTickSeconds;
    state.counters["p99_of_tick"] = p99 / kTickSeconds;
    state.counters["p50_of_runTick"] = p50 / mix;
    state.counters["allocs_per_tick"] = static_cast<double>(allocations) / static_cast<double>(driverTimes.size());
    benchmark::DoNotOptimize(mixer.audioHash());
}
BENCHMARK(BM_driverTick)->Name("driverTick")->Arg(14)->Arg(20)->Iterations(3300)->Unit(benchmark::kMicrosecond);

} // namespace
