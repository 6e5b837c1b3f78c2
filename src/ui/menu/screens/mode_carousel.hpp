#pragma once
// The hub of a loaded career (`mode_carousel`: race modes, factory, garage,
// records, memory card, options, back) and the race mode list it opens
// (`race_mode_list`: the modes the career has opened, then back), which
// leads into the race-mode runners.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>

namespace varnel::ui::menu::screens {

MenuResult modeCarousel(kit::Kit& kit, std::size_t row);
MenuResult raceModeList(kit::Kit& kit, std::size_t row);

} // namespace varnel::ui::menu::screens
