// The routines the option screens, the runners and the selection screens
// share: the options header, the entries' colours, the two backdrops, the
// game-word windows, the runner and type menus, the choice panel and the
// colour word fades.

#include "ui/menu/screens/choice_panel.hpp"
#include "ui/menu/screens/option_routines.hpp"
#include "ui/menu/screens/runner_menus.hpp"
#include "ui/menu/screens/select_backdrop.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace varnel::ui::menu::screens {
namespace screen_routines_test {

using kit::CallRecord;
using test::menu::MenuHarness;

// An ease curve that rises evenly to its full scale.
void evenEase(MenuHarness& h) {
    std::array<std::int32_t, 20> steps{};
    // The multiplication comes before the division, so the integer steps keep their fraction: step
    // 10 is 200 * 10 / 19 = 105, step 0 is 0 and step 19 is the full 200.
    for (std::size_t i = 0; i < 20; ++i) steps[i] = static_cast<std::int32_t>(200 * i / 19);
    h.setEaseCurve(steps, 20000.0f);
}

// The sprites drawn of the numbers first..last, with their colours.
std::vector<CallRecord> spritesIn(const MenuHarness& h, std::int32_t first, std::int32_t last) {
    // Both ends of the range count, and the records keep the order recordsOf gives them, which
    // lets a test tell the first picture drawn from the second.
    std::vector<CallRecord> found;
    for (const CallRecord& r : h.recordsOf(kit::kinds::drawSprite))
        if (r.args[0] >= first && r.args[0] <= last) found.push_back(r);
    return found;
}

// The colour is made unsigned before the shift. A signed 0x98112233 would shift its sign down and
// give 0xFFFFFF98 instead of 0x98.
std::uint32_t alphaOf(const CallRecord& sprite) { return static_cast<std::uint32_t>(sprite.args[5]) >> 24; }

// Draws the header once at each of its two resting counters. At 60 on screen 5 all seven entries
// show and entry 3 sits at 38 + 132 = 170; at 130 on screen 8 only the chosen entry is left, moved
// up to 38.
TEST(OptionsHeader, AtRestOnTheOptionsMenuAndOnAnOpenOptionScreen) {
    struct Case {
        std::uint32_t counter, screen;
        std::size_t entries;  // faded-text records
        std::int32_t chosenY; // the chosen entry's row
        std::int32_t ruleEnd; // the title rules' right end
    };
    for (const Case c : {Case{60, 5, 7, 38 + 44 * 3, 640}, Case{130, 8, 1, 38, 640}}) {
        MenuHarness h;
        evenEase(h);
        h.pads[0].presence = 4;
        h.work.word(4) = c.screen;
        h.work.word(10) = 1;
        h.work.word(7) = c.counter;
        drawOptionsHeader(h.kit, 3, 0x123450);
        // A resting counter has to survive the draw. If it moved, the fades and positions checked
        // below would belong to the frame after it.
        EXPECT_EQ(h.work.word(7), c.counter) << "the counter rests";
        const auto texts = h.recordsOf(kit::kinds::drawFadedText);
        ASSERT_EQ(texts.size(), c.entries) << c.counter;
        const auto chosen =
            std::find_if(texts.begin(), texts.end(), [&](const CallRecord& r) { return r.args[2] == c.chosenY; });
        // This has to end the test on failure, because the next check dereferences the iterator.
        ASSERT_NE(chosen, texts.end()) << c.counter;
        EXPECT_EQ(chosen->args[4], 0) << "the chosen entry is never faded";
        for (const CallRecord& r : texts) EXPECT_EQ(r.args[4], 0) << "at rest nothing fades, counter " << c.counter;
        const auto lines = h.recordsOf(kit::kinds::drawLine);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0].args[2], c.ruleEnd);
        // The comparison is used as a factor of 1 or 0. The rules lie at 132 + 32 = 164 on the
        // menu and at 32 on the option screen, in both cases 6 above the chosen entry's text.
        EXPECT_EQ(lines[0].args[1], 44 * 3 * (c.counter == 60) + 32) << "the rules follow the chosen row";
        EXPECT_EQ(h.gameCallsOf(0x258350).size(), 1u);
        // The header passes its caller's site on to this call, so the record carries the third
        // argument given above.
        EXPECT_EQ(h.gameCallsOf(0x258350)[0].site, 0x123450u);
    }
}

