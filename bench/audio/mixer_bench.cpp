// One tick of the tick mixer under a heavy load: 48 looping voices across
// their envelope phases, both reverb units on the largest mode, a 4-channel
// music pair from a clip, the recorder and extra sound attached. Reports the
// median and 99th percentile of a tick against the tick's 16.67 ms and
// against a floor pass that only sums 48 voices' samples into the buffer,
// and the allocations per tick after warm-up (those of stream refills apart).

#include "audio/tick_mixer.hpp"
#include "counting_allocator.hpp"
#include "support/sound_builders.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace varnel;
using Clock = std::chrono::steady_clock;

constexpr double kTickSeconds = 1.0 / 60.0;

sim::VoiceParams voiceParams(std::int32_t voice) {
    sim::VoiceParams p;
    p.voice = voice;
    p.hasLeft = p.hasRight = p.hasNote = p.hasCentre = p.hasSample = p.hasEnvelope1 = p.hasEnvelope2 = 1;
    p.left = static_cast<std::uint16_t>(0x0300 + 8 * voice);
    p.right = static_cast<std::uint16_t>(0x0500 - 8 * voice);
    p.noteWord = static_cast<std::uint16_t>(0x3000 + voice * 0x35);
    p.centreWord = 0x3C00;
    p.sampleId = test::kLoopId;
    // Attacks from instant to slow, curved and straight; sustains rising and falling.
    p.envelope1 = {static_cast<std::uint8_t>(voice & 1), static_cast<std::uint8_t>((voice * 7) % 60),
                   static_cast<std::uint8_t>(voice % 16), static_cast<std::uint8_t>(voice % 16)};
    p.envelope2 = {static_cast<std::uint8_t>((voice >> 1) & 1), static_cast<std::uint8_t>((voice >> 2) & 1),
                   static_cast<std::uint8_t>(40 + voice), static_cast<std::uint8_t>(voice & 1)};
    p.releaseRate = static_cast<std::uint8_t>(8 + voice % 10);
    return p;
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

// The floor: 48 voices' samples summed into the 800-frame buffers.
double floorTickSeconds(const std::vector<std::int16_t>& pcm) {
    std::vector<std::int32_t> left(800), right(800);
    std::vector<double> times;
    std::uint64_t position = 0;
    for (int pass = 0; pass < 3000; ++pass) {
        const auto t0 = Clock::now();
        std::fill(left.begin(), left.end(), 0);
        std::fill(right.begin(), right.end(), 0);
        for (int v = 0; v < 48; ++v) {
            for (std::uint32_t j = 0; j < 800; ++j) {
                const std::int32_t s = pcm[(position + j + static_cast<std::uint64_t>(v) * 7) % pcm.size()];
                left[j] += s;
                right[j] += s;
            }
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        position += 800;
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return percentile(times, 0.5);
}

void BM_mixerTick(benchmark::State& state) {
    auto samples = test::mixerFixture();
    samples.streams.addClip(audio::kClipStreamBase + 1, test::streamRows(4, 64, [](std::uint32_t c, std::uint32_t b) {
                                return test::adpcmFill(c % 5, 6, 0, static_cast<int>((b * 3 + c) % 15) - 7);
                            }));
    audio::TickMixer mixer(std::move(samples));
    // The recorder is a buffer used again and again, as a redirected
    // output is: ten seconds of sound, its pages written once before the
    // ticks are timed, so a tick pays for its copy and not for the system
    // mapping fresh memory.
    std::vector<std::int16_t> recorded(std::size_t{1600} * 600);
    recorded.clear();
    std::vector<std::int16_t> extra;
    extra.reserve(1600);
    mixer.recorder = &recorded;
    mixer.extra = &extra;

    sim::Events start;
    start.sounds = {sim::SetReverbMode{0, 7, 0, 0}, sim::SetReverbMode{1, 8, 0, 0},
                    sim::SetReverbDepth{0, 0x3000, 0x2800}, sim::SetReverbDepth{1, 0x2800, 0x3000}};
    for (std::int32_t v = 0; v < 48; ++v) {
        start.sounds.push_back(voiceParams(v));
        start.sounds.push_back(sim::VoiceReverb{v, 1});
        start.sounds.push_back(sim::VoiceKey{v, 1});
    }
    sim::VoiceParams channel;
    channel.hasLeft = channel.hasRight = 1;
    channel.left = channel.right = 0x2000;
    for (std::int32_t v : {47, 46}) {
        channel.voice = v;
        start.sounds.push_back(channel);
    }
    start.sounds.push_back(sim::VoiceReverb{47, 1});
    start.sounds.push_back(sim::PrepareMusic{audio::kClipStreamBase + 1, 4, 1});
    start.sounds.push_back(sim::SelectMusicPair{1});
    mixer.runTick(start);
    // Releases on a few voices now and then keep every envelope phase in play.
    sim::Events releases;
    for (std::int32_t v = 0; v < 48; v += 5) releases.sounds.push_back(sim::VoiceKey{v, 0});
    sim::Events restarts;
    for (std::int32_t v = 0; v < 48; v += 5) restarts.sounds.push_back(sim::VoiceKey{v, 1});
    const sim::Events quiet;
    for (int i = 0; i < 30; ++i) mixer.runTick(quiet);

    std::vector<double> times;
    times.reserve(100000);
    std::uint64_t ticks = 0;
    // A tick refilled the music's buffers when the samples it holds or has
    // dropped changed; its allocations are counted apart.
    const auto& player = mixer.mixer().player(0);
    std::uint64_t refillTicks = 0, refillAllocations = 0, otherAllocations = 0;
    for (auto _ : state) {
        if (recorded.size() + 1600 > recorded.capacity()) recorded.clear();
        extra.assign(1600, 64);
        const sim::Events& events = ticks % 120 == 60 ? releases : ticks % 120 == 90 ? restarts : quiet;
        const std::uint64_t held = player.dropped + player.left.size();
        const std::uint64_t before = bench::allocationCount();
        const auto t0 = Clock::now();
        mixer.runTick(events);
        const auto t1 = Clock::now();
        const std::uint64_t made = bench::allocationCount() - before;
        times.push_back(std::chrono::duration<double>(t1 - t0).count());
        if (player.dropped + player.left.size() != held) {
            ++refillTicks;
            refillAllocations += made;
        } else {
            otherAllocations += made;
        }
        ++ticks;
    }
    const auto status = mixer.mixer().streamStatus()[0];
    const double p50 = percentile(times, 0.5);
    const double p99 = percentile(times, 0.99);
    const double floor = floorTickSeconds(test::fixtureBankSamples()[1].pcm);
    state.counters["p50_us"] = p50 * 1e6;
    state.counters["p99_us"] = p99 * 1e6;
    state.counters["p50_of_tick"] = p50 / kTickSeconds;
    state.counters["p99_of_tick"] = p99 / kTickSeconds;
    state.counters["floor_p50_us"] = floor * 1e6;
    state.counters["p50_over_floor"] = p50 / floor;
    state.counters["p99_over_floor"] = p99 / floor;
    state.counters["allocs_per_tick_without_refill"] =
        static_cast<double>(otherAllocations) / static_cast<double>(ticks - refillTicks);
    state.counters["refill_ticks"] = static_cast<double>(refillTicks);
    state.counters["allocs_per_refill_tick"] =
        static_cast<double>(refillAllocations) / static_cast<double>(std::max<std::uint64_t>(refillTicks, 1));
    state.counters["stream_state"] = status.state;
    benchmark::DoNotOptimize(mixer.audioHash());
}
BENCHMARK(BM_mixerTick)->Name("mixerTick")->Iterations(6000)->Unit(benchmark::kMicrosecond);

} // namespace
