#include "host/live/run_main.hpp"

#include "config/command_line.hpp"
#include "config/picture_memory.hpp"
#include "config/settings_file.hpp"
#include "config/settings_merge.hpp"
#include "config/usage_text.hpp"
#include "core/outcome.hpp"
#include "core/text.hpp"
#include "host/live/console.hpp"
#include "host/live/crash.hpp"
#include "host/live/dll_search.hpp"
#include "host/live/problem_dialog.hpp"
#include "host/live/relaunch.hpp"
#include "host/live/runs.hpp"
#include "host/live/runs/device_run.hpp"
#include "host/live/runs/run_guard.hpp"
#include "host/live/runs/shots.hpp"
#include "host/live/update_check.hpp"
#include "host/settings_menu_state.hpp"
#include "load/run_environment.hpp"
#include "rhi/device.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace varnel::host::live {

bool onMacOs() { return false; }

namespace {

RunOutcome endedBeforeTheRun(std::int32_t exitCode, bool problemShown) {
    RunOutcome outcome;
    outcome.exitCode = exitCode;
    outcome.problemShown = problemShown;
    return outcome;
}

void printNotices(const RaceOptions& options) {
    if (options.debugCameraCycle)
        std::printf("debug: the camera button (V, the gamepad's North button) cycles the race camera's modes%s\n",
                    options.replayFile.empty() ? "" : " (not in a race run from a replay file)");
    if (options.autodrive)
        std::printf(
            "autodrive: the game's autopilot drives the player's car with full throttle (ours, --autodrive; not "
            "in any recording)\n");
    if (options.devWinKey)
        std::printf("developer: --dev-win-key is on: F9 in a race ends it as a win in first place (the race is not "
                    "recorded)\n");
}

// A bad VARNEL_DEVICE_THREADS is refused before the disc is opened, not
// when the device is made after the load.
std::string deviceThreadsRefusal() {
    const char* text = std::getenv("VARNEL_DEVICE_THREADS");
    if (rhi::deviceThreadsAsked(text).valid) return {};
    const std::string most = std::to_string(rhi::kMostDeviceThreads);
    return "VARNEL_DEVICE_THREADS is '" + core::shownText(text) + "', not a number of drawing threads from 1 to " +
           most + ": set it to one, or unset it to draw on every processor (up to " + most + ")";
}

// The refusal of a run that shows the menus (the flow, or the menus' shot)
// at a size whose menu pictures no device can hold; empty otherwise.
std::string shownMenusRefusal(const RaceOptions& options, const char* source, const char* remedy) {
    if (!options.menus || options.headless) return {};
    return menusPictureRefusal(options.width, options.height, source, remedy);
}

} // namespace

