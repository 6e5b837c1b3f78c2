// Render execution on the CPU reference device, each against a floor timed
// in the same run: recording a stream (check, slot write, its rows into a
// list; the list then runs on 8 x 8 targets) beside a memcpy of the
// stream's bytes (goal: at most 16x, with the caches as the memcpy finds
// them: recordTick600Batch/Warmed's timesFloor, see recordBatches); the
// scene's whole upload beside a memcpy of its uploadBytes (goal: at most
// 3x); the background fill at 1280 x 720 beside a memset of the scene
// targets (goal: at most 40x); and the scene's execution at 640 x 448
// beside a memset of its targets, on 1 and all threads (figures). The
// scene is the synthetic disc's default race
// (VARNEL_BINARY_DIR names the build folder whose mkdisc writes it), the
// stream its course, sky and props from a camera above the ring. The same
// recording and its floor on the race's own stream of tick 600: the default
// race prepared as a device run prepares it (640 x 448, the own TAA), stepped
// to tick 600 and drawn by its scene drawer. Each reports allocations per
// frame after the warm-up. The whole race picture
// at 640 x 448 on all cores through the frame recorder (scene, post passes,
// TAA with its history, the race HUD, compose): pictures a second (the goal
// is the game's own 60), each pass's share of the device's time, beside a
// memset of the picture's targets (targetsMemsetFloor at 640 x 448).

#include "counting_allocator.hpp"
#include "execute_fixtures.hpp"
#include "host/race/disc_race.hpp"
#include "host/race/race_stage.hpp"
#include "host/race/setup/race_load.hpp"
#include "llvmpipe_peer.hpp"
#include "load/run_assembly.hpp"
#include "race_tick600.hpp"
#include "render/execute/executor.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/frame/hud.hpp"
#include "render/frame/scene_drawer.hpp"
#include "render/scene/build_scene.hpp"
#include "rhi/cpu/lanes.hpp"
#include "support/cpu_device.hpp"
#include "support/default_race_words.hpp"
#include "support/hud_art.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace varnel;
using namespace varnel::render;

const Scene& discScene() {
    static const Scene scene = [] {
        varnel::test::TempDir dir;
        if (!varnel::test::writeDemoDisc(dir.path() / "disc"))
            throw std::runtime_error("set VARNEL_BINARY_DIR to the build folder that holds mkdisc");
        load::DiscSteps steps;
        auto game = steps.open(dir.path() / "disc");
        if (!game.ok) throw std::runtime_error(game.error);
        const host::RaceStart words = varnel::test::defaultRaceWords();
        auto data = steps.raceData(*game.value, words);
        if (!data.ok) throw std::runtime_error(data.error);
        auto view = steps.rendererAssets(*game.value, words, data.value.lineUp, 2);
        if (!view.ok) throw std::runtime_error(view.error);
        auto built = buildScene(view.value, 0, false, nullptr, false);
        if (!built.ok) throw std::runtime_error(built.error);
        return std::move(built.value.scene);
    }();
    return scene;
}

std::size_t streamBytes(const CommandStream& s) {
    std::size_t bytes = sizeof(StreamCamera) + s.transforms.size() * sizeof(StreamTransform) +
                        s.litConstants.size() * sizeof(LitConstants);
    for (const auto& row : s.rows) bytes += row.size() * sizeof(DrawCommand);
    return bytes;
}

void allocationsPerFrame(benchmark::State& state, std::uint64_t before, std::uint64_t frames) {
    state.counters["allocs_per_frame"] =
        frames == 0 ? 0.0 : static_cast<double>(bench::allocationCount() - before) / static_cast<double>(frames);
}

