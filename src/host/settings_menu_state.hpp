#pragma once
// The in-game settings menu's starting state: the file's values for the
// menu's rows and the settings the command line decides.

#include "config/race_options.hpp"

#include <filesystem>

namespace varnel::host {

// Never fails: a file that does not read cleanly gives the defaults.
SettingsMenuState loadSettingsMenuState(const std::filesystem::path& settingsFile, bool settingsShown,
                                        const SettingOverrides& overrides);

} // namespace varnel::host
