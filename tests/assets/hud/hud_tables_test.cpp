/*
 * Checks the smaller HUD readers, from the colour table and fonts through the needle file, hub,
 * sign panel and map markers to the glyph pack and the texts. Some parse a byte buffer, some read
 * the executable at addresses from a release row, and the glyph pack needs both. Many tests start
 * from the disc that hudDisc fills and spoil a copy of it, so the original stays good for the next
 * case. Some headers and rows are written out byte by byte, which pins the field offsets apart
 * from the builders.
 */
#include "assets/hud/hud_tables.hpp"

#include "assets/game/game_files.hpp"
#include "assets/hud/race_hud.hpp"
#include "support/hud_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace varnel::assets {
namespace {

namespace hb = varnel::test::hud;
using hb::Bytes;
using test::SyntheticDisc;

// Returns a separate disc on each call, so a test can overwrite table words without affecting
// another test.
SyntheticDisc hudDisc() {
    SyntheticDisc disc;
    hb::addSyntheticHud(disc);
    return disc;
}

// The address just past the executable's bytes.
std::uint32_t endOf(const ExecutableImage& image) {
    // Takes the last segment in the list as the end of the bytes, and needs the list not to be
    // empty. Tests place a table just before this address to make a read run out partway.
    const auto last = image.segments.back();
    return last.address + last.fileSize;
}

TEST(ColourTable, WholeWordsFromTheOffset) {
    const ColourTableSpec spec = colourTableSpecOf(kReleaseTable[0]);
    EXPECT_EQ(spec.entry, 510u);
    EXPECT_EQ(spec.offset, 32u);
    // 32 bytes ahead of the table plus one word. Bytes 32 to 35 are 0x78, 0, 0 and 0x12, which
    // read little-endian as 0x12000078.
    Bytes bytes(36, 0);
    bytes[32] = 0x78;
    bytes[35] = 0x12;
    auto one = parseColourTable(bytes, spec);
    ASSERT_TRUE(one.ok) << one.error;
    ASSERT_EQ(one.value.size(), 1u);
    EXPECT_EQ(one.value[0], 0x12000078u);
    struct Case {
        std::size_t size;
        std::string error;
    };
    // The table is everything after offset 32 and must be one or more whole words. 35 bytes leave
    // 3, too few; 1058 leave 1026, which 4 does not divide; 1056 leave 1024, which is 256 words.
    const Case cases[] = {{35, "the colour entry holds 35 bytes, too few for a table from 32"},
                          {0, "the colour entry holds 0 bytes, too few for a table from 32"},
                          {1058, "the colour table's 1026 bytes are not whole words"},
                          {1056, ""}};
    for (const Case& c : cases) {
        auto table = parseColourTable(Bytes(c.size, 1), spec);
        if (c.error.empty()) {
            EXPECT_EQ(table.value.size(), 256u);
        } else {
            EXPECT_EQ(table.error, c.error);
        }
    }
    ColourTableSpec huge = spec;
    // Adding a word's four bytes to this offset in 32 bits would wrap to 3 and seem to fit into 64
    // bytes, so the size check must not overflow.
    huge.offset = 0xFFFFFFFF;
    EXPECT_FALSE(parseColourTable(Bytes(64, 0), huge).ok);

    SyntheticDisc disc;
    auto game = GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok);
    ColourTableSpec missing = spec;
    missing.entry = 99999;
    EXPECT_EQ(readColourTable(*game.value->archive, missing).error.rfind("the colour entry 99999: ", 0), 0u);
}

