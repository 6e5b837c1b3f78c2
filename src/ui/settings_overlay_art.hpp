#pragma once
// What the settings overlay's pictures read, paint and hand on, as far as
// the menus have them so far: the settings menu's open flag, revision and
// view, and the overlay's art with its loader and page painter (the call
// trace a page is painted into and the menus' art set are the flow's menus
// pieces). Least versions: the menus fill them in when they land (the loader
// fails with its text until then).

#include "assets/gs/picture.hpp"
#include "core/outcome.hpp"
#include "flow/menu_steps.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <vector>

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

// The overlay's fonts and button pictures for the page painter.
struct OverlayPage {};

// The settings menu's pictures as read from the disc: the sheet pictures
// the recorder uploads, the art set for its layer and the page's resources.
struct OverlayArt {
    std::vector<assets::RgbaSheet> sheets;
    std::unique_ptr<MenuArtSet> artSet;
    OverlayPage page;
};

// Reads the settings menu's pictures (a background task's body). Until the
// menus' readers land it fails with "the settings menu's pictures: the
// menus' art is not read yet".
core::Outcome<std::unique_ptr<OverlayArt>> loadOverlayAssets(const std::filesystem::path& disc, int readerThreads,
                                                             std::stop_token stop);

// Paints the settings page into the trace (a fresh painter over an emptied
// trace each time).
void paintSettingsPage(ui::menu::kit::CallTrace& trace, const SettingsMenuView& view, const OverlayPage& page);

} // namespace varnel::host
