// A new career made from a fresh start in the menus over the synthetic disc,
// saved through the memory card into the career file, and loaded back by the
// next start: the career line names the file's first entry, the load game
// screen reads the slot and the status report shows the new driver.

#include "flow/menu_screen.hpp"

#include "career/career_file.hpp"
#include "config/race_options.hpp"
#include "flow/menu_setup.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "support/call_trace_print.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/temp_dir.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace varnel::host {
namespace new_career_flow_test {

constexpr std::uint16_t kCareerUp = 0x1000;
constexpr std::uint16_t kCareerRight = 0x2000;
constexpr std::uint16_t kCareerDown = 0x4000;
constexpr std::uint16_t kCareerLeft = 0x8000;
constexpr std::uint16_t kCareerCross = 0x0040;
constexpr std::uint16_t kCareerStart = 0x0800;

// The menus of one start of the program over a career file: the career set
// up as a played run sets it up, then the menus from the main menu, ticked
// one frame at a time with the first pad's presses.
class CareerStart {
public:
    CareerStart(const std::string& disc, const std::string& careerPath) {
        RaceOptions options;
        ::testing::internal::CaptureStderr();
        auto loaded = loadMenusCareer(options, disc, careerPath, {});
        ::testing::internal::GetCapturedStderr();
        if (!loaded.ok) {
            error = loaded.error;
            return;
        }
        setup_ = std::move(loaded.value);
        parts_ = menuPartsOf(*setup_, options, nullptr, nullptr);
        MenuFlowScreen::Parts screenParts;
        screenParts.menus = &parts_;
        screenParts.quiet = true;
        screen_ = std::make_unique<MenuFlowScreen>(screenParts);
    }
    bool ok() const { return screen_ != nullptr; }
    const MenuSetup& setup() const { return *setup_; }
    MenuFlowScreen& screen() { return *screen_; }

    std::string screenName() const {
        const ui::menu::MenuWork& w = screen_->work();
        return ui::menu::screenNameOf(w.word(0), w.word(4));
    }
    std::uint32_t word(std::size_t i) const { return screen_->work().word(i); }
    // The card's save flow's state, kept on the memory card row's pool.
    std::uint32_t loadState() const {
        return screen_->work().pool(static_cast<int>(ui::menu::findScreenRowByName("load_game")), 3);
    }
    std::uint32_t cardState() const {
        return screen_->work().pool(static_cast<int>(ui::menu::findScreenRowByName("memory_card")), 1);
    }

