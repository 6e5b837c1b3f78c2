// The run-main's entries of the menus shot (with its results and turntable
// jumps) and of the race on a device, each under the run guard.

#include "host/live/runs.hpp"

#include "host/live/dll_search.hpp"
#include "host/live/dlss_choice.hpp"
#include "host/live/runs/device_run.hpp"
#include "host/live/runs/jump_run.hpp"
#include "host/live/runs/menus_shot.hpp"
#include "host/live/runs/run_guard.hpp"
#include "host/live/runs/turntable_shot.hpp"

namespace varnel::host {

namespace live {

std::string unbuiltOption(const RaceOptions&) { return {}; }

std::int32_t runMenusShot(const RaceOptions& options, std::optional<ProblemReport>& report) {
    return runGuarded(
        [](const RaceOptions& o) {
            if (o.jump && isResultsJump(*o.jump)) return jumpRun(o);
            if (o.jump && isTurntableJump(*o.jump)) return turntableShot(o, turntableKindOf(*o.jump));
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
