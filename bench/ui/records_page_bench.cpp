// The records report's race history page frame (its wheel, title, arrows,
// texts and backdrop) beside the main menu's frame measured in the same
// run (mainMenuFrame), on the menu harness with host services that note
// nothing.

#include "support/menu_harness.hpp"
#include "ui/menu/screens/records/records_report.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <benchmark/benchmark.h>

namespace varnel {
namespace {

class SilentServices final : public ui::menu::MenuServices {
public:
    std::int32_t callRoutine(std::uint32_t, std::uint32_t, std::span<const std::int32_t>) override { return 0; }
    std::int32_t nextRandom() override { return 0; }
    std::int32_t queryRoutine(std::uint32_t, std::uint32_t, std::span<const std::int32_t>) override { return 1; }
};

void BM_recordsHistoryFrame(benchmark::State& state) {
    test::menu::MenuHarness h;
    SilentServices quiet;
    h.kitServices.services = &quiet;
    h.setEvenEaseCurve();
    for (std::size_t w = 0; w < 320; ++w) h.colour(w) = 0x80808080;
    career::SaveImage image = career::encodeCareerRecord(h.career);
    image[36] = 6;
    for (std::size_t n = 0; n < 6; ++n) image[180 + 12 * n] = static_cast<std::uint8_t>(n);
    h.career = career::decodeCareerRecord(image);
    const std::size_t row = ui::menu::findScreenRowByName("records_report");
    h.work.word(10) = 1;
    h.work.word(12) = 1;
    for (auto _ : state) {
        h.work.word(7) = 30; // at rest, every frame the same
        h.work.word(8) = 30;
        h.newFrame();
        benchmark::DoNotOptimize(ui::menu::screens::recordsReport(h.kit, row));
        benchmark::DoNotOptimize(h.trace.calls.data());
    }
    state.counters["records"] = static_cast<double>(h.trace.calls.size());
}

BENCHMARK(BM_recordsHistoryFrame)->Name("recordsHistoryFrame")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace varnel
