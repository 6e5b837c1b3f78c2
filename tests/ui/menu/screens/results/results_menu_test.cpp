// The results screens' shared drawing: the menu's cursor, colours and hint
// strip by the lines given, the title from the executable's table, the
// question's answers, the fade panel's alpha and the banner's scroll.

#include "ui/menu/screens/results/results_menu.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace varnel::ui::menu::screens {
namespace results_menu_test {

using kit::CallRecord;
using test::menu::MenuHarness;

// Command words carry a float's bits in an integer, so they are reinterpreted, not converted.
float asFloat(std::int32_t bits) { return std::bit_cast<float>(bits); }

// The colours all differ so that a check can name the one used: 232 for the chosen menu line and
// 235 for the others, 248 for the chosen answer and 251 for the other. Each case builds its own
// rig, so no counter or colour carries over.
struct MenuRig {
    MenuHarness h;
    MenuRig() {
        h.colour(232) = 0x80102030u;
        h.colour(235) = 0x80405060u;
        h.colour(248) = 0x80AAAAAAu;
        h.colour(251) = 0x80808080u;
        h.setEvenEaseCurve();
    }
    void drawMenu(const ResultsMenuLines& lines, std::uint32_t selection) {
        h.newFrame();
        // The selection is a line's id, not its row. It has to be in word 12 before the drawing,
        // which takes it from there.
        h.work.word(12) = selection;
        drawResultsMenu(h.kit, lines);
    }
};

TEST(ResultsMenu, CursorBarAndColoursFollowTheSelectedLine) {
    struct Case {
        std::array<std::int32_t, 4> ids;
        std::uint32_t selection;
        std::int32_t line; // the line the cursor lands on
        std::int32_t hint;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, 0, 0, 8},
        {{0, 1, 2, 3}, 1, 1, 8},
        {{0, 1, 2, 3}, 2, 2, 8},
        {{5, 6, 7, 8}, 9, 3, 8},     // matching no line: line 3's row
        {{0, -1, -1, -1}, 0, 0, 11}, // lines 1..3 left out
        {{0, 1, -1, -1}, 1, 1, 8},
        {{-1, -1, -1, -1}, 0xFFFFFFFFu, 3, 11}, // a left-out line never matches, not even -1
    };
    const std::array<std::int32_t, 4> cursorRows = {102, 130, 256, 284};
    const std::array<std::int32_t, 4> barRows = {98, 126, 252, 280};
    for (const Case& c : cases) {
        MenuRig rig;
        rig.drawMenu({c.ids, {0x1000, 0x1010, 0x1020, 0x1030}}, c.selection);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(rig.h.work.word(473), static_cast<std::uint32_t>(c.hint));
        // Reads the selection that drawMenu left in word 12, so it must come after it. The sites
        // play no part in finding the line and stay empty.
        EXPECT_EQ(resultsMenuLine(rig.h.kit, {c.ids, {}}), c.line);
        const auto texts = rig.h.recordsOf(kit::kinds::drawText);
        // Four texts are expected even when ids are -1, which lets the loop below index them by
        // line.
        ASSERT_EQ(texts.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            // The test for -1 is needed: selection 0xFFFFFFFF cast to signed is -1 and would
            // otherwise count as a match for each left-out line.
            const bool chosen = c.ids[i] != -1 && c.ids[i] == static_cast<std::int32_t>(c.selection);
            EXPECT_EQ(texts[i].args[4], static_cast<std::int32_t>(chosen ? 0x80102030u : 0x80405060u)) << i;
            EXPECT_EQ(texts[i].args[2], cursorRows[i]);
        }
        const auto sprites = rig.h.recordsOf(kit::kinds::drawSprite);
        ASSERT_FALSE(sprites.empty());
        // The cursor is the first sprite recorded; the ones after it are not looked at here.
        EXPECT_EQ(sprites[0].args[0], 170);
        EXPECT_EQ(sprites[0].args[2], cursorRows[static_cast<std::size_t>(c.line)]);
        const auto bars = rig.h.recordsOf(kit::kinds::drawSpriteVariant);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0].args[2], barRows[static_cast<std::size_t>(c.line)]);
    }
}

