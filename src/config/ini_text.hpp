#pragma once
// The settings file as lines: parsed without losing a byte of what the
// player wrote, edited line by line, and written back.

#include "config/settings_table.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::host {

struct IniLine {
    std::string text;    // as written, without line ending (and without a byte-order mark on line 1)
    std::string section; // lower case; the section in force at this line
    std::string key;     // lower case; empty unless the line sets a value
    std::string value;
};

struct LineMessage {
    std::uint64_t line = 0; // 1-based
    std::string text;
};

struct SettingEntry {
    std::string section;
    std::string key;
    std::string value;
    std::uint64_t line = 0;
};

struct IniText {
    std::vector<IniLine> lines;
    bool crlf = false;

    std::optional<std::string> lookup(std::string_view section, std::string_view key) const;
    std::vector<SettingEntry> entries() const;
    void set(std::string_view section, std::string_view key, std::string_view value, std::string_view comment);
    void setValueAtLine(std::uint64_t line, std::string_view value);
    void commentOut(std::uint64_t line);
    std::string text() const;
};

struct AppliedSettings {
    PlayerSettings settings;
    std::vector<LineMessage> errors;   // values the table refused
    std::vector<LineMessage> warnings; // keys the table does not have
};

// Never fails: refused lines are kept and reported in messages.
IniText parseIni(std::string_view text, std::vector<LineMessage>& messages);
// "<file name> line <n>: <text>".
std::string lineMessage(const std::filesystem::path& path, const LineMessage& message);
AppliedSettings applySettings(const IniText& ini);
bool applySetting(std::string_view section, std::string_view key, std::string_view value, PlayerSettings& settings,
                  std::string& message);

} // namespace varnel::host
