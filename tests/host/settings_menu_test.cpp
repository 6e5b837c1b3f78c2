// The settings menu's model: rows matched to the file's values, the buttons,
// changes applied now or kept for a restart with their printed lines, and
// the save on closing, into a real settings file in a temporary folder.

#include "host/settings_menu.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::host {
namespace {

// Records what the menu asked of the running program; `refuse` fails every
// operation with its text.
class FakeLive : public LiveSettings {
public:
    // Holds one line per request in the order it was made. The tests compare it whole, so an
    // unexpected extra call fails them too.
    std::vector<std::string> calls;
    std::string refuse;

    // The call is recorded before `refuse` is looked at, so a refused operation still shows up in
    // `calls`. An empty `calls` therefore proves the menu never asked.
    core::Outcome<core::Done> answer(std::string call) {
        calls.push_back(std::move(call));
        // The text is copied, not moved, so `refuse` stays set and goes on failing later
        // operations.
        if (!refuse.empty()) return core::Outcome<core::Done>::failure(std::string(refuse));
        return core::Done{};
    }
    // Enum values and bools are written as numbers: "pacing 1 60 0" is RateMode::Fixed, 60 per
    // second, vrr off.
    core::Outcome<core::Done> applyPacing(RateMode rate, std::uint32_t perSecond, bool vrr) override {
        return answer("pacing " + std::to_string(static_cast<int>(rate)) + " " + std::to_string(perSecond) + " " +
                      std::to_string(vrr));
    }
    core::Outcome<core::Done> setFullscreen(bool on) override { return answer("fullscreen " + std::to_string(on)); }
    core::Outcome<core::Done> setWindowSize(std::uint32_t w, std::uint32_t h) override {
        return answer("window " + std::to_string(w) + "x" + std::to_string(h));
    }
    core::Outcome<core::Done> setPadLayout(PadLayout layout) override {
        return answer("pad " + std::to_string(static_cast<int>(layout)));
    }
    // This one returns a text instead of an outcome, so it bypasses answer() and `refuse` has no
    // effect on it.
    std::string applyFullscreenResolution(std::uint64_t r) override {
        // The width is in the low 32 bits and the height in the high 32: 800x600 arrives as
        // 0x0000025800000320.
        calls.push_back("resolution " + std::to_string(r & 0xFFFFFFFFu) + "x" + std::to_string(r >> 32));
        return "fullscreen_resolution 800x600: kept";
    }
    core::Outcome<core::Done> setRumble(bool on) override { return answer("rumble " + std::to_string(on)); }
    core::Outcome<core::Done> applyRaceSwitch(bool on) override { return answer("chase " + std::to_string(on)); }
    core::Outcome<core::Done> applyGraphics(GraphicsChoice choice, bool on) override {
        return answer("graphics " + std::to_string(static_cast<int>(choice)) + " " + std::to_string(on));
    }
};

// A menu wired to the fake program and to a local hold array. SettingsMenu keeps pointers into
// this struct, so `menu` is declared last and destroyed first, and a Menu must stay where it was
// built.
struct Menu {
    explicit Menu(SettingsMenuInputs in = {}, bool withLive = true) {
        in.hold = hold;
        if (withLive) in.live = &fake;
        menu = std::make_unique<SettingsMenu>(std::move(in));
    }
    // Presses and returns what they printed.
    std::string press(std::initializer_list<std::uint8_t> buttons) {
        // One capture covers all the buttons, so the lines of several presses come back joined.
        // GoogleTest allows one stdout capture at a time, so a test that captures by hand must not
        // call this in between.
        testing::internal::CaptureStdout();
        for (const std::uint8_t b : buttons) menu->press(b);
        return testing::internal::GetCapturedStdout();
    }
    // Moves to the row of the key on its page.
    void select(std::string_view key) {
        // Looks on the page shown first, then turns up to four pages. The cursor must be on the
        // first row when this is called, because it presses down once per row above the wanted
        // one; turning a page puts it there.
        for (std::int32_t page = 0; page < 4; ++page) {
            const SettingsMenuView& v = menu->view();
            for (std::size_t i = 0; i < v.rows.size(); ++i) {
                // The view carries labels and no keys, so the key is first turned into its label
                // through the row's definition.
                if (rowOf(key).definition->label == v.rows[i].label) {
                    for (std::size_t k = 0; k < i; ++k) menu->press(settings_key::down);
                    return;
                }
            }
            menu->press(settings_key::nextPage);
        }
        // Reached when the row exists but none of the pages shows it; a key the menu does not know
        // throws in rowOf. FAIL leaves only this helper, so the calling test runs on.
        FAIL() << "no row " << key;
    }
    // Searches the menu's own rows and not the page shown, so it works on a closed menu and for
    // rows of other pages.
    const SettingsRowState& rowOf(std::string_view key) const {
        for (const SettingsRowState& row : menu->rows())
            if (row.definition->key == key) return row;
        // A reference has to be returned, so there is no value to give for an unknown key.
        // GoogleTest catches the exception and fails the test.
        throw std::logic_error("no row");
    }
    FakeLive fake;
    std::uint8_t hold[2] = {0, 0};
    std::unique_ptr<SettingsMenu> menu;
};

// The map's keys carry their section, as in "display.window_size", while rowOf and select take the
// short key.
SettingsMenuInputs withValues(std::map<std::string, std::string> values) {
    SettingsMenuInputs in;
    in.values = std::move(values);
    return in;
}

TEST(SettingsMenu, RowsMatchTheFileValuesAndAValueOfNoChoiceStepsToTheEnds) {
    Menu m(withValues({{"controls.rumble", "Yes"}, {"display.window_size", "1024x768"}}));
    EXPECT_EQ(m.rowOf("rumble").current, 0) << "Yes is On";
    // -1 means that none of the row's choices equals the file's value; the raw text is kept in
    // currentValue.
    EXPECT_EQ(m.rowOf("window_size").current, -1);
    EXPECT_EQ(m.rowOf("vrr").currentValue, "false") << "a key the values lack takes its default";
    EXPECT_EQ(normalisedSettingValue("OFF"), "false");
    EXPECT_EQ(normalisedSettingValue("Uncapped"), "uncapped");

    m.menu->open();
    EXPECT_EQ(m.hold[1], 1) << "open holds the game";
    m.select("window_size");
    const SettingsMenuView& v = m.menu->view();
    EXPECT_EQ(v.rows[static_cast<std::size_t>(v.cursor)].value, "1024x768") << "the raw value is shown";
    m.press({settings_key::previous});
    EXPECT_EQ(m.rowOf("window_size").currentValue, "3840x2160") << "a step back from no choice: the last";

    // A second menu is needed because the step above gave the first one's row a real choice, and
    // the no-choice state is gone.
    Menu n(withValues({{"display.window_size", "1024x768"}}));
    n.menu->open();
    n.select("window_size");
    n.press({settings_key::next});
    EXPECT_EQ(n.rowOf("window_size").currentValue, "1280x720") << "a step forward from no choice: the first";
}

TEST(SettingsMenu, ButtonsStopWrapAndTurnPages) {
    Menu m;
    m.menu->press(settings_key::down);
    EXPECT_FALSE(m.menu->isOpen()) << "closed: only button 0 opens";
    m.menu->press(settings_key::openOrClose);
    ASSERT_TRUE(m.menu->isOpen());
    m.select("frame_latency"); // Auto, 1, 2
    EXPECT_NE(m.press({settings_key::next, settings_key::next}), "");
    EXPECT_EQ(m.rowOf("frame_latency").currentValue, "2");
    const std::uint64_t revision = m.menu->revision();
    // Plain next stops at the last choice. The revision must stay too, since a new one means
    // painting the page again.
    EXPECT_EQ(m.press({settings_key::next}), "") << "the last choice: no change, nothing printed";
    EXPECT_EQ(m.menu->revision(), revision);
    m.press({settings_key::nextWrapping});
    EXPECT_EQ(m.rowOf("frame_latency").currentValue, "auto") << "5 wraps";
    m.press({42});
    EXPECT_EQ(m.rowOf("frame_latency").currentValue, "1") << "a number above 8 is next, wrapping";

    // The pages shown are 1, 0 and then 3, so going back from the first page wraps to the last.
    m.press({settings_key::nextPage, settings_key::previousPage, settings_key::previousPage});
    EXPECT_EQ(m.menu->page(), 3) << "7 on page 0 shows the last page";
    EXPECT_EQ(m.menu->cursor(), 0);
    EXPECT_EQ(m.menu->view().pageNames[3], "Other");
    // The row count is read from the view, so the wrap checks hold whatever number of rows the
    // page has.
    const auto rows = static_cast<std::int32_t>(m.menu->view().rows.size());
    m.press({settings_key::up});
    EXPECT_EQ(m.menu->cursor(), rows - 1) << "up from the first row wraps";
    m.press({settings_key::down});
    EXPECT_EQ(m.menu->cursor(), 0);
}

// Whether the keyboard was used last is the view's, kept through the rows'
// rebuilding, and a change of it is a new revision (the page is painted
// again); the same answer again is none.
TEST(SettingsMenu, TheKeyboardsUseIsKeptInTheViewAndAChangeRepaints) {
    Menu m;
    m.menu->press(settings_key::openOrClose);
    ASSERT_TRUE(m.menu->isOpen());
    EXPECT_FALSE(m.menu->view().keys);
    std::uint64_t revision = m.menu->revision();
    m.menu->setKeys(true);
    EXPECT_TRUE(m.menu->view().keys);
    // Exactly one step: the pre-increment moves the local copy along, so the repeated
    // setKeys(true) below is compared with the new number.
    EXPECT_EQ(m.menu->revision(), ++revision);
    m.menu->setKeys(true);
    EXPECT_EQ(m.menu->revision(), revision);
    m.press({settings_key::down, settings_key::nextPage});
    EXPECT_TRUE(m.menu->view().keys) << "a new page keeps it";
    // Read afresh, because the cursor move and the page turn above may have raised it.
    revision = m.menu->revision();
    m.menu->setKeys(false);
    EXPECT_FALSE(m.menu->view().keys);
    EXPECT_EQ(m.menu->revision(), revision + 1);
}

// One table of changes: what the running program is asked, and the line.
TEST(SettingsMenu, ChangesApplyNowOrAfterARestartWithTheirNotes) {
    // `call` decides more than the request: when it is empty, the loop also expects the applied
    // value to lag behind the chosen one and the row to be marked "after restart".
    struct Case {
        const char* key;
        const char* start; // the file's value, or none
        std::uint8_t button;
        const char* call; // empty: none
        const char* line;
    };
    // On is the first choice of an on/off row and Off the second. So next turns fullscreen off
    // from its default of on, and previous turns vrr on from its default of off.
    const Case cases[] = {
        {"fullscreen", nullptr, settings_key::next, "fullscreen 0", "settings: fullscreen = false: applied now\n"},
        {"window_size", nullptr, settings_key::next, "window 1600x900",
         "settings: window_size = 1600x900: applied now\n"},
        {"rate", nullptr, settings_key::next, "pacing 1 60 0", "settings: rate = 60: applied now\n"},
        {"rate", "240", settings_key::next, "",
         "settings: rate = uncapped: applies after a restart (uncapped takes a restart)\n"},
        {"vrr", nullptr, settings_key::previous, "", "settings: vrr = true: applies after a restart\n"},
        {"extra_chase_camera", nullptr, settings_key::previous, "chase 1",
         "settings: extra_chase_camera = true: applied now\n"},
        {"texture_filtering", nullptr, settings_key::next, "graphics 0 0",
         "settings: texture_filtering = off: applied now (from the next race)\n"},
        {"rumble", nullptr, settings_key::next, "rumble 0", "settings: rumble = false: applied now\n"},
        {"pad_layout", nullptr, settings_key::next, "pad 1", "settings: pad_layout = analog: applied now\n"},
        {"threads", nullptr, settings_key::next, "", "settings: threads = 1: applies after a restart\n"},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> values;
        // The file's values are looked up with their section, so rate's start goes in as
        // "display.rate". The comparison builds a std::string to compare text and not pointers.
        if (c.start != nullptr) values[std::string(c.key == std::string("rate") ? "display." : "") + c.key] = c.start;
        Menu m(withValues(values));
        m.menu->open();
        m.select(c.key);
        const std::string printed = m.press({c.button});
        EXPECT_EQ(printed, c.line) << c.key;
        EXPECT_EQ(m.fake.calls, c.call[0] ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.key;
        const SettingsRowState& row = m.rowOf(c.key);
        // `applied` is the choice the program runs by and `current` the one shown. They agree
        // after a change taken at once and differ while it waits, as with threads.
        EXPECT_EQ(row.applied == row.current, c.call[0] != 0) << c.key;
        const SettingsMenuView& v = m.menu->view();
        EXPECT_EQ(v.rows[static_cast<std::size_t>(v.cursor)].note, c.call[0] ? "" : "after restart") << c.key;
    }
    Menu paced;
    paced.menu->open();
    paced.select("rate");
    paced.press({settings_key::next});
    EXPECT_EQ(paced.menu->appliedPacing(), (MenuPacing{RateMode::Fixed, 60}));

    // The one display mode given becomes the choice after the default, so a single next reaches
    // 800x600. The text in parentheses is the fake's answer, passed on as it came.
    Menu resolution(SettingsMenuInputs{.displayModes = {{800, 600}}});
    resolution.menu->open();
    resolution.select("fullscreen_resolution");
    EXPECT_EQ(resolution.press({settings_key::next}),
              "settings: fullscreen_resolution = 800x600: applied now (fullscreen_resolution 800x600: kept)\n");
    EXPECT_EQ(resolution.fake.calls, std::vector<std::string>{"resolution 800x600"});
}

// Three ways to the same result: the program refuses, a command-line switch holds the key, or
// there is no running program to ask. In each the new value is kept for the next start.
TEST(SettingsMenu, AChangeTheProgramCannotTakeNowWaitsForARestart) {
    Menu refused;
    refused.fake.refuse = "this run has no pacing to change";
    refused.menu->open();
    refused.select("rate");
    EXPECT_EQ(refused.press({settings_key::next}),
              "settings: rate = 60: applies after a restart (this run has no pacing to change)\n");
    EXPECT_EQ(refused.menu->appliedPacing(), MenuPacing{}) << "the pacer kept its pacing";

    SettingsMenuInputs byCommandLine;
    byCommandLine.commandLineKeys = {"controls.rumble"};
    Menu switched(byCommandLine);
    switched.menu->open();
    switched.select("rumble");
    // Index 0 works here because rumble is the first row of its page.
    EXPECT_EQ(switched.menu->view().rows[0].note, "set by the command line");
    EXPECT_EQ(switched.press({settings_key::next}),
              "settings: rumble = false: applies after a restart (a command-line switch sets it for this run)\n");
    // A key set by the command line is not even offered to the running program.
    EXPECT_TRUE(switched.fake.calls.empty());

    // With `live` left unset there is nobody to refuse, so the printed line gives no reason in
    // parentheses.
    Menu noLive({}, false);
    noLive.menu->open();
    noLive.select("fullscreen");
    EXPECT_EQ(noLive.press({settings_key::next}), "settings: fullscreen = false: applies after a restart\n");
}

TEST(SettingsMenu, WithoutRayQueriesTheRayRowsAreLocked) {
    SettingsMenuInputs in;
    in.rayQueries = false;
    Menu m(in);
    m.menu->open();
    for (const char* key : {"lighting", "ray_shadows", "ray_reflections"}) {
        // Turning away and back puts the cursor on the first row again, which select() relies on
        // for the second and third key.
        m.menu->press(settings_key::previousPage);
        m.menu->press(settings_key::nextPage);
        m.select(key);
        // A copy, since the row behind rowOf's reference would change along with the menu.
        const std::string before = m.rowOf(key).currentValue;
        EXPECT_EQ(m.press({settings_key::next, settings_key::nextWrapping, settings_key::previous}), "") << key;
        EXPECT_EQ(m.rowOf(key).currentValue, before) << key;
        EXPECT_EQ(m.menu->view().caption, "This graphics card has no ray queries, so this cannot be turned on.");
    }
    in.rayQueries = true;
    Menu r(in);
    r.menu->open();
    r.select("ray_shadows");
    // The counterpart to the locked rows: with ray queries the same kind of press prints a change.
    // The wrapping button is used because it changes the value even from the last choice.
    EXPECT_NE(r.press({settings_key::nextWrapping}), "");
}

TEST(SettingsMenu, ClosingWritesTheChangedValuesAndTheFirstShow) {
    test::TempDir dir;
    SettingsMenuInputs in;
    in.settingsPath = dir / "varnel.ini";
    // The pending first show counts as a value to write, so closing saves although no row was
    // changed.
    in.settingsShownPending = true;
    {
        Menu first(in);
        first.menu->open();
        EXPECT_EQ(first.press({settings_key::back}),
                  "settings: 1 values written to " + in.settingsPath.string() + "\n");
        EXPECT_EQ(first.hold[1], 0);
        // Taking the flag clears it, so a close is reported to one caller, once.
        EXPECT_TRUE(first.menu->takeJustClosed());
        EXPECT_FALSE(first.menu->takeJustClosed()) << "once";
        EXPECT_FALSE(first.menu->settingsShownPending());
        EXPECT_NE(test::readFile(in.settingsPath).find("settings_shown = true"), std::string::npos);
        // A second close writes nothing: nothing changed, nothing pending.
        first.menu->open();
        EXPECT_EQ(first.press({settings_key::openOrClose}), "");
        first.menu->saveIfOpen();
        EXPECT_FALSE(first.menu->isOpen()) << "saveIfOpen on a closed menu does nothing";
    }
    {
        // The first menu cleared only its own copy of the flag. Left true here, it would be
        // written as well and the count would be 2, not 1.
        in.settingsShownPending = false;
        Menu m(in);
        m.menu->open();
        m.select("threads");
        m.press({settings_key::next});
        // Captured by hand because saveIfOpen is not a button and so does not go through press().
        testing::internal::CaptureStdout();
        m.menu->saveIfOpen();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "settings: 1 values written to " + in.settingsPath.string() + "\n");
        EXPECT_NE(test::readFile(in.settingsPath).find("threads = 1"), std::string::npos);
        // `saved` catches up with `current` only after a successful write; the next test checks
        // the other outcome.
        EXPECT_EQ(m.rowOf("threads").saved, m.rowOf("threads").current);
    }
}

TEST(SettingsMenu, AFailedWriteKeepsTheChangesAndSaysSoAtTheNextOpening) {
    test::TempDir dir;
    SettingsMenuInputs in;
    in.settingsPath = dir / "no folder" / "varnel.ini";
    // A plain file stands where the settings file's folder should be, so the path cannot be opened
    // for writing.
    test::writeFile(dir / "no folder", "a file where the folder should be");
    Menu m(in);
    m.menu->open();
    m.select("threads");
    m.press({settings_key::next});
    const std::string printed = m.press({settings_key::back});
    // rfind from position 0 tests the beginning only, as the reason in parentheses comes from the
    // system and varies.
    EXPECT_EQ(printed.rfind("settings: the changes could not be written (", 0), 0u) << printed;
    EXPECT_FALSE(m.menu->isOpen());
    EXPECT_NE(m.rowOf("threads").saved, m.rowOf("threads").current) << "kept for the next save";
    m.menu->open();
    EXPECT_EQ(m.menu->view().caption,
              "The last changes could not be saved to varnel.ini. They are kept and tried again when this closes.");
    // With a real folder in place the same path can be written. Nothing is changed in this
    // opening, so the 1 value written is the one kept from the failed save.
    std::filesystem::remove(dir / "no folder");
    std::filesystem::create_directory(dir / "no folder");
    EXPECT_EQ(m.press({settings_key::back}), "settings: 1 values written to " + in.settingsPath.string() + "\n");
    EXPECT_EQ(m.menu->saveFailureNote(), "");
}

} // namespace
} // namespace varnel::host
