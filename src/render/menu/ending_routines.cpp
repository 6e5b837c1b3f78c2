/*
 * Replays seven drawing routines as quads pushed into a LayerPiece. endingRoutine picks the
 * routine from args[0] of the call record, sets the piece's value and hands over to one function,
 * which works out positions and levels from the call's time or level arguments alone, so nothing
 * is remembered between calls. Positions stay in wrapping integer sixteenths until endLayerX and
 * endLayerY turn them into layer units. Textured pieces go through endingCardQuad, which finds the
 * loaded card holding the wanted texels or counts a miss. The backdrop and the dividing lines are
 * also cut to the band by clipToBand.
 */
#include "render/menu/ending_routines.hpp"

#include "core/maths.hpp"
#include "render/menu/menu_art_set.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace varnel::render::menu {
namespace {

using ui::menu::kit::CallRecord;

// Values compared with args[0] of a call. isEndingRoutine and endingRoutine both list all seven,
// so a new one has to be added in both.
constexpr std::int32_t kEndFadeRoutine = 0x2432F0;
constexpr std::int32_t kEndTitleZoomRoutine = 0x2460D0;
constexpr std::int32_t kEndBackdropRoutine = 0x2465F8;
constexpr std::int32_t kEndRisingRoutine = 0x246660;
constexpr std::int32_t kEndBoxRoutine = 0x246A58;
constexpr std::int32_t kEndBandRoutine = 0x246C88;
constexpr std::int32_t kEndLinesRoutine = 0x2471D8;

// Layer y limits used by clipToBand, leaving 360 of the 448 lines.
constexpr float kEndBandTop = 44.0f;
constexpr float kEndBandBottom = 404.0f;
// Distances in sixteenths from the resting line at layer x 58, applied in full at weight 4096.
// There they give x -52, 12, 32, 218, 420, 554, 790 and 870, so three of the eight bars start off
// the 640 wide screen.
constexpr std::array<std::int32_t, 8> kEndBarOffsets = {-1760, -736, -416, 2560, 5792, 7936, 11712, 12992};

std::int32_t endWhole(float v) { return core::consoleWord(v); }
// Sixteenths to layer units with the screen's offset removed: 29952 / 16 - 1728 = 144.
float endLayerX(std::int32_t x) { return static_cast<float>(x) * 0.0625f - 1728.0f; }
// The vertical field has 224 lines and the layer 448, hence the doubling: 32576 / 16 - 1936 = 100,
// which becomes 200.
float endLayerY(std::int32_t y) { return (static_cast<float>(y) * 0.0625f - 1936.0f) * 2.0f; }
// Sums, differences and products go through unsigned so that they wrap at 32 bits; signed overflow
// would be undefined in C++.
std::int32_t endAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t endSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t endMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// a / b with the game's integers: a zero divisor or the one overflow give 0.
std::int32_t endQuotient(std::int32_t a, std::int32_t b) {
    // Both cases must be caught before the division, which is undefined for them.
    if (b == 0 || (b == -1 && a == std::numeric_limits<std::int32_t>::min())) return 0;
    return a / b;
}

// An untextured quad with one grey for red, green and blue, in layer units rather than sixteenths.
HudQuad endPlainQuad(float x, float y, float w, float h, std::uint8_t pipeline, float grey, float alpha) {
    HudQuad q = layerQuad(x, y, w, h, kNoPicture, pipeline, 0);
    q.colour[0] = q.colour[1] = q.colour[2] = grey;
    q.colour[3] = alpha;
    return q;
}

void addEndCard(LayerPiece& piece, const host::EndingSection& section, std::uint64_t texture, std::uint32_t a,
                std::uint32_t b, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, float grey,
                float alpha, std::uint64_t& misses) {
    // A card that is not found adds nothing to the piece and one to misses; the routine carries on
    // with its other quads. The quad is not cut to the band here.
    if (auto q = endingCardQuad(section, texture, a, b, x0, y0, x1, y1, grey, alpha, &misses))
        piece.quads.push_back(*q);
}

void addEndClipped(LayerPiece& piece, HudQuad q) {
    if (clipToBand(q)) piece.quads.push_back(q);
}

// The level in args[2] counts to 128 for full black: 64 gives alpha 0.5, anything above 128 is
// held at 1, and zero or less draws nothing. The quad covers all 448 lines, beyond the band.
void endFade(const CallRecord& call, LayerPiece& piece) {
    const std::int32_t level = call.args[2];
    if (level <= 0) return;
    piece.quads.push_back(
        endPlainQuad(0.0f, 0.0f, 640.0f, 448.0f, 1, 0.0f, std::min(static_cast<float>(level) / 128.0f, 1.0f)));
}

void endBackdrop(const host::EndingSection& section, LayerPiece& piece) {
    if (section.backdrop == kNoPicture) return;
    HudQuad q = layerQuad(0.0f, 0.0f, 640.0f, 448.0f, section.backdrop, 3, 0);
    // The picture is sampled from its left and top edges to just short of the right and bottom
    // ones. clipToBand then narrows the vertical range further, in proportion to the lines it
    // removes.
    q.uRight = 0.9748535f;
    q.vBottom = 0.9866536f;
    q.colour[0] = q.colour[1] = q.colour[2] = 0.0f;
    q.colour[3] = 1.0f;
    addEndClipped(piece, q);
}

// Draws two words of the layout. The second zooms in while t runs from 0 to 15 and then stands at
// full size; the first joins it from t 17 and pulses for as long as the calls go on.
void endTitleZoom(const CallRecord& call, const host::EndingSection& section, LayerPiece& piece,
                  std::uint64_t& misses) {
    const std::int32_t t = call.args[2];
    const assets::TitleCardWordRecord& first = section.layout.wordRecords[0];
    const assets::TitleCardWordRecord& second = section.layout.wordRecords[1];
    if (t >= 17) {
        // A triangle wave of period 56: k climbs to 28 and falls back, scaled so that 28 becomes
        // 128. At t 30, k is 14 and alpha 0.5; at t 44 alpha is 1; at t 72 it is 0 again.
        std::int32_t k = (t - 16) % 56;
        k = (k < 29 ? k : 56 - k) * 128;
        const float alpha = static_cast<float>(k / 28) / 128.0f;
        const auto w = static_cast<std::int32_t>(first.words[2]);
        const auto h = static_cast<std::int32_t>(first.words[3]);
        addEndCard(piece, section, first.word, first.words[0], first.words[1], 29952, 32576, endAdd(29952, w),
                   endAdd(32576, h), 1.0f, alpha, misses);
    }
    // Full size and full alpha are the defaults, and they hold from t 16 on.
    float c = 1.0f, b = 1.0f;
    std::int32_t alphaWord = 128;
    if (t <= 15) {
        const auto d = static_cast<float>(t);
        if (t <= 9) {
            // The width factor c shrinks from 5 at t 0 to 1.4 at t 9.
            c = 5.0f - 0.4f * d;
            b = 0.01f - 0.009000001f * d;
        } else if (t >= 12) {
            // Both factors settle from an overshoot: at t 12 the word is 0.8 wide and 1.2 high, at
            // t 15 it is 0.95 and 1.05, and the defaults take over at t 16.
            c = 0.8f + 0.049999997f * (d - 12.0f);
            b = 1.2f - 0.050000012f * (d - 12.0f);
        } else {
            // Covers t 10 and 11 only: c goes 1.0, 0.9 and b goes 0.1, 0.65, leading into 0.8 and
            // 1.2 at t 12.
            c = 1.0f - 0.1f * (d - 10.0f);
            b = 0.1f + 0.55f * (d - 10.0f);
        }
        // Alpha rises by 6 of 128 a step and reaches 90 at t 15, then jumps to 128 at t 16.
        alphaWord = endMul(6, t);
    }
    const auto wx = static_cast<float>(static_cast<std::int32_t>(second.words[2]));
    const auto wy = static_cast<float>(static_cast<std::int32_t>(second.words[3]));
    const auto ox = static_cast<float>(static_cast<std::int32_t>(second.words[4]));
    const auto oy = static_cast<float>(static_cast<std::int32_t>(second.words[5]));
    // Words 2 and 3 are the card's size, words 4 and 5 a point inside it. Each side of that point
    // is scaled separately, so the point stays at 32928, 32768, which is layer 330, 224, whatever
    // the factors are.
    const std::int32_t f = endWhole(ox * c), l = endWhole(oy * b), m = endWhole((wx - ox) * c),
                       o = endWhole((wy - oy) * b);
    addEndCard(piece, section, second.word, second.words[0], second.words[1], endSub(32928, f), endSub(32768, l),
               endAdd(32928, m), endAdd(32768, o), 1.0f, static_cast<float>(alphaWord) / 128.0f, misses);
}

// Moves and grows every half-word record with t, then adds a widening plain line. The motion is
// laid out over 540 steps, but t is not limited, so it continues at the same rate after that.
void endRisingSprites(const CallRecord& call, const host::EndingSection& section, LayerPiece& piece,
                      std::uint64_t& misses) {
    const std::int32_t t = call.args[2];
    // The scale is 0.6 at t 0 and reaches 1 at t 540.
    const float s = static_cast<float>(t) * 0.00074074074f + 0.6f;
    for (const assets::TitleCardHalfWordRecord& r : section.layout.halfWordRecords) {
        // The halves are signed 16-bit values and must be sign-extended, or a leftward or upward
        // travel would turn into a large positive one.
        const auto half = [&](std::size_t k) {
            return static_cast<std::int32_t>(static_cast<std::int16_t>(r.halves[k]));
        };
        const std::int32_t w = endWhole(static_cast<float>(half(4)) * s);
        const std::int32_t h = endWhole(static_cast<float>(half(5)) * s);
        // Halves 0 and 1 are the start, halves 2 and 3 the travel over 540 steps. The constants
        // 0x6C00 and 0x7900 are 1728 x 16 and 1936 x 16, the offsets that endLayerX and endLayerY
        // subtract again.
        const std::int32_t x = endAdd(endAdd(half(0), endQuotient(endMul(t, half(2)), 540)), 0x6C00);
        const std::int32_t y = endAdd(endAdd(half(1), endQuotient(endMul(t, half(3)), 540)), 0x7900);
        // y is the card's bottom edge, so a growing card extends upwards from it, and to the right
        // from x.
        addEndCard(piece, section, section.layout.textureWords[0], r.words[0], r.words[1], x, endSub(y, h),
                   endAdd(x, w), y, 1.0f, 1.0f, misses);
    }
    // e is half the line's width in sixteenths. At t 0 the line has no width at x 185; at t 540 it
    // is 672 wide from x -31, its centre having moved from 185 to 305.
    const std::int32_t e = endQuotient(endMul(t, 5376), 540);
    // Brightness rises from 64 to 128 over the first 360 steps and then holds, so the grey goes
    // from about 0.25 to 0.5.
    const float lit = 64.0f + static_cast<float>(std::min(t, 360)) * 0.0027777778f * 64.0f;
    const float grey = static_cast<float>(endWhole(std::min(lit, 255.0f))) / 255.0f;
    const float x = static_cast<float>(endAdd(endSub(endQuotient(endMul(t, 1920), 540), e), 30608)) * 0.0625f - 1728.0f;
    const float y = endLayerY(endSub(33080, endQuotient(endMul(t, 224), 540)));
    piece.quads.push_back(endPlainQuad(x, y, static_cast<float>(e) * 2.0f * 0.0625f, 2.0f, 2, grey, 1.0f));
}

// Draws one card twice, at the box's size and again drawn in from each edge, with the box
// interpolated between the start and end of a table row.
void endFramedBox(const CallRecord& call, const host::EndingSection& section, LayerPiece& piece,
                  std::uint64_t& misses) {
    const std::int32_t a = call.args[2], b = call.args[3];
    const auto c = static_cast<std::uint32_t>(call.args[4]);
    const std::uint32_t base = section.boxTableBase;
    // args[4] has to point at the start of one of sixteen 40-byte rows from boxTableBase. Testing
    // c < base first keeps the unsigned difference from wrapping. For example base + 80 selects
    // row 2, while base + 84 or base + 640 counts a miss and draws nothing.
    if (c < base || (c - base) % 40 != 0 || c - base >= 640) {
        ++misses;
        return;
    }
    const assets::TitleCardRow& row = section.layout.rows[(c - base) / 40];
    const auto value = [&](std::size_t k) { return static_cast<float>(static_cast<std::int16_t>(row.values[k])); };
    // Progress is a / b; a zero b is replaced by 1 to avoid the division by zero. Nothing limits
    // the ratio to 1.
    const float x = static_cast<float>(a) / static_cast<float>(b != 0 ? b : 1);
    // The row's values: x, y, half width and half height at the start, then their steps.
    const std::int32_t g = endWhole(value(4) * x + value(0));
    const std::int32_t l = endWhole(value(5) * x + value(1));
    const std::int32_t o = endWhole(value(6) * x + value(2));
    const std::int32_t u = endWhole(value(7) * x + value(3));
    const std::int32_t io = endWhole(static_cast<float>(o) * 0.1f), iu = endWhole(static_cast<float>(u) * 0.1f);
    // Adds 0x8000, which is layer 320 across and 224 down, so the row's centre values are measured
    // from the middle of the screen.
    const auto corner = [](std::int32_t centre, std::int32_t half, std::int32_t inset) {
        return endAdd(endAdd(endAdd(centre, half), inset), 0x8000);
    };
    addEndCard(piece, section, row.word, row.wordA, row.wordB, corner(g, endSub(0, o), 0), corner(l, endSub(0, u), 0),
               corner(g, o, 0), corner(l, u, 0), 0.328125f, 1.0f, misses);
    // The second card is inset by a tenth of each half size: a half width of 100 spans -90 to 90
    // instead of -100 to 100.
    addEndCard(piece, section, row.word, row.wordA, row.wordB, corner(g, endSub(0, o), io), corner(l, endSub(0, u), iu),
               corner(g, o, -io), corner(l, u, -iu), 0.328125f, 1.0f, misses);
}

// Shows a 7700-sixteenth window of a texture row that repeats every 8192, moving on with t. The
// time is in args[1] here, not in args[2].
void endScrollingBand(const CallRecord& call, const host::EndingSection& section, LayerPiece& piece,
                      std::uint64_t& misses) {
    const std::int32_t t = call.args[1];
    // Fades in over 120 steps: t 60 gives 64, alpha 0.5.
    const std::int32_t alphaWord = t >= 120 ? 128 : endQuotient(endMul(t, 128), 120);
    const float alpha = static_cast<float>(alphaWord) / 128.0f;
    const double scrolled = static_cast<double>(t) * 11.292238596491227;
    // The clamp comes before the cast because converting an out-of-range double to an integer is
    // undefined. The mask then wraps the scroll to 0..8191.
    const std::int32_t p = static_cast<std::int32_t>(std::clamp(scrolled, -2147483648.0, 2147483647.0)) & 0x1FFF;
    const std::uint64_t texture = section.layout.textureWords[1];
    // Packs u into the low bits and a fixed v above it, texel rows 16.5 to 32.5. u is at most
    // 8192, so it fits the 14 bits that endingCardQuad reads back.
    const auto strip = [&](std::int32_t u0, std::int32_t u1, std::int32_t xa, std::int32_t xb) {
        addEndCard(piece, section, texture, static_cast<std::uint32_t>(u0) | 0x1080000u,
                   static_cast<std::uint32_t>(u1) | 0x2080000u, xa, 32704, xb, 32832, 1.0f, alpha, misses);
    };
    // Past 492 the window runs over the texture's end at 8192 and needs two strips. They meet at a
    // screen x in proportion to the texels left: p 4342 leaves 3850 of 7700, so the split is
    // halfway, at 32768, and the second strip shows 0 to 3850.
    if (p > 492) {
        const std::int32_t split = 29248 + (8192 - p) * 7040 / 7700;
        strip(p, 8192, 29248, split);
        strip(0, p - 492, split, 36288);
    } else {
        strip(p, p + 7700, 29248, 36288);
    }
}

// The bars close in on x 58 during steps 0 to 59, one line stands there until step 11730, and from
// 11731 the bars spread out again while darkening.
void endDividingLines(const CallRecord& call, LayerPiece& piece) {
    const std::int32_t t = call.args[1];
    const auto bars = [&](const std::array<float, 8>& xs, int copies, std::uint8_t pipeline, float grey, float alpha) {
        for (const float x : xs) {
            // Skips bars entirely left or right of the 640 wide screen; one that is partly visible
            // is kept whole.
            if (x + 1.0f <= 0.0f || x >= 640.0f) continue;
            for (int k = 0; k < copies; ++k)
                addEndClipped(piece, endPlainQuad(x, 0.0f, 1.0f, 448.0f, pipeline, grey, alpha));
        }
    };
    if (t <= 59) {
        // The weight falls from 4096 at t 0 through 2048 at t 30 to 68 at t 59. The shift is made
        // on an unsigned value so that it wraps instead of overflowing.
        bars(barPositions(endQuotient(static_cast<std::int32_t>(static_cast<std::uint32_t>(endSub(60, t)) << 12), 60)),
             2, 3, 0.0f, 0.81009257f);
    } else if (t >= 11731) {
        const std::int32_t k = t - 11730;
        // The level drops from 128 to 0 in 60 steps and stays there; at k 30 it is 64, a grey of
        // about 0.25. The bars are still pushed once it reaches 0, with alpha 1.
        const float level = std::max(128.0f - static_cast<float>(k) * 0.016666668f * 128.0f, 0.0f);
        const float grey = static_cast<float>(endWhole(std::min(level, 255.0f))) / 255.0f;
        bars(barPositions(endQuotient(static_cast<std::int32_t>(static_cast<std::uint32_t>(k) << 12), 60)), 1, 2, grey,
             1.0f);
    } else {
        addEndClipped(piece, endPlainQuad(58.0f, 0.0f, 1.0f, 448.0f, 2, 1.0f, 1.0f));
    }
}

} // namespace

