#pragma once
// A small race HUD art of our own for the HUD builder's tests: 274 sprites
// (to 273) over four sheets, the fonts 16 and 15 (and 18 for the two-player
// kind), 256 colours, a needle of two triangles and a mesh font whose glyph
// for character c is one triangle.

#include "assets/hud/race_hud.hpp"
#include "sim/facts/frame_facts.hpp"

#include <cstdint>

namespace varnel::test {

// The art of HUD kind `kind`. Sprite n: x offset n % 7, y offset n % 5,
// cell u 2 (n % 4), cell v n % 3, 8 + n % 9 wide, 6 + n % 5 high, unlit
// picture n % 3 and lit picture (n + 1) % 3, except that sprite 5's lit
// picture is -1 and sprite 6's unlit one is -1.
assets::RaceHud hudArtFixture(std::int32_t kind = 0);

// Facts of a one-player race of the given race kind and HUD kind with no
// countdown, banner, message or extra time: lap 2 of 3, speed 100.
sim::HudFacts hudFactsFixture(std::uint32_t raceKind, std::uint32_t hudKind = 0);

} // namespace varnel::test
