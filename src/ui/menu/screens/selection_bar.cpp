/*
 * Draws the bar behind a chosen menu line from one clock, work word 8, which it reads but does not
 * advance. Two sprites and two pairs of rules are drawn directly, and the sliding light is
 * recorded as two game calls. Faded or dimmed colour words go through slot 0 and are restored
 * before the next step needs that slot.
 */
#include "ui/menu/screens/selection_bar.hpp"

#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/select_backdrop.hpp"

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kBarSpriteSite = 0x27C100;
constexpr std::uint32_t kBarEaseSite = 0x27C120;
constexpr std::uint32_t kBarRuleSite = 0x27C140;
constexpr std::uint32_t kBarLightSite = 0x27C160;
constexpr std::uint32_t kBarRoutine = 0x27C248;

// Both rules of one pair in colour word w, faded for the draw.
void drawBarRules(kit::Kit& kit, std::int32_t w, std::int32_t y0, std::int32_t y1, std::int32_t length,
                  std::int32_t fade) {
    kit.saveWord(kBarRuleSite, 0, w);
    kit.fadeWord(kBarRuleSite, w, fade);
    // The colours are read after the fade, so both rules take the faded value.
    kit.drawLine(kBarRuleSite, 0, y0, length, y0, colourOf(kit, w), colourOf(kit, w), kMask);
    kit.drawLine(kBarRuleSite, 0, y1, length, y1, colourOf(kit, w), colourOf(kit, w), kMask);
    kit.restoreWord(kBarRuleSite, 0, w);
}

} // namespace

void drawSelectionBar(kit::Kit& kit, std::int32_t y, std::int32_t width) {
    const std::int32_t t = wordOf(kit, 8);
    kit.drawSprite(kBarSpriteSite, 95, 62, y, kMask, 1, colourOf(kit, 251));
    const std::int32_t length = whole(kit.ease(kBarEaseSite, t, 18, 640));
    const std::int32_t fade = wrapSub(127, whole(kit.ease(kBarEaseSite, t, 18, 127)));
    drawBarRules(kit, 243, wrapSub(y, 4), wrapAdd(y, 16), length, fade);
    kit.drawSprite(kBarSpriteSite, 95, 64, wrapAdd(y, 2), kMask, 1, colourOf(kit, 246));
    drawBarRules(kit, 246, wrapSub(y, 2), wrapAdd(y, 18), length, fade);
    for (std::int32_t i = 0; i < 2; ++i) {
        // The light ends at x = 96 + width: for a width of 200 the full ease is 344, and 640 - 344
        // is 296.
        const std::int32_t e = whole(kit.ease(kBarEaseSite, t, 18, wrapSub(544, width)));
        const std::int32_t f = i == 0 ? 251 : 246;
        kit.saveWord(kBarLightSite, 0, f);
        // The dimmed colour is copied out before the word is restored, so the recorded call
        // carries the value and the word itself is unchanged afterwards.
        dimColourWord(kit, f, wrapSub(127, whole(kit.ease(kBarEaseSite, t, 18, 127))));
        const std::uint32_t dimmed = kit.readWord(kBarLightSite, f);
        kit.restoreWord(kBarLightSite, 0, f);
        // The second pass uses word 246 and sits 2 pixels further right and down.
        kit.recordGameCallWords(kBarLightSite, kBarRoutine,
                                {wrapAdd(wrapSub(640, e), 2 * i), wrapAdd(y, 2 * i), asInt(dimmed), i});
    }
}

} // namespace varnel::ui::menu::screens
