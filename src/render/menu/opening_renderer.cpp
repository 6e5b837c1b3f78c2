/*
 * Turns one frame number of a 5880-frame sequence into batches of quads, added in drawing order.
 * renderOpening opens a batch, lets a helper append quads to it and closes it, so an effect with
 * nothing to show leaves no batch behind. The timed helpers keep no state: they work out alpha and
 * position from the frame number and the sprite tables, and draw nothing outside their own range
 * of frames. Most table sprites pass through drawOpeningSprite, which clips them to the band
 * between the two black bars.
 */
#include "render/menu/opening_renderer.hpp"

#include "core/maths.hpp"
#include "render/menu/menu_art_set.hpp"

#include <algorithm>
#include <cmath>

namespace varnel::render::menu {

namespace {

constexpr std::int32_t kEnd = 5880;
constexpr float kBandTop = 96.0f;
constexpr float kBandBottom = 352.0f;

HudQuad plainQuad(float x, float y, float w, float h, float r, float g, float b, float a, std::uint8_t pipeline) {
    HudQuad q;
    q.x = x;
    q.y = y;
    q.w = w;
    q.h = h;
    q.picture = kNoPicture;
    q.colour[0] = r;
    q.colour[1] = g;
    q.colour[2] = b;
    q.colour[3] = a;
    q.blend = pipeline;
    return q;
}

// The next batch of the frame, its quads emptied.
std::vector<HudQuad>& batchOf(OpeningBatches& out, std::uint32_t kind) {
    // A slot left from an earlier frame is reused before the list grows. Growing may move the
    // batches, so a reference returned earlier must not be used after this call.
    if (out.count == out.list.size()) out.list.emplace_back();
    OpeningBatch& b = out.list[out.count++];
    b.kind = kind;
    b.quads.clear();
    return b.quads;
}
// Keeps the batch just made only when it drew something.
void closeBatch(OpeningBatches& out) {
    // Looks at the last batch alone, so it has to run before the next one is opened.
    if (out.count > 0 && out.list[out.count - 1].quads.empty()) --out.count;
}

// Positions are in sixteenths of a pixel from an origin of 1728 across and 1936 down, and rows
// count double. 0x7F687870 unpacks to x 30832 / 16 - 1728 = 199 and y (32616 / 16 - 1936) * 2 =
// 205.
float layerX(std::uint32_t packed) { return static_cast<float>(packed & 0xFFFFu) / 16.0f - 1728.0f; }
float layerY(std::uint32_t packed) { return (static_cast<float>(packed >> 16) / 16.0f - 1936.0f) * 2.0f; }
std::uint32_t packed(std::int32_t x, std::int32_t y) {
    return (static_cast<std::uint32_t>(x) & 0xFFFFu) | (static_cast<std::uint32_t>(y) & 0xFFFFu) << 16;
}

// A card is drawn at one texel to a pixel: the texture edges come from how far the clipped edges
// lie from the unclipped corner. With e at -10 and a picture 100 wide, the left edge is cut to 0
// and uLeft becomes 0.1.
void drawCard(const host::OpeningArt& art, const OpeningCard& card, std::vector<HudQuad>& quads) {
    if (card.entry > 12) return;
    const host::OpeningPicture& p = art.pictures[card.entry];
    if (p.reference == -1 || card.width == 0 || card.height == 0) return;
    if (!std::isfinite(card.level) || !(card.level > 0.0f)) return;
    // Halved here and doubled again for the alpha, so it moves in steps of 2/128. Level 1 gives 64
    // and alpha 1, the cap of 2 gives alpha 2, and a level under 2/128 gives 0 and is not drawn.
    const std::int32_t c = static_cast<std::int32_t>(std::min(card.level, 2.0f) * 128.0f) / 2;
    if (c <= 0 || p.width == 0 || p.height == 0) return;
    const auto w = static_cast<std::int64_t>(card.width), h = static_cast<std::int64_t>(card.height);
    const std::int64_t e = static_cast<std::int64_t>(core::consoleWord(card.x)) / 16 + 320 - w / 2;
    const std::int64_t g = static_cast<std::int64_t>(core::consoleWord(card.y)) / 8 + 224 - h / 2;
    const float x0 = std::max(0.0f, static_cast<float>(e)), x1 = std::min(640.0f, static_cast<float>(e + w));
    const float y0 = std::max(kBandTop, static_cast<float>(g)), y1 = std::min(kBandBottom, static_cast<float>(g + h));
    if (!(x0 < x1) || !(y0 < y1)) return;
    HudQuad q = plainQuad(x0, y0, x1 - x0, y1 - y0, 1, 1, 1, static_cast<float>(2 * c) / 128.0f, 2);
    const float W = static_cast<float>(p.width), H = static_cast<float>(p.height);
    q.uLeft = (x0 - static_cast<float>(e)) / W;
    q.uRight = (x1 - static_cast<float>(e)) / W;
    q.vTop = (y0 - static_cast<float>(g)) / H;
    q.vBottom = (y1 - static_cast<float>(g)) / H;
    q.picture = p.reference;
    q.filter = 1;
    quads.push_back(q);
}

// Climbs one step in 15 frames up to 8, so frame 60 gives 4, and falls the same way after 5760.
// Frames 0 to 14 and 5866 to 5879 give 0, which draws no lines.
std::int32_t linesLevel(std::int32_t f) {
    if (f < 120) return f / 15;
    if (f <= 5760) return 8;
    return (kEnd - f) / 15;
}

// Rises over the 90 frames after 480 and falls over the last 120: frame 525 gives 45 * 128 / 90 =
// 64, and so does frame 5820.
std::int32_t plateLevel(std::int32_t f) {
    if (f <= 480) return 0;
    if (f < 570) return (f - 480) * 128 / 90;
    if (f < 5761) return 128;
    return (kEnd - f) * 128 / 120;
}

// The plate takes its size on screen from its texels and is not clipped to the band. It starts at
// y 32, over the top bar, so its batch has to come after the bars or they would cover it.
void drawPlate(const host::OpeningArt& art, const assets::OpeningSprite& s, std::int32_t e,
               std::vector<HudQuad>& quads) {
    if (e <= 0 || s.sheet >= assets::kOpeningSheets) return;
    const host::OpeningPicture& p = art.pictures[s.sheet];
    if (p.reference == -1 || p.width == 0 || p.height == 0) return;
    HudQuad q =
        plainQuad(336.0f, 32.0f, s.uEnd - s.uStart, s.vEnd - s.vStart, 1, 1, 1, static_cast<float>(e) / 128.0f, 1);
    const float W = static_cast<float>(p.width), H = static_cast<float>(p.height);
    q.uLeft = s.uStart / W;
    q.uRight = s.uEnd / W;
    q.vTop = s.vStart / H;
    q.vBottom = s.vEnd / H;
    q.picture = p.reference;
    quads.push_back(q);
}

// Rows of dualRows start six frames apart. In a row's own count n, the first sprite scales to its
// final size about its centre while fading in up to n 30, then gives way to the second by n 50.
void openingPieces(const host::OpeningArt& art, const assets::OpeningSpriteTables& t, std::int32_t f,
                   std::vector<HudQuad>& quads) {
    if (f < 1010 || f > 1305) return;
    // From here the rows drop their own clocks and share one alpha, which fades after frame 1186
    // and is down to 128 - 126 = 2 at frame 1305. Rows 0 to 16 have reached full alpha by frame
    // 1161.
    if (f >= 1162) {
        const std::int32_t alpha = f > 1186 ? 128 - (f - 1186) * 128 / 120 : 128;
        for (const assets::OpeningDualRow& piece : t.dualRows)
            drawOpeningSpriteAt(art, piece.second, piece.words[0], piece.words[1], alpha, quads);
        return;
    }
    const float zoom = t.writerConstants[0];
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(t.dualRows.size()); ++k) {
        const std::int32_t n = f - 1010 - 6 * k;
        if (n < 0) break;
        const assets::OpeningDualRow& piece = t.dualRows[static_cast<std::size_t>(k)];
        if (n < 50) {
            std::int32_t hx = piece.halves[2], hy = piece.halves[3];
            std::int32_t alpha = 0;
            if (n < 30) {
                const float scale = static_cast<float>(30 - n) * zoom + 1.0f;
                hx = core::consoleWord(static_cast<float>(hx) * scale);
                hy = core::consoleWord(static_cast<float>(hy) * scale);
                alpha = n * 128 / 30;
            } else {
                alpha = (50 - n) * 128 / 20;
            }
            const std::int32_t cx = piece.halves[0], cy = piece.halves[1];
            drawOpeningSpriteAt(art, piece.first, packed(cx - hx, cy - hy), packed(cx + hx, cy + hy), alpha, quads);
        }
        // The second sprite rises as the first falls: at n 40 both have 10 * 128 / 20 = 64.
        if (n > 30) {
            const std::int32_t alpha = n < 50 ? (n - 30) * 128 / 20 : 128;
            drawOpeningSpriteAt(art, piece.second, piece.words[0], piece.words[1], alpha, quads);
        }
    }
}

// A frame record (or the title's second record) drawn from its corner with its size.
void drawSized(const host::OpeningArt& art, const assets::OpeningSprite& s, float x, float y, float w, float h,
               std::int32_t alpha, std::vector<HudQuad>& quads) {
    drawOpeningSprite(art, s, x, y, x + w, y + h, alpha, quads);
}

// Three groups of rows fade in and out, while the title first stands as one sprite on lane 0 and
// later becomes four copies that glide to their own end positions and fade out together.
void openingTitle(const host::OpeningArt& art, const assets::OpeningSpriteTables& t, std::int32_t f,
                  std::vector<HudQuad>& quads) {
    if (f < 3000 || f > 3719) return;
    const std::int32_t c = f - 3000;
    struct Group {
        std::int32_t first, last, start, length, in, out;
    };
    // The first group starts fading out at 130 + 366 - 40 = 456, where the second starts fading in
    // over the same 40 frames; at c 476 both have alpha 64. The last group starts at 496, once the
    // first has ended. The starts must ascend, because the loop stops at the first group not yet
    // due.
    constexpr Group groups[3] = {{0, 1, 130, 366, 60, 40}, {2, 3, 456, 264, 40, 60}, {4, 7, 496, 224, 30, 60}};
    for (const Group& g : groups) {
        const std::int32_t d = c - g.start;
        if (d <= 0) break;
        if (d >= g.length) continue;
        std::int32_t alpha = 128;
        if (d < g.in)
            alpha = d * 128 / g.in;
        else if (d > g.length - g.out)
            alpha = 128 + (g.length - g.out - d) * 128 / g.out;
        for (std::int32_t r = g.first; r <= g.last; ++r) {
            const assets::OpeningSingleRow& row = t.singleRows[static_cast<std::size_t>(r)];
            drawOpeningSpriteAt(art, row.sprite, row.words[0], row.words[1], alpha, quads);
        }
    }
    std::array<std::int32_t, 4> lanes{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto start = static_cast<std::int32_t>(t.firstWords[i]);
        const auto end = static_cast<std::int32_t>(t.secondWords[i]);
        // Outside the glide the stored words are used as they are, so the resting places do not
        // hang on how exactly the sine reaches its ends. In between, (s + 1) / 2 turns -1..1 into
        // a share of 0..1.
        if (c - 420 < 1) {
            lanes[i] = start;
        } else if (c - 420 >= 100) {
            lanes[i] = end;
        } else {
            const float s = core::sinf(static_cast<float>(c - 420) * t.writerConstants[1] + t.writerConstants[2]);
            lanes[i] =
                core::consoleWord(static_cast<float>(start) + static_cast<float>(end - start) * (s + 1.0f) / 2.0f);
        }
    }
    const assets::OpeningSpriteRow& title = t.extraRow;
    const float titleW = static_cast<float>(static_cast<std::int32_t>(title.words[0]) / 16);
    const float titleH = static_cast<float>(static_cast<std::int32_t>(title.words[1]) / 8);
    const assets::OpeningSpriteRow& second = t.spriteRows[1];
    const float secondW = static_cast<float>(static_cast<std::int32_t>(second.words[0]) / 16);
    const float secondH = static_cast<float>(static_cast<std::int32_t>(second.words[1]) / 8);
    // The ribbon stays to c 120, the frame on which the title reaches 128. From c 420 this single
    // title fades out while copy 0 below fades in on the same lane: at c 470 both have alpha 64.
    if (c < 520) {
        if (c > 60) {
            const std::int32_t alpha = c < 420 ? std::min((c - 60) * 128 / 60, 128) : 128 - (c - 420) * 128 / 100;
            drawSized(art, title.sprite, static_cast<float>(lanes[0] / 16), 118.0f, titleW, titleH, alpha, quads);
        }
        if (c < 121) {
            const assets::OpeningSpriteRow& ribbon = t.spriteRows[0];
            drawSized(art, ribbon.sprite, static_cast<float>(lanes[0] / 16), 118.0f,
                      static_cast<float>(static_cast<std::int32_t>(ribbon.words[0]) / 16),
                      static_cast<float>(static_cast<std::int32_t>(ribbon.words[1]) / 8), std::min(c * 128 / 60, 128),
                      quads);
            return;
        }
    }
    if (c > 420) {
        const std::int32_t fade = 128 - (c - 660) * 128 / 60;
        // The copies start at different times but reach 128 together at c 520: 420 + 100, 474 +
        // 46, 465 + 55 and 456 + 64. The offsets do not ascend, so a copy not yet due is skipped
        // rather than ending the loop.
        constexpr std::int32_t offsets[4] = {420, 474, 465, 456};
        constexpr std::int32_t lengths[3] = {100, 46, 55};
        for (std::size_t i = 0; i < 4; ++i) {
            if (c < offsets[i]) continue;
            std::int32_t alpha = 0;
            if (c >= 660)
                alpha = fade;
            else if (c >= 520)
                alpha = 128;
            else if (i < 3)
                alpha = (c - offsets[i]) * 128 / lengths[i];
            else
                alpha = 2 * (c - 456);
            const float x = static_cast<float>(lanes[i] / 16);
            drawSized(art, title.sprite, x, 118.0f, titleW, titleH, alpha, quads);
            drawSized(art, second.sprite, x, 118.0f, secondW, secondH, alpha, quads);
        }
    }
}

// Covers the band in black around a sprite that starts at half size and is scaled by the tick,
// while the whole fades from 128 to 2 at tick 119. Four plain quads fill the band outside the
// sprite's rectangle.
void openingIris(const host::OpeningArt& art, const assets::OpeningSpriteTables& t, std::int32_t tick,
                 std::vector<HudQuad>& quads) {
    const std::size_t first = quads.size();
    const std::int32_t c = 128 - tick * 128 / 120;
    const float e = static_cast<float>(tick) * t.writerConstants[4] + 0.5f;
    const assets::OpeningSpriteRow& iris = t.spriteRows[7];
    const auto W = static_cast<float>(static_cast<std::int32_t>(iris.words[0]));
    const auto H = static_cast<float>(static_cast<std::int32_t>(iris.words[1]));
    const auto X = static_cast<float>(static_cast<std::int32_t>(iris.words[2]));
    const auto Y = static_cast<float>(static_cast<std::int32_t>(iris.words[3]));
    // The pivot stays at x 5120 / 16 = 320 and drifts up from y 1992 / 8 = 249; tick 60 takes off
    // 44 and gives 243.
    const std::int32_t l = 1992 - tick * 88 / 120;
    const std::int32_t x0 = (5120 - core::consoleWord(X * e)) / 16;
    const std::int32_t x1 = (core::consoleWord((W - X) * e) + 5120) / 16;
    const std::int32_t y0 = (l - core::consoleWord(Y * e)) / 8;
    const std::int32_t y1 = (core::consoleWord((H - Y) * e) + l) / 8;
    const float X0 = std::clamp(static_cast<float>(x0), 0.0f, 640.0f);
    const float X1 = std::clamp(static_cast<float>(x1), 0.0f, 640.0f);
    const float Y0 = std::clamp(static_cast<float>(y0), kBandTop, kBandBottom);
    const float Y1 = std::clamp(static_cast<float>(y1), kBandTop, kBandBottom);
    const float a = std::min(static_cast<float>(c) / 128.0f, 1.0f);
    quads.push_back(plainQuad(0, kBandTop, 640, Y0 - kBandTop, 0, 0, 0, a, 1));
    quads.push_back(plainQuad(0, Y1, 640, kBandBottom - Y1, 0, 0, 0, a, 1));
    quads.push_back(plainQuad(0, Y0, X0, Y1 - Y0, 0, 0, 0, a, 1));
    quads.push_back(plainQuad(X1, Y0, 640 - X1, Y1 - Y0, 0, 0, 0, a, 1));
    const std::size_t sprite = quads.size();
    drawOpeningSprite(art, iris.sprite, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                      static_cast<float>(y1), c, quads);
    // drawOpeningSprite makes white quads and may add none, so the loop covers just what it added
    // and turns that black.
    for (std::size_t i = sprite; i < quads.size(); ++i)
        quads[i].colour[0] = quads[i].colour[1] = quads[i].colour[2] = 0;
    quads.erase(std::remove_if(quads.begin() + static_cast<std::ptrdiff_t>(first), quads.end(),
                               [](const HudQuad& q) { return !(q.w > 0.0f) || !(q.h > 0.0f); }),
                quads.end());
}

void openingPanels(const host::OpeningArt& art, const assets::OpeningSpriteTables& t, std::int32_t f,
                   std::vector<HudQuad>& quads) {
    if (f < 3720 || f > 5399) return;
    const std::int32_t b = f - 3720;
    if (b >= 1080) return;
    if (b >= 960) {
        openingIris(art, t, f - 4680, quads);
        return;
    }
    constexpr std::int32_t offsets[5] = {0, 240, 480, 480, 720};
    const float rate = t.writerConstants[3];
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::int32_t d = b - offsets[i];
        if (d < 0) break;
        std::int32_t a = d < 120 ? d * 128 / 120 : 128;
        // After 240 frames the first two panels dim evenly to 26 and 64; capping the share at 1
        // makes them stop there.
        if (i < 2 && d > 240) {
            const float target = i == 0 ? 26.0f : 64.0f;
            const float v = std::min(static_cast<float>(d - 240) * rate, 1.0f) * (target - static_cast<float>(a)) +
                            static_cast<float>(a);
            a = core::consoleWord(std::clamp(v, 0.0f, 255.0f));
        }
        // Fades from the level reached so far, so this has to follow the dimming above. The clamp
        // holds the result at 0 if the share passes 1.
        if (i < 4 && b > 720) {
            const float v = static_cast<float>(b - 720) * rate * (0.0f - static_cast<float>(a)) + static_cast<float>(a);
            a = core::consoleWord(std::clamp(v, 0.0f, 255.0f));
        }
        const assets::OpeningSpriteRow& panel = t.spriteRows[static_cast<std::size_t>(i + 2)];
        std::int32_t y = static_cast<std::int32_t>(panel.words[3]);
        // For their first 240 frames these two slide up, from 2032 / 8 = 254 towards 172 and from
        // 1600 / 8 = 200 towards 90.
        if (i < 2 && d < 240) y = i == 0 ? d * -656 / 240 + 2032 : d * -880 / 240 + 1600;
        drawSized(art, panel.sprite, static_cast<float>(static_cast<std::int32_t>(panel.words[2]) / 16),
                  static_cast<float>(y / 8), static_cast<float>(static_cast<std::int32_t>(panel.words[0]) / 16),
                  static_cast<float>(static_cast<std::int32_t>(panel.words[1]) / 8), a, quads);
    }
}

} // namespace

