// Time and peak heap of the course model and the props file readers at 1, 4
// and 8 threads. The peak is the most bytes operator new held during a run,
// less what was held before it.

#include "assets/course/course_model.hpp"
#include "assets/course/props_file.hpp"
#include "assets/gs/chain_interpreter.hpp"
#include "counting_allocator.hpp"
#include "support/course_builders.hpp"
#include "support/gs_emit.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace varnel;
using Bytes = std::vector<std::uint8_t>;

// Runs the read once per iteration and reports the highest peak above what
// was held when each run began.
template <class Read> void measure(benchmark::State& state, Read read) {
    std::size_t worst = 0;
    for (auto _ : state) {
        const std::size_t before = bench::heldBytes();
        bench::resetPeak();
        auto result = read();
        worst = std::max(worst, bench::peakBytes() - before);
        if (!result.ok) state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(result.value);
    }
    state.counters["peak_heap_MiB"] = static_cast<double>(worst) / (1024.0 * 1024.0);
}

void BM_ReadCourseModel(benchmark::State& state) {
    const Bytes model = test::course::courseModelSection(test::course::stripCourseModel(650));
    const assets::FileView view(model);
    const auto threads = static_cast<std::uint32_t>(state.range(0));
    measure(state, [&] { return assets::readCourseModel(view, 0, threads); });
}
BENCHMARK(BM_ReadCourseModel)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A course memory with four 64 x 64 4-bit textures, and 24 chains each
// rewriting a small patch of one of them.
struct PropsInput {
    assets::gs::ImageMemory memory = assets::gs::makeGsMemoryImage(0);
    std::vector<Bytes> chains;
    std::vector<assets::TextureRequest> requests;

    PropsInput() {
        namespace emit = test::gs;
        assets::gs::ChainInterpreter interpreter(memory);
        for (std::uint32_t t = 0; t < 4; ++t) {
            std::vector<std::uint32_t> texels(64 * 64);
            for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = (i + t) % 16;
            (void)interpreter.run(emit::imageTransfer(0x100 + 0x40 * t, 2, emit::kPSMT4, 0, 0, 64, 64, texels));
            assets::TextureKey key;
            key.baseBlock = static_cast<std::uint16_t>(0x100 + 0x40 * t);
            key.bufferWidth = 2;
            key.format = assets::gs::TextureFormat::PSMT4;
            key.widthExponent = 6;
            key.heightExponent = 6;
            key.paletteBlock = 0x300;
            requests.push_back({key, 0});
        }
        for (std::uint32_t c = 0; c < 24; ++c) {
            const std::vector<std::uint32_t> patch(8 * 8, c % 16);
            chains.push_back(emit::dmaChain(
                emit::imageTransfer(0x100 + 0x40 * (c % 4), 2, emit::kPSMT4, 8 * (c % 7), 8 * (c % 5), 8, 8, patch)));
        }
    }
};

void BM_ReadPropsFile(benchmark::State& state) {
    const PropsInput input;
    const std::vector<std::span<const std::uint8_t>> chains(input.chains.begin(), input.chains.end());
    const auto threads = static_cast<std::uint32_t>(state.range(0));
    measure(state, [&] { return assets::readPropsFile(input.memory, chains, input.requests, threads); });
}
BENCHMARK(BM_ReadPropsFile)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
