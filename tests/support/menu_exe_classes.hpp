#pragma once
// The synthetic executable's words for the grand prix's class and round
// choice: the list page's and class page's texts, the class captions, the
// round tables of the six class rows (four rounds a class over the disc's
// course groups), the laps of each class, the class lines, the round facts'
// formats, the class list's entries and the sprite groups' scales. All of
// our own invention.

#include "support/synthetic_disc.hpp"

namespace varnel::test::menu {

void addSyntheticClassesExe(SyntheticDisc& disc);

} // namespace varnel::test::menu
