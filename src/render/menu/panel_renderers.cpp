/*
 * Carries out the drawing routines that menu call records name by number, adding quads and
 * triangles to one layer piece. panelRoutine checks the argument count, picks a helper by routine
 * number and passes its result to a PieceDraft, which takes the additions back when the helper
 * reports failure. A second group of functions sorts routine numbers and turns addresses and
 * arguments into picture entries, without drawing. The title and pause functions at the end do not
 * use a draft; the pause ones make their checks before they first write to the piece.
 */
#include "render/menu/panel_renderers.hpp"

#include "core/maths.hpp"
#include "render/menu/menu_art_set.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace varnel::render::menu {
namespace {

using ui::menu::kit::CallRecord;
using ui::menu::kit::CommandRecord;

constexpr std::int32_t kPictureBlockRoutine = 0x2583A0;
constexpr std::int32_t kBlockAddressRoutine = 0x21F980;
constexpr std::int32_t kPictureRequestRoutine = 0x258350;
// Places in hud.colours; the helpers that use them compare the table's size first and refuse to
// draw when it is too short.
constexpr std::size_t kTickerColour = 232;
constexpr std::size_t kDigitColour = 235;

// Sign-extends the low half: 0x0001FFFF gives -1.
std::int32_t low16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint32_t>(v) & 0xFFFFu); }
float asFloat(std::int32_t word) {
    float f = 0;
    std::memcpy(&f, &word, sizeof f);
    return f;
}
// Signed overflow is undefined, so the product is formed unsigned and wraps at 32 bits; wrapAdd
// does the same for sums.
std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
// Converts towards zero but saturates at the ends of the range and turns NaN into 0. The tests
// come first because casting a value out of range is undefined; 2147483648 is the first float
// above the largest integer.
std::int32_t truncated(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return 0x7FFFFFFF;
    if (v <= -2147483648.0f) return static_cast<std::int32_t>(0x80000000u);
    return static_cast<std::int32_t>(v);
}

// A panel quad: whole texture, no picture, pipeline byte 1, second byte 0.
HudQuad panelQuad(float x, float y, float w, float h, const float colour[4]) {
    HudQuad q = layerQuad(x, y, w, h, kNoPicture, 1, 0);
    std::copy(colour, colour + 4, q.colour);
    return q;
}

HudTriangle panelTriangle(const float p[6], const float* c0, const float* c1, const float* c2) {
    HudTriangle t = kBlankTriangle;
    t.blend = 1;
    std::copy(p, p + 6, t.positions);
    std::copy(c0, c0 + 4, t.colours);
    std::copy(c1, c1 + 4, t.colours + 4);
    std::copy(c2, c2 + 4, t.colours + 8);
    return t;
}

// Draws the source rectangle sx, sy, sw, sh of the sprite, in texels, over the rectangle x, y, w,
// h. On false nothing has been added to the piece.
bool drawHudSpriteRect(LayerPiece& piece, const host::HudSprite& s, std::uint32_t k, std::int32_t x, std::int32_t y,
                       std::int32_t w, std::int32_t h, std::int32_t sx, std::int32_t sy, std::int32_t sw,
                       std::int32_t sh, std::uint32_t colour) {
    // k is tested before it indexes the nine pictures, and the sums are made in 64 bits so that a
    // large source position cannot wrap and pass the test.
    if (k >= 9 || s.pictures[k] == -1 || s.width <= 0 || s.height < 1 || sx < 0 || sy < 0 ||
        std::int64_t{sx} + sw > s.width || std::int64_t{sy} + sh > s.height || w <= 0 || h <= 0)
        return false;
    const float width = static_cast<float>(s.width), height = static_cast<float>(s.height);
    HudQuad q = layerQuad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h),
                          s.pictures[k], 1, 1);
    q.uLeft = static_cast<float>(sx) / width;
    q.vTop = static_cast<float>(sy) / height;
    q.uRight = static_cast<float>(sx + sw) / width;
    q.vBottom = static_cast<float>(sy + sh) / height;
    consoleColour(colour, q.colour);
    piece.quads.push_back(q);
    return true;
}

// Shifts the sprite's own position by the signed 16-bit offsets in args 2 and 3, plus one pixel
// each way. It draws the whole sprite, so a call with a non-zero low half in args 4 or 5 is
// refused.
bool drawHudSprite(LayerPiece& piece, const CallRecord& call, const host::HudSprite& s, std::uint32_t k) {
    if (low16(call.args[4]) != 0 || low16(call.args[5]) != 0) return false;
    piece.value = 0xFFFFFF;
    return drawHudSpriteRect(piece, s, k, low16(call.args[2]) + s.x + 1, s.y + low16(call.args[3]) + 1, s.width,
                             s.height, 0, 0, s.width, s.height, static_cast<std::uint32_t>(call.args[6]));
}

