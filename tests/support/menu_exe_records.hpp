#pragma once
// The synthetic executable's words of the records report: the page names,
// the labels and formats of every page, the race types' names, the event
// and class names, the letter size and the two speed factors. All of our
// own invention.

#include "support/synthetic_disc.hpp"

namespace varnel::test::menu {

void addSyntheticRecordsExe(SyntheticDisc& disc);

} // namespace varnel::test::menu
