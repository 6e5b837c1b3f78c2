#pragma once
// The synthetic disc's data of the race modes beside the default race and
// the free run: the duels' and Chomper's line-up tables and the time limits
// of the timed races. All values are our own invention.

#include "support/synthetic_disc.hpp"

#include <cstdint>
#include <vector>

namespace varnel::test::racemodes {

// The time limits entry of mode 0 (class word 2: the timed oval): for each
// difficulty 0 to 2, seven rows of nine bytes, one for each course group:
// the first byte the race's time in seconds, the rest one byte a sector,
// the seconds each sector crossed adds.
std::vector<std::uint8_t> ovalTimeLimits();
// The time limits entry of mode 4 (the 99 trial): for each difficulty 0 to 2
// a row of 297 bytes, three sectors for each of the 99 laps, the first the
// trial's time in seconds.
std::vector<std::uint8_t> trialTimeLimits();

// The line-up tables of difficulties 0 to 2 (the duels' and Chomper's fixed
// line-ups, entries 212 to 214) and both time limits entries (244 and 245).
void putRaceModeTables(SyntheticDisc& disc);

} // namespace varnel::test::racemodes
