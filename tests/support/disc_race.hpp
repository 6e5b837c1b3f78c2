#pragma once
// The disc race's set-up and preparation, which the inspection tool shares
// with the tests: see host/race/disc_race.hpp.

#include "host/race/disc_race.hpp"

namespace varnel::test {

using host::defaultDiscRaceSetUp;
using host::prepareDiscRace;

} // namespace varnel::test
