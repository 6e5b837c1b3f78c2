/*
 * Picks the folder for the player's files, clears out leftovers there and carries files over from
 * an older folder. The choice runs from the executable's folder, through a write test, to a
 * per-user folder built from the environment; its result, a PlayerFolder, later decides whether
 * copyFromOldFolder acts at all. Cleaning works by file name: ownFileNames supplies the list that
 * removeLeftovers uses to tell the program's own temporary files from others. Failures come back
 * as empty paths or as text, so a caller can go on without a usable folder.
 */
#include "host/live/player_folder.hpp"

#include "config/settings_table.hpp"
#include "core/files.hpp"
#include "core/text.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <system_error>

namespace varnel::host::live {

namespace fs = std::filesystem;

namespace {
// True for empty text as well, so callers check for at least one digit themselves.
bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
} // namespace

fs::path programFolder() {
    std::error_code ec;
    // If the executable was replaced while running, Linux adds " (deleted)" to the link's text;
    // that touches only the file name, which parent_path drops.
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (ec || executable.empty()) return {};
    return executable.parent_path();
}

// With dataHome "/data" the result is /data/Varnel/Varnel; with dataHome unset and home "/home/p"
// it is /home/p/.local/share/Varnel/Varnel. An empty string fails the '/' test on its terminator,
// so it needs no check of its own.
fs::path perUserFolderFrom(const char* dataHome, const char* home) {
    // Only an absolute XDG_DATA_HOME counts; a relative one is ignored.
    if (dataHome != nullptr && dataHome[0] == '/') return fs::path(dataHome) / "Varnel" / "Varnel";
    // A relative HOME would put the player's files wherever the program was
    // started from; it counts as unset.
    if (home != nullptr && home[0] == '/') return fs::path(home) / ".local" / "share" / "Varnel" / "Varnel";
    return {};
}

fs::path perUserFolder() { return perUserFolderFrom(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

std::string tryMakeFolder(const fs::path& folder) {
    if (folder.empty()) return "the system gives no such folder";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The error code decides, not the return value: create_directories also returns false when the
    // folder already exists, which is a success here.
    return ec ? core::systemErrorText(ec) : std::string();
}

PlayerFolder playerFilesFolder(const fs::path& program, const fs::path& perUser, const WriteTest& writeTest) {
    // An empty program path never reaches the write test and goes straight to the per-user folder.
    const bool writable = !program.empty() && (writeTest ? writeTest(program) : core::canWriteFolder(program));
    if (writable) return {program, true, {}};
    PlayerFolder result{perUser, false, {}};
    result.note = "the folder of varnel (" + core::pathText(program) +
                  ") cannot be written: the player's files are in " + core::pathText(perUser);
    // The per-user folder stays in the result even when it cannot be made; only the note tells the
    // caller that nothing will be kept.
    const std::string failure = tryMakeFolder(perUser);
    if (!failure.empty()) result.note += ", which cannot be made either (" + failure + "): nothing will be kept";
    return result;
}

PlayerFolder findPlayerFolder() { return playerFilesFolder(programFolder(), perUserFolder(), {}); }

bool isLeftoverName(std::string_view name) {
    constexpr std::string_view probe = ".varnel-write-";
    // A name with the probe prefix is settled here and never tried as a ".tmp-" name.
    if (name.size() >= probe.size() && name.substr(0, probe.size()) == probe)
        return name.size() > probe.size() && allDigits(name.substr(probe.size()));
    if (name.size() < 5) return false;
    // The last marker counts: in "varnel.ini.tmp-42" it sits at 10, leaving the stem "varnel.ini"
    // and the number "42". A marker at 0 has no stem and is refused.
    const std::size_t marker = name.rfind(".tmp-");
    if (marker == std::string_view::npos || marker == 0) return false;
    const std::string_view number = name.substr(marker + 5);
    return !number.empty() && allDigits(number);
}

bool isOwnLeftover(std::string_view name, const std::vector<std::string>& ownFiles) {
    if (!isLeftoverName(name)) return false;
    constexpr std::string_view probe = ".varnel-write-";
    // The prefix is enough here, since isLeftoverName has already checked the digits after it.
    if (name.substr(0, probe.size()) == probe) return true;
    const std::string_view stem = name.substr(0, name.rfind(".tmp-"));
    return std::find(ownFiles.begin(), ownFiles.end(), stem) != ownFiles.end();
}

std::vector<std::string> ownFileNames(const fs::path& folder, std::string_view careerSetting) {
    std::vector<std::string> names{"varnel.ini", "varnel.ini.bad", "last_race.vrpl"};
    const fs::path career = resolveAgainst(folder, careerSetting);
    // The paths are compared as text, without asking the file system. A career resolved to a
    // subfolder has another parent and adds no names, so its temporary files are left alone.
    if (!career.empty() && career.has_filename() && career.parent_path() == folder) {
        names.push_back(career.filename().string());
        names.push_back(career.filename().string() + ".bak"); // the career's kept earlier state
    }
    return names;
}

std::vector<std::string> removeLeftovers(const fs::path& folder, std::int64_t minimumAgeSeconds,
                                         const std::vector<std::string>& ownFiles, fs::file_time_type now) {
    std::vector<std::string> lines;
    std::error_code ec;
    fs::directory_iterator listing(folder, ec);
    if (ec) return lines;
    const auto minimumAge = std::chrono::seconds(minimumAgeSeconds);
    // The error code given to the constructor covers only opening the folder; stepping to the next
    // entry inside the range-for can still throw.
    try {
        for (const fs::directory_entry& entry : listing) {
            std::error_code entryError;
            // is_regular_file follows links, so links are ruled out first; otherwise a link to a
            // regular file would pass.
            if (entry.is_symlink(entryError) || !entry.is_regular_file(entryError)) continue;
            if (!isOwnLeftover(entry.path().filename().string(), ownFiles)) continue;
            const fs::file_time_type written = entry.last_write_time(entryError);
            if (entryError) continue;
            // A young file may belong to a program that is still writing it. A time later than
            // `now` gives a negative age and is kept too, as long as the minimum is not negative.
            if (now - written < minimumAge) continue;
            // False without an error means the file was already gone, so no line is written for
            // it.
            if (fs::remove(entry.path(), entryError))
                lines.push_back("removed what an earlier start left: " + core::pathText(entry.path()));
            else if (entryError)
                lines.push_back("could not remove what an earlier start left, " + core::pathText(entry.path()) + ": " +
                                core::systemErrorText(entryError));
        }
    } catch (const fs::filesystem_error&) {
        // A listing that breaks off part-way tidies what it saw.
    }
    return lines;
}

std::string copyFromOldFolder(const PlayerFolder& player, const fs::path& oldFolder, const fs::path& item) {
    if (!player.besideProgram || oldFolder.empty()) return {};
    std::error_code ec;
    // When either folder cannot be examined the comparison fails, and the copy is still attempted.
    if (fs::equivalent(player.folder, oldFolder, ec) && !ec) return {};
    const fs::path newItem = player.folder / item;
    const fs::path oldItem = oldFolder / item;
    std::error_code stateError;
    // symlink_status looks at the link itself, so even a link whose target is gone counts as
    // present and is not replaced.
    const fs::file_status newState = fs::symlink_status(newItem, stateError);
    if (!stateError && fs::exists(newState)) return {};
    std::error_code oldError;
    if (!fs::is_regular_file(oldItem, oldError)) return {};
    std::error_code copyError;
    if (fs::copy_file(oldItem, newItem, fs::copy_options::none, copyError))
        return "copied " + core::pathText(oldItem) + " into " + core::pathText(player.folder) +
               " (the old folder is left as it was)";
    // The item appeared between the check above and the copy; it is kept, and this is not reported
    // as a failure.
    if (copyError == std::errc::file_exists) return {};
    return "could not copy " + core::pathText(oldItem) + " into " + core::pathText(player.folder) + ": " +
           core::systemErrorText(copyError);
}

} // namespace varnel::host::live