bool drawPanelSprite(LayerPiece& piece, const CallRecord& call, const host::HudSpriteSection& hud, std::uint32_t k) {
    // A non-zero args[16] counts from one: 1 picks references[0]. A negative value becomes a huge
    // unsigned number and fails the size test.
    if (const std::int32_t i = call.args[16]; i != 0) {
        const host::HudSprite& p = hud.pauseSprite;
        const std::uint32_t at = static_cast<std::uint32_t>(i) - 1;
        if (at >= hud.references.size() || hud.references[at] == -1 || p.width <= 0 || p.height <= 0 ||
            call.args[4] != 0 || call.args[5] != 0)
            return false;
        HudQuad q = layerQuad(static_cast<float>(low16(call.args[2]) + p.x + 1),
                              static_cast<float>(p.y + low16(call.args[3]) + 1), static_cast<float>(p.width),
                              static_cast<float>(p.height), hud.references[at], 1, 1);
        consoleColour(static_cast<std::uint32_t>(call.args[6]), q.colour);
        piece.quads.push_back(q);
        return true;
    }
    // Entries marked 0x4000 belong to the music rows, the mark that pictureRequestOf sets. With a
    // request base of 10, 0x400B gives q 1 and so files[1]; a number under the base wraps to a
    // large unsigned value and is refused by q > 2.
    if ((k & 0xF000u) == 0x4000u) {
        const auto row = std::find_if(hud.musicRows.begin(), hud.musicRows.end(),
                                      [&](const host::MusicRow& r) { return r.box == call.args[1]; });
        if (row == hud.musicRows.end()) return false;
        const std::uint32_t q = (k & 0x0FFFu) - hud.musicRequestBase;
        if (q > 2) return false;
        // The row is copied into a sprite with its picture at place 0, so that it can take the
        // same path as the box rows.
        host::HudSprite s;
        s.x = row->x;
        s.y = row->y;
        s.width = row->width;
        s.height = row->height;
        s.pictures[0] = row->files[q];
        return drawHudSprite(piece, call, s, 0);
    }
    const auto row = std::find_if(hud.boxRows.begin(), hud.boxRows.end(),
                                  [&](const host::BoxRow& r) { return r.box == call.args[1]; });
    if (row == hud.boxRows.end()) return false;
    return drawHudSprite(piece, call, row->sprite, k);
}

// Point i of the ellipse of radii (a, b) about (cx, cy).
std::array<float, 2> ellipsePoint(std::int32_t i, std::int32_t a, std::int32_t b, std::int32_t cx, std::int32_t cy) {
    // One step is a 24th of a full turn. Taking i modulo 24 makes point 24 the same as point 0, so
    // the ring closes exactly, and cutting to whole pixels gives neighbouring shapes identical
    // corners.
    const float t = static_cast<float>(i % 24) * 0.2617994f;
    return {static_cast<float>(truncated(core::cosf(t) * static_cast<float>(a)) + cx),
            static_cast<float>(truncated(core::sinf(t) * static_cast<float>(b)) + cy)};
}

// Joins two ellipses with 24 strips of two black triangles, blending from alphaA on the first
// ellipse to alphaB on the second.
void ellipseRing(LayerPiece& piece, std::int32_t cx, std::int32_t cy, std::int32_t ax, std::int32_t ay,
                 std::int32_t alphaA, std::int32_t bx, std::int32_t by, std::int32_t alphaB) {
    const float a[4] = {0, 0, 0, std::min(static_cast<float>(alphaA) / 128.0f, 1.0f)};
    const float b[4] = {0, 0, 0, std::min(static_cast<float>(alphaB) / 128.0f, 1.0f)};
    for (std::int32_t i = 0; i < 24; ++i) {
        const auto p0 = ellipsePoint(i, ax, ay, cx, cy), p1 = ellipsePoint(i + 1, ax, ay, cx, cy);
        const auto q0 = ellipsePoint(i, bx, by, cx, cy), q1 = ellipsePoint(i + 1, bx, by, cx, cy);
        const float t1[6] = {p0[0], p0[1], q0[0], q0[1], p1[0], p1[1]};
        piece.triangles.push_back(panelTriangle(t1, a, b, a));
        const float t2[6] = {q0[0], q0[1], p1[0], p1[1], q1[0], q1[1]};
        piece.triangles.push_back(panelTriangle(t2, b, a, b));
    }
}

