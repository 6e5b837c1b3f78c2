/*
 * Loads the player's settings from an INI file, creates the file from the table of defaults, adds
 * settings it lacks, repairs it and saves changes to it. loadSettings is the full path: it reads
 * through readSettingsFile and, when a line is refused and writing is allowed, asks whether to
 * repair before calling replaceBrokenSettings. Changes are made on the parsed IniText and written
 * back as its text, and settingsTable supplies the keys, comments and default values for new,
 * added and repaired entries.
 */
#include "config/settings_file.hpp"

#include "core/files.hpp"

#include <algorithm>
#include <span>
#include <system_error>

namespace varnel::host {
namespace {

namespace fs = std::filesystem;
using core::Done;
using core::Outcome;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Outcome<Done> writeText(const fs::path& path, const std::string& text) {
    return core::writeFileAtomically(path, bytesOf(text));
}

// Absent, or its status cannot be known.
bool missing(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A status error counts as missing too, so a path that cannot be examined takes the same
    // branch as an absent file.
    return ec || !fs::exists(status);
}

constexpr std::uint64_t kMostSettingsBytes = 4u << 20;

} // namespace

Outcome<std::string> readSettingsText(const fs::path& path) {
    return core::readTextFile(path, {kMostSettingsBytes, "a settings file"});
}

namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

} // namespace

std::string writeSettingsFile() {
    std::string text =
        "; Varnel's settings. The settings menu (Select, or F1) changes these too; edit them by hand while Varnel is "
        "closed. A line you delete takes its default again.\n"
        "; A command-line switch wins over the setting it names. Lines starting with ; are comments.\n";
    std::string_view section;
    for (const SettingRow& row : settingsTable()) {
        // A header is written whenever the section differs from the previous row's, so the rows of
        // one section must stand together in the table or its header would appear twice.
        if (row.section != section) {
            section = row.section;
            text.append("\n[").append(section).append("]\n");
        }
        text.append(row.comment).append("\n");
        text.append(row.key).append(" = ").append(row.defaultText).append("\n");
    }
    return text;
}

bool writeDefaultSettings(const fs::path& path, std::vector<std::string>& messages) {
    const std::string text = writeSettingsFile();
    auto made = core::createFileIfAbsent(path, bytesOf(text));
    if (!made.ok) {
        messages.push_back(made.error + ": the defaults are used");
        return false;
    }
    return made.value;
}

SettingsRead readSettingsFile(const fs::path& path, bool create, bool addMissing) {
    SettingsRead read;
    if (missing(path)) {
        // With no file and no leave to create one, the result is the default settings with no
        // problem set: a missing file is not an error.
        if (!create) return read;
        read.made = writeDefaultSettings(path, read.messages);
        // Creating the file can fail, and then the defaults stand with the message already
        // recorded. Otherwise the new file is read below like an existing one.
        if (missing(path)) return read;
    }
    auto text = readSettingsText(path);
    if (!text.ok) {
        read.problem = text.error;
        read.unreadable = true;
        return read;
    }
    std::vector<LineMessage> refused;
    IniText ini = parseIni(text.value, refused);
    AppliedSettings applied = applySettings(ini);
    for (const LineMessage& warning : applied.warnings) read.messages.push_back(lineMessage(path, warning));
    refused.insert(refused.end(), applied.errors.begin(), applied.errors.end());
    if (!refused.empty()) {
        // The earliest line; on a tie the first entry, so the parser's message wins.
        const auto first = std::min_element(refused.begin(), refused.end(),
                                            [](const LineMessage& a, const LineMessage& b) { return a.line < b.line; });
        // Returning here leaves read.settings at its defaults, so none of the file's good values
        // are used, and the file is not touched by the step that adds missing settings.
        read.problem = lineMessage(path, *first);
        return read;
    }
    read.settings = std::move(applied.settings);
    if (!addMissing) return read;
    // The settings were applied before this step, so the additions change only the file's text. A
    // failed write therefore becomes a message and not a problem, and the settings read above
    // still count.
    const std::vector<std::string> added = addMissingSettings(ini);
    if (added.empty()) return read;
    const std::string names = joined(added);
    auto written = writeText(path, ini.text());
    if (written.ok)
        read.messages.push_back(core::pathText(path.filename()) +
                                ": added the settings this version has at their defaults: " + names);
    else
        read.messages.push_back(written.error + ": the settings " + names +
                                " were not added to the file (their defaults are used)");
    return read;
}

