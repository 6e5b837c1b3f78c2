#pragma once
// Where the process starts and ends: the entry that prepares the process,
// the run-main that turns the arguments into one run, and the guard every
// run someone may watch runs under.

#include "config/race_options.hpp"
#include "host/live/launch_files.hpp"
#include "host/live/runs/fail_run.hpp"
#include "host/problem_report.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnel::host::live {

struct RunOutcome {
    std::int32_t exitCode = 0;
    bool problemShown = false;   // the player was told already
    bool dialogsAllowed = false; // a problem dialog may follow
    std::optional<ProblemReport> report;
    std::vector<std::string> restartArguments; // without a leading CHD path

    RunOutcome() = default;
    RunOutcome(RunOutcome&&) = default;
    RunOutcome& operator=(RunOutcome&&) = default;
    RunOutcome(const RunOutcome&) = delete;
    RunOutcome& operator=(const RunOutcome&) = delete;
};

using RunBody = std::function<std::int32_t(const RaceOptions&)>;

// The process entry proper: returns the process exit code.
int varnelMain(int argc, char** argv);
RunOutcome runMain(int argc, char** argv, LaunchFiles& files);
// Calls the body; an escaped exception becomes exit code 2 and the report.
std::int32_t runGuarded(const RunBody& body, const RaceOptions& options, std::optional<ProblemReport>& report);
std::int32_t reportRunFailure(const std::exception& error, const char* prefix, std::optional<ProblemReport>& report);
bool onMacOs();

} // namespace varnel::host::live
