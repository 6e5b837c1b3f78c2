/*
 * Prepares a race from the disc in one pass: it chooses the HUD, assembles the race's parts,
 * checks the sound ramp's steps and opens a session on the parts. The session, load times, samples
 * and set-up then make up the returned race. A failure at any of these steps ends the pass and
 * becomes the result.
 */
#include "support/disc_race.hpp"

#include "core/clock.hpp"
#include "host/race/replay_set_up.hpp"
#include "host/race/session_inputs.hpp"
#include "load/race_preparation.hpp"
#include "load/run_assembly.hpp"

#include <memory>
#include <utility>

namespace varnel::test {

host::RaceSetUp defaultDiscRaceSetUp() {
    auto setUp = host::loadPadDriverReplay("", 0, std::nullopt);
    return std::move(setUp.value);
}

core::Outcome<host::PreparedRace> prepareDiscRace(const std::filesystem::path& disc, host::RaceSetUp setUp,
                                                  bool autopilot) {
    using Result = core::Outcome<host::PreparedRace>;
    host::PreparedRace race;
    // A race of kind 0 without the camera cycle or the extra chase camera.
    setUp.cameraCycle = 0;
    // Only a set-up without a replay has its camera options cleared; a replay's stay as they came.
    if (!setUp.replay) setUp.start.cameraOptions = 0;
    const auto hud = host::chooseRaceHud(setUp);
    if (!hud.ok) return Result::passOn(hud);

    core::CounterClock clock;
    auto assembled = load::assembleRace(disc, setUp.start, static_cast<int>(hud.value.kind), 2, clock,
                                        load::AssembleOptions{false, true, true, {}});
    if (!assembled.ok) return Result::passOn(assembled);
    load::AssembledRace& parts = assembled.value;
    if (autopilot) parts.sim->autopilot = 1;
    race.loadTimes = parts.times;
    const auto steps = host::soundRampSteps(parts.sim->sound, setUp.start.volumeSteps);
    if (!steps.ok) return Result::passOn(steps);

    auto session = host::openRaceSession(setUp, 0, hud.value, parts, {});
    if (!session.ok) return Result::passOn(session);
    race.session = std::move(session.value);
    // The samples leave the parts only once the session has been opened on them, and the set-up
    // moves last because the calls above still read it.
    race.mixer = std::make_unique<audio::TickMixer>(std::move(parts.samples));
    race.setUp = std::move(setUp);
    return race;
}

} // namespace varnel::test
