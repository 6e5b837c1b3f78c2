#include "support/pause_art.hpp"

#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>

namespace varnel::test::menu {
namespace {

namespace emit = varnel::test::gs;

// The page: 512 x 256, the main page's panel in its top left corner, the
// sound page's bands below it, the small marks, labels and digits on the
// right.
constexpr PauseSprite kPauseSprites[] = {
    {0, 0, 0, 192, 212, 225, 125},  // the main page's panel behind its rows, x 224 to 416, y 124 to 336
    {2, 0, 212, 392, 26, 125, 181}, // the sound page's chooser band over the track's row
    {5, 0, 240, 392, 14, 125, 164}, // the sound frame's heading band
    {7, 192, 0, 320, 20, 200, 224}, // the band under the track's second line
    {6, 192, 24, 72, 34, 125, 211}, // the box beside it
    {12, 192, 64, 16, 16},          // the sound page's arrows: left, right
    {13, 208, 64, 16, 16},
    {17, 224, 64, 16, 16}, // the settings' button: a square in a square
    {18, 240, 64, 12, 12}, // the levels' mark: a triangle pointing right
    {19, 256, 64, 12, 12}, // the output line's ends: a bracket, a dot
    {20, 272, 64, 12, 12},
    {32, 288, 64, 16, 16},                // the main page's marker: a diamond
    {33, 304, 64, 8, 8},                  // its sparks
    {21, 192, 88, 88, 16, 0, 0, "PAUSE"}, // the rows' labels, actions 0 to 5, and the retries row's
    {22, 288, 88, 88, 16, 0, 0, "CONTINUE"},
    {23, 384, 88, 88, 16, 0, 0, "SOUND"},
    {24, 192, 108, 88, 16, 0, 0, "RETIRE"},
    {25, 288, 108, 88, 16, 0, 0, "RESTART"},
    {26, 384, 108, 88, 16, 0, 0, "EXIT"},
    {27, 192, 128, 88, 16, 0, 0, "RETRIES"},
    {28, 192, 152, 16, 16, 0, 0, "0"}, // the retries left, 0 to 3
    {29, 208, 152, 16, 16, 0, 0, "1"},
    {30, 224, 152, 16, 16, 0, 0, "2"},
    {31, 240, 152, 16, 16, 0, 0, "3"},
};

constexpr std::uint32_t kPauseInk = 255, kPauseHalf = 128;

struct PausePageCanvas {
    std::vector<std::uint32_t>& texels;
    const PauseSprite& cell;
    void put(std::int64_t x, std::int64_t y, std::uint32_t v) const {
        if (x < 0 || y < 0 || x >= cell.w || y >= cell.h) return;
        texels[static_cast<std::size_t>(cell.y + y) * kPausePageWidth + static_cast<std::size_t>(cell.x + x)] = v;
    }
    void fill(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::uint32_t v) const {
        for (std::int64_t j = y; j < y + h; ++j)
            for (std::int64_t i = x; i < x + w; ++i) put(i, j, v);
    }
    void outline(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::uint32_t v) const {
        fill(x, y, w, 1, v);
        fill(x, y + h - 1, w, 1, v);
        fill(x, y, 1, h, v);
        fill(x + w - 1, y, 1, h, v);
    }
    // Texel centres whose distance from (cx, cy) in the |x| + |y| (diamond)
    // or the round measure is at most r.
    void disc(double cx, double cy, double r, bool diamond, std::uint32_t v) const {
        for (std::int64_t j = 0; j < cell.h; ++j)
            for (std::int64_t i = 0; i < cell.w; ++i) {
                const double dx = static_cast<double>(i) + 0.5 - cx, dy = static_cast<double>(j) + 0.5 - cy;
                const double d = diamond ? std::abs(dx) + std::abs(dy) : std::sqrt(dx * dx + dy * dy);
                if (d <= r) put(i, j, v);
            }
    }
    // A triangle pointing left (dir -1) or right (dir 1), the cell's height tall.
    void pointer(std::int64_t dir) const {
        const std::int64_t w = cell.w, h = cell.h;
        for (std::int64_t j = 0; j < h; ++j) {
            const std::int64_t reach = w - std::abs(2 * j + 1 - h) * w / h;
            for (std::int64_t i = 0; i < reach; ++i) put(dir < 0 ? w - reach + i : i, j, kPauseInk);
        }
    }
};

void drawPauseShape(std::vector<std::uint32_t>& texels, const PauseSprite& s) {
    const PausePageCanvas c{texels, s};
    const std::int64_t w = s.w, h = s.h;
    if (s.word != nullptr) {
        // A label's or digit's cell before it is lettered: a bar as long as its word.
        const auto length = static_cast<std::int64_t>(std::string(s.word).size());
        c.fill(1, 4, std::min<std::int64_t>(w - 2, 9 * length), 8, kPauseInk);
        return;
    }
    switch (s.sprite) {
        case 0: // a faint plate with cut corners and a brighter edge
            for (std::int64_t j = 0; j < h; ++j)
                for (std::int64_t i = 0; i < w; ++i) {
                    const std::int64_t cx = std::min(i, w - 1 - i), cy = std::min(j, h - 1 - j);
                    if (cx + cy < 10) continue;
                    c.put(i, j, cx + cy < 12 || cx < 2 || cy < 2 ? 200 : 96);
                }
            break;
        case 2: // a faint highlight fading at both ends: the track's title shows through it
            for (std::int64_t i = 0; i < w; ++i) {
                const std::int64_t edge = std::min(i, w - 1 - i);
                c.fill(i, 0, 1, h, static_cast<std::uint32_t>(std::min<std::int64_t>(56, 8 + edge)));
            }
            break;
        case 5: // a faint band with a bright foot
            c.fill(0, 0, w, h - 2, 48);
            c.fill(0, h - 2, w, 2, kPauseInk);
            break;
        case 6: // a faint framed box
            c.fill(0, 0, w, h, 40);
            c.outline(0, 0, w, h, kPauseInk);
            break;
        case 7: // a faint band fading to the right
            for (std::int64_t i = 0; i < w; ++i) c.fill(i, 0, 1, h, static_cast<std::uint32_t>(64 - 48 * i / w));
            break;
        case 12:
            c.pointer(-1);
            break;
        case 13:
        case 18:
            c.pointer(1);
            break;
        case 17:
            c.outline(1, 1, w - 2, h - 2, kPauseInk);
            c.outline(2, 2, w - 4, h - 4, kPauseInk);
            c.fill(5, 5, w - 10, h - 10, kPauseInk);
            break;
        case 19:
            c.fill(2, 0, 2, h, kPauseInk);
            c.fill(2, 0, 6, 2, kPauseInk);
            c.fill(2, h - 2, 6, 2, kPauseInk);
            break;
        case 20:
            c.disc(static_cast<double>(w) / 2, static_cast<double>(h) / 2, 5.5, false, kPauseInk);
            break;
        case 32:
            c.disc(8, 8, 7.5, true, kPauseInk);
            c.disc(8, 8, 3.5, true, kPauseHalf);
            break;
        case 33:
            c.fill(3, 0, 2, 8, kPauseInk);
            c.fill(0, 3, 8, 2, kPauseInk);
            break;
        default:
            throw std::logic_error("the pause's page: no shape for sprite " + std::to_string(s.sprite));
    }
}

} // namespace

std::span<const PauseSprite> pauseSprites() { return kPauseSprites; }

std::uint64_t pausePageTex0() {
    // 512 x 256: 2^9 by 2^8 texels, a buffer of 8 x 64 texels.
    return emit::tex0(kPausePageBlock, kPausePageWidth / 64, emit::kPSMT8, 9, 8, kPausePagePalette);
}

std::vector<std::uint32_t> pausePageTexels() {
    for (const PauseSprite& a : kPauseSprites) {
        for (const PauseSprite& b : kPauseSprites)
            if (&a != &b && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
                throw std::logic_error("the pause's page: sprites " + std::to_string(a.sprite) + " and " +
                                       std::to_string(b.sprite) + " share texels");
        if (a.x + a.w > kPausePageWidth || a.y + a.h > kPausePageHeight)
            throw std::logic_error("the pause's page: sprite " + std::to_string(a.sprite) + " runs off the page");
    }
    std::vector<std::uint32_t> texels(std::size_t{kPausePageWidth} * kPausePageHeight, 0);
    for (const PauseSprite& s : kPauseSprites) drawPauseShape(texels, s);
    return texels;
}

Bytes pausePageUpload(const std::vector<std::uint32_t>& texels) {
    Bytes out = emit::imageTransfer(kPausePageBlock, kPausePageWidth / 64, emit::kPSMT8, 0, 0, kPausePageWidth,
                                    kPausePageHeight, texels);
    std::vector<std::uint32_t> palette(256);
    for (std::uint32_t v = 0; v < 256; ++v) palette[v] = ((v * 128 + 127) / 255) << 24 | 0x00FFFFFFu;
    const Bytes transfer = emit::paletteTransfer(kPausePagePalette, palette);
    out.insert(out.end(), transfer.begin(), transfer.end());
    return out;
}

std::vector<std::uint32_t> tickerStripTexels() {
    std::vector<std::uint32_t> texels(std::size_t{kTickerWidth} * kTickerHeight, 0);
    const auto bar = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h) {
        for (std::uint32_t y = y0; y < y0 + h; ++y)
            for (std::uint32_t x = x0; x < x0 + w; ++x) texels[std::size_t{y} * kTickerWidth + x] = 15;
    };
    // Cell 0 is the space; 1 to 66 the ticker's other characters.
    for (std::uint32_t c = 1; c < 72; ++c) bar(20 * (c % 12) + 1, 28 * (c / 12) + 8, 7, 12);
    for (std::uint32_t d = 0; d < 10; ++d) bar(20 * d + 2, 199, 8, 12);
    return texels;
}

Bytes tickerStripUpload(std::uint64_t tex0, const std::vector<std::uint32_t>& texels) {
    const auto block = static_cast<std::uint32_t>(tex0 & 0x3FFFu);
    const auto width = static_cast<std::uint32_t>((tex0 >> 14) & 0x3Fu);
    const auto palette = static_cast<std::uint32_t>((tex0 >> 37) & 0x3FFFu);
    Bytes out = emit::imageTransfer(block, width, emit::kPSMT4, 0, 0, kTickerWidth, kTickerHeight, texels);
    std::vector<std::uint32_t> levels(16);
    for (std::uint32_t v = 0; v < 16; ++v) levels[v] = ((v * 128 + 7) / 15) << 24 | 0x00FFFFFFu;
    const Bytes transfer = emit::paletteTransfer(palette, levels);
    out.insert(out.end(), transfer.begin(), transfer.end());
    return out;
}

void addPauseSpriteRows(SyntheticDisc& disc) {
    const std::uint64_t tex0 = pausePageTex0();
    for (const PauseSprite& s : kPauseSprites) {
        if (s.sprite == 1 || s.sprite >= disc.row().raceSideSpriteCount)
            throw std::logic_error("the pause's page: sprite " + std::to_string(s.sprite) + " is not a pause row");
        disc.putBytes(disc.row().raceSideSpriteTable + 24 * s.sprite,
                      hud::textureRecord(tex0, {s.first, s.second, s.x, s.y, s.w, s.h}));
    }
}

} // namespace varnel::test::menu
