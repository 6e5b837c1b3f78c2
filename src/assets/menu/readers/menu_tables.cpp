/*
 * Copies the menus' fixed tables out of the executable and the layout sections out of the archive
 * into plain structures. The table readers share one pattern: a cursor makes the reads, and its
 * outcome is checked once at the end, before the values are returned. The three readers do not
 * depend on one another and can be called in any order.
 */
#include "assets/menu/readers/menu_tables.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/file_view.hpp"
#include "assets/game/game_files.hpp"

#include <string>

namespace varnel::assets {
namespace {

// Copies up to and including the first zero byte and leaves the rest of the array as it was. A
// text that fills all N bytes ends up without a zero.
template <std::size_t N> void readText(ExeCursor& cursor, std::uint32_t address, std::array<std::uint8_t, N>& out) {
    for (std::uint32_t k = 0; k < N; ++k) {
        out[k] = static_cast<std::uint8_t>(cursor.readUnsigned(address + k, 1));
        if (out[k] == 0) return;
    }
}

} // namespace

core::Outcome<MenuLayoutEntries> readMenuLayoutEntries(const GameFiles& game) {
    using Result = core::Outcome<MenuLayoutEntries>;
    const std::uint32_t entry = game.release->menuLayoutEntry;
    const std::string context = "the menus' layout entry " + std::to_string(entry);
    auto bytes = game.archive->readUnpacked(entry);
    if (!bytes.ok) return Result::wrap(context, bytes);
    auto count = packCount(bytes.value);
    if (!count.ok) return Result::wrap(context, count);
    MenuLayoutEntries out;
    for (std::uint32_t i = 0; i < count.value; ++i) {
        auto section = packSection(bytes.value, i);
        if (!section.ok) return Result::wrap(context, section);
        // The section is copied because the entry's bytes are local to this function. One bad
        // section fails the whole read.
        out.sections.emplace_back(section.value.begin(), section.value.end());
    }
    return out;
}

core::Outcome<MenuTablesData> readMenuTables(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<MenuTablesData>;
    const auto& a = row.menuTables;
    ExeCursor c(image);
    MenuTablesData d;
    for (std::uint32_t k = 0; k < 20; ++k) d.gaugeSteps[k] = c.readUnsigned(a[0] + 4 * k, 4);
    d.gaugeDivisor = c.readFloat(a[1]);
    // A row is 9 words of 4 bytes, hence the step of 36: word 2 of row 1 lies at a[2] + 44.
    for (std::uint32_t r = 0; r < 2; ++r)
        for (std::uint32_t w = 0; w < 9; ++w) d.wordRows[r][w] = c.readUnsigned(a[2] + 36 * r + 4 * w, 4);
    for (std::uint32_t i = 0; i < 256; ++i) {
        // The index is a character byte taken as signed, so the table reaches 128 floats below
        // a[3]. Byte 65 reads a[3] + 260; byte 200 becomes -56 and reads a[3] - 224, the unsigned
        // sum wrapping to the lower address.
        const auto s = static_cast<std::int32_t>(static_cast<std::int8_t>(i));
        d.letterAdvances[i] = c.readFloat(a[3] + static_cast<std::uint32_t>(4 * s));
    }
    d.letterScale = c.readFloat(a[4]);
    for (std::uint32_t f = 0; f < 12; ++f) {
        // Rows of 96 bytes follow one another: row 2, glyph 5 is at a[5] + 197.
        for (std::uint32_t k = 0; k < 96; ++k)
            d.glyphWidths[f][k] = static_cast<std::uint8_t>(c.readUnsigned(a[5] + 96 * f + k, 1));
        d.toggledWidths[f] = static_cast<std::uint16_t>(c.readUnsigned(a[6] + 2 * f, 2));
    }
    for (std::uint32_t k = 0; k < 112; ++k) d.byteTable[k] = static_cast<std::uint8_t>(c.readUnsigned(a[7] + k, 1));
    readText(c, a[8], d.firstText);
    readText(c, a[9], d.secondText);
    for (std::uint32_t r = 0; r < 4; ++r)
        for (std::uint32_t b = 0; b < 12; ++b)
            d.byteRows[r][b] = static_cast<std::uint8_t>(c.readUnsigned(a[10] + 12 * r + b, 1));
    // Six 2-byte values make the step of 12, so value 2 of row 3 is at a[11] + 40.
    for (std::uint32_t r = 0; r < 32; ++r)
        for (std::uint32_t h = 0; h < 6; ++h)
            d.halfRows[r][h] = static_cast<std::uint16_t>(c.readUnsigned(a[11] + 12 * r + 2 * h, 2));
    for (std::uint32_t k = 0; k < 4; ++k) d.lastBytes[k] = static_cast<std::uint8_t>(c.readUnsigned(a[12] + k, 1));
    if (auto read = c.outcome(); !read.ok) return Result::wrap("the menus' tables", read);
    // Written as a negated comparison so that a NaN fails too; a test for <= 0 would let it
    // through. It follows the outcome check, so a failed read is reported as such.
    if (!(d.gaugeDivisor > 0.0f))
        return Result::failure("the menus' tables: the gauge's divisor is not a positive number");
    return d;
}

core::Outcome<RaceSideTables> readRaceSideTables(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<RaceSideTables>;
    // Both counts must be set; a zero in either means the release has no such tables, which is a
    // failure and not an empty result.
    if (row.raceSideWordCount == 0 || row.raceSideHalfCount == 0)
        return Result::failure("the race-side tables: the release names none");
    ExeCursor c(image);
    RaceSideTables t;
    t.words.resize(row.raceSideWordCount);
    for (std::uint32_t i = 0; i < row.raceSideWordCount; ++i) t.words[i] = c.readUnsigned(row.raceSideWords + 4 * i, 4);
    t.halves.resize(row.raceSideHalfCount);
    for (std::uint32_t i = 0; i < row.raceSideHalfCount; ++i)
        t.halves[i] = static_cast<std::uint16_t>(c.readUnsigned(row.raceSideHalves + 2 * i, 2));
    t.value = c.readFloat(row.raceSideValue);
    if (auto read = c.outcome(); !read.ok) return Result::wrap("the race-side tables", read);
    return t;
}

} // namespace varnel::assets
