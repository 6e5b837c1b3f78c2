// The race's pictures at the player's own display sizes (1920 x 1080 and
// 2560 x 1440) with the player's settings (texture filtering and
// compression on, the own TAA with its history): tick 600's and tick 300's
// streams through the frame recorder on 1, 8 and 15 device threads, pass by
// pass. Each pass reports its milliseconds a picture (the device's scopes),
// the bytes a pixel it must read and write at the least (its targets', each
// read once), the rate that makes, and that rate over the floor's: a copy
// of a block larger than the last-level cache on as many threads, timed in
// the same run between the pictures (floor_GBps). A pass near the floor's
// rate is bound by memory; one far below it by its arithmetic.
// ticks_ratio is the pictures a second over the game's 60 ticks a second
// (the goal at 1920 x 1080 on 8 threads is 1.0). And the scene pass alone
// at those sizes beside Mesa's llvmpipe on the same counts
// (sceneBesideLlvmpipe). Each run draws sixteen
// pictures, the first eight a warm-up; allocs_per_picture counts the
// others' allocations. The window's present (the picture onto the window's
// surface) is window_bench's presentWindow.

#include "counting_allocator.hpp"
#include "llvmpipe_peer.hpp"
#include "race_tick600.hpp"
#include "render/execute/executor.hpp"
#include "render/execute/frame_recorder.hpp"
#include "support/cpu_device.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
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
using Clock = std::chrono::steady_clock;

// A pass's least traffic a pixel: what its targets hold, each read or
// written once (a neighbourhood read from the caches counts once).
struct PassBytes {
    const char* scope;
    double read, written;
};

// The scene writes colour (RGBA16F 8), depth and stencil (5), motion (RG16F
// 4) and the reactive mask (R8 1) and reads its textures (not counted);
// the grade reads colour into its scratch picture and copies it back; the
// depth of field reads colour and depth, and colour again as it folds its
// grid back in (its grid's smaller planes not counted); a fade reads and
// writes colour; the TAA resolve reads colour, depth, motion, the reactive
// mask and the history (RGBA16F 8) and writes the new history; the HUD
// draws its RGBA8 target (counted whole, though after the first picture it
// writes only its boxes and those the last picture's left out); compose
// reads the resolved picture and the HUD and writes the RGBA8 output.
constexpr PassBytes kPasses[] = {
    {"scene", 0, 18},   {"grade", 16, 16}, {"dof", 20, 8},     {"fade", 8, 8},
    {"resolve", 25, 8}, {"hud", 0, 4},     {"compose", 12, 4},
};

