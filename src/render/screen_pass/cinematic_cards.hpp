#pragma once
// The cinematic's 2D elements of a shot: its cards (pictures, fades,
// flashes, strips of triangles, also primitives that sample the picture
// drawn so far) as a screen draw list, and the character screen's two HUD
// layers: the letterbox bars, the banner and the glints; and the lit cells.

#include "core/outcome.hpp"
#include "render/frame/hud_layer.hpp"
#include "render/frame/screen_frames.hpp"
#include "render/screen_pass/screen_pass.hpp"
#include "render/targets/picture_resolve.hpp"
#include "render/targets/picture_upload.hpp"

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

// A card vertex as a corner, on a picture of width x height with colour
// bytes over `divisor`; alpha a / 128 unless the blend code is 0 (then 1).
ScreenCorner cardPrimitiveCorner(const view::CardVertex& vertex, float width, float height, float divisor,
                                 std::uint8_t blendCode);
// Top line 46, bottom line 408. Failures: "card primitive I names picture P
// of N", "card primitive I is a sprite of N vertices".
core::Outcome<ScreenDrawList> buildCardPrimitives(const view::CinematicFrame& frame,
                                                  std::span<const RgbaView> pictures);

// The layer's width for an output aspect: 480 x aspect within 640 to 3200.
float characterLayerWidth(float aspect);
HudLayer buildCharacterScreen(const view::CinematicFrame& frame, float aspect, const CinematicPictureTable& table,
                              const PicturePlacement& placement);
HudLayer buildCharacterOverlay(const view::CinematicFrame& frame, float aspect, const CinematicPictureTable& table,
                               const PicturePlacement& placement);
void addCinematicBanner(HudLayer& layer, const view::CinematicFrame& frame, const CinematicPictureTable& table);
void addCinematicGrid(HudLayer& layer, const view::CinematicFrame& frame, const CinematicPictureTable& table);
// Moves quads from `first` on, and every triangle, by the placement.
void placeCharacterLayer(HudLayer& layer, const PicturePlacement& placement, std::size_t first);

} // namespace varnel::render
