#include "hud_font.hpp"

#include "assets/hud/cinematic_tables.hpp"
#include "support/character_builders.hpp"
#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"
#include "support/menu_builders.hpp"
#include "support/packers.hpp"
#include "support/pause_art.hpp"

#include "course_maps.hpp"
#include "lettering.hpp"
#include "menu_lettering.hpp"
#include "results_marks.hpp"
#include "speed_panel.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::mkdisc {
namespace {

namespace emit = varnel::test::gs;
namespace hud = varnel::test::hud;

// The mesh font: character 33 + k is mesh k, one four-vertex strip for
// every run of inked pixels of a row. A pixel is 20 units; the glyphs stand
// on the line y = -140 and reach up to y = -420 (14 pixels). The HUD's
// glyphs start at the pen; the menus' letters, whose pen moves from one
// letter's middle to the next one's, stand centred on it.
constexpr std::int32_t kMeshPixel = 20;
constexpr std::uint32_t kMeshPixels = 16;

hud::Bytes meshGlyphs(Face& face, std::array<float, 95>& advances, bool centred) {
    face.size(kMeshPixels);
    std::vector<hud::Bytes> meshes;
    for (std::uint32_t k = 0; k < 95; ++k) {
        const char c = static_cast<char>(32 + k);
        const auto r = face.raster(c);
        // The pen moves by the mean of two neighbours' advances and 90 units.
        advances[k] = static_cast<float>(std::max(0, r.advance * kMeshPixel - 90));
        if (k == 0) continue;
        const std::int32_t shift = centred ? -(r.advance * kMeshPixel) / 2 : 0;
        std::vector<std::vector<hud::Vertex>> strips;
        for (std::size_t j = 0; j < r.rows.size(); ++j) {
            const std::int32_t yTop = -140 - (r.top - static_cast<std::int32_t>(j)) * kMeshPixel;
            const auto top = static_cast<std::int16_t>(yTop), bottom = static_cast<std::int16_t>(yTop + kMeshPixel);
            const auto& row = r.rows[j];
            for (std::size_t i = 0; i < row.size();) {
                if (row[i] < 128) {
                    ++i;
                    continue;
                }
                std::size_t end = i;
                while (end < row.size() && row[end] >= 128) ++end;
                const auto a = static_cast<std::int16_t>((r.left + static_cast<std::int32_t>(i)) * kMeshPixel + shift);
                const auto b =
                    static_cast<std::int16_t>((r.left + static_cast<std::int32_t>(end)) * kMeshPixel + shift);
                strips.push_back({{a, top, 0, 64}, {b, top, 0, 64}, {a, bottom, 0, 64}, {b, bottom, 0, 64}});
                i = end;
            }
        }
        if (strips.empty()) strips.push_back({{0, -140, 0, 64}, {0, -140, 0, 64}, {0, -140, 0, 64}, {0, -140, 0, 64}});
        meshes.push_back(hud::stripMesh(strips));
    }
    return hud::pack(meshes);
}

// The staff roll's fonts in the ending's font atlas: each font's whole grid
// (all 96 characters in its cells) as one upload at the font's texture and
// palette blocks and at the grid's corner, so the ending cuts the grid the
// font's descriptor names.
void addStaffRollGrids(varnel::test::SyntheticDisc& disc, Face& face, const std::vector<FontGrid>& grids,
                       const std::vector<std::uint32_t>& palette) {
    hud::Bytes uploads;
    for (const FontGrid& g : grids) {
        const TextFont& f = g.font;
        const std::uint32_t rows = (f.columns + 95) / f.columns;
        Page grid(f.columns * f.cellWidth, rows * f.cellHeight);
        face.size(f.pixels);
        for (std::uint32_t k = 0; k < 96; ++k) {
            const std::int64_t x0 = (k % f.columns) * f.cellWidth, y0 = (k / f.columns) * f.cellHeight;
            const std::int64_t baseline = y0 + f.cellHeight - f.cellHeight / 5;
            face.draw(static_cast<char>(32 + k), grid, x0, baseline, x0, y0, x0 + f.cellWidth, y0 + f.cellHeight);
        }
        const auto textureBase = static_cast<std::uint32_t>(g.tex0 & 0x3FFFu);
        const auto bufferWidth = static_cast<std::uint32_t>((g.tex0 >> 14) & 0x3Fu);
        const auto paletteBase = static_cast<std::uint32_t>((g.tex0 >> 37) & 0x3FFFu);
        const hud::Bytes texels = emit::imageTransfer(textureBase, bufferWidth, emit::kPSMT8, f.gridX, f.gridY,
                                                      grid.width, grid.height, grid.texels);
        const hud::Bytes gridPalette = emit::paletteTransfer(paletteBase, palette);
        uploads.insert(uploads.end(), texels.begin(), texels.end());
        uploads.insert(uploads.end(), gridPalette.begin(), gridPalette.end());
    }
    disc.setEntry(disc.row().endingPack, varnel::test::menu::endingPack(uploads));
}

// The cinematic's five cards read: each a 256 x 64 title picture and a
// 256 x 32 line of text in white over nothing (the coverage as alpha), with
// the card tables' cells framing them: the plane shows the title, the first
// table's first cell the line growing into place, the second table's cells
// the title sliding together from tick 16, and from tick 40 the third
// table's rows the title in the middle and the line below it (card 4: above
// it too). The card words make a plane that ripples and settles, layers that
// shrink from twice their size to theirs before tick 40 and grow slowly
// after, and the loading screen's four keys (the same sixteen words).
void addCardLettering(varnel::test::SyntheticDisc& disc, Face& face) {
    const assets::ReleaseRow& row = disc.row();
    if (disc.archiveRow(row.cinematicEntry2).unpackedSize == 0) return;
    static constexpr const char* kTitles[5] = {"NIGHT RUN", "FULL THROTTLE", "RIVALS", "THE LAST LAP", "START"};
    static constexpr const char* kLines[5] = {"THE CITY NEVER SLEEPS", "EVERY CORNER COUNTS", "THIRTEEN CARS, ONE LINE",
                                              "NOTHING LEFT TO SAVE", "AND THE TITLE FOLLOWS"};
    const std::vector<std::uint32_t> palette = coveragePalette();
    std::vector<hud::Bytes> sections = varnel::test::character::cinematicCharacterPackSections();
    std::array<std::uint64_t, 5> titleTex0{}, lineTex0{};
    for (std::uint32_t c = 0; c < 5; ++c) {
        const std::uint32_t title = 0x800 + 0x200 * c, line = title + 0x100;
        Page titlePage(256, 64), linePage(256, 32);
        drawCentred(face, titlePage, kTitles[c], 40);
        drawCentred(face, linePage, kLines[c], 20);
        hud::Bytes chain = texelsOf(titlePage, title, 4);
        for (const hud::Bytes& part : {emit::paletteTransfer(title + 0x80, palette), texelsOf(linePage, line, 4),
                                       emit::paletteTransfer(line + 0x80, palette)})
            chain.insert(chain.end(), part.begin(), part.end());
        sections[142 + c] = varnel::test::packHuffmanStream(hud::hudChain(chain));
        titleTex0[c] = emit::tex0(title, 4, emit::kPSMT8, 8, 6, title + 0x80);
        lineTex0[c] = emit::tex0(line, 4, emit::kPSMT8, 8, 5, line + 0x80);
    }
    disc.setEntry(row.cinematicEntry2, hud::pack(sections));

    // The cells: 12.4 texels of the pictures, anchored at their middles; the
    // first table about the screen's middle (0x8000, 0x8010), the second and
    // third from the card area's top left (y in frame lines from line 46).
    struct Cell {
        std::uint64_t tex0;
        std::array<std::uint16_t, 9> words; // u, v, w, h, anchor x, y, place x, y, start tick
    };
    const auto titleCell = [](std::uint64_t tex0, std::uint16_t px, std::uint16_t py) {
        return Cell{tex0, {0, 0, 4096, 1024, 2048, 512, px, py, 0}};
    };
    const auto lineCell = [](std::uint64_t tex0, std::uint16_t px, std::uint16_t py, std::uint16_t start) {
        return Cell{tex0, {0, 0, 4096, 512, 2048, 256, px, py, start}};
    };
    std::uint32_t at = row.cardTable3;
    const auto put = [&](const Cell& cell) {
        disc.put64(at, cell.tex0);
        for (std::uint32_t k = 0; k < 9; ++k) disc.put16(at + 8 + 2 * k, cell.words[k]);
        at += 32;
    };
    for (std::uint32_t c = 0; c < 5; ++c) {
        const auto& n = assets::cardTableCounts[c];
        // Only the first cell of the first table ever starts.
        for (std::uint32_t i = 0; i < n.first; ++i)
            put(lineCell(lineTex0[c], 0x8000, 0x8010 + 0x480, i == 0 ? 0 : 0x7FFF));
        put(titleCell(titleTex0[c], 0, 0));
        for (std::uint32_t i = 0; i < n.second; ++i) put(titleCell(titleTex0[c], 320 * 16, 180 * 16));
        const std::uint16_t rows[3] = {180 * 16, 290 * 16, 70 * 16};
        for (std::uint32_t i = 0; i < n.third; ++i)
            put(i == 0 ? titleCell(titleTex0[c], 320 * 16, rows[0]) : lineCell(lineTex0[c], 320 * 16, rows[i], 0));
    }

    std::array<float, 56> w{};
    w[0] = 0.004f; // the ripple: radial rate, angle limit, decay per tick
    w[1] = 1.5f;
    w[2] = 1.0f;
    w[3] = 0.1f;    // card 0's veil swing
    w[4] = 1000.0f; // far plane and depth range
    w[5] = 0.5f;
    w[6] = -210.0f; // the plane's grid: first row, column width, row height
    w[7] = 640.0f / 15.0f;
    w[8] = 16.0f;
    w[9] = 0.005f; // card 0: plane scale rate, grid start x
    w[10] = 320.0f;
    for (const std::size_t k : {11u, 14u, 17u}) w[k] = 1.0f / 120.0f; // cards 1 to 3: pose blend rate
    w[13] = 1.0f;                                                     // plane scales of cards 1 and 2
    w[16] = 1.0f;
    w[19] = 0.005f; // card 4: plane scale rate, grid start x
    w[20] = 320.0f;
    for (std::size_t c = 0; c < 5; ++c) {
        w[21 + 3 * c] = -0.025f; // from twice the size at tick 0 to once at 40
        w[22 + 3 * c] = 0.002f;  // then slowly growing
        w[23 + 3 * c] = -0.025f;
    }
    w[36] = 0.1f; // card 4's last cells: swing rate, base, x addend, y factor
    w[37] = 1.0f;
    w[39] = 1.0f;
    const float keys[16] = {1, 1, 0, 0, 1.5f, 1.5f, 10, 10, 1.2f, 1.2f, 10, 20, 1, 1, 10, 30};
    std::copy(std::begin(keys), std::end(keys), w.begin() + 40);
    for (std::uint32_t k = 0; k < 40; ++k) disc.putFloat(row.cardTable + 4 + 4 * k, w[k]);
    for (std::uint32_t k = 0; k < 16; ++k) disc.putFloat(row.cardTable2 + 4 * k, w[40 + k]);
}

} // namespace

