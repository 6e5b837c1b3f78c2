// The race modes' screens in the menus' flow over the synthetic disc: the
// mode carousel and the race mode list reached with the start-screen jump,
// with the career mkdisc makes with race modes and cars open. Their traces
// are pinned at the ticks the menus' shots of them take.

#include "flow/menu_screen.hpp"

#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "career/career_file.hpp"
#include "core/files.hpp"
#include "flow/host_menu_services.hpp"
#include "flow/menu_setup.hpp"
#include "flow_fakes.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "render/frame/frame_facts_check.hpp"
#include "support/call_trace_print.hpp"
#include "support/demo_disc_suite.hpp"
#include "ui/menu/screens/screen_registry.hpp"
#include "ui/menu/screens/vs/vs_pages.hpp"
#include "ui/menu/screens/vs_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace varnel::host {
namespace menu_modes_flow_test {

class MenuModesOnTheDisc : public test::DemoDiscSuite {
protected:
    // The menus jumped to the screen, run for ticks 0..last; the menu frame
    // of the last tick stays in the screen's trace.
    struct Run {
        std::unique_ptr<MenuAssets> assets;
        MenuParts parts;
        std::unique_ptr<MenuFlowScreen> screen;
        std::uint8_t exit = 0; // the first tick's answer that was not 0 (with `untilExit`)
        std::uint64_t exitTick = 0;
    };
    // A button pressed on a tick: its edge, and for a direction its repeat.
    struct Press {
        std::uint64_t tick;
        std::uint16_t button;
        std::size_t player = 0;
    };
    static FlowTickInput inputAt(std::uint64_t tick, const std::vector<Press>& presses) {
        FlowTickInput input;
        for (const Press& p : presses) {
            if (p.tick != tick) continue;
            flow::PadWords& pad = input.padFrame[p.player];
            pad.now = pad.pressed = p.button;
            pad.repeat = p.button & 0xF000;
            pad.decide = p.button & 0x0840;
            pad.cancel = p.button & 0x0010;
            pad.cross = p.button & 0x0040;
        }
        return input;
    }
    // The menus from the screen named for ticks 0 to `last`, each tick
    // giving no exit word; with `untilExit` they stop at the first exit.
    Run run(const char* name, const career::CareerRecord* record, std::uint64_t last, PlayerRaces* races = nullptr,
            const std::vector<Press>& presses = {}, bool untilExit = false) {
        Run r;
        ::testing::internal::CaptureStderr();
        auto loaded = loadMenuAssets(disc(), 2, {});
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(loaded.ok) << loaded.error;
        if (!loaded.ok) return r;
        r.assets = std::move(loaded.value);
        MenuAssets& a = *r.assets;
        r.parts.tables = a.tables.get();
        r.parts.art = a.art.get();
        r.parts.pauseArt = a.pauseArt.get();
        r.parts.colours = a.pictures.colours;
        r.parts.textBank = a.textBank.get();
        r.parts.turntableCounts = a.turntableCounts.get();
        r.parts.serviceWords = a.game->release->menuFlowWords;
        if (record != nullptr) {
            r.parts.record = *record;
            r.parts.recordFromSave = true;
        }
        r.parts.screen = name;
        r.parts.gate = gate_;
        MenuFlowScreen::Parts parts;
        parts.menus = &r.parts;
        parts.races = races;
        parts.quiet = true;
        r.screen = std::make_unique<MenuFlowScreen>(parts);
        std::uint32_t random = 5;
        for (std::uint64_t tick = 0; tick <= last; ++tick) {
            flow::ScreenContext context{&random, static_cast<std::uint8_t>(tick == 0 ? 1 : 0), 500 + tick, nullptr};
            const std::uint8_t exit = r.screen->tick(inputAt(tick, presses), context);
            if (untilExit && exit != 0) {
                r.exit = exit;
                r.exitTick = tick;
                break;
            }
            EXPECT_EQ(exit, 0) << "tick " << tick;
        }
        return r;
    }

