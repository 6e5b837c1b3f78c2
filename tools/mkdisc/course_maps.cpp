#include "course_maps.hpp"

#include "support/gs_emit.hpp"
#include "support/menu_builders.hpp"

#include <cmath>
#include <numbers>
#include <vector>

namespace varnel::mkdisc {
namespace {

namespace emit = varnel::test::gs;
namespace hud = varnel::test::hud;

// Every course group of the synthetic disc races the same ring: 160 nodes,
// half a unit of radius a node (80 units), the start line at node 0 on +x,
// the road 8 units either side of the nodes. The race's world, where the
// markers' cars are, has 16 of its units to a unit of the course pack.
constexpr double kWorldUnits = 16.0;
constexpr double kRingRadius = 80.0 * kWorldUnits;
constexpr double kRoadHalfWidth = 8.0 * kWorldUnits;

// The map: a 96 x 80 picture in the corner of a 128 x 128 texture at the
// course map's block, its palette after the texels. The world's origin lies
// at the picture's middle, 40 world units a texel (the ring 32 texels
// round it), +z up.
constexpr std::uint32_t kMapWidth = 96, kMapHeight = 80;
constexpr double kUnitsPerTexel = 2.5 * kWorldUnits;
constexpr double kMiddleX = kMapWidth / 2.0, kMiddleY = kMapHeight / 2.0;
// Sprite 237 draws the picture's corner at (x offset + 1, y offset + 1).
constexpr std::int16_t kMapOffsetX = 7, kMapOffsetY = 5;
constexpr std::uint32_t kMapSprite = 237;

enum MapColour : std::uint32_t { kClear, kPlate, kEdge, kRoad, kStart };

std::uint32_t mapBlock() { return assets::kReleaseTable[0].hudSpriteOffset3; }
std::uint32_t mapPaletteBlock() { return mapBlock() + 64; }
std::uint64_t mapTex0() { return emit::tex0(mapBlock(), 2, emit::kPSMT8, 7, 7, mapPaletteBlock()); }

std::vector<std::uint32_t> mapTexels() {
    std::vector<std::uint32_t> texels(std::size_t{kMapWidth} * kMapHeight, kPlate);
    for (std::uint32_t y = 0; y < kMapHeight; ++y)
        for (std::uint32_t x = 0; x < kMapWidth; ++x) {
            std::uint32_t& t = texels[std::size_t{y} * kMapWidth + x];
            if (x == 0 || y == 0 || x + 1 == kMapWidth || y + 1 == kMapHeight) t = kEdge;
            // The road: the texels whose middle lies within the road's width
            // of the ring, in world units.
            const double wx = (x + 0.5 - kMiddleX) * kUnitsPerTexel, wz = (kMiddleY - (y + 0.5)) * kUnitsPerTexel;
            const double off = std::hypot(wx, wz) - kRingRadius;
            if (std::abs(off) <= kRoadHalfWidth) {
                // The start line across the road at node 0 (+x), two texels thick.
                t = wx > 0.0 && std::abs(wz) < kUnitsPerTexel ? kStart : kRoad;
            }
        }
    return texels;
}

std::vector<std::uint32_t> mapPalette() {
    std::vector<std::uint32_t> palette(256, 0);
    palette[kPlate] = 0x50402818u; // a dark blue plate, a little more than half through
    palette[kEdge] = 0x80C0C0C0u;
    palette[kRoad] = 0x80A0A0A0u; // grey, so that the white and red markers show on it
    palette[kStart] = 0x80FFFFFFu;
    return palette;
}

} // namespace

hud::Bytes courseMapChain(std::uint32_t /*course*/) {
    hud::Bytes chain = emit::imageTransfer(mapBlock(), 2, emit::kPSMT8, 0, 0, kMapWidth, kMapHeight, mapTexels());
    const hud::Bytes palette = emit::paletteTransfer(mapPaletteBlock(), mapPalette());
    chain.insert(chain.end(), palette.begin(), palette.end());
    return hud::hudChain(chain);
}

void addCourseMaps(varnel::test::SyntheticDisc& disc) {
    namespace menu = varnel::test::menu;
    const assets::ReleaseRow& row = disc.row();
    const bool menus = disc.archiveRow(row.menuChainEntry).storedSize != 0;
    // Maps 0 to 6 (the course groups'), each with the menus' course picture
    // in section 1; map 7 is the menus' sprite variant set, whose section 0
    // their lettering writes with this chain.
    for (std::uint32_t c = 0; c + 1 < row.hudCourseMapCount; ++c) {
        hud::Bytes second =
            menus && c < row.coursePictureCount ? menu::wholeChain(menu::coursePicture(c)) : hud::Bytes(16, 0);
        disc.setEntry(row.hudCourseMapEntry + c, hud::pack({courseMapChain(c), std::move(second)}));
    }
    if (!menus) disc.setEntry(row.hudCourseMapEntry + 7, hud::pack({courseMapChain(7), hud::Bytes(16, 0)}));
    disc.putBytes(
        row.hudSpriteTable + 24 * kMapSprite,
        hud::textureRecord(mapTex0(), {static_cast<std::uint16_t>(kMapOffsetX), static_cast<std::uint16_t>(kMapOffsetY),
                                       0, 0, kMapWidth, kMapHeight}));
    // The markers: the world's origin on the screen where the picture's
    // middle is drawn, at the picture's scale.
    for (std::uint32_t m = 0; m < row.mapMarkerCount; ++m) {
        disc.put32(row.mapMarkerTable + 12 * m, static_cast<std::uint32_t>(kMapOffsetX + 1 + kMiddleX));
        disc.put32(row.mapMarkerTable + 12 * m + 4, static_cast<std::uint32_t>(kMapOffsetY + 1 + kMiddleY));
        disc.putFloat(row.mapMarkerTable + 12 * m + 8, static_cast<float>(kUnitsPerTexel));
    }
}

} // namespace varnel::mkdisc
