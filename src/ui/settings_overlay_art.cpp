#include "ui/settings_overlay_art.hpp"

namespace varnel::host {

core::Outcome<std::unique_ptr<OverlayArt>> loadOverlayAssets(const std::filesystem::path&, int, std::stop_token) {
    return core::Outcome<std::unique_ptr<OverlayArt>>::failure(
        "the settings menu's pictures: the menus' art is not read yet");
}

void paintSettingsPage(ui::menu::kit::CallTrace& trace, const SettingsMenuView& view, const OverlayPage&) {
    // The title and the selected row, until the page's layout lands.
    trace.calls.push_back(1);
    trace.calls.push_back(100 + view.page * 16 + view.cursor);
}

} // namespace varnel::host