    // The run on `screen` with nothing said not ported, and its last frame's
    // trace (printed when VARNEL_PRINT_TRACE asks for it) at its pin.
    static void expectPinnedFrame(const Run& r, const std::string& label, const char* screen, std::uint64_t hash) {
        const ui::menu::MenuWork& w = r.screen->work();
        EXPECT_EQ(ui::menu::screenNameOf(w.word(0), w.word(4)), std::string(screen)) << label;
        EXPECT_EQ(r.screen->notPortedText(), "") << label;
        const ui::menu::kit::CallTrace& trace = *r.screen->callTrace();
        test::menu::printCallTraceIfAsked(
            label.c_str(), trace, [&](std::uint32_t value) { return r.parts.tables->resolveText(value, trace.text); });
        EXPECT_EQ(render::hashCallTrace(trace), hash) << label;
    }

    // The car gate the runs hand the menus (none unless a test sets one).
    const MenuCarGate* gate_ = nullptr;
};

// Every time of day the menus can hand a race: each course row's variants
// (the course lists' time-of-day boards and the random class row read them)
// and the grand prix's class rows' rounds. Each names a course file the
// release reads, so the race the menus choose loads; one it never reads
// fails the load and ends the run.
TEST_F(MenuModesOnTheDisc, EveryTimeOfDayTheMenusOfferIsACourseTheReleaseReads) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    ::testing::internal::CaptureStderr();
    auto loaded = loadMenuAssets(disc(), 2, {});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const MenuAssets& a = *loaded.value;
    assets::ExeCursor exe(a.exe);
    const auto expectRead = [&](std::uint32_t group, std::uint32_t sub, const std::string& where) {
        const auto entry = assets::courseEntryOf(*a.game->release, static_cast<int>(group), static_cast<int>(sub));
        EXPECT_TRUE(entry.ok) << where << ": " << entry.error;
    };
    for (std::uint32_t g = 0; g < 7; ++g) {
        const std::uint32_t row = 0x305268 + 36 * g;
        const std::uint32_t count = exe.readUnsigned(row + 18, 1);
        EXPECT_GE(count, 1u) << "course row " << g;
        for (std::uint32_t v = 0; v < count && v < 3; ++v)
            expectRead(g, exe.readUnsigned(row + 19 + v, 1), "course row " + std::to_string(g));
    }
    for (std::uint32_t c = 0; c < 6; ++c)
        for (std::uint32_t r = 0; r < 4; ++r)
            expectRead(exe.readUnsigned(0x305368 + 16 * c + 4 * r, 4), exe.readUnsigned(0x3053D8 + 16 * c + 4 * r, 4),
                       "class " + std::to_string(c) + " round " + std::to_string(r));
    EXPECT_TRUE(exe.outcome().ok) << exe.outcome().error;
}

TEST_F(MenuModesOnTheDisc, TheModeCarouselAtTickSixtyIsPinned) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    const career::CareerRecord record = presetCareer("cars");
    Run r = run("mode_carousel", &record, 60);
    ASSERT_NE(r.screen, nullptr);
    EXPECT_EQ(r.screen->work().word(10), 1u) << "faded in";
    // The prelude's career header, typed prompt and hint strip (MOVE, BACK,
    // DECIDE), then the carousel: arrows at (86, 194) and (567, 194), the
    // title CAREER, the entry RACE with its two lines, the floor, the
    // backdrop, and command 0x200 with the entry 0 and the turn 15. A change
    // here needs the reason in its commit.
    expectPinnedFrame(r, "mode_carousel", "mode_carousel", 0x89A1117857F6E5E7ull);
}

TEST_F(MenuModesOnTheDisc, TheRaceModeListOfTheCarsCareerAtTick120IsPinned) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    const career::CareerRecord record = presetCareer("cars");
    EXPECT_EQ(record.modeCount, 7);
    EXPECT_EQ(record.modeOpen[3], 0) << "the empty slot stays shut";
    EXPECT_EQ(record.carState[0], 2);
    EXPECT_EQ(record.carState[1], 2) << "first and second versions owned";
    Run r = run("race_mode_list", &record, 120);
    ASSERT_NE(r.screen, nullptr);
    EXPECT_EQ(r.screen->work().word(15), 40u) << "the first open mode's prompt";
    bool noMode = false;
    for (const auto& c : r.screen->callTrace()->commands) noMode = noMode || c.code == 0x201;
    EXPECT_FALSE(noMode) << "the first entry is a mode";
    // As the carousel's, with the title RACE MODES, the first open mode's
    // name SERIES and its lines, and command 0x200 with 0 + 7 and the held
    // turn 59.
    expectPinnedFrame(r, "race_mode_list", "race_mode_list", 0xB3CFA969049599BDull);
}

} // namespace menu_modes_flow_test
} // namespace varnel::host

