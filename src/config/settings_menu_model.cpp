/*
 * Describes the settings menu as a table of rows and works out the choices each row offers on this
 * machine. Three builders make the rows: fixed lists carry their choices, ranges carry their
 * bounds, and system rows carry only a source number. choicesFor then filters, counts out or fills
 * in the choices by the row's kind, using the display modes, adapter names and abilities in the
 * facts it is given. Each choice pairs a value with the label shown for it, and an adapter's value
 * is checked so that it reads back from the settings file unchanged.
 */
#include "config/settings_menu_model.hpp"

#include <initializer_list>

namespace varnel::host {
namespace {

std::vector<SettingChoice> list(std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
    std::vector<SettingChoice> choices;
    for (const auto& [value, label] : pairs) choices.push_back({std::string(value), std::string(label)});
    return choices;
}

// Fills the fields common to all rows and marks the row as kind 0. The other two builders call it
// with no choices and then overwrite the kind.
SettingsMenuRow fixedRow(std::uint8_t category, std::string_view section, std::string_view key, std::string_view label,
                         std::string_view description, std::vector<SettingChoice> choices,
                         bool needsRayQueries = false) {
    SettingsMenuRow row;
    row.category = category;
    row.section = section;
    row.key = key;
    row.label = label;
    row.description = description;
    row.kind = 0;
    row.choices = std::move(choices);
    // choicesFor does not look at this flag, so such a row gives its full choices on a card
    // without ray queries too; whoever uses the rows has to act on the flag.
    row.needsRayQueries = needsRayQueries;
    return row;
}

SettingsMenuRow rangeRow(std::uint8_t category, std::string_view section, std::string_view key, std::string_view label,
                         std::string_view description, std::int32_t minimum, std::int32_t maximum,
                         std::string_view minimumLabel, std::string_view specialValue) {
    // The choices stay empty because choicesFor counts them out from the bounds.
    SettingsMenuRow row = fixedRow(category, section, key, label, description, {});
    row.kind = 1;
    row.minimum = minimum;
    row.maximum = maximum;
    row.minimumLabel = minimumLabel;
    row.specialValue = specialValue;
    return row;
}

SettingsMenuRow systemRow(std::uint8_t category, std::string_view section, std::string_view key, std::string_view label,
                          std::string_view description, std::uint8_t source) {
    SettingsMenuRow row = fixedRow(category, section, key, label, description, {});
    row.kind = 2;
    // The source selects what choicesFor lists: 1 the display modes, 2 the graphics adapters.
    // Another number would give an empty list.
    row.source = source;
    return row;
}

// Copies the choices whose value equals none of the given ones, keeping their order. Values are
// compared, not labels, and a given value that is not in the list does nothing.
std::vector<SettingChoice> without(const std::vector<SettingChoice>& choices,
                                   std::initializer_list<std::string_view> values) {
    std::vector<SettingChoice> kept;
    for (const SettingChoice& choice : choices) {
        bool drop = false;
        for (std::string_view value : values) drop = drop || choice.value == value;
        if (!drop) kept.push_back(choice);
    }
    return kept;
}

bool isMenuBlankByte(char c) { return c == ' ' || c == '\t'; }

// Whether the settings file gives the name back as written: the parser
// trims the value and cuts it at a ';' or '#' after a blank. The writer puts
// a blank after the '=', so a leading ';' or '#' would be cut as well.
bool survivesSettingsFile(std::string_view name) {
    if (name.empty() || isMenuBlankByte(name.front()) || isMenuBlankByte(name.back())) return false;
    // The parser would see this character right after the blank that follows the '=', so the whole
    // name would be lost.
    if (name.front() == ';' || name.front() == '#') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\r' || name[i] == '\n') return false;
        // Only a mark after a blank starts a comment: "Card #2" would come back as "Card" and
        // fails here, while "Card#2" passes.
        if (i >= 1 && (name[i] == ';' || name[i] == '#') && isMenuBlankByte(name[i - 1])) return false;
    }
    return true;
}

} // namespace

