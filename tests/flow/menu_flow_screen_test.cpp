// The menus' flow screen: one menu frame a tick, the not-ported overlay and
// restart, the start screen, the screen browser and the state log.
#include "flow/flow_lead.hpp"
#include "flow/menu_screen.hpp"

#include "flow_fakes.hpp"
#include "host/menu_sound/menu_sound_fixture.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "host/menu_tables/menu_text_bank.hpp"
#include "render/frame/frame_facts_check.hpp"
#include "support/demo_disc_suite.hpp"
#include "ui/menu/screens/screen_registry.hpp"
#include "ui/menu/screens/vs/vs_pages.hpp"
#include "ui/menu/screens/vs_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace varnel::host {
namespace {

// The browser's keys F1 to F5 as the flow's controls give them.
class BrowserKeys final : public RaceControls {
public:
    BrowserKeys() : state_(ControlState::neutral()) {}
    const std::optional<ControlState>& controls() override { return state_; }
    // Down for this tick only when `down`.
    void set(std::size_t key, bool down) { state_->fields[20 + key] = down ? 1 : 0; }
    void release() {
        for (std::size_t k = 0; k < 5; ++k) set(k, false);
    }

private:
    std::optional<ControlState> state_;
};

// The lines of `text` that begin with one of the prefixes.
std::string linesStarting(const std::string& text, std::initializer_list<const char*> prefixes) {
    std::string kept;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        for (const char* prefix : prefixes)
            if (line.starts_with(prefix)) kept += line;
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return kept;
}

// Menu tables over an empty executable, their car table as a test sets it.
struct SyntheticTables {
    assets::ExecutableImage image;
    assets::MenuTablesData data;
    MenuTables tables{image, data};
};

struct MenusRig {
    MenuParts menus;
    BrowserKeys keys;
    DemoSource* demo = nullptr;
    const LoadingData* loading = nullptr;
    std::uint32_t random = 5;
    std::uint64_t flowTick = 500;
    std::unique_ptr<MenuFlowScreen> screen;

    MenuFlowScreen& make(bool quiet = true) {
        MenuFlowScreen::Parts parts;
        parts.menus = &menus;
        parts.controls = &keys;
        parts.demo = demo;
        parts.loadingWords = loading;
        parts.quiet = quiet;
        screen = std::make_unique<MenuFlowScreen>(parts);
        return *screen;
    }
    std::uint8_t tick(std::uint8_t lastExitWord = 1) {
        flow::ScreenContext context{&random, lastExitWord, flowTick++, nullptr};
        return screen->tick(FlowTickInput{}, context);
    }
    // A tick with one browser key down; the keys are released after it.
    void down(std::size_t key) {
        keys.set(key, true);
        tick(0);
        keys.release();
    }
    // A press: a tick with the key down, then one with every key up.
    void press(std::size_t key) {
        down(key);
        tick(0);
    }
    std::string rowName() const {
        const ui::menu::MenuWork& w = screen->work();
        return ui::menu::screenNameOf(w.word(0), w.word(4));
    }
};

// The record's sound options reach the menus' sound on the boot frame of a
// record from the card only: a fade started later runs its course.
TEST(MenuFlowScreen, AFadeOfTheMenusMusicIsNotUndoneByTheNextFrames) {
    auto sound = makeMenuSound(test::driverTables(), fixtureBanks(), test::mixerFixture());
    sound->setOptionLevel(2, 12);
    MenusRig rig;
    rig.menus.sound = sound.get();
    rig.make();
    rig.tick();
    const std::int32_t playing = sound->rampLevel(2);
    ASSERT_GT(playing, 0);
    sound->startRamp(2, 0, 40);
    for (int frame = 0; frame < 10; ++frame) rig.tick(0);
    EXPECT_LT(sound->rampLevel(2), playing) << "the music fades";
    EXPECT_EQ(sound->state().ramps[2].target, 0);
}

// The boot frame of a record from the card gives the menus' sound the
// record's option bytes as a race takes them: each plus one and at most 15
// (an option byte of 20 gives the loudest step, not one past the table).
TEST(MenuFlowScreen, TheRecordsOptionLevelsReachTheSoundAtMost15) {
    auto sound = makeMenuSound(test::driverTables(), fixtureBanks(), test::mixerFixture());
    MenusRig rig;
    rig.menus.sound = sound.get();
    rig.menus.record.optionBytes = {0, 20, 3, 9};
    rig.menus.recordFromSave = true;
    rig.make();
    rig.tick();
    EXPECT_EQ(sound->firstFailure(), "");
    const auto& steps = sound->tables().volumeSteps;
    EXPECT_EQ(steps[0], 4);
    EXPECT_EQ(steps[1], 10);
    EXPECT_EQ(steps[2], 15);
}

// The race side's pause sounds through the menus' sound: its cues are
// mixed into its own output, which the race adds to its sound. Without the
// menus' sound it has no output.
TEST(MenuFlowScreen, TheRaceSidesPauseSoundsThroughTheMenusSound) {
    auto sound = fixtureMenuSound();
    for (const bool withSound : {true, false}) {
        SCOPED_TRACE(withSound);
        MenusRig rig;
        if (withSound) rig.menus.sound = sound.get();
        MenuFlowScreen& menus = rig.make();
        testing::FakeRaces races;
        FlowControls controls;
        std::int32_t music = -1;
        std::string failure;
        RaceSide side(races, controls, &music, &failure, true);
        side.attach(menus);
        ASSERT_NE(side.gamePause, nullptr);
        ASSERT_EQ(side.gamePause->soundOutput() != nullptr, withSound);
        if (!withSound) continue;
        // Attached, a frame's cue reaches the pause's output and not the
        // menus' own.
        side.gamePause->enter();
        side.gamePause->attachSound();
        ASSERT_TRUE(sound->applyBankGroups(909));
        // A cue of a frame is flushed at the next tick's start and mixed at its end.
        for (int tick = 0; tick < 2; ++tick) {
            side.gamePause->beginSoundTick();
            if (tick == 0) sound->cue(10, 100, 0);
            side.gamePause->endSoundTick();
        }
        ASSERT_EQ(sound->firstFailure(), "");
        const std::vector<std::int16_t>& out = *side.gamePause->soundOutput();
        EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](std::int16_t v) { return v != 0; }));
        side.gamePause->detachSound();
    }
}

