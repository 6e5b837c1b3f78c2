#include "host/race/disc_race.hpp"

#include "host/race/replay_set_up.hpp"
#include "host/race/session_inputs.hpp"
#include "load/race_preparation.hpp"
#include "load/run_assembly.hpp"

#include <memory>
#include <utility>

namespace varnel::host {

RaceSetUp defaultDiscRaceSetUp() {
    auto setUp = loadPadDriverReplay("", 0, std::nullopt);
    return std::move(setUp.value);
}

RaceSetUp freeRunDiscRaceSetUp() {
    RaceSetUp setUp = defaultDiscRaceSetUp();
    RaceStart& start = setUp.start;
    start.selection.mode = 3;
    start.config.mode = 3;
    start.selection.carCount = 1;
    start.config.carCount = 1;
    start.selection.computerCars = 0;
    return setUp;
}

core::Outcome<PreparedRace> prepareDiscRace(const std::filesystem::path& disc, RaceSetUp setUp, bool autopilot,
                                            int threads, const core::Clock& clock) {
    using Result = core::Outcome<PreparedRace>;
    PreparedRace race;
    // A race of kind 0 without the camera cycle or the extra chase camera.
    setUp.cameraCycle = 0;
    if (!setUp.replay) setUp.start.cameraOptions = 0;
    const auto hud = chooseRaceHud(setUp);
    if (!hud.ok) return Result::passOn(hud);

    auto assembled = load::assembleRace(disc, setUp.start, static_cast<int>(hud.value.kind), threads, clock,
                                        load::AssembleOptions{false, true, true, {}});
    if (!assembled.ok) return Result::passOn(assembled);
    load::AssembledRace& parts = assembled.value;
    if (autopilot) parts.sim->autopilot = 1;
    race.loadTimes = parts.times;
    const auto steps = soundRampSteps(parts.sim->sound, setUp.start.volumeSteps);
    if (!steps.ok) return Result::passOn(steps);

    auto session = openRaceSession(setUp, 0, hud.value, parts, {});
    if (!session.ok) return Result::passOn(session);
    race.session = std::move(session.value);
    race.mixer = std::make_unique<audio::TickMixer>(std::move(parts.samples));
    race.setUp = std::move(setUp);
    return race;
}

core::Outcome<PreparedRace> prepareDiscRace(const std::filesystem::path& disc, RaceSetUp setUp, bool autopilot) {
    core::CounterClock clock;
    return prepareDiscRace(disc, std::move(setUp), autopilot, 2, clock);
}

} // namespace varnel::host