namespace varnel::host {
namespace menu_modes_flow_test {

// Each runner's first page at tick 60, faded in, with the cars career: the
// reviewed traces are listed where the runners were added.
TEST_F(MenuModesOnTheDisc, TheRunnersFirstPagesAtTickSixtyArePinned) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    const career::CareerRecord record = presetCareer("cars");
    struct Case {
        const char* screen;
        std::uint32_t state;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"runner_duel", 1, 0x548A6FDD75F58EC3ull},     {"runner_time_attack", 0, 0x6B1BE97F35487083ull},
        {"runner_free_run", 1, 0x1860179220142331ull}, {"runner_99_trial", 2, 0x5638DE5D911745A7ull},
        {"runner_eat_it", 2, 0x53E6EF2E838DA646ull},   {"mode_slot_empty", 0, 0x29415E8F05619495ull},
    };
    for (const Case& c : cases) {
        Run r = run(c.screen, &record, 60);
        ASSERT_NE(r.screen, nullptr) << c.screen;
        EXPECT_EQ(r.screen->work().word(1), c.state) << c.screen;
        expectPinnedFrame(r, c.screen, c.screen, c.hash);
    }
}

// The runners' sub-screens on their pages with the cars career, reached with
// the presses of the menus' shots of them: the duel's rival list moving to its
// second rival, the 99 trial's run table, the time attack's rankings on their
// second page, and the car choice's car page after its intro. The reviewed
// traces are listed where the pins were taken.
TEST_F(MenuModesOnTheDisc, TheRunnersSubScreensOnTheirPagesArePinned) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    const career::CareerRecord record = presetCareer("cars");
    constexpr std::uint16_t kConfirm = 0x0040;
    constexpr std::uint16_t kDown = 0x4000;
    constexpr std::uint16_t kRight = 0x2000;
    struct Case {
        const char* page;
        const char* screen;
        std::vector<Press> presses;
        std::uint64_t tick;
        std::uint32_t state;
        std::size_t word; // a work word that shows the page reached
        std::uint32_t value;
        std::uint64_t hash;
    };
    const std::vector<Case> cases = {
        {"duel_pairing", "runner_duel", {{61, kDown}}, 70, 1, 12, 1, 0xCAA8E8695D5847DDull},
        {"trial99_champion", "runner_99_trial", {{61, kRight}}, 100, 2, 11, 1, 0xAB9C3ACB8949DCA9ull},
        {"rankings", "runner_time_attack", {{60, kConfirm}, {130, kRight}}, 170, 1, 11, 1, 0x7BD216B99874E54Eull},
        {"select_car",
         "runner_time_attack",
         {{60, kConfirm}, {130, kConfirm}, {200, kConfirm}},
         600,
         3,
         2,
         7,
         0x5CD0B576767BAC84ull},
    };
    for (const Case& c : cases) {
        Run r = run(c.screen, &record, c.tick, nullptr, c.presses);
        ASSERT_NE(r.screen, nullptr) << c.page;
        const ui::menu::MenuWork& w = r.screen->work();
        EXPECT_EQ(w.word(1), c.state) << c.page;
        EXPECT_EQ(w.word(c.word), c.value) << c.page;
        expectPinnedFrame(r, c.page, c.screen, c.hash);
    }
}

