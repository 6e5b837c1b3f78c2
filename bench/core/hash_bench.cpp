/*
 * Measures the throughput of SHA-256, once for each of two engines, and of 64-bit FNV-1a, all over
 * one shared 64 MiB buffer. The buffer is filled on first use, before a timed loop starts, and is
 * only read afterwards.
 */
#include "core/hash.hpp"
#include "core/sha256.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace varnel::core;

const std::vector<std::uint8_t>& buffer64MiB() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(std::size_t{64} << 20);
        std::uint32_t x = 1;
        // x steps modulo 2^32 and its bits 16 to 23 become the byte: from 1, the first x is
        // 1103527590, which gives 0xC6.
        for (auto& byte : b) byte = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
        return b;
    }();
    return bytes;
}

void shaOver(benchmark::State& state, Sha256Engine engine) {
    // The engine choice outlasts this call, so the earlier one is put back after the loop for
    // whatever hashes next.
    const Sha256Engine before = sha256Engine();
    if (!useSha256Engine(engine)) {
        state.SkipWithError("the processor lacks this engine");
        return;
    }
    const auto& bytes = buffer64MiB();
    for (auto _ : state) {
        Sha256 sha;
        sha.update(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(sha.final());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    useSha256Engine(before);
}

void BM_Sha256Portable(benchmark::State& state) { shaOver(state, Sha256Engine::Portable); }
void BM_Sha256ShaInstructions(benchmark::State& state) { shaOver(state, Sha256Engine::ShaInstructions); }

void BM_Fnv1a64(benchmark::State& state) {
    const auto& bytes = buffer64MiB();
    for (auto _ : state) benchmark::DoNotOptimize(fnv1a64(bytes.data(), bytes.size(), kFnv1a64Basis));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_Sha256Portable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256ShaInstructions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fnv1a64)->Unit(benchmark::kMillisecond);

} // namespace
