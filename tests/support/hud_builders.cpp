/*
 * Test data is built from the bottom up: small writers make byte vectors for meshes, packs, needle
 * files and upload chains, IndexedTexture computes texels and palettes from position and seed, and
 * two functions write the results into a SyntheticDisc as archive entries and table words. The
 * layout from syntheticHudLayout is the shared plan: the section builder and the disc writer both
 * rebuild it, so uploads, texture records and string addresses agree. The indexed textures carry
 * different seeds, so where several share the same blocks the colours tell which upload ran last.
 * Nothing is kept between calls except what the disc holds.
 */
#include "support/hud_builders.hpp"

#include "support/byte_writer.hpp"
#include "support/course_builders.hpp"
#include "support/gs_emit.hpp"
#include "support/pause_art.hpp"

#include <bit>
#include <cstring>

namespace varnel::test::hud {
namespace {

namespace emit = varnel::test::gs;

using test::put16;
using test::put32;
using test::set16;
using test::set32;
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

// Coordinates are written as the raw 16 bits of their signed values, so -420 becomes 0xFE5C. A
// vertex takes 8 bytes, so a mesh of one four-vertex strip is 4 + 4 + 32 = 40 bytes long. The
// strip count must fit in 16 bits, while each vertex count has 32.
Bytes stripMesh(const std::vector<std::vector<Vertex>>& strips) {
    Bytes out;
    put16(out, static_cast<std::uint16_t>(strips.size()));
    put16(out, 0);
    for (const auto& strip : strips) {
        put32(out, static_cast<std::uint32_t>(strip.size()));
        for (const Vertex& v : strip) {
            put16(out, static_cast<std::uint16_t>(v.x));
            put16(out, static_cast<std::uint16_t>(v.y));
            put16(out, static_cast<std::uint16_t>(v.z));
            put16(out, v.colour);
        }
    }
    return out;
}

// Space for the offsets is reserved first, because a section's offset is simply the length of the
// output just before that section is appended. Sections of 40 and 4 bytes get the offsets 12 and
// 52 in a pack of 56 bytes. An empty section shares its offset with whatever follows it, and no
// padding is added between sections.
Bytes pack(const std::vector<Bytes>& sections) {
    Bytes out;
    put32(out, static_cast<std::uint32_t>(sections.size()));
    out.resize(4 + 4 * sections.size(), 0);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        set32(out, 4 + 4 * i, static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), sections[i].begin(), sections[i].end());
    }
    return out;
}

// All count glyphs are copies of the same mesh, so text drawn with this pack shows where each
// character lands but not which character it is. The four corners go top left, top right, bottom
// left, bottom right, the zigzag that lets one strip of two triangles cover the block.
Bytes glyphPack(std::uint32_t count, std::uint16_t colour) {
    // Every glyph a block 96 wide and 280 high (y up is negative), centred
    // on the posed text's middle line: 0.92 y / 16 + 16.25 runs from -7.9
    // to 8.2.
    const Bytes block =
        stripMesh({{{0, -420, 0, colour}, {96, -420, 0, colour}, {0, -140, 0, colour}, {96, -140, 0, colour}}});
    return pack(std::vector<Bytes>(count, block));
}

// Header bytes that no field sets (0 to 15, 20 to 23 and 36 to 47) stay 0xA5, so a reader that
// took one of them for a field would see a conspicuous value rather than zero.
Bytes needleFile(std::uint16_t low, std::uint16_t knee, std::array<std::uint32_t, 3> wordsAt24, const Bytes& mesh) {
    Bytes out(48, 0xA5);
    set16(out, 16, low);
    set16(out, 18, knee);
    for (std::size_t k = 0; k < 3; ++k) set32(out, 24 + 4 * k, wordsAt24[k]);
    // The pack is built on its own before it is appended, so its offsets count from byte 48 of the
    // file, not from the file's start. The second section of four bytes gives the mesh a following
    // offset that marks where it ends.
    const Bytes meshPack = pack({mesh, Bytes{1, 2, 3, 4}});
    out.insert(out.end(), meshPack.begin(), meshPack.end());
    return out;
}

