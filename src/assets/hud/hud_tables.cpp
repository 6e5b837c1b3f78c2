/*
 * Turns rows of the executable's tables and sections of short files into the HUD's structs. The
 * release row gives the addresses and entries, while the strides and field offsets stand here. A
 * reader of the executable makes its own ExeCursor, reads its fields in one run and asks
 * cursor.outcome() before it judges them, because a read past the executable gives 0 and would
 * otherwise pass for a bad value. File readers check sizes before they load. A failed check
 * returns an Outcome with a text in place of a half-filled struct, and no state is kept between
 * calls.
 */
#include "assets/hud/hud_tables.hpp"

#include "assets/game/file_view.hpp"
#include "core/bytes.hpp"
#include "core/text.hpp"

#include <bit>
#include <cmath>

namespace varnel::assets {
namespace {

using std::to_string;

// Narrows to 16 bits before the sign is applied, so the halfword 0xfff0 gives -16 and not 65520.
std::int32_t signed16(std::uint32_t word) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(word)); }

// A string the mesh font can write: 1 to 63 characters of 32 to 126 and its
// zero byte within the first 64 bytes. Reads past the executable give 0.
bool readMeshFontString(ExeCursor& cursor, std::uint32_t address, std::string& out) {
    // Clearing first lets the empty test below speak for this string alone. After a false return,
    // out may still hold the characters before the bad one, so callers must drop it.
    out.clear();
    for (std::uint32_t i = 0; i < 64; ++i) {
        const std::uint32_t byte = cursor.readUnsigned(address + i, 1);
        // A failed read gives 0 too and ends the string here as if it were complete. That is why
        // the callers look at cursor.outcome() before they use the result.
        if (byte == 0) return !out.empty();
        // The accepted range matches the 95 advances of GlyphPack, where the byte less 32 is the
        // index: 126 uses the last one, 94.
        if (byte < 32 || byte > 126) return false;
        out.push_back(static_cast<char>(byte));
    }
    // Reached when 64 bytes went by without a zero, so a text of 64 characters is refused and one
    // of 63 passes.
    return false;
}

// One text names all three causes because readMeshFontString returns only a bool. The address is
// printed in decimal.
std::string badStringText(const char* what, std::uint32_t address) {
    return std::string(what) + " at " + to_string(address) +
           " is empty, has no end within 64 bytes or holds a character the mesh font has no advance for";
}

} // namespace

// The struct is filled by position, so this order must follow its fields. row.colourTableCount
// lands in offset, the byte position at which parseColourTable starts.
ColourTableSpec colourTableSpecOf(const ReleaseRow& row) {
    return ColourTableSpec{row.menuSpriteTable, row.menuSpriteCount, row.colourTableEntry, row.colourTableCount};
}

core::Outcome<std::vector<std::uint32_t>> readColourTable(const Archive& archive, const ColourTableSpec& spec) {
    using Result = core::Outcome<std::vector<std::uint32_t>>;
    auto bytes = archive.readUnpacked(spec.entry);
    if (!bytes.ok) return Result::wrap("the colour entry " + to_string(spec.entry), bytes);
    return parseColourTable(bytes.value, spec);
}

core::Outcome<std::vector<std::uint32_t>> parseColourTable(std::span<const std::uint8_t> bytes,
                                                           const ColourTableSpec& spec) {
    using Result = core::Outcome<std::vector<std::uint32_t>>;
    // Both are 64-bit, so o + 4 cannot wrap for a large offset. The test below demands at least
    // one word and also keeps n - o from going below zero.
    const std::uint64_t n = bytes.size(), o = spec.offset;
    if (n < o + 4) {
        return Result::failure("the colour entry holds " + to_string(n) + " bytes, too few for a table from " +
                               to_string(o));
    }
    if ((n - o) % 4 != 0)
        return Result::failure("the colour table's " + to_string(n - o) + " bytes are not whole words");
    // The length comes from the bytes that remain and not from spec.count: 1032 bytes with an
    // offset of 8 give 256 words.
    std::vector<std::uint32_t> words((n - o) / 4);
    core::ByteCursor c(bytes, o);
    for (auto& word : words) word = c.u32();
    return words;
}

// Font 13 uses set 1 and font 20 set 8. From 21 on the sets continue at 12, so font 100 uses set
// 91. The font must not be negative, which readHudFont checks before it calls.
std::uint32_t hudFontCellSet(std::int32_t font) {
    return static_cast<std::uint32_t>(font <= 20 ? font % 12 : font - 9);
}