TEST(MenuFlowScreen, StartLeadsToTheBootAndTheMainMenuWhichRuns) {
    MenusRig rig;
    rig.menus.menusStates = true;
    MenuFlowScreen& menus = rig.make(false);
    ::testing::internal::CaptureStderr();
    for (int n = 0; n < 12; ++n) EXPECT_EQ(rig.tick(n == 0 ? 1 : 0), 0) << "the menus go on, tick " << n;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesStarting(err, {"menus: tick", "menus: NOT"}),
              "menus: tick 0 (flow 500): main_menu group 2 screen 4 state 0 sub 0 selection 0,0\n")
        << "one state line: the main menu stays on its screen and is ported";
    EXPECT_EQ(linesStarting(err, {"menus: sound not played"}),
              "menus: sound not played (the menus' banks are not loaded): function 0x2993E0, from 0x27A1E8\n"
              "menus: sound not played (the menus' banks are not loaded): function 0x2993C8, from 0x27A220\n"
              "menus: sound not played (the menus' banks are not loaded): function 0x2A1008, from 0x24D730\n"
              "menus: sound not played (the menus' banks are not loaded): function 0x2A1118, from 0x24D730\n")
        << "one boot, then the main menu asks for its music once; each missing routine said once";
    EXPECT_EQ(menus.frameCount(), 12u);
    EXPECT_EQ(menus.notPortedText(), "");
    EXPECT_EQ(menus.work().word(0), 2u) << "still on the main menu";
    EXPECT_EQ(menus.work().word(4), 4u);
    const auto& shown = menus.shownTrace();
    ASSERT_FALSE(shown.calls.empty());
    EXPECT_EQ(shown.calls.back().kind, 128) << "the frame's end marker closes the main menu's trace";
    EXPECT_EQ(shown.calls.back().site, 0x21DF9Cu);
    EXPECT_EQ(menus.picture(LeadIn{}).variant, flow::kMenuScenePicture);
}

// A group and screen no row answers, set on the main menu: the dispatcher's
// not-ported answer.
constexpr const char* kNoRowText = "NOT PORTED: ? (group 3, screen 99)";
void leaveForNoRow(MenuFlowScreen& menus) {
    menus.work().word(0) = 3;
    menus.work().word(4) = 99;
}

TEST(MenuFlowScreen, ANotPortedScreenDrawsItsTextOverTheFrame) {
    MenusRig rig;
    MenuFlowScreen& menus = rig.make();
    rig.tick(); // the boot
    leaveForNoRow(menus);
    rig.tick();
    EXPECT_EQ(menus.notPortedText(), kNoRowText);
    EXPECT_EQ(menus.work().word(0), 0u) << "the menus start again";
    // The overlay text is drawn over the frame's trace as a kind-2 record.
    const auto& shown = menus.shownTrace();
    ASSERT_FALSE(shown.calls.empty());
    const auto& text = shown.calls.back();
    const std::size_t length = menus.notPortedText().size() + 1;
    EXPECT_EQ(text.kind, 2);
    EXPECT_EQ(text.site, 0xF00000u);
    EXPECT_EQ(std::vector<std::int32_t>(text.args, text.args + 5),
              (std::vector<std::int32_t>{3, 4, 4, static_cast<std::int32_t>(0x40000000u | (shown.text.size() - length)),
                                         static_cast<std::int32_t>(0x80FFFFFFu)}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown.text.data()) + shown.text.size() - length),
              menus.notPortedText());
}

// The host-called rows are the registry's at its indices, so a row found by
// name runs that row's handler on that row's pool.
TEST(MenuFlowScreen, TheHostCalledRowsAreTheRegistrysAtItsIndices) {
    MenusRig rig;
    MenuFlowScreen& menus = rig.make();
    for (const char* name : {"pause_game", "results_dispatch", "replay_offer", "ending_setup", "music_room"})
        EXPECT_EQ(ui::menu::findScreenRowByName(menus.tables(), name),
                  static_cast<int>(ui::menu::findScreenRowByName(std::string_view(name))))
            << name;
}

