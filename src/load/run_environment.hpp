#pragma once
// The environment variables that steer a race's debugging and the
// characters' skinning, and the option pairs a recording refuses.

#include "config/race_options.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace varnel::host {

// VARNEL_CHARACTER_SKIN, then VARNEL_DEBUG_CAMERA_CYCLE, into the options.
core::Outcome<core::Done> readEnvironmentOptions(RaceOptions& options);
// Absent, empty or "auto": 0; "cpu": 1 (exact, case-sensitive).
core::Outcome<std::uint32_t> parseCharacterSkin(std::optional<std::string_view> value);
// Refuses what would make a race recorded with --record impossible to reproduce.
core::Outcome<core::Done> checkRecordOptions(const RaceOptions& options);

} // namespace varnel::host
