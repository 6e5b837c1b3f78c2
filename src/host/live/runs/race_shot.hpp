#pragma once
// The race shot (--menus --shot T --shot-race N with --race-press or
// --race-shots): the race the menus chose, run the way a player meets it,
// through the player's race screen with the game's pause beside it, its
// controls from the --race-press script. The race's pictures at the
// --race-shots ticks and at tick N are drawn offscreen, with the pause's
// layer over the race while it is paused, written as PNGs and reported
// with the pause's state ("pause shot: ").

#include "config/race_options.hpp"
#include "flow/menu_screen.hpp"
#include "flow/menu_setup.hpp"
#include "host/live/runs/device_run.hpp"
#include "replay/race_start.hpp"

#include <cstdint>

namespace varnel::host::live {

// The run over the chosen race's start, the menus' setup and the menus'
// flow screen as they left it (its registry rows and career record): 0
// done, 2 a failure said on standard error.
std::int32_t raceShotRun(const RaceStart& start, const RaceOptions& options, const MenuSetup& setup,
                         MenuFlowScreen& menus, const DllFolderHooks& hooks);

} // namespace varnel::host::live
