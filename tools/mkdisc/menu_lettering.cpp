#include "menu_lettering.hpp"

#include "course_maps.hpp"

#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"
#include "support/menu_builders.hpp"
#include "support/menu_exe_entry.hpp"
#include "support/menu_text_builders.hpp"
#include "support/title_plates.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::mkdisc {
namespace {

namespace emit = varnel::test::gs;
namespace hud = varnel::test::hud;

// The page: 512 x 512 texels at block 0x3000 (buffer width 512), its
// palette at 0x3E00; no other picture set of the menus writes there.
constexpr std::uint32_t kPageBlock = 0x3000, kPageBufferWidth = 8, kPaletteBlock = 0x3E00, kPageSide = 512;
// A picture set of the main menu's group, written by no other line of the disc.
constexpr std::uint32_t kPageEntry = 887;

struct Cell {
    std::uint16_t x, y, w, h;
};

// The five entries: selected drawn at (0, y - 3), not selected at (500, y)
// on the screen's right. The selected word stands between the scrolling
// column (x 14 to about 265, y 328 to 448, where the fourth and fifth
// entries' rows lie) and the list: its rectangle's first word puts it at
// x 272, the word set against the rectangle's right end, over a bar that
// runs on to the list.
constexpr const char* kSelected[5] = {"NEW ENTRY", "STATUS", "VERSUS", "LOAD", "OPTIONS"};
constexpr const char* kNotSelected[5] = {"New entry", "Status", "Versus", "Load", "Options"};
constexpr std::uint16_t kSelectedStandX = 272;
constexpr Cell selectedCell(std::uint32_t i) { return {0, static_cast<std::uint16_t>(40 * i), 216, 40}; }
constexpr Cell notSelectedCell(std::uint32_t i) { return {0, static_cast<std::uint16_t>(200 + 24 * i), 136, 24}; }
constexpr Cell kLogo{136, 200, 152, 48};
constexpr Cell kCorner{288, 200, 16, 16};
constexpr Cell kCursor{304, 200, 16, 16};
constexpr Cell kRule{320, 200, 96, 3};
// The title's plate (85, stretched to its width, and its end 89) and the
// subtitle's (83 and its end 87), under the texts' band.
constexpr Cell kTitlePlate{264, 248, 32, 24};
constexpr Cell kTitlePlateEnd{296, 248, 16, 24};
constexpr Cell kSubtitlePlate{312, 248, 32, 16};
constexpr Cell kSubtitlePlateEnd{344, 248, 16, 16};
// The typed messages' glyph sheet: 32 columns of 16 x 16 cells, glyph g
// (character 32 + g) at column g mod 32, row g / 32.
constexpr Cell kGlyphSheet{0, 464, 512, 48};

constexpr std::uint32_t kSubtitlePlateSprite = 83, kSubtitlePlateEndSprite = 87, kTitlePlateSprite = 85,
                        kTitlePlateEndSprite = 89;
constexpr std::uint32_t kSelectedSprite = 151, kNotSelectedSprite = 157, kCornerSprite = 162, kRuleSprite = 163,
                        kCursorSprite = 164, kLogoSprite = 165;
// The executable's glyph tables of the typed messages: a glyph's advance
// (16 bits) and a character's glyph (16 bits in 4 bytes, from character 32).
constexpr std::uint32_t kGlyphAdvances = 0x307330, kCharacterGlyphs = 0x32B1E8;

void putSprite(varnel::test::SyntheticDisc& disc, std::uint32_t sprite, std::uint64_t tex0, Cell c) {
    // The rectangle's first two words 1: the sprite stands where it is drawn.
    disc.putBytes(disc.row().menuSpriteTable + 24 * sprite, hud::textureRecord(tex0, {1, 1, c.x, c.y, c.w, c.h}));
}

void drawSelected(Face& face, Page& page, const std::string& word, Cell c) {
    std::uint32_t pixels = 30;
    for (face.size(pixels); face.width(word) + 24 > c.w && pixels > 12; face.size(--pixels)) {}
    const auto width = static_cast<std::uint32_t>(face.width(word));
    const std::uint32_t left = c.x + c.w - 8 - width;
    drawWord(face, page, word, left, c.y, width + 8, c.h - 6, pixels);
    // A bar under the word from a little before it to the rectangle's end.
    page.fill(left - 16, c.y + c.h - 5, c.x + c.w - (left - 16), 3);
}

void putSelectedSprite(varnel::test::SyntheticDisc& disc, std::uint32_t sprite, std::uint64_t tex0, Cell c) {
    disc.putBytes(disc.row().menuSpriteTable + 24 * sprite,
                  hud::textureRecord(tex0, {kSelectedStandX + 1, 1, c.x, c.y, c.w, c.h}));
}

void drawCorner(Page& page, Cell c) {
    page.fill(c.x, c.y, c.w, 2);
    page.fill(c.x, c.y, 2, c.h);
}

// A triangle pointing right, its tip at the middle of the cell's right edge.
void drawCursor(Page& page, Cell c) {
    for (std::int64_t j = 0; j < c.h; ++j) {
        const std::int64_t fromMiddle = j < c.h / 2 ? c.h / 2 - 1 - j : j - c.h / 2;
        page.fill(c.x, c.y + j, c.w - 2 * fromMiddle, 1);
    }
}

void drawGlyphSheet(Face& face, Page& page, std::array<std::uint16_t, varnel::test::menu::kMessageGlyphs>& advances) {
    face.size(14);
    for (std::uint32_t g = 0; g < advances.size(); ++g) {
        const std::int64_t x0 = kGlyphSheet.x + 16 * (g % 32), y0 = kGlyphSheet.y + 16 * (g / 32);
        const std::int32_t advance = face.draw(static_cast<char>(32 + g), page, x0, y0 + 12, x0, y0, x0 + 16, y0 + 16);
        advances[g] = static_cast<std::uint16_t>(std::clamp<std::int32_t>(advance + 1, 1, 16));
    }
}

// A plate: full ink but for a faint rim along its top and bottom.
void drawPlate(Page& page, Cell c) {
    page.fill(c.x, c.y + 1, c.w, c.h - 2);
    for (std::int64_t i = 0; i < c.w; ++i) {
        page.mark(c.x + i, c.y, 96);
        page.mark(c.x + i, c.y + c.h - 1, 96);
    }
}

// A plate's end: the plate's ink cut by a slant from its top left to its
// bottom right.
void drawPlateEnd(Page& page, Cell c) {
    for (std::int64_t j = 0; j < c.h; ++j) page.fill(c.x, c.y + j, c.w - j * c.w / c.h, 1);
}

// The hint strip's nine button signs, S0 to S8 of its layouts: right, left,
// up and down arrows (S0 to S3: a layout's pairs put S1, S0 with the captions
// of a choice made with left and right, S2, S3 with one made with up and
// down), the back and decide buttons (S4 a triangle, S5 a cross: a strip's
// button A and button B, which the results' menu and the yes-or-no questions
// show beside their arrows alone) and their other pad's forms (S7 back, S6
// decide, a ring), and the slash between two signs (S8).
// Sprites 180 to 188, 14 x 14 in cells of 16 on the page's right edge (a
// column no other piece takes), named by both rows of the strip's table.
constexpr std::uint32_t kHintSignSprite = 180, kHintSignTable = 0x316B00;
constexpr std::uint16_t kHintSignX = 448, kHintSignY = 144, kHintSign = 14;

void drawHintSign(Page& page, std::uint32_t sign, std::int64_t x0, std::int64_t y0) {
    const std::int64_t n = kHintSign, m = n - 1;
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = 0; i < n; ++i) {
            const std::int64_t dx = 2 * i - m, dy = 2 * j - m; // from the middle, in half texels
            const std::int64_t r2 = dx * dx + dy * dy;
            bool on = false;
            switch (sign) {
                case 0:
                    on = 2 * std::abs(dy) <= m - dx;
                    break; // right: wide at the left
                case 1:
                    on = 2 * std::abs(dy) <= m + dx;
                    break; // left
                case 2:
                    on = 2 * std::abs(dx) <= m + dy;
                    break; // up
                case 3:
                    on = 2 * std::abs(dx) <= m - dy;
                    break; // down
                case 5:
                    on = std::abs(std::abs(dx) - std::abs(dy)) <= 2;
                    break; // a cross: decide
                case 4:
                case 7:
                    on = (2 * std::abs(dx) <= m + dy && 2 * std::abs(dx) >= m + dy - 6) || dy >= m - 2;
                    break; // a triangle: back
                case 6:
                    on = r2 <= m * m && r2 >= (m - 5) * (m - 5);
                    break; // a ring
                default:
                    on = std::abs(dx + dy) <= 2;
                    break; // a slash
            }
            if (on) page.mark(x0 + i, y0 + j, 255);
        }
}

