#include "ui/settings_overlay_art.hpp"

namespace varnel::host {

void paintSettingsPage(ui::menu::kit::CallTrace& trace, const SettingsMenuView& view, const OverlayPage&) {
    // The title and the selected row, until the page's layout lands.
    ui::menu::kit::CallRecord title;
    title.kind = 1;
    trace.calls.push_back(title);
    ui::menu::kit::CallRecord row;
    row.kind = 1;
    row.site = static_cast<std::uint32_t>(100 + view.page * 16 + view.cursor);
    trace.calls.push_back(row);
}

} // namespace varnel::host
