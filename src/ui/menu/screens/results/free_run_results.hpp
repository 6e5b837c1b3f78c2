#pragma once
// The free run's results (race mode 3): a fade to black, then the distance
// covered, added to the course's free-run entry of the career on every way
// out, with retry, back to the mode's menu, or the last question.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

MenuResult freeRunResults(kit::Kit& kit, std::size_t row);
void drawFreeRunBoard(kit::Kit& kit);

} // namespace varnel::ui::menu::screens
