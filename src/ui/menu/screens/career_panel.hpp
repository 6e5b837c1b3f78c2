#pragma once
// The career panel of the career's current car, which the status report and
// the garage play: its pictures asked for in two loading phases, then page 1
// with two voice lines and page 2 with a third and a fade to black; its end
// advances the caller's state. Also the look-up of the car's row and the
// music a screen wants.

#include "ui/menu/kit/kit.hpp"

#include <cstdint>

namespace varnel::ui::menu::screens {

// Value i (0..5) of the car row of the career's current car: the menu
// tables' row (record car & 31); 0 without menu tables or a career, or for
// another i.
std::uint32_t carRowValue(const kit::Kit& kit, std::int32_t i);
// Value i of car `car`'s row (car & 31); 0 without menu tables or for another i.
std::uint32_t carRowValueOf(const kit::Kit& kit, std::uint32_t car, std::int32_t i);

// One frame of the panel; the caller keeps the two loading phases' step words.
void careerPanelStep(kit::Kit& kit, std::uint32_t* subSteps);
// Command 0x300 of the panel's state for the menus' scene: {kind, frame, car,
// car row values 0 and 1, value, the colour set, the variant}.
void panelCommand(kit::Kit& kit, std::uint32_t site, std::int32_t kind, std::int32_t frame, std::int32_t value);
// Starts the music unless it is the one playing.
void ensureMusic(kit::Kit& kit, std::uint32_t querySite, std::uint32_t startSite, std::int32_t music);

} // namespace varnel::ui::menu::screens
