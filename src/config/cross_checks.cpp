// The checks that run after the last argument: they refuse switches that
// belong to another kind of run, and fill what follows from the kind of run.

#include "config/cross_checks.hpp"

#include "core/text.hpp"
#include "host/race_modes/race_modes.hpp"

#include <cstdlib>

namespace varnel::host {
namespace {

// The debug camera cycle the environment switches on; it has no switch.
bool debugCameraCycleWanted() {
    // Only the exact text 1 switches it on. The null test comes first because a string_view must
    // not be built from a null pointer.
    const char* value = std::getenv("VARNEL_DEBUG_CAMERA_CYCLE");
    return value != nullptr && std::string_view(value) == "1";
}

bool ticksGiven(const RaceOptions& options) { return options.ticks != kTicksNotGiven; }

} // namespace

// Runs before the other checks, while o.menus still means that --menus itself was given;
// checkFlowRun later sets it for every flow. Returns the first refusal, or empty text when the
// options agree.
std::string checkMenusOptions(ParseState& state, bool race) {
    const RaceOptions& o = state.options;
    if (race && (o.jump || o.browse || !o.screen.empty() || !o.save.empty() || o.menusStates))
        return "--browse, --screen, --jump, --save and --menus-states are options of the game's menus (the flow, and "
               "--menus --shot): not of --race";
    if (!race && (o.shotRange || !o.soundOut.empty())) return "--shot-range and --sound-out are options of --race";
    // Outside a race the autopilot is accepted for a hidden flow alone, so a shot or a
    // deterministic run is refused even together with --hidden.
    if (!race && o.autodrive && (!o.hidden || o.shot || o.deterministic))
        return "--autodrive is an option of --race and of a hidden flow (--hidden, with its --press script): not of a "
               "window someone plays or of the menus' shot";
    // A jump needs the whole trio of --menus, --shot and a list of --shots; --race has already
    // been refused above.
    if (o.jump &&
        (!o.menus || !o.shot || o.shots.empty() || o.shotRace || o.shotAsync || o.shotTimes || !o.screen.empty()))
        return "--jump goes with --menus --shot T --shots T1,T2,... (the results' ticks, or the turntable's frames) "
               "and not with --screen, --shot-race, --shot-async or --shot-times";
    if (!o.menus && (o.shotRace || !o.shots.empty() || o.shotTimes || o.shotAsync))
        return "--shots, --shot-times, --shot-async and --shot-race are options of --menus --shot";
    if ((o.shotTimes || o.shotAsync) && o.shots.empty()) return "--shot-times and --shot-async go with --shots";
    // The picture ticks need a run with an end, which --shot supplies; a menus run that goes on
    // into a race is refused.
    if (!o.shots.empty() && (!o.shot || o.shotRace))
        return "--shots T1,T2,... goes with --shot T (T is the last tick run) and not with --shot-race";
    // Which presses need the menus' race depends on the run. Without --race any race press does;
    // with it, view@50 is fine but start@50 is not, since a direct race takes the view button
    // alone.
    bool pressNeedsShotRace = !race && !o.racePresses.empty();
    if (race)
        for (const Press& press : o.racePresses)
            pressNeedsShotRace = pressNeedsShotRace || press.button != static_cast<std::uint8_t>(PressButton::View);
    if (!o.shotRace && (!o.raceShots.empty() || pressNeedsShotRace))
        return "--race-shots and --race-press go with --menus --shot T --shot-race N (the race the menus chose, run "
               "through the player's race screen); of --race, --race-press takes view@T only (the race's view button)";
    // By now --shot-race is known to come with --menus, so the missing tick budget is the one
    // thing left to ask for.
    if (o.shotRace && !o.shot)
        return "--shot-race N needs --shot T (the menus' own tick budget: the race is the menus' choice)";
    // The last rule here, so that a more specific message about a menus option is given before
    // this general one.
    if (o.menus && (race || o.headless || !o.replayFile.empty() || !o.expect.empty()))
        return "--menus is an option of the flow (the title's Start leads to the game's menus) and of --shot: not of "
               "--race, --headless, --expect or a replay";
    return {};
}

// Called from checkFlowRun once --race has been ruled out. Recording and playing share the list of
// options that would make a played run differ from the recorded one, but each has its own message.
std::string checkFlowRecording(ParseState& state, bool menusShot) {
    const RaceOptions& o = state.options;
    const bool recording = !o.recordFlow.empty();
    const bool playing = !o.playFlow.empty();
    if (!recording && !playing) return {};
    // Includes the camera cycle from the environment, so a run can be refused here although none
    // of its arguments is at fault.
    const bool unreproducible =
        o.settingsHold || o.settingsMenuAt || o.devWinKey || debugCameraCycleWanted() || o.autodrive;
    if (menusShot)
        return "--record-flow and --play-flow are options of the flow, and the menus' shot starts in the menus";
    if (recording && playing)
        return "--record-flow records a run played by hand and --play-flow plays a recording in a hidden run: not both";
    if (recording && o.fastForward)
        return "--record-flow records a flow someone plays (or, with --hidden, a --press script: the tests' way): not "
               "with --fast-forward";
    // A scripted Start is refused because the recording would not contain it, and playing the file
    // back would then lack that press.
    if (recording && (o.pressStartAt || o.browse))
        return "--record-flow records the flow's controls: not with --press-start-at or --browse, whose Start it "
               "would not keep";
    if (recording && unreproducible)
        return "--record-flow cannot be reproduced with --settings-hold, --settings-menu-at, --dev-win-key, "
               "--debug-camera-cycle or --autodrive";
    // Playback needs a hidden window, whereas recording is accepted in a shown one too.
    if (playing && !o.hidden)
        return "--play-flow is an option of a hidden flow (--hidden): the pictures of its ticks are --flow-shots";
    if (playing && unreproducible)
        return "--play-flow cannot be reproduced with --settings-hold, --settings-menu-at, --dev-win-key, "
               "--debug-camera-cycle or --autodrive";
    // The recording is the one source of controls during playback; a second script would compete
    // with it.
    if (playing && (!o.presses.empty() || o.pressStartAt))
        return "--play-flow gives the flow its controls: not with --press or --press-start-at";
    return {};
}

// Sorts the run into a race, a shot of the menus or the flow, and refuses what does not fit.
// Besides checking, it fills o.flow, o.menus and the default picture name, which the later checks
// read, so it has to run before them.
std::string checkFlowRun(ParseState& state, bool race, bool menusShot) {
    RaceOptions& o = state.options;
    // menusShot is also true for --menus --deterministic without a shot. Refusing that here is
    // what allows *o.shot to be read below.
    if (menusShot && !o.shot) return "--menus --deterministic needs --shot T";
    if (menusShot) {
        // The menus have no last tick of their own: a shot runs at most an hour of them.
        const std::string range = " is past the menus' shot's last tick (ticks 0 to " +
                                  std::to_string(kMostMenusShotTicks - 1) + ", an hour of the menus)";
        // The limit itself is refused, since ticks count from 0: the last accepted tick is
        // kMostMenusShotTicks - 1, the one the message names.
        if (*o.shot >= kMostMenusShotTicks) return "--shot " + std::to_string(*o.shot) + range;
        for (const std::uint64_t tick : o.shots)
            if (tick >= kMostMenusShotTicks) return "--shots " + std::to_string(tick) + range;
    }
    if (menusShot && o.pressStartAt)
        return "--press-start-at is an option of the flow, and the menus' shot starts in the menus";
    if (race && (!o.recordFlow.empty() || !o.playFlow.empty()))
        return "--record-flow and --play-flow are options of the flow (varnel without --race)";
    if (race && !o.flowShots.empty())
        return "--flow-shots is an option of a hidden flow (varnel without --race, with --hidden)";
    if (race && (o.pressStartAt || !o.presses.empty()))
        return "--press-start-at and --press are options of the flow (varnel without --race)";
    // The rules for a race end here; everything below can take it that --race was not given.
    if (race) return {};
    // A lone file name with no option of a race run is most likely a disc image, so it gets its
    // own advice. This has to come before the next check, which refuses any replay in general
    // words.
    if (!o.replayFile.empty() && !o.headless && !o.shot && !o.deterministic && o.expect.empty() && !menusShot)
        return core::shownText(o.replayFile, 4096) +
               " is not a disc image: a CHD image of the disc, its name ending in .chd, starts the game (varnel "
               "DISC.chd), a folder of the disc's files is named with --disc, and a replay plays with varnel --race "
               "REPLAY.vrpl";
    // A shot of the menus may carry --shot and --deterministic, but --headless, a replay and
    // --expect are refused for it as well.
    if (o.headless || (!menusShot && (o.shot || o.deterministic)) || !o.replayFile.empty() || !o.expect.empty())
        return "--headless, --deterministic, --shot, --expect and a replay are options of --race (--shot and "
               "--deterministic also of --menus); without it varnel starts at the logo in a window and shows the "
               "menus after the title";
    if (!o.presses.empty() && !o.hidden && !menusShot)
        return "--press is for a window that is never shown (--hidden): in a window someone plays, it would be ignored";
    // With no window to press Start in, the run needs at least one scripted source of input.
    if (o.hidden && !o.pressStartAt && o.presses.empty() && o.playFlow.empty())
        return "a hidden flow has no one to press Start: give --press-start-at N, --press start@N or --play-flow file";
    if (std::string message = checkFlowRecording(state, menusShot); !message.empty()) return message;
    if (!o.flowShots.empty() && (menusShot || !o.hidden))
        return "--flow-shots is an option of a hidden flow (--hidden): the pictures of its ticks, as the window draws "
               "them";
    // Filled in before checkDeterministicRun, which accepts an output name without a --shot
    // because flowShots is not empty.
    if (!o.flowShots.empty() && o.out.empty()) o.out = "shot.png";
    // What is neither a race nor a shot of the menus is the flow. It leads to the menus, so
    // o.menus is set for it too and from here on no longer shows whether --menus was given.
    o.flow = !menusShot;
    if (o.flow) o.menus = true;
    return {};
}

// Checks the course options against the row of the chosen race mode. It changes nothing, and a run
// that gives none of these options passes at once.
std::string checkRaceModeOptions(ParseState& state, bool race) {
    const RaceOptions& o = state.options;
    if (!o.mode && !o.timeOfDay && !o.laps && !o.reverse) return {};
    if (!race || !o.replayFile.empty())
        return "--mode, --two-players, --reverse, --time-of-day and --laps are options of --race without a replay (a "
               "replay carries its own start; the flow's picker has a line for each)";
    // Without --mode the first row applies, so --race --laps is measured against that mode's
    // limits. o.mode is used directly as an index and must hold a row number of the table.
    const RaceModeRow& row = raceModeTable()[o.mode.value_or(0)];
    const std::string name(row.name);
    if (o.reverse && !row.reverseAllowed) return "--reverse: the mode " + name + " has no reverse course";
    if (o.timeOfDay && !row.timeOfDayAllowed)
        return "--time-of-day: the mode " + name + " has its own course and time of day";
    // Both bounds are included: in a row of 2 to 10 laps, 10 passes and 11 is refused.
    if (o.laps && (*o.laps < row.lapsMin || *o.laps > row.lapsMax)) {
        // A mode with one possible lap count names that number instead of a range such as 3 to 3.
        if (row.lapsMin == row.lapsMax)
            return "--laps: the mode " + name + " takes " + std::to_string(row.lapsMin) + " laps";
        return "--laps: the mode " + name + " takes " + std::to_string(row.lapsMin) + " to " +
               std::to_string(row.lapsMax) + " laps";
    }
    return {};
}

// Settles whether the run is deterministic, refuses what contradicts that, and fills the defaults
// of such a run. The checks of recording, windows and devices after it rely on the o.deterministic
// it leaves behind.
std::string checkDeterministicRun(ParseState& state) {
    RaceOptions& o = state.options;
    const bool shotRun = o.shot || o.shotRange;
    // Asking for a picture implies a deterministic run. Set before the rules below, or --shot 100
    // --out a.png would be refused for lacking --deterministic.
    if (shotRun) o.deterministic = true;
    if (o.shot && o.shotRange) return "--shot T and --shot-range A-B are two ways to ask for pictures: give one";
    // --out alone is forgiven when --flow-shots is given, since a hidden flow writes pictures
    // without being deterministic; --pictures-per-tick is not.
    if (!o.deterministic && ((!o.out.empty() && o.flowShots.empty()) || o.picturesPerTick))
        return "--out and --pictures-per-tick are options of the deterministic run (--deterministic, --shot or "
               "--shot-range); --out also of --flow-shots";
    if (!o.deterministic && o.checkInputs)
        return "--check-inputs is an option of the deterministic run (--deterministic, --shot or --shot-range)";
    if (!o.deterministic && !o.soundOut.empty())
        return "--sound-out is an option of the deterministic run (--deterministic, --shot or --shot-range)";
    // Catches --deterministic --out without any shot: the run is deterministic but has no picture
    // to name.
    if (!shotRun && o.flowShots.empty() && !o.out.empty())
        return "--out names the file of a --shot (the stem of the pictures of a --shot-range or of --flow-shots)";
    // A shot fixes the length of the run itself, so a separate tick count could contradict it.
    if (o.shot && ticksGiven(o)) return "--shot T runs ticks 0 to T: it does not take --ticks";
    if (o.shotRange && ticksGiven(o)) return "--shot-range A-B runs ticks 0 to B: it does not take --ticks";
    if (o.autodrive && !o.replayFile.empty())
        return "--autodrive drives a race with no replay: a replay's race is driven by its own pad samples, which the "
               "autopilot would override";
    // A flow is excepted for --autodrive because checkMenusOptions has already limited it to a
    // hidden one. The view presses must have been moved to o.viewPresses by runCrossChecks before
    // this test.
    if (((o.autodrive && !o.flow) || !o.viewPresses.empty()) && !o.deterministic && !o.headless)
        return "--autodrive and --race-press view@T are options of the deterministic run (--deterministic, --shot or "
               "--shot-range) and of --headless: not of a run played in a window";
    if (o.deterministic && o.headless) return "--deterministic draws on a device, and --headless makes none";
    // Options that leave no flag of their own are noticed by their value: a rate mode other than
    // Display or a frame log name that is not empty.
    if (o.deterministic && (o.hidden || o.rateMode != RateMode::Display || o.vrr || o.fastForward ||
                            !o.frameLog.empty() || o.resizeAt || o.removeDeviceAt || o.settingsHold || o.liveRate))
        return "--hidden, --rate, --vrr, --fast-forward, --frame-log, --resize-at, --remove-device-at, --settings-hold "
               "and --live-rate are options of the windowed run, and --deterministic makes no window";
    if (o.deterministic) {
        // sizeGiven is needed because width and height hold numbers either way; a size from the
        // user is kept, otherwise the picture is 640 by 448.
        if (!state.sizeGiven) {
            o.width = 640;
            o.height = 448;
        }
        if (shotRun) {
            // Pictures get a default file name and are drawn without anti-aliasing unless the user
            // asked for a setting of it; a deterministic run without a shot keeps both members as
            // they are.
            if (o.out.empty()) o.out = "shot.png";
            if (!state.taaGiven) o.antiAliasing = false;
        }
    }
    return {};
}

std::string checkDeviceOptions(ParseState& state) {
    const RaceOptions& o = state.options;
    // A run counts as not played by hand if any of these holds. o.deterministic already covers the
    // shots, so they need no test of their own.
    const bool notPlayed = o.headless || o.deterministic || o.hidden || !o.expect.empty();
    // The developer's option lifts the refusal for runs that are not played, with two exceptions:
    // --headless is refused even with it, and so is --fast-forward.
    if (o.antiAliasingKind != 0 && (o.fastForward || (notPlayed && !(o.devAntiAliasing && !o.headless))))
        return "--anti-aliasing dlaa and fsr are for a run played by hand: --headless, --deterministic, --shot, "
               "--hidden, --fast-forward and --expect draw with the own TAA (a developer's --dev-anti-aliasing allows "
               "them in --deterministic, --shot, --hidden and --expect)";
    if ((o.rayShadows || o.rayReflections || o.rtLighting) && o.headless)
        return "--ray-shadows, --ray-reflections and --rt-lighting need a device, and --headless makes none";
    if (o.textureFiltering && o.headless) return "--texture-filtering needs a device, and --headless makes none";
    if (o.textureCompression && o.headless) return "--texture-compression needs a device, and --headless makes none";
    // o.menus is true for the flow as well as for --menus, so what remains is a shot of a race.
    if (o.rtDebugMaterials && (!o.shot || o.menus))
        return "--rt-debug materials is an option of a race's --shot (the picture is the view's)";
    if (o.devCarSplit && o.headless) return "--dev-car-split needs a device, and --headless makes none";
    if (o.devStencilRef != 0 && o.headless) return "--dev-stencil-ref needs a device, and --headless makes none";
    // The value 2 is the setting the message calls on; the other settings may be combined with the
    // debug options.
    if (o.devStencilRef == 2 && (o.debug || o.gpuValidation))
        return "--dev-stencil-ref on does not go with --debug or --gpu-validation: on a device that refuses the shader "
               "the debug layer reports the refusal and ends the run at the first submit, before the fallback can take "
               "over";
    return {};
}

// Refuses, one by one, the options that need a window, a device or pictures. The separate tests
// let each message name the option at fault and what --headless lacks for it.
std::string checkHeadlessOptions(ParseState& state) {
    const RaceOptions& o = state.options;
    if (!o.headless) return {};
    if (o.hidden) return "--hidden is an option of the windowed run, and --headless makes no window";
    if (o.rateMode != RateMode::Display)
        return "--rate is an option of the windowed run, and --headless makes no window";
    if (!o.frameLog.empty())
        return "--frame-log is an option of the windowed run, and --headless makes no frames to log";
    if (o.resizeAt) return "--resize-at is an option of the windowed run, and --headless makes no window";
    if (o.removeDeviceAt) return "--remove-device-at is an option of the windowed run, and --headless makes no device";
    if (o.settingsHold)
        return "--settings-hold is an option of the windowed run, and --headless makes no pictures to hold";
    if (o.settingsMenuAt)
        return "--settings-menu-at is an option of the windowed and the deterministic run, and --headless makes no "
               "pictures to draw the menu on";
    if (o.liveRate) return "--live-rate is an option of the windowed run, and --headless makes no pictures to pace";
    if (o.vrr) return "--vrr is an option of the windowed run, and --headless makes no window";
    // Zero stands for a latency that was not given, so any other number counts as the option.
    if (o.frameLatency != 0)
        return "--frame-latency is an option of the windowed run, and --headless makes no swap chain";
    if (o.sceneParts)
        return "--scene-parts is an option of the windowed and the deterministic run, and --headless makes no frames";
    if (!o.adapter.empty() || o.debug)
        return "--adapter and --debug are options of the windowed run, and --headless makes no device";
    return {};
}

// Checks the options of a run in a window, although it is called for every run. The deterministic
// flag must be final by now, because --shot is recognised here through it.
std::string checkWindowedRun(ParseState& state) {
    const RaceOptions& o = state.options;
    std::string fastForward;
    if (o.fastForward) {
        if (o.headless)
            fastForward = "--fast-forward is an option of the windowed run, and --headless makes no window";
        else if (!o.record.empty())
            fastForward = "--fast-forward is not a race anyone plays, so it has nothing to --record";
        else if (o.rateMode != RateMode::Display || o.vrr)
            fastForward = "--fast-forward paces nothing, so it takes neither --rate nor --vrr";
    }
    if (!fastForward.empty()) return fastForward;
    if (o.devWinKey && (o.headless || o.deterministic || !o.replayFile.empty() || o.fastForward))
        return "--dev-win-key is a key of a race played in a window: not with --headless, --deterministic, "
               "--fast-forward or a replay";
    if (std::string message = checkDeviceOptions(state); !message.empty()) return message;
    if (o.liveRate && o.removeDeviceAt)
        return "--live-rate and --remove-device-at are checks of the windowed run that are not given together";
    // Comes last, so a clash with --headless that an earlier check describes more closely, such as
    // that of --ray-shadows, is answered there.
    return checkHeadlessOptions(state);
}

// Runs the checks in a fixed order and stops at the first refusal, whose text it returns; empty
// text means the run is accepted. The order matters because some checks also fill members that
// later ones read. On a refusal the state may be partly changed and is not meant to be used.
std::string runCrossChecks(ParseState& state) {
    RaceOptions& o = state.options;
    const bool race = state.race;
    if (std::string message = checkMenusOptions(state, race); !message.empty()) return message;
    // Worked out before checkFlowRun sets o.menus for a flow and before checkDeterministicRun sets
    // o.deterministic for a shot, which is why o.shot is tested here too.
    const bool menusShot = o.menus && (o.shot || o.deterministic);
    if (std::string message = checkFlowRun(state, race, menusShot); !message.empty()) return message;
    if (race) {
        // checkMenusOptions has left only view presses in a race, so the tick is all that needs
        // keeping: view@50 becomes 50. Has to happen before checkDeterministicRun, which tests
        // o.viewPresses.
        for (const Press& press : o.racePresses) o.viewPresses.push_back(press.tick);
        o.racePresses.clear();
    }
    if (std::string message = checkRaceModeOptions(state, race); !message.empty()) return message;
    if (std::string message = checkDeterministicRun(state); !message.empty()) return message;
    // Placed after checkDeterministicRun so that a --shot, which sets o.deterministic, is refused
    // here as well.
    if (!o.record.empty() && (o.headless || o.deterministic || !o.replayFile.empty()))
        return "--record writes the pad samples of a race played in a window: it is not an option of --headless, "
               "--deterministic or a replay";
    if (std::string message = checkWindowedRun(state); !message.empty()) return message;
    // True only if the switch was given and asks for fullscreen; an absent switch and the opposite
    // one both skip these refusals.
    if (state.fullscreenSwitch == true) {
        if (o.headless || o.deterministic || o.hidden || !o.expect.empty())
            return "--fullscreen is an option of a run played by hand: not of --headless, --deterministic (or --shot), "
                   "--hidden or --expect";
        // An explicit request for fullscreen clashes with a size, whereas without the switch a
        // given size simply makes the default below a window.
        if (state.sizeGiven || o.resizeAt)
            return "--fullscreen takes the display's size: it does not go with --size or --resize-at";
    }

    // Derived members.
    if (state.fullscreenSwitch)
        o.fullscreen = *state.fullscreenSwitch;
    else
        o.fullscreen =
            !(o.headless || o.deterministic || o.hidden || !o.expect.empty() || state.sizeGiven || o.resizeAt);
    // These flags say that the command line settled a setting, not which way: the switch that
    // turns sound off sets the sound flag just as its opposite does. A resize counts as a window
    // size as well.
    state.overrides.windowSize = state.sizeGiven || o.resizeAt.has_value();
    state.overrides.fullscreen = state.fullscreenSwitch.has_value();
    state.overrides.vrr = state.vrrSwitch.has_value();
    state.overrides.sound = state.soundSwitch.has_value();
    state.overrides.rumble = state.rumbleSwitch.has_value();
    return {};
}

} // namespace varnel::host
