// The memory card screens over the synthetic disc's executable: a career
// saved through the card's save flow loads back byte for byte through the
// load game screen, and the two screens' traces are pinned at their file
// lists.

#include "career/career_file.hpp"
#include "flow/menu_setup.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "host/menu_tables/menu_text_bank.hpp"
#include "loaded_menus_suite.hpp"
#include "render/frame/frame_facts_check.hpp"
#include "support/call_trace_print.hpp"
#include "support/menu_harness.hpp"
#include "support/menu_text_builders.hpp"
#include "support/temp_dir.hpp"
#include "ui/menu/screens/card/card_load.hpp"
#include "ui/menu/screens/card/card_save.hpp"
#include "ui/menu/screens/factory/factory.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace varnel::host {
namespace card_disc_test {

namespace screens = ui::menu::screens;

constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kLeft = 0x8000;

class CardOnTheDisc : public test_suites::LoadedMenusSuite {
protected:
    // The harness over the disc's tables and colour words, its card the
    // career file in a folder of the test's own.
    struct Card {
        test::menu::MenuHarness h;
        MenuTables& tables;
        FileSaveStore store;
        std::size_t row;
        bool prelude = false; // the prelude (the message line) before each step

        Card(MenuAssets& a, const std::string& path, const char* screen)
            : tables(*a.tables), store(path), row(ui::menu::findScreenRowByName(screen)) {
            h.kitServices.tables = &a.tables->kit();
            h.kitServices.saveStore = &store;
            tables.setFrameText(&h.trace.text);
            const std::size_t n = std::min<std::size_t>(a.pictures.colours.size(), 256);
            for (std::size_t i = 0; i < n; ++i) h.work.word(138 + i) = a.pictures.colours[i];
            const ui::menu::ScreenRow& r = ui::menu::screenRows()[row];
            h.kit.setScreen(0, r.screen, r.group, 1);
        }
        Card(const Card&) = delete;
        Card& operator=(const Card&) = delete;
        ~Card() { tables.setFrameText(nullptr); }
        ui::menu::MenuResult frame(std::uint16_t decide = 0, std::uint16_t repeat = 0) {
            h.newFrame();
            h.pads[0].decide = decide;
            h.pads[0].repeat = repeat;
            // As the menus' frame runs it, before the screen's own step.
            if (prelude && h.work.word(3) != 0) h.kit.runPrelude();
            const ui::menu::MenuResult r = ui::menu::screenRows()[row].handler(h.kit, row);
            h.pads[0] = {};
            return r;
        }
        std::uint32_t state() const { return h.work.pool(static_cast<int>(row), 1); }
        std::uint32_t loadState() const { return h.work.pool(static_cast<int>(row), 3); }
    };

