// Time and peak heap of reading fourteen synthetic cars at 1, 2, 4 and 8
// threads. The peak is the most bytes operator new held during a run, less
// what was held before it; each car in flight holds one 4 MiB memory image.

#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/model/car_models.hpp"
#include "counting_allocator.hpp"
#include "support/car_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using namespace varnel;

struct CarsInput {
    std::unique_ptr<assets::GameFiles> game;
    assets::ExecutableImage exe;
    std::vector<assets::LineUpEntry> lineUp;

    CarsInput() {
        test::SyntheticDisc disc;
        test::cars::putSyntheticCars(disc);
        game = std::move(assets::GameFiles::create(disc.fileSystem(), disc.row()).value);
        exe = std::move(assets::parseExecutable(disc.executableBytes()).value);
        for (std::int32_t k = 0; k < 14; ++k) {
            assets::LineUpEntry entry;
            entry.model = k;
            entry.variant = k % 3;
            entry.ownColours.colours = {
                {{static_cast<std::uint8_t>(10 * k), 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}}};
            entry.number = static_cast<std::uint32_t>(k + 1);
            entry.hasNumber = true;
            lineUp.push_back(entry);
        }
    }
};

void BM_ReadCarModels(benchmark::State& state) {
    static CarsInput input;
    const auto threads = static_cast<std::int32_t>(state.range(0));
    std::size_t worst = 0;
    for (auto _ : state) {
        const std::size_t before = bench::heldBytes();
        bench::resetPeak();
        assets::CarModels models;
        auto result = assets::readCarModels(*input.game, input.exe, nullptr, input.lineUp, threads, models);
        worst = std::max(worst, bench::peakBytes() - before);
        if (!result.ok) state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(models);
    }
    state.counters["peak_heap_MiB"] = static_cast<double>(worst) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReadCarModels)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