    // One frame with `buttons` newly pressed (directions repeat).
    void frame(std::uint16_t buttons = 0) {
        FlowTickInput input;
        flow::PadWords& pad = input.padFrame[0];
        pad.now = pad.pressed = buttons;
        pad.repeat = buttons;
        pad.decide = buttons & 0x0840;
        pad.cancel = buttons & 0x0010;
        pad.cross = buttons & 0x0040;
        flow::ScreenContext context{&random_, static_cast<std::uint8_t>(tick_ == 0 ? 1 : 0), 500 + tick_, nullptr};
        const std::uint8_t exit = screen_->tick(input, context);
        EXPECT_EQ(exit, 0) << "tick " << tick_;
        ++tick_;
        const std::string name = screenName();
        const std::uint32_t card = cardState();
        if (card != lastCard_) {
            log += "tick " + std::to_string(tick_) + " card " + std::to_string(card) + "\n";
            lastCard_ = card;
        }
        if (name != lastName_ || word(1) != lastState_) {
            log += "tick " + std::to_string(tick_) + " " + name + " state " + std::to_string(word(1)) + "\n";
            lastName_ = name;
            lastState_ = word(1);
        }
    }
    // Idle frames until `done` holds, at most `limit`: whether it held.
    bool idleUntil(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    // `buttons` pressed, then `gap` idle frames.
    void press(std::uint16_t buttons, int gap = 12) {
        frame(buttons);
        for (int i = 0; i < gap; ++i) frame();
    }
    // The screens and the card's states the frames went through, for a failure's message.
    std::string log;
    std::string error;

private:
    std::unique_ptr<MenuSetup> setup_;
    MenuParts parts_;
    std::unique_ptr<MenuFlowScreen> screen_;
    std::uint32_t random_ = 5;
    std::uint64_t tick_ = 0;
    std::string lastName_;
    std::uint32_t lastState_ = 0xFFFFFFFF;
    std::uint32_t lastCard_ = 0xFFFFFFFF;
};

class NewCareerOnTheDisc : public test::DemoDiscSuite {
protected:
    std::string disc() const { return (dir_->path() / "disc").string(); }
};

// The first start over an empty player folder: New Entry from the main menu
// (its cursor moved up from the status report), Start through the opening
// show, the difficulty moved down, the first name "CAB" and the second "O"
// typed on the grid, the second colour scheme, yes to the confirmation and
// to the save, yes to the card's format question, the first file chosen.
// The career file then holds that career in its first entry, and the next
// start names the file's first entry, loads it through the load game screen
// and shows the driver on the status report.
TEST_F(NewCareerOnTheDisc, ANewCareerSavedOnTheCardIsLoadedBackByTheNextStart) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    test::TempDir player;
    const std::string careerPath = (player / "career.vcar").string();
    career::CareerRecord made{};
    {
        CareerStart run(disc(), careerPath);
        ASSERT_TRUE(run.ok()) << run.error;
        EXPECT_FALSE(run.setup().recordFromSave);
        EXPECT_EQ(run.setup().careerText, "a fresh record");
        ASSERT_TRUE(run.idleUntil([&] { return run.screenName() == "main_menu" && run.word(10) == 1; }));
        for (int i = 0; i < 60; ++i) run.frame();
        run.press(kCareerUp);
        ASSERT_EQ(run.word(12), 0u) << "New Entry";
        run.frame(kCareerCross);
        ASSERT_TRUE(run.idleUntil([&] {
            return run.screenName() == std::string("new_entry_load") && run.word(1) == 1;
        })) << run.log;
        for (int i = 0; i < 100; ++i) run.frame();
        run.frame(kCareerStart);
        ASSERT_TRUE(run.idleUntil([&] { return run.screenName() == std::string("new_entry_difficulty"); })) << run.log;
        for (int i = 0; i < 80; ++i) run.frame();
        const std::uint32_t difficulty = run.word(12);
        run.press(kCareerDown, 30);
        ASSERT_NE(run.word(12), difficulty) << run.log;
        const std::uint32_t chosen = run.word(12);
        run.frame(kCareerCross);
        ASSERT_TRUE(run.idleUntil([&] {
            return run.screenName() == std::string("new_entry_names") && run.word(1) == 1;
        })) << run.log;
        // The list runs from the hardest down.
        EXPECT_EQ(run.screen().career()->difficulty, static_cast<std::int8_t>(2 - chosen));
        for (int i = 0; i < 20; ++i) run.frame();
        // "ABCDEFGHIJKLMN" on the grid's first row, the cursor on A.
        for (const std::uint16_t key : {kCareerRight, kCareerRight, kCareerCross, kCareerLeft, kCareerLeft,
                                        kCareerCross, kCareerRight, kCareerCross, kCareerStart, kCareerStart})
            run.press(key);
        ASSERT_EQ(run.word(1), 2u) << run.log;
        EXPECT_EQ(std::string(run.screen().career()->name.data()), "CAB");
        // Down to "OPQRSTUVWXYZ".
        for (const std::uint16_t key : {kCareerDown, kCareerCross, kCareerStart, kCareerStart}) run.press(key);
        ASSERT_EQ(run.word(1), 3u) << run.log;
        EXPECT_EQ(std::string(run.screen().career()->shortName.data()), "O");
        const auto coloursBefore = run.screen().career()->colourSets;
        run.press(kCareerRight, 30);
        run.press(kCareerCross, 40);
        ASSERT_EQ(run.word(1), 4u) << run.log;
        run.press(kCareerCross, 40);
        ASSERT_EQ(run.word(1), 5u) << "yes to the confirmation\n" << run.log;
        EXPECT_NE(run.screen().career()->colourSets, coloursBefore) << "the second scheme's colours";
        EXPECT_FALSE(std::filesystem::exists(careerPath));

        // Yes to the save: the card finds no folder and asks to format.
        run.frame(kCareerCross);
        ASSERT_TRUE(run.idleUntil([&] { return run.cardState() == 9; })) << run.log;
        run.press(kCareerLeft, 20);
        run.press(kCareerCross);
        ASSERT_TRUE(run.idleUntil([&] { return run.cardState() == 5; })) << run.log;
        for (int i = 0; i < 20; ++i) run.frame();
        run.frame(kCareerCross);
        ASSERT_TRUE(run.idleUntil([&] { return run.cardState() == 19; })) << run.log;
        EXPECT_TRUE(std::filesystem::exists(careerPath));
        for (int i = 0; i < 20; ++i) run.frame();
        run.frame(kCareerCross);
        ASSERT_TRUE(run.idleUntil([&] { return run.screenName() == std::string("status_report"); })) << run.log;
        made = *run.screen().career();
        EXPECT_EQ(std::string(made.name.data()), "CAB");
    }

