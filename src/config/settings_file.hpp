#pragma once
// Reading, making, repairing and changing "varnel.ini" on disk. A file the
// program cannot read is never written; a repair keeps the player's old
// text beside the file with ".bad" appended; every write is atomic.

#include "config/ini_text.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnel::host {

struct SettingsRead {
    PlayerSettings settings;
    std::optional<std::string> problem; // the first refused line, or why the file did not read
    bool made = false;
    bool unreadable = false;
    std::vector<std::string> messages;
};

struct SettingsLoad {
    PlayerSettings settings;
    bool made = false;
    bool repaired = false;
    std::uint8_t outcome = 0; // 0 read, 1 repair declined, 2 repair failed
    std::string note;
    std::vector<std::string> warnings;
};

struct SettingChange {
    std::string section;
    std::string key;
    std::string value;
};

// Answers whether the player wants a broken file repaired.
using RepairQuestion = std::function<bool(const std::string& problem)>;

// The settings file's text. Only a regular file of a sane size (4 MiB at
// most) is read, opened without blocking, so a FIFO or a device under the
// name neither hangs the start nor fills the memory.
core::Outcome<std::string> readSettingsText(const std::filesystem::path& path);
std::string writeSettingsFile();
bool writeDefaultSettings(const std::filesystem::path& path, std::vector<std::string>& messages);
SettingsRead readSettingsFile(const std::filesystem::path& path, bool create, bool addMissing);
std::vector<std::string> addMissingSettings(IniText& ini);
IniText repairSettingsText(std::string_view text);
core::Outcome<PlayerSettings> replaceBrokenSettings(const std::filesystem::path& path);
SettingsLoad loadSettings(const std::filesystem::path& path, bool allowWrite, const RepairQuestion& ask = {});
core::Outcome<core::Done> saveSettings(const std::filesystem::path& path, const std::vector<SettingChange>& changes);
core::Outcome<core::Done> saveSetting(const std::filesystem::path& path, std::string_view section, std::string_view key,
                                      std::string_view value);

} // namespace varnel::host
