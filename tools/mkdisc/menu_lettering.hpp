#pragma once
// The main menu's lettering on the synthetic disc: one 512 x 512 page of
// coverage (entry 887, a picture set of the main menu's group) that holds
// the five entries' names as words (sprites 151 to 155 selected, 157 to 161
// not), the logo (165), the corner mark (162), the rule (163), the cursor
// mark (164), the title's plate and its end (85, 89) and the subtitle's
// (83, 87), the menus' text fonts 0, 1, 2, 3, 5, 6, 7, 10, 11, 13, 14, 17
// and 19 with every character from 32 to 127 (fonts 8 and 20 on a second
// page of the entry, with the VS course page's pictures, sprites 211 to
// 217), and the typed messages' glyph sheet (sprite 0) with the
// executable's glyph tables that map the text bank's codes onto it.

#include "lettering.hpp"

namespace varnel::mkdisc {

// The menus' fonts 3 and 6 share their cell sets with the HUD's fonts 15
// and 18: they are drawn in the same cells at the same size. Expects the
// menus' sprite tables (menus) before it.
// A font and the texture word of the page its grid lies on.
struct FontGrid {
    TextFont font;
    std::uint64_t tex0;
};
// Font 19, the results' headings and the staff roll's: in font 7's cells on
// the entry's first page (they share cell set 7).
FontGrid staffRollHeadingFont();

// Returns the upload of font 17's grid alone (the race's pause draws its
// help lines in it from the HUD common entry).
Bytes addMenuLettering(varnel::test::SyntheticDisc& disc, Face& face, const TextFont& setOfFont3,
                       const TextFont& setOfFont6);

// The mode title plates' names lettered in white on their plates (the
// names' bars of title_plates.hpp replaced), every plate's entry written
// again. Expects the menus' sprite tables (menus) before it.
void letterTitlePlates(varnel::test::SyntheticDisc& disc, Face& face);

} // namespace varnel::mkdisc
