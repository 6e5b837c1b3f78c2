#pragma once
// The synthetic disc's night (course sub 2, the third time of day): the
// light file and the fog row of every night course key. Values of our own.

#include "support/race_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <cstdint>

namespace varnel::test::night {

// A night's light records over `nodes` nodes: two records of a faint blue
// moonlight from above and behind the start, the second a little brighter
// than the first, with a low ambient; run and station tables as the day's.
race::LightFileParts nightLightParts(std::uint32_t nodes);

// The night light file as archive entry `entry`, named by the light file
// table's byte of every night course key (3 x group + 2), and a fog row of
// its own for those keys: the day's fog words (no fog) with a dark blue
// colour, which the background behind the sky band takes.
void putNightLighting(SyntheticDisc& disc, std::uint32_t entry, std::uint32_t nodes);

} // namespace varnel::test::night
