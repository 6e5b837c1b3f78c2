/*
 * Gathers the texts the settings menu starts with, one for each menu row, and the list of settings
 * the command line has decided. Both are keyed by the "section.key" text that keyOf builds, so a
 * row and its override meet under the same string. The file counts as a whole: it supplies values
 * only when it reads, parses and applies without a complaint, and otherwise the rows fall back to
 * the defaults of the settings table.
 */
#include "host/settings_menu_state.hpp"

#include "config/ini_text.hpp"
#include "config/settings_file.hpp"
#include "config/settings_menu_model.hpp"
#include "config/settings_table.hpp"
#include "core/files.hpp"

#include <algorithm>

namespace varnel::host {

namespace {

std::string keyOf(std::string_view section, std::string_view key) {
    return std::string(section) + "." + std::string(key);
}

// The settings each command-line override decides.
std::vector<std::string> overriddenSettings(const SettingOverrides& o) {
    // A window size on the command line decides two settings, the size and fullscreen, so
    // o.windowSize alone yields both keys. Either anti-aliasing override yields the one
    // anti-aliasing key. The texts must equal the table's "section.key" exactly, since a key that
    // matches no table row is never listed.
    const std::pair<bool, const char*> decided[] = {
        {o.threads, "performance.threads"},
        {o.windowSize || o.fullscreen, "display.fullscreen"},
        {o.windowSize, "display.window_size"},
        {o.rate, "display.rate"},
        {o.vrr, "display.vrr"},
        {o.adapter, "display.adapter"},
        {o.frameLatency, "display.frame_latency"},
        {o.drawDistance, "display.draw_distance"},
        {o.extraChaseCamera, "display.extra_chase_camera"},
        {o.textureFiltering, "graphics.texture_filtering"},
        {o.textureCompression, "graphics.texture_compression"},
        {o.rayShadows, "graphics.ray_shadows"},
        {o.rayReflections, "graphics.ray_reflections"},
        {o.rtLighting, "graphics.lighting"},
        {o.antiAliasingKind || o.antiAliasing, "graphics.anti_aliasing"},
        {o.sound, "sound.sound"},
        {o.rumble, "controls.rumble"},
        {o.padLayout, "controls.pad_layout"},
    };
    std::vector<std::string> keys;
    // In the settings table's order.
    for (const SettingRow& row : settingsTable()) {
        const std::string key = keyOf(row.section, row.key);
        const bool set = std::any_of(std::begin(decided), std::end(decided),
                                     [&](const auto& d) { return d.first && key == d.second; });
        if (set) keys.push_back(key);
    }
    return keys;
}

} // namespace

SettingsMenuState loadSettingsMenuState(const std::filesystem::path& settingsFile, bool settingsShown,
                                        const SettingOverrides& overrides) {
    SettingsMenuState state;
    state.present = true;
    // A path that has no narrow text is kept as an empty string.
    state.settingsFile = core::narrowPathText(settingsFile).value_or("");
    state.firstShow = !settingsShown;

    std::optional<IniText> ini;
    if (auto text = readSettingsText(settingsFile); text.ok) {
        std::vector<LineMessage> messages;
        IniText parsed = parseIni(text.value, messages);
        // One parser message or one settings error rejects the whole file, so the menu never shows
        // a mix of good and doubtful values. applySettings is called here for its errors alone.
        if (messages.empty() && applySettings(parsed).errors.empty()) ini = std::move(parsed);
    }
    for (const SettingsMenuRow& row : settingsMenuRows()) {
        const SettingRow* setting = findSettingRow(row.section, row.key);
        // A menu row with no entry in the settings table starts with an empty text.
        std::string value = setting != nullptr ? std::string(setting->defaultText) : std::string();
        if (ini) {
            // A key the file leaves out keeps its default.
            if (auto written = ini->lookup(row.section, row.key)) value = *written;
        }
        state.rows[keyOf(row.section, row.key)] = std::move(value);
    }
    state.overriddenKeys = overriddenSettings(overrides);
    return state;
}

} // namespace varnel::host
