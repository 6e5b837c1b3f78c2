#pragma once
// The player's files folder, and tidying what earlier starts left in it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::host::live {

struct PlayerFolder {
    std::filesystem::path folder; // the player's files folder
    bool besideProgram = false;   // the program's own folder is used
    std::string note;             // why the per-user folder is used; empty otherwise
};

// The folder that holds the executable; empty when it cannot be found.
std::filesystem::path programFolder();
// $XDG_DATA_HOME (or ~/.local/share) + "Varnel/Varnel"; empty when neither is known.
std::filesystem::path perUserFolder();
// The same from the two variables' values (null or empty: unset).
std::filesystem::path perUserFolderFrom(const char* dataHome, const char* home);

using WriteTest = std::function<bool(const std::filesystem::path&)>;
// The program folder when the write test passes for it (an empty test:
// core::canWriteFolder), else the per-user folder, made if missing.
PlayerFolder playerFilesFolder(const std::filesystem::path& program, const std::filesystem::path& perUser,
                               const WriteTest& writeTest);
PlayerFolder findPlayerFolder();

// Makes the folder and its missing parents: empty text, or why not.
std::string tryMakeFolder(const std::filesystem::path& folder);

// ".varnel-write-" + digits, or a stem + ".tmp-" + digits.
bool isLeftoverName(std::string_view name);
// A leftover of the program's own: a write probe, or the temporary sibling of
// one of `ownFiles` (the names of the files the program writes in the folder).
bool isOwnLeftover(std::string_view name, const std::vector<std::string>& ownFiles);
// The names of the files the program writes in the player's files folder:
// the settings (and the kept broken settings), the last race's replay and,
// when it lies in the folder, the career and its kept earlier state.
std::vector<std::string> ownFileNames(const std::filesystem::path& folder, std::string_view careerSetting);
// Removes the program's own leftovers directly in the folder that are at
// least `minimumAgeSeconds` old at `now`; one line per file acted on.
std::vector<std::string>
removeLeftovers(const std::filesystem::path& folder, std::int64_t minimumAgeSeconds,
                const std::vector<std::string>& ownFiles,
                std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// Copies `item` from the old folder into the player's folder when it is
// missing there (never overwriting); the line says what was done, empty when nothing.
std::string copyFromOldFolder(const PlayerFolder& player, const std::filesystem::path& oldFolder,
                              const std::filesystem::path& item);

} // namespace varnel::host::live
