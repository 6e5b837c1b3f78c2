// The kit's drawing primitives: the records the menu layer reads, and the
// composites several screens share.

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace varnel::ui::menu::kit {
namespace {

using test::menu::MenuHarness;

// Copies the first n argument words out of a record so one comparison can cover them; n must stay
// within the record's argument array.
std::vector<std::int32_t> argsOf(const CallRecord& r, std::size_t n) { return {r.args, r.args + n}; }

TEST(KitDraw, CompositesLeaveTheirRecordsAtTheirOwnSites) {
    MenuHarness h;
    // The composite records itself first, with both colours, and its two passes follow in drawing
    // order, A before B.
    h.kit.drawTextTwice(0x250000, 105, 224, 300, 0x32D478, 0x80112233, 0x40445566);
    ASSERT_EQ(h.trace.calls.size(), 3u);
    EXPECT_EQ(h.trace.calls[0].kind, kinds::drawTextTwice);
    EXPECT_EQ(h.trace.calls[0].site, 0x250000u);
    EXPECT_EQ(argsOf(h.trace.calls[0], 6),
              (std::vector<std::int32_t>{105, 224, 300, 0x32D478, std::int32_t(0x80112233), 0x40445566}));
    EXPECT_EQ(h.trace.calls[1].kind, kinds::drawText);
    EXPECT_EQ(h.trace.calls[1].site, 0x250754u) << "colour A, unshifted, at the primitive's own site";
    EXPECT_EQ(argsOf(h.trace.calls[1], 5),
              (std::vector<std::int32_t>{105, 224, 300, 0x32D478, std::int32_t(0x80112233)}));
    EXPECT_EQ(h.trace.calls[2].site, 0x250000u) << "colour B shifted by (2, 2) at the caller's site";
    EXPECT_EQ(argsOf(h.trace.calls[2], 5), (std::vector<std::int32_t>{105, 226, 302, 0x32D478, 0x40445566}));

    // Starting a frame drops the records made so far, so the count of 2 below covers the variant
    // and its inner sprite alone.
    h.newFrame();
    h.kit.drawSpriteVariant(0x24C000, 85, 8, 10, 160, 0x40102030);
    ASSERT_EQ(h.trace.calls.size(), 2u);
    EXPECT_EQ(h.trace.calls[0].kind, kinds::drawSpriteVariant);
    EXPECT_EQ(h.trace.calls[0].site, 0x24C000u);
    EXPECT_EQ(argsOf(h.trace.calls[0], 5), (std::vector<std::int32_t>{85, 8, 10, 160, 0x40102030}));
    EXPECT_EQ(h.trace.calls[1].kind, kinds::drawSprite);
    EXPECT_EQ(h.trace.calls[1].site, 0x24C3D8u);
    EXPECT_EQ(argsOf(h.trace.calls[1], 6), (std::vector<std::int32_t>{85, 8, 10, 0xFFFFFF, 1, 0x40102030}));
}

TEST(KitDraw, PositionsAndSlicesGoAfterTheRecordedArguments) {
    MenuHarness h;
    // The 167, 10, 52 and 21 from the middle of the call end up in args 16 to 19, and the words
    // around them close up into args 0 to 3, so the record's order is not the call's.
    h.kit.drawQuad(0x1000, 0x1D6AC80, 167, 10, 52, 21, 0x40000000, 0xFFFFFF, 1);
    h.kit.drawLetters(0x1004, 0x40000000, 0xB300, 366.5f, 36.0f, 0.75f, 0x1FF);
    h.kit.drawLettersAt(0x1008, 0x40000000, 0xB600, 1.0f, 2.0f, 3.0f);
    // A slice is recorded as a text whose handle is 0x70000000 plus the start line, here 3; the
    // text's own address and the 12 move to args 16 and 17.
    h.kit.drawTextSlice(0x100C, 4, 10, 20, 0x32D478, 12, 0x80808080, 3);
    const std::int32_t sliceWidth = h.kit.textSliceWidth(0x1010, 4, 0x32D478, 12, 3);
    h.kit.drawPictureCall(0x1014, 0x1E30674, 7);
    const auto& c = h.trace.calls;
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(argsOf(c[0], 4), (std::vector<std::int32_t>{0x1D6AC80, 0x40000000, 0xFFFFFF, 1}));
    EXPECT_EQ(std::vector<std::int32_t>(c[0].args + 16, c[0].args + 20), (std::vector<std::int32_t>{167, 10, 52, 21}));
    // Floats are recorded as their bit patterns, so the test compares bits; a converted 366.5
    // would lose its half.
    EXPECT_EQ(c[1].args[16], std::bit_cast<std::int32_t>(366.5f));
    EXPECT_EQ(c[1].args[18], std::bit_cast<std::int32_t>(0.75f));
    EXPECT_EQ(c[1].args[19], 0xFF) << "the mode's low byte";
    EXPECT_EQ(c[2].kind, kinds::drawLettersAt);
    EXPECT_EQ(c[2].args[19], 0);
    EXPECT_EQ(c[3].kind, kinds::drawText);
    EXPECT_EQ(static_cast<std::uint32_t>(c[3].args[3]), 0x70000003u) << "the slice's start line";
    EXPECT_EQ(c[3].args[16], 0x32D478);
    EXPECT_EQ(c[3].args[17], 12);
    EXPECT_EQ(c[4].kind, kinds::textWidth);
    EXPECT_EQ(static_cast<std::uint32_t>(c[4].args[1]), 0x70000003u);
    EXPECT_EQ(sliceWidth, 0) << "a slice's width is never measured";
    EXPECT_EQ(argsOf(c[5], 2), (std::vector<std::int32_t>{0x21F980, 0x1E30674}));
    EXPECT_EQ(c[5].args[16], 7);
}

TEST(KitDraw, CentredTextStartsAtHalfTheScreenLeftOver) {
    struct Case {
        bool metrics;
        std::int32_t width;
        std::int32_t x;
    };
    // x is (640 - width) / 2 with the subtraction first: 101 gives 539 / 2 = 269, where 320 - 101
    // / 2 would give 270. A text wider than the screen starts left of it, and with no metrics the
    // width counts as 0, which leaves x at 320.
    for (const Case k : {Case{true, 101, 269}, Case{true, 100, 270}, Case{true, 700, -30}, Case{false, 101, 320}}) {
        MenuHarness h;
        // The width is stored under font 8 and the text's address even when the metrics are then
        // taken away, so an x of 320 shows that the stored 101 was not used.
        h.metrics.widths[{8, 0x330000}] = k.width;
        if (!k.metrics) h.tables.metrics = nullptr;
        h.colour(251) = 0x80ABCDEF;
        h.kit.drawCentredText(0x330000, 200, 0x2000, 0x2004, 0x2008);
        const auto texts = h.recordsOf(kinds::drawText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].site, 0x2008u);
        EXPECT_EQ(argsOf(texts[0], 5), (std::vector<std::int32_t>{8, k.x, 200, 0x330000, std::int32_t(0x80ABCDEF)}))
            << k.width << " wide, metrics " << k.metrics;
        EXPECT_EQ(h.recordsOf(kinds::textWidth).at(0).site, 0x2000u);
    }
}

TEST(KitDraw, TheGrowingRuleSpansFiveToSixHundredThirtyFiveAfterEighteenFrames) {
    MenuHarness h;
    std::array<std::int32_t, 20> steps{};
    // Whole-number division takes the curve from 0 to 200 without ever falling. With the divisor
    // 20000 an end value of 200 yields the full scale; a lower one would stop the rule short of 5.
    for (std::size_t i = 0; i < 20; ++i) steps[i] = static_cast<std::int32_t>(200 * i / 19);
    h.setEaseCurve(steps, 20000.0f);
    // The caller owns the counter and the kit adds one per call, even after the rule has reached
    // its full length.
    std::int32_t counter = 0;
    std::vector<std::int32_t> lefts;
    for (int frame = 0; frame < 20; ++frame) {
        h.newFrame();
        h.kit.drawGrowingLine(counter, 0x3000, 0x3004, 0x3008, 0x300C);
        const auto lines = h.recordsOf(kinds::drawLine);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].args[1], 128);
        // Args 0 and 2 are the two ends, so a sum of 640 keeps the middle at 320 whatever the
        // length; fully grown they are 5 and 635.
        EXPECT_EQ(lines[0].args[0] + lines[0].args[2], 640) << "centred, frame " << frame;
        lefts.push_back(lines[0].args[0]);
    }
    EXPECT_EQ(counter, 20);
    EXPECT_EQ(lefts[0], 320) << "from nothing at the centre";
    EXPECT_EQ(lefts[18], 5);
    EXPECT_EQ(lefts[19], 5) << "it stays full once grown";
    for (std::size_t i = 1; i < lefts.size(); ++i) EXPECT_LE(lefts[i], lefts[i - 1]);
}

