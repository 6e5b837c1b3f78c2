/*
 * Runs the settings menu: it holds a state for each row of the settings table, moves a page and a
 * cursor over them and turns button presses into changes. A changed row goes from step to
 * applyRow, which tries it on the running program, and press then rebuilds the view from the rows.
 * Each row carries three choice indexes: current is what the player picked, applied is what the
 * run uses, and saved is what the last save settled. Closing goes through save, which writes the
 * rows whose current and saved differ.
 */
#include "host/settings_menu.hpp"

#include "config/picture_memory.hpp"

#include "config/ini_text.hpp"
#include "config/settings_file.hpp"
#include "config/settings_table.hpp"
#include "core/files.hpp"

#include <algorithm>
#include <cstdio>

namespace varnel::host {
namespace {

constexpr const char* kRayQueriesCaption = "This graphics card has no ray queries, so this cannot be turned on.";
constexpr const char* kSaveFailedNote =
    "The last changes could not be saved to varnel.ini. They are kept and tried again when this closes.";

// Gives names such as "display.rate", the form in which the input values and command-line keys are
// looked up and applyRow picks its branch.
std::string nameOf(const SettingsMenuRow& row) { return std::string(row.section) + "." + std::string(row.key); }

// Both sides are normalised, so a file's "On" finds the choice "true". The first match wins; -1
// means the value is none of the choices, and callers must not index with it.
std::int32_t choiceIndex(const std::vector<SettingChoice>& choices, std::string_view value) {
    const std::string wanted = normalisedSettingValue(value);
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (normalisedSettingValue(choices[i].value) == wanted) return static_cast<std::int32_t>(i);
    return -1;
}

// Whether a change applies now, and why not or what it did.
struct Application {
    bool now = false;
    std::string note;
};

Application later(std::string note) { return {false, std::move(note)}; }

// A failure's error becomes the note for a later change; noteWhenNow is used only on success.
Application fromOutcome(const core::Outcome<core::Done>& answer, std::string noteWhenNow = {}) {
    if (!answer.ok) return later(answer.error);
    return {true, std::move(noteWhenNow)};
}

} // namespace

// Lowers ASCII letters only, then folds the switch spellings. The numbers 1 and 0 fold as well, so
// the result is for comparing and not for writing back.
std::string normalisedSettingValue(std::string_view value) {
    std::string lowered(value);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lowered == "true" || lowered == "yes" || lowered == "on" || lowered == "1") return "true";
    if (lowered == "false" || lowered == "no" || lowered == "off" || lowered == "0") return "false";
    return lowered;
}

SettingsMenu::SettingsMenu(SettingsMenuInputs inputs)
    : hold_(inputs.hold), live_(inputs.live), settingsPath_(std::move(inputs.settingsPath)),
      appliedPacing_(inputs.appliedPacing), variableRefresh_(inputs.variableRefresh),
      settingsShownPending_(inputs.settingsShownPending), openRequested_(inputs.opensByItself) {
    MenuChoiceFacts facts;
    facts.displayModes = inputs.displayModes;
    facts.adapterNames = inputs.adapterNames;
    facts.vendorAntiAliasing = inputs.upscalersAvailable;
    facts.tearing = inputs.tearingAvailable;
    for (const SettingsMenuRow& definition : settingsMenuRows()) {
        SettingsRowState row;
        // The row keeps a pointer into the table, so settingsMenuRows() must hand out storage that
        // outlives the menu.
        row.definition = &definition;
        row.choices = choicesFor(definition, facts);
        const std::string name = nameOf(definition);
        std::string value;
        // The value given for this run comes first, then the table's default; a setting with
        // neither starts as empty text.
        if (const auto found = inputs.values.find(name); found != inputs.values.end()) {
            value = found->second;
        } else if (const SettingRow* setting = findSettingRow(definition.section, definition.key)) {
            value = std::string(setting->defaultText);
        }
        // All three start equal, so an untouched row is neither saved nor marked for a restart. A
        // value outside the choices gives -1 for all three, while its text is kept and shown.
        row.current = row.saved = row.applied = choiceIndex(row.choices, value);
        row.currentValue = row.savedValue = value;
        row.setByCommandLine = std::find(inputs.commandLineKeys.begin(), inputs.commandLineKeys.end(), name) !=
                               inputs.commandLineKeys.end();
        row.locked = definition.needsRayQueries && !inputs.rayQueries;
        rows_.push_back(std::move(row));
    }
    rebuildView();
}

