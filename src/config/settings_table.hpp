#pragma once
// The player's settings and the one table that knows the keys of
// "varnel.ini": section, key, default text, comment and value parser.

#include "config/race_options.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::host {

struct PlayerSettings {
    std::string disc;
    std::string career = "career.vcar";
    bool fullscreen = true;
    std::int32_t fullscreenWidth = 0; // 0 by 0: the desktop's resolution
    std::int32_t fullscreenHeight = 0;
    std::int32_t windowWidth = 1280;
    std::int32_t windowHeight = 720;
    RateMode rateMode = RateMode::Display;
    std::uint32_t rate = 0;
    bool vrr = false;
    std::string adapter;
    std::uint8_t frameLatency = 0; // 0 auto
    std::uint32_t drawDistance = 0;
    bool extraChaseCamera = false;
    bool rayShadows = false;
    bool rayReflections = false;
    bool textureFiltering = true;
    bool textureCompression = true;
    std::uint8_t antiAliasingKind = 0; // 0 taa, 1 dlaa, 2 fsr
    bool antiAliasing = true;
    bool rtLighting = false;
    bool sound = true;
    bool rumble = true;
    std::int32_t padLayout = 0; // 0 game, 1 analog
    std::uint32_t threads = 0;  // 0 auto
    bool logFile = true;
    bool settingsShown = false;
    bool checkUpdates = true;
    std::string updateNotified;
    bool operator==(const PlayerSettings&) const = default;
};

// Parses one value into its field(s); false on a refusal, with the row's
// refusal text in message.
using SettingParser = bool (*)(std::string_view value, PlayerSettings& settings, std::string& message);

struct SettingRow {
    std::string_view section;
    std::string_view key;
    SettingParser parse;
    std::string_view comment;     // "; " lines joined by line feeds, no final line feed
    std::string_view defaultText; // what a new file holds
};

struct SettingDefault {
    std::string_view section;
    std::string_view key;
    std::string_view defaultText;
};

// The 25 rows, in the order of a written file.
const std::vector<SettingRow>& settingsTable();
std::vector<SettingDefault> settingRows();
// The row with exactly this section and key, or null.
const SettingRow* findSettingRow(std::string_view section, std::string_view key);

bool parseBool(std::string_view text, bool& value);
bool parseSize(std::string_view text, std::int32_t& width, std::int32_t& height);
// The rate grammar shared with the command line: 0, 60 to 1000, or uncapped.
bool parseRate(std::string_view text, RateMode& mode, std::uint32_t& rate);

// The path a path setting names: empty for an empty text, the text itself
// when it is absolute, else the text below the folder.
std::filesystem::path resolveAgainst(const std::filesystem::path& folder, std::string_view text);

} // namespace varnel::host
