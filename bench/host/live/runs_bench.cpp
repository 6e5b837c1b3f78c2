// The outputs of runs nobody plays: the WAV file of 600 ticks against a
// copy of its samples, and a shot range's work per written picture beyond
// its draw (read-back, pixel hash, PNG encoding) against a floor of a copy,
// FNV-1a and the PNG floor (a copy, CRC-32 and Adler-32) over the picture,
// with allocations per picture.
#include "host/live/runs/shots.hpp"
#include "host/live/runs/sound_out.hpp"

#include "core/hash.hpp"
#include "core/png.hpp"
#include "counting_allocator.hpp"
#include "render/execute/read_back.hpp"
#include "rhi/cpu/device.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace {

using namespace varnel;

void BM_WriteWav600Ticks(benchmark::State& state) {
    std::vector<std::int16_t> samples(600 * 1600);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 7919);
    for (auto _ : state) {
        auto bytes = host::live::writeWav(samples, 2, 48000);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * samples.size() * 2));
}

void BM_WavFloor(benchmark::State& state) {
    constexpr std::size_t kBytes = 600 * 1600 * 2;
    std::vector<std::int16_t> samples(kBytes / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 7919);
    std::vector<std::uint8_t> copy(kBytes);
    for (auto _ : state) {
        std::memcpy(copy.data(), samples.data(), kBytes);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

BENCHMARK(BM_WriteWav600Ticks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WavFloor)->Unit(benchmark::kMicrosecond);

constexpr std::uint32_t kW = 640, kH = 448;

// A written picture of a range: the target read back, hashed and encoded.
void BM_RangePicture(benchmark::State& state) {
    auto device = rhi::cpu::makeDevice({}, 1);
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = kW;
    d.height = kH;
    d.usage = rhi::UseRenderTarget | rhi::UseCopySource;
    d.initialUse = rhi::UseCopySource;
    auto target = device->createTexture(d);
    std::vector<std::uint8_t> file;
    for (int i = 0; i < 3; ++i) { // warm-up
        const auto rgba = render::readBackTexture(*device, *target);
        (void)core::encodePng(kW, kH, rgba, file);
    }
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : state) {
        const auto rgba = render::readBackTexture(*device, *target);
        benchmark::DoNotOptimize(host::live::pixelHash(rgba));
        (void)core::encodePng(kW, kH, rgba, file);
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["allocationsPerPicture"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(state.iterations());
}

void BM_RangePictureFloor(benchmark::State& state) {
    std::vector<std::uint8_t> pixels(std::size_t{kW} * kH * 4, 7);
    std::vector<std::uint8_t> copy(pixels.size()), png(pixels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), pixels.data(), pixels.size());
        benchmark::DoNotOptimize(core::fnv1a64(copy, core::kFnv1a64Basis));
        std::memcpy(png.data(), copy.data(), copy.size());
        uLong crc = ::crc32(0L, png.data(), static_cast<uInt>(png.size()));
        uLong adler = ::adler32(1L, png.data(), static_cast<uInt>(png.size()));
        benchmark::DoNotOptimize(crc);
        benchmark::DoNotOptimize(adler);
    }
}

BENCHMARK(BM_RangePicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RangePictureFloor)->Unit(benchmark::kMicrosecond);

} // namespace
