// The menus' flow screen's tick: the host words, the dispatcher's frame (the
// boot and the not-ported main menu, alternating, with the menus' restart),
// the overlay text and the state log, beside a copy of the work image.

#include "counting_allocator.hpp"
#include "flow/menu_screen.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace varnel {
namespace {

void BM_menuFlowTick(benchmark::State& state) {
    host::MenuParts menus;
    // The state log is said once: the boot and the main menu leave the same state.
    menus.menusStates = true;
    host::MenuFlowScreen::Parts parts;
    parts.menus = &menus;
    parts.quiet = true;
    host::MenuFlowScreen screen(parts);
    std::uint32_t random = 5;
    std::uint64_t tick = 0;
    std::uint64_t allocations = 0, counted = 0;
    const host::FlowTickInput input;
    for (auto _ : state) {
        flow::ScreenContext context{&random, 1, tick, nullptr};
        const std::uint64_t before = bench::allocationCount();
        benchmark::DoNotOptimize(screen.tick(input, context));
        if (tick >= 10) {
            allocations += bench::allocationCount() - before;
            ++counted;
        }
        ++tick;
    }
    state.counters["records"] = static_cast<double>(screen.callTrace()->calls.size());
    state.counters["allocs_per_tick_after_warm_up"] = static_cast<double>(allocations) / static_cast<double>(counted);
}

// The floor beside it: one copy of the 84,588-byte work image.
void BM_menuWorkCopy(benchmark::State& state) {
    const ui::menu::MenuWork from;
    std::vector<std::uint32_t> to(ui::menu::MenuWork::kWords);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), ui::menu::MenuWork::kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_menuFlowTick)->Name("menuFlowTick")->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_menuWorkCopy)->Name("menuWorkCopy")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace varnel
