// The BC7 encoder per block against the decoder of the same blocks, and the
// compression of a texture table at 1, 2 and 8 workers.

#include "pictures.hpp"
#include "render/compress/bc7.hpp"
#include "render/compress/texture_compression.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using namespace varnel;
using Clock = std::chrono::steady_clock;

// Every 4 x 4 block of the picture, alpha 255, as the compression gathers it.
std::vector<render::Bc7Pixels> blocksOf(const render::SceneTexture& t) {
    // Only the top level is read; any smaller levels of the chain play no part.
    const render::SceneTextureLevel& level = t.levels[0];
    std::vector<render::Bc7Pixels> out;
    // The divisions round down, so columns or rows past the last multiple of 4 are left out. A 256
    // x 256 picture gives 64 x 64 = 4,096 blocks.
    for (std::uint32_t by = 0; by < level.height / 4; ++by)
        for (std::uint32_t bx = 0; bx < level.width / 4; ++bx) {
            render::Bc7Pixels p;
            // i runs row by row through the block: i / 4 is the row, i % 4 the column. At width
            // 256, block (1, 2) and i = 6 read texel (8 + 1) * 256 + 4 + 2 = 2310.
            for (int i = 0; i < 16; ++i)
                p[i] = level.texels[(by * 4 + i / 4) * level.width + bx * 4 + i % 4] | 0xFF000000u;
            out.push_back(p);
        }
    return out;
}

// Encodes the picture's blocks, then decodes them, timing both: the counter
// `encodeOverDecode` is the goal's ratio (at most 300).
void BM_Bc7EncodeAgainstDecode(benchmark::State& state) {
    const auto kind = static_cast<bench::Picture>(state.range(0));
    const std::vector<render::Bc7Pixels> pixels = blocksOf(bench::pictureOf(kind, 256, 256));
    const render::Bc7BlockOptions options = render::textureBlockOptions(2, false);
    // Called ahead of the loop, so its cost falls in neither timed span.
    render::buildBc7Tables();
    std::vector<render::Bc7Block> blocks(pixels.size());
    double encodeSeconds = 0;
    double decodeSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (std::size_t i = 0; i < pixels.size(); ++i) blocks[i] = render::encodeBc7Block(pixels[i], options);
        const auto middle = Clock::now();
        // The sum uses a pixel of each decoded block, so the compiler can't drop the decodes as
        // unused.
        std::uint32_t sink = 0;
        // Ten passes lengthen the decode span against the clock's resolution; the sum below
        // divides by the same 10.
        for (int repeat = 0; repeat < 10; ++repeat)
            for (const render::Bc7Block& block : blocks) sink += render::decodeBc7Block(block).pixels[5];
        benchmark::DoNotOptimize(sink);
        const auto end = Clock::now();
        encodeSeconds += std::chrono::duration<double>(middle - start).count();
        decodeSeconds += std::chrono::duration<double>(end - middle).count() / 10;
    }
    // Both sums cover the same blocks and iterations, so the counts cancel out.
    state.counters["encodeOverDecode"] = encodeSeconds / decodeSeconds;
    state.counters["encode_ns_per_block"] = encodeSeconds * 1e9 / (double(state.iterations()) * double(pixels.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels.size()));
}
BENCHMARK(BM_Bc7EncodeAgainstDecode)
    ->Arg(int(bench::Picture::gradient))
    ->Arg(int(bench::Picture::hardEdge))
    ->Arg(int(bench::Picture::noise))
    ->Arg(int(bench::Picture::discCourse))
    ->Unit(benchmark::kMillisecond);

// A table of 24 textures with whole chains, compressed at 1, 2 and 8 workers.
void BM_CompressTextureTable(benchmark::State& state) {
    std::vector<render::SceneTexture> table;
    for (int i = 0; i < 24; ++i) {
        render::SceneTexture t = bench::pictureOf(bench::Picture(i % 3), 128, 64);
        // 128 x 64 halves down to 2 x 1 and then 1 x 1, eight levels in all; the max keeps the
        // shorter side at 1.
        while (t.levels.back().width > 1 || t.levels.back().height > 1) {
            const auto& last = t.levels.back();
            render::SceneTextureLevel next{std::max(1u, last.width / 2), std::max(1u, last.height / 2), {}, {}, {}};
            // Each lower level is flat, filled with the first texel of the one above. This must
            // precede the push_back, which may move the levels and leave `last` dangling.
            next.texels.assign(std::size_t{next.width} * next.height, last.texels[0]);
            t.levels.push_back(std::move(next));
        }
        table.push_back(std::move(t));
    }
    const auto workers = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy each iteration, so nothing a run does to its table reaches the next.
        std::vector<render::SceneTexture> copy = table;
        state.ResumeTiming();
        benchmark::DoNotOptimize(render::compressTextureTable(copy, {2}, workers, nullptr, 64u << 20));
    }
}
// Wall time, because the calling thread's CPU time would miss work done on other threads.
BENCHMARK(BM_CompressTextureTable)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
