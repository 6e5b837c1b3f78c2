#pragma once
// The synthetic executable's words for the factory: its entry ids, count
// and target states, the menu's texts and notes, the number page's texts,
// letters and drum floats, the customisation's items, titles, header texts,
// part and component names, the schemes of the second and third variants,
// the palette and the turntable's floats. All of our own invention.

#include "support/synthetic_disc.hpp"

namespace varnel::test::menu {

void addSyntheticFactoryExe(SyntheticDisc& disc);

} // namespace varnel::test::menu
