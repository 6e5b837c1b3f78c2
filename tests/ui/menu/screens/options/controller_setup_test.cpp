// The controller set-up pages through the dispatcher: the ways by the pad's
// mode, backing out without storing, the presets copied into the live
// layout, the levels and the switch kept and put back, and a pad change.

#include "ui/menu/screens/options/controller_setup.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace varnel::ui::menu::pad_pages_test {
namespace {

using test::menu::MenuHarness;
namespace cp = screens::controller_pool;

// Preset applications are looked up among the game calls noted under this address. Args 1 to 3 of
// such a call hold the controller, the field and the value; a call is noted even when no bytes are
// copied.
constexpr std::uint32_t kPreset = 0x20EBF8;
constexpr std::uint16_t kCross = 0x40;
constexpr std::uint16_t kTriangle = 0x10;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kLeft = 0x8000;
constexpr std::uint16_t kStart = 0x800;

// One frame's input for one pad. The tests fill it by position, so the member order matters: {0,
// 0, kRight} is a plain press by the first pad, {0, kTriangle} a cancel.
struct Press {
    std::uint16_t decide = 0;
    std::uint16_t cancel = 0;
    std::uint16_t pressed = 0;
    std::size_t player = 0;
};

// Drives one controller's pages through the whole menu frame. The services hold a pointer to
// layouts, so a copied or moved PadPages would go on using the old object's array; each test
// builds its own in place. The 184 bytes are two blocks of 92, one for each controller.
struct PadPages {
    MenuHarness h;
    std::array<std::uint8_t, 184> layouts{};
    std::size_t row = 0;
    std::int32_t controller = 0;

