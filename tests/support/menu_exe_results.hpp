#pragma once
// The synthetic executable's words of the results screens: the closing
// question and its answers, the grand prix's menu lines and item ids, its
// board's captions, rows, place letters and qualifying places, the duel's
// and the two players' menu lines and board texts, the eat-it race's rows
// and header, the speeds' factors, the banners' floats and the letters'
// widths. All of our own invention.

#include "support/synthetic_disc.hpp"

namespace varnel::test::menu {

void addSyntheticResultsExe(SyntheticDisc& disc);

} // namespace varnel::test::menu
