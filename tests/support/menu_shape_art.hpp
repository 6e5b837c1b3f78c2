#pragma once
// The menus' shape sprites on the synthetic disc: one page of coverage
// (entry 799, the first picture set of the menus' art window and of the
// settings overlay) with simple shapes of our own for the sprites the menu
// screens draw besides words: the prompts' plate (27), the cursor's marks (52, 53),
// the brightness pattern (49 to 51), the options' markers, arrows, gauges
// and plates (95, 128 to 136), the controller set-up's pad and its four
// buttons (56, 137 to 140), the grand prix's cursor bar (84, 88), the VS
// menu's header plate (205), its car page's name plates (207 to 209),
// its entry panel (210) and version mark (111), the mode screens'
// backdrop tiles (116 to 119) and the selection backdrop's side pictures
// (108, 109).

#include "support/synthetic_disc.hpp"

#include <cstdint>

namespace varnel::test::menu {

// The page's texture: 1024 x 256 8-bit texels from block 0x3900 (buffer
// width 1024), its palette at block 0x3E40; no other chain of the menus
// writes there.
inline constexpr std::uint32_t kShapePageEntry = 799, kShapePageBlock = 0x3900, kShapePagePalette = 0x3E40;
inline constexpr std::uint32_t kShapePageWidth = 1024, kShapePageHeight = 256;

struct ShapeSprite {
    std::uint32_t sprite = 0;
    std::uint16_t x = 0, y = 0, w = 0, h = 0; // the cell on the page
    // The rectangle's first two words: 1 stands the sprite where it is
    // drawn; the VS menu's plates drawn at (0, 0) stand where their words say.
    std::uint16_t first = 1, second = 1;
};
// Every sprite the page holds, with its cell.
const ShapeSprite* shapeSprites(std::size_t& count);

// Writes the page as entry 799 and the sprites' rows of the menus' sprite
// table; refuses an entry already set.
void addMenuShapeSprites(SyntheticDisc& disc);

} // namespace varnel::test::menu