    // Both the layouts and the preset tables are filled before the screen is set. The tables are
    // written in ascending order because the first and third start only 48 bytes, six rows, before
    // the next: their rows from 6 on are overwritten by the next table's rows 0 and up, which must
    // win. A byte holds the low eight bits of 16 r + i, so row 17 begins with 272 - 256 = 16.
    explicit PadPages(std::uint32_t mode, std::int32_t c = 0) : controller(c) {
        // The bytes run from 1 to 184, so no two are equal and none is zero. A byte copied to the
        // wrong place, or a block stored by mistake, therefore shows.
        for (std::size_t k = 0; k < layouts.size(); ++k) layouts[k] = static_cast<std::uint8_t>(k + 1);
        h.kitServices.controllerLayouts = &layouts;
        for (auto& pad : h.pads) {
            pad.presence = 4;
            pad.kind = mode;
            pad.setUpWord = 110;
        }
        // Preset rows: table byte i of row r holds 16 r + i.
        for (std::uint32_t table : {0x2E2698u, 0x2E26C8u, 0x2E2758u, 0x2E2788u})
            for (std::uint32_t r = 0; r < 18; ++r)
                for (std::uint32_t i = 0; i < 8; ++i)
                    h.exe.setByte(table + 8 * r + i, static_cast<std::uint8_t>(16 * r + i));
        // The pool row and the screen number must name the same page: pool() reads through row,
        // while the menu runs screen 6 for the first controller and 7 for the second.
        row = findScreenRowByName(c == 0 ? "controller1_setup" : "controller2_setup");
        h.kit.setScreen(0, 6 + c, 2, 1);
    }
    std::uint32_t pool(std::size_t i) { return h.work.pool(row, i); }
    std::int32_t page() { return static_cast<std::int32_t>(pool(cp::page)); }
    // Runs one menu frame with the press on the chosen pad, then clears the buttons of all pads,
    // so a press lasts exactly one frame and the next call starts with nothing held.
    MenuResult frame(Press p = {}) {
        h.newFrame();
        h.pads[p.player].decide = p.decide;
        h.pads[p.player].cancel = p.cancel;
        h.pads[p.player].pressed = p.pressed;
        const MenuResult r = runMenuFrame(h.work, h.pads, h.kitServices);
        for (auto& pad : h.pads) pad.decide = pad.cancel = pad.pressed = 0;
        return r;
    }
    // Frames until the page is set up (its first frame has run).
    MenuResult settle(std::int32_t most = 80) {
        // The condition is tested before the first frame, so a page already set up costs no frame
        // and the result stays at kind 0. A result of another kind ends the loop at once. Running
        // out of frames is not reported here, which is why callers check the page afterwards.
        MenuResult r;
        for (int i = 0; i < most && r.kind == 0 && (pool(cp::active) != 1 || pool(cp::pageFrames) == 0 || page() == 0);
             ++i)
            r = frame();
        return r;
    }
    // Reads from the live block of the controller under test, so the same byte offset serves both:
    // offset 40 is byte 40 of layouts for the first and byte 132 for the second.
    std::int32_t liveWord(std::size_t byte) {
        std::int32_t v = 0;
        std::memcpy(&v, layouts.data() + 92 * static_cast<std::size_t>(controller) + byte, 4);
        return v;
    }
    // The working copy lies in pool words, lowest byte first. Byte 69 is in word working + 17,
    // since 69 / 4 = 17, and the remainder 1 shifts it down by 8 bits.
    std::uint8_t workingByte(std::size_t byte) {
        const std::size_t b = 4 * cp::working + byte;
        return static_cast<std::uint8_t>(pool(b / 4) >> (8 * (b % 4)));
    }
};

TEST(ControllerSetup, ThePadsModeChoosesTheWayAndModesThreeAndFourAreNotPorted) {
    struct Case {
        std::uint32_t mode;
        std::int32_t controller;
        std::int32_t page;
        bool notPorted;
    };
    // Modes 1 and 2 share page 3. The last case pairs mode 3 with the second controller: the page
    // stays 10 while the result must name screen 7, so screen and page are told apart.
    for (const Case c : {Case{0, 0, 1, false}, Case{1, 0, 3, false}, Case{2, 1, 3, false}, Case{3, 0, 10, true},
                         Case{4, 1, 19, true}, Case{3, 1, 10, true}}) {
        PadPages s(c.mode, c.controller);
        // For modes 3 and 4 the kind 3 result stops settle on the spot, so the page read below is
        // still the one that was refused.
        const MenuResult r = s.settle();
        EXPECT_EQ(r.kind, c.notPorted ? 3 : 0) << c.mode << " " << c.controller;
        EXPECT_EQ(s.page(), c.page) << c.mode;
        if (c.notPorted) {
            EXPECT_EQ(r.word(1), 2u);
            EXPECT_EQ(r.word(2), static_cast<std::uint32_t>(6 + c.controller));
            EXPECT_EQ(r.word(3), 0u);
            EXPECT_EQ(r.word(4), static_cast<std::uint32_t>(c.page));
        }
    }
}

TEST(ControllerSetup, AnUnknownModeLeavesForTheOptionsListStoringNothing) {
    // Modes past the table's, the second pad's among them: the pages fade out
    // and the options list comes back, as when backing out.
    for (const auto& [mode, controller] : {std::pair<std::uint32_t, std::int32_t>{5, 0}, {9, 0}, {0x7FFFFFFFu, 1}}) {
        PadPages s(mode, controller);
        // Copied before any frame has run, so a change made while the pages set themselves up
        // would be caught as well.
        const auto layouts = s.layouts;
        MenuResult r;
        int frames = 0;
        // Ends on the options list (screen 5), on a result other than kind 0, or after 120 frames,
        // so a page that stays put ends in a failed check and not in an endless loop.
        for (; frames < 120 && r.kind == 0 && s.h.work.word(4) != 5; ++frames) r = s.frame();
        EXPECT_EQ(r.kind, 0) << mode;
        ASSERT_EQ(s.h.work.word(4), 5u) << "mode " << mode << ": back to the options list, not held on page 0";
        EXPECT_LT(frames, 120);
        EXPECT_EQ(s.h.work.word(1), 2u);
        EXPECT_EQ(s.h.work.word(12), static_cast<std::uint32_t>(controller));
        EXPECT_EQ(s.pool(cp::active), 0u) << "the next visit sets up again";
        EXPECT_EQ(s.layouts, layouts) << mode;
        // The live bytes are all 1 or more, so a stored block would leave non-zero bytes here.
        for (std::uint8_t b : s.h.career.controlBlocks) EXPECT_EQ(b, 0) << "nothing stored";
    }
}

TEST(ControllerSetup, BackingOutOfTheFirstListLeavesWithoutStoringAnything) {
    struct Case {
        std::uint32_t mode;
        std::int32_t controller;
        std::size_t cancelFrom; // the pad whose cancel is pressed
    };
    // In the last case the first pad backs out of the second controller's pages: cancel is not
    // bound to the pad being set up.
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{2, 1, 1}, Case{0, 1, 0}}) {
        PadPages s(c.mode, c.controller);
        s.settle();
        const auto layouts = s.layouts;
        s.frame({0, kTriangle, 0, c.cancelFrom});
        // Page 25 is the leaving page. Cancel reaches it in the same frame, but the screen number
        // changes only some frames later, hence the loop below.
        EXPECT_EQ(s.page(), 25) << c.mode << " " << c.controller;
        for (int i = 0; i < 80 && s.h.work.word(4) != 5; ++i) s.frame();
        EXPECT_EQ(s.h.work.word(4), 5u) << "back to the options list";
        EXPECT_EQ(s.h.work.word(1), 2u);
        EXPECT_EQ(s.h.work.word(10), 1u);
        EXPECT_EQ(s.h.work.word(12), static_cast<std::uint32_t>(c.controller));
        EXPECT_EQ(s.pool(cp::active), 0u) << "the next visit sets up again";
        EXPECT_EQ(s.layouts, layouts);
        for (std::uint8_t b : s.h.career.controlBlocks) EXPECT_EQ(b, 0) << "nothing stored";
    }
}

