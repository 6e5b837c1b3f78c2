#pragma once
// The program's own settings menu over the game: the settings of
// "varnel.ini" on four pages, each row stepping through the choices this
// computer offers. A change takes effect at once where the running program
// can take it (LiveSettings) and is otherwise kept for the next start; the
// changed values are written to the settings file when the menu closes.
// While it is open the second hold byte holds the game. Loop thread only.

#include "config/race_options.hpp"
#include "config/settings_menu_model.hpp"
#include "host/live_settings.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace varnel::host {

// The pacing the running pacer holds.
struct MenuPacing {
    RateMode rateMode = RateMode::Display;
    std::uint32_t rate = 0;
    bool operator==(const MenuPacing&) const = default;
};

// What the menu is made from.
struct SettingsMenuInputs {
    std::vector<std::pair<std::int32_t, std::int32_t>> displayModes;
    std::vector<std::string> adapterNames;
    bool upscalersAvailable = true;
    bool tearingAvailable = true;
    bool rayQueries = false;
    std::map<std::string, std::string> values; // "section.key" -> the file's value text
    std::vector<std::string> commandLineKeys;  // "section.key" of the settings the command line sets
    std::uint8_t* hold = nullptr;              // the loop's two hold bytes; the menu writes the second
    LiveSettings* live = nullptr;              // null: nothing can be applied now
    std::filesystem::path settingsPath;        // empty: nothing is written
    MenuPacing appliedPacing;
    bool variableRefresh = false; // the run's variable refresh, handed on with a new pacing
    bool settingsShownPending = false;
    bool opensByItself = false; // a first start played by hand: the windowed run opens it
};

struct SettingsRowState {
    const SettingsMenuRow* definition = nullptr;
    std::vector<SettingChoice> choices;
    std::int32_t current = -1;
    std::int32_t saved = -1;
    std::int32_t applied = -1;
    std::string currentValue;
    std::string savedValue;
    bool setByCommandLine = false;
    bool locked = false;
};

// The buttons of SettingsMenu::press.
namespace settings_key {
inline constexpr std::uint8_t openOrClose = 0;
inline constexpr std::uint8_t up = 1;
inline constexpr std::uint8_t down = 2;
inline constexpr std::uint8_t previous = 3;
inline constexpr std::uint8_t next = 4;
inline constexpr std::uint8_t nextWrapping = 5;
inline constexpr std::uint8_t back = 6;
inline constexpr std::uint8_t previousPage = 7;
inline constexpr std::uint8_t nextPage = 8;
} // namespace settings_key

class SettingsMenu {
public:
    explicit SettingsMenu(SettingsMenuInputs inputs);

    // Opens the menu unless it is open.
    void open();
    // One button (settings_key); while closed only button 0 does anything.
    void press(std::uint8_t button);
    // Saves and closes the menu when it is still open.
    void saveIfOpen();
    // True once after each close.
    bool takeJustClosed();
    // Whether the last press came from the keyboard (the button bar then
    // names its keys); a change is a new revision of the view.
    void setKeys(bool keys);

    bool isOpen() const { return open_; }
    std::uint64_t revision() const { return revision_; }
    const SettingsMenuView& view() const { return view_; }
    const std::vector<SettingsRowState>& rows() const { return rows_; }
    std::int32_t page() const { return page_; }
    std::int32_t cursor() const { return cursor_; }
    const MenuPacing& appliedPacing() const { return appliedPacing_; }
    bool settingsShownPending() const { return settingsShownPending_; }
    const std::string& saveFailureNote() const { return saveFailureNote_; }

    // The menu asks to be opened (it opens by itself); opening clears it.
    bool openRequested() const { return openRequested_; }

private:
    std::vector<std::size_t> pageRows() const; // indices into rows_ of the page shown
    void step(std::int32_t delta, bool wrap);
    void applyRow(SettingsRowState& row);
    void save();
    void rebuildView();

    std::vector<SettingsRowState> rows_;
    std::int32_t page_ = 0;
    std::int32_t cursor_ = 0;
    std::uint64_t revision_ = 0;
    std::uint8_t* hold_ = nullptr;
    LiveSettings* live_ = nullptr;
    std::filesystem::path settingsPath_;
    MenuPacing appliedPacing_;
    bool variableRefresh_ = false;
    bool settingsShownPending_ = false;
    bool openRequested_ = false;
    bool open_ = false;
    bool justClosed_ = false;
    std::string saveFailureNote_;
    SettingsMenuView view_;
};

// The normalised form a value is matched by: lower case, and the words of
// yes and no as "true" and "false".
std::string normalisedSettingValue(std::string_view value);

} // namespace varnel::host