    const career::CareerFileState file = FileSaveStore(careerPath).readState();
    ASSERT_TRUE(file.exists);
    ASSERT_TRUE(file.slots.slots[0].used) << "the first file";
    EXPECT_FALSE(file.slots.slots[1].used);
    EXPECT_FALSE(file.slots.slots[2].used);
    EXPECT_EQ(career::encodeCareerRecord(file.slots.slots[0].record), career::encodeCareerRecord(made));

    CareerStart next(disc(), careerPath);
    ASSERT_TRUE(next.ok()) << next.error;
    EXPECT_TRUE(next.setup().recordFromSave);
    EXPECT_EQ(next.setup().careerText, careerPath + " (entry 1)");
    EXPECT_EQ(career::encodeCareerRecord(next.setup().record), career::encodeCareerRecord(made));
    ASSERT_TRUE(next.idleUntil([&] { return next.screenName() == "main_menu" && next.word(10) == 1; }));
    for (int i = 0; i < 60; ++i) next.frame();
    EXPECT_EQ(next.word(12), 1u) << "the cursor on the status report";
    // Down to Load Game, then the first file of the list.
    next.press(kCareerDown);
    next.press(kCareerDown);
    ASSERT_EQ(next.word(12), 3u);
    next.frame(kCareerCross);
    ASSERT_TRUE(next.idleUntil([&] { return next.screenName() == std::string("load_game") && next.loadState() == 4; }))
        << next.log;
    for (int i = 0; i < 20; ++i) next.frame();
    next.press(kCareerCross, 0);
    ASSERT_EQ(next.loadState(), 12u) << next.log;
    next.frame(kCareerCross);
    ASSERT_TRUE(next.idleUntil([&] { return next.screenName() == std::string("status_report"); })) << next.log;
    EXPECT_EQ(career::encodeCareerRecord(*next.screen().career()), career::encodeCareerRecord(made));
    for (int i = 0; i < 200; ++i) next.frame();
    EXPECT_EQ(next.screen().notPortedText(), "");
    const ui::menu::kit::CallTrace& trace = *next.screen().callTrace();
    const std::string shown = test::menu::describeCallTrace(
        trace, [&](std::uint32_t value) { return next.setup().assets->tables->resolveText(value, trace.text); });
    EXPECT_NE(shown.find("\"CAB\""), std::string::npos) << "the status report names the driver\n" << shown;
}

} // namespace new_career_flow_test
} // namespace varnel::host