TEST(ControllerSetup, APresetChosenOnTheFirstListIsAppliedAndStored) {
    PadPages s(0);
    s.settle();
    EXPECT_EQ(static_cast<std::int32_t>(s.pool(cp::cursor)), s.liveWord(40)) << "the cursor starts on word 0";
    // Word 0 of the live block is bytes 40 to 43, filled with 41 to 44, so the cursor starts far
    // above 5 and one step to the right brings it to 0.
    const auto start = static_cast<std::int32_t>(s.pool(cp::cursor));
    s.frame({0, 0, kRight});
    EXPECT_EQ(static_cast<std::int32_t>(s.pool(cp::cursor)), start >= 5 ? 0 : start + 1);
    s.frame({kCross});
    // Read between the two frames on purpose. The cross only moves on to page 2; it is that page's
    // own frame that applies the preset, stores it and goes on to page 25.
    const auto chosen = s.liveWord(40);
    EXPECT_EQ(s.page(), 2);
    s.frame();
    EXPECT_EQ(s.page(), 25);
    const std::int32_t expected = start >= 5 ? 0 : start + 1;
    EXPECT_NE(chosen, expected) << "the live word changes only when the page stores";
    EXPECT_EQ(s.liveWord(40), expected);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(s.layouts[i], static_cast<std::uint8_t>(16 * expected + static_cast<std::int32_t>(i)));
    EXPECT_TRUE(std::equal(s.layouts.begin(), s.layouts.begin() + 92, s.h.career.controlBlocks.begin()));
    EXPECT_TRUE(std::all_of(s.h.career.controlBlocks.begin() + 92, s.h.career.controlBlocks.end(), [](std::uint8_t b) {
        return b == 0;
    })) << "the other controller's block is left";
}

