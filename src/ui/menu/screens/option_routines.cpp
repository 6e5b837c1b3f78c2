#include "ui/menu/screens/option_routines.hpp"

#include "ui/menu/screens/screen_helpers.hpp"

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kOptTitle = 0x3342F8;
constexpr std::uint32_t kOptEntries = 0x30C1E8;
constexpr std::uint32_t kOptHeaderRoutine = 0x258350;
constexpr std::int32_t kOptTileVeil = 0x1D6AD00;

// The header's own sites.
constexpr std::uint32_t kOptHeaderEaseSite = 0x258500;
constexpr std::uint32_t kOptHeaderTitleSite = 0x258520;
constexpr std::uint32_t kOptHeaderEntrySite = 0x258540;
constexpr std::uint32_t kOptHeaderRuleSite = 0x258560;
constexpr std::uint32_t kOptHeaderUnderlineSite = 0x258580;
constexpr std::uint32_t kOptHeaderCapSite = 0x2585A0;
// The faded text's own sites, shared by every caller.
constexpr std::uint32_t kOptFadedWordSite = 0x24C880;
constexpr std::uint32_t kOptFadedTextSite = 0x24C8A0;
// The tile backdrop's.
constexpr std::uint32_t kOptTileLineSite = 0x24C900;
constexpr std::uint32_t kOptTileVeilSite = 0x24C920;
constexpr std::uint32_t kOptTileSite = 0x24C940;

} // namespace

void drawFadedText(kit::Kit& kit, std::uint32_t site, std::int32_t font, std::int32_t x, std::int32_t y,
                   std::uint32_t text, std::int32_t colourWord, std::int32_t fade) {
    kit.recordCall(kit::kinds::drawFadedText, site, {font, x, y, colourWord, fade});
    kit.saveWord(kOptFadedWordSite, 0, colourWord);
    kit.fadeWord(kOptFadedWordSite, colourWord, static_cast<std::int8_t>(fade));
    kit.drawText(kOptFadedTextSite, font, x, y, text, colourOf(kit, colourWord));
    kit.restoreWord(site, 0, colourWord);
}

std::int32_t optionEntryColour(const kit::Pads& pads, std::int32_t entry) {
    const auto absent = [&](std::size_t player) { return pads[player].presence < 1; };
    if ((entry == 0 && absent(0)) || (entry == 1 && absent(1))) return 247;
    return 251;
}

void drawOptionsHeader(kit::Kit& kit, std::int32_t chosen, std::uint32_t site) {
    MenuWork& work = *kit.work;
    std::int32_t c = wordOf(kit, 7);
    const std::uint32_t phase = work.word(10);
    if (phase == 2 || phase == 3 || (work.word(4) == 5 && phase == 0)) {
        c = c == 100 ? 60 : wrapSub(c, 1);
    } else if (c != 60 && c != 130) {
        c = wrapAdd(c, 1);
    }
    work.word(7) = static_cast<std::uint32_t>(c);
    const kit::Pads noPads{};
    const kit::Pads& pads = kit.pads != nullptr ? *kit.pads : noPads;

    const std::int32_t k = chosen;
    const std::int32_t rise = whole(kit.ease(kOptHeaderEaseSite, c - 100, 30, wrapMul(-44, k)));
    kit.drawText(kOptHeaderTitleSite, 0, 14, 15, formatAlone(kit, kOptTitle), colourOf(kit, 243));
    std::uint32_t chosenText = 0;
    for (std::int32_t i = 0; i < 7; ++i) {
        const std::uint32_t text = formatAlone(kit, kOptEntries + 16u * static_cast<std::uint32_t>(i));
        const std::int32_t word = optionEntryColour(pads, i);
        if (i == k) {
            chosenText = text;
            drawFadedText(kit, kOptHeaderEntrySite, 2, 48, wrapAdd(wrapAdd(38, wrapMul(44, k)), rise), text, word, 0);
        } else if (c != 130) {
            const std::int32_t fade = whole(kit.ease(kOptHeaderEaseSite, c - 100, 30, 127));
            drawFadedText(kit, kOptHeaderEntrySite, 2, 48, 38 + 44 * i, text, word, fade);
        }
    }
    const std::int32_t y = wrapAdd(wrapMul(44, k), rise);

    kit.saveWord(kOptHeaderRuleSite, 0, 243);
    kit.fadeWord(kOptHeaderRuleSite, 243, wrapSub(127, whole(kit.ease(kOptHeaderEaseSite, c, 30, 127))));
    const std::int32_t length = whole(kit.ease(kOptHeaderEaseSite, c, 30, 640));
    kit.drawLine(kOptHeaderRuleSite, 0, wrapAdd(y, 32), length, wrapAdd(y, 32), colourOf(kit, 243), colourOf(kit, 243),
                 kMask);
    kit.drawLine(kOptHeaderRuleSite, 0, wrapAdd(y, 57), length, wrapAdd(y, 57), colourOf(kit, 243), colourOf(kit, 243),
                 kMask);
    kit.restoreWord(kOptHeaderRuleSite, 0, 243);

    kit.saveWord(kOptHeaderUnderlineSite, 0, 243);
    kit.fadeWord(kOptHeaderUnderlineSite, 243, wrapSub(127, whole(kit.ease(kOptHeaderEaseSite, c - 100, 30, 127))));
    const std::int32_t x0 = wrapAdd(kit.textWidth(kOptHeaderUnderlineSite, 2, chosenText), 60);
    const std::int32_t x1 = wrapAdd(x0, whole(kit.ease(kOptHeaderEaseSite, c - 100, 30, wrapSub(552, x0))));
    kit.drawLine(kOptHeaderUnderlineSite, x0, wrapAdd(y, 44), x1, wrapAdd(y, 44), colourOf(kit, 243),
                 colourOf(kit, 243), kMask);
    kit.restoreWord(kOptHeaderUnderlineSite, 0, 243);

    const std::uint32_t cap = withAlpha(whole(kit.ease(kOptHeaderCapSite, c, 30, 127)), 0x808080u);
    kit.drawSprite(kOptHeaderCapSite, 52, 0, wrapAdd(y, 32), kMask, 1, cap);
    kit.drawSprite(kOptHeaderCapSite, 53, wrapSub(x1, 1), wrapAdd(y, 32), kMask, 1, cap);
    kit.recordGameCallWords(site, kOptHeaderRoutine, {20, 0, 0, 0});
}

void drawTileBackdrop(kit::Kit& kit) {
    for (std::int32_t y = 0; y < 448; y += 4)
        kit.drawLine(kOptTileLineSite, 0, y, 640, y, colourOf(kit, 128), colourOf(kit, 128), kMask);
    kit.drawQuad(kOptTileVeilSite, kOptTileVeil, 0, 0, 640, 448, colourOf(kit, 129), kMask, 1);
    const std::int32_t tile = 116 + wordOf(kit, 5) / 2 % 4;
    for (std::int32_t x = 0; x <= 576; x += 64)
        for (std::int32_t y = 0; y <= 448; y += 64) kit.drawSprite(kOptTileSite, tile, x, y, kMask, 1, 0x80808080u);
}

} // namespace varnel::ui::menu::screens
