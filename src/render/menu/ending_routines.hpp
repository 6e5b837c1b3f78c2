#pragma once
// The ending's own drawing routines replayed on the menu layer: the fade to
// black, the title zoom, the backdrop, the rising sprites, the framed box,
// the scrolling band and the staff roll's dividing lines. Most of them draw
// ending cards: rectangles of the ending's picture pages named by a console
// texture word and a texel rectangle, found among the section's cards.
// Console positions arrive in sixteenths with the screen's offsets (x at
// 1728 x 16, y at 1936 x 16 on a 224-line field).

#include "render/menu/menu_layer.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace varnel::host {
struct EndingSection;
}

namespace varnel::render::menu {

// The card quad of texel words a and b of texture word `texture` over the
// screen rectangle (x0, y0)..(x1, y1): none, counted in `misses` when
// given, when no card holds both texel corners.
std::optional<HudQuad> endingCardQuad(const host::EndingSection& section, std::uint64_t texture, std::uint32_t a,
                                      std::uint32_t b, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                      std::int32_t y1, float grey, float alpha, std::uint64_t* misses);
// The quad cut to the band y 44..404; false when nothing is left.
bool clipToBand(HudQuad& quad);
// The dividing lines' eight layer x positions at weight s (4096 the widest).
std::array<float, 8> barPositions(std::int32_t s);

// One of the seven routines.
bool isEndingRoutine(std::int32_t routine);
// The routine's quads into the piece, its value set; false when the routine
// needs the ending section and the section is not loaded (nothing drawn).
// Texel rectangles no card holds add to `misses`.
bool endingRoutine(const ui::menu::kit::CallRecord& call, const host::EndingSection& section, LayerPiece& piece,
                   std::uint64_t& misses);

} // namespace varnel::render::menu
