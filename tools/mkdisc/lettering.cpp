/*
 * Renders glyphs with FreeType into pages of coverage values, then turns a page into an image
 * transfer and writes font tables to the disc. The drawing functions set the size on the shared
 * Face, place glyphs by a pen and a baseline, and end in Page::mark, which clips to the page. The
 * size stays on the face after a call, so code using draw, raster or width directly depends on the
 * last size set. The advances drawTextFont fills in are the ones putTextFont stores.
 */
#include "lettering.hpp"

#include "support/gs_emit.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <stdexcept>

namespace varnel::mkdisc {

namespace emit = varnel::test::gs;

// Coordinates are signed so that glyph parts left of or above the page arrive as negatives and are
// dropped here, before the cast to an unsigned index.
void Page::mark(std::int64_t x, std::int64_t y, std::uint32_t value) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint32_t& t = texels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
    // The larger coverage wins, so the faint edge of one glyph cannot erase the solid part of a
    // neighbour it overlaps.
    t = std::max(t, value);
}

void Page::fill(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    for (std::int64_t j = y; j < y + h; ++j)
        for (std::int64_t i = x; i < x + w; ++i) mark(i, j, 255);
}

Face::Face(const std::filesystem::path& file) {
    if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("the font library does not start");
    if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0) {
        // The destructor does not run when a constructor throws, so the library is released by
        // hand here.
        FT_Done_FreeType(library_);
        throw std::runtime_error("cannot read the font " + file.string());
    }
}

Face::~Face() {
    // The face goes first: closing the library also destroys the faces it still owns.
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
}

void Face::size(std::uint32_t pixels) {
    // A width of 0 tells FreeType to use the height for both directions.
    if (FT_Set_Pixel_Sizes(face_, 0, pixels) != 0) throw std::runtime_error("the font has no size to draw with");
}

void Face::size(std::uint32_t wide, std::uint32_t pixels) {
    if (FT_Set_Pixel_Sizes(face_, wide, pixels) != 0) throw std::runtime_error("the font has no size to draw with");
}

