#pragma once
// What the settings overlay's pictures paint and hand on, as far as the
// settings menu has them so far: its open flag, revision and view, and the
// page painter over the overlay's art (flow/overlay_assets.hpp; the call
// trace a page is painted into and the menus' art set are the flow's menus
// pieces). Least versions: the settings menu fills them in when it lands.

#include "flow/menu_steps.hpp"
#include "flow/overlay_assets.hpp"

#include <cstdint>

namespace varnel::host {

// What the settings page shows.
struct SettingsMenuView {
    std::uint32_t page = 0;
    std::uint32_t cursor = 0;
};

// The settings menu's model, the parts the overlay reads: whether it is
// shown, the revision raised on every change the page shows, and its view.
class SettingsMenu {
public:
    bool open = false;
    std::uint64_t revision = 0;
    SettingsMenuView view;
};

// Paints the settings page into the trace (a fresh painter over an emptied
// trace each time).
void paintSettingsPage(ui::menu::kit::CallTrace& trace, const SettingsMenuView& view, const OverlayPage& page);

} // namespace varnel::host
