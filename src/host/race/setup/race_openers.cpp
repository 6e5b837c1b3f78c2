// The race openers and the flow's opener.

#include "host/race/setup/race_openers.hpp"

#include "host/race/setup/race_load.hpp"
#include "host/race/setup/race_start_words.hpp"
#include "host/race/setup/replay_set_up.hpp"
#include "host/race_modes/race_modes.hpp"
#include "load/run_assembly.hpp"

#include <utility>

namespace varnel::host {

namespace {

// True means that the refusal is already in `out` and the opener can return it at once; with a
// path given, `out` is not touched. Only an empty path is refused here, and whether the path can
// be read is left to the load.
template <class T> bool noDisc(const std::string& disc, core::Outcome<T>& out) {
    if (!disc.empty()) return false;
    out = core::Outcome<T>::failure(kNoDiscText);
    return true;
}

} // namespace

std::uint8_t handPlayedVibration(const RaceOptions& options) {
    const bool unwatched = options.headless || options.deterministic || options.hidden || !options.expect.empty();
    // Reads as (!unwatched && options.rumble) ? 1 : 0. Fast-forward does not switch the vibration
    // off, although reproducibleRun counts it.
    return !unwatched && options.rumble ? 1 : 0;
}

bool reproducibleRun(const RaceOptions& o) {
    return o.headless || o.deterministic || o.hidden || !o.expect.empty() || o.fastForward;
}

std::optional<RaceStart> commandLineRaceWords(const RaceOptions& options) {
    // Mode, time of day and laps are optionals, so an explicit 0 still counts as asked for, while
    // reverse counts only when it is on. With --laps 5 alone the race is that of row 0, forwards,
    // at time of day 0, with 5 laps before the row's limits are applied.
    if (!options.mode && !options.reverse && !options.timeOfDay && !options.laps) return std::nullopt;
    const RaceModeRow& row = raceModeTable()[options.mode.value_or(0)];
    // Without --laps the default race's 3 laps go in, and they too are clamped to the row's
    // limits.
    const std::int32_t laps = options.laps.value_or(static_cast<std::int32_t>(defaultRaceConfig().config.lapThreshold));
    return raceSetupForMode(row, options.reverse, options.timeOfDay.value_or(0), laps);
}

core::Outcome<PreparedRace> loadCommandLineRace(const RaceOptions& options, const std::string& disc,
                                                const core::Clock& clock, const std::function<void(float)>& progress) {
    // Starts as a success only to give noDisc something to overwrite; past that check the outcome
    // returned is another one.
    core::Outcome<PreparedRace> out = PreparedRace{};
    if (noDisc(disc, out)) return out;
    auto setUp = loadPadDriverReplay(options.replayFile, handPlayedVibration(options), commandLineRaceWords(options));
    if (!setUp.ok) return core::Outcome<PreparedRace>::passOn(setUp);
    setUp.value.racePresses = options.viewPresses;
    return prepareRace(std::move(setUp.value), options, disc, clock, RaceKind::played, progress);
}

core::Outcome<PreparedRace> loadPreparedRun(const RaceStart& start, const RaceOptions& options, const std::string& disc,
                                            const core::Clock& clock) {
    core::Outcome<PreparedRace> out = PreparedRace{};
    if (noDisc(disc, out)) return out;
    // The empty path names no replay file, so the set-up is made from `start`.
    auto setUp = loadPadDriverReplay("", handPlayedVibration(options), start);
    if (!setUp.ok) return core::Outcome<PreparedRace>::passOn(setUp);
    return prepareRace(std::move(setUp.value), options, disc, clock, RaceKind::played, {});
}

core::Outcome<PreparedRace> loadDemoRace(const RaceOptions& options, const std::string& disc, const core::Clock& clock,
                                         const std::array<std::uint32_t, 11>& demo,
                                         const std::array<std::uint8_t, 3>& volumes) {
    core::Outcome<PreparedRace> out = PreparedRace{};
    if (noDisc(disc, out)) return out;
    RaceStart start = demoSetUpDefaults(demo);
    // demoSetUpDefaults puts 13 in all three volume steps, so the caller's volumes have to be
    // written after it.
    start.volumeSteps = volumes;
    RaceSetUp setUp = raceSetUpFrom(start, defaultControls(0));
    // The kind also travels to the session as a number. As neither value is `played`, prepareRace
    // leaves the camera choices and autodrive out of a demo.
    const RaceKind kind = demo[10] == 1 ? RaceKind::chosenDemo : RaceKind::demo;
    return prepareRace(std::move(setUp), options, disc, clock, kind, {});
}

core::Outcome<PreparedRace> loadPlayerRace(const RaceStart& start, std::uint8_t vibration, const RaceOptions& options,
                                           const std::string& disc, const core::Clock& clock,
                                           const std::vector<std::uint8_t>* block) {
    core::Outcome<PreparedRace> out = PreparedRace{};
    if (noDisc(disc, out)) return out;
    // A null block is allowed: raceControls then falls back to the default controllers.
    RaceSetUp setUp = raceSetUpFrom(start, raceControls(vibration, block));
    return prepareRace(std::move(setUp), options, disc, clock, RaceKind::played, {});
}

FlowData flowDataFrom(load::AssembledScreens assembled, std::uint32_t libraryRandom) {
    FlowData data;
    data.libraryRandom = libraryRandom;
    data.hud = std::move(assembled.hud);
    data.menusLoadTime = assembled.loadNanoseconds;
    DemoChooser& chooser = data.demoRotation;
    for (std::size_t i = 0; i < chooser.rotation.selector.size(); ++i)
        chooser.rotation.selector[i] = static_cast<std::int32_t>(assembled.screens.demoSelector[i]);
    // The rotation has to be complete before nextDemo picks from it. Position 7 marks the order as
    // used up, so the cleared order is never played as it stands.
    chooser.rotation.seed = 409;
    chooser.rotation.order = {};
    chooser.rotation.position = 7;
    chooser.rotation.variantCounter = 0;
    chooser.demoCarCounts = assembled.screens.demoCarCounts;
    chooser.previewCarCounts = assembled.screens.previewCarCounts;
    chooser.counter = 0;
    const sim::DemoPick first = sim::nextDemo(chooser.rotation);
    chooser.counter = 1;
    // The first demo is made with 0, the counter's value before the pick, while the counter
    // already stands at 1 for the one that follows.
    data.firstDemo = demoRaceSpec(first, 0, chooser.demoCarCounts);
    data.demoChosen = 1;
    // The screens move out last, because the selector and both car counts are read from them
    // above.
    data.screens = std::move(assembled.screens);
    if (assembled.cinematicMusic) {
        data.musicMixer = audio::TickMixer::makeForStream(std::move(assembled.cinematicMusic->samples),
                                                          assembled.cinematicMusic->level);
        // The music holds a plain pointer to the mixer that data.musicMixer owns. The mixer lives
        // on the heap, so the pointer stays good when FlowData is moved, and as FlowData declares
        // the mixer before the music, the music is destroyed first.
        data.music = std::make_unique<CinematicMusic>(data.musicMixer.get());
    }
    return data;
}

core::Outcome<FlowData> loadFlow(const RaceOptions& options, const std::string& disc, const core::Clock& clock,
                                 const std::function<void(float)>& progress) {
    core::Outcome<FlowData> out = FlowData{};
    if (noDisc(disc, out)) return out;
    // No race is opened from this set-up. Only its start words and the HUD kind chosen from it are
    // used, and its controls and tick count are dropped.
    auto setUp = loadPadDriverReplay(options.replayFile, handPlayedVibration(options), std::nullopt);
    if (!setUp.ok) return core::Outcome<FlowData>::passOn(setUp);
    const auto hud = chooseRaceHud(setUp.value);
    if (!hud.ok) return core::Outcome<FlowData>::passOn(hud);
    auto assembled = load::assembleMenus(std::filesystem::path(disc), setUp.value.start, hud.value.kind, clock, true);
    if (!assembled.ok) return core::Outcome<FlowData>::passOn(assembled);
    // Progress is reported once, after the assembly has succeeded; a failed load reports nothing.
    if (progress) progress(1.0f);
    return flowDataFrom(std::move(assembled.value), setUp.value.start.config.libraryRandom);
}

} // namespace varnel::host
