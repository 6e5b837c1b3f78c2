#pragma once
// The limits the loaders and the simulation rely on, checked on a race's
// start words before anything is read for the race.

#include "core/outcome.hpp"
#include "replay/race_start.hpp"

namespace varnel::load {

// The first failing check's text (kind 0); the words are not changed.
core::Outcome<core::Done> checkRaceWords(const host::RaceStart& words);

} // namespace varnel::load
