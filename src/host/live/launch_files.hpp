#pragma once
// The player's files folder and the settings read from it, found before the
// console exists and settled once the run's launch policy is known; and the
// disc set-up that gives the run its disc.

#include "config/race_options.hpp"
#include "config/settings_table.hpp"
#include "core/files.hpp"
#include "core/outcome.hpp"

#include <filesystem>
#include <string>

namespace varnel::host::live {

struct LaunchFiles {
    std::filesystem::path folder; // the player's files folder
    bool besideProgram = false;   // the folder is the program's own
    std::string note;             // why the per-user folder is used, else empty
    PlayerSettings settings;      // as read at start; replaced when settled
    // Held while a run that writes the player's files runs, so that a second
    // one on the same folder is refused rather than losing a save.
    core::LockFile lock;
};

// The lock of the player's files folder (`varnel.lock` in it), holding this
// process's number: a failure names the run that holds it.
core::Outcome<core::LockFile> holdPlayerFiles(const std::filesystem::path& folder);

// Finds the folder and reads the settings; never fails, prints or writes.
LaunchFiles readLaunchFiles();
// Prints where the player's files are, tidies the folder, loads (makes or
// repairs) the settings file and gives the run its career, last-race and
// DLSS paths.
core::Outcome<core::Done> settleLaunchFiles(LaunchFiles& files, RaceOptions& options, const LaunchPolicy& policy);
// Chooses (and at the first start unpacks) the disc, stores it in the
// settings when it may, and gives the run its path.
core::Outcome<core::Done> setUpDisc(LaunchFiles& files, RaceOptions& options, const LaunchPolicy& policy,
                                    const std::string& chdPath);

bool askRepairSettings(const std::string& problem);
// The process's narrow encoding as the log names it.
std::string codePageText();
// The path as narrow text, or empty with a warning when it does not convert.
std::string narrowPathSetting(const std::filesystem::path& path, const char* what);

} // namespace varnel::host::live
