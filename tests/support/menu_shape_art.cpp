#include "support/menu_shape_art.hpp"

#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"
#include "support/menu_builders.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::test::menu {
namespace {

namespace emit = varnel::test::gs;

// Coverage levels: full ink, a half and the backdrop's faint one.
constexpr std::uint32_t kInk = 255, kHalf = 128, kFaint = 48;
// The overlay's plate: light enough that the typed prompts (black) and the
// hint strip (a dark grey) read over it, dim enough to let a backdrop show.
constexpr std::uint32_t kPlate = 176;

constexpr ShapeSprite kShapes[] = {
    {205, 0, 0, 640, 64}, // the VS menu's header plate: a dimmed band with a bright rule at its foot
    // The overlay every screen with a prelude draws at (0, 0), under its
    // typed prompt (from y 374) and its hint strip (y 422 to 437): a pale
    // plate from y 364 to the foot of the screen, a rule along its top.
    {27, 0, 64, 640, 88, 1, 361},
    {84, 0, 152, 172, 24},   // the grand prix's cursor bar
    {88, 172, 152, 16, 24},  // its end, cut by a slant
    {52, 188, 152, 40, 24},  // the cursor's mark at the screen's left edge: a bar ending in a point
    {53, 228, 152, 12, 24},  // the cursor's closing mark: a bracket
    {95, 240, 152, 24, 24},  // the options' marker: a triangle pointing left
    {135, 264, 152, 48, 24}, // the output's sign: two boxes
    {137, 312, 152, 24, 24}, // the pad's four buttons: rings with a mark of their own
    {138, 336, 152, 24, 24},
    {139, 360, 152, 24, 24},
    {140, 384, 152, 24, 24},
    {128, 408, 152, 26, 16}, // screen position's arrows: up, right, down, left
    {129, 460, 152, 16, 26},
    {130, 434, 152, 26, 16},
    {131, 476, 152, 16, 26},
    {136, 0, 180, 224, 14},   // the sound set-up's level gauge: fifteen ticks
    {132, 224, 180, 190, 20}, // screen position's corner plates
    {133, 414, 180, 190, 20},
    {134, 0, 200, 190, 20},
    {50, 190, 200, 56, 32}, // the brightness pattern's blocks
    {51, 246, 200, 56, 32},
    {116, 640, 0, 64, 64}, // the mode screens' backdrop tiles: stripes, dots, checks and lines, faint
    {117, 704, 0, 64, 64},
    {118, 768, 0, 64, 64},
    {119, 832, 0, 64, 64},
    {56, 640, 64, 256, 128}, // the controller set-up's pad: its body, grips, cross and buttons in outline
    {49, 896, 64, 64, 140},  // the brightness pattern's tall block
    // The VS car page's name plates, drawn at (0, 0): under the previous
    // car's name (centred on 105, 224), the next car's (535, 224) and the
    // line at (320, 334).
    {207, 302, 200, 120, 24, 46, 213},
    {208, 422, 200, 120, 24, 476, 213},
    {209, 896, 204, 120, 24, 261, 323},
    {210, 640, 192, 256, 48, 221, 101}, // the VS entry's panel, drawn at (-28, 0)
    {111, 302, 224, 24, 24},            // the VS car page's version mark: a diamond
    // The selection backdrop's side pictures at the screen's left edge
    // (drawn faint): the class choice's column of chevrons, the runner
    // pages' column of slanted bars.
    {108, 960, 0, 32, 200},
    {109, 992, 0, 32, 200},
    // The pages' cursor bar behind the chosen row's name (stretched to the
    // name's width) and its end: a faint bar between two rules, as the
    // grand prix's.
    {82, 326, 224, 172, 24},
    {86, 498, 224, 16, 24},
    // The rankings' and records' page arrows: a bracket at either end of
    // the page line, a left and a right arrow inside them.
    {57, 514, 224, 14, 23},
    {58, 528, 224, 8, 11},
    {59, 536, 224, 8, 11},
    {69, 544, 224, 16, 16}, // the mark beside a beaten rival: a star
    // The mode picture's plate between the runner pages' two rules.
    {47, 0, 232, 302, 24},
};

struct ShapePage {
    std::vector<std::uint32_t> texels = std::vector<std::uint32_t>(std::size_t{kShapePageWidth} * kShapePageHeight, 0);
    ShapeSprite cell{};

