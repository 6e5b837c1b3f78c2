// Time and peak heap of the race HUD read on the synthetic HUD, beside the
// floor every read pays: making its sixteen 4 MiB memory images.

#include "assets/game/game_files.hpp"
#include "assets/hud/race_hud.hpp"
#include "counting_allocator.hpp"
#include "support/hud_builders.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace varnel;

struct HudInput {
    std::unique_ptr<assets::GameFiles> game;
    assets::ExecutableImage image;

    HudInput() {
        test::SyntheticDisc disc;
        test::hud::addSyntheticHud(disc);
        game = std::move(assets::GameFiles::create(disc.fileSystem(), disc.row()).value);
        image = std::move(assets::parseExecutable(disc.executableBytes()).value);
    }
};

void BM_ReadRaceHud(benchmark::State& state) {
    // Built before the loop, so its bytes are already in `before` and count towards neither the
    // peak nor the record.
    const HudInput input;
    const auto kind = static_cast<std::int32_t>(state.range(0));
    std::size_t worst = 0, record = 0;
    for (auto _ : state) {
        const std::size_t before = bench::heldBytes();
        bench::resetPeak();
        auto hud = assets::readRaceHud(*input.game, input.image, kind, 3, 5);
        worst = std::max(worst, bench::peakBytes() - before);
        // Read while `hud` is alive, so this is what the finished result keeps, whereas the peak
        // also includes what the read held only for a time. `hud` is freed at the end of the pass,
        // so the next one starts without it.
        record = bench::heldBytes() - before;
        if (!hud.ok) state.SkipWithError(hud.error.c_str());
        benchmark::DoNotOptimize(hud.value);
    }
    state.counters["peak_heap_MiB"] = static_cast<double>(worst) / (1024.0 * 1024.0);
    state.counters["record_KiB"] = static_cast<double>(record) / 1024.0;
}
BENCHMARK(BM_ReadRaceHud)->Arg(0)->Arg(6)->Arg(27)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillSixteenImages(benchmark::State& state) {
    std::size_t worst = 0;
    for (auto _ : state) {
        const std::size_t before = bench::heldBytes();
        bench::resetPeak();
        // Sixteen images of 4 MiB come to 64 MiB. Setting this peak beside that of BM_ReadRaceHud
        // shows how much the read holds beyond its images.
        assets::HudMemoryImages images;
        benchmark::DoNotOptimize(images.signPanel.ones.bytes().data());
        // The peak outlasts the images, but `before` must be taken ahead of them or their bytes
        // would cancel out.
        worst = std::max(worst, bench::peakBytes() - before);
    }
    state.counters["peak_heap_MiB"] = static_cast<double>(worst) / (1024.0 * 1024.0);
}
BENCHMARK(BM_FillSixteenImages)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
