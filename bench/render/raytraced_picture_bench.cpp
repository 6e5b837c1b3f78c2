// The race's picture of tick 600 with ray tracing beside the same picture
// without it, each timed in the same round on one CPU reference device of 8
// threads at 640 x 448: the plain race (no ray-traced effect asked) and the
// race loaded with `--ray-shadows`, `--rt-lighting` or `--ray-reflections`
// (set up at load on the device, the lighting's bake run before the rounds),
// and both again in the evening (`--time-of-day evening`, whose course has
// no street lamps: the sun's shadows are traced), each through its own
// frame recorder: the stream, its HUD layer and art,
// the own TAA with its history, and with ray tracing the frame's top-level
// build and its ray-traced passes. The goal is `rtOverPlain` at most 1.5,
// with each picture's milliseconds, each picture's device time in its
// timing scopes (`ms_<scope>` the ray-traced one's, `plain_ms_<scope>` the
// plain one's, a picture) and allocations per round after the warm-up.
// `rayTracedShadowsAt1280x720` draws the same rounds at 1280 x 720 with
// `--ray-shadows`, its goal the ray-traced pictures a second after the
// warm-up at least the game's 60 (`rt_over_60` at least 1.0).

#include "counting_allocator.hpp"
#include "race_tick600.hpp"
#include "render/execute/frame_recorder.hpp"
#include "support/cpu_device.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using namespace varnel;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRtWidth = 640, kRtHeight = 448, kRtThreads = 8;
constexpr std::uint64_t kRtWarmUp = 8;

enum RtPictureKind : std::int64_t {
    rtShadows = 0,
    rtLighting = 1,
    rtReflections = 2,
    rtEveningShadows = 3,
    rtEveningLighting = 4
};

bench::Tick600RayTracing rayTracingOf(std::int64_t kind) {
    bench::Tick600RayTracing asked;
    asked.shadows = kind == rtShadows || kind == rtEveningShadows;
    asked.lighting = kind == rtLighting || kind == rtEveningLighting;
    asked.reflections = kind == rtReflections;
    asked.evening = kind == rtEveningShadows || kind == rtEveningLighting;
    return asked;
}

// One race's recorder on the shared device, drawing its tick 600 again each
// round with a valid history after the first.
struct RtPictureRound {
    bench::Tick600& race;
    render::FrameRecorder recorder;
    std::shared_ptr<rhi::Texture> output;
    render::StreamCamera camera;
    std::uint64_t frames = 0;

    RtPictureRound(rhi::Device& device, bench::Tick600& r, core::CounterClock& clock, std::uint32_t width = kRtWidth,
                   std::uint32_t height = kRtHeight)
        : race(r), recorder(device, r.drawer->scene, r.drawer->hudArt.pictures, width, height, clock,
                            render::AntiAliasing::taa, 2, nullptr),
          output(bench::pictureTarget(device, width, height)), camera(r.stream->camera) {
        recorder.setPictureSeconds(1.0f / 60.0f);
        if (r.rtOptions.enabled) recorder.enableRayTracing(r.drawer->scene, r.rtOptions, r.drawer->rtGeometry);
    }
    ~RtPictureRound() { race.stream->camera = camera; }
    RtPictureRound(const RtPictureRound&) = delete;
    RtPictureRound& operator=(const RtPictureRound&) = delete;