// Each step function runs its row once with its own entry words, without the
// dispatcher: no frame counter moves, the menus' own frame is not run, and
// the picture shows the row's trace. A race-side row takes the race's mode
// and facts, the preview's course group from the facts but in mode 8, the
// mode's text bank, and the menus' sound only with race-side sound 0.
TEST(MenuFlowScreen, TheStepFunctionsRunOneRowWithTheirEntryWords) {
    auto sound = makeMenuSound(test::driverTables(), fixtureBanks(), test::mixerFixture());
    MenuTextBank bank;
    struct Seen {
        std::uint32_t word64 = 0, word106 = 0, word107 = 0, word108 = 0, word109 = 0;
        std::uint32_t firstFact = 0, lastFact = 0;
        std::int32_t padPresence = 0;
        bool soundTick = false;
        bool traced = false;
        int row = -1;
        bool keys = false;
    };
    struct Case {
        const char* name;
        char step; // 'h' handler, 'm' music room, 'r' race side
        std::uint32_t word;
        std::uint8_t raceSideSound;
        std::uint32_t word64;
        std::uint32_t previewGroup; // after the step (2 before)
        bool soundTick;
        std::uint32_t forcedBank;
    };
    const Case cases[] = {
        {"the ending's row", 'h', 0x60003, 0, 0x60003, 2, true, MenuTextBank::kNoForcedBank},
        {"the music room", 'm', 0, 0, 0x20005, 2, true, MenuTextBank::kNoForcedBank},
        {"the results in mode 3", 'r', 3, 0, 0x20002, 7, true, 3},
        {"the music player's mode keeps its group", 'r', 8, 0, 0x20002, 2, true, 8},
        {"the replay offer without the menus' sound", 'r', 1, 1, 0x20002, 7, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenusRig rig;
        rig.menus.sound = sound.get();
        rig.menus.textBank = &bank;
        bank.forcedBank = MenuTextBank::kNoForcedBank;
        MenuFlowScreen& menus = rig.make();
        rig.tick();
        const std::uint64_t frames = menus.frameCount();
        const std::uint32_t dispatched = menus.work().word(5);
        const int row = ui::menu::findScreenRowByName(menus.tables(), "results_dispatch");
        Seen seen;
        menus.kitTables().rows[static_cast<std::size_t>(row)].handler = [&](ui::menu::MenuResult& out,
                                                                            ui::menu::kit::Kit& kit, int r) {
            const ui::menu::MenuWork& w = *kit.work;
            seen = {w.word(64),
                    w.word(106),
                    w.word(107),
                    w.word(108),
                    w.word(109),
                    w.word(21059),
                    w.word(21146),
                    (*kit.pads)[0].presence,
                    sound->randomWord == &rig.random,
                    menus.tables().trace != nullptr,
                    r,
                    kit.services->keysLast};
            kit.services->trace->calls.push_back({});
            out.kind = 2;
            out.word(1) = 77;
        };
        ui::menu::RaceFacts facts;
        for (std::size_t k = 0; k < facts.words.size(); ++k) facts.words[k] = 100 + static_cast<std::uint32_t>(k);
        facts.words[4] = 7;
        // Played with the keyboard: the row names its keys in the help lines.
        flow::ScreenContext context{&rig.random, 0, rig.flowTick, nullptr, true};
        const MenuSteps::Pads pads{};
        ui::menu::MenuResult result;
        if (c.step == 'h') result = menus.stepHandler(row, pads, c.word, context);
        if (c.step == 'm') result = menus.stepMusicRoom(row, pads, false, context);
        if (c.step == 'r') result = menus.stepRaceSide(row, pads, c.word, facts, context, c.raceSideSound);
        EXPECT_EQ(result.kind, 2);
        EXPECT_EQ(result.word(1), 77u);
        EXPECT_EQ(seen.row, row);
        EXPECT_EQ(seen.word64, c.word64);
        EXPECT_EQ(seen.padPresence, 4) << "the first player's digital pad";
        EXPECT_EQ(seen.soundTick, c.soundTick);
        EXPECT_EQ(sound->randomWord, nullptr) << "the sound tick is closed after the row";
        EXPECT_TRUE(seen.traced);
        EXPECT_TRUE(seen.keys) << "the keyboard's use reaches the row";
        EXPECT_EQ(menus.tables().trace, nullptr);
        if (c.step == 'r') {
            EXPECT_EQ(std::vector<std::uint32_t>({seen.word106, seen.word107, seen.word108, seen.word109}),
                      (std::vector<std::uint32_t>{c.word, 0, 0, 1}));
            EXPECT_EQ(seen.firstFact, 100u);
            EXPECT_EQ(seen.lastFact, 187u) << "the facts fill the image's last 88 words";
        }
        EXPECT_EQ(menus.previewGroup(), c.previewGroup);
        EXPECT_EQ(bank.forcedBank, c.forcedBank);
        EXPECT_EQ(menus.frameCount(), frames) << "no frame counter moves";
        EXPECT_EQ(menus.work().word(5), dispatched) << "the dispatcher did not run";
        EXPECT_EQ(menus.shownTrace().calls.size(), 1u) << "the picture shows the row's trace";
        menus.leaveRaceSide();
        EXPECT_EQ(bank.forcedBank, MenuTextBank::kNoForcedBank);
    }
}

TEST(MenuFlowScreen, TheBootFramesTraceIsPinned) {
    // The boot frame's records: the frame's start marker, the screen change
    // to the main menu (screen 4, group 2, reset) and the end marker.
    MenusRig rig;
    MenuFlowScreen& menus = rig.make();
    rig.tick();
    // Checked against a digest of those three records made apart from the
    // program: a change here needs the reason in its commit.
    EXPECT_EQ(render::hashCallTrace(*menus.callTrace()), 0x1ACF34965C9BC71Bull);
}

TEST(MenuFlowScreen, ScreenOptionJumpsEndsOrSaysItHasNoSuchScreen) {
    {
        MenusRig rig;
        rig.menus.screen = "ending_credits";
        MenuFlowScreen& menus = rig.make();
        EXPECT_EQ(rig.tick(), 1);
        EXPECT_EQ(menus.exitWord(), 10);
        EXPECT_EQ(menus.frameCount(), 0u) << "before any frame";
    }
    {
        MenusRig rig;
        rig.menus.screen = "garage";
        MenuFlowScreen& menus = rig.make();
        EXPECT_EQ(rig.tick(), 0);
        EXPECT_EQ(menus.frameCount(), 1u);
        EXPECT_EQ(menus.notPortedText(), "");
        EXPECT_EQ(menus.work().word(0), 3u) << "the jump set the row's group, screen and prelude mode 4";
        EXPECT_EQ(menus.work().word(4), 23u);
        EXPECT_EQ(menus.work().word(3), 4u);
        EXPECT_EQ(menus.work().word(15), 1u) << "the garage's first frame ran";
    }
    {
        MenusRig rig;
        rig.menus.screen = "nosuch";
        ::testing::internal::CaptureStderr();
        MenuFlowScreen& menus = rig.make(false);
        rig.tick();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(
            err.substr(0, err.find('\n') + 1),
            "menus: --screen nosuch: no screen of that name is reached by the dispatcher; the main menu starts\n");
        EXPECT_EQ(menus.work().word(0), 2u) << "the boot frame ran";
        EXPECT_EQ(menus.work().word(4), 4u);
    }
}

TEST(MenuFlowScreen, TheBrowserHoldsStepsAndWrapsOverTheDispatchedRows) {
    MenusRig rig;
    rig.menus.browse = true;
    MenuFlowScreen& menus = rig.make();
    ASSERT_TRUE(menus.browser().has_value());
    const std::size_t n = menus.browser()->rows.size();
    EXPECT_EQ(n, 27u) << "the kind-0 rows with a group and a screen";

    rig.tick();
    rig.tick(0);
    EXPECT_EQ(menus.frameCount(), 2u);
    EXPECT_EQ(rig.rowName(), "main_menu") << "under --browse the main menu runs";
    EXPECT_EQ(menus.overlayText(), "main_menu  g2 s4 st0  calls 617  sound 2  scenes 2");

    rig.press(0); // F1 with no current row: the last
    EXPECT_EQ(menus.browser()->index, static_cast<std::int32_t>(n - 1));
    EXPECT_EQ(rig.rowName(), "runner_eat_it");
    rig.press(1); // F2 on the last row: the first
    EXPECT_EQ(menus.browser()->index, 0);
    EXPECT_EQ(rig.rowName(), "main_menu");

    rig.press(2); // F3 holds
    const std::uint64_t held = menus.frameCount();
    for (int k = 0; k < 5; ++k) rig.tick();
    EXPECT_EQ(menus.frameCount(), held) << "no frame while held";
    EXPECT_TRUE(menus.overlayText().ends_with("  PAUSED")) << menus.overlayText();
    rig.press(3); // F4: exactly one frame
    EXPECT_EQ(menus.frameCount(), held + 1);
    rig.tick();
    EXPECT_EQ(menus.frameCount(), held + 1);
    rig.press(4); // F5 enters the row again, and a jump runs its frame
    EXPECT_EQ(menus.frameCount(), held + 2);
}

TEST(MenuFlowScreen, TheNotPortedTextShowsFor180TicksAndIsSaidOnce) {
    MenusRig rig;
    rig.menus.browse = true;
    MenuFlowScreen& menus = rig.make(false);
    ::testing::internal::CaptureStderr();
    rig.press(2); // held: no frame
    rig.press(1); // F2 with no current row: the first, the main menu
    // The next rows up to the first one not ported.
    std::string row;
    for (int i = 0; i < 80 && menus.notPortedTimer() == 0; ++i) {
        if (i > 0) rig.tick(0); // the key up: held, no frame
        rig.down(1);
        row = rig.rowName();
    }
    ASSERT_GT(menus.notPortedTimer(), 0u);
    int shown = 1;
    while (menus.notPortedTimer() > 0 && shown < 400) {
        rig.tick();
        const auto& trace = menus.shownTrace();
        if (!trace.calls.empty() && trace.calls.back().args[2] == 20) ++shown;
    }
    EXPECT_EQ(shown, 180);
    rig.tick();
    EXPECT_EQ(menus.shownTrace().calls.back().args[2], 4) << "only the status line";
    rig.down(3); // the same row again: shown again, not said again
    EXPECT_EQ(menus.notPortedTimer(), 179u);
    const std::string said = linesStarting(::testing::internal::GetCapturedStderr(), {"menus: NOT"});
    EXPECT_EQ(said.rfind("menus: NOT PORTED: " + row + " (group ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "under --browse without the way back";
}

TEST(MenuFlowScreen, ARecordFromASaveSurvivesTheBootAndSetUpsLeaveTheDefaults) {
    for (const bool fromSave : {true, false}) {
        MenusRig rig;
        rig.menus.record.name = {'S', 'A', 'V', 'E', 'D'};
        rig.menus.record.eventCount = 2;
        rig.menus.recordFromSave = fromSave;
        MenuFlowScreen& menus = rig.make();
        const auto defaults = menus.padSetUps();
        rig.tick();
        EXPECT_EQ(menus.career()->name[0], fromSave ? 'S' : '\0') << fromSave;
        EXPECT_EQ(menus.career()->eventCount, fromSave ? 2 : 0) << fromSave;
        EXPECT_EQ(menus.padSetUps(), defaults) << "set-ups all zero in the record leave the defaults";
        EXPECT_NE(defaults, (std::array<std::uint8_t, 184>{}));
    }
}

TEST(MenuFlowScreen, TheStateLogNamesAPairWithoutARowWithAQuestionMark) {
    MenusRig rig;
    rig.menus.menusStates = true;
    MenuFlowScreen& menus = rig.make();
    rig.tick();
    menus.work().word(0) = 4;
    menus.work().word(4) = 27;
    menus.work().word(1) = 3;
    menus.work().word(12) = static_cast<std::uint32_t>(-1);
    ::testing::internal::CaptureStderr();
    rig.tick(0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "menus: tick 1 (flow 501): ? group 4 screen 27 state 3 sub 0 selection 0,-1\n")
        << "quiet does not silence the state log";
    EXPECT_EQ(menus.notPortedText(), "NOT PORTED: ? (group 4, screen 27)");
}

ui::menu::MenuResult resultOf(std::uint8_t kind, std::uint32_t word1) {
    ui::menu::MenuResult r;
    r.kind = kind;
    r.word(1) = word1;
    return r;
}

TEST(MenuFlowScreen, ExitCodesLeaveOrAreSaidOnceAndAChosenRaceIsRefused) {
    struct Case {
        ui::menu::MenuResult result;
        bool done;
        std::uint8_t exitWord;
        const char* said; // after "menus: ", once for two results; empty for none
    };
    const std::vector<Case> cases = {
        {resultOf(0, 0), false, 0, ""},
        {resultOf(2, 0), true, 8, ""},
        {resultOf(2, 1), true, 10, ""},
        {resultOf(2, 2), false, 0, "the music player is not running in this run; back to the options menu"},
        {resultOf(2, 7), false, 0, "the menus' exit code 7 is not one the host knows; the menus go on"},
        {resultOf(1, 5), false, 0, "RACE NOT AVAILABLE: the menus chose 0 laps; back to the main menu"},
    };
    for (const Case& c : cases) {
        MenusRig rig;
        SyntheticTables tables;
        rig.menus.tables = &tables.tables;
        MenuFlowScreen& menus = rig.make(false);
        ::testing::internal::CaptureStderr();
        rig.tick(); // the boot
        leaveForNoRow(menus);
        rig.tick(); // the not-ported frame: the menus start again
        ::testing::internal::GetCapturedStderr();
        rig.tick(0); // the boot
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(menus.handleResult(c.result), c.done) << c.said;
        EXPECT_EQ(menus.handleResult(c.result), c.done) << c.said;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, *c.said == '\0' ? std::string() : std::string("menus: ") + c.said + "\n");
        EXPECT_EQ(menus.exitWord(), c.exitWord) << c.said;
        const bool refused = c.result.kind == 1;
        EXPECT_EQ(menus.work().word(0), refused ? 0u : 2u) << "a refused race starts the menus again";
        EXPECT_EQ(menus.notPortedText(), refused ? "RACE NOT AVAILABLE: the menus chose 0 laps" : kNoRowText);
    }
}

// A race choice as the menus' frame answers it: word 1 is 5, then the race
// words, the car, the record's byte 120, the mode, the record word and the
// music.
ui::menu::MenuResult raceChosenResult(std::uint32_t mode, std::uint32_t group, std::uint32_t laps,
                                      std::uint32_t music = 2) {
    ui::menu::MenuResult r;
    r.kind = 1;
    r.words = {5, group, 1, 0, 0, laps, 0, 3, 0, mode, 0, music};
    return r;
}

TEST(MenuFlowScreen, AChosenRaceStartsThroughThePlayersRacesOrIsRefused) {
    struct Case {
        ui::menu::MenuResult result;
        std::int16_t car;
        bool withRaces;
        const char* said; // after "menus: "
        const char* overlay;
    };
    const std::vector<Case> cases = {
        {raceChosenResult(2, 2, 3), 5, true,
         "race chosen: Time Attack, course group 2 evening, 3 laps, car 3, music track 2", ""},
        {raceChosenResult(2, 2, 3), 32, true,
         "RACE NOT AVAILABLE: the menus' race: the record's car 32 is no row of the car table; back to the main menu",
         "RACE NOT AVAILABLE: the menus' race: the record's car 32 is no row of the car table"},
        // The VS race reads its pool, empty here: no laps chosen.
        {raceChosenResult(6, 2, 3), 5, true, "RACE NOT AVAILABLE: the VS menu chose 0 laps; back to the main menu",
         "RACE NOT AVAILABLE: the VS menu chose 0 laps"},
        {raceChosenResult(3, 1, 0, 0xFFFFFFFF), 5, false,
         "a race was chosen (Free Run, course group 1 evening, 0 laps, car 3, no music track); this run has no "
         "races to load, the menus go on",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        MenusRig rig;
        SyntheticTables tables;
        tables.data.halfRows[5][4] = 2; // car 5: class 2, variant 1
        tables.data.halfRows[5][5] = 1;
        MenuTables shown(tables.image, tables.data);
        rig.menus.tables = &shown;
        rig.menus.record.lastCar = static_cast<std::uint16_t>(c.car);
        rig.menus.recordFromSave = true;
        testing::FakeRaces races;
        MenuFlowScreen::Parts parts;
        parts.menus = &rig.menus;
        parts.controls = &rig.keys;
        parts.races = c.withRaces ? &races : nullptr;
        parts.quiet = false;
        rig.screen = std::make_unique<MenuFlowScreen>(parts);
        MenuFlowScreen& menus = *rig.screen;
        ::testing::internal::CaptureStderr();
        rig.tick();
        rig.tick(0);
        ::testing::internal::GetCapturedStderr();
        const bool starts = c.withRaces && *c.overlay == '\0';
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(menus.handleResult(c.result), starts);
        if (!starts) {
            EXPECT_FALSE(menus.handleResult(c.result));
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("menus: ") + c.said + "\n") << "said once";
        EXPECT_EQ(menus.notPortedText(), c.overlay);
        if (starts) {
            EXPECT_EQ(menus.exitWord(), 9);
            EXPECT_EQ(menus.work().word(1), 11u);
            EXPECT_EQ(menus.work().word(10), 0u);
            EXPECT_EQ(menus.work().word(88) & 0xFFFFu, 3u);
            ASSERT_EQ(races.starts.size(), 1u);
            EXPECT_EQ(races.starts[0].selection.mode, 2u);
            EXPECT_EQ(races.starts[0].selection.courseSub, 1u);
            EXPECT_EQ(races.starts[0].players[0].carClass, 2u);
            EXPECT_EQ(races.starts[0].players[0].variant, 1u);
            EXPECT_EQ(races.starts[0].config.trackChoice, 2u);
            ASSERT_EQ(races.blocks.size(), 1u);
            EXPECT_EQ(races.blocks[0], menus.padSetUps());
            EXPECT_EQ(races.volumes.size(), 1u);
        } else {
            EXPECT_EQ(menus.exitWord(), 0);
            EXPECT_TRUE(races.starts.empty());
            EXPECT_TRUE(races.blocks.empty());
        }
    }
}

// The VS menu's race goes to the two-player race from the VS pool: the
// course, its set and variant, the laps or the level with computer cars,
// and each player's car row, gearbox, number and colours. A car row past
// the table is refused with the player's name.
TEST(MenuFlowScreen, TheVsMenusRaceStartsTheTwoPlayerRaceFromItsPool) {
    struct Case {
        std::uint8_t kind;   // pool byte 28
        std::uint8_t course; // the kind's course code
        std::uint8_t secondCar;
        std::uint8_t secondVariant;
        const char* said; // after "menus: "
    };
    const std::vector<Case> cases = {
        {0, 9, 12, 0, "race chosen: VS, course group 2 evening, 5 laps, reversed, car 3, music track 2"},
        {1, 4, 13, 2, "race chosen: VS, course group 4 evening, 3 laps, car 3, music track 2"},
        {0, 2, 31, 2,
         "RACE NOT AVAILABLE: the VS menu's race: player 2's car row 32 is past the car table's 32 rows; "
         "back to the main menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        MenusRig rig;
        SyntheticTables tables;
        for (std::size_t row = 0; row < 32; ++row) {
            tables.data.halfRows[row][4] = static_cast<std::uint16_t>(row / 3); // the class
            tables.data.halfRows[row][5] = static_cast<std::uint16_t>(row % 3); // the variant
        }
        MenuTables shown(tables.image, tables.data);
        rig.menus.tables = &shown;
        rig.menus.record.lastCar = 3;
        rig.menus.recordFromSave = true;
        testing::FakeRaces races;
        MenuFlowScreen::Parts parts;
        parts.menus = &rig.menus;
        parts.controls = &rig.keys;
        parts.races = &races;
        parts.quiet = false;
        rig.screen = std::make_unique<MenuFlowScreen>(parts);
        MenuFlowScreen& menus = *rig.screen;
        ::testing::internal::CaptureStderr();
        rig.tick();
        rig.tick(0);
        ::testing::internal::GetCapturedStderr();
        ui::menu::screens::VsBytes pool{ui::menu::screens::vsPool(menus.work())};
        const std::size_t k = 4 * c.kind;
        pool.setByte(28, c.kind);
        pool.setByte(40 + k, c.course);
        pool.setByte(41 + k, 1); // the variant: evening
        pool.setByte(42, 5);     // kind 0's laps
        pool.setByte(43 + k, 1); // the option
        pool.setByte(46, 1);     // kind 1's level
        pool.setBlock(0, 52, 6);
        pool.setBlock(0, 55, 1);
        pool.setBlock(0, 48, 7);
        pool.setBlock(0, 53, 1);
        pool.setBlock(0, 64 + 64 + 16, 200); // set 1, colour 1, red
        pool.setBlock(1, 52, c.secondCar);
        pool.setBlock(1, 54, c.secondVariant);
        pool.setBlock(1, 48, 9);
        // The race words the VS menu answers: course, variant, level code,
        // 0, laps, course set, then the record's car and number, mode 6.
        ui::menu::MenuResult result;
        result.kind = 1;
        const std::uint32_t laps = c.kind == 1 ? 3 : 5;
        result.words = {5, c.course % 7u, 1, 0, 0, laps, c.course / 7u, 3, 0, 6, 0, 2};
        ::testing::internal::CaptureStderr();
        const bool starts = std::string(c.said).rfind("race chosen", 0) == 0;
        EXPECT_EQ(menus.handleResult(result), starts);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("menus: ") + c.said + "\n");
        if (!starts) {
            EXPECT_TRUE(races.starts.empty());
            continue;
        }
        EXPECT_EQ(menus.exitWord(), 9);
        ASSERT_EQ(races.starts.size(), 1u);
        const RaceStart& s = races.starts[0];
        EXPECT_EQ(s.selection.mode, 6u);
        EXPECT_EQ(s.selection.playerCount, 2u);
        EXPECT_EQ(s.selection.carCount, c.kind == 1 ? 6u : 2u) << "computer cars in the second kind";
        EXPECT_EQ(s.selection.classWord, c.kind == 1 ? 2u : 0u) << "the level code";
        EXPECT_EQ(s.selection.group, c.course % 7u);
        EXPECT_EQ(s.selection.courseSub, 1u);
        EXPECT_EQ(s.selection.reverse, c.course > 6);
        EXPECT_EQ(s.config.lapThreshold, laps);
        EXPECT_EQ(s.config.rubberBandSwitch, 1u);
        EXPECT_EQ(s.config.trackChoice, 2u);
        EXPECT_EQ(s.players[0].carClass, 2u);
        EXPECT_EQ(s.players[0].variant, 0u);
        EXPECT_EQ(s.players[0].manual, 1u);
        EXPECT_EQ(s.players[0].number, 7u);
        EXPECT_EQ(s.players[0].colour, 0xFFFFFFFFu) << "its own colours";
        EXPECT_EQ(s.players[0].ownColours[1][0], 200u);
        EXPECT_EQ(s.players[1].carClass, c.secondCar / 3u);
        EXPECT_EQ(s.players[1].variant, (c.secondCar + (c.secondVariant == 2 ? 1u : 0u)) % 3u)
            << "the second version's row";
        EXPECT_EQ(s.players[1].number, 9u);
    }
}

// The music player's question to the game's race loader: its screen's pool
// words (the variant, the race mode, the class), then the query.
void askForThePreview(MenuFlowScreen& menus, std::uint32_t variant, std::uint32_t mode = 8, std::uint32_t kind = 1) {
    const int player = static_cast<int>(ui::menu::findScreenRowByName("music_player"));
    menus.work().pool(player, 0) = variant;
    menus.work().pool(player, 1) = mode;
    menus.work().pool(player, 2) = kind;
}
std::int32_t raceLoader(MenuFlowScreen& menus) { return menus.services().queryRoutine(0x2705A0, 0x217678, {}); }

TEST(MenuFlowScreen, TheRaceLoaderWaitsForTheMusicPlayersPreviewWhichLeavesForTheMusicPlayer) {
    testing::ChoosingDemo demo;
    MenusRig rig;
    rig.demo = &demo;
    MenuFlowScreen& menus = rig.make();
    ASSERT_TRUE(menus.hasPreview());
    rig.tick();
    askForThePreview(menus, 2);
    for (int call = 0; call < 3; ++call) EXPECT_EQ(raceLoader(menus), 0) << "the demo loads";
    EXPECT_EQ(demo.choices, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 2}}))
        << "course group 2 until a race sets it, the screen's variant";

    // The music player's screens leave before the preview is taken: it is undone.
    EXPECT_FALSE(menus.handleResult(resultOf(2, 2)));
    EXPECT_EQ(menus.exitWord(), 0);
    EXPECT_EQ(demo.cancels, 1);
    EXPECT_EQ(menus.services().countdown, 92);

    menus.services().countdown = 0;
    demo.loaded = true;
    EXPECT_EQ(raceLoader(menus), 1);
    EXPECT_EQ(raceLoader(menus), 1) << "taken: every later question answers 1";
    EXPECT_EQ(demo.taken, 1);
    EXPECT_EQ(demo.choices.size(), 2u);
    EXPECT_TRUE(menus.handleResult(resultOf(2, 2)));
    EXPECT_EQ(menus.exitWord(), 12) << "to the music player";

    // Back from the music player (a gap in the flow's ticks): the preview stops.
    rig.flowTick += 600;
    EXPECT_EQ(rig.tick(12), 0);
    EXPECT_EQ(demo.cancels, 2);
    EXPECT_FALSE(menus.preview().taken);
    EXPECT_GT(menus.services().countdown, 0) << "the countdown runs again";
    demo.loaded = false;
    EXPECT_EQ(raceLoader(menus), 0) << "a new preview loads";
    EXPECT_EQ(demo.choices.size(), 3u);
}

