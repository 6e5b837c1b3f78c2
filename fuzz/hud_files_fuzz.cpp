// The HUD's and the screens' file readers: strip meshes, the needle file, the
// HUD common file's glyph pack and a replayed section, the colour entry, a
// course map file and the logo file, all from the one input; then a font grid
// and a sprite cut out of the input's sections replayed into a pair of images.
#include "assets/game/release_row.hpp"
#include "assets/hud/hud_files.hpp"
#include "assets/hud/hud_tables.hpp"
#include "assets/hud/logo.hpp"
#include "assets/hud/race_hud.hpp"
#include "core/bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using namespace varnel::assets;

// An executable whose one segment holds the mesh font's advances.
const ExecutableImage& advances() {
    static const ExecutableImage image = [] {
        const ReleaseRow& row = kReleaseTable[0];
        ExecutableImage e;
        e.bytes.assign(0x200, 0x3F);
        e.segments.push_back({row.glyphTable - 0x80, 0, 0x200, 0x200});
        return e;
    }();
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ReleaseRow& row = kReleaseTable[0];
    static gs::ImageMemory memory = gs::makeGsMemoryImage(0);
    const std::span<const std::uint8_t> bytes(data, size);
    (void)readStripMesh(bytes);
    (void)readNeedleFile(bytes);
    (void)readGlyphPack(bytes, advances(), row);
    (void)parseColourTable(bytes, colourTableSpecOf(row));
    (void)replayPackSection(bytes, 0, memory);
    (void)replayPackSection(bytes, row.hudCommonSections, memory);
    (void)readLogoPack(bytes);

    // The font check and the sprite cut: a font entry and a texel rectangle
    // from the input's first 26 bytes, over the input's sections 3 and 2.
    if (size < 26) return 0;
    static HudMemoryImages* images = new HudMemoryImages(); // 64 MiB, made once
    for (gs::ImageMemory* image : {&images->fonts.zero, &images->fonts.ones})
        (void)replayPackSection(bytes, row.hudCommonSections, *image);
    for (gs::ImageMemory* image : {&images->commonSprites.zero, &images->commonSprites.ones})
        (void)replayPackSection(bytes, row.hudFileCount, *image);
    HudFont font;
    font.number = 16;
    font.tex0 = varnel::core::loadLe64(data);
    font.gridX = varnel::core::loadLeI16(data + 8);
    font.gridY = varnel::core::loadLeI16(data + 10);
    font.cellWidth = varnel::core::loadLe16(data + 12);
    font.cellHeight = varnel::core::loadLe16(data + 14);
    font.columns = varnel::core::loadLe16(data + 16);
    if (font.cellWidth != 0 && font.cellHeight != 0 && font.columns != 0) (void)readFontPicture(*images, font);
    const std::vector<TextureRecord> records = {
        TextureRecord{font.tex0, 0, 0, varnel::core::loadLeI16(data + 18), varnel::core::loadLeI16(data + 20),
                      varnel::core::loadLeI16(data + 22), varnel::core::loadLeI16(data + 24)}};
    RaceHud hud;
    HudPictureIndex index;
    (void)readHudSprites(records, row, *images, hud, index);
    return 0;
}
