#pragma once
// The selection screens' animated backdrop, a lasting dimming of a colour
// word, and one sprite or one text drawn in a colour word faded for that draw.

#include "ui/menu/kit/kit.hpp"

#include <cstdint>

namespace varnel::ui::menu::screens {

// The band, the scan lines, the side picture 108 + picture (none when
// negative), the veil and the tiles, faded in over the intro frame t.
void drawSelectBackdrop(kit::Kit& kit, std::int32_t picture, std::int32_t t);
// Lowers the three colour bytes of colour word `word` (0..255) by the step's
// low byte; a step above colour byte 0 leaves only the alpha.
void dimColourWord(kit::Kit& kit, std::int32_t word, std::int32_t step);
// The sprite in colour word colourWord with its alpha lowered by the fade
// (a signed byte) for this draw; the word is restored at the caller's site.
void drawFadedSprite(kit::Kit& kit, std::uint32_t site, std::int32_t sprite, std::int32_t x, std::int32_t y,
                     std::int32_t rgb, std::int32_t mode, std::int32_t colourWord, std::int32_t fade);
// The same as drawFadedText, its arguments in this order.
void drawFadedLabel(kit::Kit& kit, std::uint32_t site, std::int32_t font, std::int32_t x, std::int32_t y,
                    std::int32_t colourWord, std::int32_t fade, std::uint32_t text);

} // namespace varnel::ui::menu::screens
