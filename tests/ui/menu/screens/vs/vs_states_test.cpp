// The VS states: the players' pages set up once per work image, the top
// menu's choices and ways out, its caption's fade, and the starting and
// leaving states.

#include "ui/menu/screens/card/card_load.hpp"
#include "ui/menu/screens/screen_registry.hpp"
#include "ui/menu/screens/vs/vs_entry.hpp"
#include "ui/menu/screens/vs/vs_pages.hpp"
#include "ui/menu/screens/vs/vs_states.hpp"
#include "ui/menu/screens/vs_pool.hpp"

#include "support/menu_harness.hpp"
#include "vs_pads.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace vs_states_test {

using test::menu::MenuHarness;

using namespace vs_pads;

MenuResult runState(MenuHarness& h, std::uint32_t state, std::uint16_t buttons = 0) {
    press(h, 0, buttons);
    h.newFrame();
    const std::string name = (state < 10 ? "vs_state_0" : "vs_state_") + std::to_string(state);
    return screenRows()[findScreenRowByName(name)].handler(h.kit, findScreenRowByName(name));
}

TEST(VsStates, ThePagesAreSetUpOncePerWorkImage) {
    for (const bool withCareer : {true, false}) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        if (withCareer) {
            h.career.name = {'R', 'O', 'W', 'A', 'N'};
            h.career.colourSet = 2;
        }
        h.work.word(137) = 12;
        const MenuResult first = runState(h, 0);
        EXPECT_EQ(first.kind, 0);
        EXPECT_EQ(first.word(2), 1u) << "a change of state";
        EXPECT_EQ(pool.byte(vs_at::nextState), 1);
        EXPECT_EQ(pool.word(vs_at::setUpWord), 1u);
        EXPECT_EQ(pool.byte(42), 3) << "three laps";
        EXPECT_EQ(pool.byte(44), 2) << "kind 1 starts on course 2";
        for (std::int32_t p = 0; p < 2; ++p) {
            EXPECT_EQ(pool.block(p, vs_block::name), withCareer ? 'R' : 'M') << "both players start alike";
            EXPECT_EQ(pool.block(p, vs_block::preset), withCareer ? 0 : 1);
            EXPECT_EQ(pool.block(p, vs_block::colourSet), withCareer ? 2 : 0);
        }
        pool.setBlock(1, vs_block::name, 'Z');
        pool.setByte(42, 7);
        EXPECT_EQ(runState(h, 0).word(2), 1u);
        EXPECT_EQ(pool.block(1, vs_block::name), 'Z') << "a later visit keeps the players' choices";
        EXPECT_EQ(pool.byte(42), 7);
        pool.word(vs_at::setUpWord) = 2;
        EXPECT_EQ(runState(h, 0), MenuResult{}) << "any other value stays";
    }
}

// State 1 run until its carousel takes input.
void openTopMenu(MenuHarness& h, VsBytes pool) {
    pool.setByte(vs_at::subState, 0);
    for (int i = 0; i < 60 && pool.byte(vs_at::subState) != 2; ++i) EXPECT_EQ(runState(h, 1).word(2), 0u);
    ASSERT_EQ(pool.byte(vs_at::subState), 2);
    EXPECT_EQ(h.work.word(3), 2u) << "the message and hint strip prelude";
}

TEST(VsStates, TheTopMenuChoosesTheRaceKindOrLeaves) {
    struct Case {
        const char* what;
        std::vector<std::uint16_t> moves;
        std::uint16_t last;
        std::uint8_t next;
        std::uint8_t kind;
        std::uint32_t chosen;
    };
    for (const Case& c :
         {Case{"the first kind", {}, kCross, 2, 0, 0}, Case{"the second kind", {kRight}, kCross, 2, 1, 1},
          Case{"the third entry by wrapping left", {kLeft}, kCross, 13, 9, 2},
          Case{"round to the first again", {kRight, kRight, kRight}, kCross, 2, 0, 0},
          Case{"cancel", {kRight}, kTriangle, 13, 9, 0}}) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        pool.setByte(vs_at::raceKind, 9);
        openTopMenu(h, pool);
        for (const std::uint16_t move : c.moves) runState(h, 1, move);
        const MenuResult result = runState(h, 1, c.last);
        EXPECT_EQ(result.word(2), 1u) << c.what;
        EXPECT_EQ(pool.byte(vs_at::nextState), c.next) << c.what;
        EXPECT_EQ(pool.byte(vs_at::raceKind), c.kind) << c.what;
        if (c.last == kCross) {
            EXPECT_EQ(pool.word(vs_at::topStart / 4), c.chosen) << c.what;
        }
        EXPECT_EQ(pool.word(vs_at::topStepWord), 0u) << c.what << ": the carousel sets itself up again";
        EXPECT_TRUE(h.recordsOf(kit::kinds::drawLetters).empty()) << c.what;
        EXPECT_TRUE(h.recordsOf(kit::kinds::drawArrow).empty()) << c.what << ": nothing drawn on the last frame";
    }
}

