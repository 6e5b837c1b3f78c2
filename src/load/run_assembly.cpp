#include "load/run_assembly.hpp"

#include "load/game_operations.hpp"

namespace varnel::load {

using core::Outcome;

sim::RaceSoundRequest soundTablesQuery(const host::RaceStart& words, const CarsSoundRecords& cars) {
    sim::RaceSoundRequest query;
    query.mode = static_cast<std::int32_t>(words.selection.mode);
    query.courseSub = words.selection.courseSub;
    query.rampWord = words.config.rampWord;
    const std::uint32_t back = words.selection.mode == 8 ? 68 : 119;
    query.seed = static_cast<std::int32_t>(words.frameWordStart - back);
    query.cars = cars.records;
    query.difficulty = words.selection.difficulty;
    query.courseGroup = cars.group;
    return query;
}

Outcome<sim::SoundTables> assembleCarSound(const DiscGame& game, const host::RaceStart& words, const LineUp& lineUp) {
    using Result = Outcome<sim::SoundTables>;
    auto records = buildCarsSoundRecords(words, lineUp);
    if (!records.ok) return Result::passOn(records);
    auto tables = soundTables(game, soundTablesQuery(words, records.value));
    if (!tables.ok) return Result::wrap("the sound tables", tables);
    return std::move(tables.value);
}

std::uint32_t raceLibraryRandom(const host::RaceStart& words, bool replaying, bool fresh,
                                const sim::SoundTables& sound) {
    if (!replaying && fresh && sound.present != 0) return sound.randomWord;
    return words.config.libraryRandom;
}

} // namespace varnel::load
