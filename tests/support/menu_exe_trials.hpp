#pragma once
// The synthetic executable's words for the results of the time attack, the
// free run and the 99 trial, and the record holder's name entry: their menu
// lines, captions and formats, the speed and distance factors, the full
// trial's banner floats, and the record password's alphabet and offsets.
// All of our own invention.

#include "support/synthetic_disc.hpp"

namespace varnel::test::menu {

void addSyntheticTrialsExe(SyntheticDisc& disc);

} // namespace varnel::test::menu