// Darkens the screen around an ellipse in three zones that share their edges: solid black from
// radii 640 by 448 in to rx, ry, a ramp from 128 to 40 down to three fifths of those radii, and an
// even middle at 0.3125, which is 40 / 128. With rx 200 the ramp ends at 120.
bool spotlight(LayerPiece& piece, const CallRecord& call) {
    const std::int32_t rx = call.args[1], ry = call.args[2], cx = call.args[3], cy = call.args[4];
    const std::int32_t ix = wrapMul(rx, 3) / 5, iy = wrapMul(ry, 3) / 5;
    ellipseRing(piece, cx, cy, 640, 448, 128, rx, ry, 128);
    ellipseRing(piece, cx, cy, rx, ry, 128, ix, iy, 40);
    const float dim[4] = {0, 0, 0, 0.3125f};
    const float centre[2] = {static_cast<float>(cx), static_cast<float>(cy)};
    for (std::int32_t i = 0; i < 24; ++i) {
        const auto p0 = ellipsePoint(i, ix, iy, cx, cy), p1 = ellipsePoint(i + 1, ix, iy, cx, cy);
        const float t[6] = {centre[0], centre[1], p0[0], p0[1], p1[0], p1[1]};
        piece.triangles.push_back(panelTriangle(t, dim, dim, dim));
    }
    // The side quads carry the black on from x -1280 to 0 and from 640 to 1920, beyond the
    // 640-wide screen.
    const float black[4] = {0, 0, 0, 1};
    piece.quads.push_back(panelQuad(-1280, 0, 1280, 448, black));
    piece.quads.push_back(panelQuad(640, 0, 1280, 448, black));
    return true;
}

// The ticker's cell of a character, or -1.
std::int32_t tickerCell(std::uint8_t ch) {
    if (ch == ' ') return 0;
    if (ch == ',') return 64;
    if (ch == '.') return 63;
    // Digits take cells 1 to 10, since '0' is code 48, and capitals 11 to 36, since 'A' is 65.
    if (ch >= '0' && ch <= '9') return ch - 47;
    if (ch >= 'A' && ch <= 'Z') return ch - 54;
    if (ch == '[') return 65;
    if (ch == ']') return 66;
    // Lower case follows the capitals: 'a' is 97 and gives 37, 'z' gives 62. Codes under 60 that
    // reach this line come out negative, and tickerText then fails.
    return ch - 60;
}

// Sets the text from the x in args[2] and shows the part that falls in the window from 124 to 516.
// Characters left of the window are not drawn but still move x on, so a text can scroll in from
// either side.
bool tickerText(LayerPiece& piece, const CallRecord& call, const host::HudSpriteSection& hud, std::uint32_t k,
                std::string_view text) {
    if (hud.colours.size() <= kTickerColour || text.empty()) return false;
    const auto colour = static_cast<std::uint32_t>(hud.colours[kTickerColour]);
    std::int64_t x = call.args[2];
    for (const char ch : text) {
        const std::int32_t c = tickerCell(static_cast<std::uint8_t>(ch));
        if (c < 0 || static_cast<std::size_t>(c) >= hud.charWidths.size()) return false;
        // Nothing further can show once x is past the right edge, so the text counts as drawn.
        if (x > 516) return true;
        const std::int64_t width = hud.charWidths[static_cast<std::size_t>(c)];
        if (x + width > 123) {
            // d and e are the first and end columns of the 20-pixel cell that lie in the window.
            // At x 118, d is 6 and 14 columns are drawn from 124; at x 500, e is 16. Cells stand
            // 12 to a row, so cell 15 is read from column 60 and row 28.
            const std::int64_t d = x < 124 ? 124 - x : 0;
            const std::int64_t e = x + 20 < 517 ? 20 : 516 - x;
            if (d < e &&
                !drawHudSpriteRect(piece, hud.lone, k, static_cast<std::int32_t>(x + d), 179,
                                   static_cast<std::int32_t>(e - d), 28, static_cast<std::int32_t>(20 * (c % 12) + d),
                                   28 * (c / 12), static_cast<std::int32_t>(e - d), 28, colour))
                return false;
        }
        // The step is the character's own width plus 3, not the 20 pixels of its cell.
        x += width + 3;
    }
    return true;
}

bool twoDigits(LayerPiece& piece, const CallRecord& call, const host::HudSpriteSection& hud, std::uint32_t k) {
    const std::int32_t n = call.args[1];
    // Zero or less shows nothing but still counts as drawn, so the draft is kept.
    if (n <= 0) return true;
    if (hud.colours.size() <= kDigitColour) return false;
    const auto colour = static_cast<std::uint32_t>(hud.colours[kDigitColour]);
    // A number under 10 keeps its leading zero: 7 gives 0 and 7. For 42 the digits are read from x
    // 80 and 40 of the sheet and drawn at 154 and 174.
    const std::int32_t digits[2] = {n / 10, n % 10};
    for (std::int32_t i = 0; i < 2; ++i)
        if (!drawHudSpriteRect(piece, hud.lone, k, 154 + 20 * i, 224, 20, 16, wrapMul(20, digits[i]), 197, 20, 16,
                               colour))
            return false;
    return true;
}

