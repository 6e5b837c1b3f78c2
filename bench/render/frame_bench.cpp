// buildFrame of the synthetic disc's default race at its worst frame (the
// frame of the first 1,800 ticks whose stream holds the most bytes), beside
// a memcpy of that stream's bytes in the same run; the goal is a build of at
// most 20 times the copy, with no allocation per frame.

#include "counting_allocator.hpp"
#include "host/race/race_stage.hpp"
#include "host/race/setup/race_set_up.hpp"
#include "load/run_assembly.hpp"
#include "render/frame/build_frame.hpp"
#include "render/frame/hud.hpp"
#include "render/frame/scene_drawer.hpp"
#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace varnel;

constexpr std::uint64_t kTicks = 1800;

// Counts the elements in use, not the capacity, so storage kept from an earlier frame does not
// make a stream look larger.
template <class T> std::size_t bytesOf(const std::vector<T>& v) { return v.size() * sizeof(T); }

// The arrays summed here must match those copied in BM_CopyWorstStream, which sizes its target
// with this sum and copies without a bounds check; an array added only there would be written past
// the end. The camera is always counted, so the result is above zero even for an empty stream.
std::size_t streamBytes(const render::CommandStream& s) {
    std::size_t n = sizeof(render::StreamCamera) + bytesOf(s.transforms) + bytesOf(s.litConstants) +
                    bytesOf(s.ownGeometry.vertices) + bytesOf(s.ownGeometry.indices) + bytesOf(s.layer.quads) +
                    bytesOf(s.layer.triangles) + bytesOf(s.preGradeLayer.quads) + bytesOf(s.preGradeLayer.triangles) +
                    bytesOf(s.rayTracing.instances) + bytesOf(s.rayTracing.lights);
    for (const auto& row : s.rows) n += bytesOf(row);
    return n;
}

// The race's drawer and its worst frame, found once.
struct WorstFrame {
    test::TempDir dir;
    std::unique_ptr<render::SceneDrawer> drawer;
    std::unique_ptr<sim::ViewFacts> previous = std::make_unique<sim::ViewFacts>();
    std::unique_ptr<sim::ViewFacts> current = std::make_unique<sim::ViewFacts>();
    render::HudLayer layer;
    std::uint64_t tick = 0;
    std::size_t bytes = 0;

    // Loads a freshly made disc, then runs the race and keeps the facts and HUD layer of the
    // largest stream. Each loading result is checked before its value is used, and the first
    // failure throws with that step's own error.
    WorstFrame() {
        const auto disc = dir.path() / "disc";
        test::runProgram({VARNEL_MKDISC, VARNEL_DISC_DESCRIPTION, disc.string()});
        const host::RaceSetUp setUp = host::defaultDiscRaceSetUp();
        load::DiscSteps steps;
        auto game = steps.open(disc);
        if (!game.ok) throw std::runtime_error(game.error);
        auto data = steps.raceData(*game.value, setUp.start);
        if (!data.ok) throw std::runtime_error(data.error);
        auto view = steps.rendererAssets(*game.value, setUp.start, data.value.lineUp, 2);
        if (!view.ok) throw std::runtime_error(view.error);
        const auto hud = host::chooseRaceHud(setUp);
        if (!hud.ok) throw std::runtime_error(hud.error);
        auto art = steps.hudArt(*game.value, setUp.start, static_cast<int>(hud.value.kind));
        if (!art.ok) throw std::runtime_error(art.error);
        render::Settings settings;
        settings.width = 1280;
        settings.height = 720;
        auto made = render::makeSceneDrawer(view.value, std::move(art.value), settings, 0, false, nullptr);
        if (!made.ok) throw std::runtime_error(made.error);
        drawer = std::move(made.value);

        auto race = test::prepareDiscRace(disc, setUp, true);
        if (!race.ok) throw std::runtime_error(race.error);
        host::RaceStage stage(std::move(race.value), false);
        auto last = std::make_unique<sim::FrameFacts>();
        for (std::uint64_t t = 0; t < kTicks; ++t) {
            const host::TickResult result = stage.tick(std::nullopt);
            if (result.kind != 0) break;
            const sim::FrameFacts& frame = stage.session().currentFrame();
            // On the first tick there is no earlier frame, so the frame stands in as its own
            // predecessor.
            auto drawn = drawer->drawFrame(t == 0 ? frame : *last, frame, 1.0f);
            // A failed draw or a frame with more than one stream does not compete, but the race
            // goes on and last still advances.
            if (drawn.ok && drawn.value.count == 1) {
                const std::size_t n = streamBytes(*drawn.value.streams[0]);
                // The strict comparison keeps the earliest of equally large frames: with 900, 1200
                // and 1200 bytes at ticks 0, 1 and 2, tick 1 is kept.
                if (n > bytes) {
                    bytes = n;
                    tick = t;
                    *previous = last->views[0];
                    *current = frame.views[0];
                    render::copyHudLayer(layer, drawn.value.streams[0]->layer);
                }
            }
            *last = frame;
        }
        stage.close();
        if (bytes == 0) throw std::runtime_error("the race drew no frame");
    }
};

