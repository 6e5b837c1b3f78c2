// The VS player blocks from a career record and from the preset, the
// arrows' ageing, and the entry page: its choices for entries with and
// without cars, when its body appears, and where decide and cancel lead.

#include "ui/menu/screens/vs/vs_pages.hpp"
#include "ui/menu/screens/vs_pool.hpp"

#include "support/menu_harness.hpp"
#include "vs_pads.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace varnel::ui::menu::screens {
namespace vs_pages_test {

using test::menu::MenuHarness;

using namespace vs_pads;

// Takes exactly n bytes, zeros included, so a test can compare the closing zero as part of the
// name.
std::string blockName(VsBytes pool, std::int32_t p, std::size_t n) {
    std::string name;
    for (std::size_t i = 0; i < n; ++i) name += static_cast<char>(pool.block(p, vs_block::name + i));
    return name;
}

// The three names cover one that fills the field and two that end early. The colour set is brought
// into range on the way: 4 comes out as 1 and -1 as 0, so a record's odd value can't name a set
// the block doesn't have.
TEST(VsPlayerBlock, ACopiedEntryTakesTheRecordsNameCarsNumberAndColours) {
    struct Case {
        const char* name;
        std::int8_t colourSet;
        std::uint8_t wantSet;
    };
    for (const Case c : {Case{"ABCDEFGHIJKLMNOPQ", 0, 0}, Case{"SHORT", 4, 1}, Case{"MINUS", -1, 0}}) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        // The 0xEE filling makes each written byte visible: where it is still there after the
        // copy, nothing was written.
        for (std::size_t i = 0; i < 20; ++i) pool.setBlock(1, vs_block::name + i, 0xEE);
        // The car and the preset mark are left over from an earlier entry. The copy has to clear
        // both, or the new entry would start on car 9 and be treated as the preset.
        pool.setBlock(1, vs_block::car, 9);
        pool.setBlock(1, vs_block::preset, 1);
        career::CareerRecord record{};
        const std::string name = c.name;
        // The record starts zeroed and the string's own end is not copied, so the 17-letter name
        // has no zero after it within its 17 bytes.
        std::copy(name.begin(), name.end(), record.name.begin());
        record.carState[5] = 2;
        record.carState[26] = 1;
        record.countdown = 7;
        record.colourSet = c.colourSet;
        record.colourSets[1][2] = {10, 20, 30};
        copyVsPlayerEntry(pool, 1, record);
        if (name.size() == 17) {
            EXPECT_EQ(blockName(pool, 1, 17), name) << "all 17 bytes hold the name, with no zero";
            EXPECT_EQ(pool.block(1, vs_block::name + 17), 0xEE) << "nothing is written past the 17 bytes";
        } else {
            EXPECT_EQ(blockName(pool, 1, name.size() + 1), name + '\0');
            EXPECT_EQ(pool.block(1, vs_block::name + name.size() + 1), 0xEE) << "the copy stops at the zero";
        }
        EXPECT_EQ(pool.block(1, vs_block::colourSet), c.wantSet) << c.name;
        EXPECT_EQ(pool.block(1, vs_block::cars + 5), 2);
        EXPECT_EQ(pool.block(1, vs_block::cars + 26), 1);
        EXPECT_EQ(pool.block(1, vs_block::number), 7) << "the shown number is record byte 120";
        EXPECT_EQ(pool.block(1, vs_block::car), 0) << "a copied entry starts on car 0";
        EXPECT_EQ(pool.block(1, vs_block::preset), 0);
        // A set takes 64 bytes and a colour 16, so set 1 colour 2 starts 64 + 32 bytes into the
        // colours. The record's bytes become whole words here, which is why the offset is divided
        // by 4 below.
        const std::size_t colour = VsBytes::blockAt(1, vs_block::colours) + 64 + 32;
        EXPECT_EQ(pool.word(colour / 4), 10u);
        EXPECT_EQ(pool.word(colour / 4 + 1), 20u);
        EXPECT_EQ(pool.word(colour / 4 + 2), 30u);
        EXPECT_EQ(pool.block(0, vs_block::name), 0) << "player 1's block is left alone";
    }
}