TEST(ControllerSetup, ApplyPadPresetCopiesItsRowOrRowZeroAndOnlyRecordsBeyondTheFields) {
    struct Case {
        std::int32_t field;
        std::int32_t value;
        std::int32_t row; // -1: nothing copied
    };
    // An out-of-range value falls back to row 0, and the limit depends on the field: field 0 turns
    // down 6, while field 4 takes 7 and turns down 8. Field 5 is past the five fields that have
    // bytes, so its value is noted and nothing is copied.
    for (const Case c : {Case{0, 2, 2}, Case{0, 6, 0}, Case{0, -1, 0}, Case{3, 5, 5}, Case{4, 7, 7}, Case{4, 8, 0},
                         Case{2, 17, 17}, Case{5, 1, -1}}) {
        PadPages s(0);
        const auto before = s.layouts;
        s.h.newFrame();
        screens::applyPadPreset(s.h.kit, 0x1234, 1, c.field, c.value);
        const auto calls = s.h.gameCallsOf(kPreset);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args[1], 1);
        EXPECT_EQ(calls[0].args[2], c.field);
        EXPECT_EQ(calls[0].args[3], c.value);
        for (std::size_t i = 0; i < 184; ++i) {
            const std::size_t f = static_cast<std::size_t>(c.field);
            // The second controller's field f covers the 8 bytes from 92 + 8 f. Field 3 with value
            // 5 must put 80 to 87 into bytes 116 to 123, and every other byte of both blocks must
            // be as before.
            const bool copied = c.row >= 0 && i >= 92 + 8 * f && i < 100 + 8 * f;
            const auto want =
                copied ? static_cast<std::uint8_t>(16 * c.row + static_cast<std::int32_t>(i - 92 - 8 * f)) : before[i];
            EXPECT_EQ(s.layouts[i], want) << c.field << " " << c.value << " byte " << i;
        }
    }
}

TEST(ControllerSetup, TheSecondFieldsBytesFrom24To35AreMovedDownBy21) {
    PadPages s(0);
    // Row 1 gets 22, 24, 26 and so on up to 36, which steps over both ends of the range: 22 and 36
    // stay, 24 becomes 3 and 34 becomes 13.
    for (std::uint32_t i = 0; i < 8; ++i) s.h.exe.setByte(0x2E26C8 + 8 + i, static_cast<std::uint8_t>(22 + 2 * i));
    screens::applyPadPreset(s.h.kit, 0x1234, 0, 1, 1);
    const std::array<std::uint8_t, 8> want = {22, 3, 5, 7, 9, 11, 13, 36};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(s.layouts[8 + i], want[i]) << i;
}

// Through the categories to the items of a category.
void toItems(PadPages& s, std::int32_t category) {
    // Needs a PadPages of mode 1 or 2, because mode 0 opens on page 1 and has no categories. The
    // cursor word serves both pages: the category on page 3, then the item on page 4.
    s.settle();
    ASSERT_EQ(s.page(), 3);
    while (static_cast<std::int32_t>(s.pool(cp::cursor)) != category) s.frame({0, 0, kRight});
    s.frame({kCross});
    ASSERT_EQ(s.pool(cp::category), static_cast<std::uint32_t>(category));
    s.settle();
    ASSERT_EQ(s.page(), 4);
}

TEST(ControllerSetup, TheLastCategorysItemsWrapBetweenZeroAndOne) {
    PadPages s(1);
    toItems(s, 2);
    const std::uint32_t start = s.pool(cp::cursor);
    EXPECT_LE(start, 1u);
    s.frame({0, 0, kLeft});
    EXPECT_EQ(s.pool(cp::cursor), start == 0 ? 1u : 0u);
    s.frame({0, 0, kRight});
    EXPECT_EQ(s.pool(cp::cursor), start);
    // With two items, two more steps to the right make a full turn and end where they began.
    s.frame({0, 0, kRight});
    s.frame({0, 0, kRight});
    EXPECT_EQ(s.pool(cp::cursor), start);
}

TEST(ControllerSetup, CancellingTheItemsStillWritesTheItemIntoTheWorkingCopy) {
    PadPages s(1);
    toItems(s, 1);
    s.frame({0, 0, kRight});
    // Category 1's items are numbered from 8, so a cursor on 3 means item 11. The number is taken
    // before the cancel, because page 3 uses the same cursor word for the categories.
    const std::uint32_t item = s.pool(cp::cursor) + 8;
    s.frame({0, kTriangle});
    EXPECT_EQ(s.page(), 3);
    // Working words 11 and 12 are bytes 44 and 48 of the block, that is words 1 and 2 when counted
    // from byte 40.
    EXPECT_EQ(s.pool(cp::working + 11), item);
    EXPECT_EQ(s.pool(cp::working + 12), item);
}