void drawOpeningSprite(const host::OpeningArt& art, const assets::OpeningSprite& sprite, float x0, float y0, float x1,
                       float y1, std::int32_t alpha, std::vector<HudQuad>& quads) {
    if (sprite.sheet >= assets::kOpeningSheets || alpha <= 0 || !(x0 < x1) || !(y0 < y1)) return;
    const host::OpeningPicture& p = art.pictures[sprite.sheet];
    if (p.reference == -1 || p.width == 0 || p.height == 0) return;
    // The whole sprite moves by one pixel before the clip, so its size and texture mapping stay
    // the same.
    x0 += 1.0f;
    y0 += 1.0f;
    x1 += 1.0f;
    y1 += 1.0f;
    const float cx0 = std::max(0.0f, x0), cx1 = std::min(640.0f, x1);
    const float cy0 = std::max(kBandTop, y0), cy1 = std::min(kBandBottom, y1);
    if (!(cx0 < cx1) || !(cy0 < cy1)) return;
    HudQuad q =
        plainQuad(cx0, cy0, cx1 - cx0, cy1 - cy0, 1, 1, 1, std::min(static_cast<float>(alpha) / 128.0f, 1.0f), 1);
    const float W = static_cast<float>(p.width), H = static_cast<float>(p.height);
    // Maps a clipped edge back to texels through the unclipped corners: for a sprite from -32 to
    // 96 with texels 0 to 256, the edge 0 lies 32 * 256 / 128 = 64 texels in, or 0.125 of a
    // picture 512 wide.
    const auto u = [&](float c) { return ((c - x0) * (sprite.uEnd - sprite.uStart) / (x1 - x0) + sprite.uStart) / W; };
    const auto v = [&](float c) { return ((c - y0) * (sprite.vEnd - sprite.vStart) / (y1 - y0) + sprite.vStart) / H; };
    q.uLeft = u(cx0);
    q.uRight = u(cx1);
    q.vTop = v(cy0);
    q.vBottom = v(cy1);
    q.picture = p.reference;
    quads.push_back(q);
}