// With work word 10 at 3 each draw takes one from the counter. Thirty draws bring 130 down to 100,
// and the next one lands on 60, the menu's resting counter, instead of 99. Only the counter is
// read, so no ease curve or frame change is needed.
TEST(OptionsHeader, LeavingAnOptionScreenCountsDownThenJumpsToTheMenusRest) {
    MenuHarness h;
    h.work.word(4) = 8;
    h.work.word(10) = 3;
    h.work.word(7) = 130;
    for (int i = 0; i < 30; ++i) drawOptionsHeader(h.kit, 2, 0);
    EXPECT_EQ(h.work.word(7), 100u);
    drawOptionsHeader(h.kit, 2, 0);
    EXPECT_EQ(h.work.word(7), 60u);
}

// Presence 0 and presence -1 both count as absent and give colour 247 for entries 0 and 1, while 4
// and 6 both count as present. Entries 2 to 6 keep 251 whatever the pads say.
TEST(OptionsHeader, OnlyTheFirstTwoEntriesDimForAnAbsentPad) {
    kit::Pads pads{};
    pads[0].presence = 0;
    pads[1].presence = -1;
    for (std::int32_t entry = 0; entry < 7; ++entry)
        EXPECT_EQ(optionEntryColour(pads, entry), entry < 2 ? 247 : 251) << entry;
    pads[0].presence = 4;
    pads[1].presence = 6;
    for (std::int32_t entry = 0; entry < 7; ++entry) EXPECT_EQ(optionEntryColour(pads, entry), 251) << entry;
}

// The sprite is 116 plus half the frame number, taken modulo 4: frame 7 gives 3 and so sprite 119,
// and frame 8 gives 4, which wraps back to 116.
TEST(TileBackdrop, TheTilesTurnEveryTwoFramesThroughFourSprites) {
    MenuHarness h;
    std::vector<std::int32_t> seen;
    for (std::uint32_t frame = 0; frame < 9; ++frame) {
        // Each frame starts with an empty record list. Without this the 80 tiles would add up from
        // frame to frame and the count below would fail on the second pass.
        h.newFrame();
        h.work.word(5) = frame;
        drawTileBackdrop(h.kit);
        const auto tiles = spritesIn(h, 116, 119);
        ASSERT_EQ(tiles.size(), 80u);
        // One backdrop uses a single sprite for all its tiles, so the first tile can stand for the
        // frame in the sequence below.
        EXPECT_TRUE(std::all_of(tiles.begin(), tiles.end(),
                                [&](const CallRecord& r) { return r.args[0] == tiles[0].args[0]; }));
        seen.push_back(tiles[0].args[0]);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{116, 116, 117, 117, 118, 118, 119, 119, 116}));
    EXPECT_EQ(h.recordsOf(kit::kinds::drawLine).size(), 112u);
}