WorstFrame& worst() {
    // Built on the first call and shared by both benchmarks, so the race runs once and outside
    // their timed loops. If the constructor throws, the static stays unbuilt and the next call
    // tries again.
    static WorstFrame frame;
    return frame;
}

// The request only points at w's data and at spent, so both must outlive the build. Its alpha is
// 0.5 while the search drew at 1, so the stream built from it can differ in size from w.bytes.
render::DrawRequest requestOf(WorstFrame& w, render::CommandStream* spent) {
    render::DrawRequest r;
    r.previous = w.previous.get();
    r.current = w.current.get();
    r.alpha = 0.5f;
    r.layer = &w.layer;
    r.spent = spent;
    return r;
}

void BM_BuildFrameWorst(benchmark::State& state) {
    WorstFrame& w = worst();
    render::SceneDrawer& d = *w.drawer;
    auto cache = std::make_unique<render::CachedView>();
    render::CommandStream spare;
    // Warm up: the cache of the previous picture and the spare's storage.
    for (int n = 0; n < 3; ++n) {
        auto built = render::buildFrame(requestOf(w, &spare), *cache, d.settings, d.scene);
        if (!built.ok) throw std::runtime_error(built.error);
        // The finished stream goes back into spare, whose address the next request carries as
        // spent; this is how one build's storage reaches the next.
        spare = std::move(built.value.stream);
        *cache = built.value.cachedView;
    }
    const std::uint64_t before = bench::allocationCount();
    std::uint64_t runs = 0;
    for (auto _ : state) {
        // Unlike the warm-up, the loop does not store the new cached view.
        auto built = render::buildFrame(requestOf(w, &spare), *cache, d.settings, d.scene);
        benchmark::DoNotOptimize(built.ok);
        spare = std::move(built.value.stream);
        ++runs;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(runs == 0 ? 1 : runs);
    state.counters["tick"] = static_cast<double>(w.tick);
    state.counters["stream_bytes"] = static_cast<double>(w.bytes);
}
BENCHMARK(BM_BuildFrameWorst);

// The floor: the worst stream's arrays copied as bytes.
void BM_CopyWorstStream(benchmark::State& state) {
    WorstFrame& w = worst();
    render::SceneDrawer& d = *w.drawer;
    auto cache = std::make_unique<render::CachedView>();
    // One build outside the timed loop is enough: built owns the stream, and s refers to it for
    // the whole benchmark.
    auto built = render::buildFrame(requestOf(w, nullptr), *cache, d.settings, d.scene);
    if (!built.ok) throw std::runtime_error(built.error);
    const render::CommandStream& s = built.value.stream;
    std::vector<unsigned char> target(streamBytes(s));
    for (auto _ : state) {
        unsigned char* out = target.data();
        const auto copy = [&](const auto& v) {
            const std::size_t n = bytesOf(v);
            // An empty vector may hand out a null pointer, which memcpy must not be given even for
            // zero bytes.
            if (n != 0) std::memcpy(out, v.data(), n);
            out += n;
        };
        std::memcpy(out, &s.camera, sizeof s.camera);
        out += sizeof s.camera;
        copy(s.transforms);
        copy(s.litConstants);
        copy(s.ownGeometry.vertices);
        copy(s.ownGeometry.indices);
        for (const auto& row : s.rows) copy(row);
        copy(s.layer.quads);
        copy(s.layer.triangles);
        copy(s.preGradeLayer.quads);
        copy(s.preGradeLayer.triangles);
        copy(s.rayTracing.instances);
        copy(s.rayTracing.lights);
        // Without these two calls the compiler could drop copies whose bytes are never read.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.counters["stream_bytes"] = static_cast<double>(target.size());
}
BENCHMARK(BM_CopyWorstStream);

} // namespace
