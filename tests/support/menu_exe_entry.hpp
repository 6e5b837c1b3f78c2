#pragma once
// The synthetic executable's words of the new career's screens: the opening
// show's script, captions and subtitles, the difficulty's names, the name
// grid with its commands, the colour schemes, the name and confirmation
// pages' texts and sizes, the save question, and the status report's
// welcome card, report page and spinner. All of our own invention.

#include "support/synthetic_disc.hpp"

#include <cstdint>
#include <string>

namespace varnel::test::menu {

void addSyntheticEntryExe(SyntheticDisc& disc);

// Row 0..7 of the name grid, fourteen characters (a space an empty cell).
std::string nameGridRow(std::uint32_t row);

} // namespace varnel::test::menu
