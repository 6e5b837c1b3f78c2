#include "support/menu_builders.hpp"

#include "support/gs_emit.hpp"

namespace varnel::test::menu {

namespace emit = varnel::test::gs;

namespace {

Bytes cat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A texture record; the first word as the HUD's builder writes it for a HUD row.
Bytes record(const IndexedTexture& t, Cell c, std::uint16_t first = 1) {
    return hud::textureRecord(t.tex0(), {first, 2, static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y),
                                         static_cast<std::uint16_t>(c.width), static_cast<std::uint16_t>(c.height)});
}

} // namespace

Bytes cellsChain(const IndexedTexture& texture, const std::vector<Cell>& cells) {
    std::vector<Bytes> parts;
    for (const Cell& c : cells) parts.push_back(texture.texels(c.x, c.y, c.width, c.height));
    parts.push_back(texture.palette());
    return hud::hudChain(cat(parts));
}

Bytes wholeChain(const IndexedTexture& texture) { return hud::hudChain(texture.upload()); }

Bytes emptyChain() { return emit::dmaRet(); }

SyntheticMenusLayout syntheticMenusLayout() {
    SyntheticMenusLayout l;
    l.menus = IndexedTexture{.tbp = 0x2000, .tbw = 2, .tw = 6, .th = 6, .cbp = 0x2100, .seed = 3};
    l.second = IndexedTexture{.tbp = 0x2400, .tbw = 2, .tw = 5, .th = 5, .cbp = 0x2480, .seed = 11};
    l.plate = IndexedTexture{.tbp = 0x2800, .tbw = 2, .tw = 5, .th = 5, .cbp = 0x2880, .seed = 29};
    return l;
}

void addSyntheticMenus(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    const SyntheticMenusLayout l = syntheticMenusLayout();
    // The menus' sprites: plain cells, the strip, the two columns, the dropped sprite.
    for (std::uint32_t i = 0; i < 6; ++i)
        disc.putBytes(row.menuSpriteTable + 24 * i, record(l.menus, {8 * i, 0, 8, 8}));
    for (std::uint32_t i = 10; i < 13; ++i)
        disc.putBytes(row.menuSpriteTable + 24 * i, record(l.second, {8 * (i - 10), 0, 8, 8}));
    disc.putBytes(row.menuSpriteTable + 24 * row.stripSprite, record(l.menus, {0, 8, 4, 4}));
    disc.putBytes(row.menuSpriteTable + 24 * row.columnStrips[0].picture, record(l.menus, {48, 16, 4, 4}));
    disc.putBytes(row.menuSpriteTable + 24 * row.columnStrips[1].picture, record(l.menus, {56, 0, 4, 4}));
    disc.putBytes(row.menuSpriteTable + 24 * row.droppedCellsSprite, record(l.menus, {0, 48, 8, 8}));
    // Race-side rows 2 to 5 (0 and 1 are the HUD's sign panel rows).
    for (std::uint32_t i = 2; i < 6; ++i)
        disc.putBytes(row.raceSideSpriteTable + 24 * i, record(l.second, {8 * (i - 2), 16, 8, 8}));
    // The HUD's box rows the menus read.
    // The HUD leaves these rows without a texture; their first word stays the row's index.
    auto hudRow = [&](std::uint32_t index, Cell c) {
        disc.putBytes(row.hudSpriteTable + 24 * index, record(l.plate, c, static_cast<std::uint16_t>(index)));
    };
    hudRow(row.raceSideBoxRow, {0, 0, 16, 8});
    for (std::uint32_t index : {row.resultsBoxRow, row.resultsBoxRow2}) hudRow(index, {0, 8, 16, 8});
    for (std::uint32_t k = 0; k < row.musicBoxRowCount; ++k) hudRow(row.musicBoxRowFirst + k, {16, 8 * (k % 4), 8, 8});
    // Font cell sets the HUD leaves empty (it fills sets 3, 4 and 6; fonts 21
    // and 22 have sets 12 and 13).
    for (std::uint32_t set : {0u, 1u, 2u, 5u, 7u, 8u, 9u, 10u, 11u, 12u, 13u}) {
        disc.put16(row.hudFontTables[1] + 2 * set, 4);
        disc.put16(row.hudFontTables[2] + 2 * set, 4);
        disc.put16(row.hudFontTables[3] + 2 * set, 16);
    }
    // The whole-chain entries: the first writes the menus' texture, the
    // second the second texture, the others the menus' texture again.
    disc.setEntry(row.menuChainEntry, wholeChain(l.menus));
    for (std::size_t k = 0; k < row.menuChainEntries.size(); ++k)
        disc.setEntry(row.menuChainEntries[k], k == 0 ? wholeChain(l.second) : wholeChain(l.menus));
    for (std::uint32_t k = 0; k < l.titlePlatesWritten; ++k)
        disc.setEntry(row.titlePlateFirstEntry + k, wholeChain(l.plate));
}

} // namespace varnel::test::menu