void drawOpeningSpriteAt(const host::OpeningArt& art, const assets::OpeningSprite& sprite, std::uint32_t first,
                         std::uint32_t second, std::int32_t alpha, std::vector<HudQuad>& quads) {
    drawOpeningSprite(art, sprite, layerX(first), layerY(first), layerX(second), layerY(second), alpha, quads);
}

void renderOpening(const OpeningInput& input, const host::OpeningArt& art, OpeningBatches& out) {
    // Emptied before the end test, so a frame past the end gives no batches instead of the last
    // frame's.
    out.count = 0;
    const std::int32_t f = input.frame;
    if (f >= kEnd) return;

    std::vector<HudQuad>& cards = batchOf(out, opening_kind::cards);
    for (const OpeningCard& card : input.cards) drawCard(art, card, cards);
    closeBatch(out);

    batchOf(out, opening_kind::veil).push_back(plainQuad(0, 0, 640, 448, 0, 0, 0, 0.40625f, 1));

    const std::int32_t b = linesLevel(f);
    if (b > 0) {
        std::vector<HudQuad>& lines = batchOf(out, opening_kind::lines);
        for (std::int32_t i = 0; i < 64; ++i)
            lines.push_back(plainQuad(0, static_cast<float>(96 + 4 * i), 640, 2, 0.2392157f, 0.6627451f, 0.33333334f,
                                      static_cast<float>(b) / 128.0f, 1));
    }

    std::vector<HudQuad>& bars = batchOf(out, opening_kind::bars);
    bars.push_back(plainQuad(0, 0, 640, 96, 0, 0, 0, 1, 0));
    bars.push_back(plainQuad(0, 352, 640, 96, 0, 0, 0, 1, 0));

    if (art.sprites.has_value()) {
        const assets::OpeningSpriteTables& t = *art.sprites;
        drawPlate(art, t.titlePlate, plateLevel(f), batchOf(out, opening_kind::plate));
        closeBatch(out);
        openingPieces(art, t, f, batchOf(out, opening_kind::pieces));
        closeBatch(out);
        // One batch serves three stages whose frames do not overlap: the title ends at 3719, the
        // panels at 5399 and the closing line at 5819.
        std::vector<HudQuad>& title = batchOf(out, opening_kind::title);
        openingTitle(art, t, f, title);
        openingPanels(art, t, f, title);
        if (f >= 5400 && f < 5820) {
            const std::int32_t d = f - 5400;
            // Full up to d 300, then down over 120 frames: d 360 gives 64. The packed corners
            // below span (199, 205) to (455, 221).
            const std::int32_t alpha = d < 301 ? 128 : (420 - d) * 128 / 120;
            drawOpeningSpriteAt(art, t.closingLine, 0x7F687870u, 0x7FE88870u, alpha, title);
        }
        closeBatch(out);
    }

    if (input.overlay > 0)
        batchOf(out, opening_kind::overlay)
            .push_back(plainQuad(0, 96, 640, 256, 0.5019608f, 0.5019608f, 0.5019608f,
                                 std::min(static_cast<float>(input.overlay) / 128.0f, 1.0f), 2));

    if (input.cursorLevel > 0) {
        const float a = std::min(static_cast<float>(input.cursorLevel) / 128.0f, 1.0f);
        const float x = input.cursorX, y = static_cast<float>(input.cursorY);
        std::vector<HudQuad>& cursor = batchOf(out, opening_kind::cursor);
        const float dark = 0.1882353f, light = 0.8784314f;
        // The light quad comes second, one pixel up and left, which leaves the dark one showing
        // along the right and bottom edges.
        cursor.push_back(plainQuad(x, y, 8, 10, dark, dark, dark, a, 1));
        cursor.push_back(plainQuad(x - 1, y - 1, 8, 10, light, light, light, a, 1));
    }
}

} // namespace varnel::render::menu