// The music player's wait for its preview, run through the dispatcher: each
// frame of it records the game's "Now Loading" routine with the wait's
// count, and the tick shows that picture of the wait in place of the menus'
// (the leaving frame's too); without the loading words, or once the menus
// are back, the menus' own picture.
TEST(MenuFlowScreen, TheMusicPlayersWaitShowsTheLoadingPictureOfItsCount) {
    LoadingData words;
    words.scaleStep = 0.01f;
    words.scaleBase = 0.5f;
    words.echoStep = 0.02f;
    for (const bool withWords : {true, false}) {
        SCOPED_TRACE(withWords);
        testing::ChoosingDemo demo;
        MenusRig rig;
        rig.demo = &demo;
        rig.loading = withWords ? &words : nullptr;
        rig.menus.screen = "music_player";
        MenuFlowScreen& menus = rig.make();
        rig.tick(); // the jump to the music player's choice
        EXPECT_FALSE(menus.loadingShown());
        EXPECT_EQ(menus.picture(LeadIn{}).variant, flow::kMenuScenePicture);
        menus.work().word(1) = 1; // the choice made: the preparation, then the wait
        rig.tick(0);
        EXPECT_FALSE(menus.loadingShown()) << "the preparation's frame does not wait";
        for (std::uint32_t count = 1; count <= 70; ++count) {
            if (count == 70) demo.loaded = true;
            const std::uint8_t done = rig.tick(0);
            EXPECT_EQ(done, count == 70 ? 1 : 0) << count;
            EXPECT_EQ(menus.loadingShown(), withWords) << count;
            if (!withWords) continue;
            const view::LoadingFrame& frame = menus.loadingFrame();
            EXPECT_EQ(menus.picture(LeadIn{}).variant, flow::kLoadingPicture) << count;
            EXPECT_EQ(frame.tick, count);
            EXPECT_EQ(frame.pictureCount, count - 1);
            EXPECT_EQ(frame.layers.size(), count >= 60 ? 2u : 1u) << "the echo from picture 60 on, " << count;
        }
        EXPECT_EQ(menus.exitWord(), 12) << "to the music player";
        rig.flowTick += 600;
        rig.tick(12); // back from the music player
        EXPECT_FALSE(menus.loadingShown());
        EXPECT_EQ(menus.picture(LeadIn{}).variant, flow::kMenuScenePicture);
    }
}

