#pragma once
// The results after a race: the frame that runs the results screen of the
// race's mode between its two markers, and the same without them for a
// mode the caller gives (the pause, when a race is left from it).
//
// The results screens answer kind 0 while they run and kind 2 with an exit
// code when done: 2 race again, 3 the replay and then these results, 4 back
// to the menus, 5 back to the menus into the next grand-prix round. One that
// meets a state it does not handle answers kind 3 with group and screen
// 255, a reason and the state word.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

MenuResult resultsDispatch(kit::Kit& kit, std::size_t row);
// A mode outside 0..6 runs nothing and answers kind 0.
MenuResult resultsForMode(kit::Kit& kit, std::size_t row, std::uint32_t mode);
// The not-ported answer of a results screen: reason, and the state of work word 1.
MenuResult resultsNotPorted(const kit::Kit& kit, std::uint32_t reason);

} // namespace varnel::ui::menu::screens