// The windows are the four words from 0x3053C8 to 0x3053D4, answered from work words 124 to 127,
// and the four from 0x305438 to 0x305444, answered from 128 to 131. The cases take both ends of
// each window and the words just outside them.
TEST(GameWord, TheTwoWindowsAnswerFromTheWorkImageOnlyWhileSwitchedOn) {
    MenuHarness h;
    // Each word holds its own address, so an answer shows at once whether it came from the
    // executable or from the work image, whose words hold 1124 to 1131.
    for (std::uint32_t a : {0x3053C4u, 0x3053C8u, 0x3053D4u, 0x3053D8u, 0x305438u, 0x305444u, 0x305448u})
        h.exe.setWord(a, a);
    for (std::size_t w = 124; w < 132; ++w) h.work.word(w) = static_cast<std::uint32_t>(1000 + w);
    struct Case {
        std::uint32_t address, off, on;
    };
    for (const Case c :
         {Case{0x3053C4, 0x3053C4, 0x3053C4}, Case{0x3053C8, 0x3053C8, 1124}, Case{0x3053D4, 0x3053D4, 1127},
          Case{0x3053D8, 0x3053D8, 0x3053D8}, Case{0x305438, 0x305438, 1128}, Case{0x305444, 0x305444, 1131},
          Case{0x305448, 0x305448, 0x305448}}) {
        // Work word 123 is the switch. With 0 in it even the addresses inside the windows are read
        // from the executable.
        h.work.word(123) = 0;
        EXPECT_EQ(gameWord(h.kit, c.address), c.off) << std::hex << c.address;
        h.work.word(123) = 1;
        const std::uint32_t misses = h.exe.misses;
        EXPECT_EQ(gameWord(h.kit, c.address), c.on) << std::hex << c.address;
        EXPECT_EQ(h.exe.misses, misses);
    }
    // The low byte comes first: FE FF reads as 0xFFFE, which is -2 once the sign is kept. Read
    // unsigned it would be 65534, and in the other byte order -257.
    h.exe.setByte(0x300000, 0xFE);
    h.exe.setByte(0x300001, 0xFF);
    EXPECT_EQ(exeHalfSigned(h.kit, 0x300000), -2);
}

TEST(RunnerMenu, ItsStripLayoutAndCursorFollowTheLineCount) {
    struct Case {
        std::int32_t count;
        std::int32_t layout;
        std::uint32_t selection; // after a move down from line 0
    };
    for (const Case c : {Case{0, 11, 0}, Case{1, 2, 0}, Case{3, 2, 1}}) {
        MenuHarness h;
        // The menu has to finish opening first. After 32 steps work word 10 is 1, the phase in
        // which the pad moves the cursor.
        for (int i = 0; i < 32; ++i) runnerMenuStep(h.kit, c.count);
        ASSERT_EQ(h.work.word(10), 1u);
        h.newFrame();
        h.pads[0].repeat = 0x4000;
        runnerMenuStep(h.kit, c.count);
        const auto strip = h.recordsOf(kit::kinds::selectHintStrip);
        ASSERT_EQ(strip.size(), 1u);
        EXPECT_EQ(strip[0].args[0], c.layout) << c.count;
        // The layout is also kept in work word 473, which must agree with the one handed to the
        // strip.
        EXPECT_EQ(h.work.word(473), static_cast<std::uint32_t>(c.layout));
        EXPECT_EQ(h.work.word(12), c.selection) << c.count;
    }
}

// Follows the whole way out: decide puts work word 10 at 2, 31 further steps run the fade, and
// then the state in work word 1 goes from 4 to 5. The chosen line is stored as the variant before
// the phase and the cursor are cleared for the next menu.
TEST(RunnerMenu, DecideFadesOutAndMovesTheRunnerOnWithTheVariant) {
    MenuHarness h;
    h.work.word(1) = 4;
    for (int i = 0; i < 32; ++i) runnerMenuStep(h.kit, 3);
    h.work.word(12) = 2;
    h.pads[0].decide = 0x40;
    runnerMenuStep(h.kit, 3);
    // The press lasts one step only, so the steps that follow show the fade running by itself.
    h.pads[0] = {};
    EXPECT_EQ(h.work.word(10), 2u);
    for (int i = 0; i < 31; ++i) runnerMenuStep(h.kit, 3);
    EXPECT_EQ(h.work.word(1), 5u) << "the state moved on";
    // The selection was 2 and work word 12 is 0 by now, so this halfword is where the choice lives
    // on.
    EXPECT_EQ(h.kit.readHalfAt(0x1E2D14C), 2u) << "the variant";
    EXPECT_EQ(h.work.word(10), 0u);
    EXPECT_EQ(h.work.word(12), 0u);
}

