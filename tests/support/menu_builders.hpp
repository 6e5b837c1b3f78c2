#pragma once
// Builders of the menus' data, all of our own making: upload chains that
// write chosen cells of numbered textures, and the menus' tables and chains
// of the synthetic disc, written at the release row's entries and addresses
// around the synthetic HUD's bytes.

#include "support/hud_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <cstdint>
#include <vector>

namespace varnel::test::menu {

using Bytes = std::vector<std::uint8_t>;
using hud::IndexedTexture;

// A cell of a texture: x, y, width, height in texels.
struct Cell {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// An upload chain writing the cells of the texture (and its palette).
Bytes cellsChain(const IndexedTexture& texture, const std::vector<Cell>& cells);
// An upload chain writing the whole texture.
Bytes wholeChain(const IndexedTexture& texture);
// A chain that writes nothing: the closing tag alone.
Bytes emptyChain();

// What the synthetic menus hold.
struct SyntheticMenusLayout {
    IndexedTexture menus;                 // 64 x 64: sprites 0 to 5, the strip (30), the columns (32, 31), sprite 42
    IndexedTexture second;                // 32 x 32: sprites 10 to 12, race-side rows 2 to 5
    IndexedTexture plate;                 // 32 x 32: the HUD's box rows 267, 268, 271 and 280 to 289
    std::uint32_t titlePlatesWritten = 3; // title plates 0 to 2 are uploaded, the others not
};
SyntheticMenusLayout syntheticMenusLayout();

// Writes the menus' sprite tables, the race-side rows past the HUD's sign
// panel, the HUD's box rows, the font cell sets the HUD leaves empty, the
// whole-chain entries and the title plates. Expects addSyntheticHud first.
void addSyntheticMenus(SyntheticDisc& disc);

} // namespace varnel::test::menu