// Every menu frame hands the demo source the record's option bytes as the
// frame left them (the volume steps the preview's race starts with): bytes
// 2, 3 and 1 of the record's options, each plus one and at most 15.
TEST(MenuFlowScreen, EveryFrameGivesTheDemoTheRecordsOptionBytes) {
    testing::ChoosingDemo demo;
    MenusRig rig;
    rig.demo = &demo;
    rig.menus.record.optionBytes = {0, 4, 7, 20};
    rig.menus.recordFromSave = true; // the boot frame keeps the record's options
    MenuFlowScreen& menus = rig.make();
    rig.tick();
    rig.tick(0);
    using Steps = std::array<std::uint8_t, 3>;
    EXPECT_EQ(demo.volumeSteps, (std::vector<Steps>{{8, 15, 5}, {8, 15, 5}})) << "one hand-over a frame";
    menus.careerRecord().optionBytes[2] = 2;
    rig.tick(0);
    ASSERT_EQ(demo.volumeSteps.size(), 3u);
    EXPECT_EQ(demo.volumeSteps.back(), (Steps{3, 15, 5})) << "a change the menus made reaches the next hand-over";
}

TEST(MenuFlowScreen, TheMusicPlayersRefusalsAreSaidOnceUntilItsScreensAreLeft) {
    testing::ChoosingDemo demo;
    demo.offered = false;
    MenusRig rig;
    rig.demo = &demo;
    MenuFlowScreen& menus = rig.make(false);
    ::testing::internal::CaptureStderr();
    rig.tick();
    askForThePreview(menus, 0, 7, 1); // 7 is no race mode
    for (int call = 0; call < 3; ++call) EXPECT_EQ(raceLoader(menus), 1);
    askForThePreview(menus, 0);
    EXPECT_EQ(raceLoader(menus), 1) << "said already: the failure waits";
    EXPECT_FALSE(menus.handleResult(resultOf(2, 2))); // the screens left
    for (int call = 0; call < 3; ++call) EXPECT_EQ(raceLoader(menus), 1);
    rig.flowTick += 600;
    rig.tick(12); // back from the music player
    EXPECT_EQ(raceLoader(menus), 1);
    EXPECT_EQ(
        linesStarting(::testing::internal::GetCapturedStderr(), {"menus: the race loader", "menus: the music player"}),
        "menus: the race loader was asked for mode 7 class 1, not the music player's preview; back to the "
        "options menu\n"
        "menus: the music player has no preview of the course group 2; back to the options menu\n"
        "menus: the music player has no preview of the course group 2; back to the options menu\n");
    EXPECT_EQ(demo.choices.size(), 3u) << "one try at each start";
}

