#pragma once
// What the in-game settings menu shows: its pages, its rows (one per shown
// setting) and the choices each row offers on this computer. Every value
// offered is one the settings table accepts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnel::host {

inline constexpr std::array<std::string_view, 4> settingsCategoryNames{"Display", "Graphics", "Controls", "Other"};

struct SettingChoice {
    std::string value; // what the file gets
    std::string label; // what the menu shows
    bool operator==(const SettingChoice&) const = default;
};

struct SettingsMenuRow {
    std::uint8_t category = 0; // index into settingsCategoryNames
    std::string_view section;
    std::string_view key;
    std::string_view label;
    std::string_view description;
    std::int32_t kind = 0; // 0 fixed choices, 1 a number range, 2 from the system
    std::vector<SettingChoice> choices;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::string_view minimumLabel;
    std::string_view specialValue;
    std::uint8_t source = 0; // kind 2: 1 the display's modes, 2 the graphics adapters
    bool needsRayQueries = false;
};

struct MenuChoiceFacts {
    std::vector<std::pair<std::int32_t, std::int32_t>> displayModes;
    std::vector<std::string> adapterNames;
    bool vendorAntiAliasing = false;
    bool tearing = false;
};

// What the settings page shows of one row of its page.
struct SettingsRowView {
    std::string label;
    std::vector<std::string> choiceLabels;
    std::int32_t current = -1; // the choice shown, -1 when the value is none of them
    std::string value;         // the value's text
    bool numeric = false;      // a number range of more than nine choices: a slider
    bool locked = false;       // needs ray queries the device lacks
    std::string note;
};

// What the settings page shows: the page's rows, the cursor, the caption.
struct SettingsMenuView {
    std::string title;
    std::vector<std::string> pageNames;
    std::int32_t page = 0;
    std::vector<SettingsRowView> rows;
    std::int32_t cursor = 0;
    std::string caption;
    // The last press came from the keyboard: the button bar names its keys.
    bool keys = false;
};

const std::vector<SettingsMenuRow>& settingsMenuRows();
std::vector<SettingChoice> choicesFor(const SettingsMenuRow& row, const MenuChoiceFacts& facts);
std::vector<SettingChoice> onOffChoices(std::string_view onLabel, std::string_view offLabel, bool trueFalse);

} // namespace varnel::host
