#pragma once
// The synthetic executable's words and the archive's pictures for the race's
// pause menu: its entry rows and help lines, the spinning letters' and the
// marker's floats, the sound page's captions, the track table's titles and
// second lines, the glyph widths of its ticker, the retire pages' questions
// and answers, and the music player's three picture sets the sound page
// draws. All of our own invention.

#include "support/synthetic_disc.hpp"

namespace varnel::test::menu {

// The entries 521..523 of the music player's art group are set here.
void addSyntheticPauseExe(SyntheticDisc& disc);

} // namespace varnel::test::menu
