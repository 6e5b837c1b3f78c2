/*
 * Measures pixel writes and reads in a GS memory image, the replay of a DMA chain into one, and
 * the decoding of textures out of one. The write and read runs take a pixel format's number as
 * their argument, while the plain copy takes bits per pixel, so runs of equal pixel size can be
 * set side by side by their byte rates. Inputs are built before the timing loops, which leaves
 * only the work itself in the times.
 */
#include "assets/gs/chain_interpreter.hpp"
#include "assets/gs/texture_requests.hpp"
#include "support/gs_emit.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace varnel::assets;
namespace emit = varnel::test::gs;

constexpr std::uint32_t kSide = 1024;

// The result is dereferenced without a test, so the numbers in EACH_FORMAT must be ones
// pixelFormatOf knows.
gs::PixelFormat formatOf(std::int64_t mode) { return *gs::pixelFormatOf(static_cast<std::uint32_t>(mode)); }

// Used only for the byte rates. A format added to EACH_FORMAT that is neither 32, 8 nor 4 bits
// wide needs its own case, or it is counted as 4 bits.
std::uint32_t bitsOf(gs::PixelFormat f) {
    switch (f) {
        case gs::PixelFormat::PSMCT32:
            return 32;
        case gs::PixelFormat::PSMT8:
        case gs::PixelFormat::PSMT8H:
            return 8;
        default:
            return 4;
    }
}

// A 1024 x 1024 rectangle written row by row.
void BM_WriteRow(benchmark::State& state) {
    const gs::PixelFormat f = formatOf(state.range(0));
    gs::ImageMemory m = gs::makeGsMemoryImage(0);
    // A buffer width of 16 counts units of 64 pixels, so a row is 1024 pixels, the same as kSide.
    const gs::BufferLayout layout{0, 16, f};
    std::vector<std::uint32_t> row(kSide);
    // The product wraps modulo 2^32, which scatters the values: 0, 2654435761, 1013904226 and so
    // on.
    for (std::uint32_t k = 0; k < kSide; ++k) row[k] = k * 2654435761u;
    for (auto _ : state) {
        for (std::uint32_t y = 0; y < kSide; ++y) m.writeRow(layout, 0, y, row);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    state.SetBytesProcessed(state.iterations() * kSide * kSide * bitsOf(f) / 8);
}

void BM_ReadRect(benchmark::State& state) {
    const gs::PixelFormat f = formatOf(state.range(0));
    const gs::ImageMemory m = gs::makeGsMemoryImage(0x5A);
    const gs::BufferLayout layout{0, 16, f};
    // The output takes one 32-bit word per pixel in any format, so it is 4 MiB even when the
    // source pixels are 4 bits.
    std::vector<std::uint32_t> out(kSide * kSide);
    for (auto _ : state) {
        m.readRect(layout, 0, 0, kSide, kSide, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    state.SetBytesProcessed(state.iterations() * kSide * kSide * bitsOf(f) / 8);
}

// The physical bound: a plain copy of the bytes the same pixels occupy.
void BM_Memcpy(benchmark::State& state) {
    // 32 bits give 4 MiB, 8 bits 1 MiB and 4 bits 512 KiB.
    const std::size_t bytes = static_cast<std::size_t>(kSide) * kSide * static_cast<std::size_t>(state.range(0)) / 8;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// A chain that fills the whole 4 MiB with one 32-bit transfer, parsed and replayed.
void BM_Replay4MiB(benchmark::State& state) {
    std::vector<std::uint32_t> pixels(kSide * kSide);
    for (std::uint32_t k = 0; k < pixels.size(); ++k) pixels[k] = k;
    const emit::Bytes chain = emit::dmaChain(emit::imageTransfer(0, 16, emit::kPSMCT32, 0, 0, kSide, kSide, pixels));
    gs::ImageMemory m = gs::makeGsMemoryImage(0);
    for (auto _ : state) {
        auto data = gs::parseDmaChain(chain, true);
        // A new interpreter per pass keeps its state out of the next replay. The memory can be
        // reused because the passes write the same pixels.
        gs::ChainInterpreter interpreter(m);
        auto ran = interpreter.run(data.value);
        if (!ran.ok) state.SkipWithError(ran.error.c_str());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(gs::ImageMemory::kBytes));
}

// About 300 4-bit textures of 32 to 256 texels a side with mip levels.
struct Textures {
    gs::ImageMemory memory = gs::makeGsMemoryImage(0x33);
    std::vector<TextureRequest> requests;
    Textures() {
        std::uint32_t block = 0;
        for (std::uint32_t i = 0; i < 300; ++i) {
            TextureRequest r;
            r.key.format = gs::TextureFormat::PSMT4;
            // The width changes with each texture and the height after every fourth, so sixteen
            // shapes repeat. Texture 6 gets exponents 7 and 6, which is 128 x 64.
            r.key.widthExponent = static_cast<std::uint8_t>(5 + i % 4);
            r.key.heightExponent = static_cast<std::uint8_t>(5 + (i / 4) % 4);
            // Widths up to 128 use the minimum of 2; 256 gives 4.
            r.key.bufferWidth = static_cast<std::uint8_t>(std::max(2u, (1u << r.key.widthExponent) / 64));
            // The step of 53 blocks wraps once, at texture 284 (15052 becomes 52). Bases stay
            // below 15000 and palettes lie at 16000 to 16299, so no palette block equals a base
            // block. Textures may overlap, which does no harm as they are only read.
            r.key.baseBlock = static_cast<std::uint16_t>(block % 15000);
            r.key.paletteBlock = static_cast<std::uint16_t>(16000 + i % 300);
            r.key.paletteOffset = static_cast<std::uint8_t>(i % 16);
            r.mipLevels = 3;
            requests.push_back(r);
            block += 53;
        }
    }
};

void BM_DecodeTextureRequests(benchmark::State& state) {
    static const Textures textures;
    const auto threads = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        auto decoded = decodeTextureRequests(textures.memory, textures.requests, threads);
        if (!decoded.ok) state.SkipWithError(decoded.error.c_str());
        benchmark::DoNotOptimize(decoded.value.pictures.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(textures.requests.size()));
}

#define EACH_FORMAT ->Arg(0)->Arg(19)->Arg(20)->Arg(27)->Arg(36)->Arg(44)
BENCHMARK(BM_WriteRow) EACH_FORMAT;
BENCHMARK(BM_ReadRect) EACH_FORMAT;
BENCHMARK(BM_Memcpy)->Arg(32)->Arg(8)->Arg(4);
BENCHMARK(BM_Replay4MiB)->Unit(benchmark::kMillisecond);
// Real time is reported because the CPU time of the calling thread would leave out work done on
// other threads.
BENCHMARK(BM_DecodeTextureRequests)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
