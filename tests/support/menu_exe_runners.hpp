#pragma once
// The synthetic executable's words for the race-mode runners' own pages:
// the duel's rivals and their courses, the 99 trial's champion page, the
// eat-it page, the empty mode slot, the rankings' captions, formats and
// speed factors, the course rows' lap lengths, and the car choice's tables
// (the car table, the model groups' and the models' rows) with the car
// pages' texts. All of our own invention.

#include "support/synthetic_disc.hpp"

#include <string>
#include <vector>

namespace varnel::test::menu {

// The duel's five rivals' names, rival 0..4.
const std::vector<std::string>& syntheticRivalNames();
// The 21 model groups' names: the cars' names.
const std::vector<std::string>& syntheticCarNames();
void addSyntheticRunnerPagesExe(SyntheticDisc& disc);

} // namespace varnel::test::menu
