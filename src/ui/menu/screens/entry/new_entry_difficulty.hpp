#pragma once
// The new career's difficulty: three choices on a vertical carousel; decide
// makes the fresh career of that difficulty and goes on to the names,
// cancel goes back to the main menu.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>

namespace varnel::ui::menu::screens {

MenuResult newEntryDifficulty(kit::Kit& kit, std::size_t row);
// Input, phases and the ways out.
void difficultyStep(kit::Kit& kit);
// The carousel sliding between the old and the new choice, and the backdrop.
void drawDifficultyChoices(kit::Kit& kit);

} // namespace varnel::ui::menu::screens
