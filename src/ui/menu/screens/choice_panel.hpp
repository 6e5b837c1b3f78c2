#pragma once
// The common background of the race-mode pages and the results: the game's
// frame, scan lines, small and large course pictures cross-fading, a veil
// and, unless left out, the field of tiles. It changes no work word.

#include "ui/menu/kit/kit.hpp"

#include <cstdint>

namespace varnel::ui::menu::screens {

// a and c the course groups fading in (small and large picture), b and d
// those fading out; a negative group draws no picture; noTiles other than 0
// leaves the tiles out. Work word 7 is the fade's frame.
void drawChoicePanel(kit::Kit& kit, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                     std::int32_t noTiles);
// The panel of one course, nothing fading out and no tiles.
void drawBlankPanel(kit::Kit& kit, std::int32_t a);

} // namespace varnel::ui::menu::screens