std::optional<HudQuad> endingCardQuad(const host::EndingSection& section, std::uint64_t texture, std::uint32_t a,
                                      std::uint32_t b, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                      std::int32_t y1, float grey, float alpha, std::uint64_t* misses) {
    // Each word holds u in bits 0 to 13 and v in bits 16 to 29, in sixteenths of a texel.
    const float u0 = static_cast<float>(a & 0x3FFFu) / 16.0f, v0 = static_cast<float>((a >> 16) & 0x3FFFu) / 16.0f;
    const float u1 = static_cast<float>(b & 0x3FFFu) / 16.0f, v1 = static_cast<float>((b >> 16) & 0x3FFFu) / 16.0f;
    // A card is matched on two fields of the texture word, bits 0 to 13 and bits 37 to 50; its
    // other bits are ignored.
    const auto base = static_cast<std::uint32_t>(texture & 0x3FFFu);
    const auto palette = static_cast<std::uint32_t>((texture >> 37) & 0x3FFFu);
    const host::EndingCard* found = nullptr;
    for (const host::EndingCard& card : section.cards) {
        if (card.textureBase != base || card.paletteBase != palette || card.picture == kNoPicture) continue;
        // The half texel of margin admits corners sampled at texel centres or just past an edge: a
        // card 512 wide from x 0 takes u from -0.5 to 512.5.
        const float left = static_cast<float>(card.x) - 0.5f, right = static_cast<float>(card.x + card.width) + 0.5f;
        const float top = static_cast<float>(card.y) - 0.5f, bottom = static_cast<float>(card.y + card.height) + 0.5f;
        const auto holds = [&](float u, float v) { return u >= left && u <= right && v >= top && v <= bottom; };
        if (!holds(u0, v0) || !holds(u1, v1)) continue;
        // The first match wins, so the order of section.cards matters where cards overlap.
        found = &card;
        break;
    }
    // A card with no width or height counts as a miss, because the texel coordinates are divided
    // by its size below.
    if (found == nullptr || found->width == 0 || found->height == 0) {
        if (misses != nullptr) ++*misses;
        return std::nullopt;
    }
    const float cx = static_cast<float>(found->x), cy = static_cast<float>(found->y);
    const float cw = static_cast<float>(found->width), ch = static_cast<float>(found->height);
    HudQuad q = layerQuad(endLayerX(x0), endLayerY(y0), static_cast<float>(endSub(x1, x0)) * 0.0625f,
                          static_cast<float>(endSub(y1, y0)) * 2.0f * 0.0625f, found->picture, 2, 0);
    // Texels become fractions of the card's own picture: u 24 on a card at x 16 and 32 wide gives
    // 0.25. Corners given in reverse order simply mirror the picture.
    q.uLeft = (u0 - cx) / cw;
    q.uRight = (u1 - cx) / cw;
    q.vTop = (v0 - cy) / ch;
    q.vBottom = (v1 - cy) / ch;
    q.colour[0] = q.colour[1] = q.colour[2] = grey;
    q.colour[3] = alpha;
    return q;
}