std::vector<SettingChoice> onOffChoices(std::string_view onLabel, std::string_view offLabel, bool trueFalse) {
    // The values must be words the setting's own parser takes, and these differ between settings,
    // so the caller picks the pair. The "on" choice comes first in both cases.
    return {{trueFalse ? "true" : "on", std::string(onLabel)}, {trueFalse ? "false" : "off", std::string(offLabel)}};
}

// The table is built at the first call and then shared, so the reference stays valid for later
// calls. The category is separate from the file section: the adapter row has category 1 though its
// key is stored under "display". choicesFor tests the keys "vrr", "rate" and "anti_aliasing" by
// name, so renaming one of them here without changing it there would silently end its filtering.
const std::vector<SettingsMenuRow>& settingsMenuRows() {
    static const std::vector<SettingsMenuRow> rows{
        fixedRow(0, "display", "fullscreen", "Screen",
                 "Full screen covers the display; Window is a window of the size below.",
                 list({{"true", "Full screen"}, {"false", "Window"}})),
        systemRow(0, "display", "fullscreen_resolution", "Resolution",
                  "The display's resolution while the game is full screen. Desktop keeps the desktop's own.", 1),
        fixedRow(0, "display", "window_size", "Window size", "The size of the window when the game is not full screen.",
                 list({{"1280x720", "1280x720"},
                       {"1600x900", "1600x900"},
                       {"1920x1080", "1920x1080"},
                       {"2560x1440", "2560x1440"},
                       {"3840x2160", "3840x2160"}})),
        fixedRow(0, "display", "rate", "Refresh",
                 "Pictures a second. Follow display uses the display's refresh; Uncapped draws as fast as the "
                 "computer goes and may tear.",
                 list({{"0", "Follow display"},
                       {"60", "60"},
                       {"90", "90"},
                       {"120", "120"},
                       {"144", "144"},
                       {"165", "165"},
                       {"240", "240"},
                       {"uncapped", "Uncapped"}})),
        fixedRow(0, "display", "vrr", "VRR",
                 "For a G-Sync or FreeSync display: pictures come as fast as the computer draws them, below the "
                 "display's top rate.",
                 onOffChoices("On", "Off", true)),
        fixedRow(0, "display", "frame_latency", "Frame latency",
                 "How many pictures the computer may prepare ahead. Auto picks 2 on the Steam Deck and on the Mac, "
                 "and 1 on Windows.",
                 list({{"auto", "Auto"}, {"1", "1"}, {"2", "2"}})),
        rangeRow(0, "display", "draw_distance", "Draw distance",
                 "How far the course is drawn. 0 is the game's own; more sections show buildings and trees sooner "
                 "and cost more time.",
                 0, 16, "Game's", ""),
        fixedRow(0, "display", "extra_chase_camera", "Far chase camera",
                 "On adds a chase camera from farther back to the view button: car, chase, far chase, car.",
                 onOffChoices("On", "Off", true)),
        fixedRow(1, "graphics", "anti_aliasing", "Anti-aliasing",
                 "Off is the sharpest, with jagged edges. TAA is Varnel's own. DLAA needs an NVIDIA RTX card; FSR "
                 "runs on any card.",
                 list({{"off", "Off"}, {"taa", "TAA"}, {"dlaa", "DLAA"}, {"fsr", "FSR"}})),
        fixedRow(1, "graphics", "texture_filtering", "Texture filtering",
                 "On sharpens the course's textures at a distance (16x anisotropic filtering, full mipmaps). Off is "
                 "the game's own filtering.",
                 onOffChoices("On", "Off", false)),
        fixedRow(1, "graphics", "texture_compression", "Texture compression",
                 "On holds the textures compressed, using about half the video memory; each load takes about a "
                 "second longer. Off keeps them as they are.",
                 onOffChoices("On", "Off", false)),
        fixedRow(1, "graphics", "lighting", "Lighting",
                 "Original is the game's own lighting. Ray traced is a new look and needs a graphics card with ray "
                 "queries.",
                 list({{"game", "Original"}, {"rt", "Ray traced"}}), true),
        fixedRow(1, "graphics", "ray_shadows", "Ray-traced shadows",
                 "Ray-traced sun shadows. Needs a graphics card with ray queries.", onOffChoices("On", "Off", false),
                 true),
        fixedRow(1, "graphics", "ray_reflections", "Ray-traced reflections",
                 "Ray-traced reflections on the cars and the scenery. Needs a graphics card with ray queries.",
                 onOffChoices("On", "Off", false), true),
        systemRow(1, "display", "adapter", "Graphics card",
                  "The graphics card Varnel draws with. Automatic picks the best one that can run it.", 2),
        fixedRow(2, "controls", "rumble", "Rumble", "Whether the controller vibrates.",
                 onOffChoices("On", "Off", true)),
        fixedRow(2, "controls", "pad_layout", "Pad layout",
                 "Game is the game's own pad layout. Analog puts the pedals on the triggers and the look back on "
                 "Circle.",
                 list({{"game", "Game"}, {"analog", "Analog"}})),
        fixedRow(3, "sound", "sound", "Sound", "Whether Varnel opens a sound device.", onOffChoices("On", "Off", true)),
        rangeRow(3, "performance", "threads", "Load threads",
                 "The threads that load a race and the menus. Auto uses the processor's own count, at most 8.", 1, 8,
                 "", "auto"),
        fixedRow(3, "log", "log_file", "Log file",
                 "Whether Varnel writes what it says to varnel.log beside the settings file.",
                 onOffChoices("On", "Off", true)),
    };
    return rows;
}