// The first font table has a 16-byte row per font, with TEX0 at 0 and the signed grid position at
// 8 and 10. The other four are indexed by cell set: cell width, cell height, columns, and 96
// one-byte glyph widths.
TEST(HudFonts, EntriesAndCellSets) {
    SyntheticDisc disc = hudDisc();
    const ReleaseRow& row = disc.row();
    // Cell set 1 (fonts 1 and 13), font 13's own entry, and cell set 91 (font 100).
    disc.put16(row.hudFontTables[1] + 2, 5);
    disc.put16(row.hudFontTables[2] + 2, 6);
    disc.put16(row.hudFontTables[3] + 2, 7);
    // Cell set 1's widths start 96 bytes in, and 95 is the last glyph of the set.
    disc.put8(row.hudFontTables[4] + 96 + 95, 42);
    disc.put64(row.hudFontTables[0] + 16 * 13, 0x1122334455667788);
    disc.put16(row.hudFontTables[0] + 16 * 13 + 8, 0xFFFF);
    disc.put16(row.hudFontTables[0] + 16 * 13 + 10, 0x8000);
    disc.put16(row.hudFontTables[1] + 2 * 91, 1);
    disc.put16(row.hudFontTables[2] + 2 * 91, 1);
    disc.put16(row.hudFontTables[3] + 2 * 91, 0xFFFF);
    // Cell set 2 has cells of a size but no columns.
    disc.put16(row.hudFontTables[1] + 4, 8);
    disc.put16(row.hudFontTables[2] + 4, 8);
    const ExecutableImage image = disc.executableImage();

    // Fonts can share a cell set. The samples fit font - 12 for 13 and 20, and font - 9 for 21 and
    // 100.
    EXPECT_EQ(hudFontCellSet(13), 1u);
    EXPECT_EQ(hudFontCellSet(20), 8u);
    EXPECT_EQ(hudFontCellSet(21), 12u);
    EXPECT_EQ(hudFontCellSet(100), 91u);
    auto f13 = readHudFont(image, row, 13);
    ASSERT_TRUE(f13.ok) << f13.error;
    EXPECT_EQ(f13.value.tex0, 0x1122334455667788u);
    // Grid words are signed, so 0xFFFF is -1 and 0x8000 is -32768. The column count is unsigned,
    // and font 100 keeps its 0xFFFF as 65535.
    EXPECT_EQ(f13.value.gridX, -1);
    EXPECT_EQ(f13.value.gridY, -0x8000);
    EXPECT_EQ(f13.value.cellWidth, 5);
    EXPECT_EQ(f13.value.cellHeight, 6);
    EXPECT_EQ(f13.value.columns, 7);
    EXPECT_EQ(f13.value.glyphWidths[95], 42);
    EXPECT_EQ(f13.value.picture, -1);
    auto f1 = readHudFont(image, row, 1);
    // Fonts 1 and 13 share cell set 1, so the widths agree, but each has its own row in the first
    // table and so its own TEX0.
    EXPECT_EQ(f1.value.glyphWidths, f13.value.glyphWidths);
    EXPECT_NE(f1.value.tex0, f13.value.tex0);
    auto f100 = readHudFont(image, row, 100);
    ASSERT_TRUE(f100.ok) << f100.error;
    EXPECT_EQ(f100.value.columns, 0xFFFF);
    for (const std::int32_t font : {101, -1}) {
        EXPECT_EQ(readHudFont(image, row, font).error, "HUD font " + std::to_string(font) + " is outside 0 to 100");
    }
    EXPECT_EQ(readHudFont(image, row, 2).error, "HUD font 2 has no cells");
    ReleaseRow far = row;
    // Glyph widths are read one byte at a time, and the 50 bytes left here cannot hold a set of
    // 96.
    far.hudFontTables[4] = endOf(image) - 50;
    EXPECT_EQ(readHudFont(image, far, 16).error.rfind("executable: a read of 1 bytes at ", 0), 0u);
}