bool clipToBand(HudQuad& q) {
    // Negative sizes are turned positive first, swapping the texture edges as well so that the
    // picture stays mirrored. These changes remain in q even when the result is false.
    if (q.h < 0.0f) {
        q.y += q.h;
        q.h = -q.h;
        std::swap(q.vTop, q.vBottom);
    }
    if (q.w < 0.0f) {
        q.x += q.w;
        q.w = -q.w;
        std::swap(q.uLeft, q.uRight);
    }
    const float top = std::max(kEndBandTop, q.y);
    const float bottom = std::min(kEndBandBottom, q.y + q.h);
    if (bottom <= top || q.h <= 0.0f) return false;
    // The texture range is cut in the same proportion as the lines. A quad of y 0 and height 448
    // with v 0 to 1 becomes y 44, height 360, v about 0.098 to 0.902. Nothing is cut horizontally.
    const float v0 = q.vTop, dv = q.vBottom - q.vTop;
    q.vTop = v0 + dv * ((top - q.y) / q.h);
    q.vBottom = v0 + dv * ((bottom - q.y) / q.h);
    q.y = top;
    q.h = bottom - top;
    return true;
}

// 28576 is x 58 in sixteenths, so weight 0 puts all eight bars there. At 4096 the second offset,
// -736, moves its bar 46 to the left, to x 12.
std::array<float, 8> barPositions(std::int32_t s) {
    std::array<float, 8> xs{};
    for (std::size_t i = 0; i < xs.size(); ++i)
        xs[i] = static_cast<float>(endAdd(endQuotient(endMul(s, kEndBarOffsets[i]), 4096), 28576)) * 0.0625f - 1728.0f;
    return xs;
}