std::vector<std::string> addMissingSettings(IniText& ini) {
    std::vector<std::string> added;
    for (const SettingRow& row : settingsTable()) {
        // A key that is already there is skipped whatever its value, so the player's choices are
        // not overwritten.
        if (ini.lookup(row.section, row.key)) continue;
        ini.set(row.section, row.key, row.defaultText, row.comment);
        added.emplace_back(row.key);
    }
    return added;
}

IniText repairSettingsText(std::string_view text) {
    std::vector<LineMessage> refused;
    IniText ini = parseIni(text, refused);
    // Repair takes two passes. Lines the parser refused are commented out first; then entries that
    // parsed, but whose value their table row rejects, get the default. Entries with no row in the
    // table are left alone.
    for (const LineMessage& message : refused) ini.commentOut(message.line);
    for (const SettingEntry& entry : ini.entries()) {
        const SettingRow* row = findSettingRow(entry.section, entry.key);
        if (row == nullptr) continue;
        // The parsed value is thrown away: a fresh scratch object serves only to learn whether the
        // row accepts the text.
        PlayerSettings scratch;
        std::string message;
        if (!row->parse(entry.value, scratch, message)) ini.setValueAtLine(entry.line, row->defaultText);
    }
    return ini;
}

Outcome<PlayerSettings> replaceBrokenSettings(const fs::path& path) {
    auto text = readSettingsText(path);
    if (!text.ok) return Outcome<PlayerSettings>::passOn(text);
    const IniText repaired = repairSettingsText(text.value);
    AppliedSettings applied = applySettings(repaired);
    // The repaired text is tested in memory before anything is written, so a repair that still has
    // errors leaves the disk as it was.
    if (!applied.errors.empty())
        return Outcome<PlayerSettings>::failure(lineMessage(path, applied.errors.front()) +
                                                " (the repair would not read; nothing was written)");
    fs::path bad = path;
    // The += appends to the file name without a separator, giving "varnel.ini.bad" beside
    // "varnel.ini".
    bad += ".bad";
    // The old text is saved before the file is replaced. If this copy fails, the function stops
    // and the player's file is still in place.
    if (auto kept = writeText(bad, text.value); !kept.ok) return Outcome<PlayerSettings>::passOn(kept);
    if (auto written = writeText(path, repaired.text()); !written.ok) return Outcome<PlayerSettings>::passOn(written);
    return std::move(applied.settings);
}

SettingsLoad loadSettings(const fs::path& path, bool allowWrite, const RepairQuestion& ask) {
    // The one permission covers both creating the file and adding missing settings to it.
    SettingsRead read = readSettingsFile(path, allowWrite, allowWrite);
    SettingsLoad load;
    load.settings = std::move(read.settings);
    load.made = read.made;
    load.warnings = std::move(read.messages);
    if (!read.problem) return load;
    // A repair writes the file, so it is offered only where writing is allowed.
    if (!ask || read.unreadable || !allowWrite) {
        // An unreadable file ends here even when a question could be asked, since a repair needs
        // the file's text.
        load.warnings.push_back(*read.problem + ": the defaults are used and the file is left as it is");
        load.settings = PlayerSettings{};
        return load;
    }
    if (ask(*read.problem)) {
        auto replaced = replaceBrokenSettings(path);
        if (replaced.ok) {
            load.settings = std::move(replaced.value);
            load.repaired = true;
        } else {
            // The settings stay at the defaults that the failed read returned, both here and when
            // the player declines.
            load.outcome = 2;
            load.note = std::move(replaced.error);
        }
    } else {
        load.outcome = 1;
        load.note = "varnel.ini was left as it is: " + *read.problem;
    }
    return load;
}

Outcome<Done> saveSettings(const fs::path& path, const std::vector<SettingChange>& changes) {
    // Starting from the complete default file means that a first save also leaves the other
    // settings and their comments in the file, not just the changed keys.
    if (missing(path)) {
        const std::string text = writeSettingsFile();
        auto made = core::createFileIfAbsent(path, bytesOf(text));
        if (!made.ok) return Outcome<Done>::passOn(made);
    }
    auto text = readSettingsText(path);
    if (!text.ok) return Outcome<Done>::passOn(text);
    std::vector<LineMessage> refused;
    IniText ini = parseIni(text.value, refused);
    // All changes go into one text and one write, so a batch is not left half saved between two
    // writes. Refused lines do not stop the save.
    for (const SettingChange& change : changes) ini.set(change.section, change.key, change.value, {});
    return writeText(path, ini.text());
}

Outcome<Done> saveSetting(const fs::path& path, std::string_view section, std::string_view key,
                          std::string_view value) {
    return saveSettings(path, {SettingChange{std::string(section), std::string(key), std::string(value)}});
}

} // namespace varnel::host