// The time attack's second type (the career owns a car that opens all
// three) is the second class: its car page offers the cars whose first
// version the career owns, and the version step offers a second version only
// where the career owns it too (car 1's is car 2).
// The records report of the cars career on its race history page (Down at
// tick 61), then on the history's second race (Right at 90), at tick 120: the
// reviewed trace is listed where the pin was taken.
TEST_F(MenuModesOnTheDisc, TheRecordsReportsRaceHistoryIsPinned) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    const career::CareerRecord record = presetCareer("cars");
    constexpr std::uint16_t kDown = 0x4000;
    constexpr std::uint16_t kRight = 0x2000;
    Run r = run("records_report", &record, 120, nullptr, {{61, kDown}, {90, kRight}});
    ASSERT_NE(r.screen, nullptr);
    const ui::menu::MenuWork& w = r.screen->work();
    EXPECT_EQ(w.word(12), 1u) << "the race history page";
    EXPECT_EQ(w.word(11), 1u) << "its second race";
    expectPinnedFrame(r, "records_report", "records_report", 0xE6D1129868F72246ull);
}

// The garage of the cars career in its kind viewer: the menu's first entry
// decided at tick 40, the kind choice's first kind (three coupes) at 110,
// the models answered at once (no car gate in this run), the viewer faded
// in, then Right at 190 to the second car; the trace of tick 200 is pinned
// (the headings, the marks of cars 1 and 0, each car's two 0x900 commands
// in slots 0 and 1, the list of the three cars with the colours, and the
// camera over car 1). A change here needs the reason in its commit.
TEST_F(MenuModesOnTheDisc, TheGaragesKindViewerIsPinned) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    const career::CareerRecord record = presetCareer("cars");
    constexpr std::uint16_t kConfirm = 0x0040;
    constexpr std::uint16_t kRight = 0x2000;
    Run r = run("garage", &record, 200, nullptr, {{40, kConfirm}, {110, kConfirm}, {190, kRight}});
    ASSERT_NE(r.screen, nullptr);
    const ui::menu::MenuWork& w = r.screen->work();
    EXPECT_EQ(w.word(1), 17u) << "the kind viewer";
    EXPECT_EQ(w.word(10), 1u) << "faded in";
    EXPECT_EQ(w.word(11), 1u) << "on the second car";
    expectPinnedFrame(r, "garage", "garage", 0x5AD23C33CFE05D68ull);
}

// The garage of the cars career in its kind choice: the menu's first entry
// decided at tick 40, the choice faded in, then Down at 110 to the second
// kind; the trace of tick 115 is pinned mid-slide (the title, the three kind
// names, the cursor and its bar, the second kind's picture coming in from
// the right and the first kind's going out to the left, each with its own
// slide and fade eases, and the tiled backdrop).
TEST_F(MenuModesOnTheDisc, TheGaragesKindChoiceIsPinned) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    const career::CareerRecord record = presetCareer("cars");
    constexpr std::uint16_t kConfirm = 0x0040;
    constexpr std::uint16_t kDown = 0x4000;
    Run r = run("garage", &record, 115, nullptr, {{40, kConfirm}, {110, kDown}});
    ASSERT_NE(r.screen, nullptr);
    const ui::menu::MenuWork& w = r.screen->work();
    EXPECT_EQ(w.word(1), 1u) << "the kind choice";
    EXPECT_EQ(w.word(10), 1u) << "faded in";
    EXPECT_EQ(w.word(12), 1u) << "on the second kind";
    EXPECT_EQ(w.word(14), 0u) << "from the first";
    EXPECT_EQ(w.word(7), 6u) << "six frames into the slide";
    expectPinnedFrame(r, "garage kind choice", "garage", 0x5478A67777D1AFF2ull);
}

// The factory of the cars career in its car customisation: Down at tick 40
// and decide at 50 open "YOUR CAR" (the career has two extra variants), the
// scene wait, the car's nine loading steps and the fade-in run; then Down
// at 150 and decide at 160 open the colours, Down at 170 and decide at 180
// the palette's part choice, decide at 190 the palette, and Right at 195
// moves its cursor. The frame of tick 200, on the palette, is pinned: the
// header, the page, the turntable, the part list and the palette grid.
TEST_F(MenuModesOnTheDisc, TheFactorysCustomisationOnItsPaletteIsPinned) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    const career::CareerRecord record = presetCareer("cars");
    constexpr std::uint16_t kConfirm = 0x0040;
    constexpr std::uint16_t kDown = 0x4000;
    constexpr std::uint16_t kRight = 0x2000;
    Run r = run("factory", &record, 200, nullptr,
                {{40, kDown},
                 {50, kConfirm},
                 {150, kDown},
                 {160, kConfirm},
                 {170, kDown},
                 {180, kConfirm},
                 {190, kConfirm},
                 {195, kRight}});
    ASSERT_NE(r.screen, nullptr);
    const ui::menu::MenuWork& w = r.screen->work();
    EXPECT_EQ(w.word(1), 6u) << "the car customisation";
    EXPECT_EQ(w.word(10), 1u);
    EXPECT_EQ(w.word(2), 4u) << "the palette";
    // The palette's live choice (its second column's first colour) is in the
    // career the menus keep.
    ASSERT_NE(r.screen->career(), nullptr);
    EXPECT_EQ(r.screen->career()->colourSets[0][0], (std::array<std::uint8_t, 3>{30, 180, 60}));
    expectPinnedFrame(r, "factory", "factory", 0xEC25ADA4AB1CB240ull);
}