// Returns indexes into rows_, and cursor_ counts within this list: on a page made of rows 7, 8 and
// 9, cursor 2 means rows_[9].
std::vector<std::size_t> SettingsMenu::pageRows() const {
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].definition->category == page_) shown.push_back(i);
    return shown;
}

// Opening starts at the first row of the first page; when the menu is already open, nothing moves.
void SettingsMenu::open() {
    if (open_) return;
    open_ = true;
    openRequested_ = false;
    ++revision_;
    page_ = 0;
    cursor_ = 0;
    // rebuildView clears the caption, so the failure note has to be set after it. The rebuild
    // after a later press puts the row's description back.
    rebuildView();
    // A failed save is said at the next opening.
    if (!saveFailureNote_.empty()) view_.caption = saveFailureNote_;
    // hold_[1] is 1 while the menu is open, and save sets it back to 0; a null hold_ is allowed.
    if (hold_ != nullptr) hold_[1] = 1;
}

// A closed menu reacts only to the open button. The closing buttons return without rebuilding the
// view, which open does afresh.
void SettingsMenu::press(std::uint8_t button) {
    if (!open_) {
        if (button == settings_key::openOrClose) open();
        return;
    }
    switch (button) {
        case settings_key::openOrClose:
        case settings_key::back:
            save();
            return;
        case settings_key::up:
        case settings_key::down: {
            const auto n = static_cast<std::int32_t>(pageRows().size());
            // Adding n keeps the remainder from going negative: with 5 rows, up from row 0 gives
            // (5 + 0 - 1) % 5 = 4. The check on n avoids a division by zero on an empty page.
            if (n > 0) cursor_ = (n + cursor_ + (button == settings_key::up ? -1 : 1)) % n;
            ++revision_;
            break;
        }
        case settings_key::previousPage:
        case settings_key::nextPage:
            // Wraps over four pages, so back from page 0 gives (0 - 1 + 4) % 4 = 3. The cursor
            // returns to 0 because the next page may have fewer rows.
            page_ = (page_ + (button == settings_key::previousPage ? -1 : 1) + 4) % 4;
            cursor_ = 0;
            ++revision_;
            break;
        case settings_key::previous:
            step(-1, false);
            break;
        case settings_key::next:
            step(1, false);
            break;
        default: // 5 and any number above 8
            step(1, true);
            break;
    }
    rebuildView();
}

// Moves the cursor's row by delta choices and applies the result at once. With wrap the ends join;
// without it the row stops at its first or last choice.
void SettingsMenu::step(std::int32_t delta, bool wrap) {
    const std::vector<std::size_t> shown = pageRows();
    if (cursor_ < 0 || static_cast<std::size_t>(cursor_) >= shown.size()) return;
    SettingsRowState& row = rows_[shown[static_cast<std::size_t>(cursor_)]];
    const auto count = static_cast<std::int32_t>(row.choices.size());
    // Locked rows and rows with fewer than two choices never change; this also keeps count from
    // being 0 in the remainder and the clamp below.
    if (row.locked || count < 2) return;
    // A value outside the list has no neighbour, so next enters at the first choice and previous
    // at the last.
    std::int32_t index = row.current < 0 ? (delta < 0 ? count - 1 : 0) : row.current + delta;
    // The double remainder also handles negative indexes; with 4 choices, one step past index 3
    // gives 4 and wraps to 0.
    if (wrap) index = ((index % count) + count) % count;
    index = std::clamp(index, 0, count - 1);
    // A press against the end of the list leaves here, so nothing is applied or printed again.
    if (index == row.current) return;
    row.current = index;
    row.currentValue = row.choices[static_cast<std::size_t>(index)].value;
    ++revision_;
    applyRow(row);
}

