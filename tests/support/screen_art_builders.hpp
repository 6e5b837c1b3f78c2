#pragma once
// The screens' art of the synthetic disc, all of our own making: a logo file
// whose model holds five block letters (V, A, R, N, E) lit by a sphere
// picture, with the eleven atlas pieces the logo's sprites read and red
// points on the letters; the title's pictures (a name plate, a rule, an
// emblem, a "PRESS START" line and the two glows) with the four sprites
// that show them; and a Now Loading picture of ten letters with the pieces
// that place them. Written over what addSyntheticScreens leaves.

#include "support/synthetic_disc.hpp"

#include <cstdint>
#include <vector>

namespace varnel::test::screens {

using Bytes = std::vector<std::uint8_t>;

Bytes screenArtLogoFile();
void addSyntheticScreenArt(SyntheticDisc& disc);

// Where the art puts things, for the tests that read it.
inline constexpr std::uint32_t kLetterCount = 5;
inline constexpr std::uint32_t kGlowBlock = 0x1C00;
// The title's sprite pictures (entries 0 to 3) come before the two glows.
inline constexpr std::uint32_t kTitleEntries = 6;

} // namespace varnel::test::screens
