// The car step's frame (its orbit camera, turntable, grid and neighbour
// labels) beside the main menu's frame, both on the menu harness with host
// services that note nothing: the car step is meant to cost at most twice
// the main menu's frame.

#include "support/menu_harness.hpp"
#include "ui/menu/screens/car_selection.hpp"
#include "ui/menu/screens/main_menu.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <benchmark/benchmark.h>

namespace varnel {
namespace {

class QuietServices final : public ui::menu::MenuServices {
public:
    std::int32_t callRoutine(std::uint32_t, std::uint32_t, std::span<const std::int32_t>) override { return 0; }
    std::int32_t nextRandom() override { return 0; }
    std::int32_t queryRoutine(std::uint32_t, std::uint32_t, std::span<const std::int32_t>) override { return 1; }
};

void prepare(test::menu::MenuHarness& h, QuietServices& quiet) {
    h.kitServices.services = &quiet;
    h.setEvenEaseCurve();
    for (std::size_t w = 0; w < 320; ++w) h.colour(w) = 0x80808080;
    h.exe.setFloat(0x33355C, 10000.0f);
    h.exe.setFloat(0x333568, 10000.0f);
    h.exe.setFloat(0x3335F0, 400.0f);
    h.exe.setFloat(0x333610, 10.0f);
}

void BM_mainMenuFrame(benchmark::State& state) {
    test::menu::MenuHarness h;
    QuietServices quiet;
    prepare(h, quiet);
    h.work.word(0) = 2;
    h.work.word(4) = 4;
    for (auto _ : state) {
        h.newFrame();
        benchmark::DoNotOptimize(ui::menu::mainMenu(h.kit, 0));
        benchmark::DoNotOptimize(h.trace.calls.data());
    }
    state.counters["records"] = static_cast<double>(h.trace.calls.size());
}

void BM_carPageFrame(benchmark::State& state) {
    test::menu::MenuHarness h;
    QuietServices quiet;
    prepare(h, quiet);
    for (const std::size_t car : {0u, 3u, 6u, 9u, 12u}) h.career.carState[car] = 2;
    const std::size_t row = ui::menu::findScreenRowByName("select_car");
    h.kit.setUpCarChoice(row, {2, 1, 0});
    h.work.word(2) = 7;
    h.work.word(10) = 1;
    h.work.word(11) = 2;
    for (auto _ : state) {
        h.work.word(7) = 400; // the orbit, every frame the same
        h.newFrame();
        benchmark::DoNotOptimize(ui::menu::screens::selectCar(h.kit, row));
        benchmark::DoNotOptimize(h.trace.calls.data());
    }
    state.counters["records"] = static_cast<double>(h.trace.calls.size());
}

BENCHMARK(BM_mainMenuFrame)->Name("mainMenuFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_carPageFrame)->Name("carPageFrame")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace varnel
