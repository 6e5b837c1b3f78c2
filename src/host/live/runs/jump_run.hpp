#pragma once
// The jump run (--menus --shot T --shots T1,T2,... --jump NAME): one of the
// six results pages with no race. The menus' flow screen starts at the
// grand prix's runner, the results are entered straight through their
// dispatcher with race facts of the named page and stepped tick by tick
// from the --press script, and the pictures of the --shots ticks are
// written with a line each.

#include "config/race_options.hpp"

#include <cstdint>

namespace varnel::host::live {

// Whether the jump index names a results page (the others are the turntable's).
bool isResultsJump(std::uint8_t jump);
// 0 done, 2 a failure (said on standard error).
std::int32_t jumpRun(const RaceOptions& options);

} // namespace varnel::host::live
