#include "speed_panel.hpp"

#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"

#include <cstdint>
#include <vector>

namespace varnel::mkdisc {
namespace {

namespace emit = varnel::test::gs;
namespace hud = varnel::test::hud;

// The panel texture: 256 x 128 at the panels' block, its palette after it.
// A plate of 112 x 44 at its corner, the speed's digits in two rows of
// five 20 x 28 cells beside it, "KM/H" under the plate, a clear cell, and
// under them the two-player gauge's digits, two rows of five 12 x 16.
constexpr std::uint32_t kPanelWidth = 256, kPanelHeight = 128;
constexpr std::uint16_t kPlateW = 112, kPlateH = 44;
constexpr std::uint16_t kDigitsU = 112, kDigitW = 20, kDigitH = 28;
constexpr std::uint16_t kUnitV = 48, kUnitW = 40, kUnitH = 12;
constexpr std::uint16_t kClearU = 216, kClearSide = 8;
constexpr std::uint16_t kGaugeV = 64, kGaugeW = 12, kGaugeH = 16;
constexpr std::uint32_t kGaugeSprite = 224;
constexpr std::uint32_t kPlateFill = 1, kPlateEdge = 2;

// On the 640-wide screen (the layout's right anchor): the plate in the
// bottom right corner, the three digits and the unit on it.
constexpr std::uint16_t kPlateX = 519, kPlateY = 391;
constexpr std::uint16_t kDigitsX = 530, kDigitsY = 398;
constexpr std::uint16_t kUnitX = 591, kUnitY = 413;
// The two-player gauge's five digits, lowest first leftwards from x 600,
// stand over each player's plate.
constexpr std::uint16_t kGaugeX = 600, kGaugeY = 375;

} // namespace

void addSpeedPanels(varnel::test::SyntheticDisc& disc, Face& face) {
    const assets::ReleaseRow& row = disc.row();
    Page page(kPanelWidth, kPanelHeight);
    for (std::uint32_t y = 0; y < kPlateH; ++y)
        for (std::uint32_t x = 0; x < kPlateW; ++x) {
            const bool edge = x == 0 || y == 0 || x + 1 == kPlateW || y + 1 == kPlateH;
            page.texels[std::size_t{y} * kPanelWidth + x] = edge ? kPlateEdge : kPlateFill;
        }
    drawCells(face, page, "0123456789", kDigitsU, 0, kDigitW, kDigitH, 5, 26);
    drawWord(face, page, "KM/H", 0, kUnitV, kUnitW, kUnitH, 11);
    drawCells(face, page, "0123456789", 0, kGaugeV, kGaugeW, kGaugeH, 5, 14);
    std::vector<std::uint32_t> palette = coveragePalette();
    palette[kPlateFill] = 0x60402818u; // dark blue, a little more than half through
    palette[kPlateEdge] = 0x80C0C0C0u;

    const std::uint32_t block = row.hudSpriteOffset;
    const std::uint32_t paletteBlock = block + 128;
    hud::Bytes upload = emit::imageTransfer(block, 4, emit::kPSMT8, 0, 0, kPanelWidth, kPanelHeight, page.texels);
    const hud::Bytes colours = emit::paletteTransfer(paletteBlock, palette);
    upload.insert(upload.end(), colours.begin(), colours.end());
    // Both panel files write the same texture, so that a sprite's lit
    // picture is its unlit one.
    for (const std::uint32_t word : {0u, 1u, 30u, 31u, 32u, 33u})
        disc.setEntry(row.hudKindEntry3 + word, hud::hudChain(upload, word % 2 == 1));

    const std::uint64_t tex0 = emit::tex0(block, 4, emit::kPSMT8, 8, 7, paletteBlock);
    const auto put = [&](std::uint32_t sprite, std::uint16_t x, std::uint16_t y, std::uint16_t u, std::uint16_t v,
                         std::uint16_t w, std::uint16_t h) {
        disc.putBytes(row.hudSpriteTable + 24 * sprite, hud::textureRecord(tex0, {x, y, u, v, w, h}));
    };
    // Each kind's sprites A to A + 7 (A = 8 x kind): the plate (A, faint),
    // the clear cell for the gauge's marks and panel variants (A + 1 to
    // A + 5), the digits (A + 6) and the unit (A + 7).
    for (std::uint32_t kind = 0; kind <= 27; ++kind) {
        const std::uint32_t a = 8 * kind;
        put(a, kPlateX, kPlateY, 0, 0, kPlateW, kPlateH);
        for (std::uint32_t k = 1; k <= 5; ++k) put(a + k, kPlateX, kPlateY, kClearU, 0, kClearSide, kClearSide);
        put(a + 6, kDigitsX, kDigitsY, kDigitsU, 0, kDigitW, kDigitH);
        put(a + 7, kUnitX, kUnitY, 0, kUnitV, kUnitW, kUnitH);
    }
    put(kGaugeSprite, kGaugeX, kGaugeY, 0, kGaugeV, kGaugeW, kGaugeH);
}

} // namespace varnel::mkdisc