// Returns 0 for a character that fails to load, so a caller's pen stays where it was. Clipped
// pixels do not shorten the advance.
std::int32_t Face::draw(char c, Page& page, std::int64_t x, std::int64_t y, std::int64_t x0, std::int64_t y0,
                        std::int64_t x1, std::int64_t y1) {
    if (FT_Load_Char(face_, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0) return 0;
    const FT_GlyphSlot g = face_->glyph;
    const FT_Bitmap& b = g->bitmap;
    for (std::uint32_t r = 0; r < b.rows; ++r) {
        for (std::uint32_t k = 0; k < b.width; ++k) {
            // The page's y grows downwards while bitmap_top counts upwards from the baseline: with
            // y = 40 and a top of 12, row 0 lands on page row 28.
            const std::int64_t px = x + g->bitmap_left + k, py = y - g->bitmap_top + r;
            if (px < x0 || py < y0 || px >= x1 || py >= y1) continue;
            page.mark(px, py, b.buffer[static_cast<std::size_t>(r) * static_cast<std::size_t>(b.pitch) + k]);
        }
    }
    // FreeType gives advances in 64ths of a pixel; the shift drops the fraction.
    return static_cast<std::int32_t>(g->advance.x >> 6);
}

// Copies the pixels out because the face has one glyph slot, which the next load overwrites. A
// failed load gives no rows and an advance of 0.
Face::Raster Face::raster(char c) {
    Raster out;
    if (FT_Load_Char(face_, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0) return out;
    const FT_GlyphSlot g = face_->glyph;
    const FT_Bitmap& b = g->bitmap;
    out.left = g->bitmap_left;
    out.top = g->bitmap_top;
    out.advance = static_cast<std::int32_t>(g->advance.x >> 6);
    for (std::uint32_t r = 0; r < b.rows; ++r) {
        const std::uint8_t* row = b.buffer + static_cast<std::ptrdiff_t>(r) * b.pitch;
        out.rows.emplace_back(row, row + b.width);
    }
    return out;
}

// Adds whole-pixel advances without kerning, just as the pen moves in drawWord and drawCentredIn,
// so the measured width matches what they draw.
std::int64_t Face::width(const std::string& text) {
    std::int64_t w = 0;
    for (const char c : text) w += raster(c).advance;
    return w;
}

std::vector<std::uint32_t> coveragePalette() {
    std::vector<std::uint32_t> entries(256);
    // Scales with rounding: 255 gives 128 (0x80), 128 gives 64 and 1 still gives 1, so only
    // coverage 0 is fully transparent.
    for (std::uint32_t v = 0; v < 256; ++v) entries[v] = ((v * 128 + 127) / 255) << 24 | 0x00FFFFFFu;
    return entries;
}

Bytes texelsOf(const Page& page, std::uint32_t tbp, std::uint32_t tbw) {
    return emit::imageTransfer(tbp, tbw, emit::kPSMT8, 0, 0, page.width, page.height, page.texels);
}

void drawTextFont(Face& face, const TextFont& f, Page& page, std::array<std::uint8_t, 96>& advances,
                  std::uint32_t glyphs, std::uint32_t below) {
    face.size(f.pixels);
    advances.fill(static_cast<std::uint8_t>(f.cellWidth / 2));
    const std::uint32_t descent = below != 0 ? below : f.cellHeight / 5;
    for (std::uint32_t k = 0; k < glyphs && k < 96; ++k) {
        // With 16 columns, k = 33 ('A', code 65) falls in column 1 of row 2. The column count must
        // not be 0.
        const std::int64_t x0 = f.gridX + (k % f.columns) * f.cellWidth, y0 = f.gridY + (k / f.columns) * f.cellHeight;
        const std::int64_t baseline = y0 + f.cellHeight - descent;
        const char c = static_cast<char>(32 + k);
        // A letter wider than its cell (M and W in the narrow cells) is
        // drawn narrower, so that no column of it is cut off.
        const auto r = face.raster(c);
        const std::int64_t ink = r.rows.empty() ? 0 : static_cast<std::int64_t>(r.rows[0].size());
        const std::int64_t room = static_cast<std::int64_t>(f.cellWidth) - 1;
        const bool narrowed = ink > room && room > 0;
        // Only the width shrinks: at 20 pixels, 18 columns of ink and room for 15 give 20 * 15 /
        // 18 = 16 wide, still 20 high.
        if (narrowed) face.size(static_cast<std::uint32_t>(f.pixels * room / ink), f.pixels);
        // The glyph is measured again at its narrowed size. A negative left bearing would put ink
        // before the cell, where draw clips it, so a bearing of -1 moves the pen one pixel right.
        const std::int64_t left = narrowed ? x0 - std::min<std::int64_t>(face.raster(c).left, 0) : x0;
        const std::int32_t advance = face.draw(c, page, left, baseline, x0, y0, x0 + f.cellWidth, y0 + f.cellHeight);
        // The full size has to come back before the next character is measured.
        if (narrowed) face.size(f.pixels);
        // One extra pixel separates letters; the clamp keeps the advance between 1 and the cell's
        // width, even for a glyph that failed to load.
        advances[k] = static_cast<std::uint8_t>(std::clamp<std::int32_t>(advance + 1, 1, f.cellWidth));
    }
}

void putTextFont(varnel::test::SyntheticDisc& disc, const TextFont& f, std::uint64_t tex0,
                 const std::array<std::uint8_t, 96>& advances) {
    const assets::ReleaseRow& row = disc.row();
    // Font rows are 16 bytes apart, but there are 12 cell sets: font 14 has its own row at offset
    // 224 and shares set 2 with font 2, so the later of the two written decides that set's sizes
    // and advances.
    const std::uint32_t entry = row.hudFontTables[0] + 16 * f.number;
    disc.put64(entry, tex0);
    disc.put16(entry + 8, static_cast<std::uint16_t>(f.gridX));
    disc.put16(entry + 10, static_cast<std::uint16_t>(f.gridY));
    const std::uint32_t set = f.number % 12;
    disc.put16(row.hudFontTables[1] + 2 * set, static_cast<std::uint16_t>(f.cellWidth));
    disc.put16(row.hudFontTables[2] + 2 * set, static_cast<std::uint16_t>(f.cellHeight));
    disc.put16(row.hudFontTables[3] + 2 * set, static_cast<std::uint16_t>(f.columns));
    for (std::uint32_t k = 0; k < 96; ++k) disc.put8(row.hudFontTables[4] + 96 * set + k, advances[k]);
}

void drawCells(Face& face, Page& page, const std::string& text, std::uint32_t x, std::uint32_t y, std::uint32_t w,
               std::uint32_t h, std::uint32_t columns, std::uint32_t pixels) {
    face.size(pixels);
    for (std::size_t c = 0; c < text.size(); ++c) {
        // A space draws nothing but still uses up its cell, since the cell comes from the index c.
        if (text[c] == ' ') continue;
        const std::int64_t x0 = x + (c % columns) * w, y0 = y + (c / columns) * h;
        const auto r = face.raster(text[c]);
        const std::int64_t inkWidth = r.rows.empty() ? 0 : static_cast<std::int64_t>(r.rows[0].size());
        // Centres the inked columns rather than the advance: 9 columns in a cell of 16 start 3
        // pixels in. Ink wider than the cell starts left of it and is clipped at both sides.
        const std::int64_t left = x0 + (static_cast<std::int64_t>(w) - inkWidth) / 2;
        const std::int64_t baseline = y0 + h - h / 6;
        for (std::size_t j = 0; j < r.rows.size(); ++j) {
            for (std::size_t i = 0; i < r.rows[j].size(); ++i) {
                const std::int64_t px = left + static_cast<std::int64_t>(i);
                const std::int64_t py = baseline - r.top + static_cast<std::int64_t>(j);
                if (px < x0 || py < y0 || px >= x0 + w || py >= y0 + h) continue;
                page.mark(px, py, r.rows[j][i]);
            }
        }
    }
}

void drawWord(Face& face, Page& page, const std::string& word, std::uint32_t x, std::uint32_t y, std::uint32_t w,
              std::uint32_t h, std::uint32_t pixels) {
    face.size(pixels);
    std::int64_t pen = x;
    const std::int64_t baseline = y + h - h / 6;
    // The pen moves on even when a glyph is clipped, so a word too long for the box is cut at its
    // right edge, not shrunk.
    for (const char c : word) pen += face.draw(c, page, pen, baseline, x, y, x + w, y + h);
}

void drawCentredIn(Face& face, Page& page, const std::string& text, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                   std::uint32_t h, std::uint32_t pixels) {
    std::int64_t width = 0;
    for (;; --pixels) {
        face.size(pixels);
        width = face.width(text);
        // Shrinks a pixel at a time until about 4 pixels are free on each side: a box of 100 takes
        // text up to 92 wide. At 8 pixels or less it stops regardless, and text still too wide is
        // clipped to the box.
        if (width + 8 <= static_cast<std::int64_t>(w) || pixels <= 8) break;
    }
    std::int64_t pen = x + (static_cast<std::int64_t>(w) - width) / 2;
    const std::int64_t baseline = y + h - h / 5;
    for (const char c : text) pen += face.draw(c, page, pen, baseline, x, y, x + w, y + h);
}

void drawCentred(Face& face, Page& page, const std::string& text, std::uint32_t pixels) {
    drawCentredIn(face, page, text, 0, 0, page.width, page.height, pixels);
}

} // namespace varnel::mkdisc
