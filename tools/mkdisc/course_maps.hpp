#pragma once
// The race HUD's course maps: each course group's map file (entries 674 to
// 681, section 0) a picture of the course's own path, the sprite that draws
// it (237, with its shadow) and the map marker rows that put the cars on it.

#include "support/hud_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <cstdint>

namespace varnel::mkdisc {

// Map c's upload chain: the course's path on a translucent plate at the
// course map's texture.
varnel::test::hud::Bytes courseMapChain(std::uint32_t course);

// The eight map files (their section 0; the menus' course pictures after it
// where the disc has the menus), sprite 237's record and the marker rows.
void addCourseMaps(varnel::test::SyntheticDisc& disc);

} // namespace varnel::mkdisc
