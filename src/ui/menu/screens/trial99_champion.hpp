#pragma once
// The 99 trial's first page (`trial99_champion`, a sub-screen reached by
// name): the mode's champion and the table of the five best runs the career
// keeps, on two pages flipped with left and right.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

MenuResult trial99Champion(kit::Kit& kit, std::size_t row);
void trial99ChampionStep(kit::Kit& kit, std::size_t row);
void drawTrial99Champion(kit::Kit& kit);
// Milliseconds as hours, minutes, seconds and thousandths in the format given,
// and in the champion page's.
std::uint32_t formatHours(kit::Kit& kit, std::uint32_t format, std::int32_t milliseconds);
std::uint32_t formatLongTime(kit::Kit& kit, std::int32_t milliseconds);
// A run's speed: distance x 681 / time in the game's wrapping arithmetic; 0
// for a time of 0.
std::int32_t trialSpeed(std::int32_t distance, std::int32_t milliseconds);

} // namespace varnel::ui::menu::screens