void addHintSigns(varnel::test::SyntheticDisc& disc, Page& page, std::uint64_t tex0) {
    for (std::uint32_t k = 0; k < 9; ++k) {
        const Cell c{static_cast<std::uint16_t>(kHintSignX + 16 * (k % 4)),
                     static_cast<std::uint16_t>(kHintSignY + 16 * (k / 4)), kHintSign, kHintSign};
        for (std::uint32_t j = 0; j < 16; ++j)
            for (std::uint32_t i = 0; i < 16; ++i)
                if (page.texels[std::size_t{c.y + j} * page.width + c.x + i] != 0)
                    throw std::logic_error("the hint strip's signs: their cells are taken");
        drawHintSign(page, k, c.x, c.y);
        putSprite(disc, kHintSignSprite + k, tex0, c);
        disc.put32(kHintSignTable + 4 * k, kHintSignSprite + k);
        disc.put32(kHintSignTable + 36 + 4 * k, kHintSignSprite + k);
    }
}

// Font 0, the option screens' and the course list's headings: the title
// font's cells (font 2's) under a row and a cell set of its own (set 0,
// which no HUD font takes).
constexpr TextFont kHeadingFont{0, 0, 320, 20, 24, 16, 19};

void addHeadingFont(varnel::test::SyntheticDisc& disc, Face& face, Page& page, std::uint64_t tex0) {
    std::array<std::uint8_t, 96> advances{};
    // The same glyphs in the same cells as font 2's: the page is unchanged.
    drawTextFont(face, kHeadingFont, page, advances, 96, (kHeadingFont.cellHeight + 3) / 4);
    putTextFont(disc, kHeadingFont, tex0, advances);
}

