#pragma once
// The limits the loaders and the simulation rely on, checked on a race's
// start words before anything is read for the race.

#include "core/outcome.hpp"
#include "replay/race_start.hpp"

namespace varnel::load {

// The first failing check's text (kind 0); the words are not changed.
core::Outcome<core::Done> checkRaceWords(const host::RaceStart& words);

// The loader's words of a race start the menus made: the start itself once
// it passes the checks above, else the first failing check's text. The
// menus ask before they hand the race on, so a race they cannot load is
// refused in the menus and never started.
core::Outcome<host::RaceStart> raceWordsFromMenus(const host::RaceStart& start);

} // namespace varnel::load