TEST(VsStates, TheTopMenusCaptionFadesInAfterEveryMove) {
    MenuHarness h;
    VsBytes pool{vsPool(h.work)};
    openTopMenu(h, pool);
    for (int i = 0; i < 40; ++i) runState(h, 1);
    EXPECT_EQ(pool.i16(vs_at::secondCounter), 72) << "past 36 the counter rests at 72";
    EXPECT_EQ(pool.byte(vs_at::prompt), 2) << "the first entry's prompt";
    runState(h, 1, kRight);
    EXPECT_EQ(pool.byte(vs_at::arrowRight), 2) << "lit by the move, aged by the draw";
    std::vector<int> shown;
    for (int frame = 0; frame < 22; ++frame) {
        runState(h, 1);
        if (!h.recordsOf(kit::kinds::drawLetters).empty()) shown.push_back(frame);
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 18) << "the counter restarts at 0 and the caption shows above 18";
    EXPECT_EQ(pool.byte(vs_at::prompt), 3) << "the second entry's prompt";
}

TEST(VsStates, TheLastStatesStartTheRaceOrLeaveAndClearTheCardWord) {
    for (const std::uint32_t state : {12u, 13u}) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        pool.word(vs_at::cardWord) = 1;
        const MenuResult result = runState(h, state);
        EXPECT_EQ(result.kind, 0);
        EXPECT_EQ(result.word(2), state == 12 ? 2u : 3u);
        EXPECT_EQ(pool.word(vs_at::cardWord), 0u);
    }
}

// States 2, 3, 5 to 7 and 9 to 11 run their pages: the course and options
// pages on the race kind's settings, the car pages on their own player's
// block (player 1's car 1 with the automatic gearbox, player 2's car 12
// with the manual).
TEST(VsStates, ThePageStatesRunTheirPagesForTheirPlayer) {
    struct Case {
        std::uint32_t state;
        std::size_t word; // the pool word the page's first frame fills
        std::uint32_t value;
    };
    const std::vector<Case> cases = {
        {2, 223, 5},               // the course code from byte 40
        {3, 216, 4},               // the laps from byte 42
        {5, 229, 1}, {9, 229, 12}, // the car shown
        {6, 239, 1}, {10, 239, 0}, // the variant page's kind
        {7, 240, 0}, {11, 240, 1}, // the gearbox shown
    };
    for (const Case& c : cases) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        ASSERT_EQ(runState(h, 0).word(2), 1u);
        pool.setByte(40, 5);
        pool.setByte(42, 4);
        pool.setBlock(0, vs_block::car, 1);
        pool.setBlock(1, vs_block::car, 12);
        pool.setBlock(1, vs_block::gearbox, 1);
        const MenuResult result = runState(h, c.state);
        EXPECT_EQ(result.kind, 0) << "state " << c.state;
        EXPECT_EQ(result.word(2), 0u) << "state " << c.state;
        EXPECT_EQ(pool.word(c.word), c.value) << "state " << c.state;
        EXPECT_EQ(pool.byte(vs_at::subState), 1) << "state " << c.state;
    }
}

// The not-ported answer names the VS menu's group and screen and the state;
// the prelude word of the result stays 0 whatever prelude mode is running,
// so the host's notice has no prelude mark.
TEST(VsStates, TheNotPortedAnswerNamesTheStateAndNoPreludeWord) {
    MenuHarness h;
    h.work.word(3) = 4;
    const MenuResult direct = vsNotPorted(h.kit, 8);
    VsBytes pool{vsPool(h.work)};
    h.work.word(1) = 2;
    pool.word(212) = 1;
    pool.setByte(vs_at::state, 14);
    h.work.word(3) = 2;
    h.newFrame();
    const MenuResult machine = vsEntry(h.kit, findScreenRowByName("vs_entry"));
    for (const auto& [result, state] : {std::pair{direct, 8u}, std::pair{machine, 14u}}) {
        EXPECT_EQ(result.kind, 3) << state;
        EXPECT_EQ(result.word(1), 2u) << state;
        EXPECT_EQ(result.word(2), 13u) << state;
        EXPECT_EQ(result.word(3), 0u) << state;
        EXPECT_EQ(result.word(4), state);
    }
}

