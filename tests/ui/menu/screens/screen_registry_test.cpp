// The screen registry, the dispatcher's menu frame and the menu boot.

#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace varnel::ui::menu {
namespace {

using test::menu::MenuHarness;

TEST(ScreenRegistry, LooksRowsUpByGroupAndScreenAndByExactName) {
    const auto rows = screenRows();
    // The set swallows duplicates, so its size reaches kScreenRows only if no name is used twice.
    std::set<std::string> names;
    for (const ScreenRow& row : rows) names.insert(row.name);
    EXPECT_EQ(names.size(), kScreenRows) << "every name once";

    struct Pair {
        std::uint32_t group, screen;
        int row;
    };
    // A pair without a row gives -1, while an unknown name gives kNoScreenRow below, so a caller
    // has to test for the value of the lookup it used.
    for (const Pair p : {Pair{2, 4, 0}, Pair{2, 13, 9}, Pair{5, 30, 23}, Pair{4, 26, 19}, Pair{4, 27, -1},
                         Pair{255, 255, -1}, Pair{0, 0, -1}})
        EXPECT_EQ(findScreenRow(p.group, p.screen), p.row) << p.group << "/" << p.screen;
    EXPECT_STREQ(screenNameOf(2, 13), "vs_entry") << "a VS state row is never found by group and screen";
    EXPECT_STREQ(screenNameOf(4, 27), "?");

    struct Named {
        const char* name;
        unsigned row;
    };
    // Names must match in full and in case. The VS state rows begin at row 27, so vs_state_13 is
    // row 27 + 13 = 40, and its extra is 13.
    for (const Named n :
         {Named{"vs_state_13", 40}, Named{"vs_state_00", 27}, Named{"main_menu", 0}, Named{"music_room", 58},
          Named{"VS_ENTRY", kNoScreenRow}, Named{"vs_entr", kNoScreenRow}, Named{"", kNoScreenRow}})
        EXPECT_EQ(findScreenRowByName(n.name), n.row) << n.name;
    EXPECT_EQ(rows[40].extra, 13u);
    EXPECT_EQ(rows[40].kind, 1);

    EXPECT_TRUE(isEndingScreen("ending_credits"));
    EXPECT_TRUE(isEndingScreen("ending_setup"));
    EXPECT_FALSE(isEndingScreen("music_room"));
    EXPECT_FALSE(isEndingScreen("nosuch"));
    // Bits 16 to 23 of extra hold the prelude mode. The shift binds before the mask, so an extra
    // of 0x40000 gives 4.
    for (std::size_t r = 0; r < kScreenRows; ++r)
        EXPECT_EQ(rows[r].extra >> 16 & 0xFF, r >= 14 && r <= 19 ? 4u : 0u)
            << "the prelude mode a jump sets, row " << r;
}

TEST(ScreenRegistry, AFreshImageBootsInItsFirstFrameAndReachesTheMainMenuInTheSecond) {
    MenuHarness h;
    // With the group and the screen still 0, this frame boots the menus instead of running a row.
    const MenuResult boot = runMenuFrame(h.work, h.pads, h.kitServices);
    EXPECT_EQ(boot, MenuResult{}) << "kind 0, all words 0";
    ASSERT_EQ(h.trace.calls.size(), 3u) << "the boot records nothing but its screen change between the markers";
    EXPECT_EQ(h.trace.calls[0].kind, kit::kinds::marker);
    EXPECT_EQ(h.trace.calls[0].site, 0x24D2DCu);
    EXPECT_EQ(std::vector<std::int32_t>(h.trace.calls[0].args, h.trace.calls[0].args + 8),
              (std::vector<std::int32_t>{1, 6, 64, 1, 0, 0, 1, 2}));
    EXPECT_EQ(h.trace.calls[1].kind, kit::kinds::setScreen);
    EXPECT_EQ(h.trace.calls[1].site, 0x24F034u);
    // The record gives the screen before the group: 4 and 2, as words 4 and 0 show afterwards.
    EXPECT_EQ(std::vector<std::int32_t>(h.trace.calls[1].args, h.trace.calls[1].args + 3),
              (std::vector<std::int32_t>{4, 2, 1}));
    EXPECT_EQ(h.trace.calls[2].site, 0x21DF9Cu);
    EXPECT_EQ(h.trace.calls[2].args[7], 3);
    EXPECT_EQ(h.work.word(0), 2u);
    EXPECT_EQ(h.work.word(4), 4u);
    EXPECT_EQ(h.work.word(5), 1u);
    EXPECT_EQ(h.services.of(0x2993E0).size(), 3u) << "the boot told the sound settings";

    const MenuResult second = runMenuFrame(h.work, h.pads, h.kitServices);
    EXPECT_EQ(second, MenuResult{}) << "the main menu runs and answers nothing";
    EXPECT_EQ(h.work.word(5), 2u);
    ASSERT_GE(h.trace.calls.size(), 2u);
    EXPECT_EQ(h.trace.calls[1].kind, kit::kinds::fadeInStep) << "the trace is emptied at each frame";
    ASSERT_EQ(h.trace.commands.size(), 2u) << "the main menu's set-up and slideshow";
    EXPECT_EQ(h.trace.commands[0].code, 0x101);
    EXPECT_EQ(h.services.of(0x2993E0).size(), 3u) << "booted once";
}

TEST(ScreenRegistry, TheBootStartsTheMainMenusSelectionOnItsFourthEntryWhenTheGamesFolderIsThere) {
    struct Case {
        bool store;
        bool present;
        std::uint32_t selection;
    };
    // Only a store that is there and reports the folder moves the selection to 3, the fourth entry
    // counted from 0. Otherwise the 5 from before the boot stays: word 12 lives through the screen
    // change that clears word 11.
    for (const Case c : {Case{true, true, 3}, Case{true, false, 5}, Case{false, false, 5}}) {
        MenuHarness h;
        h.store.present = c.present;
        if (!c.store) h.kitServices.saveStore = nullptr;
        h.work.word(12) = 5;
        h.work.word(11) = 6;
        h.work.word(3) = 2;
        runMenuFrame(h.work, h.pads, h.kitServices);
        EXPECT_EQ(h.work.word(12), c.selection) << c.store << c.present;
        EXPECT_EQ(h.work.word(11), 0u) << "the screen change's reset";
        EXPECT_EQ(h.work.word(3), 0u) << "no prelude after the boot";
    }
}

TEST(ScreenRegistry, TheDispatcherRunsTheRowOfTheGroupAndScreenWithThePreludeWord) {
    struct Case {
        std::uint32_t group, screen;
        std::uint32_t state;   // work word 1: the factory's state 7 is one it does not port
        std::uint32_t prelude; // the not-ported answer of a row carries it; a missing row does not
        std::uint32_t detail;
    };
    for (const Case c : {Case{4, 27, 0, 0, 0}, Case{3, 22, 7, 0, 7}}) {
        MenuHarness h;
        // Setting the group and the screen by hand keeps the first frame from booting, so the
        // dispatcher looks for a row at once.
        h.work.word(0) = c.group;
        h.work.word(4) = c.screen;
        h.work.word(1) = c.state;
        h.work.word(3) = 2;
        const MenuResult r = runMenuFrame(h.work, h.pads, h.kitServices);
        // Kind 3 is the not-ported answer, both for a pair without a row and for a row that does
        // not handle its state. Word 4 is 0 for the first and the state, 7, for the second. The
        // frame is counted in word 5 either way.
        EXPECT_EQ(r.kind, 3);
        EXPECT_EQ(r.word(1), c.group);
        EXPECT_EQ(r.word(2), c.screen);
        EXPECT_EQ(r.word(3), c.prelude) << c.group << "/" << c.screen;
        EXPECT_EQ(r.word(4), c.detail);
        EXPECT_EQ(h.work.word(5), 1u);
    }
    // A ported row runs its handler: the garage's first fade step.
    MenuHarness h;
    h.work.word(0) = 3;
    h.work.word(4) = 23;
    const MenuResult r = runMenuFrame(h.work, h.pads, h.kitServices);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(h.work.word(15), 1u) << "the garage's first prompt";
    EXPECT_EQ(h.work.word(5), 1u);
}

TEST(ScreenRegistry, RowsCalledByNameAnswerNotPortedWithoutCountingAFrame) {
    MenuHarness h;
    // The work words name screen 2/4 while the factory is 3/22, so an answer built from them
    // instead of from the row would fail.
    h.work.word(0) = 2;
    h.work.word(4) = 4;
    h.work.word(1) = 7; // a state the factory does not port
    for (const char* name : {"factory"}) {
        const unsigned row = findScreenRowByName(name);
        ASSERT_NE(row, kNoScreenRow) << name;
        const ScreenRow& r = screenRows()[row];
        // The handler is called past the dispatcher, which is what counts frames in word 5.
        const MenuResult result = r.handler(h.kit, row);
        EXPECT_EQ(result.kind, 3) << name;
        EXPECT_EQ(result.word(1), r.group) << name;
        EXPECT_EQ(result.word(2), r.screen) << name;
    }
    EXPECT_EQ(h.work.word(5), 0u) << "the frame counter counts dispatched frames only";
}

TEST(MenuBoot, SetsTheRecordAndTheSoundSettingsUp) {
    struct Case {
        const char* what;
        bool defaults;
        bool layouts;
    };
    for (const Case c : {Case{"no tables, no layouts", false, false}, Case{"defaults", true, false},
                         Case{"defaults and layouts", true, true}}) {
        MenuHarness h;
        auto defaults = std::make_shared<career::RecordDefaults>();
        // These values show what the boot takes over from the defaults: the name and the control
        // blocks come through, while difficulty 2 and event count 4 do not and end as 0.
        defaults->records[0].name = {'D', 'E', 'F'};
        defaults->records[0].difficulty = 2;
        defaults->records[0].controlBlocks[7] = 9;
        defaults->records[0].eventCount = 4;
        if (c.defaults)
            h.ext.careerDefaults = defaults;
        else
            h.kitServices.tables = nullptr;
        std::array<std::uint8_t, 184> layouts{};
        for (std::size_t k = 0; k < layouts.size(); ++k) layouts[k] = static_cast<std::uint8_t>(k + 1);
        // Layouts win over the defaults. Byte k holds k + 1, so control byte 7 becomes 8 instead
        // of the defaults' 9, and byte 183 becomes 184.
        if (c.layouts) h.kitServices.controllerLayouts = &layouts;
        h.career.name = {'O', 'L', 'D'};
        h.career.eventCount = 3;
        h.career.factsWordA = 7;
        // All bits are set beforehand so that the bounds of the boot's clearing show: words 88 to
        // 94 become 0, and 87 and 95 keep their bits. Word 90 lies at 0x1E2D148, so the cleared
        // span takes in the return flag at 0x1E2D144, the rival and the variant.
        for (std::size_t w = 86; w < 97; ++w) h.work.word(w) = 0xFFFFFFFF;

        bootMenus(h.kit);
        EXPECT_EQ(h.career.name[0], c.defaults ? 'D' : '\0') << c.what;
        EXPECT_EQ(h.career.difficulty, 0) << c.what;
        EXPECT_EQ(h.career.eventCount, 0) << c.what;
        EXPECT_EQ(h.career.factsWordA, 0) << c.what;
        EXPECT_EQ(h.career.optionBytes, (std::array<std::uint8_t, 4>{0x00, 0x0C, 0x0C, 0x0C})) << c.what;
        EXPECT_EQ(h.career.controlBlocks[7], c.layouts ? 8 : c.defaults ? 9 : 0) << c.what;
        EXPECT_EQ(h.career.controlBlocks[183], c.layouts ? 184 : 0) << c.what;
        EXPECT_EQ(h.work.word(87), 0xFFFFFFFFu) << c.what;
        for (std::size_t w = 88; w <= 94; ++w) EXPECT_EQ(h.work.word(w), 0u) << c.what << ": the race options " << w;
        EXPECT_EQ(h.work.word(95), 0xFFFFFFFFu) << c.what;

        // Sites and arguments are compared as one list, so the order of the calls counts too:
        // three settings of 13, then a single call to another routine.
        std::vector<std::pair<std::uint32_t, std::vector<std::int32_t>>> sound;
        for (const auto& call : h.services.calls) sound.emplace_back(call.site, call.args);
        EXPECT_EQ(sound, (std::vector<std::pair<std::uint32_t, std::vector<std::int32_t>>>{
                             {0x27A1E8, {0, 13}}, {0x27A1FC, {1, 13}}, {0x27A210, {2, 13}}, {0x27A220, {1}}}))
            << c.what;
        EXPECT_EQ(h.services.calls[3].routine, 0x2993C8u);
    }
}

TEST(MenuWorkImage, StartsBlackAndHoldsTheGamesHalvesInItsWords) {
    MenuHarness h;
    EXPECT_EQ(h.work.word(469), 128u) << "the first screen fades in from black";
    // The halves are little-endian: 0x1E2D148 is the low half of word 90 and 0x1E2D14A the high
    // one, so writing 0xABCD there leaves 0x2222 alone.
    h.work.word(90) = 0x11112222;
    h.kit.writeHalfAt(0x1E2D14A, 0xABCD);
    EXPECT_EQ(h.work.word(90), 0xABCD2222u);
    EXPECT_EQ(h.kit.readHalfAt(0x1E2D148), 0x2222u);
    // Words are four bytes apart: word 106 is 16 words, or 0x40 bytes, past word 90 at 0x1E2D148,
    // which makes 0x1E2D188.
    h.work.word(106) = 5;
    EXPECT_EQ(h.kit.readWordAt(0x1E2D188), 5u) << "the race mode";
}

} // namespace
} // namespace varnel::ui::menu