TEST(KitDraw, TheCarouselBackdropsTilesTurnByColumnRowAndFrame) {
    struct Case {
        std::uint32_t frame;
        std::int32_t topLeft, below, nextColumn;
    };
    // The cases fit sprite 116 + (2 x column + row + frame / 2) mod 4. Frame 7 gives 7 / 2 = 3:
    // the first tile is 119, the one below wraps to 116 and the next column's is 117.
    for (const Case c :
         {Case{0, 116, 117, 118}, Case{1, 116, 117, 118}, Case{2, 117, 118, 119}, Case{7, 119, 116, 117}}) {
        MenuHarness h;
        h.work.word(5) = c.frame;
        h.colour(135) = 0x40010203;
        h.kit.drawCarouselBackdrop();
        std::vector<CallRecord> tiles;
        for (const CallRecord& r : h.recordsOf(kinds::drawSprite)) tiles.push_back(r);
        // Tiles sit 64 pixels apart, eight to a column, so 80 of them make ten columns, 640 pixels
        // across.
        ASSERT_EQ(tiles.size(), 80u);
        EXPECT_EQ(tiles[0].args[0], c.topLeft) << c.frame;
        EXPECT_EQ(argsOf(tiles[1], 3), (std::vector<std::int32_t>{c.below, 0, 64})) << "rows inner";
        EXPECT_EQ(argsOf(tiles[8], 3), (std::vector<std::int32_t>{c.nextColumn, 64, 0})) << "10 on a column";
        const auto quads = h.recordsOf(kinds::drawQuad);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(quads[0].args[1], 0x40010203) << "the first veil in colour word 135";
        EXPECT_EQ(h.recordsOf(kinds::drawLine).size(), 114u) << "two rules and the 112 scan lines";
    }
}

TEST(KitDraw, AHintStripLayoutIsRecordedAndRequested) {
    MenuHarness h;
    // Selecting writes the requested layout to word 473 and leaves word 471, the layout on show,
    // to hintStripStep. Code that reads 471 straight after this call still sees the old layout.
    h.kit.selectHintStrip(0x24DA00, 11);
    const auto strip = h.recordsOf(kinds::selectHintStrip);
    ASSERT_EQ(strip.size(), 1u);
    EXPECT_EQ(argsOf(strip[0], 1), std::vector<std::int32_t>{11});
    EXPECT_EQ(h.work.word(473), 11u);
    EXPECT_EQ(h.work.word(471), 0u) << "the strip shows it once its slide turns";
}

} // namespace
} // namespace varnel::ui::menu::kit
