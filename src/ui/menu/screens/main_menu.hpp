#pragma once
// The main menu (registry row 0): five entries, the scrolling text column,
// the title bar, the slideshow and the scanlines; it leads to the new entry,
// the status report, the VS menu, the load screen and the options menu.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>

namespace varnel::ui::menu {

MenuResult mainMenu(kit::Kit& kit, std::size_t row);

} // namespace varnel::ui::menu
