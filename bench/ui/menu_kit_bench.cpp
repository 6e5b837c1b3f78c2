// The kit's part of a menu frame: what a busy screen's frame records and asks
// through the kit, on the menu harness, beside a copy of the work image.

#include "counting_allocator.hpp"
#include "support/menu_harness.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace varnel {
namespace {

using ui::menu::kit::Animator;

// Host services that answer without noting anything (the harness's own note
// every call, which grows a list).
class QuietServices final : public ui::menu::MenuServices {
public:
    std::int32_t callRoutine(std::uint32_t, std::uint32_t, std::span<const std::int32_t>) override { return 0; }
    std::int32_t nextRandom() override { return 0; }
    std::int32_t queryRoutine(std::uint32_t, std::uint32_t, std::span<const std::int32_t>) override { return 1; }
};

// A frame as a list screen makes it: the frame's markers, the fade, a
// cursor over eight items with the decide and cancel tests, sixteen rows of
// text and sprites coloured from faded colour words, four eased slides, an
// animator, a game routine picture call, a time and two commands.
void menuFrame(test::menu::MenuHarness& h, Animator& slide, std::uint32_t frame) {
    ui::menu::kit::Kit& kit = h.kit;
    h.newFrame();
    kit.recordMarker(0x24D2DC, {1, 6, 64, 1, 0, 0, 1, 2});
    kit.fadeInStep(0x250100);
    kit.moveCursor(0x250110, 8, 0, 0, 0);
    benchmark::DoNotOptimize(kit.decidePressed(0x250120, 0));
    benchmark::DoNotOptimize(kit.cancelPressed(0x250124, 0));
    for (std::int32_t row = 0; row < 16; ++row) {
        kit.fadeWord(0x250200, 20 + row, 4);
        const auto colour = static_cast<std::int32_t>(kit.readWord(0x250204, 20 + row));
        kit.recordCall(2, 0x250208, {0, 40, 60 + 20 * row, 0x330000 + 16 * row, colour});
        kit.recordCall(4, 0x25020C, {row, 20, 60 + 20 * row, 0xFFFFFF, 1, colour});
    }
    for (std::int32_t i = 0; i < 4; ++i)
        benchmark::DoNotOptimize(
            kit.ease(0x250300 + 4 * static_cast<std::uint32_t>(i), static_cast<std::int32_t>(frame % 40), 30, 640));
    kit.animatorTick(0x250400, slide);
    const std::array<std::int32_t, 3> picture = {12, 3, 1};
    kit.recordGameCall(0x250500, 0x2A5F00, picture, {});
    benchmark::DoNotOptimize(kit.splitTime(0x250600, 83456));
    kit.commandPair(0x200, 0, 3, 9);
    kit.commandPair(0x102, 0, 1, static_cast<std::int32_t>(frame));
    kit.recordMarker(0x21DF9C, {1, 0, 0, 1, 0, 0, 1, 3});
}

void BM_kitMenuFrame(benchmark::State& state) {
    test::menu::MenuHarness h;
    QuietServices quiet;
    h.kitServices.services = &quiet;
    std::array<std::int32_t, 20> steps{};
    for (std::int32_t i = 0; i < 20; ++i) steps[static_cast<std::size_t>(i)] = 10 * i;
    h.setEaseCurve(steps, 20000.0f);
    for (std::size_t w = 0; w < 320; ++w) h.colour(w) = 0x80808080;
    Animator slide;
    h.kit.animatorSetup(0x250700, 1, slide, 0, 0, 100, 1);
    h.kit.animatorRestart(0x250704, 1, slide);
    std::uint32_t frame = 0;
    std::uint64_t allocations = 0, counted = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        h.pads[0].repeat = (frame & 7) == 0 ? 0x4000 : 0;
        menuFrame(h, slide, frame);
        benchmark::DoNotOptimize(h.trace.calls.data());
        if (frame >= 10) {
            allocations += bench::allocationCount() - before;
            ++counted;
        }
        ++frame;
    }
    state.counters["records"] = static_cast<double>(h.trace.calls.size());
    state.counters["allocs_per_frame_after_warm_up"] = static_cast<double>(allocations) / static_cast<double>(counted);
}

// The floor beside it: one copy of the 84,588-byte work image.
void BM_workImageCopy(benchmark::State& state) {
    const ui::menu::MenuWork from;
    std::vector<std::uint32_t> to(ui::menu::MenuWork::kWords);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), ui::menu::MenuWork::kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_kitMenuFrame)->Name("kitMenuFrame")->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_workImageCopy)->Name("workImageCopy")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace varnel
