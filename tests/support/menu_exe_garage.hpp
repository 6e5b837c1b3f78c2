#pragma once
// The synthetic executable's words of the garage: its menu's entries,
// descriptions and title, the viewers' headings, the car kinds' names, the
// loading mark, and the floats of the turning cars and items and of the
// camera. All of our own invention.

#include "support/synthetic_disc.hpp"

namespace varnel::test::menu {

void addSyntheticGarageExe(SyntheticDisc& disc);

} // namespace varnel::test::menu