void addHudLettering(varnel::test::SyntheticDisc& disc, const std::filesystem::path& fontFile) {
    const assets::ReleaseRow& row = disc.row();
    Face face(fontFile);
    const std::vector<std::uint32_t> palette = coveragePalette();
    std::vector<hud::Bytes> sections = hud::hudCommonSections();

    // The text fonts: 16 and 15 on a 128 x 256 page at block 0x1000 (its
    // palette at 0x1080, after it), 18 on a 64 x 64 page at 0x1100 that
    // shares that palette.
    const TextFont fonts[] = {{16, 0, 0, 12, 16, 8, 14}, {15, 0, 128, 8, 12, 16, 11}, {18, 0, 0, 8, 8, 8, 8}};
    Page textPage(128, 256), twoPlayerPage(64, 64);
    const std::uint64_t textTex0 = emit::tex0(0x1000, 2, emit::kPSMT8, 7, 8, 0x1080);
    const std::uint64_t twoPlayerTex0 = emit::tex0(0x1100, 2, emit::kPSMT8, 6, 6, 0x1080);
    for (const TextFont& f : fonts) {
        std::array<std::uint8_t, 96> advances{};
        drawTextFont(face, f, f.number == 18 ? twoPlayerPage : textPage, advances);
        putTextFont(disc, f, f.number == 18 ? twoPlayerTex0 : textTex0, advances);
    }
    hud::Bytes text = texelsOf(textPage, 0x1000, 2);
    const hud::Bytes textPalette = emit::paletteTransfer(0x1080, palette);
    text.insert(text.end(), textPalette.begin(), textPalette.end());
    sections[3] = hud::hudChain(text);
    // The second page carries the palette too, so that it reads alone (the
    // menus' results find font 18 in it).
    hud::Bytes twoPlayer = texelsOf(twoPlayerPage, 0x1100, 2);
    twoPlayer.insert(twoPlayer.end(), textPalette.begin(), textPalette.end());
    sections[5] = hud::hudChain(twoPlayer, true);
    // The staff roll's names in font 18, its headings in font 19 (the menus' lettering's).
    addStaffRollGrids(disc, face, {{fonts[2], twoPlayerTex0}, staffRollHeadingFont()}, palette);

    // The digit sheets of the common sprites on a 256 x 256 page at the
    // common texture's block (its palette after the page): sprite 241 (the
    // lap rows and the race clock) 21 cells of 6 x 10 in one row; 240 (the
    // lap count) 11 cells of 13 x 22, the last a slash; 238 (the lap) two
    // rows of five 44 x 48 cells, the tens placed 46 or 36 left of the
    // units, bold figures that their shadow, drawn 6 right and 6 down, lies
    // behind.
    const std::uint32_t common = row.hudSpriteOffset2;
    const std::uint32_t sheetPaletteBlock = common + 256;
    Page sheet(256, 256);
    drawCells(face, sheet, "0123456789:.-'      ", 0, 0, 6, 10, 21, 9);
    drawCells(face, sheet, "0123456789/", 0, 10, 13, 22, 11, 20);
    drawCells(face, sheet, "0123456789", 0, 64, 44, 48, 5, 44);
    const std::uint64_t sheetTex0 = emit::tex0(common, 4, emit::kPSMT8, 8, 8, sheetPaletteBlock);
    const struct {
        std::uint32_t sprite;
        std::uint16_t u, v, w, h;
    } cells[] = {{238, 0, 64, 44, 48}, {240, 0, 10, 13, 22}, {241, 0, 0, 6, 10}};
    for (const auto& c : cells) {
        disc.putBytes(row.hudSpriteTable + 24 * c.sprite, hud::textureRecord(sheetTex0, {0, 0, c.u, c.v, c.w, c.h}));
    }
    // The other common sprites the layouts reach (the messages' cells),
    // which this page would cover: plain translucent white cells of their
    // 8 x 8 on a plate at its right.
    for (std::int64_t y = 0; y < 32; ++y)
        for (std::int64_t x = 192; x < 256; ++x) sheet.mark(x, y, 96);
    for (std::uint32_t i = 239; i <= 273; ++i) {
        if (i == 240 || i == 241 || (i >= 242 && i <= 249 && i != 247) || i == 253 || i == 254 ||
            i == row.resultsBoxRow || i == row.resultsBoxRow2 || i == row.raceSideBoxRow)
            continue;
        const auto u = static_cast<std::uint16_t>(192 + ((i - 237) % 4) * 8);
        const auto v = static_cast<std::uint16_t>(((i - 237) / 4 % 4) * 8);
        disc.putBytes(row.hudSpriteTable + 24 * i,
                      hud::textureRecord(sheetTex0, {static_cast<std::uint16_t>(i), 0, u, v, 8, 8}));
    }
    // The labels the layout places at their records' offsets: the lap
    // count, over the lap rows and on the left tabs; the two-player lap
    // tab's heading at the top right, above its digits as TIME is above the
    // clock's; the extra time's mark after its seconds on the TIME tab.
    const struct {
        std::uint32_t sprite;
        const char* word;
        std::int16_t x, y;
        std::uint16_t u, v;
    } labels[] = {{242, "LAP", 420, 30, 0, 34},   {243, "LAP", 420, 30, 40, 34}, {244, "LAPS", 470, 80, 80, 34},
                  {245, "LAP", 494, 11, 120, 34}, {246, "BEST", 6, 98, 0, 43},   {248, "LAST", 6, 134, 40, 43},
                  {249, "TIME", 6, 170, 80, 43},  {254, "SEC", 0, 0, 120, 43}};
    for (const auto& l : labels) {
        drawWord(face, sheet, l.word, l.u, l.v, 39, 9, 9);
        disc.putBytes(row.hudSpriteTable + 24 * l.sprite,
                      hud::textureRecord(sheetTex0, {static_cast<std::uint16_t>(l.x), static_cast<std::uint16_t>(l.y),
                                                     l.u, l.v, 39, 9}));
    }

    // The end panel's sign, drawn from its fourth 24 x 24 cell at the
    // panel's left: a chequered flag on its pole.
    constexpr std::uint16_t kSignV = 168, kSignCell = 24;
    for (std::int64_t y = 0; y < 16; ++y)
        for (std::int64_t x = 0; x < 18; ++x)
            sheet.mark(3 * kSignCell + 5 + x, kSignV + 3 + y, ((x / 3 + y / 4) % 2 == 0) ? 255 : 72);
    for (std::int64_t y = 0; y < 20; ++y) sheet.fill(3 * kSignCell + 3, kSignV + 3 + y, 2, 1);
    disc.putBytes(row.hudSpriteTable + 24 * 253,
                  hud::textureRecord(sheetTex0, {0, 0, 0, kSignV, kSignCell, kSignCell}));

    addSpeedPanels(disc, face);

    hud::Bytes sheetBytes = texelsOf(sheet, common, 4);
    const hud::Bytes sheetPalette = emit::paletteTransfer(sheetPaletteBlock, palette);
    sheetBytes.insert(sheetBytes.end(), sheetPalette.begin(), sheetPalette.end());
    sections[2] = hud::hudChain(sheetBytes, true);

    // The race pause's page and ticker strip lettered (the labels from their
    // cells' left edges, the digits centred; the strip's characters from
    // their cells' left edges at 16 pixels, its digits at 12).
    Page pausePage(varnel::test::menu::kPausePageWidth, varnel::test::menu::kPausePageHeight);
    pausePage.texels = varnel::test::menu::pausePageTexels();
    for (const varnel::test::menu::PauseSprite& s : varnel::test::menu::pauseSprites()) {
        if (s.word == nullptr) continue;
        for (std::uint32_t y = s.y; y < s.y + s.h; ++y)
            for (std::uint32_t x = s.x; x < s.x + s.w; ++x) pausePage.texels[std::size_t{y} * pausePage.width + x] = 0;
        if (s.w <= 16)
            drawCentredIn(face, pausePage, s.word, s.x, s.y, s.w, s.h, 14);
        else
            drawWord(face, pausePage, s.word, s.x, s.y, s.w, s.h, 14);
    }
    addResultsMarks(disc, pausePage);
    Page strip(varnel::test::menu::kTickerWidth, varnel::test::menu::kTickerHeight);
    for (std::uint32_t c = 1; c < 67; ++c) {
        const char ch = c <= 10   ? static_cast<char>('0' + c - 1)
                        : c <= 36 ? static_cast<char>('A' + c - 11)
                        : c <= 62 ? static_cast<char>('a' + c - 37)
                                  : ".,[]"[c - 63];
        drawWord(face, strip, std::string(1, ch), 20 * (c % 12), 28 * (c / 12), 12, 24, 16);
    }
    drawCells(face, strip, "0123456789", 0, 197, 20, 16, 10, 12);
    for (std::uint32_t& t : strip.texels) t = (t * 15 + 127) / 255;
    const hud::Bytes pauseUpload = varnel::test::menu::pausePageUpload(pausePage.texels);
    hud::Bytes stripUpload = varnel::test::menu::tickerStripUpload(row.extraSpriteTex0, strip.texels);
    stripUpload.insert(stripUpload.begin(), pauseUpload.begin(), pauseUpload.end());
    sections[varnel::test::menu::kPauseStripSection] = hud::hudChain(stripUpload, true);
    sections[varnel::test::menu::kPausePageSection] = hud::hudChain(pauseUpload, true);

    // The mesh font, which the menus' letters share: the HUD's glyph pack,
    // the three letter packs and the five advance tables (the first of them
    // the HUD's).
    std::array<float, 95> advances{};
    sections[0] = meshGlyphs(face, advances, false);
    disc.setEntry(row.hudCommonEntry, hud::pack(sections));
    const hud::Bytes letters = meshGlyphs(face, advances, true);
    for (std::uint32_t i = 0; i < row.letterEntryCount; ++i) disc.setEntry(row.letterFirstEntry + i, letters);
    for (std::uint32_t set = 0; set < 5; ++set) {
        for (std::uint32_t k = 0; k < 95; ++k) disc.putFloat(row.letterAdvanceTables + 380 * set + 4 * k, advances[k]);
    }
    addCardLettering(disc, face);
    // The course maps, after the menus' builders wrote the maps' files with
    // their course pictures.
    addCourseMaps(disc);
    // The menus' lettering, on a disc with the menus' sprite tables; the
    // pause's help lines (font 17) in the sections of its picture blocks 3
    // and 4, its retire pages' lines (font 18) in block 4's too.
    if (disc.archiveRow(row.menuChainEntry).storedSize == 0) return;
    const hud::Bytes pauseFonts = addMenuLettering(disc, face, fonts[1], fonts[2]);
    letterTitlePlates(disc, face);
    hud::Bytes blockThree = twoPlayer;
    blockThree.insert(blockThree.end(), pauseFonts.begin(), pauseFonts.end());
    sections[5] = hud::hudChain(blockThree, true);
    hud::Bytes blockFour = pauseUpload;
    for (const hud::Bytes* part : {&pauseFonts, static_cast<const hud::Bytes*>(&twoPlayer)})
        blockFour.insert(blockFour.end(), part->begin(), part->end());
    sections[varnel::test::menu::kPausePageSection] = hud::hudChain(blockFour, true);
    disc.setEntry(row.hudCommonEntry, hud::pack(sections));
}

} // namespace varnel::mkdisc