core::Outcome<HudFont> readHudFont(const ExecutableImage& image, const ReleaseRow& row, std::int32_t font) {
    using Result = core::Outcome<HudFont>;
    if (font < 0 || font > kLastHudFont) {
        return Result::failure("HUD font " + to_string(font) + " is outside 0 to " + to_string(kLastHudFont));
    }
    const std::uint32_t s = hudFontCellSet(font);
    // Rows of 16 bytes are indexed by the font itself, whereas the four tables further down are
    // indexed by its cell set. Fonts 0 and 12 thus differ in texture and grid origin but share
    // cell sizes and widths.
    const std::uint32_t entry = row.hudFontTables[0] + 16 * static_cast<std::uint32_t>(font);
    ExeCursor cursor(image);
    HudFont f;
    f.number = font;
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    f.tex0 = cursor.readUnsigned(entry, 4) | std::uint64_t{cursor.readUnsigned(entry + 4, 4)} << 32;
    f.gridX = signed16(cursor.readUnsigned(entry + 8, 2));
    f.gridY = signed16(cursor.readUnsigned(entry + 10, 2));
    f.cellWidth = static_cast<std::int32_t>(cursor.readUnsigned(row.hudFontTables[1] + 2 * s, 2));
    f.cellHeight = static_cast<std::int32_t>(cursor.readUnsigned(row.hudFontTables[2] + 2 * s, 2));
    f.columns = static_cast<std::int32_t>(cursor.readUnsigned(row.hudFontTables[3] + 2 * s, 2));
    for (std::uint32_t k = 0; k < 96; ++k) {
        // Each set has 96 width bytes, starting with character 32. For font 21, set 12, the width
        // of "A" (65) is at byte 96 * 12 + 33 = 1185.
        f.glyphWidths[k] = static_cast<std::uint8_t>(cursor.readUnsigned(row.hudFontTables[4] + 96 * s + k, 1));
    }
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    // Tested only after the cursor's outcome, so that a failed read is not reported as a font
    // without cells.
    if (f.cellWidth == 0 || f.cellHeight == 0 || f.columns == 0) {
        return Result::failure("HUD font " + to_string(font) + " has no cells");
    }
    return f;
}

core::Outcome<NeedleFile> readNeedleFile(std::span<const std::uint8_t> bytes) {
    using Result = core::Outcome<NeedleFile>;
    // Covers the header fields, the last of which ends at byte 36, and the subspan from byte 48,
    // which is undefined on a shorter span.
    if (bytes.size() < 48) {
        return Result::failure("the needle file is " + to_string(bytes.size()) + " bytes, too short for its header");
    }
    NeedleFile needle;
    core::ByteCursor header(bytes);
    needle.lowValue = header.u16At(16);
    needle.kneeValue = header.u16At(18);
    // The file stores the slopes from above to below, the reverse of the struct's field order.
    needle.slopeAbove = header.f32At(24);
    needle.slopeMiddle = header.f32At(28);
    needle.slopeBelow = header.f32At(32);
    // The rest of the file is a pack of its own, so packSection sees byte 48 as its byte 0.
    auto section = packSection(bytes.subspan(48), 0);
    if (!section.ok) return Result::wrap("the needle file's mesh", section);
    auto mesh = readStripMesh(section.value);
    if (!mesh.ok) return Result::wrap("the needle file's mesh", mesh);
    needle.mesh = std::move(mesh.value);
    return needle;
}

core::Outcome<PointerHub> readPointerHub(const ExecutableImage& image, const ReleaseRow& row,
                                         const HudKindFiles& files) {
    using Result = core::Outcome<PointerHub>;
    // Only class 0 kinds have a hub. The kind number itself is not bounded here, so files should
    // come from a successful readHudKindFiles.
    if (files.kindClass != 0) {
        return Result::failure("the HUD kind " + to_string(files.kind) +
                               " has a tachometer file, not a needle file, and no pointer hub");
    }
    ExeCursor cursor(image);
    const std::uint32_t at = row.hudNeedleTable + 16 * static_cast<std::uint32_t>(files.kind);
    PointerHub hub;
    hub.x = cursor.readFloat(at);
    hub.y = cursor.readFloat(at + 4);
    hub.scale = cursor.readFloat(at + 8);
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    return hub;
}

core::Outcome<FadeTable> readFadeTable(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<FadeTable>;
    ExeCursor cursor(image);
    FadeTable table;
    for (std::uint32_t k = 0; k < 20; ++k) table.words[k] = cursor.readUnsigned(row.fadeTable + 4 * k, 4);
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    // The last word doubles as a check that the address really leads to this table. The message
    // prints it as signed, so 0xffffffff shows as -1.
    if (table.words[19] != 200) {
        return Result::failure("the fade table at " + to_string(row.fadeTable) + " ends in " +
                               to_string(static_cast<std::int32_t>(table.words[19])) + ", not 200");
    }
    return table;
}

core::Outcome<TextureRecord> readSignPanelRow(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<TextureRecord>;
    // The row wanted is the one right after the counted rows: with a count of 5 it starts at byte
    // 120.
    const std::uint32_t at = row.signPanelTable + 24 * row.signPanelCount;
    ExeCursor cursor(image);
    TextureRecord record;
    record.tex0 = cursor.readUnsigned(at, 4) | std::uint64_t{cursor.readUnsigned(at + 4, 4)} << 32;
    const auto half = [&](std::uint32_t offset) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(cursor.readUnsigned(at + offset, 2)));
    };
    record.first = half(8);
    record.second = half(10);
    record.x = half(12);
    record.y = half(14);
    record.width = half(16);
    record.height = half(18);
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    // The halves are signed, so a stored width of 0x8000 or more turns negative and is refused
    // here as well.
    if (record.width <= 0 || record.height <= 0) return Result::failure("HUD sign panel: the row has no size");
    return record;
}

