#pragma once
// The menus shot (--menus --shot T): the game's ported menus alone, loaded
// once on the run's thread, stepped one tick a loop pass from the --press
// script with no title, window or pacing, and the picture of menus tick T
// drawn offscreen on the run's device and written as a PNG with its pixel
// hash; with --shots T1,T2,... the pictures of several ticks of one run;
// with --shot-race N the menus run until they choose a race, which is then
// run on the device to its tick N.

#include "config/race_options.hpp"
#include "flow/menu_screens.hpp"
#include "host/live/runs/device_run.hpp"
#include "host/live/runs/menus_shot_target.hpp"
#include "render/menus/ending_sheets.hpp"
#include "render/menus/mode_band.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace varnel::host::live {

// The run: its exit code (0 done, 2 a failure, said on standard error;
// with --shot-race the chosen race's run's). `hooks` reach the library
// search for the chosen race's device.
std::int32_t menusShotRun(const RaceOptions& options, const DllFolderHooks& hooks = {});

// What the pictures of a --shots run are written with: the target, and the
// mode band's and the ending pages' writers when the menus' assets hold
// their pictures.
struct ShotsOutputs {
    std::unique_ptr<MenusShotTarget> target;
    std::optional<render::ModeBand> band;
    std::optional<render::EndingSheetWriter> ending;
};

// The picture of tick `tick` to <--out stem>-<tick>.png and its line; 0, or
// 2 after the failure was said. The armed writers put the band and the
// ending's pages of the tick's frame in place first.
std::int32_t writeMenusShotTick(const RaceOptions& options, MenuScreens& screens, ShotsOutputs& outputs,
                                std::uint64_t tick);

} // namespace varnel::host::live
