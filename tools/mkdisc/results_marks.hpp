#pragma once
// The results' cursor marks, which the results draw with the race pause's
// pictures: the chosen line's pointer (menu sprite 170) and the bar that
// grows under it (166, drawn as wide as the line, and its end, 168), cells
// of the pause's page.

#include "lettering.hpp"

#include "support/synthetic_disc.hpp"

namespace varnel::mkdisc {

// Draws the cells on the page (the pause page's texels) and writes the rows.
void addResultsMarks(varnel::test::SyntheticDisc& disc, Page& pausePage);

} // namespace varnel::mkdisc