    // Draws the picture and waits for it: the seconds it took.
    double draw(rhi::Device& device) {
        render::CommandStream& stream = *race.stream;
        ++stream.camera.frameNumber;
        stream.camera.historyValid = frames++ == 0 ? camera.historyValid : 1;
        const auto start = Clock::now();
        const auto fence = recorder.recordView(stream, *output, rhi::UseShaderRead);
        if (!fence.ok) throw std::runtime_error(fence.error);
        device.waitIdle(fence.value);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

// The plain and the ray-traced race of `kind` at width x height, each
// loaded once for the whole run.
bench::Tick600& raceOf(std::int64_t kind, bool traced, std::uint32_t width, std::uint32_t height) {
    static std::map<std::tuple<std::int64_t, bool, std::uint32_t, std::uint32_t>, std::unique_ptr<bench::Tick600>>
        races;
    bench::Tick600RayTracing asked = rayTracingOf(kind);
    if (!traced) {
        const bool evening = asked.evening;
        asked = {};
        asked.evening = evening;
        kind = evening ? rtEveningShadows : rtShadows;
    }
    std::unique_ptr<bench::Tick600>& race = races[{kind, traced, width, height}];
    if (!race) race = std::make_unique<bench::Tick600>(width, height, false, false, asked);
    return *race;
}

// Each round draws the plain picture, then the ray-traced one.
void picturesAgainstPlain(benchmark::State& state, std::int64_t kind, std::uint32_t width, std::uint32_t height) {
    bench::Tick600& plain = raceOf(kind, false, width, height);
    bench::Tick600& race = raceOf(kind, true, width, height);

    auto device = test::cpuDevice({}, kRtThreads);
    if (!device->features().rayTracing) {
        state.SkipWithError("the CPU reference device reports no ray tracing");
        return;
    }
    core::CounterClock clock;
    RtPictureRound without(*device, plain, clock, width, height);
    RtPictureRound with(*device, race, clock, width, height);
    device->waitIdle(device->signal());

    // Keyed by the names' text without making strings of them once warm.
    std::map<std::string, std::uint64_t, std::less<>> scopes, plainScopes;
    std::vector<rhi::ScopeTime> times;
    times.reserve(256);
    double plainSeconds = 0, tracedSeconds = 0, tracedWarm = 0;
    std::uint64_t rounds = 0, allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        const auto addTimes = [&](std::map<std::string, std::uint64_t, std::less<>>& to) {
            times.clear();
            device->collectScopeTimes(times);
            for (const rhi::ScopeTime& t : times) {
                const std::string_view name = t.name != nullptr ? t.name : "?";
                auto at = to.find(name);
                if (at == to.end()) at = to.emplace(std::string(name), 0).first;
                at->second += t.durationNanoseconds;
            }
        };
        times.clear();
        device->collectScopeTimes(times);
        plainSeconds += without.draw(*device);
        addTimes(plainScopes);
        const double traced = with.draw(*device);
        tracedSeconds += traced;
        addTimes(scopes);
        if (++rounds <= kRtWarmUp) continue;
        allocations += bench::allocationCount() - before;
        tracedWarm += traced;
    }
    const double perRound = 1e3 / static_cast<double>(std::max<std::uint64_t>(rounds, 1));
    for (const auto& [name, nanoseconds] : scopes)
        state.counters["ms_" + name] = static_cast<double>(nanoseconds) / 1e6 / static_cast<double>(rounds);
    for (const auto& [name, nanoseconds] : plainScopes)
        state.counters["plain_ms_" + name] = static_cast<double>(nanoseconds) / 1e6 / static_cast<double>(rounds);
    state.counters["rtOverPlain"] = tracedSeconds / plainSeconds;
    state.counters["plain_ms"] = plainSeconds * perRound;
    state.counters["rt_ms"] = tracedSeconds * perRound;
    const double warm = rounds > kRtWarmUp ? static_cast<double>(rounds - kRtWarmUp) : 0.0;
    state.counters["allocs_per_round"] = warm > 0 ? static_cast<double>(allocations) / warm : 0.0;
    // The ray-traced pictures a second after the warm-up, and that over the
    // game's 60.
    state.counters["rt_pictures_per_second"] = warm > 0 && tracedWarm > 0 ? warm / tracedWarm : 0.0;
    state.counters["rt_over_60"] = state.counters["rt_pictures_per_second"] / 60.0;
    device->waitIdle(device->signal());
    (void)without.recorder.noteGpuDone();
    (void)with.recorder.noteGpuDone();
}

void rayTracedPictureAgainstPlain(benchmark::State& state) {
    picturesAgainstPlain(state, state.range(0), kRtWidth, kRtHeight);
}
BENCHMARK(rayTracedPictureAgainstPlain)
    ->ArgName("kind")
    ->Arg(rtShadows)
    ->Arg(rtLighting)
    ->Arg(rtReflections)
    ->Arg(rtEveningShadows)
    ->Arg(rtEveningLighting)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same at 1280 x 720 with `--ray-shadows`, in the default race (its
// street lamps: no sun traced, the frame's top-level build alone) and in the
// evening (one shadow ray a pixel toward the sun). The goal is
// `rt_over_60` at least 1.0: the ray-traced pictures a second on 8 threads
// over the game's 60.
void rayTracedShadowsAt1280x720(benchmark::State& state) { picturesAgainstPlain(state, state.range(0), 1280, 720); }
BENCHMARK(rayTracedShadowsAt1280x720)
    ->ArgName("kind")
    ->Arg(rtShadows)
    ->Arg(rtEveningShadows)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