Bytes hudChain(const Bytes& gif, bool direct) { return emit::dmaChain(gif, direct ? 0x50 : 0x51); }

std::uint64_t IndexedTexture::tex0() const { return emit::tex0(tbp, tbw, emit::kPSMT8, tw, th, cbp); }

// The sum is cut to 8 bits, so indices wrap: texel (31, 31) with seed 4 gives 217 + 403 + 4 = 624,
// stored as 112. The steps across and down differ (7 and 13), so a picture read with x and y
// exchanged does not match.
std::uint8_t IndexedTexture::index(std::uint32_t x, std::uint32_t y) const {
    return static_cast<std::uint8_t>(x * 7 + y * 13 + seed);
}

// The mask keeps carries out of the top byte, so alpha stays 0x80 for every k and seed. Entry 1
// with seed 1 is 0x010203 + 0x2F1D07 = 0x301F0A, giving 0x80301F0A.
std::uint32_t IndexedTexture::colour(std::uint32_t k) const {
    return 0x80000000u | ((k * 0x010203u + seed * 0x2F1D07u) & 0x00FFFFFFu);
}

// Values depend on the position in the whole texture, not in the rectangle, so uploading a part
// leaves the same texels there as a full upload would. They are listed row by row from the top.
Bytes IndexedTexture::texels(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) const {
    std::vector<std::uint32_t> values;
    values.reserve(std::size_t{w} * h);
    for (std::uint32_t j = y; j < y + h; ++j) {
        for (std::uint32_t i = x; i < x + w; ++i) values.push_back(index(i, j));
    }
    return emit::imageTransfer(tbp, tbw, emit::kPSMT8, x, y, w, h, values);
}

Bytes IndexedTexture::palette() const {
    std::vector<std::uint32_t> entries(256);
    for (std::uint32_t k = 0; k < 256; ++k) entries[k] = colour(k);
    return emit::paletteTransfer(cbp, entries);
}

Bytes IndexedTexture::upload() const { return cat({texels(0, 0, width(), height()), palette()}); }

// Eight bytes of TEX0 and six 16-bit words leave four of the 24 bytes, which the last word fills
// with a value that is not zero.
Bytes textureRecord(std::uint64_t tex0, std::array<std::uint16_t, 6> words) {
    Bytes out;
    emit::put64(out, tex0);
    for (const std::uint16_t w : words) put16(out, w);
    put32(out, 0xEEEEEEEE);
    return out;
}

// ---- the synthetic HUD ---------------------------------------------------------

SyntheticHudLayout syntheticHudLayout() {
    // The addresses come from the first release row whatever disc is being filled, so a disc given
    // this layout has to be built on that same row for its tables and the layout to agree.
    const assets::ReleaseRow& row = assets::kReleaseTable[0];
    SyntheticHudLayout l;
    const std::uint32_t panel = row.hudSpriteOffset, common = row.hudSpriteOffset2, map = row.hudSpriteOffset3;
    // Both panel pictures use the same blocks and the same palette address and differ by seed
    // alone, so whichever file is uploaded second replaces the other completely. The tachometer
    // shares their texel blocks too but keeps its palette 32 blocks further on.
    l.panelUnlit = IndexedTexture{panel, 2, 6, 5, panel + 64, 1};
    l.panelLit = IndexedTexture{panel, 2, 6, 5, panel + 64, 2};
    l.tachometer = IndexedTexture{panel, 2, 6, 5, panel + 96, 3};
    l.common = IndexedTexture{common, 2, 5, 5, common + 64, 4};
    l.fonts = IndexedTexture{0x1000, 2, 6, 6, 0x1080, 5};
    // The palette address is the fonts' own, and no palette with this seed is uploaded for it. A
    // font 18 texel therefore shows fonts.colour(index), not twoPlayer.colour(index).
    l.twoPlayer = IndexedTexture{0x1100, 2, 5, 5, 0x1080, 6};
    l.sign = IndexedTexture{0x1200, 2, 5, 4, 0x1240, 7};
    // All eight maps share one address and so one TEX0 value, which lets a single set of map
    // records serve every course; seeds 10 to 17 tell the courses apart.
    for (std::uint32_t c = 0; c < 8; ++c) l.maps[c] = IndexedTexture{map, 2, 5, 5, map + 64, 10 + c};
    for (std::size_t k = 0; k < 7; ++k) l.strings[k] = row.rankTables[k];
    l.stringTexts = {"LAP", "POS", "BEST", "TIME", "REV", "KM/H", "FINAL LAP"};
    return l;
}