// A copy of `bytes` from one block to another on `threads` threads, each
// its own share of neighbouring bytes (both blocks start on page
// boundaries; memcpy slows when the two lie a few bytes apart modulo
// 4,096).
class CopyFloor {
public:
    CopyFloor(std::size_t bytes, unsigned threads)
        : bytes_(bytes), threads_(threads), a_(bytes + 4096, 1), b_(bytes + 4096) {
        from_ = page(a_);
        to_ = page(b_);
    }
    // Seconds of one copy.
    double copy() {
        const auto start = Clock::now();
        std::vector<std::thread> helpers;
        helpers.reserve(threads_);
        for (unsigned t = 1; t < threads_; ++t) helpers.emplace_back([this, t] { share(t); });
        share(0);
        for (std::thread& h : helpers) h.join();
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::size_t bytes() const { return bytes_; }

private:
    void share(unsigned t) {
        const std::size_t begin = bytes_ * t / threads_ / 64 * 64, end = bytes_ * (t + 1) / threads_ / 64 * 64;
        std::memcpy(to_ + begin, from_ + begin, end - begin);
    }
    static std::uint8_t* page(std::vector<std::uint8_t>& v) {
        return v.data() + (4096 - reinterpret_cast<std::uintptr_t>(v.data()) % 4096) % 4096;
    }
    std::size_t bytes_;
    unsigned threads_;
    std::vector<std::uint8_t> a_, b_;
    std::uint8_t* from_ = nullptr;
    std::uint8_t* to_ = nullptr;
};

// The jitter's first two cycles: each history texture and worker's rows have
// then been met (later pictures allocate nothing).
constexpr std::uint64_t kWarmUp = 8;

void playerPicture(benchmark::State& state) {
    const auto tick = static_cast<std::uint64_t>(state.range(0));
    const auto width = static_cast<std::uint32_t>(state.range(1));
    const auto height = static_cast<std::uint32_t>(state.range(2));
    const auto threads = static_cast<unsigned>(state.range(3));
    // One race at a time (the machine's memory): the runs of one stream
    // and size follow each other.
    static std::tuple<std::uint64_t, std::uint32_t, std::uint32_t> kept;
    static std::unique_ptr<bench::Tick600> race;
    if (!race || kept != std::tuple{tick, width, height}) {
        race.reset();
        race = std::make_unique<bench::Tick600>(width, height, false, true, bench::Tick600RayTracing{}, tick);
        kept = {tick, width, height};
    }
    CommandStream& stream = *race->stream;
    auto device = varnel::test::cpuDevice({}, threads);
    core::CounterClock clock;
    FrameRecorder recorder(*device, race->drawer->scene, race->drawer->hudArt.pictures, width, height, clock,
                           AntiAliasing::taa, 2, nullptr);
    recorder.setPictureSeconds(1.0f / 60.0f);
    auto output = bench::pictureTarget(*device, width, height);
    const StreamCamera camera = stream.camera;
    const double pixels = static_cast<double>(width) * height;
    // Four pictures' colour: well past the last-level cache.
    CopyFloor floor(static_cast<std::size_t>(pixels) * 32, threads);
    std::map<std::string, std::uint64_t, std::less<>> scopes;
    std::vector<rhi::ScopeTime> times;
    times.reserve(256);
    std::uint64_t frames = 0, timed = 0, allocations = 0;
    double floorSeconds = 0, pictureSeconds = 0;
    std::uint64_t floorCopies = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        const auto start = Clock::now();
        ++stream.camera.frameNumber;
        stream.camera.historyValid = frames == 0 ? camera.historyValid : 1;
        const auto fence = recorder.recordView(stream, *output, rhi::UseShaderRead);
        if (!fence.ok) throw std::runtime_error(fence.error);
        device->waitIdle(fence.value);
        const double picture = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(picture);
        times.clear();
        device->collectScopeTimes(times);
        const std::uint64_t made = bench::allocationCount() - before;
        // The floor between the pictures, in the same minute (untimed; its
        // threads' allocations are not the picture's).
        const double copy = floor.copy();
        if (++frames <= kWarmUp) continue;
        allocations += made;
        floorSeconds += copy;
        ++floorCopies;
        pictureSeconds += picture;
        ++timed;
        for (const rhi::ScopeTime& t : times) {
            const std::string_view name = t.name != nullptr ? t.name : "?";
            auto at = scopes.find(name);
            if (at == scopes.end()) at = scopes.emplace(std::string(name), 0).first;
            at->second += t.durationNanoseconds;
        }
    }
    stream.camera = camera;
    (void)recorder.noteGpuDone();
    if (timed == 0) return;
    state.counters["allocs_per_picture"] = static_cast<double>(allocations) / static_cast<double>(timed);
    const double floorRate = 2.0 * static_cast<double>(floor.bytes()) / (floorSeconds / floorCopies) / 1e9;
    state.counters["floor_GBps"] = floorRate;
    const auto spent = [&](std::string_view scope) {
        const auto at = scopes.find(scope);
        return at == scopes.end() ? 0.0 : static_cast<double>(at->second) / 1e6 / static_cast<double>(timed);
    };
    for (const PassBytes& p : kPasses) {
        const double ms = spent(p.scope);
        const std::string name = p.scope;
        state.counters[name + "_ms"] = ms;
        if (ms <= 0) continue;
        const double rate = (p.read + p.written) * pixels / (ms / 1e3) / 1e9;
        state.counters[name + "_GBps"] = rate;
        state.counters[name + "_over_floor"] = rate / floorRate;
    }
    state.counters["device_ms"] = spent("frame_span");
    state.counters["pictures_per_second"] = static_cast<double>(timed) / pictureSeconds;
    state.counters["ticks_ratio"] = static_cast<double>(timed) / pictureSeconds / 60.0;
}
BENCHMARK(playerPicture)
    ->ArgNames({"tick", "w", "h", "threads"})
    ->Args({600, 1920, 1080, 1})
    ->Args({600, 1920, 1080, 8})
    ->Args({600, 1920, 1080, 15})
    ->Args({300, 1920, 1080, 1})
    ->Args({300, 1920, 1080, 8})
    ->Args({300, 1920, 1080, 15})
    ->Args({600, 2560, 1440, 1})
    ->Args({600, 2560, 1440, 8})
    ->Args({600, 2560, 1440, 15})
    ->Args({300, 2560, 1440, 1})
    ->Args({300, 2560, 1440, 8})
    ->Args({300, 2560, 1440, 15})
    ->Iterations(kWarmUp + 8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The race's scene pass alone at the player's sizes: tick 600's stream into
// the scene targets with the command line's texture settings (as
// execute_bench's llvmpipeScenePass draws it at 640 x 448) on the device's
// threads, and Mesa's llvmpipe drawing the same counts (the stream's draws
// and triangles a draw, textured and depth-tested, an overdraw of 3, the
// four scene targets) on as many rasteriser threads, pass by pass in turns,
// the one that goes first changing each round. device_over_llvmpipe is the
// median device pass over the median llvmpipe one (the goal at 1920 x 1080
// on 8 threads: at most 0.5). Skipped where Mesa is absent.
void sceneBesideLlvmpipe(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const auto height = static_cast<std::uint32_t>(state.range(1));
    const auto threads = static_cast<unsigned>(state.range(2));
    bench::Tick600 race(width, height, false, false);
    bench::PeerCounts counts;
    counts.width = width;
    counts.height = height;
    std::size_t draws = 0, indices = 0;
    for (const auto& row : race.stream->rows)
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
    auto device = varnel::test::cpuDevice({}, threads);
    Executor executor(*device, race.drawer->scene, 1);
    const SceneTargets targets = makeSceneTargets(*device, width, height);
    const auto ours = [&] {
        const auto start = Clock::now();
        rhi::CommandList* list = device->createCommandList();
        const auto done = executor.recordStream(*list, *race.stream, targets, 0);
        if (!done.ok) throw std::runtime_error(done.error);
        device->waitIdle(device->submit(list));
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const auto theirs = [&] {
        const auto start = Clock::now();
        peer->draw();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    (void)ours();
    (void)theirs();
    std::vector<double> device_ms, peer_ms;
    device_ms.reserve(1024);
    peer_ms.reserve(1024);
    for (auto _ : state) {
        const bool first = device_ms.size() % 2 == 0;
        const double a = first ? ours() : theirs(), b = first ? theirs() : ours();
        state.SetIterationTime((first ? a : b) / 1e3);
        if (device_ms.size() < device_ms.capacity()) {
            device_ms.push_back(first ? a : b);
            peer_ms.push_back(first ? b : a);
        }
    }
    executor.noteGpuDone();
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double mine = median(device_ms), peers = median(peer_ms);
    state.counters["device_ms"] = mine;
    state.counters["llvmpipe_ms"] = peers;
    state.counters["device_over_llvmpipe"] = peers > 0 ? mine / peers : 0.0;
    state.counters["draws"] = static_cast<double>(counts.draws);
    state.counters["triangles_per_draw"] = static_cast<double>(counts.trianglesPerDraw);
    // The pixels llvmpipe's last pass shaded (its depth test passed) a
    // pixel of the targets, beside the overdraw asked.
    state.counters["llvmpipe_shaded_per_pixel"] =
        static_cast<double>(peer->shadedPixels()) / (static_cast<double>(width) * static_cast<double>(height));
    state.SetLabel(peer->renderer());
}
BENCHMARK(sceneBesideLlvmpipe)
    ->ArgNames({"w", "h", "threads"})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 8})
    ->Args({2560, 1440, 8})
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