    // The fresh career of mkdisc's preset: the disc's new record of
    // difficulty 1, named, in slot 0.
    static career::CareerRecord freshRecord() {
        auto defaults = makeRecordDefaults(assets_->exe, *assets_->game->release);
        EXPECT_TRUE(defaults.ok) << defaults.error;
        career::CareerRecord record = defaults.value.records[1];
        record.name = {};
        std::memcpy(record.name.data(), "FRESH START", 11);
        return record;
    }
    static void writeFresh(const std::string& path) {
        career::CareerSlots slots;
        slots.slots[0] = {freshRecord(), true};
        test::writeFile(path, career::writeCareerFile(slots));
    }
    std::string text(std::uint32_t value, const test::menu::MenuHarness& h) const {
        return assets_->tables->resolveText(value, h.trace.text);
    }
};

TEST_F(CardOnTheDisc, ACareerSavedHereLoadsBackByteForByte) {
    test::TempDir dir;
    const std::string path = (dir / "career.vcar").string();
    writeFresh(path);
    career::CareerRecord saved = freshRecord();
    saved.name = {};
    std::memcpy(saved.name.data(), "SAVED HERE", 10);
    saved.distance = 1234567;
    saved.carState[4] = 2;
    saved.progress = 6;
    {
        Card save(*assets_, path, "memory_card");
        save.h.career = saved;
        for (int i = 0; i < 400 && save.state() != 5; ++i) ASSERT_EQ(save.frame().kind, 0);
        ASSERT_EQ(save.state(), 5u);
        for (int i = 0; i < 16; ++i) save.frame();
        save.frame(0, kDown);
        save.frame(0x40);
        EXPECT_EQ(save.state(), 7u) << "slot 1 is empty: no question";
        for (int i = 0; i < 400 && save.state() != 19; ++i) ASSERT_EQ(save.frame().kind, 0);
        save.frame(0x40);
        EXPECT_EQ(save.h.work.word(4), 21u);
    }
    const career::CareerFileState file = FileSaveStore(path).readState();
    ASSERT_TRUE(file.exists);
    EXPECT_EQ(career::encodeCareerRecord(file.slots.slots[0].record), career::encodeCareerRecord(freshRecord()));
    ASSERT_TRUE(file.slots.slots[1].used);
    EXPECT_EQ(career::encodeCareerRecord(file.slots.slots[1].record), career::encodeCareerRecord(saved));
    EXPECT_EQ(file.slots.extraByte, 1) << "progress 6";

    Card load(*assets_, path, "load_game");
    for (int i = 0; i < 400 && load.loadState() != 4; ++i) ASSERT_EQ(load.frame().kind, 0);
    ASSERT_EQ(load.loadState(), 4u);
    for (int i = 0; i < 16; ++i) load.frame();
    load.frame(0, kDown);
    load.frame(0x40);
    EXPECT_EQ(load.loadState(), 12u);
    EXPECT_EQ(career::encodeCareerRecord(load.h.career), career::encodeCareerRecord(saved));
    load.frame(0x40);
    EXPECT_EQ(load.h.work.word(4), 20u) << "on to the status report";
}

// The card screens type their prompts from the card's own bank (work word
// 105's message): the load's file list and the page after a file is read,
// the save's file list, its question over a used file and its end, each the
// bank's entry typed in full, in words rather than the entry's number.
TEST_F(CardOnTheDisc, TheCardScreensTypeTheirPromptsFromTheCardsBank) {
    ASSERT_NE(assets_->textBank, nullptr);
    const auto card = test::menu::syntheticLayoutTexts()[test::menu::kCardBank];
    test::TempDir dir;
    const std::string path = (dir / "career.vcar").string();
    writeFresh(path);
    struct Case {
        const char* screen;
        std::uint32_t state;  // the page waited for
        std::uint16_t decide; // pressed on it, then the page waited for next
        std::uint32_t then;
        std::uint32_t prompt;
    };
    const Case cases[] = {
        {"load_game", 4, 0, 4, 48},
        {"load_game", 4, 0x40, 12, 49},
        {"memory_card", 5, 0, 5, 33},
        {"memory_card", 5, 0x40, 6, 35}, // the cursor on NO: the question's own prompt for 121 frames
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + std::to_string(c.prompt));
        Card k(*assets_, path, c.screen);
        k.h.career = freshRecord();
        k.prelude = true;
        k.h.work.word(105) = MenuTextBank::kMessageBase + test::menu::kCardBank;
        assets_->textBank->messageWord = reinterpret_cast<const std::int32_t*>(&k.h.work.word(488));
        const bool load = std::string(c.screen) == "load_game";
        const auto state = [&] { return load ? k.loadState() : k.state(); };
        for (int i = 0; i < 400 && state() != c.state; ++i) k.frame();
        for (int i = 0; i < 16; ++i) k.frame();
        if (c.decide != 0) k.frame(c.decide);
        for (int i = 0; i < 80; ++i) k.frame();
        assets_->textBank->messageWord = nullptr;
        ASSERT_EQ(state(), c.then);
        EXPECT_EQ(k.h.work.word(15), c.prompt);
        std::string typed;
        for (const ui::menu::kit::CallRecord& r : k.h.trace.calls)
            if (r.kind == ui::menu::kit::kinds::typedCharacter) typed.push_back(static_cast<char>(32 + r.args[0]));
        EXPECT_EQ(typed, card[c.prompt]);
        const std::string number = "13." + std::to_string(c.prompt);
        EXPECT_GT(typed.size(), number.size() + 1) << "words after the entry's number " << typed;
    }
}