// The factory's customisation loads its car through the car gate: while
// the 3D scene is not ready for it the loading holds at its first step and
// the page never fades in; once it is, the nine steps run and the page opens.
TEST_F(MenuModesOnTheDisc, TheFactorysCarWaitsForTheScene) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    struct SceneGate final : MenuCarGate {
        std::int32_t ready = 0;
        std::int32_t readiness() const override { return ready; }
        std::int32_t carShown(std::int32_t, std::int32_t) const override { return ready; }
    };
    const career::CareerRecord record = presetCareer("cars");
    constexpr std::uint16_t kConfirm = 0x0040;
    constexpr std::uint16_t kDown = 0x4000;
    for (const std::int32_t ready : {0, 1}) {
        SceneGate gate;
        gate.ready = ready;
        gate_ = &gate;
        Run r = run("factory", &record, 150, nullptr, {{40, kDown}, {50, kConfirm}});
        gate_ = nullptr;
        ASSERT_NE(r.screen, nullptr);
        const ui::menu::MenuWork& w = r.screen->work();
        EXPECT_EQ(w.word(1), 6u) << "the car customisation, scene ready " << ready;
        EXPECT_EQ(w.word(10), ready == 0 ? 0xFFFFFFFFu : 1u) << "loading the car, or faded in; scene ready " << ready;
        EXPECT_EQ(w.word(26), ready == 0 ? 0u : 9u) << "the loading's step; scene ready " << ready;
    }
}

TEST_F(MenuModesOnTheDisc, TheSecondClassOffersTheSecondVersionOfAnOwnedCar) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    const career::CareerRecord record = presetCareer("cars");
    constexpr std::uint16_t kConfirm = 0x0040;
    constexpr std::uint16_t kDown = 0x4000;
    constexpr std::uint16_t kRight = 0x2000;
    struct Case {
        std::vector<Press> carPresses; // on the car page, from tick 620
        std::uint32_t versionCursor;
        std::int16_t car;
    };
    const std::vector<Case> cases = {
        {{{620, kConfirm}, {640, kRight}}, 1, 2},                // car 1 (both versions owned): its second
        {{{620, kRight}, {650, kConfirm}, {670, kRight}}, 0, 4}, // car 4 (its second not owned): one version
    };
    for (const Case& c : cases) {
        std::vector<Press> presses = {{60, kDown}, {70, kConfirm}, {140, kConfirm}, {210, kConfirm}};
        presses.insert(presses.end(), c.carPresses.begin(), c.carPresses.end());
        Run r = run("runner_time_attack", &record, 700, nullptr, presses);
        ASSERT_NE(r.screen, nullptr);
        const ui::menu::MenuWork& w = r.screen->work();
        EXPECT_EQ(w.word(1), 3u);
        EXPECT_EQ(w.word(2), 8u) << "the version step";
        EXPECT_EQ(w.word(11), c.versionCursor);
        EXPECT_EQ(static_cast<std::int16_t>(r.screen->career()->lastCar), c.car);
    }
}

