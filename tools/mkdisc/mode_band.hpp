#pragma once
// The mode band of the synthetic disc: the mode pictures' pack (entry 682)
// with a 640 x 160 banner for each of its fourteen items, the item's name in
// large letters over diagonal stripes in a colour of its own, that opens
// from the middle over its first 12 frames, and the band sprite's row (42)
// that lays the band out at 640 x 160 from the sprite's place.

#include "lettering.hpp"

namespace varnel::mkdisc {

// The names the banners show: the carousel's seven entries (items 0 to 6;
// the last, BACK, is the race mode list's back entry too, in its swapped
// colours), then the race mode list's seven modes (items 7 to 13).
const std::array<const char*, 14>& modeBandNames();

// Replaces the mode pictures' pack and the band sprite's row that the
// menus' art (menu-art, menus) wrote.
void addModeBandPictures(varnel::test::SyntheticDisc& disc, Face& face);

} // namespace varnel::mkdisc