TEST(NeedleFile, HeaderAndMesh) {
    const Bytes mesh = hb::stripMesh({{{1, 2, 3, 9}}});
    const std::uint32_t nanBits = 0x7FC01234;
    // The slopes are stored in the order above, middle, below, so the first word, 1.0, comes back
    // as slopeAbove and the last, 3.0, as slopeBelow.
    Bytes file = hb::needleFile(
        100, 5000,
        {std::bit_cast<std::uint32_t>(1.0f), std::bit_cast<std::uint32_t>(2.0f), std::bit_cast<std::uint32_t>(3.0f)},
        mesh);
    auto needle = readNeedleFile(file);
    ASSERT_TRUE(needle.ok) << needle.error;
    EXPECT_EQ(needle.value.lowValue, 100);
    EXPECT_EQ(needle.value.kneeValue, 5000);
    EXPECT_EQ(needle.value.slopeBelow, 3.0f);
    EXPECT_EQ(needle.value.slopeMiddle, 2.0f);
    EXPECT_EQ(needle.value.slopeAbove, 1.0f);
    EXPECT_EQ(needle.value.mesh.strips[0][0].colourIndex, 9);
    Bytes odd = hb::needleFile(0, 0, {nanBits, 0, 0}, mesh);
    // A NaN slope is accepted and keeps its bits. The patterns are compared because a NaN is not
    // equal to itself.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(readNeedleFile(odd).value.slopeAbove), nanBits);

    // 47 bytes cannot hold the 48-byte header. 48 can, and then the empty remainder fails as a
    // mesh pack, with that reader's text behind the needle file's prefix.
    EXPECT_EQ(readNeedleFile(Bytes(47, 0)).error, "the needle file is 47 bytes, too short for its header");
    EXPECT_EQ(readNeedleFile(Bytes(48, 0)).error, "the needle file's mesh: a pack shorter than its count");
    Bytes noStrip = hb::needleFile(0, 0, {0, 0, 0}, Bytes{0, 0, 0, 0});
    EXPECT_EQ(readNeedleFile(noStrip).error, "the needle file's mesh: the mesh holds no strip");
}

TEST(NeedleFile, HandAssembled) {
    // 48 header bytes, then a pack of one section: one strip of one vertex.
    Bytes file(48, 0);
    // Fields are little-endian, so 0x10, 0x27 make 0x2710 = 10000. The slopes are floats at 24, 28
    // and 32 with only their nonzero bytes set: 0x40 at 34 and 35 gives 0x40400000, which is 3.0.
    file[16] = 0x34, file[17] = 0x12;                           // low value 0x1234
    file[18] = 0x10, file[19] = 0x27;                           // knee value 10000
    file[26] = 0x80, file[27] = 0x3F;                           // above: 1.0
    file[31] = 0x40;                                            // middle: 2.0
    file[34] = 0x40, file[35] = 0x40;                           // below: 3.0
    // The 0xEE bytes are filler behind the two-byte strip count. Reading that count as four bytes
    // would give a huge number instead of 1.
    const Bytes pack = {1,    0,    0,    0,    8, 0, 0,    0,  // count 1, section 0 at 8
                        1,    0,    0xEE, 0xEE, 1, 0, 0,    0,  // one strip; one vertex
                        0xFF, 0xFF, 2,    0,    3, 0, 0x40, 0}; // x -1, y 2, z 3, colour 64
    file.insert(file.end(), pack.begin(), pack.end());
    auto needle = readNeedleFile(file);
    ASSERT_TRUE(needle.ok) << needle.error;
    EXPECT_EQ(needle.value.lowValue, 0x1234);
    EXPECT_EQ(needle.value.kneeValue, 10000);
    EXPECT_EQ(needle.value.slopeAbove, 1.0f);
    EXPECT_EQ(needle.value.slopeMiddle, 2.0f);
    EXPECT_EQ(needle.value.slopeBelow, 3.0f);
    ASSERT_EQ(needle.value.mesh.strips.size(), 1u);
    EXPECT_EQ(needle.value.mesh.strips[0][0], (MeshVertex{-1, 2, 3, 64}));
}