// A Time Attack chosen with the cars career on the disc: the player's car
// comes from the disc's car table at the record's car, and a record whose
// car is no row of it refuses the race and starts the menus again.
TEST_F(MenuModesOnTheDisc, ARaceChosenWithTheCarsCareerTakesTheDiscsCarRow) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    career::CareerRecord record = presetCareer("cars");
    const std::int16_t car = static_cast<std::int16_t>(record.lastCar);
    ASSERT_GE(car, 0);
    ASSERT_LT(car, 32);
    ui::menu::MenuResult chosen;
    chosen.kind = 1;
    chosen.words = {5, 2, 1, 0, 0, 3, 1, static_cast<std::uint32_t>(car), 0, 2, 0, 4};

    testing::FakeRaces races;
    Run r = run("race_mode_list", &record, 2, &races);
    ASSERT_NE(r.screen, nullptr);
    EXPECT_TRUE(r.screen->handleResult(chosen));
    ASSERT_EQ(races.starts.size(), 1u);
    const RaceStart& start = races.starts[0];
    const auto& row = r.parts.tables->data().halfRows[static_cast<std::size_t>(car)];
    EXPECT_EQ(start.players[0].carClass, row[4]);
    EXPECT_EQ(start.players[0].variant, row[5]);
    EXPECT_EQ(start.selection.mode, 2u);
    EXPECT_EQ(start.selection.group, 2u);
    EXPECT_EQ(start.selection.courseSub, 1u);
    EXPECT_TRUE(start.selection.reverse);
    EXPECT_EQ(start.config.difficulty, static_cast<std::uint32_t>(std::clamp<int>(record.difficulty, 0, 2)));
    EXPECT_EQ(start.config.trackChoice, 4u);
    EXPECT_EQ(r.screen->exitWord(), 9);

    record.lastCar = 32;
    testing::FakeRaces refused;
    Run again = run("race_mode_list", &record, 2, &refused);
    ASSERT_NE(again.screen, nullptr);
    EXPECT_FALSE(again.screen->handleResult(chosen));
    EXPECT_TRUE(refused.starts.empty());
    EXPECT_EQ(again.screen->notPortedText(),
              "RACE NOT AVAILABLE: the menus' race: the record's car 32 is no row of the car table");
    EXPECT_EQ(again.screen->work().word(0), 0u) << "the menus start again";
}

// With no races to load the chosen race stays in the flow screen, the first
// one kept, and the menus go on; a refused one is never kept.
TEST_F(MenuModesOnTheDisc, ARaceChosenWithNoRacesToLoadStaysInTheScreen) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    career::CareerRecord record = presetCareer("cars");
    ui::menu::MenuResult chosen;
    chosen.kind = 1;
    chosen.words = {5, 2, 1, 0, 0, 3, 1, 7, 0, 2, 0, 4};
    ui::menu::MenuResult later = chosen;
    later.words[1] = 0; // course group 0

    Run r = run("race_mode_list", &record, 2);
    ASSERT_NE(r.screen, nullptr);
    EXPECT_FALSE(r.screen->chosenRace().has_value());
    EXPECT_FALSE(r.screen->handleResult(chosen)) << "the menus go on";
    EXPECT_FALSE(r.screen->handleResult(later));
    const auto& kept = r.screen->chosenRace();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(describeRace(kept->choice),
              "Time Attack, course group 2 evening, 3 laps, reversed, car 7, music track 4");
    EXPECT_EQ(kept->start.selection.mode, 2u);
    EXPECT_EQ(kept->start.selection.group, 2u) << "the first choice is kept";
    EXPECT_EQ(r.screen->work().word(0), 4u) << "not restarted: still the race mode list";

    record.lastCar = 32;
    Run refused = run("race_mode_list", &record, 2);
    ASSERT_NE(refused.screen, nullptr);
    EXPECT_FALSE(refused.screen->handleResult(chosen));
    EXPECT_FALSE(refused.screen->chosenRace().has_value());
}

} // namespace menu_modes_flow_test
} // namespace varnel::host