std::vector<Bytes> hudCommonSections() {
    const SyntheticHudLayout l = syntheticHudLayout();
    // The position in the vector is the section number that readers use, so a section left out
    // stays as an empty entry instead of moving the later ones down.
    std::vector<Bytes> sections(8);
    sections[0] = glyphPack();
    sections[2] = hudChain(l.common.upload(), true);
    sections[3] = hudChain(l.fonts.upload());
    // Font 18's texels alone: its palette is the one section 3 wrote.
    sections[5] = hudChain(l.twoPlayer.texels(0, 0, l.twoPlayer.width(), l.twoPlayer.height()), true);
    sections[7] = hudChain(l.sign.upload());
    // The race pause's pictures in the sections its picture blocks 2 and 4
    // name, which the race does not read.
    const Bytes page = menu::pausePageUpload(menu::pausePageTexels());
    // The strip's section carries the page's upload ahead of its own, so running that one chain
    // loads both pictures. The page's section holds the page alone.
    Bytes strip = menu::tickerStripUpload(assets::kReleaseTable[0].extraSpriteTex0, menu::tickerStripTexels());
    strip.insert(strip.begin(), page.begin(), page.end());
    sections[menu::kPauseStripSection] = hudChain(strip, true);
    sections[menu::kPausePageSection] = hudChain(page, true);
    return sections;
}

Bytes courseMapFile(const IndexedTexture& map, Bytes second) {
    return pack({hudChain(map.upload()), std::move(second)});
}