// A VS player's card page (each faded piece seen faded on some frame of its
// fade-in): from the nineteenth frame of its intro the player's caption
// (font 1 at (35, 69)) in a faded colour word 248, the rule
// at y 88 growing from the left, and once the files are read sprite 210 at
// (-28, 0) in a faded 251, the scene's note 0x258350 {20, 0, 0, 0}, the
// list in its VS form and, from the list's nineteenth frame, the player's
// digit caption (font 2 at (448, 125)) in a faded 243; each fade puts its
// colour word back after its draw.
// The used file chosen goes into the player's block.
TEST(VsStates, APlayersCardPageFadesInItsPiecesAndLoadsIntoThePlayersBlock) {
    MenuHarness h;
    VsBytes pool{vsPool(h.work)};
    career::CareerRecord stored{};
    stored.name = {'D', 'U', 'O'};
    h.store.slots[0] = stored;
    h.setEvenEaseCurve();
    h.colour(243) = 0x80112233u;
    h.colour(248) = 0x80445566u;
    h.colour(251) = 0x80778899u;
    const int row = static_cast<int>(findScreenRowByName("load_game"));
    bool caption = false, rule = false, sprite = false, note = false, list = false, digit = false;
    const auto step = [&](std::uint16_t buttons) {
        press(h, 0, buttons);
        h.newFrame();
        const VsPageAnswer answer = vsCardStep(h.kit, 1);
        EXPECT_TRUE(answer.handled);
        for (const auto& r : h.recordsOf(kit::kinds::drawText)) {
            if (r.args[0] == 7 && r.args[1] == 111) list = true; // a used file's name
            if (r.args[0] == 2 && r.args[1] == 448 && r.args[2] == 125) {
                // The player's digit caption, faded in from the list's nineteenth frame.
                digit = digit || static_cast<std::uint32_t>(r.args[4]) >> 24 < 0x80u;
            }
            if (r.args[0] == 1 && r.args[1] == 35 && r.args[2] == 69) {
                caption = caption || static_cast<std::uint32_t>(r.args[4]) >> 24 < 0x80u;
                EXPECT_EQ(static_cast<std::uint32_t>(r.args[4]) & 0xFFFFFFu, 0x445566u);
            }
        }
        for (const auto& r : h.recordsOf(kit::kinds::drawLine))
            if (r.args[0] == 0 && r.args[1] == 88 && r.args[3] == 88 && r.args[2] > 0) rule = true;
        for (const auto& r : h.recordsOf(kit::kinds::drawSprite))
            if (r.args[0] == 210 && r.args[1] == -28 && r.args[2] == 0)
                sprite = sprite || static_cast<std::uint32_t>(r.args[5]) >> 24 < 0x80u;
        for (const auto& r : h.gameCallsOf(0x258350))
            if (r.args[1] == 20 && r.args[2] == 0 && r.args[3] == 0 && r.args[4] == 0) note = true;
        EXPECT_EQ(h.colour(243), 0x80112233u);
        EXPECT_EQ(h.colour(248), 0x80445566u);
        EXPECT_EQ(h.colour(251), 0x80778899u);
    };
    for (int i = 0; i < 200 && cardLoadFromPool(h.work, row).state != 4; ++i) step(0);
    ASSERT_EQ(cardLoadFromPool(h.work, row).state, 4u);
    for (int i = 0; i < 24; ++i) step(0);
    EXPECT_TRUE(caption);
    EXPECT_TRUE(rule);
    EXPECT_TRUE(sprite);
    EXPECT_TRUE(note);
    EXPECT_TRUE(list);
    EXPECT_TRUE(digit);
    step(kCross);
    EXPECT_EQ(cardLoadFromPool(h.work, row).state, 12u);
    EXPECT_EQ(pool.block(0, vs_block::name), 'D');
    EXPECT_EQ(pool.block(0, vs_block::name + 2), 'O');
}

} // namespace vs_states_test
} // namespace varnel::ui::menu::screens
