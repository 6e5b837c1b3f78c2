// The drawing primitives: each appends the records the menu layer turns into
// the frame's picture, in record order, and a few composites several screens
// share (the centred text, the growing rule, a numbered page's caption).

#include "core/maths.hpp"
#include "ui/menu/kit/kit.hpp"

#include <bit>

namespace varnel::ui::menu::kit {

namespace {

constexpr std::uint32_t kVariantSpriteSite = 0x24C3D8;
constexpr std::uint32_t kTwiceFirstSite = 0x250754;
// Signed, unlike the site constants, because it is passed as the first argument word in
// drawPictureCall.
constexpr std::int32_t kPictureRoutine = 0x21F980;
constexpr std::int32_t kPlainMask = 0xFFFFFF;
// The mode lists' backdrop: its veil picture and its own sites.
constexpr std::int32_t kBackdropVeil = 0x1D6ABD0;
constexpr std::uint32_t kBackdropRuleWordSite = 0x24C654;
constexpr std::uint32_t kBackdropRuleSite = 0x24C670;
constexpr std::uint32_t kBackdropVeilWordSite = 0x24C6A0;
constexpr std::uint32_t kBackdropVeilSite = 0x24C6BC;
constexpr std::uint32_t kBackdropScanWordSite = 0x24C6F0;
constexpr std::uint32_t kBackdropScanSite = 0x24C70C;
constexpr std::uint32_t kBackdropSecondWordSite = 0x24C740;
constexpr std::uint32_t kBackdropSecondSite = 0x24C75C;
constexpr std::uint32_t kBackdropTileSite = 0x24C7F4;

std::int32_t asInt(std::uint32_t value) { return static_cast<std::int32_t>(value); }
std::int32_t floatBits(float value) { return std::bit_cast<std::int32_t>(value); }
// Subtracts as unsigned so that an overflow wraps; drawSum does the same for addition.
std::int32_t drawDifference(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t drawSum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Fills args[16] to args[19] of a record already made. The slots are integers, so the three floats
// are stored as their bits and must be read back the same way, while mode is a plain number.
void placeLetters(CallRecord* record, float x, float y, float size, std::int32_t mode) {
    record->args[16] = floatBits(x);
    record->args[17] = floatBits(y);
    record->args[18] = floatBits(size);
    record->args[19] = mode;
}

// Uses the same four slots as placeLetters with another meaning: where the text comes from and n,
// then two zeros. The record's kind and its leading arguments tell a reader which layout applies.
void placeSlice(CallRecord* record, std::uint32_t source, std::int32_t n) {
    record->args[16] = asInt(source);
    record->args[17] = n;
    record->args[18] = 0;
    record->args[19] = 0;
}

} // namespace

void Kit::drawQuad(std::uint32_t site, std::int32_t picture, std::int32_t x, std::int32_t y, std::int32_t w,
                   std::int32_t h, std::uint32_t colour, std::int32_t mask, std::int32_t blend) {
    // The argument order differs from the parameter order: picture, colour, mask and blend lead,
    // and the rectangle goes to args[16] to args[19].
    CallRecord* record = recordCall(kinds::drawQuad, site, {picture, asInt(colour), mask, blend});
    record->args[16] = x;
    record->args[17] = y;
    record->args[18] = w;
    record->args[19] = h;
}

void Kit::drawSprite(std::uint32_t site, std::int32_t sprite, std::int32_t x, std::int32_t y, std::int32_t mask,
                     std::int32_t blend, std::uint32_t colour) {
    recordCall(kinds::drawSprite, site, {sprite, x, y, mask, blend, asInt(colour)});
}

// Leaves two records, the variant one under the caller's site and then a plain sprite under a
// fixed site. Only the first carries the variant; the second has the plain mask and blend 1.
void Kit::drawSpriteVariant(std::uint32_t site, std::int32_t sprite, std::int32_t x, std::int32_t y,
                            std::int32_t variant, std::uint32_t colour) {
    recordCall(kinds::drawSpriteVariant, site, {sprite, x, y, variant, asInt(colour)});
    drawSprite(kVariantSpriteSite, sprite, x, y, kPlainMask, 1, colour);
}

void Kit::drawText(std::uint32_t site, std::int32_t font, std::int32_t x, std::int32_t y, std::uint32_t text,
                   std::uint32_t colour) {
    recordCall(kinds::drawText, site, {font, x, y, asInt(text), asInt(colour)});
}

void Kit::drawTextTwice(std::uint32_t site, std::int32_t font, std::int32_t x, std::int32_t y, std::uint32_t text,
                        std::uint32_t colourA, std::uint32_t colourB) {
    // Three records result: the pair as a whole, the text in colourA under a fixed site, then the
    // text in colourB under the caller's site, 2 further right and down. Records are drawn in
    // order, so the colourB copy must come last to lie on top.
    recordCall(kinds::drawTextTwice, site, {font, x, y, asInt(text), asInt(colourA), asInt(colourB)});
    drawText(kTwiceFirstSite, font, x, y, text, colourA);
    drawText(site, font, drawSum(x, 2), drawSum(y, 2), text, colourB);
}

std::int32_t Kit::textWidth(std::uint32_t site, std::int32_t font, std::uint32_t text) {
    // The request is recorded before the tables are checked, so the trace has it even when missing
    // metrics make the width 0.
    recordCall(kinds::textWidth, site, {font, asInt(text)});
    if (services == nullptr || services->tables == nullptr || services->tables->metrics == nullptr) return 0;
    return services->tables->metrics->textWidth(static_cast<std::uint32_t>(font), text);
}

void Kit::drawArrow(std::uint32_t site, std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t direction,
                    std::uint32_t colour) {
    recordCall(kinds::drawArrow, site, {x, y, size, direction, asInt(colour)});
}

void Kit::drawLine(std::uint32_t site, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                   std::uint32_t colour0, std::uint32_t colour1, std::int32_t mask) {
    recordCall(kinds::drawLine, site, {x0, y0, x1, y1, asInt(colour0), asInt(colour1), mask});
}

void Kit::drawLineFront(std::uint32_t site, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                        std::uint32_t colour0, std::uint32_t colour1, std::int32_t mask) {
    recordCall(kinds::drawLineFront, site, {x0, y0, x1, y1, asInt(colour0), asInt(colour1), mask});
}

void Kit::drawLetters(std::uint32_t site, std::uint32_t text, std::int32_t flags, float x, float y, float size,
                      std::int32_t mode) {
    // Only the low byte of mode is kept: 0x1FF is stored as 0xFF.
    placeLetters(recordCall(kinds::drawLetters, site, {asInt(text), flags}), x, y, size, mode & 0xFF);
}

void Kit::drawLettersAt(std::uint32_t site, std::uint32_t text, std::int32_t flags, float x, float y, float size) {
    // Same layout as drawLetters but another kind, with the mode slot fixed at 0.
    placeLetters(recordCall(kinds::drawLettersAt, site, {asInt(text), flags}), x, y, size, 0);
}

void Kit::drawTextSlice(std::uint32_t site, std::int32_t font, std::int32_t x, std::int32_t y, std::uint32_t source,
                        std::int32_t n, std::uint32_t colour, std::int32_t k) {
    // The text slot holds kSlice + k, not the text itself; the real source and n travel in
    // args[16] and args[17]. A width request and a draw given the same k carry the same slice
    // word.
    const std::int32_t slice = asInt(kSlice + static_cast<std::uint32_t>(k));
    placeSlice(recordCall(kinds::drawText, site, {font, x, y, slice, asInt(colour)}), source, n);
}

std::int32_t Kit::textSliceWidth(std::uint32_t site, std::int32_t font, std::uint32_t source, std::int32_t n,
                                 std::int32_t k) {
    const std::int32_t slice = asInt(kSlice + static_cast<std::uint32_t>(k));
    placeSlice(recordCall(kinds::textWidth, site, {font, slice}), source, n);
    // The result is 0 whatever the slice holds, so the record is the only place where this request
    // is of use. Layout code must not take the 0 as a measured width.
    return 0;
}

void Kit::markScene(std::uint32_t site) { recordCall(kinds::markScene, site, {}); }

void Kit::drawPictureCall(std::uint32_t site, std::int32_t block, std::int32_t frame) {
    // The frame goes to args[16], apart from the block, which stays next to the routine in the
    // leading arguments.
    recordCall(kinds::gameCall, site, {kPictureRoutine, block})->args[16] = frame;
}

// The three labels differ in kind: the first is a text word, while the other two are executable
// addresses of floats, the letter size and the x of the second letter record. Without a reader
// those floats are 0.
void Kit::drawCaptionDigit(const std::array<std::uint32_t, 4>& sites, const std::array<std::uint32_t, 3>& labels,
                           std::int32_t colourWord, char character) {
    const std::uint32_t colour = readWord(sites[0], colourWord);
    // The mask clears the top two bits of the label, so 0x8032D920 would become 0x0032D920.
    drawText(sites[1], 2, 448, 125, labels[0] & 0x3FFFFFFFu, colour);
    const float size = exeFloat(labels[1]);
    // The character is added to the trace's text once, and both letter records below share the
    // handle. They differ in flags and position.
    const std::uint32_t handle = trace().appendText(std::span<const char>(&character, 1));
    placeLetters(recordCall(kinds::drawLetters, sites[2], {asInt(handle), 0xB300}), 511.0f, 218.0f, size, 0);
    const float x = exeFloat(labels[2]);
    placeLetters(recordCall(kinds::drawLetters, sites[3], {asInt(handle), 0xB600}), x, 223.0f, size, 0);
}

void Kit::drawCentredText(std::uint32_t text, std::int32_t y, std::uint32_t widthSite, std::uint32_t colourSite,
                          std::uint32_t textSite) {
    const std::int32_t w = textWidth(widthSite, 8, text);
    // The subtraction is done in 64 bits, so no width can overflow it. A width of 200 starts at
    // 220; one of 700 gives -30, so a text wider than the screen runs off both sides.
    const auto left = static_cast<std::int32_t>((640 - static_cast<std::int64_t>(w)) / 2);
    drawText(textSite, 8, left, y, text, readWord(colourSite, 251));
}

void Kit::drawGrowingLine(std::int32_t& counter, std::uint32_t easeSite, std::uint32_t colourSiteA,
                          std::uint32_t colourSiteB, std::uint32_t lineSite) {
    // The curve is read at the old count, so a counter starting at 0 draws its first frame at t =
    // 0. The counter keeps rising after 18, where ease holds its end value, and the rule stays at
    // full length.
    const std::int32_t e = counter;
    counter = drawSum(counter, 1);
    const std::int32_t x = core::consoleWord(ease(easeSite, e, 18, 315));
    const std::uint32_t colour0 = readWord(colourSiteA, 243);
    const std::uint32_t colour1 = readWord(colourSiteB, 243);
    // The rule grows both ways from the middle of the 640 width: x = 100 spans 220 to 420, and x =
    // 315 spans 5 to 635.
    drawLine(lineSite, drawDifference(320, x), 128, drawSum(x, 320), 128, colour0, colour1, kPlainMask);
}

void Kit::drawCarouselBackdrop() {
    for (const std::int32_t y : {109, 271}) {
        // The colour is read anew for each rule. Moving the read out of the loop would change the
        // number of readWord calls made for this site; the scan lines below work the same way.
        const std::uint32_t c = readWord(kBackdropRuleWordSite, 246);
        drawLine(kBackdropRuleSite, 0, y, 640, y, c, c, kPlainMask);
    }
    // Order matters because later records cover earlier ones: rules, veil, scan lines, second
    // veil, tiles.
    drawQuad(kBackdropVeilSite, kBackdropVeil, 0, 0, 640, 448, readWord(kBackdropVeilWordSite, 135), kPlainMask, 1);
    // Every fourth row gets a line, from 0 to 444, which makes 112 lines.
    for (std::int32_t y = 0; y < 448; y += 4) {
        const std::uint32_t c = readWord(kBackdropScanWordSite, 128);
        drawLine(kBackdropScanSite, 0, y, 640, y, c, c, kPlainMask);
    }
    drawQuad(kBackdropSecondSite, kBackdropVeil, 0, 0, 640, 448, readWord(kBackdropSecondWordSite, 129), kPlainMask, 1);
    // Halving makes the tile pattern move on once for every two counts of word 5.
    const std::int32_t half = static_cast<std::int32_t>(work->word(5)) / 2;
    for (std::int32_t c = 0; c < 10; ++c) {
        for (std::int32_t r = 0; r < 8; ++r) {
            // Neighbouring tiles in a column are one picture apart. With half = 3, c = 1 and r = 2
            // the sum is 15, turn is 3 and the sprite is 119.
            const std::int32_t turn = drawSum(drawSum(half, 10 * c), r) % 4;
            drawSprite(kBackdropTileSite, 116 + turn, 64 * c, 64 * r, kPlainMask, 1, 0x80808080u);
        }
    }
}

} // namespace varnel::ui::menu::kit
