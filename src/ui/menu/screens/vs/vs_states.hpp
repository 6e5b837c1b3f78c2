#pragma once
// The VS menu's fourteen states, one registry row each: the players' pages
// set up once, the top menu choosing the race kind or leaving, the player
// entry pages, and the starting and leaving states. `vs_entry` runs one a
// frame and reads its request in the result's second word: 0 stay, 1 change
// to the state in pool byte 9, 2 start the race, 3 leave.

#include "ui/menu/kit/kit.hpp"
#include "ui/menu/screens/vs/vs_pages.hpp"

#include <cstddef>

namespace varnel::ui::menu::screens {

// The handler of every VS state row; the row's extra word is the state.
MenuResult vsState(kit::Kit& kit, std::size_t row);
// The not-ported answer of the VS menu (group 2, screen 13) for the state.
MenuResult vsNotPorted(kit::Kit& kit, std::uint32_t state);
// A player's card flow (player number 1 or 2) over the load screen's record.
VsPageAnswer vsCardStep(kit::Kit& kit, std::int32_t player);

} // namespace varnel::ui::menu::screens