// Entry numbers and table addresses come from the disc's row, while textures and string addresses
// come from the layout. The steps write separate entries and tables, so a new one can be added
// without regard to order, provided that it does not reuse an entry or address written here.
void addSyntheticHud(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    const SyntheticHudLayout l = syntheticHudLayout();

    // Kind files: needle files 683 to 685, tachometer files 694, 701 and 702,
    // panel files 704 and 705 (and 734 to 737 for kinds 24 and 25).
    const std::vector<std::uint32_t> floats = {std::bit_cast<std::uint32_t>(1.0f), std::bit_cast<std::uint32_t>(2.0f),
                                               std::bit_cast<std::uint32_t>(3.0f)};
    // The three needle files differ in their low value (1000, 1001, 1002) and in the x of the
    // first strip's second vertex (0, 1, 2), so a test can tell which one was loaded. The second
    // strip has a single vertex, too few for a triangle.
    for (std::uint32_t n = 0; n < 3; ++n) {
        const auto s = static_cast<std::int16_t>(n);
        const Bytes mesh = stripMesh({{{0, 0, 0, 7}, {s, 100, 0, 7}, {4, 0, 0, 7}}, {{1, 1, 1, 8}}});
        disc.setEntry(row.hudKindEntry + n,
                      needleFile(static_cast<std::uint16_t>(1000 + n), 6000, {floats[0], floats[1], floats[2]}, mesh));
    }
    const Bytes tachometer = hudChain(l.tachometer.upload());
    for (const std::uint32_t word : {0u, 7u, 8u}) disc.setEntry(row.hudKindEntry2 + word, tachometer);
    const Bytes firstPanel = hudChain(l.panelUnlit.upload());
    // This chain uses the other upload code from the first panel's, so loading a pair of panels
    // goes through both DIRECTHL and DIRECT.
    const Bytes secondPanel = hudChain(l.panelLit.upload(), true);
    for (const std::uint32_t word : {0u, 30u, 32u}) disc.setEntry(row.hudKindEntry3 + word, firstPanel);
    for (const std::uint32_t word : {1u, 31u, 33u}) disc.setEntry(row.hudKindEntry3 + word, secondPanel);

    // A kind has a needle, a tachometer or, for kind 27, neither; 0xFFFFFFFF stands in the table
    // of the part it does not have. Every kind names panel files 0 and 1. The needle's numbers
    // carry the kind: kind 4 gets needle file 1 and the values 104, 204 and 1.5. Kinds without a
    // needle leave their needle row unwritten.
    for (std::uint32_t k = 0; k < 28; ++k) {
        const bool tachometerKind = (k >= 6 && k <= 11) || k == 19 || (k >= 22 && k <= 26);
        const bool needleKind = !tachometerKind && k != 27;
        disc.put32(row.hudKindFileTables[0] + 4 * k, needleKind ? k % 3 : 0xFFFFFFFFu);
        disc.put32(row.hudKindFileTables[1] + 4 * k, tachometerKind ? 0 : 0xFFFFFFFFu);
        disc.put32(row.hudKindFileTables[2] + 4 * k, 0);
        disc.put32(row.hudKindFileTables[3] + 4 * k, 1);
        if (needleKind) {
            disc.putFloat(row.hudNeedleTable + 16 * k, 100.0f + static_cast<float>(k));
            disc.putFloat(row.hudNeedleTable + 16 * k + 4, 200.0f + static_cast<float>(k));
            disc.putFloat(row.hudNeedleTable + 16 * k + 8, 1.5f);
        }
    }
    // The 24 words rise evenly from 6000 to 8300, so each index has a value of its own.
    for (std::uint32_t i = 0; i < 24; ++i) disc.put32(row.hudTable + 4 * i, 6000 + 100 * i);

    // Texture records: panels 0 to 9, common 10 to 14, map 15 to 17, the two-player kind's panels and
    // digits 216 to 224 on the panel texture, tachometer 225 to 236, and the common sprites every
    // layout reaches (237 to 273: lap digits, signs, boxes' marks, time glyphs) on the common texture.
    for (std::uint32_t i = 0; i < row.hudSpriteCount; ++i) {
        // Records 18 to 215 belong to none of the groups below and keep a zero TEX0 and an empty
        // rectangle. They are still written, and word 0 of each record holds its own number.
        std::uint64_t tex0 = 0;
        std::array<std::uint16_t, 6> words = {static_cast<std::uint16_t>(i), 0, 0, 0, 0, 0};
        const auto at = [&](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
            words[2] = static_cast<std::uint16_t>(x);
            words[3] = static_cast<std::uint16_t>(y);
            words[4] = static_cast<std::uint16_t>(w);
            words[5] = static_cast<std::uint16_t>(h);
        };
        if (i < l.firstCommonSprite) {
            tex0 = l.panelUnlit.tex0();
            // The 64 by 32 panel texture has eight cells of 16 by 16, so the numbers wrap: sprite
            // 6 is at (32, 16), and sprites 8 and 9 repeat the cells of 0 and 1.
            at((i % 4) * 16, ((i / 4) % 2) * 16, 16, 16);
        } else if (i < l.firstMapSprite) {
            tex0 = l.common.tex0();
            // Neighbours overlap by half, since the step is 4 and the width 8; the last, sprite
            // 14, ends at x 24, inside the 32 texels of the texture.
            at((i - l.firstCommonSprite) * 4, 0, 8, 8);
        } else if (i < 18) {
            tex0 = l.maps[0].tex0();
            at((i - l.firstMapSprite) * 8, 0, 16, 16);
        } else if (i >= 225 && i <= 236) {
            tex0 = l.tachometer.tex0();
            // Twelve sprites share eight cells: sprite 230 is number 5 of the group and lands at
            // (16, 16), while 233 starts again at (0, 0).
            at(((i - 225) % 4) * 16, (((i - 225) / 4) % 2) * 16, 16, 16);
        } else if (i >= 216 && i <= 224) {
            tex0 = l.panelUnlit.tex0();
            at((i % 4) * 16, ((i / 4) % 2) * 16, 16, 16);
        } else if (i >= 237 && i <= 273) {
            tex0 = l.common.tex0();
            // The 37 sprites go round a grid of four by four cells, so those 16 apart, such as 237
            // and 253, show the same texels.
            at(((i - 237) % 4) * 8, (((i - 237) / 4) % 4) * 8, 8, 8);
        }
        disc.putBytes(row.hudSpriteTable + 24 * i, textureRecord(tex0, words));
    }

    // Map markers for maps 0 to 6; map files for courses 0 to 7.
    for (std::uint32_t m = 0; m < row.mapMarkerCount; ++m) {
        disc.put32(row.mapMarkerTable + 12 * m, 400 + m);
        // The index is made signed before the subtraction, so the word holds a true negative in
        // two's complement. Map 2's row reads 402, -22 and 64 + 2 = 66.
        disc.put32(row.mapMarkerTable + 12 * m + 4, static_cast<std::uint32_t>(-20 - static_cast<std::int32_t>(m)));
        disc.putFloat(row.mapMarkerTable + 12 * m + 8, 64.0f + static_cast<float>(m));
    }
    for (std::uint32_t c = 0; c < row.hudCourseMapCount; ++c) {
        disc.setEntry(row.hudCourseMapEntry + c, courseMapFile(l.maps[c]));
    }

    // Fonts 16 and 15 on section 3's texture, 18 on section 5's.
    const struct {
        std::uint32_t font;
        std::uint64_t tex0;
        std::int16_t gridX, gridY;
        // For each font the columns times the cell width span the texture exactly: 8 x 8 and 16 x
        // 4 give the 64 texels of the shared texture, 8 x 4 the 32 of the two-player one. Font 15
        // starts at y 32, halfway down.
        std::uint16_t cellWidth, cellHeight, columns;
    } fonts[] = {{16, l.fonts.tex0(), 0, 0, 8, 8, 8},
                 {15, l.fonts.tex0(), 0, 32, 4, 4, 16},
                 {18, l.twoPlayer.tex0(), 0, 0, 4, 4, 8}};
    for (const auto& f : fonts) {
        const std::uint32_t entry = row.hudFontTables[0] + 16 * f.font;
        disc.put64(entry, f.tex0);
        disc.put16(entry + 8, static_cast<std::uint16_t>(f.gridX));
        disc.put16(entry + 10, static_cast<std::uint16_t>(f.gridY));
        // TEX0 and the grid's origin are stored by font number, but the cell sizes, columns and
        // widths by font number modulo 12. Fonts 16, 15 and 18 fall on sets 4, 3 and 6; another
        // font that fell on one of these would overwrite its metrics.
        const std::uint32_t set = f.font % 12;
        disc.put16(row.hudFontTables[1] + 2 * set, f.cellWidth);
        disc.put16(row.hudFontTables[2] + 2 * set, f.cellHeight);
        disc.put16(row.hudFontTables[3] + 2 * set, f.columns);
        for (std::uint32_t k = 0; k < 96; ++k) {
            // Glyph widths run from 1 to the cell's width and are never zero. Font 16, in set 4,
            // starts with 1 + 4 % 8 = 5 and drops back to 1 at glyph 4.
            disc.put8(row.hudFontTables[4] + 96 * set + k, static_cast<std::uint8_t>(1 + (k + set) % f.cellWidth));
        }
    }

    // Strings, rank table, fade table, sign panel row, mesh font advances and texts.
    for (std::size_t k = 0; k < 7; ++k) disc.putString(l.strings[k], l.stringTexts[k]);
    for (std::uint32_t v = 0; v < 24; ++v) disc.put32(row.rankTables[7] + 4 * v, 0x100 + v);
    // An even climb from 0 to 200 over twenty entries, rounded down: entry 10 is 2000 / 19 = 105.
    for (std::uint32_t k = 0; k < 20; ++k) disc.put32(row.fadeTable + 4 * k, k * 200 / 19);
    // The row index is the count itself, so this record goes directly after the rows that
    // signPanelCount covers and replaces none of them.
    disc.putBytes(row.signPanelTable + 24 * row.signPanelCount,
                  textureRecord(l.sign.tex0(), {9, 9, 0, 0, static_cast<std::uint16_t>(l.sign.width()),
                                                static_cast<std::uint16_t>(l.sign.height())}));
    // Every glyph has a different advance, from 8 up to 31.5 in quarter steps, so a text's width
    // depends on which characters it holds and not just on how many.
    for (std::uint32_t k = 0; k < 95; ++k) disc.putFloat(row.glyphTable + 4 * k, 8.0f + 0.25f * static_cast<float>(k));
    disc.putFloat(row.glyphTable - 0x80, 12.0f);
    disc.putString(row.messageTextTable, "WELL DONE");
    disc.putString(row.messageTextTable2, "TIME UP");
    for (std::uint32_t k = 0; k < 6; ++k) disc.putFloat(row.messageTextTable3 + 4 * k, 0.5f * static_cast<float>(k));
    // The countdown's pose: the ring's 25 segments around the circle from the
    // top (angle a x 1 x 2 pi / 25 - pi / 2, as round as wide, each 0.8 of
    // its step), the digits at scale 4 turning in by degrees from a quarter
    // turn, the start text in the middle at a quarter of its ramps' scale,
    // tilting away by degrees.
    const std::array<float, 11> pose = {1.0f,         0.25132742f, -1.5707964f, 1.0f,  0.8f,        4.0f,
                                        0.017453292f, 1.5707964f,  320.0f,      0.25f, 0.017453292f};
    for (std::uint32_t k = 0; k < 11; ++k) disc.putFloat(row.countdownTextTable + 4 * k, pose[k]);
    disc.putString(row.countdownTextTable2, "GO!");

    // The colour entry: 32 bytes, then 256 words, opaque greys but for the
    // main menu's scanlines (126 dark, 127 light) and the factory's (142
    // dark, 143 light), faint so what lies beneath shows through them, the
    // menus' marks of the chosen line or answer (232, 240 and 248, each
    // beside a near-white one for the others: 235, 251), an amber, the
    // backdrops' lines and veils and the second copy (246), a blue.
    Bytes colours(row.colourTableCount, 0);
    for (std::uint32_t k = 0; k < 256; ++k) {
        // Multiplying by 0x010101 repeats k in the three colour bytes, so word 64, the glyph
        // pack's default, is the grey 0x80404040. The special indices are all different and
        // replace the grey afterwards, so the order of the tests below does not matter.
        std::uint32_t word = 0x80000000u | (k * 0x00010101u);
        if (k == kChosenLine || k == kChosenGearbox || k == kChosenAnswer) word = kChosenColour;
        if (k == kScanlineDark) word = 0x20000000u;
        if (k == kScanlineLight) word = 0x10C0C0C0u;
        if (k == kFactoryScanDark) word = 0x18000000u;
        if (k == kFactoryScanLight) word = 0x30C0C0C0u;
        if (k == kBandLines) word = kBandLinesColour;
        if (k == kBandVeil) word = kBandVeilColour;
        if (k == kSecondCopy) word = kSecondCopyColour;
        if (k == kReportLines) word = kBandLinesColour;
        if (k == kReportVeil || k == kReportCover) word = kBandVeilColour;
        put32(colours, word);
    }
    disc.setEntry(row.colourTableEntry, colours);
    disc.setEntry(row.hudCommonEntry, pack(hudCommonSections()));
}

