#pragma once
// The results after a race: the results screen of each race mode.
// Least version for the pause menu: no mode's results screen is ported yet.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// Runs the results screen of the race mode without the frame's markers;
// modes 0..6 answer not ported (group and screen 255, the mode and the
// results state), any other mode nothing.
MenuResult resultsForMode(kit::Kit& kit, std::size_t row, std::uint32_t mode);

} // namespace varnel::ui::menu::screens
