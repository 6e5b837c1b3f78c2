// Car files and car texture files: the section table, the part sets, the
// shadow pieces and trails; the texture file's header, its sections' chains
// and the paint's ramps and number packets written into a copy.
#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/model/car_file.hpp"
#include "assets/model/car_paint.hpp"
#include "assets/model/car_textures.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using namespace varnel::assets;

// A small executable holding a ramp order and three glyph tables.
struct PaintTables {
    ExecutableImage image;
    ReleaseRow row = kReleaseTable[0];
    PaintTables() {
        image.bytes.assign(0x200, 0);
        image.segments = {{0x1000, 0, 0x200, 0x200}};
        row.paintRampOrder = 0x1000;
        row.numberGlyphBases = 0x1020;
        row.numberGlyphStrides = 0x1030;
        for (std::uint32_t r = 0; r < 30; ++r) image.bytes[r] = static_cast<std::uint8_t>(8 * r);
        for (std::uint32_t m = 0; m < 3; ++m) {
            image.bytes[0x20 + 4 * m] = 0x40;
            image.bytes[0x21 + 4 * m] = 0x10;
            image.bytes[0x30 + m] = 1;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const PaintTables tables;
    const std::span<const std::uint8_t> bytes(data, size);
    (void)readCarFile(FileView(bytes, 0, 0));
    for (std::uint64_t s = 0; s < 7; ++s) (void)readCarTextureSection(bytes, s, &tables.image);
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    CarPaint paint;
    paint.number = size;
    paint.hasNumber = size % 2 == 0;
    (void)paintCarTextures(copy, paint, tables.image, tables.row);
    return 0;
}
