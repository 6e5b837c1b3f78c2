#pragma once
// The mode title plates of the synthetic disc: one plate picture per entry
// from the release row's first title-plate entry, every one uploaded to
// the same cell, which the race side's box row of the HUD's sprite table
// names (the race reads neither). A plate is a slanted band of deep blue
// with a pale rim; here the mode's name is a plain bar across its middle,
// as long as the name (mkdisc letters it). Each entry is replayed alone, so
// the plates' blocks (0x3400, palette 0x3480) need be no one else's.

#include "support/synthetic_disc.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::test::menu {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kTitlePlateBlock = 0x3400, kTitlePlatePalette = 0x3480;
// The page the plate stands on (512 x 32, 8-bit) and the plate's cell in
// its top left corner. The box row's first two words are 0: a plate drawn
// at (120, y) stands from x 121 to 519, centred on the screen.
inline constexpr std::uint32_t kTitlePlatePageWidth = 512, kTitlePlatePageHeight = 32;
inline constexpr std::uint32_t kTitlePlateWidth = 398, kTitlePlateHeight = 24;
inline constexpr std::uint32_t kTitlePlateCount = 24;

// The name lettered on plate k: the grand prix's sixteen (class k mod 5 of
// series k / 5 + 1), then the duel's, the time attack's, the one every
// other mode falls back to, the 99 trial's, the free run's, the eat-it's
// and the two players' two.
std::string titlePlateWord(std::uint32_t plate);
std::uint64_t titlePlateTex0();

// Texel values: 0 outside the plate, 1 its body, 2 to 255 lighter towards
// white (the rim, and the name's coverage).
inline constexpr std::uint32_t kTitlePlateBody = 1;
std::vector<std::uint32_t> titlePlateTexels(std::uint32_t plate);
// Whether the page's texel (x, y) lies on the plate's body (not its rim).
bool onTitlePlateBody(std::uint32_t x, std::uint32_t y);
// The name's box on the plate: the band between the rims.
inline constexpr std::uint32_t kTitlePlateWordX = 24, kTitlePlateWordY = 3, kTitlePlateWordWidth = 350,
                               kTitlePlateWordHeight = 18;
// The chain of one plate's entry: the page and the palette.
Bytes titlePlateChain(const std::vector<std::uint32_t>& texels);

// The box row's record and the plates' entries (all of them).
void addTitlePlates(SyntheticDisc& disc);

} // namespace varnel::test::menu