// Checks both ends of the slide. At the start the new picture waits one screen width to the right,
// at 46 + 640 = 686, and is invisible; at the end it rests at 46 and the old one has gone to 50 -
// 640 = -590.
TEST(RunnerMenu, TheListsPicturesSlideInFromTheRightAndTheOldOneOut) {
    struct Case {
        // The start case holds 0xFFFFFFFF because the draw steps the counter before using it, and
        // adding one to that value wraps to 0.
        std::uint32_t counter; // work word 7 before the draw
        std::int32_t newX, oldX;
        std::uint32_t newAlpha;
    };
    // Line 1's picture (offset 46) replaces line 0's (offset 50).
    for (const Case c : {Case{0xFFFFFFFFu, 46 + 640, 50, 0}, Case{19, 46, 50 - 640, 127}}) {
        MenuHarness h;
        evenEase(h);
        // The two colours differ only in their last digit, enough to tell in the text records
        // which lines were drawn with word 248 and which with word 251.
        h.colour(248) = 0x80000001u;
        h.colour(251) = 0x80000002u;
        h.work.word(12) = 1;
        h.work.word(14) = 0;
        h.work.word(7) = c.counter;
        drawRunnerList(h.kit, 3);
        const auto pictures = spritesIn(h, 96, 99);
        // Both pictures are recorded even when one has alpha 0, so the new one is at index 0 and
        // the old one at index 1 throughout.
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_EQ(pictures[0].args[0], 97);
        EXPECT_EQ(pictures[0].args[1], c.newX) << c.counter;
        EXPECT_EQ(alphaOf(pictures[0]), c.newAlpha);
        EXPECT_EQ(pictures[1].args[0], 96);
        EXPECT_EQ(pictures[1].args[1], c.oldX) << c.counter;
        // The two alphas add up to 127 at either end: one picture gains what the other loses.
        EXPECT_EQ(alphaOf(pictures[1]), 127 - c.newAlpha);
        std::vector<std::int32_t> lineColours;
        for (const CallRecord& r : h.recordsOf(kit::kinds::drawText))
            if (r.args[0] == 6) lineColours.push_back(r.args[4]);
        EXPECT_EQ(lineColours, (std::vector<std::int32_t>{std::int32_t(0x80000002u), std::int32_t(0x80000001u),
                                                          std::int32_t(0x80000002u)}))
            << "line 1 chosen";
    }
}

// Work words 7 and 9 start together but part at 80. The first drives the fades and has to stop, or
// the title's fade would not rest at 0; the second goes on, reaching 100 after 100 draws.
TEST(TypeMenu, ItsCounterStopsAtEightyWhileTheBarCounts) {
    MenuHarness h;
    evenEase(h);
    for (int i = 0; i < 100; ++i) {
        h.newFrame();
        drawTypeMenu(h.kit, 3);
    }
    EXPECT_EQ(h.work.word(7), 80u);
    EXPECT_EQ(h.work.word(9), 100u);
    const auto texts = h.recordsOf(kit::kinds::drawFadedText);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].args[4], 0) << "the title has faded in and stays";
}