// The table packs a colour in 3 bytes and a set in 12, while the block uses 4 words for a colour
// and 16 for a set. Sets 0 and 1 come from bytes 0 and 12, but set 2 comes from byte 36.
TEST(VsPlayerBlock, ThePresetOwnsSixCarsAndTakesItsThirdSetFromTheTablesFourthTwelve) {
    MenuHarness h;
    // Byte i holds 100 + i, so a copied value tells which byte of the table it came from.
    for (std::uint32_t i = 0; i < 48; ++i) h.exe.setByte(0x3055F8 + i, static_cast<std::uint8_t>(100 + i));
    VsBytes pool{vsPool(h.work)};
    // Car 20 belongs to the former entry and is not one of the preset's six. The preset has to
    // clear it, or it would turn up in the owned set below.
    pool.setBlock(1, vs_block::cars + 20, 3);
    presetVsPlayer(h.kit, pool, 1);
    // The name has 16 letters, so with its closing zero it fills the 17 bytes exactly.
    EXPECT_EQ(blockName(pool, 1, 17), std::string("MARLOWBAY PRESET") + '\0');
    std::set<std::size_t> owned;
    for (std::size_t car = 0; car < 27; ++car)
        if (pool.block(1, vs_block::cars + car) >= 2) owned.insert(car);
    EXPECT_EQ(owned, (std::set<std::size_t>{0, 1, 2, 12, 13, 14}));
    EXPECT_EQ(pool.block(1, vs_block::number), 99);
    EXPECT_EQ(pool.block(1, vs_block::preset), 1);
    const std::size_t sets = VsBytes::blockAt(1, vs_block::colours) / 4;
    EXPECT_EQ(pool.word(sets + 0), 100u) << "set 0 colour 0 red";
    EXPECT_EQ(pool.word(sets + 16 + 4 + 1), 100u + 12 + 3 + 1) << "set 1 colour 1 green";
    EXPECT_EQ(pool.word(sets + 32), 136u) << "set 2 starts at byte 36, not 24";
    // Set 2 colour 3 blue: 36 + 9 + 2 is byte 47, the last of the table, with the value 147.
    EXPECT_EQ(pool.word(sets + 32 + 12 + 2), 136u + 9 + 2);
}

// A move sets the arrow's counter to 1 and the draws age it. Fourteen frames are run so that the
// last three show the arrow dark again after its eleven lit ones.
TEST(VsArrows, AMoveLightsTheArrowForElevenFrames) {
    MenuHarness h;
    *h.kit.colourWord(240) = 0x240;
    *h.kit.colourWord(245) = 0x245;
    VsBytes pool{vsPool(h.work)};
    pool.setByte(vs_at::arrowLeft, 1);
    // Byte 27 is the right arrow's counter. A value of 200 must be cleared by the first draw
    // without lighting the arrow.
    pool.setByte(27, 200);
    int lit = 0;
    for (int frame = 0; frame < 14; ++frame) {
        h.newFrame();
        drawVsArrows(h.kit, pool, 35, 605, 193);
        const auto arrows = h.recordsOf(kit::kinds::drawArrow);
        // A dark arrow is still drawn, only in the other colour, so both records are there on each
        // frame.
        ASSERT_EQ(arrows.size(), 2u);
        EXPECT_EQ(arrows[0].args[3], 2) << "left first";
        EXPECT_EQ(arrows[1].args[4], 0x245) << "the right arrow stays dark";
        if (arrows[0].args[4] == 0x240) ++lit;
        EXPECT_EQ(pool.byte(27), 0) << "a counter out of 1..10 goes dark";
    }
    EXPECT_EQ(lit, 11);
}

// Runs the entry page for player p until its input runs (sub-state 4).
void openEntryPage(MenuHarness& h, VsBytes pool, std::int32_t p) {
    // Four frames carry the page from sub-state 0 to its input. No card flow is given, since these
    // sub-states don't call it.
    for (int i = 0; i < 4; ++i) {
        h.newFrame();
        vsEntryPageStep(h.kit, pool, p, nullptr);
    }
    // A failed assertion leaves only this helper; the calling test would still go on.
    ASSERT_EQ(pool.byte(vs_at::subState), 4);
}

// The page's player and the pad are given separately, so a test can press player 1's pad while
// player 2's page runs. The pad is released afterwards, which keeps one press to one frame.
VsPageAnswer pressOnEntryPage(MenuHarness& h, VsBytes pool, std::int32_t p, std::int32_t pad, std::uint16_t buttons) {
    press(h, pad, buttons);
    h.newFrame();
    const VsPageAnswer answer = vsEntryPageStep(h.kit, pool, p, nullptr);
    press(h, pad, 0);
    return answer;
}