std::vector<SettingChoice> choicesFor(const SettingsMenuRow& row, const MenuChoiceFacts& facts) {
    std::vector<SettingChoice> choices;
    switch (row.kind) {
        case 0:
            // One list serves both rows because neither value occurs in the other row: "vrr" loses
            // "true" and keeps only Off, while "rate" loses "uncapped" and keeps the display's
            // refresh and the fixed rates. This relies on the vrr row being built with true and
            // false, not on and off.
            if (!facts.tearing && (row.key == "vrr" || row.key == "rate"))
                return without(row.choices, {"true", "uncapped"});
            // Without vendor anti-aliasing, "off" and "taa" remain.
            if (!facts.vendorAntiAliasing && row.key == "anti_aliasing") return without(row.choices, {"dlaa", "fsr"});
            return row.choices;
        case 1:
            // The special value stands ahead of the numbers and is its own label. For the threads
            // row this gives "auto" and then 1 to 8, nine choices in all.
            if (!row.specialValue.empty())
                choices.push_back({std::string(row.specialValue), std::string(row.specialValue)});
            // The counter is wider than the 32-bit bounds, so the loop would still end if the
            // maximum were the largest 32-bit number.
            for (std::int64_t n = row.minimum; n <= row.maximum; ++n) {
                const std::string number = std::to_string(n);
                // Only the label of the lowest number is replaced; its value stays the number.
                // Draw distance offers "0" labelled "Game's", then 1 to 16 under their own
                // figures.
                const bool labelled = n == row.minimum && !row.minimumLabel.empty();
                choices.push_back({number, labelled ? std::string(row.minimumLabel) : number});
            }
            return choices;
        case 2:
            if (row.source == 1) {
                // The entry for the desktop's own resolution is there even when no display modes
                // are known, so the list is not empty.
                choices.push_back({"desktop", "Desktop"});
                for (const auto& [width, height] : facts.displayModes) {
                    const std::string mode = std::to_string(width) + "x" + std::to_string(height);
                    choices.push_back({mode, mode});
                }
            } else if (row.source == 2) {
                choices.push_back({"", "Automatic"});
                for (std::size_t i = 0; i < facts.adapterNames.size(); ++i) {
                    const std::string& name = facts.adapterNames[i];
                    // A name the settings file would cut or trim is stored as its position in the
                    // list, with the full name still as the label. If the second adapter is called
                    // "Card #2", its value is "1". A position depends on the order of
                    // adapterNames, so the name is preferred wherever it survives.
                    choices.push_back({survivesSettingsFile(name) ? name : std::to_string(i), name});
                }
            }
            return choices;
        default:
            // An unknown kind gives an empty list, so the caller has to cope with a row that has
            // no choices.
            return choices;
    }
}

} // namespace varnel::host
