#pragma once
// The time attack's rankings (`rankings`, a sub-screen reached by name): the
// records of the course under the course list's cursor on four pages (the
// two best times, the five best laps, the five best races, the best race
// with its lap times), cross-faded as the player flips them. The time
// attack's runner calls it every frame of its course list; it only draws,
// sets the prompt and notes the course shown in the career record.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

MenuResult rankings(kit::Kit& kit, std::size_t row);
// The arrows, rules and hint under the pages.
void drawRankingsFrame(kit::Kit& kit);
// factor x distance / time / 5280 in single precision in that order, with
// the speed factor k (0..5) of the executable; 0 for a time of 0.
float rankingSpeed(kit::Kit& kit, std::int32_t k, std::int32_t distance, std::int32_t milliseconds);
// The speed as a text in the game's speed format.
std::uint32_t formatSpeed(kit::Kit& kit, std::int32_t k, std::int32_t distance, std::int32_t milliseconds);

} // namespace varnel::ui::menu::screens