// The first frame of a screen the browser jumps to with a prelude mode (the
// garage's 4): the dispatcher runs the prelude (the career header, the
// message and the overlay) between the frame's start marker and the
// screen's own records.
TEST(MenuFlowScreen, APreludesRecordsComeBeforeTheScreensOwn) {
    MenusRig rig;
    rig.menus.screen = "garage";
    MenuFlowScreen& menus = rig.make();
    rig.tick();
    ASSERT_EQ(menus.work().word(3), 4u);
    const auto& calls = menus.callTrace()->calls;
    auto indexOf = [&](std::uint8_t kind, std::uint32_t site) {
        const auto at = std::find_if(calls.begin(), calls.end(), [&](const ui::menu::kit::CallRecord& r) {
            return r.kind == kind && r.site == site;
        });
        EXPECT_NE(at, calls.end()) << "kind " << int(kind) << " at 0x" << std::hex << site;
        return at - calls.begin();
    };
    const auto header = indexOf(15, 0x274610);  // the career header's name
    const auto message = indexOf(27, 0x24EFE4); // the prelude's message
    const auto overlay = indexOf(4, 0x24C5E0);  // the overlay's sprite
    const auto screen = indexOf(21, 0x27B000);  // the garage's hint strip, its first record
    EXPECT_EQ(header, 1) << "right after the start marker";
    EXPECT_LT(header, message);
    EXPECT_LT(message, overlay);
    EXPECT_EQ(overlay + 1, screen) << "the screen's records follow the prelude's";
}

