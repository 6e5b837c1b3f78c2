#pragma once
// The settings page: the settings menu's view written as the menus' draw
// records into a call trace, laid out in the menus' 640 x 448 space with the
// overlay's fonts and button pictures, for the menu layer to draw over the
// game. Equal views give equal traces.

#include "config/settings_menu_model.hpp"
#include "flow/overlay_assets.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <utility>

namespace varnel::host {

// The sites the page's records stand at, where a ported menu records the
// game's call site.
namespace settings_page_site {
inline constexpr std::uint32_t text = 0x7E000001;
inline constexpr std::uint32_t picture = 0x7E000003;
inline constexpr std::uint32_t rectangle = 0x7E000004;
inline constexpr std::uint32_t line = 0x7E000005;
inline constexpr std::uint32_t captionGlyph = 0x7E000006;
} // namespace settings_page_site

// The painting's context: the trace, the layer stamped on every record and
// the records' sequence numbers by kind and site.
struct SettingsPagePainter {
    explicit SettingsPagePainter(ui::menu::kit::CallTrace& trace) : trace(trace) {}
    ui::menu::kit::CallTrace& trace;
    std::uint8_t layer = 0;
    std::map<std::pair<std::uint8_t, std::uint32_t>, std::uint16_t> sequences;
};

// Writes the page; the painter is fresh and its trace empty.
void paintSettingsPage(SettingsPagePainter& painter, const SettingsMenuView& view, const OverlayPage& page);

// The width of a text in a font's width row: bytes 32 to 127 add their
// width, others nothing.
std::int32_t pageTextWidth(std::span<const std::uint8_t, 96> widths, std::string_view text);

} // namespace varnel::host