// Choice 0 takes the entry as it is and needs an owned car; without one the cursor starts on 2
// instead. Choice 2 is the preset, which an entry that already is the preset cannot take again.
// That leaves 0 to 2, 1 to 2 and 0 to 1 for the three cases.
TEST(VsEntryPage, TheCursorKeepsToTheChoicesTheEntryCanTake) {
    struct Case {
        const char* what;
        bool preset;
        bool ownsCar;
        std::uint8_t start;
        std::set<std::uint8_t> reached;
    };
    for (const Case& c :
         {Case{"career entry with cars", false, true, 0, {0, 1, 2}},
          Case{"career entry without cars", false, false, 2, {1, 2}}, Case{"preset entry", true, true, 0, {0, 1}}}) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        pool.setBlock(1, vs_block::preset, c.preset ? 1 : 0);
        if (c.ownsCar) pool.setBlock(1, vs_block::cars + 19, 2);
        openEntryPage(h, pool, 1);
        EXPECT_EQ(pool.byte(vs_at::entryCursor), c.start) << c.what;
        std::set<std::uint8_t> reached{pool.byte(vs_at::entryCursor)};
        // Three presses left and four right are more than the three choices need, so each one that
        // can be reached is visited and the ends are tried too.
        for (const std::uint16_t way : {kLeft, kLeft, kLeft, kRight, kRight, kRight, kRight}) {
            EXPECT_EQ(pressOnEntryPage(h, pool, 1, 1, way).answer, 0);
            reached.insert(pool.byte(vs_at::entryCursor));
        }
        EXPECT_EQ(reached, c.reached) << c.what;
        EXPECT_EQ(pool.byte(vs_at::ownedCars), c.ownsCar ? 1 : 0);
        // The cars are also counted by kind, and the fourth count covers cars 18 to 26. Car 19 is
        // the only one owned here, so it must show up in this count as well.
        EXPECT_EQ(pool.byte(vs_at::ownedKinds + 3), c.ownsCar ? 1 : 0) << "car 19 counts among 18..26";
    }
}

// The counter advances once per frame, and the body and the choices appear at fixed values of it.
// Both are found by what they draw: a line at height 89 and the text at 0x334780.
TEST(VsEntryPage, ItsBodyAppearsAfter37FramesAndItsChoicesAfter55) {
    MenuHarness h;
    VsBytes pool{vsPool(h.work)};
    pool.setBlock(0, vs_block::cars + 0, 2);
    // -1 stands for not seen yet. It also keeps the first frame found from being overwritten by
    // later ones.
    int firstLine = -1;
    int firstChoice = -1;
    for (int frame = 0; frame < 70; ++frame) {
        h.newFrame();
        vsEntryPageStep(h.kit, pool, 0, nullptr);
        for (const auto& line : h.recordsOf(kit::kinds::drawLine))
            if (line.args[1] == 89 && firstLine < 0) firstLine = frame;
        for (const auto& text : h.recordsOf(kit::kinds::drawText))
            if (static_cast<std::uint32_t>(text.args[3]) == 0x334780 && firstChoice < 0) firstChoice = frame;
    }
    // The first frame counts the cars and starts the counter at 0, so
    // frame n draws with the counter at n.
    EXPECT_EQ(firstLine, 37);
    EXPECT_EQ(firstChoice, 55);
    // The last pass, frame 69, draws at counter 69 and leaves 70 behind.
    EXPECT_EQ(pool.i16(vs_at::pageCounter), 70);
    EXPECT_EQ(pool.byte(vs_at::prompt), 33) << "the choices' prompt once they show";
}

