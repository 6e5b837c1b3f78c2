#pragma once
// The grand prix's runner: the class and round choice, the car choice, then
// the course card of each round in turn, each ending in a race choice, and at
// the championship's end the way out of the menus or back into them.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>

namespace varnel::ui::menu::screens {

MenuResult runnerGrandPrix(kit::Kit& kit, std::size_t row);

} // namespace varnel::ui::menu::screens
