#pragma once
// The composite drawings the screens share: the quit notice that closes a
// game and the board of lap times over the race's pause.
// Least version for the pause menu: the notice records only its frame, the
// board only steps its animator; the drawings themselves come with the car
// panels.

#include "ui/menu/kit/kit.hpp"

#include <cstdint>

namespace varnel::ui::menu::screens {

// One frame t of the quit notice in the picture block, its letters drawn
// through the letter value.
void drawQuitNotice(kit::Kit& kit, std::uint32_t site, std::int32_t t, std::int32_t letterValue, std::int32_t picture);
// One frame of the lap board, faded in by the animator's value.
void drawLapBoard(kit::Kit& kit, kit::Animator& animator);

} // namespace varnel::ui::menu::screens
