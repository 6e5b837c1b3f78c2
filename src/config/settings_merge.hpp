#pragma once
// What a run takes from the player's settings and the environment once the
// command line is parsed: the launch steps, the settings a run played by
// hand uses where no switch decided, and the disc set-up's request.

#include "config/disc_request.hpp"
#include "config/race_options.hpp"
#include "config/settings_table.hpp"

#include <filesystem>
#include <string_view>

namespace varnel::host {

LaunchPolicy launchPolicyFor(const RaceOptions& options, bool chdDropped);

// A run nobody plays keeps the command line's values and the defaults.
void mergeSettingsIntoOptions(RaceOptions& options, const PlayerSettings& settings, const SettingOverrides& overrides,
                              bool vendorAntiAliasing);
// The same with the machine's thread count given.
void mergeSettingsIntoOptions(RaceOptions& options, const PlayerSettings& settings, const SettingOverrides& overrides,
                              bool vendorAntiAliasing, unsigned hardwareThreads);

DiscRequest discSourceFromEnvironment(const RaceOptions& options, const LaunchPolicy& policy,
                                      const std::filesystem::path& playerFiles, std::string_view settingsDisc,
                                      std::string_view droppedChd);

} // namespace varnel::host
