#pragma once
// The race-mode runners: the top-level screens that lead the player through
// one race mode's pages and shared sub-screens (car choice, course card) to a
// chosen race, and after the race back into the mode or out of it; and the
// screen of an empty mode slot.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

MenuResult runnerDuel(kit::Kit& kit, std::size_t row);
MenuResult runnerTimeAttack(kit::Kit& kit, std::size_t row);
MenuResult runnerFreeRun(kit::Kit& kit, std::size_t row);
MenuResult runnerTrial99(kit::Kit& kit, std::size_t row);
MenuResult runnerEatIt(kit::Kit& kit, std::size_t row);
MenuResult modeSlotEmpty(kit::Kit& kit, std::size_t row);

// The answer for a sub-screen the registry does not hold: the runner's own
// screen is not ported past this state.
MenuResult runnerMissingRow(kit::Kit& kit);

// The time attack's first page: its type menu over `count` lines (1 to 3).
void timeAttackTypeMenu(kit::Kit& kit, std::int32_t count);
// The eat-it mode's first page and its drawing.
void eatItPageStep(kit::Kit& kit);
void drawEatItPage(kit::Kit& kit);

} // namespace varnel::ui::menu::screens