// Draws the part of a ring that is left after args[1] degrees have gone, one two-triangle segment
// to a degree. The inner radius is args[2] and the thickness args[3]. It needs a table of exactly
// 360 entries, one for each degree.
bool timerRing(LayerPiece& piece, const CallRecord& call, const host::HudSpriteSection& hud) {
    if (hud.sines.size() != 360 || hud.colours.size() <= kDigitColour) return false;
    const auto word = static_cast<std::uint32_t>(hud.colours[kDigitColour]);
    const std::int32_t c = call.args[1];
    const std::int32_t r = call.args[2];
    const std::int32_t R = wrapAdd(r, call.args[3]);
    const float rgb[3] = {static_cast<float>(word & 0xFFu) / 255.0f, static_cast<float>(word >> 8 & 0xFFu) / 255.0f,
                          static_cast<float>(word >> 16 & 0xFFu) / 255.0f};
    // The double remainder brings any degree into 0..359, so 630 reads entry 270 and -1 would read
    // 359.
    const auto S = [&](std::int64_t m) {
        return std::int32_t{hud.sines[static_cast<std::size_t>((m % 360 + 360) % 360)]};
    };
    const auto C = [&](std::int64_t m) { return S(m - 90); };
    // The shift by 12 takes the table's scale of 4096 back out, and the centre is (319, 223).
    const auto point = [&](std::int32_t radius, std::int64_t m) {
        return std::array<float, 2>{static_cast<float>((wrapMul(radius, C(m)) >> 12) + 319),
                                    static_cast<float>((wrapMul(radius, S(m)) >> 12) + 223)};
    };
    // Alpha is full while n is 384 or more. As n drops by 2 a degree, the last 192 degrees fade;
    // with c at 300, n starts at 120 and alpha at 40 / 128.
    const auto alpha = [](std::int64_t n) { return static_cast<float>(std::min<std::int64_t>(n / 3, 128)) / 128.0f; };
    std::int64_t n = 720 - 2 * std::int64_t{c};
    // 630 is 270 degrees plus a full turn. With sines in the table that is the top of the ring,
    // and counting j down runs clockwise from there.
    std::int64_t j = 630;
    // A negative count is held at 0, so the ring never passes one full turn; at 360 or more no
    // segment is drawn and the call still succeeds.
    const std::int64_t segments = 360 - std::max<std::int64_t>(c, 0);
    for (std::int64_t i = 0; i < segments; ++i) {
        const float a1 = alpha(n);
        n -= 2;
        const float a2 = alpha(n);
        const float c1[4] = {rgb[0], rgb[1], rgb[2], a1};
        const float c2[4] = {rgb[0], rgb[1], rgb[2], a2};
        const auto ij = point(r, j), oj = point(R, j), ik = point(r, j - 1), ok = point(R, j - 1);
        const float t1[6] = {ij[0], ij[1], oj[0], oj[1], ik[0], ik[1]};
        piece.triangles.push_back(panelTriangle(t1, c1, c1, c2));
        const float t2[6] = {oj[0], oj[1], ok[0], ok[1], ik[0], ik[1]};
        piece.triangles.push_back(panelTriangle(t2, c1, c2, c2));
        j -= 1;
    }
    return true;
}

// Draws a thin line from (a, b) to (c, d) as two triangles, blending from c0 at the first end to
// c1 at the second. Level lines are two pixels high, downwards from b; others are one pixel wide.
void softSegment(LayerPiece& piece, std::int32_t a, std::int32_t b, const float* c0, std::int32_t c, std::int32_t d,
                 const float* c1) {
    const float fa = static_cast<float>(a), fb = static_cast<float>(b), fc = static_cast<float>(c),
                fd = static_cast<float>(d);
    if (b == d) {
        const float t1[6] = {fa, fb, fc, fb, fa, fb + 2.0f};
        piece.triangles.push_back(panelTriangle(t1, c0, c1, c0));
        const float t2[6] = {fc, fb, fc, fb + 2.0f, fa, fb + 2.0f};
        piece.triangles.push_back(panelTriangle(t2, c1, c1, c0));
        return;
    }
    const float dy = static_cast<float>(std::int64_t{d} - b), dx = static_cast<float>(std::int64_t{c} - a);
    const float yy = dy * dy, xx = dx * dx;
    const float length = std::sqrt(yy + xx);
    if (length == 0.0f) return;
    const float h = -dy / length * 0.5f;
    const float m = dx / length * 0.5f;
    const float t1[6] = {fa + h, fb + m, fa - h, fb - m, fc + h, fd + m};
    piece.triangles.push_back(panelTriangle(t1, c0, c0, c1));
    const float t2[6] = {fa - h, fb - m, fc - h, fd - m, fc + h, fd + m};
    piece.triangles.push_back(panelTriangle(t2, c0, c1, c1));
}

