#pragma once
// The synthetic disc's lettering: glyphs of an outline font drawn with
// FreeType into 8-bit pages whose texel values are the glyphs' coverage, and
// the uploads and font tables that put such a page on the disc. The race
// HUD's, the cinematic cards' and the menus' words are all drawn with it.

#include "support/synthetic_disc.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace varnel::mkdisc {

using Bytes = std::vector<std::uint8_t>;

// An 8-bit page: texel values are the glyphs' coverage, 0 to 255.
struct Page {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> texels;

    Page(std::uint32_t w, std::uint32_t h) : width(w), height(h), texels(std::size_t{w} * h, 0) {}
    void mark(std::int64_t x, std::int64_t y, std::uint32_t value);
    // Every texel of the rectangle at full coverage.
    void fill(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
};

// A face at one pixel size; glyphs are rendered with grey levels.
class Face {
public:
    explicit Face(const std::filesystem::path& file);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    void size(std::uint32_t pixels);
    // Glyphs `wide` pixels across for every `pixels` up: narrower letters.
    void size(std::uint32_t wide, std::uint32_t pixels);
    // Draws the character with its origin (baseline, pen) at (x, y) of the
    // page, inside the box [x0, x1) x [y0, y1); returns its advance in pixels.
    std::int32_t draw(char c, Page& page, std::int64_t x, std::int64_t y, std::int64_t x0, std::int64_t y0,
                      std::int64_t x1, std::int64_t y1);
    // The glyph's coverage as a grid of rows (top row first) and the left
    // and top of the grid relative to the origin.
    struct Raster {
        std::vector<std::vector<std::uint8_t>> rows;
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t advance = 0;
    };
    Raster raster(char c);
    // The summed advances of the text at the current size.
    std::int64_t width(const std::string& text);

private:
    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
};

// Palette entry v: white at alpha v / 255 of the console's full 0x80.
std::vector<std::uint32_t> coveragePalette();
// The page as an 8-bit image transfer at the block and buffer width.
Bytes texelsOf(const Page& page, std::uint32_t tbp, std::uint32_t tbw);

// A text font: characters from 32 on a grid of cells, the advance of each.
struct TextFont {
    std::uint32_t number;
    std::uint32_t gridX, gridY, cellWidth, cellHeight, columns, pixels;
};
// Draws the first `glyphs` characters from 32 (64: 32 to 95, 96: 32 to 127)
// into their cells on a baseline `below` rows above a cell's bottom (0: a
// fifth of the cell), and measures their advances; a character not drawn
// keeps half a cell.
void drawTextFont(Face& face, const TextFont& f, Page& page, std::array<std::uint8_t, 96>& advances,
                  std::uint32_t glyphs = 64, std::uint32_t below = 0);
// The font's row of the font table (the page's TEX0, the grid's corner) and
// its cell set (cell size, columns, the 96 advances).
void putTextFont(varnel::test::SyntheticDisc& disc, const TextFont& f, std::uint64_t tex0,
                 const std::array<std::uint8_t, 96>& advances);

// A row of cells: cell c (from column 0) holds the character text[c],
// centred, in a cell w by h at (x, y) + (c % columns, c / columns) cells.
void drawCells(Face& face, Page& page, const std::string& text, std::uint32_t x, std::uint32_t y, std::uint32_t w,
               std::uint32_t h, std::uint32_t columns, std::uint32_t pixels);
// A word in a box w by h at (x, y), from its left edge.
void drawWord(Face& face, Page& page, const std::string& word, std::uint32_t x, std::uint32_t y, std::uint32_t w,
              std::uint32_t h, std::uint32_t pixels);
// A line of text centred in the box w by h at (x, y) at a pixel size,
// smaller when it would not fit, its baseline a fifth of the box's height
// above its bottom.
void drawCentredIn(Face& face, Page& page, const std::string& text, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                   std::uint32_t h, std::uint32_t pixels);
// The same over the whole page.
void drawCentred(Face& face, Page& page, const std::string& text, std::uint32_t pixels);

} // namespace varnel::mkdisc
