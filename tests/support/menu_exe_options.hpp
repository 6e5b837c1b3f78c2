#pragma once
// The synthetic executable's words for the game's options: the options list's
// title, entries and busy mark, the sound set-up's captions and row labels,
// the brightness pattern's colours, the music player's title, entries and
// letter size, and the music room's tracks, start words, lights and texts.
// All of our own invention.

#include "support/synthetic_disc.hpp"

namespace varnel::test::menu {

void addSyntheticOptionsExe(SyntheticDisc& disc);

} // namespace varnel::test::menu