// Moves a bright point from the first end to the second and back, over 128 steps of the counter in
// args[5]. The line is clear at both ends and full in colour at the point.
bool movingHighlight(LayerPiece& piece, const CallRecord& call) {
    const std::int32_t C = call.args[5] % 128;
    const std::int32_t D = C % 64;
    const std::int32_t I = C >= 64 ? 64 - D : D;
    const std::int32_t J = C >= 64 ? D : 64 - D;
    const std::int32_t K = wrapAdd(wrapMul(call.args[3], I), wrapMul(call.args[1], J)) / 64;
    const std::int32_t L = wrapAdd(wrapMul(call.args[4], I), wrapMul(call.args[2], J)) / 64;
    const auto word = static_cast<std::uint32_t>(call.args[6]);
    const float rgb[3] = {static_cast<float>(word & 0xFFu) / 255.0f, static_cast<float>(word >> 8 & 0xFFu) / 255.0f,
                          static_cast<float>(word >> 16 & 0xFFu) / 255.0f};
    const float clear[4] = {rgb[0], rgb[1], rgb[2], 0.0f};
    const float full[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
    softSegment(piece, call.args[1], call.args[2], clear, K, L, full);
    softSegment(piece, K, L, full, call.args[3], call.args[4], clear);
    return !piece.triangles.empty();
}

bool panelArrow(LayerPiece& piece, const CallRecord& call) {
    const std::int32_t x = call.args[1], y = call.args[2], s = call.args[3], direction = call.args[4];
    if (s <= 0 || direction < 0 || direction > 3) return false;
    const std::array<std::int32_t, 6> corners = arrowCorners(x, y, s, direction);
    float p[6];
    for (std::size_t k = 0; k < 6; ++k) p[k] = static_cast<float>(corners[k]);
    float colour[4];
    byteColour(static_cast<std::uint32_t>(call.args[5]), colour);
    piece.triangles.push_back(panelTriangle(p, colour, colour, colour));
    // The same triangle goes in twice, so its colour is laid down twice and a call adds two
    // triangles.
    piece.triangles.push_back(piece.triangles.back());
    return true;
}

// Fades across the full width from black at a to clear at b. b may lie above a, which turns the
// fade upwards.
void gradientBand(LayerPiece& piece, float a, float b) {
    const float on[4] = {0, 0, 0, 1}, off[4] = {0, 0, 0, 0};
    const float t1[6] = {0, a, 640, a, 0, b};
    piece.triangles.push_back(panelTriangle(t1, on, on, off));
    const float t2[6] = {640, a, 640, b, 0, b};
    piece.triangles.push_back(panelTriangle(t2, on, off, off));
}

// What a renderer adds to a piece, taken back again unless it is kept.
class PieceDraft {
public:
    // Notes the lengths and settings on entry. Undoing cuts the lists back to those lengths, so a
    // helper may append to the piece but must not change or remove what was there before.
    explicit PieceDraft(LayerPiece& piece)
        : piece_(piece), quads_(piece.quads.size()), triangles_(piece.triangles.size()), value_(piece.value),
          mode_(piece.mode), barrier_(piece.barrier) {}
    PieceDraft(const PieceDraft&) = delete;
    PieceDraft& operator=(const PieceDraft&) = delete;
    ~PieceDraft() {
        if (kept_) return;
        piece_.quads.resize(quads_);
        piece_.triangles.resize(triangles_);
        piece_.value = value_;
        piece_.mode = mode_;
        piece_.barrier = barrier_;
    }
    // Hands the result back so that it can be returned directly. Leaving the scope without a true
    // result here makes the destructor undo the additions.
    bool keep(bool drawn) {
        kept_ = drawn;
        return drawn;
    }

private:
    LayerPiece& piece_;
    std::size_t quads_, triangles_;
    std::uint32_t value_;
    std::uint8_t mode_, barrier_;
    bool kept_ = false;
};

} // namespace

// The panels list holds the same twelve routines as the switch in panelRoutine and the two have to
// stay in step: a number added here alone would get class 0 and then draw nothing. A number found
// in no list gets 5.
int gameRoutineClass(std::int32_t routine) {
    static constexpr std::int32_t panels[] = {0x21E968, 0x252CC0, 0x259D98, 0x25A110, 0x25B028, 0x25B2F8,
                                              0x25B588, 0x25B730, 0x25B868, 0x25B960, 0x25FFF0, 0x2A5450};
    static constexpr std::int32_t silent[] = {0x2993E0, 0x2993C8, 0x29A370, 0x2A5E20, 0x2A5E90, 0x2A5FB8,
                                              0x2A5F90, 0x211AA0, 0x2B6678, 0x2B6720, 0x2B69E8, 0x2B6AA0,
                                              0x2B6AC0, 0x2C2B58, 0x2C2FF8, 0x28B990, 0x251240, 0x25C7E8};
    if (std::find(std::begin(panels), std::end(panels), routine) != std::end(panels)) return 0;
    if (routine == 0x258CD8) return 1;
    if (routine == kBlockAddressRoutine || routine == kPictureRequestRoutine || routine == kPictureBlockRoutine)
        return 2;
    if (routine == 0x2581B8 || routine == 0x258220 || routine == 0x258298) return 3;
    if (std::find(std::begin(silent), std::end(silent), routine) != std::end(silent)) return 4;
    return 5;
}

