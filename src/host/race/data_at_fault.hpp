#pragma once
// What a refusal in the middle of a race points at, for the player: the
// routine's or the check's own text stays as it is, and the race's data it
// read is named after it, so that a damaged disc reads as a damaged disc
// and not as a routine's name alone.

#include "replay/race_start.hpp"

#include <string>
#include <string_view>

namespace varnel::host {

// The refusal with "; the data at fault: ..." after it when its routine or
// check reads data of the race that can be named (the course, the camera
// path, the camera constants, the cars' tables); the refusal unchanged
// otherwise. A camera with no projection in a frame of the race-start
// flyover (its first introTicks frames, 720 when the race gives none) is the
// camera path's; after it, the race cameras' constants'.
std::string withDataAtFault(std::string_view refusal, const RaceStart& start);

} // namespace varnel::host
