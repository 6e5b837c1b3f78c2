#pragma once
// The race pause's pictures on the synthetic disc: the race-side sprites the
// pause's pages draw (the main page's row labels, retries digits, marker
// and sparks and its panel; the sound page's bands, arrows, button and
// level marks) on one page of coverage, and the sound page's ticker strip
// (the menu pictures' single sprite: the scrolling title's letters and the
// track number's digits). They stand in the HUD common entry's sections the
// pause's picture blocks name: block 2 is section 4 (the page and the
// strip), block 4 section 6 (the page); the race reads neither, and the
// page's blocks (0x1C00 to 0x1DFF, palette 0x1E00) are no other picture's.

#include "support/synthetic_disc.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::test::menu {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kPausePageBlock = 0x1C00, kPausePagePalette = 0x1E00;
inline constexpr std::uint32_t kPausePageWidth = 512, kPausePageHeight = 256;
// The sections of the HUD common entry that hold the page: picture blocks 2 and 4.
inline constexpr std::uint32_t kPauseStripSection = 4, kPausePageSection = 6;

struct PauseSprite {
    std::uint32_t sprite = 0;                 // the race-side sprite table's row
    std::uint16_t x = 0, y = 0, w = 0, h = 0; // the cell on the page
    std::uint16_t first = 0, second = 0;      // where the scaled sprites stand (their rectangle's first words)
    const char* word = nullptr;               // the label the cell spells, none for a shape
};
std::span<const PauseSprite> pauseSprites();
std::uint64_t pausePageTex0();

// The page's 8-bit coverage texels: the shapes drawn, each label's and
// digit's cell a plain bar until lettered (mkdisc letters them).
std::vector<std::uint32_t> pausePageTexels();
// The page's upload: its texels and its coverage palette.
Bytes pausePageUpload(const std::vector<std::uint32_t>& texels);

// The ticker strip: 240 x 213 4-bit texels at the single sprite's texture
// (the release row's word): twelve 20 x 28 cells a row for the ticker's
// characters, the ten 20 x 16 digits at y 197. Each cell a plain bar here.
inline constexpr std::uint32_t kTickerWidth = 240, kTickerHeight = 213;
std::vector<std::uint32_t> tickerStripTexels();
// The strip's upload at the texture and palette `tex0` names, with its
// 16 coverage levels.
Bytes tickerStripUpload(std::uint64_t tex0, const std::vector<std::uint32_t>& texels);

// The race-side sprite table's rows of the page (row 1 is the HUD's sign
// panel and stays as the HUD writes it).
void addPauseSpriteRows(SyntheticDisc& disc);

} // namespace varnel::test::menu