// Goes with the minimum counts in panelRoutine, where a routine added here without its own count
// would need 6 arguments.
bool needsArgCount(std::int32_t routine) {
    return routine == 0x252CC0 || routine == 0x259D98 || routine == 0x25A110 || routine == 0x25B730;
}

bool isBlockPictureCall(const CallRecord& call) {
    return call.kind == ui::menu::kit::kinds::gameCall && call.args[0] == kPictureBlockRoutine;
}

std::int32_t pictureBlockOf(const CallRecord& call) {
    // With fewer than two integer arguments the block is read from args[16] instead. The unsigned
    // compare turns down negative numbers too, leaving 0 to 8.
    const std::int32_t b = call.intArgCount < 2 ? call.args[16] : call.args[1];
    return static_cast<std::uint32_t>(b) < 9 ? b : -1;
}

// Turns a block address into an entry whose high bits tell its kind. The first range holds eight
// words, so 0x1E30AF0 gives 2; an address between words, or one not known here, gives -1.
std::int32_t blockListEntry(std::uint32_t address, std::int32_t frame) {
    if (address >= 0x1E30AE8u && address < 0x1E30AE8u + 32 && (address - 0x1E30AE8u) % 4 == 0)
        return static_cast<std::int32_t>((address - 0x1E30AE8u) / 4);
    if (address == 0x1E30674u) return 8;
    if (address == 0xFFFFA998u) return 0x3000;
    // This address also lies inside the range below, so it has to be tested first. Frame 5 gives
    // 0x1004, while frame 0 falls through and gives 0x2003.
    if (address == 0x1E307A4u && frame != 0) return wrapAdd(frame, -1) | 0x1000;
    if (address >= 0x1E30798u && address < 0x1E30798u + 96 && (address - 0x1E30798u) % 4 == 0)
        return 0x2000 | static_cast<std::int32_t>((address - 0x1E30798u) / 4);
    return -1;
}

// Returns the tip first, then the two ends of a base centred on (x, y). Directions 0 and 1 point
// up and down with a tip 5/6 of the size away, 2 and 3 left and right with the full size. Size 12
// pointing up has its tip at y - 10 and its base from x - 6 to x + 6.
std::array<std::int32_t, 6> arrowCorners(std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t direction) {
    std::int32_t e = 0;
    switch (direction) {
        case 0:
            e = wrapMul(size, -5) / 6;
            break;
        case 1:
            e = wrapMul(size, 5) / 6;
            break;
        case 2:
            e = -size;
            break;
        default:
            e = size;
            break;
    }
    const std::int32_t h = size / 2;
    if (direction <= 1) return {x, wrapAdd(y, e), wrapAdd(x, -h), y, wrapAdd(x, h), y};
    return {wrapAdd(x, e), y, x, wrapAdd(y, -h), x, wrapAdd(y, h)};
}

// Bits 12 to 15 of the request must be clear, because that is where the mark 0x4000 goes: request
// 0x12 becomes 0x4012.
std::optional<std::int32_t> pictureRequestOf(const CallRecord& call) {
    if (call.kind != ui::menu::kit::kinds::gameCall || call.args[0] != kPictureRequestRoutine ||
        (static_cast<std::uint32_t>(call.args[16]) & 0xF000u) != 0)
        return std::nullopt;
    return 0x4000 | call.args[16];
}