namespace varnel::host {
namespace menu_modes_flow_test {

// The new career's screens and the status report, reached with the
// start-screen jump and the presses of their pictures: the opening show in
// its first card, the difficulty after a move down, the first name with a
// letter typed, and the status report of the fresh career (its first
// prompt typed from the report's own bank). The reviewed traces are listed
// where the pins were taken.
TEST_F(MenuModesOnTheDisc, TheNewEntrysScreensAndTheStatusReportArePinned) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    const career::CareerRecord fresh = presetCareer("fresh");
    constexpr std::uint16_t kConfirm = 0x0040;
    constexpr std::uint16_t kDown = 0x4000;
    struct Case {
        const char* screen;
        const career::CareerRecord* record;
        std::vector<Press> presses;
        std::uint64_t tick;
        std::uint32_t state;
        std::uint64_t hash;
    };
    const std::vector<Case> cases = {
        {"new_entry_load", nullptr, {}, 300, 1, 0xBB35497CFABC20A1ull},
        {"new_entry_difficulty", &fresh, {{70, kDown}}, 80, 0, 0x4C241E7495B1025Cull},
        {"new_entry_names", &fresh, {{50, kConfirm}}, 60, 1, 0x0A93B8AC70385B0Bull},
        {"status_report", &fresh, {}, 200, 4, 0x1D2407C706C1B654ull},
    };
    for (const Case& c : cases) {
        Run r = run(c.screen, c.record, c.tick, nullptr, c.presses);
        ASSERT_NE(r.screen, nullptr) << c.screen;
        EXPECT_EQ(r.screen->work().word(1), c.state) << c.screen;
        expectPinnedFrame(r, c.screen, c.screen, c.hash);
    }
}

} // namespace menu_modes_flow_test
} // namespace varnel::host

namespace varnel::host {
namespace menu_modes_flow_test {

// The grand prix with the classes career: the runner at tick 60 on the class
// list (its voice's frame), the class choice's class page of list entry 1
// with the wheel moved once, and the rounds page of that entry's first
// class at tick 400, its first round's course on show and the class lines
// faded in. The reviewed traces are listed where the pins
// were taken.
TEST_F(MenuModesOnTheDisc, TheGrandPrixsListAndClassPageArePinned) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    const career::CareerRecord record = presetCareer("classes");
    constexpr std::uint16_t kConfirm = 0x0040;
    constexpr std::uint16_t kDown = 0x4000;
    struct Case {
        const char* pin;
        std::vector<Press> presses;
        std::uint64_t tick;
        std::uint32_t page; // work word 2
        std::uint64_t hash;
    };
    const std::vector<Case> cases = {
        {"runner_grand_prix", {}, 60, 0, 0xC852153DAE733744ull},
        {"select_class_round",
         {{61, kDown}, {70, kConfirm}, {90, kConfirm}, {190, kDown}},
         200,
         2,
         0x13EF28F1A9F01A21ull},
        {"select_class_round rounds page",
         {{61, kDown}, {70, kConfirm}, {90, kConfirm}, {150, kConfirm}, {190, kConfirm}},
         400,
         4,
         // Class 1's rounds page; its first round's row reads "TOP 14 GO ON".
         0x94E949B67568A3E6ull},
    };
    for (const Case& c : cases) {
        Run r = run("runner_grand_prix", &record, c.tick, nullptr, c.presses);
        ASSERT_NE(r.screen, nullptr) << c.pin;
        const ui::menu::MenuWork& w = r.screen->work();
        EXPECT_EQ(w.word(1), 1u) << c.pin;
        EXPECT_EQ(w.word(2), c.page) << c.pin;
        expectPinnedFrame(r, c.pin, "runner_grand_prix", c.hash);
    }
}

} // namespace menu_modes_flow_test
} // namespace varnel::host