// Judges by the number alone. endingRoutine can still return false for a number accepted here
// while the section is not present.
bool isEndingRoutine(std::int32_t routine) {
    switch (routine) {
        case kEndFadeRoutine:
        case kEndTitleZoomRoutine:
        case kEndBackdropRoutine:
        case kEndRisingRoutine:
        case kEndBoxRoutine:
        case kEndBandRoutine:
        case kEndLinesRoutine:
            return true;
        default:
            return false;
    }
}

bool endingRoutine(const CallRecord& call, const host::EndingSection& section, LayerPiece& piece,
                   std::uint64_t& misses) {
    const std::int32_t routine = call.args[0];
    // The fade and the dividing lines use nothing from the section, so they are handled before the
    // test of section.present and work without it.
    if (routine == kEndFadeRoutine) {
        piece.value = 259;
        endFade(call, piece);
        return true;
    }
    if (routine == kEndLinesRoutine) {
        piece.value = 0xFFFFF0;
        endDividingLines(call, piece);
        return true;
    }
    // Returning here leaves the piece's value untouched. A true result means only that the routine
    // was run: it may have pushed no quads, as with a missing card.
    if (section.present == 0) return false;
    switch (routine) {
        case kEndTitleZoomRoutine:
            piece.value = 258;
            endTitleZoom(call, section, piece, misses);
            return true;
        case kEndBackdropRoutine:
            piece.value = 257;
            endBackdrop(section, piece);
            return true;
        case kEndRisingRoutine:
            piece.value = 258;
            endRisingSprites(call, section, piece, misses);
            return true;
        case kEndBoxRoutine:
            piece.value = 256;
            endFramedBox(call, section, piece, misses);
            return true;
        case kEndBandRoutine:
            piece.value = 256;
            endScrollingBand(call, section, piece, misses);
            return true;
        default:
            return false;
    }
}

} // namespace varnel::render::menu