// While both values are set, a fades in and b fades out over 20 counts, and their small sprites
// share an alpha of 51. At count 10 the shares are 25 and 26. A negative b leaves nothing to fade
// from, so a has its full 51 at count 0.
TEST(ChoicePanel, PicturesFadeByTheirValuesAndTheBlankPanelHasNoTiles) {
    struct Case {
        std::int32_t a, b, c, d, noTiles;
        std::uint32_t t;
        std::vector<std::uint32_t> smallAlphas; // sprite 34.. in order
        std::size_t pictures;                   // picture routine records
        std::size_t tiles;
    };
    // A visible picture makes two picture routine records. The first three cases show one picture
    // and get 2; the last shows all four and gets 4 * 2 = 8, though c and d add no small sprite.
    // Courses 10 and 12 come down to 3 and 5 modulo 7, which keeps them among the seven sprites 34
    // to 40.
    const std::vector<Case> cases = {
        {3, -1, -1, -1, -1, 0, {51}, 2, 0},      // b negative: a at full 51 at once; the blank panel
        {3, 5, -1, -1, 0, 0, {51}, 2, 80},       // t 0: a's fade is 0, nothing of it; b at 51
        {3, 5, -1, -1, 0, 20, {51}, 2, 80},      // t 20: a at 51, b's 0 draws nothing
        {10, 12, 10, 12, 0, 10, {25, 26}, 8, 80} // courses taken modulo 7; halfway both show
    };
    for (const Case& c : cases) {
        MenuHarness h;
        evenEase(h);
        // The panel takes its fade time from work word 7, not from an argument.
        h.work.word(7) = c.t;
        drawChoicePanel(h.kit, c.a, c.b, c.c, c.d, c.noTiles);
        std::vector<std::uint32_t> alphas;
        for (const CallRecord& r : spritesIn(h, 34, 40)) alphas.push_back(alphaOf(r));
        EXPECT_EQ(alphas, c.smallAlphas) << c.a << "," << c.b << " at " << c.t;
        EXPECT_EQ(h.gameCallsOf(0x21F980).size(), c.pictures) << c.a << "," << c.b << " at " << c.t;
        EXPECT_EQ(spritesIn(h, 116, 119).size(), c.tiles);
        // This call is made once per panel, whatever pictures or tiles are shown.
        EXPECT_EQ(h.gameCallsOf(0x25A110).size(), 1u);
    }
}

// The pieces fade at different speeds: by frame 45 the tiles are down to 0 while the band still
// has 25 of its 96 and the side picture 5 of its 19. The lines end at alpha 1 rather than 0,
// having lost 127 of their 0x80.
TEST(SelectBackdrop, ItsPiecesFadeOverTheIntroFrames) {
    struct Case {
        std::int32_t t;
        std::uint32_t band, side, tiles;
        std::uint32_t linesAlpha; // colour word 128's alpha when its lines are drawn
    };
    for (const Case c : {Case{0, 96, 19, 127, 0x80}, Case{45, 25, 5, 0, 0x22}, Case{60, 0, 0, 0, 0x01}}) {
        MenuHarness h;
        evenEase(h);
        h.colour(128) = 0x80102030u;
        h.colour(129) = 0x80405060u;
        drawSelectBackdrop(h.kit, 2, c.t);
        const auto quads = h.recordsOf(kit::kinds::drawQuad);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(static_cast<std::uint32_t>(quads[0].args[1]) >> 24, c.band) << c.t;
        // The first quad's colour bytes are all zero, so the band is pure black and only its alpha
        // changes.
        EXPECT_EQ(static_cast<std::uint32_t>(quads[0].args[1]) & 0xFFFFFFu, 0u);
        const auto side = spritesIn(h, 108, 115);
        ASSERT_EQ(side.size(), 1u);
        // The side pictures start at sprite 108, so picture 2 is sprite 110.
        EXPECT_EQ(side[0].args[0], 110);
        EXPECT_EQ(alphaOf(side[0]), c.side) << c.t;
        const auto tiles = spritesIn(h, 116, 119);
        // Tiles are drawn in full number even at alpha 0; the fade doesn't skip them.
        ASSERT_EQ(tiles.size(), 80u);
        EXPECT_EQ(alphaOf(tiles[0]), c.tiles) << c.t;
        const auto lines = h.recordsOf(kit::kinds::drawLine);
        ASSERT_EQ(lines.size(), 112u);
        // The line record holds the colour itself, so it keeps the alpha of the moment of drawing
        // even though the shared colour word is put back afterwards.
        EXPECT_EQ(static_cast<std::uint32_t>(lines[0].args[4]) >> 24, c.linesAlpha) << c.t;
        EXPECT_EQ(h.colour(128), 0x80102030u) << "restored";
        EXPECT_EQ(h.colour(129), 0x80405060u);
    }
    MenuHarness h;
    // A side picture of -1 leaves out that one sprite, not the backdrop: the 80 tiles are still
    // drawn.
    drawSelectBackdrop(h.kit, -1, 0);
    EXPECT_TRUE(spritesIn(h, 108, 115).empty()) << "no side picture";
    EXPECT_EQ(spritesIn(h, 116, 119).size(), 80u);
}