// The first page's texture word.
std::uint64_t firstPageTex0() { return emit::tex0(kPageBlock, kPageBufferWidth, emit::kPSMT8, 9, 9, kPaletteBlock); }

// The menus' other text fonts. Font 8 (the pages' names, rows and questions)
// and font 20 (the results' lines), which share cell set 8, stand 16 lines
// high in cells of 12 on a second page of the entry (512 x 128 texels at
// block 0x3400 behind the first page, its palette the same); no other
// picture set of the menus writes there. The others are drawn in the cells
// of a font of their size: 10 (the typed captions) in font 5's, 11 (the
// pages' small lines) in font 7's, and 13, 14, 17 and 19 in those of the
// fonts whose cell sets they share (1, 2, 5 and 7); the ending's staff roll
// finds font 19's grid in its own atlas too (hud_font.cpp). Not written
// here: font 4, only measured (in the race HUD's cell set 4), and font 18,
// the race HUD's own, which the results draw from the HUD's page.
constexpr std::uint32_t kSecondPageBlock = 0x3400, kSecondPageHeight = 512;
constexpr TextFont kNameFont{8, 0, 0, 12, 16, 16, 14};
constexpr TextFont kHeadingFont19{19, 136, 248, 8, 12, 16, 11};
// Font 17, the help lines of the race's pause, in font 5's cells.
constexpr TextFont kRacePauseFont17{17, 320, 320, 8, 12, 16, 11};

void addOtherTextFonts(varnel::test::SyntheticDisc& disc, Face& face, Page& page, std::uint64_t tex0, Page& secondPage,
                       std::uint64_t secondTex0) {
    const TextFont onFirstPage[] = {
        {10, 320, 320, 8, 12, 16, 11}, // font 5's cells
        {11, 136, 248, 8, 12, 16, 11}, // font 7's
        {13, 448, 0, 8, 12, 8, 11},    // font 1's
        {14, 0, 320, 20, 24, 16, 19},  // font 2's
        kRacePauseFont17,              // font 5's
        kHeadingFont19,                // font 7's
    };
    const TextFont onSecondPage[] = {kNameFont,
                                     {20, kNameFont.gridX, kNameFont.gridY, kNameFont.cellWidth, kNameFont.cellHeight,
                                      kNameFont.columns, kNameFont.pixels}};
    const auto add = [&](const TextFont& f, Page& on, std::uint64_t onTex0) {
        std::array<std::uint8_t, 96> advances{};
        // Drawn again into cells already drawn the same way: the page is unchanged.
        drawTextFont(face, f, on, advances, 96, (f.cellHeight + 3) / 4);
        putTextFont(disc, f, onTex0, advances);
    };
    for (const TextFont& f : onSecondPage) add(f, secondPage, secondTex0);
    for (const TextFont& f : onFirstPage) add(f, page, tex0);
}

