#pragma once
// The set-ups of the synthetic disc's two races that the tests, the
// benchmarks and the race pins run: the designed default race and the free
// run on its course.

#include "host/race/setup/race_set_up.hpp"

namespace varnel::host {

// The default race as a run without a replay sets it up: the designed
// default race's words (mode 0, group 2, 14 cars of which 13 the
// computer's, three laps) and the default controllers.
RaceSetUp defaultDiscRaceSetUp();
// The free run the same way: mode 3, group 2, the player's car alone.
RaceSetUp freeRunDiscRaceSetUp();

} // namespace varnel::host
