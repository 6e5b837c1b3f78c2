/*
 * Turns a race set-up and the run's options into a PreparedRace that a stage can be built from.
 * The set-up is adjusted first, then the HUD is chosen, the race's parts are assembled from the
 * disc, and the session and mixer are made from those parts. The first step that fails ends the
 * preparation, and its error is passed on.
 */
#include "host/race/prepare_race.hpp"

#include "host/race/material_table.hpp"
#include "host/race/race_setups.hpp"
#include "host/race/session_inputs.hpp"
#include "load/race_preparation.hpp"
#include "load/run_assembly.hpp"

#include <filesystem>
#include <memory>
#include <utility>

namespace varnel::host {

render::Settings raceRenderSettings(const RaceOptions& options) {
    render::Settings settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.taa = options.antiAliasing;
    settings.jitter = true;
    settings.jitterPhases = 8;
    options.graphicsToggles(settings);
    // Written after the toggles, so these two values stand whatever the toggles set.
    settings.screenFillZoom = 1.0f;
    settings.screenFillLine = 224.0f;
    return settings;
}

core::Outcome<PreparedRace> prepareRace(RaceSetUp setUp, const RaceOptions& options, const std::string& disc,
                                        const core::Clock& clock, RaceKind kind,
                                        const std::function<void(float)>& progress) {
    using Result = core::Outcome<PreparedRace>;
    PreparedRace race;
    // Only a played race gets the second pad and the flag byte. Both go in before the HUD is
    // chosen and the race assembled, since those steps read the set-up.
    if (kind == RaceKind::played) {
        setUp = withSecondPad(setUp, options.debugCameraCycle);
        setUp = withFlagByte(setUp, options.extraChaseCamera ? 1 : 0);
    }

    const auto hud = chooseRaceHud(setUp);
    if (!hud.ok) return Result::passOn(hud);

    load::AssembleOptions assembly{false, true, kind != RaceKind::chosenDemo, {}};
    // Assembly fills the bar from 0 to 0.96; the rest is reported in one step once the session and
    // mixer exist.
    if (progress) assembly.progress = progressPart(progress, 0.0f, 0.96f);
    auto assembled = load::assembleRace(std::filesystem::path(disc), setUp.start, static_cast<int>(hud.value.kind),
                                        static_cast<int>(options.threads), clock, std::move(assembly));
    if (!assembled.ok) return Result::passOn(assembled);
    load::AssembledRace& parts = assembled.value;
    // Has to be set before the session is opened from these parts.
    if (kind == RaceKind::played && options.autodrive) parts.sim->autopilot = 1;
    race.loadTimes = parts.times;

    // Only the outcome matters here: volume steps that give no ramp refuse the race before a
    // session is opened.
    const auto steps = soundRampSteps(parts.sim->sound, setUp.start.volumeSteps);
    if (!steps.ok) return Result::passOn(steps);

    const std::int64_t sceneStart = clock.now();
    // The scene drawer: its build comes with frame building.
    race.sceneTime = clock.now() - sceneStart;

    auto session = openRaceSession(
        setUp, static_cast<std::uint8_t>(kind), hud.value, parts,
        SessionViewOptions{options.drawDistance, options.rearMirror ? std::uint8_t{1} : std::uint8_t{0}});
    if (!session.ok) return Result::passOn(session);
    race.session = std::move(session.value);

    race.mixer = std::make_unique<audio::TickMixer>(std::move(parts.samples));
    // The set-up is moved last because opening the session still reads it.
    race.setUp = std::move(setUp);
    if (progress) progress(1.0f);
    return race;
}

} // namespace varnel::host
