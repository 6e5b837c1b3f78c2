/*
 * Reads the opening's pictures and the executable's sprite tables, and ties each sprite to the
 * picture that holds its texels. The pictures must be read first, since a sprite record names no
 * sheet: findOpeningSheet works it out from the record's palette block and corners.
 * readOpeningSpriteTables builds its rows with the smaller readers, which share one cursor, and
 * asks for that cursor's outcome near the end. A sprite that fits no cell stops the whole read.
 */
#include "assets/menu/readers/opening.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/file_view.hpp"
#include "assets/game/game_files.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace varnel::assets {
namespace {

// These two sprites have their texture word and corners here instead of in the executable's
// tables. Both words hold palette block 0x1ED0, so only the corners can lead findOpeningSheet to
// different cells.
constexpr std::uint64_t kTitlePlateTex0 = 0x2003DA0665419A80ull;
constexpr std::uint32_t kTitlePlateUv[2] = {0x16C80008u, 0x1A481288u};
constexpr std::uint64_t kClosingLineTex0 = 0x2003DA0521411A80ull;
constexpr std::uint32_t kClosingLineUv[2] = {0x00080008u, 0x01081008u};

// Corners are fixed-point numbers with four fraction bits, u in the low half and v in the high
// half: 0x16C80008 gives u = 0.5 and v = 364.5.
float uOf(std::uint32_t uv) { return static_cast<float>(uv & 0x3FFFu) / 16.0f; }
float vOf(std::uint32_t uv) { return static_cast<float>((uv >> 16) & 0x3FFFu) / 16.0f; }
// The palette's block address is the 14-bit field that starts at bit 37 of the GS's TEX0 word.
std::uint32_t paletteBlockOf(std::uint64_t tex0) { return static_cast<std::uint32_t>((tex0 >> 37) & 0x3FFFu); }

OpeningSprite spriteOf(std::uint8_t sheet, std::uint32_t uv0, std::uint32_t uv1) {
    return OpeningSprite{sheet, uOf(uv0), vOf(uv0), uOf(uv1), vOf(uv1)};
}

} // namespace

core::Outcome<OpeningPictures> parseOpeningPictures(std::span<const std::uint8_t> bytes) {
    using Result = core::Outcome<OpeningPictures>;
    auto count = packCount(bytes);
    if (!count.ok) return Result::wrap("the opening's pictures", count);
    // The count must match exactly, because a picture's place in the pack becomes the sheet number
    // that the sprites carry.
    if (count.value != kOpeningSheets)
        return Result::failure("the opening's pack holds " + std::to_string(count.value) + " pictures, not " +
                               std::to_string(kOpeningSheets));
    OpeningPictures out;
    for (std::uint32_t i = 0; i < kOpeningSheets; ++i) {
        const std::string name = "the opening's picture " + std::to_string(i);
        auto section = packSection(bytes, i);
        if (!section.ok) return Result::wrap(name, section);
        auto sheet = readPackedPictureEntry(section.value, name);
        if (!sheet.ok) return Result::passOn(sheet);
        out.sheets[i] = std::move(sheet.value);
    }
    return out;
}

core::Outcome<OpeningPictures> readOpeningPictures(const GameFiles& game) {
    using Result = core::Outcome<OpeningPictures>;
    const std::uint32_t entry = game.release->openingPictureEntry;
    auto bytes = game.archive->readUnpacked(entry);
    if (!bytes.ok) return Result::wrap("the opening's pictures, entry " + std::to_string(entry), bytes);
    return parseOpeningPictures(bytes.value);
}

// Of `tex0` only the palette block is compared. The result is the first sheet with a cell of that
// block that holds the whole rectangle, so when several would fit, the order of the sheets in the
// pack decides.
std::uint8_t findOpeningSheet(const OpeningPictures& pictures, std::uint64_t tex0, std::uint32_t uv0,
                              std::uint32_t uv1) {
    const float us = uOf(uv0), vs = vOf(uv0), ue = uOf(uv1), ve = vOf(uv1);
    // The corners may come in either order, as in a mirrored sprite, so the smaller and larger
    // values are picked out first and then widened to whole texels.
    const float uMin = std::floor(std::min(us, ue)), vMin = std::floor(std::min(vs, ve));
    const float uMax = std::ceil(std::max(us, ue)), vMax = std::ceil(std::max(vs, ve));
    const std::uint32_t palette = paletteBlockOf(tex0);
    for (std::uint32_t s = 0; s < kOpeningSheets; ++s) {
        for (const PictureCell& c : pictures.sheets[s].cells) {
            if (c.paletteBlock != palette) continue;
            // The cell's words as floats; 64-bit sums so a large cell cannot wrap.
            const auto right = static_cast<float>(std::uint64_t{c.x} + c.width + 1);
            const auto bottom = static_cast<float>(std::uint64_t{c.y} + c.height + 1);
            // The 1 added to the far edges makes room for half-texel corners: u from 0.5 to 296.5
            // widens to 0 and 297, and a cell at x = 0 with a width of 296 still holds it, since
            // its right edge counts as 297.
            if (uMin >= static_cast<float>(c.x) && vMin >= static_cast<float>(c.y) && right >= uMax && bottom >= vMax)
                return static_cast<std::uint8_t>(s);
        }
    }
    return kNoOpeningSheet;
}

