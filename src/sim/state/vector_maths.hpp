#pragma once
// Small vector helpers of the ported game code, single precision in the
// game's order of operations.

#include "sim/state/race_state.hpp"

namespace varnel::sim {

// The first three lanes of v times 1 / their length (3.4028235e38 in place
// of 1 / length when the length is 0 or less), the fourth lane 0.
Vec4 normalizeDirection(const Vec4& v);

} // namespace varnel::sim