// Tries the row's new value on the running program. The refusals come first: nothing live to
// change, a command-line switch in force, or a value that does not parse. Each leaves the new
// choice in the row, where save still picks it up.
void SettingsMenu::applyRow(SettingsRowState& row) {
    const SettingsMenuRow& definition = *row.definition;
    const std::string_view key = definition.key;
    const std::string name = nameOf(definition);
    Application result;
    PlayerSettings parsed;
    std::string refusal;
    if (live_ == nullptr) {
        result = later({});
    } else if (row.setByCommandLine) {
        result = later("a command-line switch sets it for this run");
    } else if (!applySetting(definition.section, key, row.currentValue, parsed, refusal)) {
        result = later(refusal);
    } else if (name == "display.fullscreen") {
        result = fromOutcome(live_->setFullscreen(parsed.fullscreen));
    } else if (name == "display.fullscreen_resolution") {
        // Packs the height into the upper 32 bits and the width into the lower: 1920 by 1080
        // becomes 0x0000043800000780. The casts to 32 bits stop a negative width from spreading
        // its sign into the height. The change counts as applied, whatever note comes back.
        result = {true, live_->applyFullscreenResolution(
                            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(parsed.fullscreenHeight)) << 32) |
                            static_cast<std::uint32_t>(parsed.fullscreenWidth))};
    } else if (name == "display.window_size") {
        const auto width = static_cast<std::uint32_t>(parsed.windowWidth);
        const auto height = static_cast<std::uint32_t>(parsed.windowHeight);
        // The size is checked against the machine's memory before the window is touched; empty
        // text means it is accepted.
        if (const std::string tooLarge =
                pictureSizeRefusal(width, height, "", "choose a smaller window size", machineMemoryBytes());
            !tooLarge.empty())
            result = later(tooLarge);
        else
            result = fromOutcome(live_->setWindowSize(width, height));
    } else if (name == "display.rate") {
        if (parsed.rateMode == RateMode::Uncapped) {
            result = later("uncapped takes a restart");
        } else {
            result = fromOutcome(live_->applyPacing(parsed.rateMode, parsed.rate, variableRefresh_));
            // Updated only after success, so it keeps naming the pacing that is really in force.
            if (result.now) appliedPacing_ = {parsed.rateMode, parsed.rate};
        }
    } else if (name == "display.extra_chase_camera") {
        result = fromOutcome(live_->applyRaceSwitch(parsed.extraChaseCamera));
    } else if (name == "graphics.texture_filtering") {
        // A graphics choice that is accepted counts as applied although it shows from the next
        // race. The note goes to the printed line only, so the row gets no restart mark.
        result = fromOutcome(live_->applyGraphics(GraphicsChoice::textureFiltering, parsed.textureFiltering),
                             "from the next race");
    } else if (name == "graphics.texture_compression") {
        result = fromOutcome(live_->applyGraphics(GraphicsChoice::textureCompression, parsed.textureCompression),
                             "from the next race");
    } else if (name == "graphics.lighting") {
        result = fromOutcome(live_->applyGraphics(GraphicsChoice::rtLighting, parsed.rtLighting), "from the next race");
    } else if (name == "graphics.ray_shadows") {
        result = fromOutcome(live_->applyGraphics(GraphicsChoice::rayShadows, parsed.rayShadows), "from the next race");
    } else if (name == "graphics.ray_reflections") {
        result = fromOutcome(live_->applyGraphics(GraphicsChoice::rayReflections, parsed.rayReflections),
                             "from the next race");
    } else if (name == "controls.rumble") {
        result = fromOutcome(live_->setRumble(parsed.rumble));
    } else if (name == "controls.pad_layout") {
        result = fromOutcome(live_->setPadLayout(parsed.padLayout == 1 ? PadLayout::analog : PadLayout::game));
    } else {
        // A setting without a branch above has no live path and waits for a restart, with no
        // reason given.
        result = later({});
    }
    // When the change has to wait, applied stays behind current, and rebuildView marks the row
    // from that difference.
    if (result.now) row.applied = row.current;
    ++revision_;
    const bool noted = !result.note.empty();
    std::printf("settings: %s = %s: %s%s%s\n", std::string(key).c_str(), row.currentValue.c_str(),
                result.now ? "applied now" : "applies after a restart", noted ? " (" : "",
                noted ? (result.note + ")").c_str() : "");
    std::fflush(stdout);
}

