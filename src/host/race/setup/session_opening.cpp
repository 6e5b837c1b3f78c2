// The race session's configuration and its opening.

#include "host/race/setup/session_opening.hpp"

#include "core/byte_writer.hpp"
#include "load/run_assembly.hpp"

#include <algorithm>

namespace varnel::host {

sim::RaceConfig sessionConfig(const RaceSetUp& setUp, std::uint8_t kind, const HudChoice& hud,
                              const sim::SoundTables& sound, const std::array<std::uint8_t, 14>& models,
                              const SessionViewOptions& view) {
    const RaceStart& start = setUp.start;
    const RaceStartConfig& words = start.config;
    // Converts an unsigned word to the signed field type with its bits kept, so 0xFFFFFFFF becomes
    // -1.
    auto word = [](std::uint32_t value) { return static_cast<std::int32_t>(value); };
    sim::RaceConfig config;
    config.mode = word(words.mode);
    config.difficulty = word(words.difficulty);
    config.classWord = word(words.classWord);
    config.reverse = word(words.reverse);
    config.surfaceWord = word(words.surfaceWord);
    config.courseSub = word(words.courseSub);
    config.lapThreshold = word(words.lapThreshold);
    config.carCount = word(words.carCount);
    config.rampWord = word(words.rampWord);
    config.rubberBandSwitch = word(words.rubberBandSwitch);
    config.checkpointRace = word(words.checkpointRace);
    // The configuration's own array sets the bound, so the start words must hold at least as many
    // sections.
    for (std::size_t i = 0; i < config.bestSections.size(); ++i) config.bestSections[i] = word(words.bestSections[i]);
    config.bestLap = word(words.bestLap);
    config.trackChoice = word(words.trackChoice);
    // The library random word depends on the whole start, on whether a replay is played and on
    // whether the kind is 0.
    config.libraryRandom = load::raceLibraryRandom(start, setUp.replay != nullptr, kind == 0, sound);
    config.seed = start.seed;
    config.controls = setUp.controls;
    config.carModels = models;
    config.viewGeneration = 1;
    config.viewWord = hud.kind;
    // Four words of 4 bytes make 16 bytes in class, variant, class, variant order; std::copy
    // checks no bounds, so viewBytes must have room for them.
    core::ByteWriter cars;
    for (std::uint32_t value : {hud.firstClass, hud.firstVariant, hud.secondClass, hud.secondVariant})
        cars.putLe(value, 4);
    std::copy(cars.bytes.begin(), cars.bytes.end(), config.viewBytes.begin());
    // 4 bytes of draw distance, 1 of mirror and 3 of zero make 8; viewOptions must hold at least
    // that many.
    core::ByteWriter options;
    options.putLe(view.drawDistance, 4);
    options.putByte(view.rearMirror);
    options.putLe(0, 3);
    std::copy(options.bytes.begin(), options.bytes.end(), config.viewOptions.begin());
    config.viewOptionBytes = {setUp.cameraCycle, start.cameraOptions};
    return config;
}

core::Outcome<std::unique_ptr<RaceSession>> openRaceSession(const RaceSetUp& setUp, std::uint8_t kind,
                                                            const HudChoice& hud, load::AssembledRace& race,
                                                            const SessionViewOptions& view) {
    using Result = core::Outcome<std::unique_ptr<RaceSession>>;
    // The models are looked up first, so a line-up that fails leaves the assembly's race data
    // untaken.
    auto models = load::carModelFacts(race.lineUp);
    if (!models.ok) return Result::passOn(models);
    const sim::SoundTables none;
    // An assembly without race data gets empty sound tables. Otherwise this refers into race.sim,
    // so the configuration must be built before makeRaceSession takes that data.
    const sim::SoundTables& sound = race.sim ? race.sim->sound : none;
    const sim::RaceConfig config = sessionConfig(setUp, kind, hud, sound, models.value, view);
    return makeRaceSession(config, race.sim, race.view);
}

} // namespace varnel::host