// The VS course page's pictures, sprites 211 to 217 (one a course): the
// course's outline as a closed loop with its start line, 160 x 64 in cells
// of the second page below the fonts (two to the right of fonts 8 and 20,
// five on the rows beneath), each loop a shape of its own. The page draws
// them at (0, slide - 18): their rectangles' first words stand them centred
// over the course's name, 240 to 400 across and 150 to 214 down.
constexpr std::uint32_t kVsCourseSprite = 211, kVsCourses = 7;
constexpr std::uint16_t kVsCourseW = 160, kVsCourseH = 64, kVsCourseX = 240, kVsCourseY = 150;

double vsCourseRadius(std::uint32_t course, double t) {
    switch (course) {
        case 0:
            return 1.0; // an oval
        case 1:
            return 0.8 + 0.2 * std::cos(4.0 * t); // a loop with four corners
        case 2:
            return 0.75 + 0.25 * std::cos(3.0 * t); // three lobes
        case 3:
            return 0.7 + 0.3 * std::cos(2.0 * t); // a long loop pinched in its middle
        case 4:
            return 0.85 + 0.15 * std::cos(5.0 * t); // five lobes
        case 5:
            return 0.8 + 0.2 * std::sin(3.0 * t); // three lobes the other way
        default:
            return 0.7 + 0.3 * std::cos(t); // a teardrop
    }
}

void addVsCoursePictures(varnel::test::SyntheticDisc& disc, Page& page, std::uint64_t tex0) {
    for (std::uint32_t k = 0; k < kVsCourses; ++k) {
        const std::uint16_t cx = k < 2 ? static_cast<std::uint16_t>(192 + kVsCourseW * k)
                                       : static_cast<std::uint16_t>(kVsCourseW * ((k - 2) % 3));
        const std::uint16_t cy = k < 2 ? 0 : static_cast<std::uint16_t>(128 + kVsCourseH * ((k - 2) / 3));
        for (std::uint32_t j = 0; j < kVsCourseH; ++j)
            for (std::uint32_t i = 0; i < kVsCourseW; ++i)
                if (page.texels[std::size_t{cy + j} * page.width + cx + i] != 0)
                    throw std::logic_error("the VS course pictures: their cells are taken");
        // The loop, three texels thick, through its points every half degree.
        const double midX = cx + kVsCourseW / 2.0, midY = cy + kVsCourseH / 2.0;
        for (std::uint32_t n = 0; n < 720; ++n) {
            const double t = n * 3.14159265358979323846 / 360.0;
            const double r = vsCourseRadius(k, t);
            const auto x = static_cast<std::int64_t>(midX + 72.0 * r * std::cos(t));
            const auto y = static_cast<std::int64_t>(midY + 26.0 * r * std::sin(t));
            page.fill(x - 1, y - 1, 3, 3);
        }
        // The start line across the loop at its right end.
        const auto startX = static_cast<std::int64_t>(midX + 72.0 * vsCourseRadius(k, 0.0));
        page.fill(startX - 6, static_cast<std::int64_t>(midY) - 1, 12, 2);
        const std::uint16_t first = kVsCourseX + 1, second = kVsCourseY + 19;
        disc.putBytes(disc.row().menuSpriteTable + 24 * (kVsCourseSprite + k),
                      hud::textureRecord(tex0, {first, second, cx, cy, kVsCourseW, kVsCourseH}));
    }
}