// Writes the changed rows and closes the menu, whether or not the write succeeds.
void SettingsMenu::save() {
    std::vector<SettingChange> changes;
    for (const SettingsRowState& row : rows_)
        if (row.current != row.saved)
            changes.push_back(
                {std::string(row.definition->section), std::string(row.definition->key), row.currentValue});
    // This mark alone is enough to cause a write, even when no row changed.
    if (settingsShownPending_) changes.push_back({"varnel", "settings_shown", "true"});
    const auto markSaved = [&] {
        for (SettingsRowState& row : rows_) {
            row.saved = row.current;
            row.savedValue = row.currentValue;
        }
        settingsShownPending_ = false;
    };
    if (!changes.empty() && !settingsPath_.empty()) {
        const auto written = saveSettings(settingsPath_, changes);
        if (written.ok) {
            std::printf("settings: %zu values written to %s\n", changes.size(), core::pathText(settingsPath_).c_str());
            markSaved();
            ++revision_;
            saveFailureNote_.clear();
        } else {
            std::printf("settings: the changes could not be written (%s)\n", written.error.c_str());
            // The saved values stay as they were, so the next save gathers the same rows again.
            saveFailureNote_ = kSaveFailedNote;
        }
        std::fflush(stdout);
    } else {
        // With nothing to write, or no settings path, the current choices simply become the saved
        // ones.
        markSaved();
    }
    open_ = false;
    justClosed_ = true;
    if (hold_ != nullptr) hold_[1] = 0;
}

void SettingsMenu::saveIfOpen() {
    if (open_) save();
}

// Reads and clears the flag, so each close is reported to one caller only.
bool SettingsMenu::takeJustClosed() {
    const bool closed = justClosed_;
    justClosed_ = false;
    return closed;
}

// rebuildView leaves view_.keys alone, so the setting outlasts rebuilds; an equal value returns
// early and does not raise the revision.
void SettingsMenu::setKeys(bool keys) {
    if (view_.keys == keys) return;
    view_.keys = keys;
    ++revision_;
}

// Fills the view anew from the rows of the current page. It does not raise revision_; the callers
// do that where something changed.
void SettingsMenu::rebuildView() {
    view_.title = "PC SETTINGS";
    view_.pageNames.assign(settingsCategoryNames.begin(), settingsCategoryNames.end());
    view_.page = page_;
    view_.cursor = cursor_;
    view_.rows.clear();
    view_.caption.clear();
    const std::vector<std::size_t> shown = pageRows();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const SettingsRowState& row = rows_[shown[i]];
        SettingsRowView v;
        v.label = std::string(row.definition->label);
        for (const SettingChoice& choice : row.choices) v.choiceLabels.push_back(choice.label);
        v.current = row.current;
        v.value = row.currentValue;
        // Kind 1 alone is not enough: 10 choices make the row numeric, 9 do not.
        v.numeric = row.definition->kind == 1 && row.choices.size() > 9;
        v.locked = row.locked;
        // The command-line note wins over the restart note, since such a row can also have a
        // choice waiting.
        if (row.setByCommandLine)
            v.note = "set by the command line";
        else if (row.applied != row.current)
            v.note = "after restart";
        view_.rows.push_back(std::move(v));
        // Only the cursor's row supplies the caption, so an empty page has none; a locked row
        // explains its lock instead of its setting.
        if (static_cast<std::int32_t>(i) == cursor_)
            view_.caption = row.locked ? kRayQueriesCaption : std::string(row.definition->description);
    }
}

} // namespace varnel::host