// ---- the screens ---------------------------------------------------------------

std::uint64_t logoDrawTex0() { return emit::tex0(0x80, 2, emit::kPSMT4, 4, 4, 0x60); }

// Chains 0 and 1 both write to block 0x80 and palette 0x60. Run in order, the second replaces the
// top left 8 by 8 texels and all 16 colours of the first, so a test can see how far the chains
// have run.
std::vector<Bytes> logoChains() {
    const auto small = [](std::uint32_t tbp, std::uint32_t cbp, std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
        std::vector<std::uint32_t> texels(std::size_t{w} * h);
        // The mask keeps each value within the 4 bits that a texel of this format holds.
        for (std::size_t k = 0; k < texels.size(); ++k) texels[k] = (static_cast<std::uint32_t>(k) * 5 + seed) & 15;
        std::vector<std::uint32_t> colours(16);
        for (std::uint32_t k = 0; k < 16; ++k) colours[k] = 0x80000000u | (k * 0x111111u + seed);
        return cat(
            {emit::imageTransfer(tbp, 2, emit::kPSMT4, 0, 0, w, h, texels), emit::paletteTransfer(cbp, colours)});
    };
    std::vector<std::uint32_t> eight(16 * 16), colours(256);
    for (std::uint32_t k = 0; k < 256; ++k) {
        // Three has no factor in common with 256, so the 256 texels use each palette index exactly
        // once, and every colour appears in the picture.
        eight[k] = (k * 3) & 255;
        colours[k] = 0x80000000u | k;
    }
    const Bytes big =
        cat({emit::imageTransfer(0x200, 2, emit::kPSMT8, 0, 0, 16, 16, eight), emit::paletteTransfer(0x240, colours)});
    return {hudChain(cat({small(0x80, 0x60, 16, 16, 1), small(0x100, 0x61, 32, 16, 2)}), true),
            hudChain(small(0x80, 0x60, 8, 8, 3)), hudChain(big, true), hudChain(small(0x300, 0x320, 16, 16, 4))};
}

