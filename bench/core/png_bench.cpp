/*
 * Times PNG encoding in memory, a floor pass over the same pixels, and a whole write to a file in
 * a temporary folder. The three draw their pixels from one generator and count raw pixel bytes,
 * not PNG bytes, so their rates can be compared directly.
 */
#include "core/png.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> picture(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
    // The low byte of i * 31 repeats every 256 bytes; i >> 12 shifts that pattern by one every
    // 4096 bytes, so byte 0 is 0 and byte 4096 is 1.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
    return pixels;
}

// The encoding in memory: a picture of a run's size into a kept buffer.
void BM_EncodePng(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const auto height = static_cast<std::uint32_t>(state.range(1));
    const std::vector<std::uint8_t> pixels = picture(width, height);
    std::vector<std::uint8_t> file;
    for (auto _ : state) {
        const auto result = varnel::core::encodePng(width, height, pixels, file);
        if (!result.ok) state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pixels.size()));
}

// The floor the encoding is held to: a copy of the same bytes and zlib's
// CRC-32 and Adler-32 over them (what a stored PNG cannot do without).
void BM_PngFloor(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const auto height = static_cast<std::uint32_t>(state.range(1));
    const std::vector<std::uint8_t> pixels = picture(width, height);
    std::vector<std::uint8_t> copy(pixels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), pixels.data(), pixels.size());
        // Both checksums read the copy, not the source, so the memcpy has a use and stays in the
        // measured work. 0 and 1 are the starting values of CRC-32 and Adler-32.
        uLong crc = ::crc32(0L, copy.data(), static_cast<uInt>(copy.size()));
        uLong adler = ::adler32(1L, copy.data(), static_cast<uInt>(copy.size()));
        benchmark::DoNotOptimize(crc);
        benchmark::DoNotOptimize(adler);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pixels.size()));
}

BENCHMARK(BM_EncodePng)->Args({640, 448})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngFloor)->Args({640, 448})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

void BM_WritePng1280x720(benchmark::State& state) {
    const std::uint32_t width = 1280, height = 720;
    const std::vector<std::uint8_t> pixels = picture(width, height);
    std::string folder = (std::filesystem::temp_directory_path() / "varnel-bench-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so the string must be writable, and afterwards it
    // holds the real folder name.
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path path = std::filesystem::path(folder) / "shot.png";
    for (auto _ : state) {
        // Every pass writes to the same path, so once one has succeeded the later ones meet an
        // existing file.
        const auto result = varnel::core::writePng(path, width, height, pixels);
        if (!result.ok) state.SkipWithError(result.error.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pixels.size()));
    // With an error code given, a failed removal is reported there instead of thrown, and the
    // timing still stands.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

BENCHMARK(BM_WritePng1280x720)->Unit(benchmark::kMillisecond);

} // namespace
