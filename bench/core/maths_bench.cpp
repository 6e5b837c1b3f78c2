#include "core/maths.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

// Nanoseconds per call of the console-exact routines the simulation and the
// menus call most, over a fixed spread of arguments.

namespace {

namespace vc = varnel::core;

constexpr std::size_t kCount = 1024;
using Arguments = std::array<float, kCount>;

// Angles evenly spread over [-pi, pi]: the range the game passes.
Arguments angles() {
    Arguments out{};
    for (std::size_t i = 0; i < kCount; ++i) {
        out[i] = -3.14159f + 6.28318f * static_cast<float>(i) / static_cast<float>(kCount);
    }
    return out;
}

// Arguments from 10^6 up, reduced through the large-argument kernel.
Arguments largeArguments() {
    Arguments out{};
    for (std::size_t i = 0; i < kCount; ++i) out[i] = 1e6f + 7919.0f * static_cast<float>(i);
    return out;
}

// One call per iteration; a second argument is taken further along the list.
template <class Call> void timeCalls(benchmark::State& state, const Arguments& xs, Call call) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(call(xs[i], xs[(i + 331) % kCount]));
        i = (i + 1) % kCount;
    }
}

void sineOf(benchmark::State& state) {
    timeCalls(state, angles(), [](float x, float) { return vc::sinf(x); });
}
void cosineOf(benchmark::State& state) {
    timeCalls(state, angles(), [](float x, float) { return vc::cosf(x); });
}
void largeCosineOf(benchmark::State& state) {
    timeCalls(state, largeArguments(), [](float x, float) { return vc::cosf(x); });
}
void arctangent2(benchmark::State& state) {
    timeCalls(state, angles(), [](float y, float x) { return vc::atan2f(y, x); });
}
void gameSinCos(benchmark::State& state) {
    timeCalls(state, angles(), [](float x, float) { return vc::sinCos(x); });
}

BENCHMARK(sineOf)->Name("sinf");
BENCHMARK(cosineOf)->Name("cosf");
BENCHMARK(largeCosineOf)->Name("cosf/large argument");
BENCHMARK(arctangent2)->Name("atan2f");
BENCHMARK(gameSinCos)->Name("sinCos");

} // namespace