    // Coordinates are relative to the current cell; nothing is drawn outside it.
    void put(std::int64_t x, std::int64_t y, std::uint32_t v) {
        if (x < 0 || y < 0 || x >= cell.w || y >= cell.h) return;
        texels[static_cast<std::size_t>(cell.y + y) * kShapePageWidth + static_cast<std::size_t>(cell.x + x)] = v;
    }
    void fill(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::uint32_t v) {
        for (std::int64_t j = y; j < y + h; ++j)
            for (std::int64_t i = x; i < x + w; ++i) put(i, j, v);
    }
    void outline(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::int64_t t, std::uint32_t v) {
        fill(x, y, w, t, v);
        fill(x, y + h - t, w, t, v);
        fill(x, y, t, h, v);
        fill(x + w - t, y, t, h, v);
    }
    // The triangle (a, b, c), texel centres inside it.
    void triangle(double ax, double ay, double bx, double by, double cx, double cy, std::uint32_t v) {
        auto side = [](double px, double py, double qx, double qy, double x, double y) {
            return (qx - px) * (y - py) - (qy - py) * (x - px);
        };
        for (std::int64_t j = 0; j < cell.h; ++j) {
            for (std::int64_t i = 0; i < cell.w; ++i) {
                const double x = static_cast<double>(i) + 0.5, y = static_cast<double>(j) + 0.5;
                const double d0 = side(ax, ay, bx, by, x, y), d1 = side(bx, by, cx, cy, x, y),
                             d2 = side(cx, cy, ax, ay, x, y);
                if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) put(i, j, v);
            }
        }
    }
    void ring(double cx, double cy, double outer, double inner, std::uint32_t v) {
        for (std::int64_t j = 0; j < cell.h; ++j) {
            for (std::int64_t i = 0; i < cell.w; ++i) {
                const double dx = static_cast<double>(i) + 0.5 - cx, dy = static_cast<double>(j) + 0.5 - cy;
                const double r = std::sqrt(dx * dx + dy * dy);
                if (r <= outer && r >= inner) put(i, j, v);
            }
        }
    }
};

