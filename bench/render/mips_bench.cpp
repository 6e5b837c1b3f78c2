// The mip extension of a 1024 x 1024 alpha-tested picture on one task
// against a plain 2 x 2 box chain of the same picture (goal: at most 6x).

#include "pictures.hpp"
#include "render/scene/texture_mips.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using namespace varnel;
using Clock = std::chrono::steady_clock;

// The floor: (a + b + c + d + 2) / 4 per channel, edges clamped.
std::size_t boxChain(const render::SceneTextureLevel& first) {
    // The caller times the whole call, so this copy of the first level counts toward the floor's
    // time.
    std::vector<std::uint32_t> from = first.texels;
    std::uint32_t w = first.width;
    std::uint32_t h = first.height;
    std::size_t bytes = 0;
    // The first level is not counted: 1024 x 1024 gives ten further levels, 512 x 512 down to 1 x
    // 1, or 349,525 texels and 1,398,100 bytes.
    while (w > 1 || h > 1) {
        const std::uint32_t nw = std::max(1u, w / 2);
        const std::uint32_t nh = std::max(1u, h / 2);
        std::vector<std::uint32_t> to(std::size_t{nw} * nh);
        for (std::uint32_t y = 0; y < nh; ++y)
            for (std::uint32_t x = 0; x < nw; ++x) {
                // The clamp matters once a side has shrunk to 1: with w = 1, x1 would be 1 and is
                // held at 0, so the same column is read twice instead of running past the row.
                const std::uint32_t x1 = std::min(2 * x + 1, w - 1);
                const std::uint32_t y1 = std::min(2 * y + 1, h - 1);
                const std::uint32_t a = from[2 * y * w + 2 * x], b = from[2 * y * w + x1], c = from[y1 * w + 2 * x],
                                    d = from[y1 * w + x1];
                std::uint32_t word = 0;
                // The shift binds tighter than the mask, so each term is one channel. The largest
                // sum, 4 * 255 + 2 = 1022, divides to 255 and cannot spill into the next channel.
                for (int s = 0; s < 32; s += 8)
                    word |= (((a >> s & 255) + (b >> s & 255) + (c >> s & 255) + (d >> s & 255) + 2) / 4) << s;
                to[std::size_t{y} * nw + x] = word;
            }
        bytes += to.size() * 4;
        from = std::move(to);
        w = nw;
        h = nh;
    }
    return bytes;
}

void BM_ExtendTextureMipsAgainstBoxChain(benchmark::State& state) {
    const render::SceneTexture picture = bench::pictureOf(bench::Picture::alphaTested, 1024, 1024);
    const render::MipMaterial materials[] = {{0, true, true, 6, 64}};
    double extendSeconds = 0;
    double boxSeconds = 0;
    for (auto _ : state) {
        // Copied before the clock starts, so every round hands over the same picture and the copy
        // stays out of the extension's time.
        std::vector<render::SceneTexture> pictures{picture};
        const auto start = Clock::now();
        benchmark::DoNotOptimize(render::extendTextureMips(pictures, materials, 1));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(boxChain(picture.levels[0]));
        const auto end = Clock::now();
        extendSeconds += std::chrono::duration<double>(middle - start).count();
        boxSeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["extendOverBox"] = extendSeconds / boxSeconds;
}
BENCHMARK(BM_ExtendTextureMipsAgainstBoxChain)->Unit(benchmark::kMillisecond);

} // namespace