namespace varnel::host {
namespace menu_modes_flow_test {

// The VS menu with the classes career: the top menu at tick 160 on its
// first entry with the entry's caption faded in, and player 1's car page at
// tick 620, reached by deciding the top menu's race, the course and its
// variant, moving to the options' last row and deciding it, then taking
// player 1's entry. The reviewed traces are listed where the pins were
// taken.
TEST_F(MenuModesOnTheDisc, TheVsMenusTopMenuAndCarPageArePinned) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    const career::CareerRecord record = presetCareer("classes");
    constexpr std::uint16_t kConfirm = 0x0040;
    constexpr std::uint16_t kDown = 0x4000;
    struct Case {
        const char* pin;
        std::vector<Press> presses;
        std::uint64_t tick;
        std::uint32_t vsState; // VS pool byte 8
        std::uint64_t hash;
    };
    const std::vector<Case> cases = {
        {"vs top menu", {}, 160, 1, 0x05620C7E02342982ull},
        {"vs car page",
         {{60, kConfirm},
          {120, kConfirm},
          {160, kConfirm},
          {200, kDown},
          {210, kDown},
          {230, kConfirm},
          {320, kConfirm}},
         620,
         5,
         0xDFDD30ED4EB60378ull},
    };
    for (const Case& c : cases) {
        Run r = run("vs_entry", &record, c.tick, nullptr, c.presses);
        ASSERT_NE(r.screen, nullptr) << c.pin;
        ui::menu::MenuWork& w = r.screen->work();
        EXPECT_EQ(w.word(1), 2u) << c.pin << ": the VS states run";
        EXPECT_EQ(ui::menu::screens::VsBytes{ui::menu::screens::vsPool(w)}.byte(8), c.vsState) << c.pin;
        expectPinnedFrame(r, c.pin, "vs_entry", c.hash);
    }
}

} // namespace menu_modes_flow_test
} // namespace varnel::host

namespace varnel::host {
namespace menu_modes_flow_test {

// The VS menu played through by both pads with the classes career: player
// 1 decides the race, the course, its variant, the options, the entry, car,
// variant and gearbox; player 2 the entry, car, variant and gearbox; the
// course card's decide, and the menus start the two-player race on player
// 1's course with both players' cars.
TEST_F(MenuModesOnTheDisc, BothPlayersChoicesInTheVsMenuStartTheTwoPlayerRace) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    const career::CareerRecord record = presetCareer("classes");
    constexpr std::uint16_t kConfirm = 0x0040;
    constexpr std::uint16_t kDown = 0x4000;
    std::vector<Press> presses = {{60, kConfirm}, {120, kConfirm}, {160, kConfirm},
                                  {200, kDown},   {210, kDown},    {230, kConfirm}};
    for (std::uint64_t t = 320; t < 900; t += 30) presses.push_back({t, kConfirm});
    for (std::uint64_t t = 900; t < 1500; t += 30) presses.push_back({t, kConfirm, 1});
    for (std::uint64_t t = 1500; t < 2400; t += 30) presses.push_back({t, kConfirm});
    testing::FakeRaces races;
    Run r = run("vs_entry", &record, 2400, &races, presses, true);
    ASSERT_NE(r.screen, nullptr);
    EXPECT_EQ(r.screen->notPortedText(), "");
    ASSERT_NE(r.exit, 0) << "the menus end by tick 2400";
    EXPECT_EQ(r.screen->exitWord(), 9) << "a race chosen, at tick " << r.exitTick;
    ASSERT_EQ(races.starts.size(), 1u);
    const RaceStart& start = races.starts[0];
    EXPECT_EQ(start.selection.mode, 6u);
    EXPECT_EQ(start.selection.playerCount, 2u);
    EXPECT_EQ(start.selection.carCount, 2u) << "the first race kind has no computer cars";
    EXPECT_EQ(start.selection.group, 0u) << "course 0, the first the course page shows";
    EXPECT_EQ(start.config.lapThreshold, 3u);
    ui::menu::screens::VsBytes pool{ui::menu::screens::vsPool(r.screen->work())};
    const auto& rows = r.parts.tables->data().halfRows;
    for (std::int32_t p = 0; p < 2; ++p) {
        const std::size_t car = pool.block(p, ui::menu::screens::vs_block::car);
        EXPECT_EQ(start.players[static_cast<std::size_t>(p)].carClass, rows[car][4]) << "player " << p + 1;
    }

    // Back from the race, a race chosen on the menus' first frame (the VS
    // menu's step still at the race) starts no second race: the menus go
    // back to the main menu.
    r.screen->work().word(1) = 8;
    std::uint32_t random = 5;
    flow::ScreenContext back{&random, 4, 500 + r.exitTick + 100, nullptr};
    EXPECT_EQ(r.screen->tick(FlowTickInput{}, back), 0);
    EXPECT_EQ(races.starts.size(), 1u);
    EXPECT_EQ(r.screen->work().word(0), 0u) << "the menus start again";
}

} // namespace menu_modes_flow_test
} // namespace varnel::host