// The new-entry pages' pictures in the second page's lower half (rows 256
// and down, blocks no other picture set of the menus writes):
// - the name grid's eight rows (sprites 120 to 127), each the grid row's
//   fourteen characters centred in cells of 32, 448 x 24; drawn at
//   (65, 177 + 32 k), their second word stands them 4 lines down in the
//   grid's rows of 32;
// - the backdrop's four tiles (sprites 112 to 115), 64 x 48, patterns of
//   their own in half-bright ink that take turns on the band, showing
//   between its lines;
// - the welcome card's four panels (sprites 103 to 106), drawn at (0, 20):
//   bands over and under the card's lines and the badge, faint, with a
//   bright rule along the edge that faces the text.
constexpr std::uint32_t kNameRowSprite = 120, kNameRows = 8, kBackdropTileSprite = 112, kWelcomePanelSprite = 103;
constexpr std::uint16_t kNameRowY = 256, kNameRowW = 448, kNameRowH = 24, kNameCell = 32;
constexpr std::uint16_t kTileX = 448, kTileW = 64, kTileH = 48;
constexpr std::uint16_t kPanelY = kNameRowY + kNameRowH * kNameRows, kPanelW = 128, kPanelH = 32;

void addEntryPictures(varnel::test::SyntheticDisc& disc, Face& face, Page& page, std::uint64_t tex0) {
    for (std::uint16_t j = kNameRowY; j < kSecondPageHeight; ++j)
        for (std::uint16_t i = 0; i < kPageSide; ++i)
            if (page.texels[std::size_t{j} * page.width + i] != 0)
                throw std::logic_error("the new entry's pictures: their cells are taken");
    for (std::uint32_t k = 0; k < kNameRows; ++k) {
        const auto y = static_cast<std::uint16_t>(kNameRowY + kNameRowH * k);
        drawCells(face, page, varnel::test::menu::nameGridRow(k), 0, y, kNameCell, kNameRowH, 14, 18);
        disc.putBytes(disc.row().menuSpriteTable + 24 * (kNameRowSprite + k),
                      hud::textureRecord(tex0, {1, 5, 0, y, kNameRowW, kNameRowH}));
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        const auto y = static_cast<std::uint16_t>(kNameRowY + kTileH * k);
        for (std::int64_t j = 0; j < kTileH; ++j)
            for (std::int64_t i = 0; i < kTileW; ++i) {
                bool on = false;
                switch (k) {
                    case 0:
                        on = (i + j) % 16 < 3;
                        break; // slants one way
                    case 1:
                        on = (i - j + 64) % 16 < 3;
                        break; // the other way
                    case 2:
                        on = j % 12 == 2 || j % 12 == 3;
                        break; // rows, between the band's lines
                    default:
                        on = i % 16 < 2 && j % 12 < 8;
                        break; // broken columns
                }
                if (on) page.mark(kTileX + i, y + j, 200);
            }
        disc.putBytes(disc.row().menuSpriteTable + 24 * (kBackdropTileSprite + k),
                      hud::textureRecord(tex0, {1, 1, kTileX, y, kTileW, kTileH}));
    }
    // The panels: 128 x 32 cells under the name rows; 103 and 104 above the
    // badge (y 120 to 152 on the screen, left and right of the middle), 105
    // and 106 under the card's lines (y 250 to 282).
    for (std::uint32_t k = 0; k < 4; ++k) {
        const auto x = static_cast<std::uint16_t>(kPanelW * (k % 2));
        const auto y = static_cast<std::uint16_t>(kPanelY + kPanelH * (k / 2));
        const bool above = k < 2;
        for (std::int64_t j = y + 4; j < y + kPanelH - 4; ++j)
            for (std::int64_t i = x; i < x + kPanelW; ++i)
                page.texels[static_cast<std::size_t>(j) * page.width + static_cast<std::size_t>(i)] = 36;
        page.fill(x, above ? y + kPanelH - 6 : y + 4, kPanelW, 2);
        const auto standX = static_cast<std::uint16_t>(192 + kPanelW * (k % 2) + 1);
        const auto standY = static_cast<std::uint16_t>(above ? 101 : 231);
        disc.putBytes(disc.row().menuSpriteTable + 24 * (kWelcomePanelSprite + k),
                      hud::textureRecord(tex0, {standX, standY, x, y, kPanelW, kPanelH}));
    }
}

// The colour scheme cards (sprites 99 to 102), 64 x 64 beside the panels,
// drawn through a palette of their own: a white frame round the scheme's
// four colours in bands, the card standing in the middle of the scheme
// page's box (212 to 424 across, 143 to 275 down) when drawn at (0, 142).
constexpr std::uint32_t kSchemeSprite = 99, kSchemes = 0x3055F8, kSchemePalette = 0x3EC0;
constexpr std::uint16_t kSchemeCard = 64, kSchemeX = 2 * kPanelW;