// The section is a 32-byte header, the part set and four chains. A chain missing from the list
// becomes an empty one that shares its offset with what follows, and chains after the fourth are
// not used.
Bytes logoModelSection(const std::vector<Bytes>& chains, std::uint64_t drawTex0) {
    const Bytes source =
        drawTex0 != 0 ? course::simplePartSource(4, drawTex0)
                      : course::partSource(
                            {course::partChunk({course::partVertexBlock(4, 0x04, 4, course::partVertices(4, 4))})});
    const Bytes parts = course::partSet({source}, {0});
    Bytes section(32, 0);
    std::array<std::uint32_t, 5> offsets{};
    offsets[0] = 32;
    section.insert(section.end(), parts.begin(), parts.end());
    for (std::size_t k = 0; k < 4; ++k) {
        offsets[k + 1] = static_cast<std::uint32_t>(section.size());
        const Bytes& chain = k < chains.size() ? chains[k] : Bytes{};
        section.insert(section.end(), chain.begin(), chain.end());
    }
    // The header is filled in last, when all the offsets are known: the count 5, five offsets from
    // the section's start at bytes 4 to 23, and at 24 the total length, which marks where the last
    // chain ends.
    set32(section, 0, 5);
    for (std::size_t j = 0; j < 5; ++j) set32(section, 4 + 4 * j, offsets[j]);
    set32(section, 24, static_cast<std::uint32_t>(section.size()));
    return section;
}