TEST(ResultsMenu, TheBarGrowsOverEighteenFramesAndLeavesItsColourAsItWas) {
    MenuRig rig;
    // Gives the texts a width of 100, from which the bar's 112 follows.
    rig.h.metrics.otherwise = 100;
    rig.h.work.word(7) = 0;
    rig.drawMenu({{0, 1, 2, 3}, {}}, 0);
    EXPECT_EQ(rig.h.work.word(7), 1u);
    // The counter is put forward by hand instead of drawing the frames between. It starts at 0, so
    // 17 stands for the 18th.
    rig.h.work.word(7) = 17; // the 18th frame after a move
    rig.drawMenu({{0, 1, 2, 3}, {}}, 0);
    const auto bar = rig.h.recordsOf(kit::kinds::drawSpriteVariant);
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0].args[3], 112); // the full width and 12
    const auto ends = rig.h.recordsOf(kit::kinds::drawSprite);
    EXPECT_EQ(ends.back().args[0], 168);
    EXPECT_EQ(ends.back().args[1], 147);
    // This is the rig's starting value: whatever the bar does to colour 235 while drawing, it must
    // put back before it returns.
    EXPECT_EQ(rig.h.colour(235), 0x80405060u);
}

TEST(ResultsMenu, TitleTakesItsTextFromTheTableCentred) {
    MenuRig rig;
    // Entries are four bytes each and the title's is number 16. The expected address is the word
    // without its top two bits: 0xC0301234 becomes 0x00301234.
    rig.h.exe.setWord(0x305558 + 4 * 16, 0xC0301234u); // the top bits are flags
    rig.h.metrics.otherwise = 90;
    rig.h.newFrame();
    drawResultsTitle(rig.h.kit, results_title::kEatIt, 0x123456);
    const auto texts = rig.h.recordsOf(kit::kinds::drawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(texts[0].args[3]), 0x00301234u);
    // Centred on 320: a width of 90 puts the left edge at 275.
    EXPECT_EQ(texts[0].args[1], 320 - 45);
    EXPECT_EQ(texts[0].args[2], 38);
    const auto panel = rig.h.gameCallsOf(0x252CC0);
    ASSERT_EQ(panel.size(), 1u);
    EXPECT_EQ(panel[0].args[16], static_cast<std::int32_t>(rig.h.kit.modeTitleIndex() + 1));
    const auto lines = rig.h.recordsOf(kit::kinds::drawLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].site, 0x123456u);
}

// Work word 12 is the answer's index here: 0 lights texts[1] with the cursor at row 171, 1 lights
// texts[2] with the cursor at 195. The first text is not compared.
TEST(ResultsMenu, QuestionLightsTheChosenAnswer) {
    for (std::uint32_t s : {0u, 1u}) {
        MenuRig rig;
        rig.h.newFrame();
        rig.h.work.word(12) = s;
        drawRetryQuestion(rig.h.kit, 0x654320);
        const auto texts = rig.h.recordsOf(kit::kinds::drawText);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(static_cast<std::uint32_t>(texts[1].args[4]), s == 0 ? 0x80AAAAAAu : 0x80808080u);
        EXPECT_EQ(static_cast<std::uint32_t>(texts[2].args[4]), s == 1 ? 0x80AAAAAAu : 0x80808080u);
        const auto cursor = rig.h.recordsOf(kit::kinds::drawSprite);
        ASSERT_EQ(cursor.size(), 1u);
        EXPECT_EQ(cursor[0].args[2], static_cast<std::int32_t>(171 + 24 * s));
        EXPECT_EQ(rig.h.recordsOf(kit::kinds::drawLine).size(), 112u);
        const auto quad = rig.h.recordsOf(kit::kinds::drawQuad);
        ASSERT_EQ(quad.size(), 1u);
        EXPECT_EQ(quad[0].site, 0x654320u);
        EXPECT_EQ(rig.h.work.word(473), 8u);
    }
}

// The expected values fit a straight ramp cut to a whole number, 127 x (90 - t) / 90: 45 gives
// 63.5 and so 63, 89 gives 1.4 and so 1. From 90 on the panel call itself must be absent, not made
// with an alpha of 0.
TEST(ResultsMenu, FadePanelRunsOutAtNinety) {
    struct Case {
        std::int32_t t;
        std::int32_t alpha; // -1: nothing drawn
    };
    for (const Case c : {Case{0, 127}, Case{45, 63}, Case{89, 1}, Case{90, -1}, Case{500, -1}}) {
        MenuRig rig;
        rig.h.newFrame();
        drawFadePanel(rig.h.kit, 0x111110, c.t);
        const auto panel = rig.h.gameCallsOf(0x21E968);
        if (c.alpha < 0) {
            EXPECT_TRUE(panel.empty()) << c.t;
        } else {
            ASSERT_EQ(panel.size(), 1u) << c.t;
            EXPECT_EQ(panel[0].args[4], c.alpha) << c.t;
        }
    }
}