std::vector<std::uint32_t> addSchemeCards(varnel::test::SyntheticDisc& disc, Page& page) {
    const varnel::assets::ExecutableImage image = disc.executableImage();
    const std::span<const std::uint8_t> schemes = image.span(kSchemes, 48);
    if (schemes.size() != 48) throw std::logic_error("the colour schemes: the executable has no table");
    std::vector<std::uint32_t> palette(256, 0);
    palette[1] = 0x80FFFFFFu;
    for (std::uint32_t s = 0; s < 4; ++s) {
        for (std::uint32_t c = 0; c < 4; ++c) {
            const std::uint8_t* rgb = schemes.data() + 12 * s + 3 * c;
            palette[2 + 4 * s + c] = 0x80000000u | std::uint32_t{rgb[2]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[0];
        }
        const auto x = static_cast<std::uint16_t>(kSchemeX + kSchemeCard * s);
        const std::uint16_t y = kPanelY;
        for (std::uint32_t j = 0; j < kSchemeCard; ++j)
            for (std::uint32_t i = 0; i < kSchemeCard; ++i) {
                const bool frame = i < 3 || j < 3 || i + 3 >= kSchemeCard || j + 3 >= kSchemeCard;
                const std::uint32_t band = std::min<std::uint32_t>((j - 3) * 4 / (kSchemeCard - 6), 3);
                page.texels[std::size_t{y + j} * page.width + x + i] = frame ? 1 : 2 + 4 * s + band;
            }
        const std::uint64_t tex0 = emit::tex0(kSecondPageBlock, kPageBufferWidth, emit::kPSMT8, 9, 9, kSchemePalette);
        disc.putBytes(disc.row().menuSpriteTable + 24 * (kSchemeSprite + s),
                      hud::textureRecord(tex0, {287, 35, x, y, kSchemeCard, kSchemeCard}));
    }
    return palette;
}

// The runner pages' course pictures in the sprite variant set (entry 681,
// the HUD's course map 7, over the menus' art's test patterns): course k's outline as the VS course
// page draws it, its loop with the start line, white on clear; the small
// picture (sprite 34 + k) in the 16 x 16 cell, the large one (sprite 41)
// over the whole 256 x 128 texture.
std::vector<std::uint32_t> courseLoop(std::uint32_t course, std::uint32_t w, std::uint32_t h, std::uint32_t cellW,
                                      std::uint32_t cellH, std::int64_t thick) {
    std::vector<std::uint32_t> texels(std::size_t{w} * h, 0);
    const auto put = [&](std::int64_t x, std::int64_t y) {
        for (std::int64_t j = y; j < y + thick; ++j)
            for (std::int64_t i = x; i < x + thick; ++i)
                if (i >= 0 && j >= 0 && i < cellW && j < cellH) texels[static_cast<std::size_t>(j) * w + i] = 1;
    };
    const double midX = cellW / 2.0, midY = cellH / 2.0, rx = cellW / 2.0 - thick - 1, ry = cellH / 2.0 - thick - 1;
    for (std::uint32_t n = 0; n < 720; ++n) {
        const double t = n * 3.14159265358979323846 / 360.0;
        const double r = vsCourseRadius(course, t);
        put(static_cast<std::int64_t>(midX + rx * r * std::cos(t)) - thick / 2,
            static_cast<std::int64_t>(midY + ry * r * std::sin(t)) - thick / 2);
    }
    const auto startX = static_cast<std::int64_t>(midX + rx * vsCourseRadius(course, 0.0));
    for (std::int64_t d = -2 * thick; d <= 2 * thick; ++d) put(startX + d, static_cast<std::int64_t>(midY));
    return texels;
}

void addCoursePictures(varnel::test::SyntheticDisc& disc) {
    namespace menu = varnel::test::menu;
    const varnel::assets::ReleaseRow& row = disc.row();
    std::vector<std::uint32_t> palette(256, 0);
    palette[1] = 0x80F0F0F0u;
    const auto chainOf = [&](const hud::IndexedTexture& t, const std::vector<std::uint32_t>& texels) {
        Bytes chain = emit::imageTransfer(t.tbp, t.tbw, emit::kPSMT8, 0, 0, t.width(), t.height(), texels);
        const Bytes colours = emit::paletteTransfer(t.cbp, palette);
        chain.insert(chain.end(), colours.begin(), colours.end());
        return hud::hudChain(chain);
    };
    const menu::Cell cell = menu::syntheticMenusLayout().courseCell;
    std::vector<Bytes> small, bigger;
    for (std::uint32_t k = 0; k < row.coursePictureCount; ++k) {
        const hud::IndexedTexture s = menu::coursePicture(k), l = menu::largeCoursePicture(k);
        small.push_back(chainOf(s, courseLoop(k, s.width(), s.height(), cell.width, cell.height, 1)));
        bigger.push_back(chainOf(l, courseLoop(k, l.width(), l.height(), l.width(), l.height(), 3)));
    }
    disc.setEntry(row.chainOrPackEntry, menu::variantSetEntry(small, bigger, courseMapChain(7)));
}

// The menus' letters' scale (the menu tables' letter size): the letter
// meshes at their own size, so that the career's name in the header of the
// race mode screens stands some 15 lines high over its rules.
constexpr std::uint32_t kLetterScale = 0x33370C;

void putLetterScale(varnel::test::SyntheticDisc& disc) { disc.putFloat(kLetterScale, 1.0f); }

} // namespace