TEST(HudTables, PointerHubFadeTableAndSignPanel) {
    SyntheticDisc disc = hudDisc();
    const ReleaseRow& row = disc.row();
    const ExecutableImage image = disc.executableImage();
    // HudKindFiles lists the kind, its class, the gauge file and the two panel files. Only class
    // 0, the needle kinds, has a hub, so classes 1 and 2 are refused below.
    auto hub = readPointerHub(image, row, HudKindFiles{3, 0, 683, 704, 705});
    ASSERT_TRUE(hub.ok) << hub.error;
    EXPECT_EQ(hub.value.x, 103.0f);
    EXPECT_EQ(hub.value.scale, 1.5f);
    EXPECT_EQ(readPointerHub(image, row, HudKindFiles{6, 1, 694, 704, 705}).error,
              "the HUD kind 6 has a tachometer file, not a needle file, and no pointer hub");
    EXPECT_EQ(readPointerHub(image, row, HudKindFiles{27, 2, 0, 704, 705}).error,
              "the HUD kind 27 has a tachometer file, not a needle file, and no pointer hub");

    auto fade = readFadeTable(image, row);
    ASSERT_TRUE(fade.ok) << fade.error;
    EXPECT_EQ(fade.value.words[19], 200u);
    // Word 19 ends the table and must be 200. The message prints it as signed, so a word of all
    // ones appears as -1.
    for (const std::uint32_t last : {0u, 0xFFFFFFFFu}) {
        SyntheticDisc broken = disc;
        broken.put32(row.fadeTable + 4 * 19, last);
        EXPECT_EQ(readFadeTable(broken.executableImage(), row).error,
                  "the fade table at 3324408 ends in " + std::to_string(static_cast<std::int32_t>(last)) + ", not 200");
    }

    auto sign = readSignPanelRow(image, row);
    ASSERT_TRUE(sign.ok) << sign.error;
    EXPECT_EQ(sign.value.tex0, hb::syntheticHudLayout().sign.tex0());
    EXPECT_EQ(sign.value.first, 9);
    EXPECT_EQ(sign.value.width, 32);
    // Offsets 16 and 18 are the width and height in row 1, which starts 24 bytes into the table.
    // Both are signed, so 0x8000 is negative and refused in the same way as 0.
    for (const std::uint32_t offset : {16u, 18u}) {
        for (const std::uint16_t value : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
            SyntheticDisc broken = disc;
            broken.put16(row.signPanelTable + 24 + offset, value);
            EXPECT_EQ(readSignPanelRow(broken.executableImage(), row).error, "HUD sign panel: the row has no size");
        }
    }
}

TEST(HudTables, PointerHubAndSignPanelRowsAssembledByHand) {
    SyntheticDisc disc = hudDisc();
    const ReleaseRow& row = disc.row();
    // Kind 5's hub: the sixth 16-byte row; x, y, scale, then 4 bytes not read.
    const std::uint8_t hub[] = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,
                                0x00, 0x00, 0x80, 0xC0, 0xEE, 0xEE, 0xEE, 0xEE};
    // Rows count from 0, so kind 5's lies 16 * 5 = 80 bytes in. Its third float is 0xC0800000, or
    // -4.0: a hub's scale may be negative, unlike that of the map markers.
    disc.putBytes(row.hudNeedleTable + 16 * 5, hub);
    // The sign uses row 1; row 0 has no size and must not be read.
    const std::uint8_t rows[] = {0,    0,    0,    0,    0,    0,    0,    0,    1,    0,    2,    0,
                                 3,    0,    4,    0,    0,    0,    0,    0,    0xEE, 0xEE, 0xEE, 0xEE,
                                 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01, 0x01, 0x00, 0xFE, 0xFF,
                                 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0xEE, 0xEE, 0xEE, 0xEE};
    disc.putBytes(row.signPanelTable, rows);
    const ExecutableImage image = disc.executableImage();

    auto h = readPointerHub(image, row, HudKindFiles{5, 0, 688, 704, 705});
    ASSERT_TRUE(h.ok) << h.error;
    EXPECT_EQ(h.value.x, 1.0f);
    EXPECT_EQ(h.value.y, 2.0f);
    EXPECT_EQ(h.value.scale, -4.0f);

    auto sign = readSignPanelRow(image, row);
    ASSERT_TRUE(sign.ok) << sign.error;
    EXPECT_EQ(sign.value.tex0, 0x0123456789ABCDEFu);
    EXPECT_EQ(sign.value.first, 1);
    EXPECT_EQ(sign.value.second, -2);
    EXPECT_EQ(sign.value.x, 3);
    EXPECT_EQ(sign.value.y, 4);
    EXPECT_EQ(sign.value.width, 5);
    EXPECT_EQ(sign.value.height, 6);
}