// A runner's race choice through the dispatcher (the time attack's first
// state of its race window, 5): on a frame that follows the last one it
// starts the race; on the first frame back from a race-side screen (a gap
// in the flow's ticks, last exit word 4) it is refused and the menus start
// again at the boot.
TEST(MenuFlowScreen, ARaceChosenOnTheFirstFrameBackFromARaceRestartsTheMenus) {
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back);
        MenusRig rig;
        SyntheticTables tables;
        tables.data.halfRows[5][4] = 2;
        MenuTables shown(tables.image, tables.data);
        rig.menus.tables = &shown;
        rig.menus.record.lastCar = 5;
        rig.menus.recordFromSave = true;
        rig.menus.screen = "runner_time_attack";
        testing::FakeRaces races;
        MenuFlowScreen::Parts parts;
        parts.menus = &rig.menus;
        parts.races = &races;
        parts.quiet = false;
        rig.screen = std::make_unique<MenuFlowScreen>(parts);
        MenuFlowScreen& menus = *rig.screen;
        ::testing::internal::CaptureStderr();
        rig.tick();
        ASSERT_EQ(rig.rowName(), "runner_time_attack");
        ::testing::internal::GetCapturedStderr();
        menus.work().word(1) = 5;
        if (back) rig.flowTick += 600;
        ::testing::internal::CaptureStderr();
        const std::uint8_t done = rig.tick(back ? 4 : 0);
        const std::string said = linesStarting(::testing::internal::GetCapturedStderr(), {"menus: "});
        if (back) {
            EXPECT_EQ(done, 0);
            EXPECT_EQ(said, "menus: the race is over; the Grand Prix's standings and next round are not ported: "
                            "back to the main menu\n");
            EXPECT_TRUE(races.starts.empty());
            EXPECT_EQ(menus.work().word(0), 0u) << "the next frame is the boot";
            ::testing::internal::CaptureStderr();
            rig.tick(0);
            ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(rig.rowName(), "main_menu");
        } else {
            EXPECT_EQ(done, 1);
            EXPECT_EQ(menus.exitWord(), 9);
            EXPECT_EQ(said, "menus: race chosen: Time Attack, course group 0 day, 3 laps, car 5, music track 0\n");
            ASSERT_EQ(races.starts.size(), 1u);
            EXPECT_EQ(races.starts[0].selection.mode, 2u);
        }
    }
}