RunOutcome runMain(int argc, char** argv, LaunchFiles& files) {
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

    if (!arguments.empty()) {
        const std::string_view first = arguments.front();
        if (first == "--version") return endedBeforeTheRun(0, true);
        if (first == "--help" || first == "-h" || first == "/?") {
            std::printf("%s", usageText().c_str());
            return endedBeforeTheRun(0, true);
        }
    }
    const std::string chdPath = takeChdArgument(arguments);
    auto parsed = parseCommandLine(arguments);
    if (!parsed.ok) {
        // The error alone, so that it is the last line the player sees.
        return endedBeforeTheRun(failRun(parsed.error), false);
    }
    RaceOptions options = parsed.value.options;
    if (const std::string unbuilt = unbuiltOption(options); !unbuilt.empty())
        return endedBeforeTheRun(failRun(unbuilt), false);
    if (auto environment = readEnvironmentOptions(options); !environment.ok)
        return endedBeforeTheRun(failRun(environment.error), false);
    if (const std::string threads = deviceThreadsRefusal(); !threads.empty())
        return endedBeforeTheRun(failRun(threads), false);
    if (auto recording = checkRecordOptions(options); !recording.ok)
        return endedBeforeTheRun(failRun(recording.error), false);
    if (auto memory = checkPictureMemory(options); !memory.ok) return endedBeforeTheRun(failRun(memory.error), false);
    if (const std::string menus = shownMenusRefusal(options, "", "give a smaller --size"); !menus.empty())
        return endedBeforeTheRun(failRun(menus), false);
    // The race's output files are checked before anything is written or
    // unpacked, not after the race is drawn.
    if (auto outputs = probeRunOutputs(options); !outputs.ok) return endedBeforeTheRun(failRun(outputs.error), false);

    const LaunchPolicy policy = launchPolicyFor(options, !chdPath.empty());
    if (auto settled = settleLaunchFiles(files, options, policy); !settled.ok)
        return endedBeforeTheRun(failRun(settled.error), policy.showDialogs);

    UpdateCheck check;
    const UpdateCheckWanted wanted{policy.showDialogs,
                                   policy.playedByHand,
                                   options.headless,
                                   options.deterministic,
                                   options.menus && options.shot.has_value(),
                                   files.settings.checkUpdates};
    startUpdateCheck(check, wanted);

    mergeSettingsIntoOptions(options, files.settings, parsed.value.overrides, !onMacOs());
    if (!parsed.value.overrides.windowSize) {
        // The settings file's window_size gets the checks --size has.
        if (auto memory = checkSettingsPictureMemory(options, machineMemoryBytes()); !memory.ok)
            return endedBeforeTheRun(failRun(memory.error), policy.showDialogs);
        if (const std::string menus =
                shownMenusRefusal(options, " (window_size in varnel.ini)", "set a smaller window_size, or give --size");
            !menus.empty())
            return endedBeforeTheRun(failRun(menus), policy.showDialogs);
    }
    if (auto disc = setUpDisc(files, options, policy, chdPath); !disc.ok)
        return endedBeforeTheRun(failRun(disc.error), policy.showDialogs);

    const std::filesystem::path settingsPath = files.folder / "varnel.ini";
    if (policy.playedByHand && !options.headless)
        options.settingsMenu =
            loadSettingsMenuState(settingsPath, files.settings.settingsShown, parsed.value.overrides);
    printNotices(options);

    if (options.headless) {
        // The headless race runs under a guard too, so that a fault or
        // running out of memory ends it with its message, not a crash; no
        // dialog follows it and the release check is not waited for.
        std::optional<ProblemReport> unused;
        return endedBeforeTheRun(runGuarded(headlessRun, options, unused), false);
    }

    RunOutcome outcome;
    outcome.dialogsAllowed = policy.showDialogs;
    for (const std::string_view argument : arguments) outcome.restartArguments.emplace_back(argument);
    finishUpdateCheck(check, settingsPath, files.settings.updateNotified,
                      [](const std::filesystem::path& path, std::string_view section, std::string_view key,
                         std::string_view value) { return saveSetting(path, section, key, value); });
    if (options.menus && options.shot)
        outcome.exitCode = runMenusShot(options, outcome.report);
    else if (options.deterministic)
        outcome.exitCode = runDeviceRace(options, outcome.report);
    else
        outcome.exitCode = runWindowed(options, outcome.report);
    return outcome;
}

int varnelMain(int argc, char** argv) {
    restrictDllSearch();
    LaunchFiles files = readLaunchFiles();
    std::string openedLogPath;
    const LogPathProvider logPathProvider = [&files] { return logFilePath(files.folder, files.settings.logFile); };
    const std::int32_t mode = setUpConsole(logPathProvider, openedLogPath);
    std::printf("Varnel %s\n", kProgramVersion);
    const std::string logPath = openedLogPath.empty() ? logPathProvider() : openedLogPath;
    const bool logOverridden = logFileOverridden();
    if (!logOverridden) installCrashHandling(mode, logPath);

    RunOutcome outcome = runMain(argc, argv, files);
    bool restart = false;
    if (outcome.exitCode != 0) {
        const int answer = showProblemDialog(outcome.report, outcome.dialogsAllowed, logPath);
        outcome.problemShown = outcome.problemShown || answer != kNothingShown;
        restart = answer == kRestartWanted;
    }
    if (!logOverridden && !outcome.problemShown) showStoppedNotice(mode, outcome.exitCode, openedLogPath);
    if (restart) {
        std::fflush(nullptr);
        if (mode == kConsoleLogFile) {
            std::fclose(stdout);
            std::fclose(stderr);
        }
        relaunchSelf(outcome.restartArguments);
    }
    return outcome.exitCode;
}

} // namespace varnel::host::live