TEST(HudTables, MapMarkers) {
    SyntheticDisc disc = hudDisc();
    const ReleaseRow& row = disc.row();
    const ExecutableImage image = disc.executableImage();
    // Maps 0 to 6 have rows, so this is the last one. The index is unsigned: 0xFFFFFFFF is a large
    // number and fails the same range check as 7.
    auto markers = readMapMarkers(image, row, 6);
    ASSERT_TRUE(markers.ok) << markers.error;
    EXPECT_EQ(markers.value.originX, 406);
    EXPECT_EQ(markers.value.originY, -26);
    EXPECT_EQ(markers.value.scale, 70.0f);
    EXPECT_EQ(readMapMarkers(image, row, 7).error,
              "HUD map markers: the map 7 has no row (the executable's table has 7)");
    EXPECT_EQ(readMapMarkers(image, row, 0xFFFFFFFF).error,
              "HUD map markers: the map 4294967295 has no row (the executable's table has 7)");
    struct Case {
        float scale;
        const char* error;
    };
    // The scale must be greater than zero. NaN makes every ordered comparison false, so a test for
    // scale <= 0 alone would let it through.
    const Case cases[] = {{0.0f, "HUD map markers: the map 2 has a scale of 0.000000"},
                          {-2.5f, "HUD map markers: the map 2 has a scale of -2.500000"},
                          {std::numeric_limits<float>::quiet_NaN(), "HUD map markers: the map 2 has a scale of nan"}};
    for (const Case& c : cases) {
        SyntheticDisc broken = disc;
        broken.putFloat(row.mapMarkerTable + 12 * 2 + 8, c.scale);
        EXPECT_EQ(readMapMarkers(broken.executableImage(), row, 2).error, c.error);
    }
}

// The meshes come from section 0 of the common HUD pack and the advances from the executable.
// Advances run to index 94, one more than there are meshes, and each synthetic one is 8 + 0.25 *
// its index at the two ends sampled.
TEST(GlyphPack, NinetyFourMeshesOfColourIndex64) {
    SyntheticDisc disc = hudDisc();
    const ReleaseRow& row = disc.row();
    const ExecutableImage image = disc.executableImage();
    auto sections = hb::hudCommonSections();
    sections[1] = Bytes{0xFF}; // never looked at
    auto glyphs = readGlyphPack(hb::pack(sections), image, row);
    ASSERT_TRUE(glyphs.ok) << glyphs.error;
    EXPECT_EQ(glyphs.value.meshes.size(), 94u);
    ASSERT_EQ(glyphs.value.meshes[93].strips[0].size(), 4u);
    EXPECT_EQ(glyphs.value.meshes[93].strips[0][3].x, 96);
    EXPECT_EQ(glyphs.value.meshes[93].strips[0][3].y, -140);
    EXPECT_EQ(glyphs.value.advances[0], 8.0f);
    EXPECT_EQ(glyphs.value.advances[94], 8.0f + 0.25f * 94);
    EXPECT_EQ(glyphs.value.extraAdvance, 12.0f);

    // Rebuilds the common pack around a different section 0 and returns the error, so the cases
    // below fail on the glyph pack and not on the pack that holds it.
    const auto withPack = [&](Bytes glyphPack) {
        auto s = hb::hudCommonSections();
        s[0] = std::move(glyphPack);
        return readGlyphPack(hb::pack(s), image, row).error;
    };
    // Two bytes are too few for a count and are reported as 0 meshes. An empty outer pack, tried
    // further down, fails with the pack reader's text instead.
    EXPECT_EQ(withPack(Bytes{1, 0}), "the glyph pack holds 0 meshes, not 94");
    EXPECT_EQ(withPack(hb::glyphPack(93)), "the glyph pack holds 93 meshes, not 94");
    EXPECT_EQ(withPack(hb::glyphPack(95)), "the glyph pack holds 95 meshes, not 94");
    EXPECT_EQ(withPack(hb::glyphPack(94, 0)), "glyph 0 has a vertex of colour index 0, not 64");
    Bytes falling = hb::glyphPack();
    // The offsets follow the 4-byte count, so entry 50 is at 4 + 4 * 50 = 204. The error names
    // section 0 although entry 50 is at fault, because the whole offset table is checked when the
    // first section is taken.
    falling[4 + 4 * 50] = 0; // offset 50 falls below offset 49
    falling[4 + 4 * 50 + 1] = 0;
    EXPECT_EQ(withPack(falling), "glyph 0: section 0 of a pack of 94: the offsets fall or lie past the pack");
    // Glyph 40 with a short strip: the failure names it.
    std::vector<Bytes> glyphList;
    for (std::uint32_t i = 0; i < 94; ++i) {
        // Glyph 40 is one strip that claims five vertices and brings none. The other 93 are good,
        // so the error has to name 40.
        glyphList.push_back(i == 40 ? Bytes{1, 0, 0, 0, 5, 0, 0, 0} : hb::stripMesh({{{0, 0, 0, 64}}}));
    }
    EXPECT_EQ(withPack(hb::pack(glyphList)), "glyph 40: strip 0 runs past its mesh");
    EXPECT_EQ(readGlyphPack(Bytes{}, image, row).error, "the glyph meshes: a pack shorter than its count");

    ReleaseRow far = row;
    // Leaves room for 90 four-byte advances. The next read starts exactly at the end of the bytes,
    // which is the address in the message.
    far.glyphTable = endOf(image) - 4 * 90;
    EXPECT_EQ(readGlyphPack(hb::pack(hb::hudCommonSections()), image, far).error,
              "executable: a read of 4 bytes at " + addressText(endOf(image)) + " is not in the bytes the file holds");
}