// The grand prix's championship end through the dispatcher (state 17 with
// the results' flag in work word 20) leaves the menus with exit code 1: the
// leaving tick drops its sound and silences the mixer before its mix; the
// same state without the flag stays, and its tick mixes the sound cued
// before it.
TEST(MenuFlowScreen, ALeavingFramesTickDropsItsSoundBeforeItsMix) {
    for (const bool leaving : {false, true}) {
        SCOPED_TRACE(leaving);
        auto sound = fixtureMenuSound();
        std::vector<std::int16_t> mixed;
        sound->redirectOutput(&mixed);
        MenusRig rig;
        rig.menus.sound = sound.get();
        rig.menus.screen = "runner_grand_prix";
        MenuFlowScreen& menus = rig.make();
        rig.tick();
        ASSERT_EQ(rig.rowName(), "runner_grand_prix");
        ASSERT_TRUE(sound->applyBankGroups(909));
        menus.work().word(1) = 17;
        menus.work().word(20) = leaving ? 1 : 0;
        sound->cue(10, 100, 0);
        ASSERT_EQ(sound->firstFailure(), "");
        const std::size_t before = mixed.size();
        const std::uint64_t ticks = sound->mixer().ticks();
        EXPECT_EQ(rig.tick(0), leaving ? 1 : 0);
        EXPECT_EQ(menus.exitWord(), leaving ? 10 : 0);
        EXPECT_EQ(sound->mixer().ticks(), ticks + 1) << "the tick's mix is done";
        ASSERT_GT(mixed.size(), before);
        const bool silent = std::all_of(mixed.begin() + static_cast<std::ptrdiff_t>(before), mixed.end(),
                                        [](std::int16_t v) { return v == 0; });
        EXPECT_EQ(silent, leaving);
        sound->redirectOutput(nullptr);
    }
}

class MenusOnTheDisc : public test::DemoDiscSuite {};

// On the synthetic disc the boot takes the new record of difficulty 0 from
// the executable's initialiser and the host's controller layouts into it.
TEST_F(MenusOnTheDisc, TheBootTakesTheNewRecordsDefaultsAndTheControllerLayouts) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    ::testing::internal::CaptureStderr();
    auto setup = loadMenusCareer(RaceOptions{}, (dir_->path() / "disc").string(), "", {});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(setup.ok) << setup.error;
    MenuTables& tables = *setup.value->assets->tables;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tables.data().firstText.data())), "NEW DRIVER");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tables.data().secondText.data())), "ROOKIE");
    const auto defaults = tables.ext().careerDefaults;
    ASSERT_NE(defaults, nullptr);

    MenusRig rig;
    rig.menus.tables = &tables;
    rig.menus.record = setup.value->record;
    rig.menus.record.name = {'O', 'L', 'D'};
    MenuFlowScreen& menus = rig.make();
    rig.tick();
    const career::CareerRecord& booted = *menus.career();
    EXPECT_EQ(booted.name, defaults->records[0].name);
    EXPECT_NE(booted.name[0], '\0');
    EXPECT_EQ(booted.difficulty, 0);
    EXPECT_EQ(booted.controlBlocks, menus.padSetUps());
    EXPECT_NE(booted.controlBlocks, (std::array<std::uint8_t, 184>{})) << "the layouts reached the record";
    EXPECT_EQ(booted.optionBytes, (std::array<std::uint8_t, 4>{0x00, 0x0C, 0x0C, 0x0C}));
}

// The main menu's frame at menus tick 120 on the synthetic disc, the menus
// loaded as the menus shot loads them (tables, art set, text bank, the fresh
// record; without their sound, which leaves the frame the same) and stepped
// from their first tick with the flow's word 0 and no presses (the menus
// shot prints this hash as its frame hash): 617 calls (224 scanlines, the 20-row scrolling column drawn
// twice, the title bar's and the subtitle's texts and bands, the five
// entries' sprites with the logo, corner marks, rules and the cursor mark),
// one scene request (the figure's 0x102). Checked against a listing of that
// frame read apart from the program: a change here needs the reason in its
// commit.
TEST_F(MenusOnTheDisc, TheMainMenusTraceAtTick120IsPinned) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    ::testing::internal::CaptureStderr();
    auto setup = loadMenusCareer(RaceOptions{}, (dir_->path() / "disc").string(), "", {});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(setup.ok) << setup.error;
    const MenuParts parts = menuPartsOf(*setup.value, RaceOptions{}, nullptr, nullptr);
    MenuFlowScreen::Parts screenParts;
    screenParts.menus = &parts;
    screenParts.quiet = true;
    MenuFlowScreen menus(screenParts);
    std::uint32_t random = 0;
    for (std::uint64_t tick = 0; tick <= 120; ++tick) {
        flow::ScreenContext context{&random, static_cast<std::uint8_t>(tick == 0 ? 1 : 0), tick, nullptr};
        ASSERT_EQ(menus.tick(FlowTickInput{}, context), 0) << tick;
    }
    EXPECT_EQ(menus.work().word(0), 2u);
    EXPECT_EQ(menus.work().word(4), 4u);
    const ui::menu::kit::CallTrace& trace = *menus.callTrace();
    EXPECT_EQ(trace.calls.size(), 617u);
    EXPECT_EQ(trace.commands.size(), 1u);
    EXPECT_EQ(render::hashCallTrace(trace), 0xB0D79908DEBEAFA8ull);
}

} // namespace
} // namespace varnel::host
