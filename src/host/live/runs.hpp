#pragma once
// The kinds of run the run-main starts. Each wraps its body in runGuarded.

#include "config/race_options.hpp"
#include "host/problem_report.hpp"
#include "host/race/headless_run.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace varnel::host {

namespace live {
// The message of the first option given whose run is not built yet (it ends
// the run with exit code 2 before anything is read or written), or nothing.
std::string unbuiltOption(const RaceOptions& options);
// --menus with --shot: the menus' pictures at chosen ticks.
std::int32_t runMenusShot(const RaceOptions& options, std::optional<ProblemReport>& report);
// --deterministic: a race on a graphics device on a counter clock.
std::int32_t runDeviceRace(const RaceOptions& options, std::optional<ProblemReport>& report);
// The game in a window.
std::int32_t runWindowed(const RaceOptions& options, std::optional<ProblemReport>& report);
} // namespace live

} // namespace varnel::host