bool panelRoutine(const CallRecord& call, const host::MenuArt& art, std::uint32_t block, std::string_view text,
                  LayerPiece& piece) {
    const std::int32_t routine = call.args[0];
    if (needsArgCount(routine)) {
        // Each minimum is one more than the highest argument the routine reads, args[16] apart,
        // since args[0] counts as well: the spotlight reads up to args[4] and needs 5.
        const std::uint8_t least = routine == 0x252CC0 ? 7 : routine == 0x259D98 ? 3 : routine == 0x25A110 ? 5 : 6;
        if (call.intArgCount < least) return false;
    }
    const host::HudSpriteSection& hud = art.hud;
    PieceDraft draft(piece);
    LayerPiece& out = piece;
    out.value = 0xFFFFFF;
    bool drawn = false;
    switch (routine) {
        case 0x21E968: {
            // With a level of 0 or less no quad is added, but the piece still gets its value and
            // barrier and is kept.
            if (call.args[4] > 0) {
                const float colour[4] = {static_cast<float>(call.args[1] & 0xFF) / 255.0f,
                                         static_cast<float>(call.args[2] & 0xFF) / 255.0f,
                                         static_cast<float>(call.args[3] & 0xFF) / 255.0f,
                                         std::min(static_cast<float>(call.args[4] & 0xFF) / 128.0f, 1.0f)};
                out.quads.push_back(panelQuad(0, 0, 640, 448, colour));
            }
            out.value = 1;
            out.barrier = 1;
            drawn = true;
            break;
        }
        case 0x252CC0:
            drawn = drawPanelSprite(out, call, hud, block);
            out.value = 0xFFFFFF;
            break;
        case 0x259D98: {
            float colour[4];
            byteColour(static_cast<std::uint32_t>(call.args[1]), colour);
            // Reaches well past the 640 by 448 screen on all sides; args[2] chooses between blend
            // 0 and 1.
            HudQuad q = panelQuad(-1280, -20, 3200, 488, colour);
            q.blend = call.args[2] != 0 ? 1 : 0;
            out.quads.push_back(q);
            out.value = 1;
            out.mode = kSpanCentre;
            out.barrier = 1;
            drawn = true;
            break;
        }
        case 0x25A110:
            drawn = spotlight(out, call);
            out.mode = kSpanCentre;
            break;
        case 0x25B028: {
            const auto i = static_cast<std::uint32_t>(call.args[1]);
            if (i >= hud.hudSprites.size()) break;
            const host::HudSprite& s = hud.hudSprites[i];
            const float scale = asFloat(call.args[8]);
            const std::int32_t w = truncated(static_cast<float>(s.width) * scale);
            const std::int32_t h = truncated(static_cast<float>(s.height) * scale);
            // Half the size lost to scaling is added to the position, so the sprite scales about
            // its centre: width 100 at scale 0.5 is drawn 50 wide and moved 25 to the right.
            drawn = drawHudSpriteRect(out, s, block, (s.width - w) / 2 + s.x - 1, s.y + (s.height - h) / 2 - 1, w, h, 0,
                                      0, s.width, s.height, static_cast<std::uint32_t>(call.args[2]));
            out.value = 0xFFFFFC;
            break;
        }
        case 0x25B2F8:
            drawn = tickerText(out, call, hud, block, text);
            out.value = 0xFFFFFC;
            break;
        case 0x25B588:
            drawn = twoDigits(out, call, hud, block);
            break;
        case 0x25B730: {
            float colour[4];
            byteColour(static_cast<std::uint32_t>(call.args[3]), colour);
            // More quads than a layer holds cannot be drawn anyway.
            const std::int32_t n = std::min<std::int32_t>(call.args[1], static_cast<std::int32_t>(kLayerQuads));
            // Squares of 14 pixels stand 18 apart, and args[2] counts rows: square 2 of row 1 lies
            // 36 right and 18 down. A count of 0 or less adds none and still succeeds.
            for (std::int32_t i = 0; i < n; ++i)
                out.quads.push_back(panelQuad(static_cast<float>(call.args[4] + 18 * i),
                                              static_cast<float>(call.args[5] + 18 * std::int64_t{call.args[2]}), 14,
                                              14, colour));
            drawn = true;
            break;
        }
        case 0x25B868: {
            const auto i = static_cast<std::uint32_t>(call.args[1]);
            if (i >= hud.hudSprites.size()) break;
            const host::HudSprite& s = hud.hudSprites[i];
            drawn = drawHudSpriteRect(out, s, block, low16(call.args[2]), low16(call.args[3]), s.width, s.height, 0, 0,
                                      s.width, s.height, static_cast<std::uint32_t>(call.args[4]));
            break;
        }
        case 0x25B960:
            drawn = movingHighlight(out, call);
            break;
        case 0x25FFF0:
            drawn = timerRing(out, call, hud);
            break;
        case 0x2A5450:
            drawn = panelArrow(out, call);
            break;
        default:
            break;
    }
    return draft.keep(drawn);
}

// Centres the scaled title on (320, 224). Nothing is returned for a level whose low byte is 0, an
// index past the three titles, an empty size or a title whose picture is all ones.
std::optional<HudQuad> endingTitleQuad(std::uint32_t index, std::uint32_t level, std::uint32_t width,
                                       std::uint32_t height, float scale,
                                       const std::array<host::EndingTitle, 3>& titles) {
    if ((level & 0xFFu) == 0 || index >= 3 || width == 0 || height == 0) return std::nullopt;
    const host::EndingTitle& title = titles[index];
    if (title.picture == 0xFFFFFFFFu) return std::nullopt;
    const float w = static_cast<float>(width) * scale;
    const float h = static_cast<float>(height) * scale;
    HudQuad q = layerQuad(320.0f - w / 2.0f, 224.0f - h / 2.0f, w, h, static_cast<std::int32_t>(title.picture), 2, 0);
    const float W = static_cast<float>(title.w), H = static_cast<float>(title.h);
    // Both edges are moved in by half a texel, so the span stays exactly width by height texels.
    q.uLeft = 0.5f / W;
    q.vTop = 0.5f / H;
    q.uRight = (static_cast<float>(width) + 0.5f) / W;
    q.vBottom = (static_cast<float>(height) + 0.5f) / H;
    q.colour[0] = q.colour[1] = q.colour[2] = 1.0f;
    // Level 128 gives alpha 1, and higher levels are not capped here: 255 gives about 1.99.
    q.colour[3] = static_cast<float>(level & 0xFFu) / 128.0f;
    return q;
}