TEST(MeshFontStrings, MessageTimeUpAndGo) {
    SyntheticDisc disc = hudDisc();
    const ReleaseRow& row = disc.row();
    auto texts = readMessageTexts(disc.executableImage(), row);
    ASSERT_TRUE(texts.ok) << texts.error;
    EXPECT_EQ(texts.value.message, "WELL DONE");
    EXPECT_EQ(texts.value.timeUp, "TIME UP");
    EXPECT_EQ(texts.value.layout[5], 2.5f);
    auto go = readCountdownGo(disc.executableImage(), row);
    ASSERT_TRUE(go.ok) << go.error;
    EXPECT_EQ(go.value.text, "GO!");
    EXPECT_EQ(go.value.layout[10], 0.017453292f);

    const std::string badGo = "the countdown's GO string at 3358064 is empty, has no end within 64 bytes or holds a "
                              "character the mesh font has no advance for";
    struct Case {
        std::string text;
        bool good;
    };
    // A text needs 1 to 63 characters, each from space to ~, with its terminator inside the first
    // 64 bytes. 63 letters put the terminator at byte 63 and pass; 64 put it at byte 64, one too
    // far. 0x80 is negative where char is signed, so the range test must hold for that as well.
    const Case cases[] = {{"", false},
                          {std::string(63, 'A'), true},
                          {std::string(64, 'A'), false},
                          {" ~", true},
                          {"A\tB", false},
                          {"A\x7f", false},
                          {"\x80", false}};
    for (const Case& c : cases) {
        SyntheticDisc broken = disc;
        broken.putString(row.countdownTextTable2, c.text);
        // Puts a zero right behind the 64-byte window, so the 64-letter text is refused for its
        // length and not for running on into other data.
        broken.put8(row.countdownTextTable2 + 64, 0);
        auto read = readCountdownGo(broken.executableImage(), row);
        if (c.good) {
            EXPECT_EQ(read.value.text, c.text);
        } else {
            EXPECT_EQ(read.error, badGo) << c.text;
        }
    }
    // Both strings bad: the message's text; the TIME UP text when only it is.
    SyntheticDisc both = disc;
    // The message is checked before the TIME UP text, so with both empty its error is the one
    // reported.
    both.putString(row.messageTextTable, "");
    both.putString(row.messageTextTable2, "");
    EXPECT_EQ(readMessageTexts(both.executableImage(), row).error,
              "the message string at 3324376 is empty, has no end within 64 bytes or holds a character the mesh font "
              "has no advance for");
    SyntheticDisc timeUp = disc;
    timeUp.putString(row.messageTextTable2, "\t");
    EXPECT_EQ(readMessageTexts(timeUp.executableImage(), row).error,
              "the TIME UP string at 3324392 is empty, has no end within 64 bytes or holds a character the mesh font "
              "has no advance for");
    // Bytes that end inside the GO string: the cursor's text, not the string's.
    const ExecutableImage image = disc.executableImage();
    SyntheticDisc ending = disc;
    ReleaseRow late = row;
    // G and O are the last two readable bytes. The third read fails before the string can be
    // judged, so the cursor's error has to come through unchanged.
    late.countdownTextTable2 = endOf(image) - 2;
    ending.put8(late.countdownTextTable2, 'G');
    ending.put8(late.countdownTextTable2 + 1, 'O');
    EXPECT_EQ(readCountdownGo(ending.executableImage(), late).error,
              "executable: a read of 1 bytes at " + addressText(endOf(image)) + " is not in the bytes the file holds");
}