FontGrid staffRollHeadingFont() { return {kHeadingFont19, firstPageTex0()}; }

Bytes addMenuLettering(varnel::test::SyntheticDisc& disc, Face& face, const TextFont& setOfFont3,
                       const TextFont& setOfFont6) {
    if (disc.archiveRow(kPageEntry).storedSize != 0)
        throw std::logic_error("the main menu's lettering: entry " + std::to_string(kPageEntry) + " is already set");
    Page page(kPageSide, kPageSide);
    const std::uint64_t tex0 = firstPageTex0();

    for (std::uint32_t i = 0; i < 5; ++i) {
        drawSelected(face, page, kSelected[i], selectedCell(i));
        putSelectedSprite(disc, kSelectedSprite + i, tex0, selectedCell(i));
        const Cell n = notSelectedCell(i);
        drawWord(face, page, kNotSelected[i], n.x + 4, n.y, n.w - 4, n.h, 18);
        putSprite(disc, kNotSelectedSprite + i, tex0, n);
    }
    drawCentredIn(face, page, "VARNEL", kLogo.x, kLogo.y, kLogo.w, kLogo.h, 40);
    putSprite(disc, kLogoSprite, tex0, kLogo);
    drawCorner(page, kCorner);
    putSprite(disc, kCornerSprite, tex0, kCorner);
    drawCursor(page, kCursor);
    putSprite(disc, kCursorSprite, tex0, kCursor);
    page.fill(kRule.x, kRule.y, kRule.w, kRule.h);
    putSprite(disc, kRuleSprite, tex0, kRule);
    drawPlate(page, kTitlePlate);
    putSprite(disc, kTitlePlateSprite, tex0, kTitlePlate);
    drawPlateEnd(page, kTitlePlateEnd);
    putSprite(disc, kTitlePlateEndSprite, tex0, kTitlePlateEnd);
    drawPlate(page, kSubtitlePlate);
    putSprite(disc, kSubtitlePlateSprite, tex0, kSubtitlePlate);
    drawPlateEnd(page, kSubtitlePlateEnd);
    putSprite(disc, kSubtitlePlateEndSprite, tex0, kSubtitlePlateEnd);

    // The fonts, every character from 32 to 127: 2 (the title), 5 (the
    // column's, drawn as font 105), 1 and 7 (the mode screens' and the
    // course card's) in cell sets of their own, 3 and 6 in those of the
    // HUD's fonts 15 and 18.
    const TextFont fonts[] = {
        {2, 0, 320, 20, 24, 16, 19},
        {5, 320, 320, 8, 12, 16, 11},
        {1, 448, 0, 8, 12, 8, 11},
        {7, 136, 248, 8, 12, 16, 11},
        {3, 320, 392, setOfFont3.cellWidth, setOfFont3.cellHeight, setOfFont3.columns, setOfFont3.pixels},
        {6, 448, 320, setOfFont6.cellWidth, setOfFont6.cellHeight, setOfFont6.columns, setOfFont6.pixels},
    };
    if (setOfFont3.number % 12 != 3 || setOfFont6.number % 12 != 6)
        throw std::logic_error("the menus' fonts 3 and 6: not the cell sets 3 and 6");
    for (const TextFont& f : fonts) {
        std::array<std::uint8_t, 96> advances{};
        // A quarter of the cell below the baseline: room for the underscore and the descenders.
        drawTextFont(face, f, page, advances, 96, (f.cellHeight + 3) / 4);
        putTextFont(disc, f, tex0, advances);
    }

    // The typed messages: sprite 0 is their glyph sheet, a character's glyph
    // is its number less 32 (the text bank's codes, support/menu_text_builders.hpp).
    std::array<std::uint16_t, varnel::test::menu::kMessageGlyphs> advances{};
    drawGlyphSheet(face, page, advances);
    putSprite(disc, 0, tex0, kGlyphSheet);
    for (std::uint32_t g = 0; g < advances.size(); ++g) {
        disc.put16(kGlyphAdvances + 2 * g, advances[g]);
        disc.put32(kCharacterGlyphs + 4 * g, g);
    }

    addHintSigns(disc, page, tex0);
    addHeadingFont(disc, face, page, tex0);
    Page secondPage(kPageSide, kSecondPageHeight);
    const std::uint64_t secondTex0 = emit::tex0(kSecondPageBlock, kPageBufferWidth, emit::kPSMT8, 9, 9, kPaletteBlock);
    addOtherTextFonts(disc, face, page, tex0, secondPage, secondTex0);
    addVsCoursePictures(disc, secondPage, secondTex0);
    addEntryPictures(disc, face, secondPage, secondTex0);
    const std::vector<std::uint32_t> schemePalette = addSchemeCards(disc, secondPage);
    addCoursePictures(disc);
    putLetterScale(disc);

    Bytes chain = texelsOf(page, kPageBlock, kPageBufferWidth);
    const Bytes second = texelsOf(secondPage, kSecondPageBlock, kPageBufferWidth);
    chain.insert(chain.end(), second.begin(), second.end());
    const Bytes palette = emit::paletteTransfer(kPaletteBlock, coveragePalette());
    chain.insert(chain.end(), palette.begin(), palette.end());
    const Bytes schemes = emit::paletteTransfer(kSchemePalette, schemePalette);
    chain.insert(chain.end(), schemes.begin(), schemes.end());
    disc.setEntry(kPageEntry, hud::hudChain(chain));

    // Font 17's grid as the race's pause finds it: its cells alone, at the
    // page's blocks, with the page's palette.
    const TextFont& pauseFont = kRacePauseFont17;
    const std::uint32_t w = pauseFont.columns * pauseFont.cellWidth;
    const std::uint32_t h = (pauseFont.columns + 95) / pauseFont.columns * pauseFont.cellHeight;
    std::vector<std::uint32_t> grid(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            grid[std::size_t{y} * w + x] =
                page.texels[std::size_t{pauseFont.gridY + y} * page.width + pauseFont.gridX + x];
    Bytes pauseGrid =
        emit::imageTransfer(kPageBlock, kPageBufferWidth, emit::kPSMT8, pauseFont.gridX, pauseFont.gridY, w, h, grid);
    pauseGrid.insert(pauseGrid.end(), palette.begin(), palette.end());
    return pauseGrid;
}

void letterTitlePlates(varnel::test::SyntheticDisc& disc, Face& face) {
    namespace menu = varnel::test::menu;
    const varnel::assets::ReleaseRow& row = disc.row();
    for (std::uint32_t k = 0; k < menu::kTitlePlateCount; ++k) {
        std::vector<std::uint32_t> texels = menu::titlePlateTexels(k);
        Page word(menu::kTitlePlatePageWidth, menu::kTitlePlatePageHeight);
        drawCentredIn(face, word, menu::titlePlateWord(k), menu::kTitlePlateWordX, menu::kTitlePlateWordY,
                      menu::kTitlePlateWordWidth, menu::kTitlePlateWordHeight, 16);
        for (std::uint32_t y = 0; y < menu::kTitlePlatePageHeight; ++y)
            for (std::uint32_t x = 0; x < menu::kTitlePlatePageWidth; ++x) {
                if (!menu::onTitlePlateBody(x, y)) continue;
                const std::size_t at = std::size_t{y} * menu::kTitlePlatePageWidth + x;
                texels[at] = menu::kTitlePlateBody + word.texels[at] * 254 / 255;
            }
        disc.setEntry(row.titlePlateFirstEntry + k, menu::titlePlateChain(texels));
    }
}

} // namespace varnel::mkdisc
