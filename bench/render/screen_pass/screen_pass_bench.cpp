// The screen pass against floors timed in the same run: the title's picture
// (bars, both glows, the grid and four sprites) recorded, run and waited for
// at 1280 x 720 beside a memcpy of the output's bytes (goal: at most 80
// times); checkScreenPrimitives of 1,024 primitives beside a memcpy of their
// 208-byte records (goal: at most 4 times). Each also counts the
// allocations of a call after the first; the logo's fields count theirs.

#include "../../assets/counting_allocator.hpp"
#include "assets/hud/logo.hpp"
#include "render/logo_pass/logo_pass.hpp"
#include "render/screen_pass/screen_lists.hpp"
#include "render/screen_pass/screen_pass.hpp"
#include "support/cpu_device.hpp"
#include "support/screen_art_builders.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using namespace varnel;
using namespace varnel::render;
using Clock = std::chrono::steady_clock;

// Makes three pictures: 256 by 64 at block 0x800, then two of 16 by 16 that share block 0x1C00 and
// differ in x, 0 and 16. titleFrame's sprites name the first by its block.
std::vector<assets::TransferPicture> titleEntries() {
    std::vector<assets::TransferPicture> entries(3);
    for (std::size_t i = 0; i < 3; ++i) {
        auto& e = entries[i];
        e.block = i == 0 ? 0x800u : 0x1C00u;
        e.x = i == 2 ? 16u : 0u;
        e.picture.width = i == 0 ? 256u : 16u;
        e.picture.height = i == 0 ? 64u : 16u;
        e.picture.pixels.resize(std::size_t{e.picture.width} * e.picture.height);
        // The multiplier scatters neighbouring values of k, so the pixels vary yet are the same in
        // every run. The OR keeps the top bit set in each: k = 0 gives 0x80000000 and k = 1 gives
        // 0x809E3779.
        for (std::size_t k = 0; k < e.picture.pixels.size(); ++k)
            e.picture.pixels[k] = 0x80000000u | static_cast<std::uint32_t>(k * 2654435761u >> 8);
    }
    return entries;
}

// A fixed frame, so that each run draws the same picture. The four sprites use block 0x800 and the
// 256 by 64 size of the first entry in titleEntries; a change to one must be made in the other.
// Their last four numbers step by 20 and 40: sprite 0 has 100, 100, 356, 228 and sprite 3 has 160,
// 220, 416, 348.
view::TitleFrame titleFrame() {
    view::TitleFrame f;
    f.shownAgain = 1;
    f.visible = 1;
    f.cycle = 880;
    f.scroll = 900;
    f.shade = 9;
    for (std::uint8_t i = 0; i < 4; ++i)
        f.sprites.push_back(
            {i, 100, 0x800, 0, 0, 256, 64, 100.0f + 20 * i, 100.0f + 40 * i, 356.0f + 20 * i, 228.0f + 40 * i});
    return f;
}