TEST(ControllerSetup, TheLevelsAndTheSwitchPutBackWhatTheyKeptAndTheSwitchPageUndoesThePreview) {
    PadPages s(2);
    // Live word 2 names item 3 of category 1: the levels are asked.
    const std::int32_t word2 = 11;
    std::memcpy(s.layouts.data() + 48, &word2, 4);
    // All four bytes are cleared because the switch is read as a whole word; the fill values would
    // otherwise leave it non-zero.
    std::fill_n(s.layouts.begin() + 64, 4, 0); // the switch off
    s.layouts[68] = 1;
    s.layouts[69] = 2;
    s.layouts[70] = 3;
    toItems(s, 1);
    EXPECT_EQ(s.pool(cp::cursor), 3u);
    s.frame({kCross});
    s.settle();
    ASSERT_EQ(s.page(), 5);
    EXPECT_EQ(s.pool(cp::keptValue), 1u);
    s.frame({0, 0, 0x8});
    EXPECT_EQ(s.layouts[68], 2) << "the level is previewed live";
    // Start accepts the level into the working copy only. The live byte was changed just for the
    // preview and returns to 1, while the working copy keeps 2.
    s.frame({0, 0, kStart});
    EXPECT_EQ(s.workingByte(68), 2);
    EXPECT_EQ(s.layouts[68], 1) << "the live byte gets its kept value back";
    s.settle();
    ASSERT_EQ(s.page(), 6);
    EXPECT_EQ(s.pool(cp::keptValue), 2u) << "page 6 keeps byte 69";
    s.frame({0, 0, kRight});
    EXPECT_EQ(s.layouts[69], 3);
    s.frame({0, 0, kRight});
    EXPECT_EQ(s.layouts[69], 0) << "3 wraps to 0";
    s.frame({0, 0, kStart});
    EXPECT_EQ(s.workingByte(69), 0);
    EXPECT_EQ(s.layouts[69], 2);
    s.settle();
    ASSERT_EQ(s.page(), 7);
    s.frame({0, 0, kStart});
    s.h.newFrame();
    s.frame();
    ASSERT_EQ(s.page(), 8);
    // The first frame of page 8 applies field 2 and then field 1, both with the value 11 that live
    // word 2 held at the start.
    const auto presets = s.h.gameCallsOf(kPreset);
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].args[2], 2);
    EXPECT_EQ(presets[0].args[3], 11) << "the value page 5 kept";
    EXPECT_EQ(presets[1].args[2], 1);
    EXPECT_EQ(presets[1].args[3], 11);
    s.frame({0, 0, kRight});
    EXPECT_EQ(s.liveWord(64), 1);
    s.frame({0, kTriangle});
    EXPECT_EQ(s.page(), 4) << "back from the switch goes to the items";
}

TEST(ControllerSetup, APadChangeRestoresTheStartAndLeavesOnce) {
    PadPages s(1);
    toItems(s, 0);
    const auto start = s.layouts;
    s.layouts[3] = 0xEE;
    // Mode 2 would be served by page 3 just as mode 1 is, so it is the change itself that makes
    // the pages leave, not a mode they can't handle.
    s.h.pads[0].kind = 2;
    s.frame();
    EXPECT_EQ(s.page(), 25);
    EXPECT_EQ(s.pool(cp::padChanged), 1u);
    // Bytes 0 to 39 are the five fields of 8 bytes, which are filled again from the preset tables
    // by the five calls checked below. Only the bytes after them can be compared with the start.
    for (std::size_t i = 40; i < 92; ++i) EXPECT_EQ(s.layouts[i], start[i]) << i;
    EXPECT_EQ(s.h.gameCallsOf(kPreset).size(), 5u) << "the five fields re-applied";
    s.settle();
    EXPECT_EQ(s.page(), 25) << "once";
}

} // namespace
} // namespace varnel::ui::menu::pad_pages_test
