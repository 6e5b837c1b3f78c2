// Chain bytes replayed twice, then searched for a fixed set of sprites,
// strips, columns and a font whose textures the first 16 bytes name.
#include "assets/menu/readers/twin_replay.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

using namespace varnel::assets;

namespace {

MenuSprite sprite(std::uint64_t tex0, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
    MenuSprite s;
    s.texture.tex0 = tex0;
    s.texture.x = x;
    s.texture.y = y;
    s.texture.width = w;
    s.texture.height = h;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two 8-byte texture words take the first 16 bytes. An input of exactly 16 bytes still runs,
    // with an empty chain.
    if (size < 16) return 0;
    std::uint64_t a = 0, b = 0;
    // Copied with memcpy because the fuzzer's buffer need not be aligned for a 64-bit read.
    std::memcpy(&a, data, 8);
    std::memcpy(&b, data + 8, 8);
    const std::vector<MenuSprite> table = {sprite(a, 0, 0, 8, 8), sprite(a, 4, 4, 4, 4), sprite(b, 0, 0, 2, 2),
                                           sprite(b, -3, 1, 5, 3)};
    std::vector<MenuFont> fonts(1);
    // The font shares its texture word with the last two sprites, so one texture in the chain can
    // concern both a glyph and a sprite.
    fonts[0].font.tex0 = b;
    fonts[0].font.cellWidth = 2;
    fonts[0].font.cellHeight = 3;
    fonts[0].font.columns = 7;
    const std::vector<ColumnStrip> columns = {{1, 8}, {3, 16}, {9, 2}};
    SpriteSearch search;
    search.table = table;
    // This views the two sprites made from b inside table, so table must stay alive and unresized
    // until the replay returns.
    search.raceSide = std::span<const MenuSprite>(table).subspan(2);
    search.fonts = fonts;
    search.stripSprite = 0;
    search.stripCells = 12;
    search.columns = columns;
    const auto rects = noteSpriteRects(search);
    std::vector<SpriteFind> finds;
    std::string error;
    replayChainSource(std::span<const std::uint8_t>(data + 16, size - 16), rects, search, finds, error);
    return 0;
}
