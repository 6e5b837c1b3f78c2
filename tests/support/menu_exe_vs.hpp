#pragma once
// The synthetic executable's words for the two-player VS menu: the pages'
// captions, the top menu's three entries, the entry page's panel and
// choices, the course page's variant table and names, the race options'
// rows, laps, levels and options, the car pages' captions, version labels
// and numbers, the gearbox labels, the card flow's player line, and the
// letters' sizes and the turntable's angle. All of our own invention.

#include "support/synthetic_disc.hpp"

namespace varnel::test::menu {

void addSyntheticVsExe(SyntheticDisc& disc);

} // namespace varnel::test::menu
