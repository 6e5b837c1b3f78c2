/*
 * Draws the layered backdrop of the selection screens and supplies small helpers for drawing in a
 * changed colour word. The backdrop paints its layers in a fixed order within one call, and the
 * frame t reaches each of them through kit.ease. Colour words are shared state, so a layer or
 * sprite that fades one saves it, draws with the faded value and puts it back. dimColourWord
 * leaves its change in place, so a caller that wants it for one draw must save and restore around
 * it.
 */
#include "ui/menu/screens/select_backdrop.hpp"

#include "ui/menu/screens/option_routines.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

namespace varnel::ui::menu::screens {

namespace {

constexpr std::int32_t kSelBackdropPicture = 0x1D6AC40;
constexpr std::uint32_t kSelBandSite = 0x2590A0;
constexpr std::uint32_t kSelEaseSite = 0x2590C0;
constexpr std::uint32_t kSelLinesSite = 0x2590E0;
constexpr std::uint32_t kSelSideSite = 0x259100;
constexpr std::uint32_t kSelVeilSite = 0x259120;
constexpr std::uint32_t kSelTilesSite = 0x259140;
constexpr std::uint32_t kSelFadedSpriteWordSite = 0x24C8C0;
constexpr std::uint32_t kSelFadedSpriteSite = 0x24C8E0;

} // namespace

void drawSelectBackdrop(kit::Kit& kit, std::int32_t picture, std::int32_t t) {
    // The ease's own last argument is what it is subtracted from, so an eased value of 0 gives
    // alpha 96 and an eased value of 96 gives alpha 0.
    const std::int32_t band = wrapSub(96, whole(kit.ease(kSelEaseSite, t, 60, 96)));
    kit.drawQuad(kSelBandSite, kSelBackdropPicture, 0, 0, 640, 86, withAlpha(band, 0), kMask, 1);

    kit.saveWord(kSelLinesSite, 0, 128);
    kit.fadeWord(kSelLinesSite, 128, whole(kit.ease(kSelEaseSite, t, 60, 127)));
    for (std::int32_t y = 0; y < 448; y += 4)
        kit.drawLine(kSelLinesSite, 0, y, 640, y, colourOf(kit, 128), colourOf(kit, 128), kMask);
    kit.restoreWord(kSelLinesSite, 0, 128);

    if (picture >= 0) {
        const std::int32_t side = wrapSub(19, whole(kit.ease(kSelEaseSite, t, 60, 19)));
        kit.drawSprite(kSelSideSite, wrapAdd(108, picture), 0, 110, kMask, 1, withAlpha(side, 0x808080u));
    }

    // The veil reuses slot 0, so word 128 has to be restored before this save replaces the kept
    // value.
    kit.saveWord(kSelVeilSite, 0, 129);
    kit.fadeWord(kSelVeilSite, 129, whole(kit.ease(kSelEaseSite, t, 60, 127)));
    kit.drawQuad(kSelVeilSite, kSelBackdropPicture, 0, 0, 640, 448, colourOf(kit, 129), kMask, 1);
    kit.restoreWord(kSelVeilSite, 0, 129);

    // With word 5 at zero or above, each tile picture lasts two counts: 6 and 7 give frame 3 and
    // sprite 119, then 8 gives frame 0 and sprite 116.
    const std::int32_t frame = wordOf(kit, 5) / 2 % 4;
    const std::int32_t alpha = wrapSub(127, whole(kit.ease(kSelEaseSite, t, 45, 127)));
    for (std::int32_t x = 0; x <= 576; x += 64)
        for (std::int32_t y = 0; y <= 448; y += 64)
            kit.drawSprite(kSelTilesSite, 116 + frame, x, y, kMask, 1, 0x808080u + withAlpha(alpha, 0));
}

void dimColourWord(kit::Kit& kit, std::int32_t word, std::int32_t step) {
    // The range test has to come before the reference is taken, because the word is written
    // through it directly.
    if (step == 0 || word < 0 || word > 255) return;
    std::uint32_t& colour = *kit.colourWord(word);
    const std::uint32_t s = static_cast<std::uint32_t>(step) & 0xFFu;
    if ((colour & 0xFFu) < s) {
        colour &= 0xFF000000u;
        return;
    }
    // With step 0x10 the word 0x80402030 becomes 0x80301020; the masks on the other two bytes
    // strip what the shifts leave above them.
    const std::uint32_t b0 = (colour & 0xFFu) - s;
    const std::uint32_t b1 = ((colour >> 8) - s) & 0xFFu;
    const std::uint32_t b2 = ((colour >> 16) - s) & 0xFFu;
    colour = (colour & 0xFF000000u) | b2 << 16 | b1 << 8 | b0;
}

void drawFadedSprite(kit::Kit& kit, std::uint32_t site, std::int32_t sprite, std::int32_t x, std::int32_t y,
                     std::int32_t rgb, std::int32_t mode, std::int32_t colourWord, std::int32_t fade) {
    kit.saveWord(kSelFadedSpriteWordSite, 0, colourWord);
    // The cast keeps the low byte as a signed value, so 127 stays 127 while 200 becomes -56.
    kit.fadeWord(kSelFadedSpriteWordSite, colourWord, static_cast<std::int8_t>(fade));
    const std::uint32_t colour = kit.readWord(kSelFadedSpriteWordSite, colourWord);
    kit.drawSprite(kSelFadedSpriteSite, sprite, x, y, rgb, mode, colour);
    kit.restoreWord(site, 0, colourWord);
}

void drawFadedLabel(kit::Kit& kit, std::uint32_t site, std::int32_t font, std::int32_t x, std::int32_t y,
                    std::int32_t colourWord, std::int32_t fade, std::uint32_t text) {
    // The text moves ahead of the colour word and the fade; these are all integers, so a swapped
    // pair could compile unnoticed.
    drawFadedText(kit, site, font, x, y, text, colourWord, fade);
}

} // namespace varnel::ui::menu::screens
