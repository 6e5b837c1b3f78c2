#pragma once
// The results of a two-player race: the race fades out, the board shows
// which player won (or that the race was not finished) and the menu offers
// retry, back to the mode's menu, the replay (finished races only) and quit.
// It writes nothing into the career and saves nothing.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>

namespace varnel::ui::menu::screens {

MenuResult twoPlayerResults(kit::Kit& kit, std::size_t row);

} // namespace varnel::ui::menu::screens
