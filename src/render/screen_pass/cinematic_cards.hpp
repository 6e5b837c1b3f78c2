#pragma once
// The cinematic's 2D elements of a shot: the cards its run paints
// (pictures, fades, flashes, strips of triangles, also primitives that
// sample the picture drawn so far) as a screen draw list, and the character
// screen's two HUD layers: the letterbox bars, the banner and the glints;
// and the lit cells.

#include "core/outcome.hpp"
#include "render/frame/hud_layer.hpp"
#include "render/screen_pass/screen_pass.hpp"
#include "render/targets/picture_resolve.hpp"
#include "render/targets/picture_upload.hpp"
#include "ui/cinematic_run/cinematic_run.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::render {

// The cinematic's picture table: the banner's picture and the pictures by
// slot, each a picture reference of the layer that draws it or -1. Least
// version: the cinematic's renderer fills it.
struct CinematicPictureTable {
    std::int32_t banner = -1;
    std::vector<std::int32_t> slots;
};

struct CinematicGlint {
    float x = 0.0f, y = 0.0f; // the centre
    float w = 0.0f, h = 0.0f; // the half size
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    std::uint16_t slot = 0;
};

struct CinematicCellGroup {
    std::uint8_t alpha = 0, r = 0, g = 0, b = 0;
    std::array<std::array<float, 4>, 128> cells{}; // x0, y0, x1, y1
};

// What the character screen's layers draw: the title banner, the glints and
// the particle cells of one cinematic frame, copied from the frame by the
// cinematic's scene before each picture.
struct CharacterScreenRecords {
    std::uint8_t barsShown = 0;
    std::uint8_t bannerLevel = 0; // 128 opaque, 0 no banner
    std::vector<CinematicCellGroup> cellGroups;
    std::uint16_t cellSlot = 0;
    std::vector<CinematicGlint> glints;
};

// A card vertex as a corner, on a picture of width x height with colour
// bytes over `divisor`; alpha a / 128 unless the blend code is 0 (then 1).
ScreenCorner cardPrimitiveCorner(const ui::CinematicVertex& vertex, float width, float height, float divisor,
                                 std::uint8_t blendCode);
// The frame's card primitives in order: a sprite from its first two
// vertices, a strip two triangles at a time as its vertices' draws bytes
// say; blend 1 adds, 2 subtracts, any other value draws over. Top line 46,
// bottom line 408. Failures: "card primitive I names picture P of N", "card
// primitive I is a sprite of N vertices".
core::Outcome<ScreenDrawList> buildCardPrimitives(const ui::CinematicFrame& frame, std::span<const RgbaView> pictures);
// The same into a kept list, which keeps its storage.
core::Outcome<core::Done> buildCardPrimitives(ScreenDrawList& list, const ui::CinematicFrame& frame,
                                              std::span<const RgbaView> pictures);

// The layer's width for an output aspect: 480 x aspect within 640 to 3200.
float characterLayerWidth(float aspect);
HudLayer buildCharacterScreen(const CharacterScreenRecords& records, float aspect, const CinematicPictureTable& table,
                              const PicturePlacement& placement);
HudLayer buildCharacterOverlay(const CharacterScreenRecords& records, float aspect, const CinematicPictureTable& table,
                               const PicturePlacement& placement);
// The same into a kept layer, which keeps its storage.
void buildCharacterScreen(HudLayer& layer, const CharacterScreenRecords& records, float aspect,
                          const CinematicPictureTable& table, const PicturePlacement& placement);
void buildCharacterOverlay(HudLayer& layer, const CharacterScreenRecords& records, float aspect,
                           const CinematicPictureTable& table, const PicturePlacement& placement);
void addCinematicBanner(HudLayer& layer, const CharacterScreenRecords& records, const CinematicPictureTable& table);
void addCinematicGrid(HudLayer& layer, const CharacterScreenRecords& records, const CinematicPictureTable& table);
// Moves quads from `first` on, and every triangle, by the placement.
void placeCharacterLayer(HudLayer& layer, const PicturePlacement& placement, std::size_t first);

} // namespace varnel::render
