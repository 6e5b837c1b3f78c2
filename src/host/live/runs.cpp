// The run-main's entries of the menus shot and of the race on a device, each
// under the run guard. The menus shot's turntable jumps are not built yet:
// they end with a clear message and exit code 2, as do the options whose
// runs are not built.

#include "host/live/runs.hpp"

#include "host/live/dll_search.hpp"
#include "host/live/dlss_choice.hpp"
#include "host/live/runs/device_run.hpp"
#include "host/live/runs/fail_run.hpp"
#include "host/live/runs/jump_run.hpp"
#include "host/live/runs/menus_shot.hpp"
#include "host/live/runs/run_guard.hpp"

namespace varnel::host {

namespace {

std::int32_t notBuilt(const char* what) { return live::failRun(std::string(what) + " is not built yet"); }

} // namespace

namespace live {

std::string unbuiltOption(const RaceOptions&) { return {}; }

std::int32_t runMenusShot(const RaceOptions& options, std::optional<ProblemReport>& report) {
    return runGuarded(
        [](const RaceOptions& o) {
            if (o.jump && isResultsJump(*o.jump)) return jumpRun(o);
            if (o.jump) return notBuilt("--jump (a turntable picture with no race)");
            return menusShotRun(o, DllFolderHooks{dlssDirectoryFor, addDllFolder});
        },
        options, report);
}

std::int32_t runDeviceRace(const RaceOptions& options, std::optional<ProblemReport>& report) {
    return runGuarded(
        [](const RaceOptions& o) {
            return runCommandLineRace(o, DllFolderHooks{dlssDirectoryFor, addDllFolder});
        },
        options, report);
}

} // namespace live
} // namespace varnel::host
