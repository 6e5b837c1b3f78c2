#include "counting_allocator.hpp"
#include "render/frame/hud.hpp"
#include "support/hud_art.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

using namespace varnel;

// The one-player HUD of a race in its countdown: the digit posed in three
// layers, the ring's 25 segments, the banner's three copies sliding in, the
// needle, the speed panel, the laps and two lap rows, on a 16:9 output.
struct CountdownFrame {
    assets::RaceHud art = test::hudArtFixture(0);
    sim::HudFacts facts = test::hudFactsFixture(0);
    render::HudLayer layer;
    render::HudCallList calls;

    CountdownFrame() {
        facts.startCount = 180;
        facts.lastEventCounter = 12;
        const auto built = render::buildHud(layer, calls, facts, 3, art, 16.0f / 9.0f);
        if (!built.ok) throw std::runtime_error(built.error);
    }
    std::size_t layerBytes() const {
        return layer.quads.size() * sizeof(render::HudQuad) + layer.triangles.size() * sizeof(render::HudTriangle);
    }
};

void BM_BuildHudCountdown(benchmark::State& state) {
    CountdownFrame frame;
    const std::uint64_t before = bench::allocationCount();
    std::uint64_t runs = 0;
    for (auto _ : state) {
        const auto built = render::buildHud(frame.layer, frame.calls, frame.facts, 3, frame.art, 16.0f / 9.0f);
        benchmark::DoNotOptimize(built.ok);
        benchmark::DoNotOptimize(frame.layer.triangles.data());
        ++runs;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(runs == 0 ? 1 : runs);
    state.counters["calls"] = static_cast<double>(frame.calls.calls.size());
    state.counters["quads"] = static_cast<double>(frame.layer.quads.size());
    state.counters["triangles"] = static_cast<double>(frame.layer.triangles.size());
    state.counters["layer_bytes"] = static_cast<double>(frame.layerBytes());
}
BENCHMARK(BM_BuildHudCountdown);

// The floor: the layer's quads and triangles copied as bytes.
void BM_CopyCountdownLayer(benchmark::State& state) {
    const CountdownFrame frame;
    std::vector<unsigned char> target(frame.layerBytes());
    for (auto _ : state) {
        const std::size_t quads = frame.layer.quads.size() * sizeof(render::HudQuad);
        std::memcpy(target.data(), frame.layer.quads.data(), quads);
        std::memcpy(target.data() + quads, frame.layer.triangles.data(),
                    frame.layer.triangles.size() * sizeof(render::HudTriangle));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.counters["layer_bytes"] = static_cast<double>(frame.layerBytes());
}
BENCHMARK(BM_CopyCountdownLayer);

} // namespace