void streamCopyFloor(benchmark::State& state) {
    CommandStream stream;
    render::fixtures::cameraStream(discScene(), stream, 640, 448);
    std::vector<std::uint8_t> out(streamBytes(stream));
    for (auto _ : state) {
        std::size_t at = 0;
        std::memcpy(out.data(), &stream.camera, sizeof(StreamCamera));
        at += sizeof(StreamCamera);
        std::memcpy(out.data() + at, stream.transforms.data(), stream.transforms.size() * sizeof(StreamTransform));
        at += stream.transforms.size() * sizeof(StreamTransform);
        std::memcpy(out.data() + at, stream.litConstants.data(), stream.litConstants.size() * sizeof(LitConstants));
        at += stream.litConstants.size() * sizeof(LitConstants);
        for (const auto& row : stream.rows) {
            std::memcpy(out.data() + at, row.data(), row.size() * sizeof(DrawCommand));
            at += row.size() * sizeof(DrawCommand);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(streamCopyFloor);

void recordStream(benchmark::State& state) {
    auto device = varnel::test::cpuDevice({}, 1);
    Executor executor(*device, discScene(), 2);
    const SceneTargets targets = makeSceneTargets(*device, 8, 8);
    CommandStream stream;
    render::fixtures::cameraStream(discScene(), stream, 8, 8);
    std::uint64_t frames = 0, before = 0;
    for (auto _ : state) {
        rhi::CommandList* list = device->createCommandList();
        const auto done = executor.recordStream(*list, stream, targets, 0);
        if (!done.ok) throw std::runtime_error(done.error);
        state.PauseTiming();
        device->waitIdle(device->submit(list));
        if (frames++ == 0) before = bench::allocationCount();
        state.ResumeTiming();
    }
    allocationsPerFrame(state, before, frames - 1);
    executor.noteGpuDone();
}
// A fixed count, as the batches below: the list runs untimed each round.
BENCHMARK(recordStream)->Iterations(2000);

// What recording reads of a stream: its camera, transforms, lit constants,
// own geometry and rows.
std::size_t recordedBytes(const CommandStream& s) {
    return streamBytes(s) + s.ownGeometry.vertices.size() * sizeof(OwnVertex) + s.ownGeometry.indices.size() * 4;
}

// The recording's floor: the bytes recording reads of a stream, gathered
// once into one block and copied to another, both starting on page
// boundaries. Copied from the stream's own vectors, the floor moved by a
// fifth from build to build with where the heap put them (memcpy slows
// when source and destination lie a few bytes apart modulo 4,096), which
// moved the ratio with it.
struct StreamCopy {
    explicit StreamCopy(const CommandStream& stream)
        : bytes(recordedBytes(stream)), a(bytes + 4096), b(bytes + 4096), from(page(a)), to(page(b)) {
        std::uint8_t* at = from;
        const auto gather = [&](const void* part, std::size_t n) {
            if (n != 0) std::memcpy(at, part, n);
            at += n;
        };
        gather(&stream.camera, sizeof(StreamCamera));
        gather(stream.transforms.data(), stream.transforms.size() * sizeof(StreamTransform));
        gather(stream.litConstants.data(), stream.litConstants.size() * sizeof(LitConstants));
        gather(stream.ownGeometry.vertices.data(), stream.ownGeometry.vertices.size() * sizeof(OwnVertex));
        gather(stream.ownGeometry.indices.data(), stream.ownGeometry.indices.size() * 4);
        for (const auto& row : stream.rows) {
            gather(row.data(), row.size() * sizeof(DrawCommand));
            draws += row.size();
        }
    }
    void copy() {
        std::memcpy(to, from, bytes);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    static std::uint8_t* page(std::vector<std::uint8_t>& v) {
        return v.data() + (4096 - reinterpret_cast<std::uintptr_t>(v.data()) % 4096) % 4096;
    }

    std::size_t bytes, draws = 0;
    std::vector<std::uint8_t> a, b;
    std::uint8_t* from;
    std::uint8_t* to;
};

// The stream recorded eight times a timed round, each into a list of its
// own, so that pausing the timer (two clock reads of the thread's time, each
// a system call) is paid once for eight streams; secondsPerStream is the
// figure to set beside the floor. The lists run between the rounds, untimed.
//
// This device runs a list on the core that recorded it: each run (tens of
// milliseconds on tick 600's stream, even on 8 x 8 targets) streams the
// scene's vertices and the rasteriser's code through the core's caches
// and its page tables' cache, and leaves the stream, the scene's tables,
// the pipelines and the recording's own code cold for the round's first
// recording, which then takes three times as long as the others. A GPU
// runs the lists elsewhere and leaves those where they were. warmed: one
// more stream is recorded untimed once the lists have run (its list runs
// with the next round's), so that the timed recordings find the caches as
// a GPU would leave them, the state the floor's memcpy runs in. The lists'
// own records stay as their runs left them.
//
// floor: the floor is also timed in each round, in the pause, between the
// recordings' rounds (a copy untimed, then kFloorCopies), and timesFloor
// sets the recording beside it. Timed minutes apart, as tick600CopyFloor
// and the recording are, the ratio moved by a fifth from run to run with
// the load the machine's other guests put on its caches and memory.
void recordBatches(benchmark::State& state, rhi::Device& device, Executor& executor, const CommandStream& stream,
                   const SceneTargets& targets, bool warmed, StreamCopy* floor) {
    constexpr int kBatch = 8, kFloorCopies = 32;
    using Clock = std::chrono::steady_clock;
    std::array<rhi::CommandList*, kBatch> lists{};
    rhi::CommandList* spare = nullptr;
    const auto record = [&](rhi::CommandList*& list) {
        list = device.createCommandList();
        const auto done = executor.recordStream(*list, stream, targets, 0);
        if (!done.ok) throw std::runtime_error(done.error);
    };
    if (warmed) record(spare);
    std::uint64_t rounds = 0, before = 0;
    Clock::duration recording{}, copying{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (rhi::CommandList*& list : lists) record(list);
        recording += Clock::now() - start;
        state.PauseTiming();
        if (floor != nullptr) {
            floor->copy();
            const Clock::time_point copies = Clock::now();
            for (int k = 0; k < kFloorCopies; ++k) floor->copy();
            copying += Clock::now() - copies;
        }
        std::uint64_t last = 0;
        if (spare != nullptr) device.submit(spare);
        for (rhi::CommandList* list : lists) last = device.submit(list);
        device.waitIdle(last);
        if (warmed) record(spare);
        if (rounds++ == 0) before = bench::allocationCount();
        state.ResumeTiming();
    }
    if (spare != nullptr) device.waitIdle(device.submit(spare));
    state.counters["allocs_per_frame"] = rounds <= 1 ? 0.0
                                                     : static_cast<double>(bench::allocationCount() - before) /
                                                           static_cast<double>((rounds - 1) * kBatch);
    state.counters["secondsPerStream"] =
        benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (floor != nullptr && copying.count() > 0)
        state.counters["timesFloor"] = std::chrono::duration<double>(recording).count() / kBatch /
                                       (std::chrono::duration<double>(copying).count() / kFloorCopies);
    executor.noteGpuDone();
}

// The same recording in batches of eight (recordBatches). A fixed 400
// rounds: the lists run between the rounds, untimed, and a run until the
// timed span reached the library's minimum would take minutes.
void recordStreamBatch(benchmark::State& state) {
    auto device = varnel::test::cpuDevice({}, 1);
    Executor executor(*device, discScene(), 2);
    const SceneTargets targets = makeSceneTargets(*device, 8, 8);
    CommandStream stream;
    render::fixtures::cameraStream(discScene(), stream, 8, 8);
    recordBatches(state, *device, executor, stream, targets, false, nullptr);
}
BENCHMARK(recordStreamBatch)->Iterations(400);

using bench::Tick600;

Tick600& tick600() {
    static Tick600 race;
    return race;
}

void tick600CopyFloor(benchmark::State& state) {
    StreamCopy floor(*tick600().stream);
    for (auto _ : state) floor.copy();
    state.counters["stream_bytes"] = static_cast<double>(floor.bytes);
    state.counters["draws"] = static_cast<double>(floor.draws);
}
BENCHMARK(tick600CopyFloor);

// recordStreamBatch on tick 600's stream, against tick600CopyFloor: with
// the round's first recording after the lists' runs (Cold), and with the
// caches as a GPU leaves them (Warmed).
void recordTick600Batch(benchmark::State& state, bool warmed) {
    Tick600& race = tick600();
    auto device = varnel::test::cpuDevice({}, 1);
    Executor executor(*device, race.drawer->scene, 2);
    const SceneTargets targets = makeSceneTargets(*device, 8, 8);
    StreamCopy floor(*race.stream);
    recordBatches(state, *device, executor, *race.stream, targets, warmed, &floor);
}
BENCHMARK_CAPTURE(recordTick600Batch, Cold, false)->Iterations(400);
BENCHMARK_CAPTURE(recordTick600Batch, Warmed, true)->Iterations(400);

void uploadCopyFloor(benchmark::State& state) {
    auto device = varnel::test::cpuDevice({}, 1);
    const StagedGpuScene staged = buildGpuScene(*device, discScene(), kSceneRingBytes, nullptr);
    // Both blocks start on page boundaries: memcpy's `rep movsb` runs many
    // times slower when the destination lies 1 to 63 bytes past the source
    // modulo 4,096, which would slow the floor and flatter the ratio.
    const std::size_t bytes = staged.uploadBytes();
    std::vector<std::uint8_t> a(bytes + 4096), b(bytes + 4096);
    const auto page = [](std::vector<std::uint8_t>& v) {
        return v.data() + (4096 - reinterpret_cast<std::uintptr_t>(v.data()) % 4096) % 4096;
    };
    std::uint8_t* from = page(a);
    std::uint8_t* to = page(b);
    for (auto _ : state) {
        std::memcpy(to, from, bytes);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    state.counters["upload_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(uploadCopyFloor);

// makeGpuScene waits for its copies, so each scene is freed at once: the
// retire list frees at its pace (a share of the time between drains), far
// slower than a scene every fraction of a millisecond, and would pile them
// up without end (a gigabyte in two seconds), each upload then writing
// fresh, cold pages.
void wholeUpload(benchmark::State& state) {
    auto device = varnel::test::cpuDevice({}, 1);
    for (auto _ : state) {
        GpuScene scene = makeGpuScene(*device, discScene());
        benchmark::DoNotOptimize(scene.vertices.get());
        scene = GpuScene{};
    }
}
BENCHMARK(wholeUpload);

void targetsMemsetFloor(benchmark::State& state) {
    const auto w = static_cast<std::size_t>(state.range(0)), h = static_cast<std::size_t>(state.range(1));
    // Scene colour 8, motion 4, reactive 1, depth and stencil 5 bytes a pixel.
    std::vector<std::uint8_t> bytes(w * h * 18);
    for (auto _ : state) {
        std::memset(bytes.data(), 0x3C, bytes.size());
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(targetsMemsetFloor)->Args({1280, 720})->Args({640, 448})->Unit(benchmark::kMillisecond);

void backgroundFill(benchmark::State& state) {
    auto device = varnel::test::cpuDevice({}, 1);
    Executor executor(*device, makeEmptyScene(), 1);
    const SceneTargets targets = makeSceneTargets(*device, 1280, 720);
    CommandStream stream;
    render::fixtures::plainStream(stream, 1280, 720);
    std::uint64_t frames = 0, before = 0;
    for (auto _ : state) {
        rhi::CommandList* list = device->createCommandList();
        const auto done = executor.recordStream(*list, stream, targets, 0);
        if (!done.ok) throw std::runtime_error(done.error);
        device->waitIdle(device->submit(list));
        if (frames++ == 0) before = bench::allocationCount();
    }
    allocationsPerFrame(state, before, frames - 1);
    executor.noteGpuDone();
}
BENCHMARK(backgroundFill)->Unit(benchmark::kMillisecond);

void sceneExecution(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    auto device = varnel::test::cpuDevice({}, threads);
    Executor executor(*device, discScene(), 1);
    const SceneTargets targets = makeSceneTargets(*device, 640, 448);
    CommandStream stream;
    render::fixtures::cameraStream(discScene(), stream, 640, 448);
    std::uint64_t frames = 0, before = 0;
    for (auto _ : state) {
        rhi::CommandList* list = device->createCommandList();
        const auto done = executor.recordStream(*list, stream, targets, 0);
        if (!done.ok) throw std::runtime_error(done.error);
        device->waitIdle(device->submit(list));
        if (frames++ == 0) before = bench::allocationCount();
    }
    allocationsPerFrame(state, before, frames - 1);
    executor.noteGpuDone();
}
BENCHMARK(sceneExecution)
    ->Arg(1)
    ->Arg(static_cast<std::int64_t>(std::max(1u, std::min(16u, std::thread::hardware_concurrency()))))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr std::uint64_t kPictureWarmUp = 8;

void racePicture(benchmark::State& state) {
    const unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    auto device = varnel::test::cpuDevice({}, threads);
    const assets::RaceHud art = varnel::test::hudArtFixture(0);
    core::CounterClock clock;
    FrameRecorder recorder(*device, discScene(), art.pictures, 640, 448, clock, AntiAliasing::taa, 2, nullptr);
    recorder.setPictureSeconds(1.0f / 60.0f);
    CommandStream stream;
    render::fixtures::cameraStream(discScene(), stream, 640, 448);
    sim::HudFacts facts = varnel::test::hudFactsFixture(0);
    facts.startCount = 180;
    HudCallList calls;
    const auto built = buildHud(stream.layer, calls, facts, 3, art, 640.0f / 448.0f);
    if (!built.ok) throw std::runtime_error(built.error);
    stream.camera.historyValid = 1;
    rhi::TextureDesc od;
    od.format = rhi::Format::RGBA8;
    od.width = 640;
    od.height = 448;
    od.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
    od.name = "picture";
    auto output = device->createTexture(od);
    std::map<std::string, std::uint64_t> scopes;
    std::vector<rhi::ScopeTime> times;
    std::uint64_t frames = 0, before = 0;
    for (auto _ : state) {
        ++stream.camera.frameNumber;
        stream.camera.jitter = {(frames % 2 == 0 ? 0.5f : -0.5f) / 640.0f, (frames % 4 < 2 ? 0.5f : -0.5f) / 448.0f};
        const auto fence = recorder.recordView(stream, *output, rhi::UseShaderRead);
        if (!fence.ok) throw std::runtime_error(fence.error);
        device->waitIdle(fence.value);
        times.clear();
        device->collectScopeTimes(times);
        for (const rhi::ScopeTime& t : times) scopes[t.name != nullptr ? t.name : "?"] += t.durationNanoseconds;
        // Warm-up is the jitter's first two cycles: each history texture and
        // worker's rows have then been met (later frames allocate nothing).
        if (++frames == kPictureWarmUp) before = bench::allocationCount();
    }
    allocationsPerFrame(state, before, frames > kPictureWarmUp ? frames - kPictureWarmUp : 0);
    state.counters["pictures_per_second"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    const double whole = static_cast<double>(std::max<std::uint64_t>(scopes["frame_span"], 1));
    for (const char* scope : {"scene", "post", "resolve", "hud", "compose"})
        state.counters[std::string("share_") + scope] = static_cast<double>(scopes[scope]) / whole;
    (void)recorder.noteGpuDone();
}
BENCHMARK(racePicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The race's own picture of tick 600 (its stream, HUD layer and HUD art, the
// own TAA with its history) through the frame recorder, at the race's size
// on a given count of device threads: pictures a second, and ticks_ratio, the
// pictures a second over the game's 60 ticks a second (the goal is 1.0 at
// 640 x 448 on 8 threads, 0.5 at 1280 x 720). The simulation's own cost is
// apart: each picture redraws the one stream.
void racePictureRounds(benchmark::State& state, std::uint64_t tick) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const auto height = static_cast<std::uint32_t>(state.range(1));
    const auto threads = static_cast<unsigned>(state.range(2));
    const bool player = state.range(3) != 0;
    static std::map<std::tuple<std::uint64_t, std::uint32_t, std::uint32_t, bool>, std::unique_ptr<Tick600>> races;
    std::unique_ptr<Tick600>& race = races[{tick, width, height, player}];
    if (!race) race = std::make_unique<Tick600>(width, height, false, player, bench::Tick600RayTracing{}, tick);
    CommandStream& stream = *race->stream;
    auto device = varnel::test::cpuDevice({}, threads);
    core::CounterClock clock;
    FrameRecorder recorder(*device, race->drawer->scene, race->drawer->hudArt.pictures, width, height, clock,
                           AntiAliasing::taa, 2, nullptr);
    recorder.setPictureSeconds(1.0f / 60.0f);
    rhi::TextureDesc od;
    od.format = rhi::Format::RGBA8;
    od.width = width;
    od.height = height;
    od.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
    od.name = "picture";
    auto output = device->createTexture(od);
    const StreamCamera camera = stream.camera;
    // Keyed by the names' text without making strings of them: a long
    // name's string would count as the picture's allocation.
    std::map<std::string, std::uint64_t, std::less<>> scopes;
    std::vector<rhi::ScopeTime> times;
    times.reserve(256);
    std::uint64_t frames = 0, before = 0;
    for (auto _ : state) {
        ++stream.camera.frameNumber;
        stream.camera.historyValid = frames == 0 ? camera.historyValid : 1;
        const auto fence = recorder.recordView(stream, *output, rhi::UseShaderRead);
        if (!fence.ok) throw std::runtime_error(fence.error);
        device->waitIdle(fence.value);
        times.clear();
        device->collectScopeTimes(times);
        for (const rhi::ScopeTime& t : times) {
            const std::string_view name = t.name != nullptr ? t.name : "?";
            auto at = scopes.find(name);
            if (at == scopes.end()) at = scopes.emplace(std::string(name), 0).first;
            at->second += t.durationNanoseconds;
        }
        if (++frames == kPictureWarmUp) before = bench::allocationCount();
    }
    stream.camera = camera;
    allocationsPerFrame(state, before, frames > kPictureWarmUp ? frames - kPictureWarmUp : 0);
    const auto spent = [&](const char* scope) {
        const auto at = scopes.find(std::string_view(scope));
        return at == scopes.end() ? std::uint64_t{0} : at->second;
    };
    const double whole = static_cast<double>(std::max<std::uint64_t>(spent("frame_span"), 1));
    for (const char* scope : {"scene", "post", "resolve", "hud", "compose"})
        state.counters[std::string("share_") + scope] = static_cast<double>(spent(scope)) / whole;
    state.counters["device_ms"] = whole / 1e6 / static_cast<double>(std::max<std::uint64_t>(frames, 1));
    state.counters["pictures_per_second"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["ticks_ratio"] = benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsRate);
    (void)recorder.noteGpuDone();
}

void tick600Picture(benchmark::State& state) { racePictureRounds(state, 600); }
BENCHMARK(tick600Picture)
    ->ArgNames({"w", "h", "threads", "player"})
    ->Args({640, 448, 1, 0})
    ->Args({640, 448, 8, 0})
    ->Args({1280, 720, 1, 0})
    ->Args({1280, 720, 8, 0})
    ->Args({640, 448, 1, 1})
    ->Args({640, 448, 8, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// tick600Picture on tick 300's stream: the start, when the pack is still
// close ahead and the pictures cost the most of the race's first minute (the
// windowed race drops its slots there, not at tick 600).
void tick300Picture(benchmark::State& state) { racePictureRounds(state, 300); }
BENCHMARK(tick300Picture)
    ->ArgNames({"w", "h", "threads", "player"})
    ->Args({640, 448, 1, 0})
    ->Args({640, 448, 8, 0})
    ->Args({640, 448, 1, 1})
    ->Args({640, 448, 8, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The race's scene pass alone: tick 600's stream into the scene targets at
// 640 x 448 on 1 and 8 device threads, beside Mesa's llvmpipe drawing the
// same counts (the stream's draws and its triangles a draw, textured and
// depth-tested, an overdraw of 3, the four scene targets) on as many rasteriser threads in
// the same run. device_over_llvmpipe is the device's time over llvmpipe's;
// the goal is at most 1.0 at 8 threads. Where Mesa is absent the peer is
// skipped with the reason.
std::map<unsigned, double>& scenePassMilliseconds() {
    static std::map<unsigned, double> times;
    return times;
}

Tick600& tick600FullSize() {
    static Tick600 race(640, 448, false, false);
    return race;
}

void scenePassRounds(benchmark::State& state, Tick600& race, bool peerTimes) {
    const auto threads = static_cast<unsigned>(state.range(0));
    auto device = varnel::test::cpuDevice({}, threads);
    Executor executor(*device, race.drawer->scene, 1);
    const SceneTargets targets = makeSceneTargets(*device, 640, 448);
    const auto once = [&] {
        rhi::CommandList* list = device->createCommandList();
        const auto done = executor.recordStream(*list, *race.stream, targets, 0);
        if (!done.ok) throw std::runtime_error(done.error);
        device->waitIdle(device->submit(list));
    };
    once();
    std::uint64_t frames = 0, before = bench::allocationCount();
    double spent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        once();
        spent += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    allocationsPerFrame(state, before, frames);
    executor.noteGpuDone();
    if (peerTimes) scenePassMilliseconds()[threads] = spent / static_cast<double>(std::max<std::uint64_t>(frames, 1));
    std::size_t draws = 0, indices = 0;
    for (const auto& row : race.stream->rows)
        for (const DrawCommand& d : row) {
            ++draws;
            indices += d.indexCount;
        }
    state.counters["draws"] = static_cast<double>(draws);
    state.counters["triangles"] = static_cast<double>(indices / 3);
}
void tick600ScenePass(benchmark::State& state) { scenePassRounds(state, tick600FullSize(), true); }
BENCHMARK(tick600ScenePass)->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scene pass of tick 300 (tick300Picture's), beside tick 600's.
void tick300ScenePass(benchmark::State& state) {
    static Tick600 race(640, 448, false, false, bench::Tick600RayTracing{}, 300);
    scenePassRounds(state, race, false);
}
BENCHMARK(tick300ScenePass)->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scene pass of tick 300 with the player's settings (anisotropic reads,
// BC7 pictures) on 1 and 8 device threads, its anisotropic reads taken
// eight at a time in AVX2 and four at a time in SSE2 by turns, pass by pass:
// avx2_over_sse2 is the median AVX2 pass's time over the median SSE2 one's
// (both in the same run, so a loaded machine slows both alike). Skipped
// where the processor has no AVX2.
void tick300PlayerScenePassAvx2(benchmark::State& state) {
    if (!rhi::cpu::lanes::processorHasAvx2()) {
        state.SkipWithError("the processor has no AVX2");
        return;
    }
    static Tick600 race(640, 448, false, true, bench::Tick600RayTracing{}, 300);
    const auto threads = static_cast<unsigned>(state.range(0));
    auto device = varnel::test::cpuDevice({}, threads);
    Executor executor(*device, race.drawer->scene, 1);
    const SceneTargets targets = makeSceneTargets(*device, 640, 448);
    const auto once = [&](bool avx2) {
        rhi::cpu::lanes::setProcessorAvx2(avx2);
        const auto start = std::chrono::steady_clock::now();
        rhi::CommandList* list = device->createCommandList();
        const auto done = executor.recordStream(*list, *race.stream, targets, 0);
        if (!done.ok) throw std::runtime_error(done.error);
        device->waitIdle(device->submit(list));
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    once(true);
    once(false);
    std::vector<double> wide, narrow;
    wide.reserve(4096);
    narrow.reserve(4096);
    for (auto _ : state) {
        // Which goes first changes pass by pass.
        const bool first = wide.size() % 2 == 0;
        const double a = once(first), b = once(!first);
        if (wide.size() < wide.capacity()) {
            wide.push_back(first ? a : b);
            narrow.push_back(first ? b : a);
        }
    }
    rhi::cpu::lanes::setProcessorAvx2(true);
    executor.noteGpuDone();
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double avx2 = median(wide), sse2 = median(narrow);
    state.counters["avx2_ms"] = avx2;
    state.counters["sse2_ms"] = sse2;
    state.counters["avx2_over_sse2"] = sse2 > 0 ? avx2 / sse2 : 0.0;
}
BENCHMARK(tick300PlayerScenePassAvx2)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void llvmpipeScenePass(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    bench::PeerCounts counts;
    std::size_t draws = 0, indices = 0;
    for (const auto& row : tick600FullSize().stream->rows)
        for (const DrawCommand& d : row) {
            ++draws;
            indices += d.indexCount;
        }
    counts.draws = static_cast<std::uint32_t>(std::max<std::size_t>(draws, 1));
    counts.trianglesPerDraw = static_cast<std::uint32_t>(std::max<std::size_t>(indices / 3 / counts.draws, 2));
    std::string why;
    const std::unique_ptr<bench::LlvmpipeScene> peer = bench::LlvmpipeScene::open(counts, threads, why);
    if (peer == nullptr) {
        state.SkipWithError(("no llvmpipe peer: " + why).c_str());
        return;
    }
    peer->draw();
    std::uint64_t frames = 0;
    double spent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        peer->draw();
        spent += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    const double ms = spent / static_cast<double>(std::max<std::uint64_t>(frames, 1));
    state.counters["shaded_pixels"] = static_cast<double>(peer->shadedPixels());
    state.counters["draws"] = static_cast<double>(counts.draws);
    state.counters["triangles_per_draw"] = static_cast<double>(counts.trianglesPerDraw);
    const auto device = scenePassMilliseconds().find(threads);
    if (device != scenePassMilliseconds().end()) state.counters["device_over_llvmpipe"] = device->second / ms;
    state.SetLabel(peer->renderer());
}
BENCHMARK(llvmpipeScenePass)->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