// Frames the screen in black above and below, with a soft edge on the inside. The first layout
// comes out at y 44, 64, 384 and 404, the second at 128, 148, 300 and 320; 31328, for one, gives
// (1958 - 1936) * 2 = 44.
void titlePlateBands(bool secondLayout, LayerPiece& piece) {
    static constexpr std::int32_t first[4] = {31328, 31488, 34048, 34208};
    static constexpr std::int32_t second[4] = {32000, 32160, 33376, 33536};
    const std::int32_t* v = secondLayout ? second : first;
    float y[4];
    for (int k = 0; k < 4; ++k) y[k] = static_cast<float>((v[k] / 16 - 1936) * 2);
    const float black[4] = {0, 0, 0, 1};
    piece.quads.push_back(panelQuad(0, 0, 640, y[0], black));
    piece.quads.push_back(panelQuad(0, y[3], 640, 448.0f - y[3], black));
    gradientBand(piece, y[0], y[1]);
    // The arguments run backwards so that the lower band is black at its bottom edge and clear at
    // its top.
    gradientBand(piece, y[3], y[2]);
}

// Words 2 and 3 are the position, 4 the scale, 6 the angle and 7 a vertical offset, held as the
// bits of floats. The scale test is written so that NaN fails too.
bool pauseLetterPiece(const CommandRecord& command, const host::MenuArt& art, LayerPiece& piece) {
    const std::int32_t* w = command.words;
    const host::HudSpriteSection& hud = art.hud;
    const auto letter = static_cast<std::uint32_t>(w[0]);
    const auto flags = static_cast<std::uint32_t>(w[1]);
    const float scale = asFloat(w[4]);
    if (letter >= hud.letters.size() || (flags & 1u) != 0 || !(scale > 0.0f)) return false;
    const std::int32_t d = static_cast<std::int32_t>(flags & 0xFu);
    const core::SineCosine sc = core::sinCos(asFloat(w[6]));
    const float x = asFloat(w[2]), y = asFloat(w[3]);
    const float o = asFloat(w[7]) / 16.0f;
    float colour[4];
    byteColour(static_cast<std::uint32_t>(w[5]), colour);
    LayerPiece& out = piece;
    out.value = 0xFFFFFE;
    for (const host::TriangleRecord& r : hud.letters[letter]) {
        const std::int32_t xs[3] = {r.x0, r.x1, r.x2};
        const std::int32_t ys[3] = {r.y0, r.y1, r.y2};
        float p[6];
        for (int k = 0; k < 3; ++k) {
            std::int32_t X = xs[k];
            // Slants the letter by moving a corner sideways in proportion to its height: with d 2,
            // a y of 32 takes 16 off X. A d of 0 means no slant and must not reach the division.
            if (d != 0) X -= ys[k] / d;
            const float fx = static_cast<float>(X);
            // The offset goes in before the turn, so it turns and scales with the letter. At angle
            // 0, an X of 160 with scale 2 and x 100 ends at 10 * 2 + 100 = 120.
            const float A = static_cast<float>(ys[k]) / 16.0f * hud.letterScale + o;
            p[2 * k] = (sc.cosine * fx / 16.0f - sc.sine * A) * scale + x;
            p[2 * k + 1] = (sc.cosine * A + sc.sine * fx / 16.0f) * scale + y;
        }
        out.triangles.push_back(panelTriangle(p, colour, colour, colour));
    }
    return true;
}

bool pauseRectPiece(const CommandRecord& command, LayerPiece& piece) {
    const std::int32_t* w = command.words;
    // The words are left, top, right and bottom; an empty or reversed rectangle is refused.
    if (!(w[2] > w[0]) || !(w[3] > w[1])) return false;
    float colour[4];
    byteColour(static_cast<std::uint32_t>(w[4]), colour);
    piece.value = 0;
    piece.quads.push_back(panelQuad(static_cast<float>(w[0]), static_cast<float>(w[1]),
                                    static_cast<float>(std::int64_t{w[2]} - w[0]),
                                    static_cast<float>(std::int64_t{w[3]} - w[1]), colour));
    return true;
}

bool pauseTrianglePiece(const CommandRecord& command, LayerPiece& piece) {
    const std::int32_t* w = command.words;
    // Twice the signed area of the triangle, formed in 64 bits. It is 0 when the corners lie on
    // one line, as (0, 0), (2, 2) and (4, 4) do; either winding is accepted.
    const std::int64_t cross = (std::int64_t{w[5]} - w[1]) * (std::int64_t{w[2]} - w[0]) -
                               (std::int64_t{w[3]} - w[1]) * (std::int64_t{w[4]} - w[0]);
    if (cross == 0) return false;
    float colour[4];
    byteColour(static_cast<std::uint32_t>(w[6]), colour);
    piece.value = 0xFFFFFF;
    float p[6];
    for (int k = 0; k < 6; ++k) p[k] = static_cast<float>(w[k]);
    piece.triangles.push_back(panelTriangle(p, colour, colour, colour));
    return true;
}

} // namespace varnel::render::menu