core::Outcome<MapMarkers> readMapMarkers(const ExecutableImage& image, const ReleaseRow& row, std::uint32_t map) {
    using Result = core::Outcome<MapMarkers>;
    // Maps count from 0, so the count itself is already out of range. The test comes before the
    // address is formed, which keeps the read inside the table.
    if (map >= row.mapMarkerCount) {
        return Result::failure("HUD map markers: the map " + to_string(map) +
                               " has no row (the executable's table has " + to_string(row.mapMarkerCount) + ")");
    }
    ExeCursor cursor(image);
    const std::uint32_t at = row.mapMarkerTable + 12 * map;
    MapMarkers markers;
    markers.originX = static_cast<std::int32_t>(cursor.readUnsigned(at, 4));
    markers.originY = static_cast<std::int32_t>(cursor.readUnsigned(at + 4, 4));
    markers.scale = cursor.readFloat(at + 8);
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    // Written as a negated comparison so that a NaN is refused too; scale <= 0 would let it
    // through.
    if (!(markers.scale > 0.0f)) {
        return Result::failure(
            core::formatText("HUD map markers: the map %u has a scale of %f", map, static_cast<double>(markers.scale)));
    }
    return markers;
}

core::Outcome<GlyphPack> readGlyphPack(std::span<const std::uint8_t> commonFile, const ExecutableImage& image,
                                       const ReleaseRow& row) {
    using Result = core::Outcome<GlyphPack>;
    // This section is itself a pack, with its own count in the first word and one mesh per
    // section.
    auto pack = packSection(commonFile, row.glyphPackEntry);
    if (!pack.ok) return Result::wrap("the glyph meshes", pack);
    // A section shorter than its count word is taken as 0 meshes, so it fails the next test
    // without a load past its end.
    const std::uint32_t count = pack.value.size() < 4 ? 0 : core::loadLe32(pack.value.data());
    if (count != kGlyphCount) {
        return Result::failure("the glyph pack holds " + to_string(count) + " meshes, not " + to_string(kGlyphCount));
    }
    GlyphPack glyphs;
    glyphs.meshes.reserve(kGlyphCount);
    for (std::uint32_t i = 0; i < kGlyphCount; ++i) {
        const std::string context = "glyph " + to_string(i);
        // Glyph i is character 33 + i, so "A" (65) is glyph 32. The space has an advance but no
        // mesh.
        auto section = packSection(pack.value, i);
        if (!section.ok) return Result::wrap(context, section);
        auto mesh = readStripMesh(section.value);
        if (!mesh.ok) return Result::wrap(context, mesh);
        for (const auto& strip : mesh.value.strips) {
            for (const MeshVertex& vertex : strip) {
                // One vertex with another index refuses the whole pack, so users of the meshes can
                // rely on a single colour index.
                if (vertex.colourIndex != 64) {
                    return Result::failure(context + " has a vertex of colour index " + to_string(vertex.colourIndex) +
                                           ", not 64");
                }
            }
        }
        glyphs.meshes.push_back(std::move(mesh.value));
    }
    ExeCursor cursor(image);
    for (std::uint32_t k = 0; k < glyphs.advances.size(); ++k)
        glyphs.advances[k] = cursor.readFloat(row.glyphTable + 4 * k);
    // 0x80 bytes are 32 floats, so this word lies where a table indexed by raw character code
    // would have code 0.
    glyphs.extraAdvance = cursor.readFloat(row.glyphTable - 0x80);
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    return glyphs;
}

core::Outcome<MessageTexts> readMessageTexts(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<MessageTexts>;
    ExeCursor cursor(image);
    MessageTexts texts;
    // Both results are held back until the cursor has been asked: a string cut off by the
    // executable's end is then reported as a failed read and not as a bad text.
    const bool messageGood = readMeshFontString(cursor, row.messageTextTable, texts.message);
    const bool timeUpGood = readMeshFontString(cursor, row.messageTextTable2, texts.timeUp);
    for (std::uint32_t k = 0; k < texts.layout.size(); ++k)
        texts.layout[k] = cursor.readFloat(row.messageTextTable3 + 4 * k);
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    if (!messageGood) return Result::failure(badStringText("the message string", row.messageTextTable));
    if (!timeUpGood) return Result::failure(badStringText("the TIME UP string", row.messageTextTable2));
    return texts;
}

core::Outcome<CountdownGo> readCountdownGo(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<CountdownGo>;
    ExeCursor cursor(image);
    CountdownGo go;
    // Here the second address holds the text and the first the floats. The order of checks is that
    // of readMessageTexts.
    const bool good = readMeshFontString(cursor, row.countdownTextTable2, go.text);
    for (std::uint32_t k = 0; k < go.layout.size(); ++k)
        go.layout[k] = cursor.readFloat(row.countdownTextTable + 4 * k);
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    if (!good) return Result::failure(badStringText("the countdown's GO string", row.countdownTextTable2));
    return go;
}

} // namespace varnel::assets