void drawShape(ShapePage& p, const ShapeSprite& s) {
    p.cell = s;
    const std::int64_t w = s.w, h = s.h;
    switch (s.sprite) {
        case 27:
            p.fill(0, 2, w, 2, kInk);
            p.fill(0, 4, w, h - 6, kPlate);
            break;
        case 205:
            p.fill(0, 0, w, h - 3, kFaint);
            p.fill(0, h - 3, w, 2, kInk);
            break;
        case 82:
        case 84:
            // A faint bar between two rules: the words over it stay legible.
            p.fill(0, 2, w, h - 4, kFaint);
            p.fill(0, 2, w, 2, kInk);
            p.fill(0, h - 4, w, 2, kInk);
            break;
        case 86:
        case 88:
            p.triangle(0, 2, static_cast<double>(w), 2, 0, static_cast<double>(h - 2), kFaint);
            p.fill(0, 2, w, 2, kInk);
            break;
        case 52:
            p.fill(0, 4, w - 12, h - 8, kInk);
            p.triangle(static_cast<double>(w - 12), 4, static_cast<double>(w), static_cast<double>(h) / 2,
                       static_cast<double>(w - 12), static_cast<double>(h - 4), kInk);
            break;
        case 53:
            p.fill(0, 2, w, 2, kInk);
            p.fill(0, h - 4, w, 2, kInk);
            p.fill(w - 3, 2, 3, h - 4, kInk);
            break;
        case 95:
            p.triangle(static_cast<double>(w - 4), 3, 4, static_cast<double>(h) / 2, static_cast<double>(w - 4),
                       static_cast<double>(h - 3), kInk);
            break;
        case 135:
            p.outline(2, 4, 18, h - 8, 2, kInk);
            p.outline(w - 20, 4, 18, h - 8, 2, kInk);
            break;
        case 137:
        case 138:
        case 139:
        case 140: {
            p.ring(12, 12, 11, 8.5, kInk);
            // The marks: a bar, a cross, a box and a dot.
            if (s.sprite == 137) p.fill(7, 11, 10, 2, kInk);
            if (s.sprite == 138) {
                p.fill(11, 7, 2, 10, kInk);
                p.fill(7, 11, 10, 2, kInk);
            }
            if (s.sprite == 139) p.outline(8, 8, 8, 8, 2, kInk);
            if (s.sprite == 140) p.ring(12, 12, 3, 0, kInk);
            break;
        }
        case 128:
            p.triangle(static_cast<double>(w) / 2, 1, static_cast<double>(w - 1), static_cast<double>(h - 1), 1,
                       static_cast<double>(h - 1), kInk);
            break;
        case 130:
            p.triangle(1, 1, static_cast<double>(w - 1), 1, static_cast<double>(w) / 2, static_cast<double>(h - 1),
                       kInk);
            break;
        case 129:
            p.triangle(1, 1, static_cast<double>(w - 1), static_cast<double>(h) / 2, 1, static_cast<double>(h - 1),
                       kInk);
            break;
        case 131:
            p.triangle(static_cast<double>(w - 1), 1, 1, static_cast<double>(h) / 2, static_cast<double>(w - 1),
                       static_cast<double>(h - 1), kInk);
            break;
        case 136:
            // Ticks along the foot of the row: its caption stands over them.
            p.fill(0, h - 2, w, 2, kHalf);
            for (std::int64_t k = 0; k < 15; ++k) p.fill(2 + 15 * k, h - 6, 10, 4, kHalf);
            break;
        case 132:
        case 133:
        case 134:
            p.fill(0, 0, w, h, kFaint);
            p.outline(0, 0, w, h, 1, kInk);
            break;
        case 207:
        case 208:
        case 209:
        case 210:
            p.fill(0, 0, w, h, kFaint);
            p.fill(0, h - 2, w, 2, kHalf);
            break;
        case 111:
            p.triangle(12, 1, 23, 12, 1, 12, kInk);
            p.triangle(1, 12, 23, 12, 12, 23, kInk);
            break;
        case 57:
            p.outline(0, 0, w, h, 2, kInk);
            break;
        case 58:
            p.triangle(static_cast<double>(w), 0, 0, static_cast<double>(h) / 2, static_cast<double>(w),
                       static_cast<double>(h), kInk);
            break;
        case 59:
            p.triangle(0, 0, static_cast<double>(w), static_cast<double>(h) / 2, 0, static_cast<double>(h), kInk);
            break;
        case 69:
            // Two triangles, one pointing up, one down: a six-pointed star.
            p.triangle(8, 0, 15, 12, 1, 12, kInk);
            p.triangle(1, 4, 15, 4, 8, 16, kInk);
            break;
        case 47:
            p.fill(0, 0, w, h, kFaint);
            p.fill(0, 0, 3, h, kInk);
            break;
        case 49:
        case 50:
        case 51:
            p.fill(0, 0, w, h, kInk);
            break;
        case 116:
            for (std::int64_t j = 0; j < h; ++j)
                for (std::int64_t i = 0; i < w; ++i)
                    if ((i + j) % 16 < 4) p.put(i, j, kFaint);
            break;
        case 117:
            for (std::int64_t j = 6; j < h; j += 16)
                for (std::int64_t i = 6; i < w; i += 16) p.fill(i, j, 4, 4, kFaint);
            break;
        case 118:
            for (std::int64_t j = 0; j < h; ++j)
                for (std::int64_t i = 0; i < w; ++i)
                    if (((i / 32) + (j / 32)) % 2 == 0) p.put(i, j, kFaint / 2);
            break;
        case 119:
            for (std::int64_t j = 0; j < h; j += 8) p.fill(0, j, w, 2, kFaint);
            break;
        case 108:
            for (std::int64_t j = 4; j + 20 <= h; j += 28) {
                p.triangle(4, static_cast<double>(j), 28, static_cast<double>(j + 10), 4, static_cast<double>(j + 20),
                           kInk);
                p.triangle(4, static_cast<double>(j + 5), 18, static_cast<double>(j + 10), 4,
                           static_cast<double>(j + 15), 0);
            }
            break;
        case 109:
            for (std::int64_t j = 0; j < h; ++j)
                for (std::int64_t i = 0; i < w; ++i)
                    if ((i + j) % 20 < 6) p.put(i, j, kInk);
            break;
        case 56:
            // The body with its two grips, the cross on the left, four buttons on the right.
            p.outline(40, 8, 176, 72, 3, kInk);
            p.outline(24, 60, 56, 64, 3, kInk);
            p.outline(176, 60, 56, 64, 3, kInk);
            p.fill(60, 34, 36, 10, kInk);
            p.fill(73, 21, 10, 36, kInk);
            p.ring(180, 26, 7, 4.5, kInk);
            p.ring(196, 42, 7, 4.5, kInk);
            p.ring(180, 58, 7, 4.5, kInk);
            p.ring(164, 42, 7, 4.5, kInk);
            p.fill(108, 40, 16, 6, kHalf);
            p.fill(132, 40, 16, 6, kHalf);
            break;
        default:
            throw std::logic_error("the menus' shape page: no shape for sprite " + std::to_string(s.sprite));
    }
}

