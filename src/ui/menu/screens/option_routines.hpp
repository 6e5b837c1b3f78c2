#pragma once
// The routines the option screens share and several others borrow: the
// options header with its seven entries and the chosen one sliding into the
// title row, a text drawn in a briefly faded colour word, an option entry's
// colour, and the tiled, scanlined backdrop.

#include "ui/menu/kit/kit.hpp"

#include <cstdint>

namespace varnel::ui::menu::screens {

// One frame of the options header over work word 7, its slide counter; the
// chosen entry is 0..6. The closing game call is recorded at the site.
void drawOptionsHeader(kit::Kit& kit, std::int32_t chosen, std::uint32_t site);
// A kind-10 record of (font, x, y, colour word, fade) at the site, then the
// text in the colour word with its alpha lowered by the fade (taken as a
// signed byte) for this draw only; the restore carries the site too.
void drawFadedText(kit::Kit& kit, std::uint32_t site, std::int32_t font, std::int32_t x, std::int32_t y,
                   std::uint32_t text, std::int32_t colourWord, std::int32_t fade);
// Colour word 247 for entry 0 or 1 while that player's pad is absent, else 251.
std::int32_t optionEntryColour(const kit::Pads& pads, std::int32_t entry);
// Scan lines in colour word 128, the veil in colour word 129 and 80 tiles
// turning every two frames.
void drawTileBackdrop(kit::Kit& kit);

} // namespace varnel::ui::menu::screens
