#pragma once
// Where the process starts and ends: the entry that prepares the process,
// and the run-main that turns the arguments into one run.

#include "config/race_options.hpp"
#include "host/live/launch_files.hpp"
#include "host/live/runs/fail_run.hpp"
#include "host/problem_report.hpp"

#include <cstdint>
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

// The process entry proper: returns the process exit code.
int varnelMain(int argc, char** argv);
RunOutcome runMain(int argc, char** argv, LaunchFiles& files);
bool onMacOs();

} // namespace varnel::host::live