// The same palette as the menus' lettering: white, the coverage as alpha.
std::vector<std::uint32_t> shapeCoveragePalette() {
    std::vector<std::uint32_t> entries(256);
    for (std::uint32_t v = 0; v < 256; ++v) entries[v] = ((v * 128 + 127) / 255) << 24 | 0x00FFFFFFu;
    return entries;
}

} // namespace

const ShapeSprite* shapeSprites(std::size_t& count) {
    count = std::size(kShapes);
    return kShapes;
}

void addMenuShapeSprites(SyntheticDisc& disc) {
    if (disc.archiveRow(kShapePageEntry).storedSize != 0)
        throw std::logic_error("the menus' shape page: entry " + std::to_string(kShapePageEntry) + " is already set");
    ShapePage page;
    // 1024 x 256: 2^10 by 2^8 texels, a buffer of 16 x 64 texels.
    const std::uint64_t tex0 =
        emit::tex0(kShapePageBlock, kShapePageWidth / 64, emit::kPSMT8, 10, 8, kShapePagePalette);
    for (const ShapeSprite& a : kShapes) {
        for (const ShapeSprite& b : kShapes) {
            if (&a != &b && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
                throw std::logic_error("the menus' shape page: sprites " + std::to_string(a.sprite) + " and " +
                                       std::to_string(b.sprite) + " share texels");
        }
        if (a.x + a.w > kShapePageWidth || a.y + a.h > kShapePageHeight)
            throw std::logic_error("the menus' shape page: sprite " + std::to_string(a.sprite) + " runs off the page");
    }
    for (const ShapeSprite& s : kShapes) {
        drawShape(page, s);
        disc.putBytes(disc.row().menuSpriteTable + 24 * s.sprite,
                      hud::textureRecord(tex0, {s.first, s.second, s.x, s.y, s.w, s.h}));
    }
    Bytes chain = emit::imageTransfer(kShapePageBlock, kShapePageWidth / 64, emit::kPSMT8, 0, 0, kShapePageWidth,
                                      kShapePageHeight, page.texels);
    const std::vector<std::uint32_t> palette = shapeCoveragePalette();
    const Bytes transfer = emit::paletteTransfer(kShapePagePalette, palette);
    chain.insert(chain.end(), transfer.begin(), transfer.end());
    disc.setEntry(kShapePageEntry, hud::hudChain(chain));
}

} // namespace varnel::test::menu
