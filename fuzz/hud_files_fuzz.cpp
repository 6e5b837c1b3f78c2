// The HUD's and the screens' file readers: strip meshes, the needle file, the
// HUD common file's glyph pack and a replayed section, the colour entry, a
// course map file and the logo file, all from the one input.
#include "assets/game/release_row.hpp"
#include "assets/hud/hud_files.hpp"
#include "assets/hud/hud_tables.hpp"
#include "assets/hud/logo.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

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
    return 0;
}