// The step's low byte is taken from each of the three colour bytes and the alpha is left alone. In
// 0x7F104060 a step of 0x30 turns 0x60 into 0x30, 0x40 into 0x10, and 0x10 into 0xE0 by wrapping.
// Only byte 0 is compared with the step first: 0x61 is more than 0x60, so the whole colour goes
// black.
TEST(ColourFades, DimColourWord) {
    struct Case {
        std::int32_t word;
        std::int32_t step;
        std::uint32_t before, after;
    };
    for (const Case c : {Case{10, 0, 0x80405060u, 0x80405060u},   // a step of 0
                         Case{256, 16, 0x80405060u, 0x80405060u}, // no such word
                         Case{-1, 16, 0x80405060u, 0x80405060u},
                         Case{10, 0x61, 0x80405060u, 0x80000000u},   // above byte 0: black, alpha kept
                         Case{10, 0x10, 0x80404040u, 0x80303030u},   // a grey darkens evenly
                         Case{10, 0x30, 0x7F104060u, 0x7FE01030u},   // bytes 1 and 2 wrap in their byte
                         Case{10, 0x130, 0x7F104060u, 0x7FE01030u}}) // the step's low byte
    {
        MenuHarness h;
        // Words outside 0 to 255 are only passed to the routine. The test itself must not index
        // the colour table with them.
        if (c.word >= 0 && c.word < 256) h.colour(static_cast<std::size_t>(c.word)) = c.before;
        // Word 255 is a guard: a word number of -1 cut down to a byte would land here, and the
        // check below would see it change.
        h.colour(255) = c.before;
        dimColourWord(h.kit, c.word, c.step);
        if (c.word >= 0 && c.word < 256) {
            EXPECT_EQ(h.colour(static_cast<std::size_t>(c.word)), c.after) << c.step;
        }
        if (c.word != 255) {
            EXPECT_EQ(h.colour(255), c.before);
        }
        EXPECT_TRUE(h.trace.calls.empty()) << "no record";
    }
}

// The fade is taken from the alpha as a byte, without stopping at 0: 0x60 less 40 is 0x38, and 96
// less 200 is -104, which wraps to 152 or 0x98. The draw borrows the shared colour word and must
// put it back for the draws that follow.
TEST(ColourFades, FadedDrawsLeaveTheWordAndAgreeOnTheirRecords) {
    for (const std::int32_t fade : {0, 40, 200}) {
        MenuHarness h;
        h.colour(251) = 0x60112233u;
        drawFadedSprite(h.kit, 0x1000, 47, 1, 2, 0xFFFFFF, 1, 251, fade);
        const auto sprite = h.recordsOf(kit::kinds::drawSprite);
        ASSERT_EQ(sprite.size(), 1u);
        const std::uint32_t expected = fade == 0 ? 0x60u : fade == 40 ? 0x38u : 0x98u; // 200 is -56 as a byte
        EXPECT_EQ(alphaOf(sprite[0]), expected) << fade;
        EXPECT_EQ(h.colour(251), 0x60112233u);
        EXPECT_EQ(h.trace.calls.back().site, 0x1000u) << "restored at the caller's site";

        // The two calls take the same values in a different order, and a swapped fade, colour or
        // last argument would show in the records. Each gets a fresh harness so that both traces
        // start empty.
        MenuHarness a;
        MenuHarness b;
        drawFadedText(a.kit, 0x2000, 5, 10, 20, 0x330000, 251, fade);
        drawFadedLabel(b.kit, 0x2000, 5, 10, 20, 251, fade, 0x330000);
        // The lengths must match before the loop, which indexes both traces by the first one's
        // size.
        ASSERT_EQ(a.trace.calls.size(), b.trace.calls.size());
        for (std::size_t i = 0; i < a.trace.calls.size(); ++i)
            EXPECT_EQ(std::memcmp(&a.trace.calls[i], &b.trace.calls[i], sizeof(CallRecord)), 0) << i;
    }
}

} // namespace screen_routines_test
} // namespace varnel::ui::menu::screens