core::Outcome<OpeningSprite> readOpeningSprite(ExeCursor& cursor, const OpeningPictures& pictures,
                                               std::uint32_t address) {
    using Result = core::Outcome<OpeningSprite>;
    // A record is 16 bytes: the texture word, low half first, and then the two corners. Failed
    // reads are not tested here, so whoever owns the cursor must ask for its outcome before using
    // the sprite.
    const std::uint64_t tex0 = cursor.readUnsigned(address, 4) | std::uint64_t{cursor.readUnsigned(address + 4, 4)}
                                                                     << 32;
    const std::uint32_t uv0 = cursor.readUnsigned(address + 8, 4);
    const std::uint32_t uv1 = cursor.readUnsigned(address + 12, 4);
    const std::uint8_t sheet = findOpeningSheet(pictures, tex0, uv0, uv1);
    if (sheet == kNoOpeningSheet)
        return Result::failure("the sprite record at " + std::to_string(address) +
                               " names no cell of the opening's pictures (palette block " +
                               std::to_string(paletteBlockOf(tex0)) + ")");
    return spriteOf(sheet, uv0, uv1);
}

core::Outcome<OpeningSpriteRow> readOpeningSpriteRow(ExeCursor& cursor, const OpeningPictures& pictures,
                                                     std::uint32_t address) {
    using Result = core::Outcome<OpeningSpriteRow>;
    auto sprite = readOpeningSprite(cursor, pictures, address);
    if (!sprite.ok) return Result::passOn(sprite);
    OpeningSpriteRow row;
    row.sprite = sprite.value;
    // The four words follow the sprite's 16 bytes, which makes a row 32 bytes long.
    for (std::uint32_t k = 0; k < 4; ++k) row.words[k] = cursor.readUnsigned(address + 16 + 4 * k, 4);
    return row;
}

core::Outcome<OpeningSpriteTables> readOpeningSpriteTables(const ExecutableImage& image, const ReleaseRow& row,
                                                           const OpeningPictures& pictures) {
    using Result = core::Outcome<OpeningSpriteTables>;
    const auto& a = row.openingSpriteTables;
    ExeCursor c(image);
    OpeningSpriteTables t;
    for (std::uint32_t r = 0; r < t.dualRows.size(); ++r) {
        // A row is 48 bytes: the first sprite at 0, four halves at 16, the second sprite at 24 and
        // two words at 40. Row 2 therefore starts at a[0] + 96.
        const std::uint32_t at = a[0] + 48 * r;
        auto first = readOpeningSprite(c, pictures, at);
        if (!first.ok) return Result::passOn(first);
        auto second = readOpeningSprite(c, pictures, at + 24);
        if (!second.ok) return Result::passOn(second);
        OpeningDualRow& d = t.dualRows[r];
        d.first = first.value;
        d.second = second.value;
        for (std::uint32_t k = 0; k < 4; ++k)
            d.halves[k] = static_cast<std::uint16_t>(c.readUnsigned(at + 16 + 2 * k, 2));
        d.words = {c.readUnsigned(at + 40, 4), c.readUnsigned(at + 44, 4)};
    }
    for (std::uint32_t r = 0; r < t.singleRows.size(); ++r) {
        // A row is 24 bytes, the sprite's 16 and two words.
        const std::uint32_t at = a[1] + 24 * r;
        auto sprite = readOpeningSprite(c, pictures, at);
        if (!sprite.ok) return Result::passOn(sprite);
        t.singleRows[r].sprite = sprite.value;
        t.singleRows[r].words = {c.readUnsigned(at + 16, 4), c.readUnsigned(at + 20, 4)};
    }
    for (std::uint32_t r = 0; r < t.spriteRows.size(); ++r) {
        // These rows lie in two places: 0 to 2 at a[2], the later ones at a[3], where counting
        // starts again, so row 4 is at a[3] + 32.
        const std::uint32_t at = r < 3 ? a[2] + 32 * r : a[3] + 32 * (r - 3);
        auto sprite = readOpeningSpriteRow(c, pictures, at);
        if (!sprite.ok) return Result::passOn(sprite);
        t.spriteRows[r] = sprite.value;
    }
    auto extra = readOpeningSpriteRow(c, pictures, a[4]);
    if (!extra.ok) return Result::passOn(extra);
    t.extraRow = extra.value;
    // The corners are fixed but the sheet is looked up, so the sprite follows its cell if the
    // pictures change places in the pack.
    const std::uint8_t plate = findOpeningSheet(pictures, kTitlePlateTex0, kTitlePlateUv[0], kTitlePlateUv[1]);
    if (plate == kNoOpeningSheet)
        return Result::failure("the title plate's texture names no cell of the opening's pictures");
    t.titlePlate = spriteOf(plate, kTitlePlateUv[0], kTitlePlateUv[1]);
    const std::uint8_t line = findOpeningSheet(pictures, kClosingLineTex0, kClosingLineUv[0], kClosingLineUv[1]);
    if (line == kNoOpeningSheet)
        return Result::failure("the closing line's texture names no cell of the opening's pictures");
    t.closingLine = spriteOf(line, kClosingLineUv[0], kClosingLineUv[1]);
    for (std::uint32_t k = 0; k < 4; ++k) {
        t.firstWords[k] = c.readUnsigned(a[5] + 4 * k, 4);
        t.secondWords[k] = c.readUnsigned(a[6] + 4 * k, 4);
    }
    for (std::uint32_t k = 0; k < 5; ++k) t.writerConstants[k] = c.readFloat(a[7] + 4 * k);
    // Covers the reads that were not tested one by one above. It comes before the finite check so
    // that a failed read is reported as such and not as a bad constant.
    if (auto read = c.outcome(); !read.ok) return Result::wrap("the opening's sprite tables", read);
    // Four bytes taken as a float can be a NaN or an infinity; one such constant refuses the
    // tables as a whole.
    for (float v : t.writerConstants)
        if (!std::isfinite(v)) return Result::failure("a constant of the opening's layer writers is not finite");
    return t;
}

} // namespace varnel::assets