// The factory's number changed over the disc's executable (the menu's third
// entry, the tens up from 3 to 13) is kept in the career, saved through the
// card into slot 1 and loaded back.
TEST_F(CardOnTheDisc, AFactoryChangeSavedThroughTheCardLoadsBack) {
    test::TempDir dir;
    const std::string path = (dir / "career.vcar").string();
    writeFresh(path);
    career::CareerRecord changed = freshRecord();
    changed.countdownDone = 1; // the number entry shows
    changed.countdown = 3;
    {
        Card f(*assets_, path, "factory");
        f.h.career = changed;
        f.h.work.word(469) = 128; // the fade from black starts afresh
        const auto press = [&](std::uint16_t pressed, std::uint16_t decide = 0) {
            f.h.newFrame();
            f.h.pads[0].pressed = f.h.pads[0].repeat = pressed;
            f.h.pads[0].decide = decide;
            EXPECT_EQ(screens::factory(f.h.kit, f.row).kind, 0);
            f.h.pads[0] = {};
        };
        for (int i = 0; i < 40; ++i) press(0);
        press(kDown);
        press(kDown);
        press(0, 0x40);
        for (int i = 0; i < 80 && f.h.work.word(10) != 1; ++i) press(0);
        ASSERT_EQ(f.h.work.word(1), 4u) << "the number";
        press(0x2000);  // the tens
        press(0x1000);  // up
        press(0, 0x40); // deselect
        press(0, 0x40); // store and leave
        for (int i = 0; i < 40 && f.h.work.word(1) == 4; ++i) press(0);
        EXPECT_EQ(f.h.work.word(1), 0u);
        EXPECT_EQ(f.h.career.countdown, 13);
        changed = f.h.career;
    }
    {
        Card save(*assets_, path, "memory_card");
        save.h.career = changed;
        for (int i = 0; i < 400 && save.state() != 5; ++i) ASSERT_EQ(save.frame().kind, 0);
        for (int i = 0; i < 16; ++i) save.frame();
        save.frame(0, kDown);
        save.frame(0x40);
        for (int i = 0; i < 400 && save.state() != 19; ++i) ASSERT_EQ(save.frame().kind, 0);
        save.frame(0x40);
    }
    Card load(*assets_, path, "load_game");
    for (int i = 0; i < 400 && load.loadState() != 4; ++i) ASSERT_EQ(load.frame().kind, 0);
    for (int i = 0; i < 16; ++i) load.frame();
    load.frame(0, kDown);
    load.frame(0x40);
    ASSERT_EQ(load.loadState(), 12u);
    EXPECT_EQ(load.h.career.countdown, 13);
    EXPECT_EQ(career::encodeCareerRecord(load.h.career), career::encodeCareerRecord(changed));
}

// The load game screen's file list on its 70th frame, no presses: slot 0
// the fresh career, the cursor on it. The file dialog's cursor move and
// decide; the presence poll (0x2A87A8, card type 2, folder flags 7); the
// title "MEMORY CARD: LOAD" at (14, 39) and its two rules; the lines
// "FILE 1" (in colour word 248) to "FILE 3" at x 40, y 90 to 130, the cursor
// sprite 95 at (10, 90), the highlight faded in over blink 45 (sprite 84 as
// variant 84, sprite 88 at x 112); sprite 95 at (335, 270); the details in
// font 6 at x 360: "FRESH START", "CLASS EXPERT", "0 KM DRIVEN", "CARS WON
// 0", "ALL CARS 0"; the list's note 0x2AAA60 and its command 0x600 {0, 45,
// used bits 1, phase 0.3}. A change here needs the reason in its commit.
TEST_F(CardOnTheDisc, TheLoadGameListIsPinned) {
    test::TempDir dir;
    const std::string path = (dir / "career.vcar").string();
    writeFresh(path);
    Card c(*assets_, path, "load_game");
    for (int f = 0; f < 70; ++f) ASSERT_EQ(c.frame().kind, 0) << f;
    ASSERT_EQ(c.loadState(), 4u);
    test::menu::printCallTraceIfAsked("load_game, the file list, frame 70", c.h.trace,
                                      [&](std::uint32_t v) { return text(v, c.h); });
    EXPECT_EQ(render::hashCallTrace(c.h.trace), 0x1CC993C1538C4340ull);
}

// The memory card screen's overwrite question over the fresh career, 21
// frames after Left chose YES: the selector's move and its letters "YES"
// (0xB000, chosen) at (125, 188) and "NO" (0xB500) at (420, 188), decide;
// the hint strip's layout 7; "OVERWRITE IT?" centred in font 8 at y 109 and
// the growing rule at y 128; the timed prompt 36; the presence poll; the
// title "MEMORY CARD: SAVE" and its rules; the backdrop 0x1FFFEA0 over the
// screen at 0x60010101; the file list as on the load screen (blink 37) with
// the fresh career's details; the list's note and command 0x600. A change
// here needs the reason in its commit.
TEST_F(CardOnTheDisc, TheMemoryCardsOverwriteQuestionIsPinned) {
    test::TempDir dir;
    const std::string path = (dir / "career.vcar").string();
    writeFresh(path);
    Card c(*assets_, path, "memory_card");
    c.h.career = freshRecord();
    for (int i = 0; i < 400 && c.state() != 5; ++i) ASSERT_EQ(c.frame().kind, 0);
    c.frame(0x40);
    ASSERT_EQ(c.state(), 6u);
    c.frame(0, kLeft);
    for (int f = 0; f < 20; ++f) c.frame();
    ASSERT_EQ(c.state(), 6u);
    test::menu::printCallTraceIfAsked("memory_card, the overwrite question", c.h.trace,
                                      [&](std::uint32_t v) { return text(v, c.h); });
    EXPECT_EQ(render::hashCallTrace(c.h.trace), 0x592828CDE2AD73AEull);
}

} // namespace card_disc_test
} // namespace varnel::host
