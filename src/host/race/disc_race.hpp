#pragma once
// A race of an unpacked disc (a folder of the disc's files, such as the one
// mkdisc writes) made ready to step without a window, as a command-line race
// load makes it: the set-up of a race of kind 0, its HUD, the race assembled
// with the cars' sound and the sound samples, the autopilot byte when asked
// (--autodrive), the volume steps checked and stored, the session set up,
// and the mixer over the race's samples. There is no scene drawer.

#include "core/clock.hpp"
#include "core/outcome.hpp"
#include "host/race/race_set_up.hpp"
#include "host/race/race_stage.hpp"

#include <filesystem>

namespace varnel::host {

// The default race as a run without a replay sets it up: the designed
// default race's words (mode 0, group 2, 14 cars of which 13 the
// computer's, three laps) and the default controllers.
RaceSetUp defaultDiscRaceSetUp();
// The free run the same way: mode 3, group 2, the player's car alone.
RaceSetUp freeRunDiscRaceSetUp();

// The race of `setUp` from the disc folder, ready for a race stage; a
// set-up that holds a replay plays it. `autopilot` sets the race data's
// autopilot byte, as --autodrive does. The assembly reads with `threads`
// reader threads and times its steps on `clock`; without them it reads with
// two threads on a clock that only counts.
// Failures: the HUD's, the assembly's, the volume steps' and the session's
// texts as the load gives them.
core::Outcome<PreparedRace> prepareDiscRace(const std::filesystem::path& disc, RaceSetUp setUp, bool autopilot,
                                            int threads, const core::Clock& clock);
core::Outcome<PreparedRace> prepareDiscRace(const std::filesystem::path& disc, RaceSetUp setUp, bool autopilot);

} // namespace varnel::host
