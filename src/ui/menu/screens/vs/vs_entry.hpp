#pragma once
// The two-player VS menu: one VS state a frame while the players fill it
// in, then the course data, the course card and the race chosen for mode 6;
// after the race it runs again or goes back to the main menu.

#include "ui/menu/kit/kit.hpp"
#include "ui/menu/screens/vs_pool.hpp"

#include <cstddef>

namespace varnel::ui::menu::screens {

MenuResult vsEntry(kit::Kit& kit, std::size_t row);
// The VS race words of the pool; a failed build (no executable tables, a
// car row past the table) breaks the contract with its reason.
VsRaceEntries requireVsRequest(kit::Kit& kit, const std::uint32_t* pool);

} // namespace varnel::ui::menu::screens