// Times the pass and the copy in turn within each iteration, so that a change in the machine's
// speed during the run touches both sums.
void BM_TitlePictureAgainstMemcpy(benchmark::State& state) {
    auto device = varnel::test::cpuDevice({}, static_cast<unsigned>(state.range(0)));
    auto pictures = loadTitlePictures(titleEntries());
    ScreenPass pass(*device, pictures.value->sheets, 2);
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = 1280;
    d.height = 720;
    d.mips = 1;
    d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
    auto output = device->createTexture(d);
    const auto list =
        buildTitleScreen(titleFrame(), pictures.value->keys, pictures.value->glows, pictures.value->firstGridMask);
    // Four bytes a pixel, as in the RGBA8 output: 3,686,400 bytes. Both vectors are filled here,
    // so the timed copies neither allocate nor meet untouched memory.
    std::vector<std::uint8_t> from(1280 * 720 * 4, 7), to(from.size());
    // Waiting on the fence makes the timed span end with the finished picture and not with its
    // recording.
    const auto once = [&] {
        const auto fence = pass.record(list.value, *output, rhi::UseShaderRead, {1.2f, 225.63637f});
        device->waitIdle(fence.value);
    };
    // An untimed first picture keeps one-time allocations and set-up out of the counters.
    once();
    double passSeconds = 0, floorSeconds = 0;
    std::uint64_t allocations = 0, pictures_ = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        const auto t0 = Clock::now();
        once();
        const auto t1 = Clock::now();
        // The count is taken before the copy, so the difference covers the one call alone.
        allocations += bench::allocationCount() - before;
        std::memcpy(to.data(), from.data(), from.size());
        // Nothing reads the copy, so without this the compiler could drop it and leave a floor of
        // almost nothing.
        benchmark::DoNotOptimize(to.data());
        const auto t2 = Clock::now();
        passSeconds += std::chrono::duration<double>(t1 - t0).count();
        floorSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++pictures_;
    }
    // A ratio of sums, not a mean of ratios, so one very short copy can't dominate it. The
    // library's own time spans the whole loop body, copy included; judge the goal by this counter.
    state.counters["passOverMemcpy"] = passSeconds / floorSeconds;
    state.counters["allocsPerPicture"] = static_cast<double>(allocations) / static_cast<double>(pictures_);
}
// The argument reaches cpuDevice through state.range(0), so each value has its own device and its
// own floor.
BENCHMARK(BM_TitlePictureAgainstMemcpy)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_CheckPrimitivesAgainstMemcpy(benchmark::State& state) {
    ScreenDrawList list;
    for (std::uint32_t i = 0; i < 1024; ++i) {
        ScreenPrimitive p = newScreenPrimitive();
        // The first coordinate runs from 0 to 639 and starts again at i = 640, so it stays below
        // the 640 passed after it. The last argument is 1 for every third primitive, 342 of the
        // 1,024, so neighbours in the list differ.
        makeSolidQuad(p, static_cast<float>(i % 640), 0, 640, 448, 0.5f, 0.5f, 0.5f, 1, i % 3 == 0 ? 1 : 0);
        list.primitives.push_back(p);
    }
    // Kept outside the loop and passed to every call, so that storage gained in the untimed first
    // call can serve the later ones.
    ScreenQuads quads;
    (void)checkScreenPrimitives(list, 0, quads);
    std::vector<std::uint8_t> from(1024 * kScreenQuadBytes, 3), to(from.size());
    double checkSeconds = 0, floorSeconds = 0;
    std::uint64_t allocations = 0, calls = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        const auto t0 = Clock::now();
        // Passing on the result keeps the call from being removed as unused.
        benchmark::DoNotOptimize(checkScreenPrimitives(list, 0, quads).ok);
        const auto t1 = Clock::now();
        allocations += bench::allocationCount() - before;
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        const auto t2 = Clock::now();
        checkSeconds += std::chrono::duration<double>(t1 - t0).count();
        floorSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++calls;
    }
    state.counters["checkOverMemcpy"] = checkSeconds / floorSeconds;
    state.counters["allocsPerCall"] = static_cast<double>(allocations) / static_cast<double>(calls);
}
BENCHMARK(BM_CheckPrimitivesAgainstMemcpy)->Unit(benchmark::kMicrosecond);

// The logo's fields at 1280 x 720, the letters landing and a fade: the
// allocations of a field after the first (goal: none).
void BM_LogoFieldAllocations(benchmark::State& state) {
    auto file = assets::readLogoPack(varnel::test::screens::screenArtLogoFile());
    auto art = loadLogoArt(file.value, 512.0f, 1.0f);
    auto device = varnel::test::cpuDevice({}, static_cast<unsigned>(state.range(0)));
    LogoPass pass(*device, *art.value, 2);
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = 1280;
    d.height = 720;
    d.mips = 1;
    d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
    auto output = device->createTexture(d);
    view::LogoFrame frame;
    // The frame stays the same for every field, so the allocation count can't vary with its
    // contents.
    frame.kind = 1;
    for (std::size_t i = 0; i < 5; ++i) frame.letters[i] = {1, 0.0f, 4.0f, 0.0f, {}, 0};
    frame.fade = 40;
    const auto once = [&] {
        const auto fence = pass.draw(frame, *output, rhi::UseShaderRead);
        device->waitIdle(fence.value);
    };
    // Two untimed fields, so that what is allocated in either one stays out of allocsPerField.
    once();
    once();
    std::uint64_t allocations = 0, fields = 0;
    // No clock or floor here: the body is little more than the field, so the library's time is
    // close to that of one field.
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        once();
        allocations += bench::allocationCount() - before;
        ++fields;
    }
    state.counters["allocsPerField"] = static_cast<double>(allocations) / static_cast<double>(fields);
}
BENCHMARK(BM_LogoFieldAllocations)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
