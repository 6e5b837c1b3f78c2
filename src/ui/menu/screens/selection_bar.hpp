#pragma once
// The animated bar behind the chosen line of the garage's and the factory's
// menus: two rules growing from the left and a light bar with its shadow
// sliding in from the right, over the frames since the last cursor move.

#include "ui/menu/kit/kit.hpp"

#include <cstdint>

namespace varnel::ui::menu::screens {

// The bar at y behind a line `width` wide; work word 8 is its time.
void drawSelectionBar(kit::Kit& kit, std::int32_t y, std::int32_t width);

} // namespace varnel::ui::menu::screens
