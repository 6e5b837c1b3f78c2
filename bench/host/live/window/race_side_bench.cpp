// The screens over the menus' steps once warm: a paused race's frame, a
// results tick and an ending tick make no allocation, with the menus
// answering "nothing" so that each screen goes on.

#include "counting_allocator.hpp"
#include "flow/game_ending.hpp"
#include "flow/game_results.hpp"
#include "flow/race_pause.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace varnel;

// Menus whose every step answers nothing, with the rows the screens look for.
class QuietMenus final : public host::MenuSteps {
public:
    // Each row gets its name and an empty handler, so a search by name finds a row that has no
    // code to run. The rows are built once here, before any tick is counted.
    QuietMenus() {
        for (const char* name : {"results_dispatch", "ending_setup", "ending_credits"})
            tables_.rows.push_back({name, {}});
    }
    ui::menu::MenuResult stepHandler(int, const Pads&, std::uint32_t, flow::ScreenContext&) override { return {}; }
    ui::menu::MenuResult stepMusicRoom(int, const Pads&, bool, flow::ScreenContext&) override { return {}; }
    ui::menu::MenuResult stepRaceSide(int, const Pads&, std::uint32_t, const ui::menu::RaceFacts& facts,
                                      flow::ScreenContext&, std::uint8_t) override {
        // Marks the first word of the facts as used, so the compiler can't drop the work of
        // filling it in.
        benchmark::DoNotOptimize(facts.words[0]);
        return {};
    }
    void enterRaceSide() override {}
    void leaveRaceSide() override {}
    const ui::menu::KitTables& tables() const override { return tables_; }
    const ui::menu::kit::CallTrace* callTrace() const override { return &trace_; }
    const career::CareerRecord* career() const override { return nullptr; }
    ui::menu::MenuWork& work() override { return work_; }
    host::HostMenuServices& services() override { return services_; }
    bool hasSound() const override { return false; }

private:
    // The accessors hand out these members by reference or address, so their state carries over
    // from tick to tick and this object must outlive the screens given it.
    ui::menu::KitTables tables_;
    ui::menu::kit::CallTrace trace_;
    ui::menu::MenuWork work_;
    host::HostMenuServices services_;
};

// Races that are ready at once and whose take and retire succeed, yet which have no stage: a
// caller must cope with a null `stage()`.
struct NoRaces final : host::PlayerRaces {
    void setControlsBlock(const host::ControlsBlock&) override {}
    void setVolumeSteps(std::uint16_t, std::uint8_t) override {}
    void start(const host::RaceStart&) override {}
    core::Outcome<core::Done> retire() override { return core::Done{}; }
    bool ready() override { return true; }
    core::Outcome<core::Done> take() override { return core::Done{}; }
    host::RaceStage* stage() override { return nullptr; }
    void abandon(std::uint8_t) override {}
};

// The screens are built once, outside the timed loop, over locals passed by reference or address.
// Those locals are declared first, so they are destroyed after the screens.
void BM_raceSideScreens(benchmark::State& state) {
    QuietMenus menus;
    host::MenuArtSet art(nullptr, nullptr);
    // A pause whose screen draws and answers nothing.
    ui::menu::KitTables pauseTables;
    pauseTables.rows.push_back({"pause_game", [](ui::menu::MenuResult& out, ui::menu::kit::Kit& kit, int row) {
                                    // Adds 0 or 1 to a pool word, so the step really draws a
                                    // random number and writes to the work image.
                                    kit.work->pool(row, 1) +=
                                        static_cast<std::uint32_t>(kit.services->services->nextRandom()) & 1;
                                    out = {};
                                }});
    std::int32_t music = 2;
    host::GamePause pause({&pauseTables, &art, std::vector<std::uint32_t>(300, 7), nullptr, &music, true, nullptr, {}});
    NoRaces races;
    host::StageResultsRace race(races);
    std::string failure;
    host::GameResults results(menus, races, race, &art, &failure, true, true);
    host::GameEnding ending(true);
    ending.attach(menus, &art);

    std::uint32_t random = 1;
    std::uint64_t tick = 0, allocations = 0, counted = 0;
    const std::optional<host::ControlState> controls = host::ControlState::neutral();
    // The pause is entered and opened once, so the loop steps a pause that is already open.
    pause.enter();
    pause.open();
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        benchmark::DoNotOptimize(pause.step(controls, true));
        benchmark::DoNotOptimize(pause.runFrame({1, 2, {}}));
        // Results and ending share this context, and `random` lives outside the loop, so its state
        // runs on across ticks.
        flow::ScreenContext context{&random, 4, tick, nullptr};
        benchmark::DoNotOptimize(results.tick(host::FlowTickInput{}, context));
        benchmark::DoNotOptimize(ending.tick(host::FlowTickInput{}, context));
        // Ticks 0 to 99 run uncounted, so first-use allocations stay out of the average: 5000
        // iterations leave 4900 counted ticks.
        if (tick >= 100) {
            allocations += bench::allocationCount() - before;
            ++counted;
        }
        ++tick;
    }
    state.counters["allocs_per_tick_after_warm_up"] = static_cast<double>(allocations) / static_cast<double>(counted);
}

// The fixed count must stay above 100, or `counted` stays 0 and the average becomes 0/0.
BENCHMARK(BM_raceSideScreens)->Name("raceSideScreens")->Iterations(5000)->Unit(benchmark::kMicrosecond);

} // namespace