// The count includes the closing record of twelve zero bytes, so the six points of logoFile give a
// count of 7 and a table of 4 + 7 x 12 = 88 bytes.
Bytes logoPointTable(const std::vector<RawPoint>& points) {
    Bytes out;
    put32(out, static_cast<std::uint32_t>(points.size() + 1));
    for (const RawPoint& p : points) {
        put32(out, p.red);
        put32(out, p.x);
        put32(out, p.y);
    }
    out.resize(out.size() + 12, 0);
    return out;
}

Bytes logoFile() {
    // The x values come in neighbouring pairs one apart, such as 0x7b8f and 0x7b90, so a test can
    // place a limit between the two. The red values all differ and so identify each point in the
    // result.
    const std::vector<RawPoint> points = {{0x80, 0x7b8f, 0x7a00}, {0xFF, 0x7b90, 0x7a10}, {0x40, 0x81df, 0x7b00},
                                          {0x41, 0x81e0, 0x7b00}, {0x42, 0x871f, 0x7c00}, {0x43, 0x8720, 0xffff}};
    return pack({logoPointTable(points), logoModelSection(logoChains(), logoDrawTex0())});
}

IndexedTexture loadingPicture() { return IndexedTexture{0x100, 2, 5, 5, 0x140, 21}; }

// The tag's low 16 bits count the data in units of 16 bytes, so the data must be a multiple of 16
// bytes long. 320 bytes give the tag 0x10000014, followed by twelve zero bytes and the data.
Bytes packetRun(const Bytes& gif) {
    Bytes out;
    put32(out, 0x10000000u | static_cast<std::uint32_t>(gif.size() / 16));
    out.resize(16, 0);
    out.insert(out.end(), gif.begin(), gif.end());
    return out;
}

