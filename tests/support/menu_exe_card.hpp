#pragma once
// The synthetic executable's words for the memory card screens: the file
// list's lines, captions and details, the difficulty names, the dialogs'
// choices, the yes/no answers and their size, the grouped numbers' formats,
// the load's and the save's questions and pages, and the spinner. All of our
// own invention.

#include "support/synthetic_disc.hpp"

namespace varnel::test::menu {

void addSyntheticCardExe(SyntheticDisc& disc);

} // namespace varnel::test::menu
