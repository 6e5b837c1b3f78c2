/*
 * Four ways of opening a race end in the same call to prepareRace and differ in where the start
 * words and the controls come from. Each opener first refuses an empty disc path, then builds a
 * RaceSetUp and moves it on together with the race kind. Failures are returned as outcomes.
 */
#include "host/race/run_openers.hpp"

#include "host/race/prepare_race.hpp"
#include "host/race/race_setups.hpp"
#include "host/race/replay_set_up.hpp"
#include "host/race_modes/race_modes.hpp"

#include <utility>

namespace varnel::host {

namespace {

// True means the caller must return out, which now holds the failure; on false out is untouched.
template <class T> bool noDisc(const std::string& disc, core::Outcome<T>& out) {
    if (!disc.empty()) return false;
    out = core::Outcome<T>::failure(kNoDiscText);
    return true;
}

} // namespace

std::uint8_t handPlayedVibration(const RaceOptions& options) {
    // Any one of these conditions turns vibration off, whatever the rumble option says.
    const bool unwatched = options.headless || options.deterministic || options.hidden || !options.expect.empty();
    return !unwatched && options.rumble ? 1 : 0;
}

std::optional<RaceStart> commandLineRaceWords(const RaceOptions& options) {
    // One option is enough to build a full set of words, with defaults for the rest: laps 5 alone
    // gives row 0, time of day 0 and 5 laps.
    if (!options.mode && !options.reverse && !options.timeOfDay && !options.laps) return std::nullopt;
    // The mode indexes the table directly, so it must already be a valid row.
    const RaceModeRow& row = raceModeTable()[options.mode.value_or(0)];
    const std::int32_t laps = options.laps.value_or(static_cast<std::int32_t>(defaultRaceConfig().config.lapThreshold));
    return raceSetupForMode(row, options.reverse, options.timeOfDay.value_or(0), laps);
}

core::Outcome<PreparedRace> loadCommandLineRace(const RaceOptions& options, const std::string& disc,
                                                const core::Clock& clock, const std::function<void(float)>& progress) {
    core::Outcome<PreparedRace> out = PreparedRace{};
    if (noDisc(disc, out)) return out;
    auto setUp = loadPadDriverReplay(options.replayFile, handPlayedVibration(options), commandLineRaceWords(options));
    if (!setUp.ok) return core::Outcome<PreparedRace>::passOn(setUp);
    // Has to be set before prepareRace takes the set-up by move.
    setUp.value.racePresses = options.viewPresses;
    return prepareRace(std::move(setUp.value), options, disc, clock, RaceKind::played, progress);
}

core::Outcome<PreparedRace> loadPreparedRun(const RaceStart& start, const RaceOptions& options, const std::string& disc,
                                            const core::Clock& clock) {
    core::Outcome<PreparedRace> out = PreparedRace{};
    if (noDisc(disc, out)) return out;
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
    // Written after the defaults, which would otherwise replace the caller's volumes.
    start.volumeSteps = volumes;
    RaceSetUp setUp = raceSetUpFrom(start, defaultControls(0));
    // The last demo word picks the kind: 1 gives chosenDemo, any other value demo.
    const RaceKind kind = demo[10] == 1 ? RaceKind::chosenDemo : RaceKind::demo;
    return prepareRace(std::move(setUp), options, disc, clock, kind, {});
}

core::Outcome<PreparedRace> loadPlayerRace(const RaceStart& start, std::uint8_t vibration, const RaceOptions& options,
                                           const std::string& disc, const core::Clock& clock,
                                           const std::vector<std::uint8_t>* block) {
    core::Outcome<PreparedRace> out = PreparedRace{};
    if (noDisc(disc, out)) return out;
    // The controls come from the caller's vibration value and block, so the options' rumble
    // setting is not consulted here.
    RaceSetUp setUp = raceSetUpFrom(start, raceControls(vibration, block));
    return prepareRace(std::move(setUp), options, disc, clock, RaceKind::played, {});
}

} // namespace varnel::host
