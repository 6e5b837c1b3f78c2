/*
 * Draws a background in a fixed order: the frame call, the scan lines, up to four course pictures,
 * the veil and last the tiles. The pictures take their strength from work word 7, the outgoing one
 * losing what the incoming one gains, while the tile pattern shifts with word 5. Nothing is kept
 * between calls, so a screen calls it on the frames it wants the panel in.
 */
#include "ui/menu/screens/choice_panel.hpp"

#include "ui/menu/screens/screen_helpers.hpp"

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kPanelFrameRoutine = 0x25A110;
// Seven words of 4 bytes, one a group: group 6 sits at 0x1E307CC and the large blocks start right
// after it.
constexpr std::int32_t kPanelSmallBlocks = 0x1E307B4;
constexpr std::int32_t kPanelLargeBlocks = 0x1E307D0;
constexpr std::int32_t kPanelVeil = 0x1D6AC90;
constexpr std::uint32_t kPanelFrameSite = 0x27C000;
constexpr std::uint32_t kPanelLinesSite = 0x27C020;
constexpr std::uint32_t kPanelEaseSite = 0x27C040;
constexpr std::uint32_t kPanelSmallSite = 0x27C060;
constexpr std::uint32_t kPanelLargeSite = 0x27C080;
constexpr std::uint32_t kPanelPictureSite = 0x27C0A0;
constexpr std::uint32_t kPanelVeilSite = 0x27C0C0;
constexpr std::uint32_t kPanelTilesSite = 0x27C0E0;

// Course groups are taken modulo 7; the callers pass none below 0.
std::int32_t panelGroupOf(std::int32_t course) { return course % 7; }

void panelPicture(kit::Kit& kit, std::uint32_t site, std::int32_t sprite, std::int32_t x, std::int32_t y,
                  std::int32_t alpha, std::int32_t block) {
    if (alpha == 0) return;
    kit.drawSprite(site, sprite, x, y, kMask, 1, withAlpha(alpha, 0x808080u));
    kit.drawPictureCall(kPanelPictureSite, block, 0);
    kit.drawPictureCall(kPanelPictureSite, block, 0);
}

} // namespace

void drawChoicePanel(kit::Kit& kit, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                     std::int32_t noTiles) {
    const std::int32_t t = wordOf(kit, 7);
    kit.recordGameCall(kPanelFrameSite, kPanelFrameRoutine, std::array<std::int32_t, 4>{246, 168, 419, 206});
    for (std::int32_t y = 0; y < 448; y += 4)
        kit.drawLine(kPanelLinesSite, 0, y, 640, y, colourOf(kit, 128), colourOf(kit, 128), kMask);
    if (a >= 0) {
        // With nothing fading out the small picture stands at 51 from the first frame. Otherwise
        // both pictures use the same eased value, so 20 here means 31 for the outgoing one.
        const std::int32_t alpha = b < 0 ? 51 : whole(kit.ease(kPanelEaseSite, t, 20, 51));
        panelPicture(kit, kPanelSmallSite, 34 + panelGroupOf(a), 224, 70, alpha,
                     kPanelSmallBlocks + 4 * panelGroupOf(a));
    }
    if (b >= 0) {
        const std::int32_t alpha = wrapSub(51, whole(kit.ease(kPanelEaseSite, t, 20, 51)));
        panelPicture(kit, kPanelSmallSite, 34 + panelGroupOf(b), 224, 70, alpha,
                     kPanelSmallBlocks + 4 * panelGroupOf(b));
    }
    if (c >= 0) {
        // Unlike the small picture, the large one eases in even when none fades out.
        const std::int32_t alpha = whole(kit.ease(kPanelEaseSite, t, 20, 80));
        panelPicture(kit, kPanelLargeSite, 41, 0, 0, alpha, kPanelLargeBlocks + 4 * panelGroupOf(c));
    }
    if (d >= 0) {
        const std::int32_t alpha = wrapSub(80, whole(kit.ease(kPanelEaseSite, t, 20, 80)));
        panelPicture(kit, kPanelLargeSite, 41, 0, 0, alpha, kPanelLargeBlocks + 4 * panelGroupOf(d));
    }
    kit.drawQuad(kPanelVeilSite, kPanelVeil, 0, 0, 640, 448, colourOf(kit, 129), kMask, 1);
    if (noTiles != 0) return;
    // Halving moves the pattern one step for two counts of word 5. The sprites stay within 116 to
    // 119 while word 5 is not negative: with h at 0, column 1 and row 0 give 10 % 4 = 2, so 118.
    const std::int32_t h = wordOf(kit, 5) / 2;
    for (std::int32_t k = 0; k < 10; ++k)
        for (std::int32_t j = 0; j < 8; ++j)
            kit.drawSprite(kPanelTilesSite, 116 + wrapAdd(wrapAdd(10 * k, h), j) % 4, 64 * k, 64 * j, kMask, 1,
                           0x80808080u);
}

void drawBlankPanel(kit::Kit& kit, std::int32_t a) { drawChoicePanel(kit, a, -1, -1, -1, -1); }

} // namespace varnel::ui::menu::screens
