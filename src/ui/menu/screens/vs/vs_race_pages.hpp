#pragma once
// The VS menu's course page (the course code of either set and its variant)
// and its race options page (laps or level, and the two-way option), both
// on player 1's pad. Each answers 1 when it asks for the state in byte 9.

#include "ui/menu/kit/kit.hpp"
#include "ui/menu/screens/vs/vs_pages.hpp"

#include <cstdint>

namespace varnel::ui::menu::screens {

std::int32_t vsCoursePage(kit::Kit& kit, VsBytes pool);
std::int32_t vsRaceOptionsPage(kit::Kit& kit, VsBytes pool);

} // namespace varnel::ui::menu::screens