void addSyntheticScreens(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    // The logo.
    disc.setEntry(row.logoFileEntry, logoFile());
    const float constants[] = {1.5f, 2.0f, -0.5f, 0.0f};
    // These words lie below the global pointer, and the row keeps their distances as positive
    // numbers, hence the subtraction.
    for (std::size_t k = 0; k < 4; ++k) disc.putFloat(row.gp - row.logoConstantOffsets[k], constants[k]);
    for (std::uint32_t i = 0; i < 5; ++i) {
        // Each entry is a pair of 16-bit values: the first climbs from 0x7b00 to 0x8100 in steps
        // of 0x180, and the second stays at 0x7a00.
        disc.put16(row.logoConstantTable + 4 * i, static_cast<std::uint16_t>(0x7b00 + 0x180 * i));
        disc.put16(row.logoConstantTable + 4 * i + 2, 0x7a00);
    }
    disc.putFloat(row.gp - row.logoSceneOffsets[0], 512.0f);
    disc.putFloat(row.gp - row.logoSceneOffsets[1], 1.0f);

    // The title: twelve TEX0 values, four delays, a run of two pictures.
    for (std::uint32_t i = 0; i < 12; ++i) {
        // An 8 by 8 picture of 32-bit texels fills exactly one block, so the twelve addresses,
        // four blocks apart, do not overlap.
        disc.put64(row.titleSpriteDelayTable + 8 * i, emit::tex0(0x400 + 4 * i, 1, emit::kPSMCT32, 3, 3));
    }
    const std::uint16_t delays[] = {0, 10, 20, 30};
    for (std::uint32_t i = 0; i < 4; ++i) disc.put16(row.titleSpriteDelayTable2 + 2 * i, delays[i]);
    const IndexedTexture titleBanner{0x400, 2, 4, 4, 0x440, 30};
    std::vector<std::uint32_t> colours(64);
    // The 24-bit format of this transfer has no alpha, so the 0x80 in the top byte is not part of
    // the stored texel.
    for (std::uint32_t k = 0; k < 64; ++k) colours[k] = 0x80000000u | (k * 0x030201u);
    disc.putBytes(
        row.titlePictureTable,
        packetRun(cat({titleBanner.upload(), emit::imageTransfer(0x480, 1, emit::kPSMCT24, 0, 0, 8, 8, colours)})));

    // The loading screen: one 8-bit picture, ten pieces, the curve and the layer words.
    const IndexedTexture picture = loadingPicture();
    disc.putBytes(row.loadingScreenTable, packetRun(picture.upload()));
    // Each 32-byte row is TEX0 and nine 16-bit fields, ending at byte 26; the rest is left as it
    // was. The first two fields step through a grid four wide, so piece 5 has 128 and 128, then
    // 0x8050 in its seventh field and 15 in its last.
    for (std::uint32_t i = 0; i < 10; ++i) {
        const std::uint32_t at = row.loadingScreenTable2 + 32 * i;
        disc.put64(at, picture.tex0());
        const std::uint16_t fields[] = {static_cast<std::uint16_t>((i % 4) * 128),
                                        static_cast<std::uint16_t>((i / 4) * 128),
                                        128,
                                        128,
                                        64,
                                        64,
                                        static_cast<std::uint16_t>(0x8000 + 16 * i),
                                        0x8010,
                                        static_cast<std::uint16_t>(3 * i)};
        for (std::uint32_t k = 0; k < 9; ++k) disc.put16(at + 8 + 2 * k, fields[k]);
    }
    const float curve[] = {1, 1, 0, 0, 1.5f, 1.5f, 10, 10, 1.2f, 1.2f, 10, 20, 1, 1, 10, 30};
    for (std::uint32_t k = 0; k < 16; ++k) disc.putFloat(row.loadingScreenCurve + 4 * k, curve[k]);
    const float layers[] = {0.01f, 1.0f, 0.02f};
    for (std::size_t k = 0; k < 3; ++k) disc.putFloat(row.gp - row.loadingScreenOffsets[k], layers[k]);

    // The demo selector: word 3g + v is 0x100 g + v.
    for (std::uint32_t k = 0; k < 24; ++k) disc.put32(row.demoSelectorTable + 4 * k, 0x100 * (k / 3) + k % 3);
}

} // namespace varnel::test::hud