TEST(HudStrings, SevenStringsInTheirOrderAndTheRankWord) {
    SyntheticDisc disc = hudDisc();
    const ReleaseRow& row = disc.row();
    RaceHud hud;
    // Entry 23 is the last of the rank table's 24, and its word is 0x100 + 23.
    ASSERT_TRUE(readRankAndStrings(disc.executableImage(), row, hud, 23).ok);
    EXPECT_EQ(hud.rankWord, 0x100u + 23);
    EXPECT_EQ(hud.strings[0], "LAP");
    EXPECT_EQ(hud.strings[6], "FINAL LAP");

    // Empties the listed strings on a copy of the disc and returns the error. With two of them
    // empty, the error tells which one is read first.
    const auto failure = [&](std::initializer_list<std::size_t> empties, std::uint32_t rank = 0) {
        SyntheticDisc broken = disc;
        for (const std::size_t k : empties) broken.putString(row.rankTables[k], "");
        RaceHud h;
        return readRankAndStrings(broken.executableImage(), row, h, rank).error;
    };
    EXPECT_EQ(failure({0}), "the string at 3324272 is empty");
    EXPECT_EQ(failure({3, 4}), "the string at " + std::to_string(row.rankTables[3]) + " is empty");
    // String 6 is reported ahead of string 4, so the strings are not read in the index order of
    // rankTables.
    EXPECT_EQ(failure({6, 4}), "the string at " + std::to_string(row.rankTables[6]) + " is empty");
    // String 0 is empty here too, yet the rank's error is returned, so the rank is checked before
    // the strings.
    EXPECT_EQ(failure({0}, 24), "the rank table has 24 entries, not an entry 24");
    EXPECT_EQ(failure({0}, 0xFFFFFFFF), "the rank table has 24 entries, not an entry 4294967295");

    SyntheticDisc longer = disc;
    // 63 characters and the terminator fill the 64 bytes exactly. One more character, tried next,
    // leaves no end inside them.
    longer.putString(row.rankTables[5], std::string(63, 'x'));
    RaceHud h;
    ASSERT_TRUE(readRankAndStrings(longer.executableImage(), row, h, 0).ok);
    EXPECT_EQ(h.strings[5].size(), 63u);
    longer.putString(row.rankTables[5], std::string(64, 'x'));
    EXPECT_EQ(readRankAndStrings(longer.executableImage(), row, h, 0).error,
              "the string at 0x32B998 has no end within 64 bytes");

    ReleaseRow far = row;
    // Slot 7 is the rank table, with four bytes per entry, so entry 1 is read at 0x50 + 4 = 0x54.
    far.rankTables[7] = 0x50;
    EXPECT_EQ(readRankAndStrings(disc.executableImage(), far, h, 1).error,
              "executable: a read of 4 bytes at 0x54 is not in the bytes the file holds");
}

} // namespace
} // namespace varnel::assets
