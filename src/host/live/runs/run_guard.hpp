#pragma once
// The guard every run someone may watch runs under: an exception that
// escapes the run's body ends the run with its message and exit code 2, and
// leaves a problem report for the dialog that may follow.

#include "config/race_options.hpp"
#include "host/problem_report.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

namespace varnel::host::live {

using RunBody = std::function<std::int32_t(const RaceOptions&)>;

// Calls the body; an escaped exception becomes exit code 2 and the report.
std::int32_t runGuarded(const RunBody& body, const RaceOptions& options, std::optional<ProblemReport>& report);
// Prints "varnel: <prefix><text>" (and the report's detail) to standard
// error, keeps the report and returns 2.
std::int32_t reportRunFailure(const std::exception& error, const char* prefix, std::optional<ProblemReport>& report);

} // namespace varnel::host::live