// An answer of 1 means that the page is done and the next state has been set. The card and the
// preset stay on the page with answer 0 and only change the sub-state, to 5 and to 1. Cancel works
// from player 1's pad on either page, while decide is taken only from the page's own player.
TEST(VsEntryPage, DecideAndCancelLeadWhereThePlayerAndTheCursorSay) {
    struct Case {
        const char* what;
        std::int32_t player;
        std::int32_t pad;
        std::uint16_t buttons;
        std::uint8_t cursor;
        std::int32_t answer;
        std::uint8_t next;
        std::uint8_t subState;
    };
    for (const Case& c :
         {Case{"player 1 takes the entry", 0, 0, kCross, 0, 1, 5, 4},
          Case{"player 2 takes the entry", 1, 1, kCross, 0, 1, 9, 4}, Case{"the card", 1, 1, kCross, 1, 0, 0, 5},
          Case{"the preset", 0, 0, kCross, 2, 0, 0, 1}, Case{"player 1 backs out", 0, 0, kTriangle, 0, 1, 3, 4},
          Case{"player 2 backs out", 1, 1, kTriangle, 0, 1, 7, 4},
          Case{"player 1's pad backs player 2 out", 1, 0, kTriangle, 0, 1, 7, 4},
          Case{"player 1's pad doesn't decide for player 2", 1, 0, kCross, 0, 0, 0, 4}}) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        // With a car owned, choice 0 is open to the entry, which the cases that take it depend on.
        pool.setBlock(c.player, vs_block::cars + 3, 2);
        openEntryPage(h, pool, c.player);
        // The cursor is set by hand once the input runs, because opening the page puts it on its
        // starting choice.
        pool.setByte(vs_at::entryCursor, c.cursor);
        h.work.word(70) = 44;
        const VsPageAnswer answer = pressOnEntryPage(h, pool, c.player, c.pad, c.buttons);
        EXPECT_TRUE(answer.handled) << c.what;
        EXPECT_EQ(answer.answer, c.answer) << c.what;
        EXPECT_EQ(pool.byte(vs_at::nextState), c.next) << c.what;
        EXPECT_EQ(pool.byte(vs_at::subState), c.subState) << c.what;
        // Choosing the preset marks the block at once, in the same frame that sends the page to
        // sub-state 1.
        EXPECT_EQ(pool.block(c.player, vs_block::preset), c.subState == 1 ? 1 : 0) << c.what;
        if (c.answer == 1) {
            EXPECT_TRUE(h.recordsOf(kit::kinds::drawText).empty()) << c.what << ": nothing drawn after a change";
        }
    }
}

// Answers 1, a load, only when it is called with player number 2, and 2, giving up, for any other
// number. The page counts players from 0, so passing its index on unchanged would give player 2
// the wrong answer and fail the test below.
VsPageAnswer loadsTheCard(kit::Kit&, std::int32_t player) { return {player == 2 ? 1 : 2, true}; }
// Reports that the flow could not run at all, which is different from an answer of 0.
VsPageAnswer cannotRunTheCard(kit::Kit&, std::int32_t) { return {0, false}; }

// The load for player 2 replaces the preset entry, so its mark goes and the page starts again at
// sub-state 0, where the cars are counted anew. Giving up also returns to 0 but leaves the mark.
TEST(VsEntryPage, TheCardFlowRunsForThePlayerNumberAndALoadClearsThePresetMark) {
    MenuHarness h;
    VsBytes pool{vsPool(h.work)};
    pool.setBlock(1, vs_block::preset, 1);
    pool.setByte(vs_at::subState, 5);
    h.newFrame();
    EXPECT_TRUE(vsEntryPageStep(h.kit, pool, 1, loadsTheCard).handled);
    EXPECT_EQ(pool.block(1, vs_block::preset), 0);
    EXPECT_EQ(pool.byte(vs_at::subState), 0);
    EXPECT_EQ(pool.byte(vs_at::ownPrompts), 1) << "the card flow keeps its own prompts";

    pool.setBlock(0, vs_block::preset, 1);
    // Sub-state 6 runs the card flow just as 5 does, and here it is called with player number 1.
    pool.setByte(vs_at::subState, 6);
    h.newFrame();
    EXPECT_TRUE(vsEntryPageStep(h.kit, pool, 0, loadsTheCard).handled);
    EXPECT_EQ(pool.block(0, vs_block::preset), 1) << "player 1 gave up: the entry stays";
    EXPECT_EQ(pool.byte(vs_at::subState), 0);

    pool.setByte(vs_at::subState, 5);
    h.newFrame();
    // The page hands the flow's unhandled result on to its own caller instead of treating it as a
    // frame of waiting.
    EXPECT_FALSE(vsEntryPageStep(h.kit, pool, 0, cannotRunTheCard).handled);
}

} // namespace vs_pages_test
} // namespace varnel::ui::menu::screens
