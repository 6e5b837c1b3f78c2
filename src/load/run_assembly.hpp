#pragma once
// A run's data assembled from one opened disc game, step by step, timed on
// the caller's clock and with progress: the race's simulation data, view
// data, renderer's course assets, HUD art and sound, and when asked the
// screens' assets and the cinematic's music. Beside it the cars' sound
// step and the choice of the race's library random word.

#include "core/outcome.hpp"
#include "load/cars_sound.hpp"
#include "load/disc_game.hpp"
#include "load/line_up.hpp"
#include "replay/race_start.hpp"
#include "sim/sound/sound_tables.hpp"

#include <cstdint>

namespace varnel::load {

// The sound tables' query of a race: its mode, course sub, ramp word, the
// seed word (the first frame word less 119, or less 68 in the attract-mode
// demo, mode 8), the cars' sound records, difficulty and group.
sim::RaceSoundRequest soundTablesQuery(const host::RaceStart& words, const CarsSoundRecords& cars);

// The cars' sound records and the race's sound tables. Failures: the
// records' own text, or "the sound tables: " and the cause.
core::Outcome<sim::SoundTables> assembleCarSound(const DiscGame& game, const host::RaceStart& words,
                                                 const LineUp& lineUp);

// The library random word a race starts with: the word the sound tables
// carry when a fresh race (not a replay) read its tables; otherwise the
// race start's own.
std::uint32_t raceLibraryRandom(const host::RaceStart& words, bool replaying, bool fresh,
                                const sim::SoundTables& sound);

} // namespace varnel::load
