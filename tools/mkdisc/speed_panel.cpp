#include "speed_panel.hpp"

#include "assets/hud/hud_kinds.hpp"

#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace varnel::mkdisc {
namespace {

namespace emit = varnel::test::gs;
namespace hud = varnel::test::hud;

// The panel texture: 256 x 128 at the panels' block, its palette after it.
// A plate of 112 x 44 at its corner, the speed's digits in two rows of
// five 20 x 28 cells beside it, "KM/H" under the plate, a clear cell, and
// under them the two-player gauge's digits, two rows of five 12 x 16, and
// the needle's dial beside them: the upper half of a disc with a mark
// every 30 degrees.
constexpr std::uint32_t kPanelWidth = 256, kPanelHeight = 128;
constexpr std::uint16_t kPlateW = 112, kPlateH = 44;
constexpr std::uint16_t kDigitsU = 112, kDigitW = 20, kDigitH = 28;
constexpr std::uint16_t kUnitV = 48, kUnitW = 40, kUnitH = 12;
constexpr std::uint16_t kClearU = 216, kClearSide = 8;
constexpr std::uint16_t kGaugeV = 64, kGaugeW = 12, kGaugeH = 16;
constexpr std::uint32_t kGaugeSprite = 224;
constexpr std::uint16_t kDialU = 64, kDialV = 64, kDialW = 72, kDialH = 40;
constexpr double kDialMiddleX = 36.0, kDialMiddleY = 38.0, kDialRadius = 34.0;
constexpr std::uint32_t kPlateFill = 1, kPlateEdge = 2;

// On the 640-wide screen (the layout's right anchor): the plate in the
// bottom right corner, the three digits and the unit on it.
constexpr std::uint16_t kPlateX = 519, kPlateY = 391;
constexpr std::uint16_t kDigitsX = 530, kDigitsY = 398;
constexpr std::uint16_t kUnitX = 591, kUnitY = 413;
// The two-player gauge's five digits, lowest first leftwards from x 600,
// stand over each player's plate.
constexpr std::uint16_t kGaugeX = 600, kGaugeY = 375;
// The needle turns about the dial's middle, over the plate.
constexpr float kHubX = 584.0f, kHubY = 376.0f;
constexpr auto kDialX = static_cast<std::uint16_t>(kHubX - kDialMiddleX - 1.0);
constexpr auto kDialY = static_cast<std::uint16_t>(kHubY - kDialMiddleY - 1.0);

// The needle: a thin point 30 long to the left of the hub and a short tail,
// in a light grey of the colour table (200, 216 lit), turned from the left
// through the top to the right as the gauge value (the engine's rpm times
// the car sheets' 0.001: 1 at idle, 8 at the limit) runs from 0 to 8.
constexpr std::uint16_t kNeedleColour = 200;
constexpr std::uint16_t kLowValue = 0, kKneeValue = 8;
constexpr float kRadiansPerValue = 3.0f / 8.0f;

void drawDial(Page& page) {
    for (std::uint32_t j = 0; j < kDialH; ++j)
        for (std::uint32_t i = 0; i < kDialW; ++i) {
            const double dx = i + 0.5 - kDialMiddleX, dy = j + 0.5 - kDialMiddleY;
            const double d = std::hypot(dx, dy);
            if (d > kDialRadius) continue;
            std::uint32_t v = d > kDialRadius - 1.5 ? 2 : 1;
            // The marks: from 0 (left) to 180 degrees (right) through the top.
            const double angle = std::atan2(-dy, -dx) * 180.0 / std::numbers::pi;
            const double nearest = std::round(angle / 30.0) * 30.0;
            if (d > kDialRadius - 7.0 && std::abs(angle - nearest) * d * std::numbers::pi / 180.0 < 1.0) v = 255;
            page.texels[std::size_t{kDialV + j} * page.width + kDialU + i] = v;
        }
}

void putNeedles(varnel::test::SyntheticDisc& disc) {
    namespace hud = varnel::test::hud;
    const assets::ReleaseRow& row = disc.row();
    const std::uint16_t c = kNeedleColour;
    const hud::Bytes mesh =
        hud::stripMesh({{{0, -2, 0, c}, {0, 2, 0, c}, {-30, 0, 0, c}}, {{0, -2, 0, c}, {0, 2, 0, c}, {6, 0, 0, c}}});
    const std::uint32_t slope = std::bit_cast<std::uint32_t>(kRadiansPerValue);
    for (std::uint32_t n = 0; n < 3; ++n)
        disc.setEntry(row.hudKindEntry + n, hud::needleFile(kLowValue, kKneeValue, {slope, slope, slope}, mesh));
    // Only the needle kinds' rows: the others are never read as hubs, and
    // the menus read their bytes as letter advances (row 19's first word is
    // the advance of a letter text's end, which centres the hub pages'
    // headings).
    for (std::uint32_t k = 0; k < 27; ++k) {
        if (assets::hudKindClass(static_cast<std::int32_t>(k)) != 0) continue;
        disc.putFloat(row.hudNeedleTable + 16 * k, kHubX);
        disc.putFloat(row.hudNeedleTable + 16 * k + 4, kHubY);
        disc.putFloat(row.hudNeedleTable + 16 * k + 8, 16.0f);
    }
}

// The tachometer kinds' sweep gauge (sprites 225 to 236, one for each row of
// the kinds' sweep table), drawn additively over the dial from the
// tachometer file's own texture: a band of twelve segments round the dial's
// upper half, from the left through the top to the right. A texel shows
// while its alpha is at most the gauge's sweep position, so the alpha rises
// along the band from 0 to 128; the segments run from green to red. Under
// them a faint track of alpha 0, shown at every position.
constexpr std::uint32_t kSweepTrack = 1, kSweepFirst = 2;
constexpr std::uint32_t kFirstSweepSprite = 225, kSweepSprites = 12, kSweepSegments = 12;
constexpr double kSweepInner = 24.0, kSweepOuter = 31.0;

void addSweepGauges(varnel::test::SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    Page page(kPanelWidth, kPanelHeight);
    for (std::uint32_t j = 0; j < kDialH; ++j)
        for (std::uint32_t i = 0; i < kDialW; ++i) {
            const double dx = i + 0.5 - kDialMiddleX, dy = j + 0.5 - kDialMiddleY;
            const double d = std::hypot(dx, dy);
            if (d < kSweepInner || d > kSweepOuter || dy > 0.0) continue;
            const double angle = std::atan2(-dy, -dx) * 180.0 / std::numbers::pi; // 0 left, 90 top, 180 right
            const double segment = 180.0 / kSweepSegments;
            const double within = std::fmod(angle, segment);
            std::uint32_t v = kSweepTrack;
            if (within > 1.5 && within < segment - 1.5) {
                const auto alpha =
                    static_cast<std::uint32_t>(std::lround(std::clamp(angle, 0.0, 180.0) / 180.0 * 128.0));
                v = kSweepFirst + alpha;
            }
            page.texels[std::size_t{kDialV + j} * kPanelWidth + kDialU + i] = v;
        }
    std::vector<std::uint32_t> palette(256, 0);
    palette[kSweepTrack] = 0x00101010u;
    for (std::uint32_t a = 0; a <= 128; ++a) {
        const std::uint32_t red = 0x10 + a * 0x70 / 128, green = 0x70 - a * 0x60 / 128;
        palette[kSweepFirst + a] = a << 24 | 0x08u << 16 | green << 8 | red;
    }
    const std::uint32_t block = row.hudSpriteOffset;
    const std::uint32_t paletteBlock = block + 128;
    hud::Bytes upload = emit::imageTransfer(block, 4, emit::kPSMT8, 0, 0, kPanelWidth, kPanelHeight, page.texels);
    const hud::Bytes colours = emit::paletteTransfer(paletteBlock, palette);
    upload.insert(upload.end(), colours.begin(), colours.end());
    // The tachometer files every tachometer kind names (words 0, 7 and 8).
    for (const std::uint32_t word : {0u, 7u, 8u}) disc.setEntry(row.hudKindEntry2 + word, hud::hudChain(upload));
    const std::uint64_t tex0 = emit::tex0(block, 4, emit::kPSMT8, 8, 7, paletteBlock);
    for (std::uint32_t k = 0; k < kSweepSprites; ++k)
        disc.putBytes(row.hudSpriteTable + 24 * (kFirstSweepSprite + k),
                      hud::textureRecord(tex0, {kDialX, kDialY, kDialU, kDialV, kDialW, kDialH}));
}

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
    drawDial(page);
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
    // the dial (A + 2), the clear cell for the gauge's marks and panel
    // variants (A + 1, A + 3 to A + 5), the digits (A + 6) and the unit
    // (A + 7).
    for (std::uint32_t kind = 0; kind <= 27; ++kind) {
        const std::uint32_t a = 8 * kind;
        put(a, kPlateX, kPlateY, 0, 0, kPlateW, kPlateH);
        put(a + 2, kDialX, kDialY, kDialU, kDialV, kDialW, kDialH);
        for (const std::uint32_t k : {1u, 3u, 4u, 5u}) put(a + k, kPlateX, kPlateY, kClearU, 0, kClearSide, kClearSide);
        put(a + 6, kDigitsX, kDigitsY, kDigitsU, 0, kDigitW, kDigitH);
        put(a + 7, kUnitX, kUnitY, 0, kUnitV, kUnitW, kUnitH);
    }
    put(kGaugeSprite, kGaugeX, kGaugeY, 0, kGaugeV, kGaugeW, kGaugeH);
    putNeedles(disc);
    addSweepGauges(disc);
}

} // namespace varnel::mkdisc
