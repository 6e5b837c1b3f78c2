#pragma once
// A race's data read from the disc and the executable, step by step, into
// one SimData, with the race's line-up beside it.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "core/outcome.hpp"
#include "load/disc_game.hpp"
#include "load/entry_reads.hpp"
#include "load/line_up.hpp"
#include "replay/race_start.hpp"
#include "sim/state/race_records.hpp"

#include <memory>

namespace varnel::load {

struct RaceLoad {
    std::unique_ptr<sim::SimData> simData;
    LineUp lineUp{};
};

// Every failure has kind 0 and reads from the step down to its cause; no
// SimData survives one. Race start words that fail their check return the
// check's text and read nothing.
core::Outcome<RaceLoad> loadRaceData(const assets::ReleaseRow& row, const assets::ExecutableImage& image,
                                     const host::RaceStart& words, const EntryReader& reader);

// The steps of the load that are no reader's own, each writing only its
// fields of the race data.
core::Outcome<core::Done> loadConstants(const assets::ExecutableImage& image, const assets::ReleaseRow& row,
                                        sim::SimData& simData);
core::Outcome<core::Done> loadCourse(const assets::ExecutableImage& image, const assets::ReleaseRow& row,
                                     const host::RaceStart& words, const EntryReader& reader, sim::SimData& simData);
core::Outcome<core::Done> loadIntroShotsEnd(const assets::ReleaseRow& row, const assets::ExecutableImage& image,
                                            const host::RaceStart& words, const EntryReader& reader,
                                            sim::SimData& simData);

// The race data of the disc game, then the pad driver's tables into it.
core::Outcome<RaceLoad> loadPadData(const DiscGame& game, const host::RaceStart& words);

} // namespace varnel::load