struct BannerRig : MenuRig {
    static constexpr std::uint32_t kBase = 0x333700;
    // Writes the banner's six floats as consecutive four-byte values from kBase. The tests use f1
    // as the scroll's speed, f3 as its limit and f4 as the wrap step.
    void floats(float f0, float f1, float f2, float f3, float f4, float f5) {
        const float all[6] = {f0, f1, f2, f3, f4, f5};
        for (std::uint32_t i = 0; i < 6; ++i) h.exe.setFloat(kBase + 4 * i, all[i]);
    }
};

// With f1 2 and t 100 the scroll begins at 200. Over the limit of 50, a step of 64 takes it to
// 136, 72 and then 8, where it stops. The last two rows guard the loop's end: infinity less 64 is
// still infinity, and 1.0e20 less 1 rounds back to itself, so subtracting would never reach the
// limit.
TEST(ResultsMenu, BannerScrollWrapsOnlyOnAPositiveStepThatLowersIt) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float f1, f3, f4;
        std::int32_t t;
        float scroll;
    };
    const Case cases[] = {
        {2.0f, 50.0f, 0.0f, 100, 200.0f},   // a step of 0 never wraps
        {2.0f, 50.0f, -30.0f, 100, 200.0f}, // nor does a negative one
        {2.0f, 50.0f, 64.0f, 100, 8.0f},    // 200 - 3 x 64
        {2.0f, 300.0f, 64.0f, 100, 200.0f}, // below the limit: kept
        {inf, 50.0f, 64.0f, 100, inf},      // infinite: stays, no endless loop
        {1.0e20f, 0.0f, 1.0f, 1, 1.0e20f},  // a step below the precision: stays
    };
    for (const Case& c : cases) {
        BannerRig rig;
        rig.floats(10.0f, c.f1, 1.0f, c.f3, c.f4, 3.0f);
        rig.h.newFrame();
        // Exact comparison works: 200, 64 and 8 have no rounding error, and the other results are
        // the starting value unchanged.
        EXPECT_EQ(bannerScroll(rig.h.kit, {BannerRig::kBase, 0, 0}, c.t), c.scroll) << c.f4;
    }
}

TEST(ResultsMenu, BannerSlidesInAndPassesItsWordsOn) {
    BannerRig rig;
    // The limit of 1000 and the step of 0 keep the wrap out of this test, so the scroll of 211
    // arrives as computed.
    rig.floats(100.0f, 1.0f, 1.0f, 1000.0f, 0.0f, 7.0f);
    const std::array<std::uint32_t, 10> sites = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    rig.h.newFrame();
    drawResultBanner(rig.h.kit, {BannerRig::kBase, 5, static_cast<std::int32_t>(0xC2100000u)}, sites, {300, 130, 91},
                     120);
    const auto slide = rig.h.commandsOf(0x700);
    ASSERT_EQ(slide.size(), 1u);
    EXPECT_EQ(slide[0].value, 9);
    // 0xC2100000 holds the bits of -36.0, and the slide gets half of it. The scroll command below
    // must get the same bits unchanged.
    EXPECT_EQ(asFloat(slide[0].words[3]), -18.0f);
    EXPECT_EQ(asFloat(slide[0].words[4]), 100.0f - 2000.0f); // ease at 0 is 0
    const auto scroll = rig.h.commandsOf(0x802);
    ASSERT_EQ(scroll.size(), 1u);
    EXPECT_EQ(scroll[0].value, 10);
    EXPECT_EQ(scroll[0].words[0], 5);
    EXPECT_EQ(static_cast<std::uint32_t>(scroll[0].words[2]), 0xC2100000u);
    EXPECT_EQ(asFloat(scroll[0].words[4]), 211.0f); // (120 + 91) x 1 / 1
    EXPECT_EQ(asFloat(scroll[0].words[5]), 7.0f);
    // Before its start the banner's colour is fully faded, and restored after.
    const auto panel = rig.h.gameCallsOf(0x252CC0);
    ASSERT_EQ(panel.size(), 1u);
    // The cast to unsigned keeps the shift from copying the sign bit. Fully faded means an alpha
    // of 1 here, not 0.
    EXPECT_EQ(static_cast<std::uint32_t>(panel[0].args[6]) >> 24, 1u);
    EXPECT_EQ(rig.h.colour(251), 0x80808080u);
}

} // namespace results_menu_test
} // namespace varnel::ui::menu::screens
