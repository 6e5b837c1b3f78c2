/*
 * Draws the 24 title plates as 8-bit texel pages and puts them on the synthetic disc. For each
 * plate, addTitlePlates has titlePlateTexels draw the band and the name's bar, then
 * titlePlateChain packs that page and its palette into one upload chain. The chains all target the
 * same texture and palette blocks, so the one sprite record built from titlePlateTex0 serves every
 * plate.
 */
#include "support/title_plates.hpp"

#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"

#include <algorithm>
#include <stdexcept>

namespace varnel::test::menu {
namespace {

namespace emit = varnel::test::gs;

constexpr const char* kPlateClassWords[5] = {"ONE", "TWO", "THREE", "FOUR", "FIVE"};
constexpr const char* kPlateModeWords[8] = {"HEAD TO HEAD", "AGAINST TIME", "SPECIAL RACE", "ENDURANCE",
                                            "OPEN ROAD",    "SURVIVAL",     "TWO PLAYERS",  "TWO PLAYERS: RETURN"};

// The plate's left and right edges on row y (a band slanting up to the right).
std::uint32_t plateLeftEdge(std::uint32_t y) { return (kTitlePlateHeight - 1 - y) / 2; }
// Both edges are inclusive. Row 0 runs from x 11 to 397 and row 23 from 0 to 386, so each row is
// 387 texels wide and just shifts left going down.
std::uint32_t plateRightEdge(std::uint32_t y) { return kTitlePlateWidth - 1 - y / 2; }

} // namespace

std::string titlePlateWord(std::uint32_t plate) {
    if (plate >= kTitlePlateCount) throw std::logic_error("no title plate " + std::to_string(plate));
    // Plate 7 gives 7 / 5 + 1 = 2 and 7 % 5 = 2, so "SERIES 2 - CLASS THREE". Plates 16 to 23
    // index the eight mode names from 0.
    if (plate < 16) return "SERIES " + std::to_string(plate / 5 + 1) + " - CLASS " + kPlateClassWords[plate % 5];
    return kPlateModeWords[plate - 16];
}

std::uint64_t titlePlateTex0() {
    // 512 x 32: 2^9 by 2^5 texels, a buffer of 8 x 64 texels.
    return emit::tex0(kTitlePlateBlock, kTitlePlatePageWidth / 64, emit::kPSMT8, 9, 5, kTitlePlatePalette);
}

bool onTitlePlateBody(std::uint32_t x, std::uint32_t y) {
    // The rim is rows 0 and 23; the slanted ends count as body.
    return y >= 1 && y + 1 < kTitlePlateHeight && x >= plateLeftEdge(y) && x <= plateRightEdge(y);
}

std::vector<std::uint32_t> titlePlateTexels(std::uint32_t plate) {
    std::vector<std::uint32_t> texels(std::size_t{kTitlePlatePageWidth} * kTitlePlatePageHeight, 0);
    for (std::uint32_t y = 0; y < kTitlePlateHeight; ++y)
        for (std::uint32_t x = plateLeftEdge(y); x <= plateRightEdge(y); ++x)
            texels[std::size_t{y} * kTitlePlatePageWidth + x] = onTitlePlateBody(x, y) ? kTitlePlateBody : 96;
    // The name's bar, 12 texels a letter, centred in the name's box.
    const std::uint32_t w =
        std::min<std::uint32_t>(kTitlePlateWordWidth, 12 * static_cast<std::uint32_t>(titlePlateWord(plate).size()));
    // "SERIES 1 - CLASS ONE" has 20 letters, so w = 240 and x0 = 24 + (350 - 240) / 2 = 79.
    const std::uint32_t x0 = kTitlePlateWordX + (kTitlePlateWordWidth - w) / 2;
    for (std::uint32_t y = 7; y < 17; ++y)
        for (std::uint32_t x = x0; x < x0 + w; ++x) texels[std::size_t{y} * kTitlePlatePageWidth + x] = 255;
    return texels;
}

Bytes titlePlateChain(const std::vector<std::uint32_t>& texels) {
    if (texels.size() != std::size_t{kTitlePlatePageWidth} * kTitlePlatePageHeight)
        throw std::logic_error("a title plate's page is 512 x 32 texels");
    Bytes out = emit::imageTransfer(kTitlePlateBlock, kTitlePlatePageWidth / 64, emit::kPSMT8, 0, 0,
                                    kTitlePlatePageWidth, kTitlePlatePageHeight, texels);
    // 0 clear; 1 the plate's deep blue, nearly opaque; up to 255 white.
    std::vector<std::uint32_t> palette(256, 0);
    // Starts at 1 so that entry 0 keeps alpha 0. Red sits in the low byte: value 1 is (0x1C, 0x38,
    // 0x60) with alpha 0x70, and value 255 reaches t / 254 = 1, which is white with alpha 0x80.
    for (std::uint32_t v = 1; v < 256; ++v) {
        const std::uint32_t t = v - 1; // 0 to 254
        const auto towardsWhite = [&](std::uint32_t c) { return c + (255 - c) * t / 254; };
        const std::uint32_t alpha = 0x70 + (0x80 - 0x70) * t / 254;
        palette[v] = alpha << 24 | towardsWhite(0x60) << 16 | towardsWhite(0x38) << 8 | towardsWhite(0x1C);
    }
    const Bytes transfer = emit::paletteTransfer(kTitlePlatePalette, palette);
    out.insert(out.end(), transfer.begin(), transfer.end());
    return hud::hudChain(out);
}

void addTitlePlates(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    // The loop below fills one entry per plate, so a differing count would miss entries or write
    // past the row's own.
    if (row.titlePlateCount != kTitlePlateCount) throw std::logic_error("the release row has another plate count");
    disc.putBytes(row.hudSpriteTable + 24 * row.raceSideBoxRow,
                  hud::textureRecord(titlePlateTex0(), {0, 0, 0, 0, static_cast<std::uint16_t>(kTitlePlateWidth),
                                                        static_cast<std::uint16_t>(kTitlePlateHeight)}));
    for (std::uint32_t k = 0; k < kTitlePlateCount; ++k)
        disc.setEntry(row.titlePlateFirstEntry + k, titlePlateChain(titlePlateTexels(k)));
}

} // namespace varnel::test::menu
