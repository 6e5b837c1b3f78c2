/*
 * Turns one card of the cinematic at one tick into an ordered list of strips and sprites.
 * paintCard picks the card's colours and motion and lays down the background, then paintLayers
 * adds the cells that grow, slide and fade. One CardPainter carries the list and the current blend
 * through these steps and cuts the list to length when it goes out of scope. Cells and plane
 * points are worked out as packed integer drawing words before they become frame floats, so their
 * rounding shows in the result.
 */
#include "ui/cinematic_run/card_primitives.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnel::ui {

namespace {

constexpr std::uint32_t kOffsetX = 0x6C00;
constexpr std::uint32_t kOffsetY = 0x7900;

// The scales are reached at endTime; duration is the length of the stretch that ends there.
struct CardKey {
    float xScale, yScale, duration, endTime;
};

// k counts from 1: key 1 starts at word 40, key 4 at word 52.
CardKey cardKey(const CardWords& w, std::size_t k) {
    const std::size_t at = 40 + 4 * (k - 1);
    return {w[at], w[at + 1], w[at + 2], w[at + 3]};
}

std::uint32_t xyWord(std::uint32_t x, std::uint32_t y) { return x | (y << 16); }

// Fills the caller's list in place. Entries left from the last tick are overwritten, so their
// vertex vectors keep their memory, and used_ counts those written so far. Until the destructor
// runs, the list may still end in stale entries.
class CardPainter {
public:
    CardPainter(const CardWords& words, std::uint8_t parity, std::vector<CinematicPrimitive>& out)
        : w(words), parity_(parity), out_(out) {}
    ~CardPainter() { out_.resize(used_); }
    CardPainter(const CardPainter&) = delete;
    CardPainter& operator=(const CardPainter&) = delete;

    const CardWords& w;
    // Read by cellSprite and plane when they add a primitive. Whoever changes it must set it back
    // before later cells that need blend 1, as paintLayers does for card 4.
    std::uint8_t blend = 1;

    // The reference holds until the next add, which may grow the list and move its entries. Every
    // header field is set again because the entry may be an old one.
    CinematicPrimitive& add(std::uint8_t kind, std::uint8_t blendMode, std::uint8_t texture, std::uint16_t picture) {
        if (used_ == out_.size()) out_.emplace_back();
        CinematicPrimitive& p = out_[used_++];
        p.kind = kind;
        p.blend = blendMode;
        p.texture = texture;
        p.picture = picture;
        p.vertices.clear();
        return p;
    }

    // The colour word has red in its lowest byte and alpha in its highest: 0x80301000 gives r 0, g
    // 0x10, b 0x30, a 0x80.
    static void vertex(CinematicPrimitive& p, std::array<float, 2> xy, std::array<float, 2> uv, std::uint32_t colour,
                       bool draws) {
        p.vertices.push_back({xy[0], xy[1], uv[0], uv[1], static_cast<std::uint8_t>(colour),
                              static_cast<std::uint8_t>(colour >> 8), static_cast<std::uint8_t>(colour >> 16),
                              static_cast<std::uint8_t>(colour >> 24), static_cast<std::uint8_t>(draws ? 1 : 0)});
    }

    void gradient(std::uint32_t top, std::uint32_t bottom) {
        CinematicPrimitive& p = add(0, 0, 0, kNoCardPicture);
        vertex(p, {0, 46}, {0, 0}, top, true);
        vertex(p, {640, 46}, {0, 0}, top, true);
        vertex(p, {0, 448}, {0, 0}, bottom, true);
        vertex(p, {640, 448}, {0, 0}, bottom, true);
    }

    void veil(std::uint32_t colour) {
        CinematicPrimitive& p = add(1, 2, 0, kNoCardPicture);
        vertex(p, {0, 0}, {0, 0}, colour, true);
        vertex(p, {640, 448}, {0, 0}, colour, true);
    }

    // The copies all land on the same spot, so count sets how strongly they build up, not how far
    // they spread. The corners come out at (-2, -2) and (638, 446), two pixels up and left of the
    // frame, and parity 1 lowers them by an eighth of a line.
    void ghosts(std::uint32_t count, std::uint32_t colour) {
        for (std::uint32_t k = 0; k < count; ++k) {
            CinematicPrimitive& p = add(1, 3, 2, kNoCardPicture);
            vertex(p, cardPoint(xyWord(0x6BE0, 0x78F0u + parity_)), {0.5f, 0.5f}, colour, true);
            vertex(p, cardPoint(xyWord(0x93E0, 0x86F0u + parity_)), {640.5f, 224.5f}, colour, true);
        }
    }

    // The corners are packed drawing words, while the cell's u, v, w and h are sixteenths of a
    // texel.
    void cellSprite(const CardCell& cell, std::uint32_t xy0, std::uint32_t xy1, std::uint32_t colour) {
        CinematicPrimitive& p = add(1, blend, 1, cell.picture);
        vertex(p, cardPoint(xy0), cardTexel(cardUvWord(cell.u, cell.v)), colour, true);
        vertex(p, cardPoint(xy1), cardTexel(cardUvWord(cell.u + cell.w, cell.v + cell.h)), colour, true);
    }

    // Grows the cell about its anchor: the anchor stays at the placement and each edge moves away
    // by its own distance times the scale. dx and dy are sixteenths of a pixel; a negative dx
    // works through unsigned wrap-around.
    void cell(float sx, float sy, const CardCell& c, std::uint32_t colour, std::int32_t dx, std::int32_t dy) {
        const auto base = static_cast<std::uint32_t>(dx) + kOffsetX + c.placeX;
        const std::uint32_t x0 = base - static_cast<std::uint32_t>(cardWord(static_cast<float>(c.anchorX) * sx));
        const std::uint32_t x1 = base + static_cast<std::uint32_t>(cardWord(static_cast<float>(c.w - c.anchorX) * sx));
        const std::int32_t yc = ((static_cast<std::int32_t>(c.placeY) + dy) >> 1) + 0x7A70;
        const std::int32_t y0 = yc - (cardWord(static_cast<float>(c.anchorY) * sy) >> 1);
        const std::int32_t y1 = yc + (cardWord(static_cast<float>(c.h - c.anchorY) * sy) >> 1);
        cellSprite(c, xyWord(x0, static_cast<std::uint32_t>(y0)), xyWord(x1, static_cast<std::uint32_t>(y1)), colour);
    }

    // Draws the cells that have started by tick t, each scaled by its own age through the four
    // keys, with the whole table zoomed by s on top.
    void cellTable(std::int32_t t, float s, const std::vector<CardCell>& table, std::uint32_t colour) {
        const auto low16 = [](std::int32_t v) { return static_cast<std::uint32_t>(v) & 0xFFFFu; };
        for (const CardCell& c : table) {
            const std::int32_t d = t - c.startTick;
            // A cell is first drawn one tick after its startTick.
            if (!(d > 0)) continue;
            float e, f;
            // From age 20 on the cell rests at the last key, whatever end time that key has.
            if (d >= 20) {
                const CardKey k4 = cardKey(w, 4);
                e = k4.xScale;
                f = k4.yScale;
            } else {
                const float df = static_cast<float>(d);
                // Picks the key the age has passed; the stretch runs from key i to key i + 1.
                const std::size_t i = df < cardKey(w, 2).endTime ? 1 : df < cardKey(w, 3).endTime ? 2 : 3;
                const CardKey a = cardKey(w, i), b = cardKey(w, i + 1);
                // q is the share of the earlier key. With an end time of 10, a duration of 5 and
                // an age of 7 it is 0.6, so the scale is 0.6 of a and 0.4 of b. The duration must
                // not be zero.
                const float q = (b.endTime - df) / b.duration;
                e = q * a.xScale + (1.0f - q) * b.xScale;
                f = q * a.yScale + (1.0f - q) * b.yScale;
            }
            // These placements are absolute drawing words, unlike those in cell. They are scaled
            // as distances from (0x8000, 0x8010), frame point (320, 226), so the table spreads out
            // from there.
            const auto hx = static_cast<std::uint32_t>(cardWord(static_cast<float>(c.placeX - 0x8000) * s));
            const std::uint32_t hy = low16(cardWord(static_cast<float>(c.placeY - 0x8010) * s));
            const float e2 = e * s, f2 = f * s;
            const auto ax = static_cast<std::uint32_t>(cardWord(static_cast<float>(c.anchorX) * e2));
            const std::uint32_t ay = low16(cardWord(f2 * static_cast<float>(c.anchorY)));
            const auto bx = static_cast<std::uint32_t>(cardWord(e2 * static_cast<float>(c.w - c.anchorX)));
            const std::uint32_t by = low16(cardWord(f2 * static_cast<float>(c.h - c.anchorY)));
            cellSprite(c, xyWord(hx - ax + 0x8000u, hy - ay + 0x8010u), xyWord(hx + bx + 0x8000u, hy + by + 0x8010u),
                       colour);
        }
    }

    // Builds the plane as 15 strips of 44 vertices, each point rippled, projected and rounded to a
    // drawing word. Each strip's right edge uses the same sum x + w[7] that the next strip starts
    // from, so neighbours meet exactly.
    void plane(const CardPose& pose, const CardCell& c, float scale, float startX, float tick, std::uint32_t colour) {
        const Matrix4 m = multiply(cardView(pose), cardProjection(w));
        float x = startX - 640.0f;
        for (std::uint32_t strip = 0; strip < 15; ++strip, x = x + w[7]) {
            CinematicPrimitive& p = add(0, blend, 1, c.picture);
            // A window over the last three vertices, a set bit meaning out of range. It starts
            // with two bits set because a strip's first two vertices complete no triangle.
            std::uint32_t flags = 3;
            for (std::uint32_t j = 0; j < 22; ++j) {
                const float y = w[6] + static_cast<float>(j) * w[8];
                // The picture is flipped on every other band, so bands meet on the same texels.
                // The inset is 5 texels here and 2 for u.
                const std::int32_t v = (j & 1) == 0 ? c.v + 80 : c.v + c.h - 80;
                for (std::uint32_t k = 0; k < 2; ++k) {
                    const std::array<float, 4> q = rippleVertex(w, k == 0 ? x : x + w[7], y, scale, tick);
                    std::array<float, 4> s{};
                    // The point is a row vector on the left of the matrix, so m[12] to m[14] hold
                    // the translation.
                    for (std::size_t col = 0; col < 4; ++col)
                        s[col] = ((q[1] * m[4 + col] + q[0] * m[col]) + q[2] * m[8 + col]) + q[3] * m[12 + col];
                    // A zero s[3] gives infinities or NaN here; cardWord turns those into defined
                    // integers.
                    const float r = 1.0f / s[3];
                    const std::int32_t gx = cardWord(s[0] * r * 16.0f);
                    const std::int32_t gy = cardWord(s[1] * r * 16.0f);
                    const std::int32_t gz = cardWord(s[2] * r * 16.0f);
                    const std::int32_t ox = gx / 16 - 2048, oy = gy / 16 - 2048;
                    // The projection centres on 2048, so this tests for a point more than 1024
                    // units from the middle or with negative depth.
                    const bool out = gz < 0 || ox < -1024 || ox > 1024 || oy < -1024 || oy > 1024;
                    bool draws;
                    // An out-of-range vertex mutes itself and the next two, the three triangles it
                    // belongs to. If vertex 10 is out, 10, 11 and 12 do not draw, yet all stay in
                    // the strip to keep its order.
                    if (k == 0) {
                        if (out) flags |= 4;
                        draws = (flags & 7) == 0;
                    } else {
                        if (out) flags |= 8;
                        draws = (flags & 0xE) == 0;
                    }
                    const std::int32_t u = k == 0 ? c.u + 32 : c.u + c.w - 32;
                    vertex(p,
                           cardPoint(xyWord(static_cast<std::uint32_t>(gx) & 0xFFFFu, static_cast<std::uint32_t>(gy))),
                           cardTexel(cardUvWord(u, v)), colour, draws);
                }
                // Moves this row's two bits down to become the previous two vertices of the next
                // row.
                flags >>= 2;
            }
        }
    }

private:
    std::uint8_t parity_;
    std::vector<CinematicPrimitive>& out_;
    std::size_t used_ = 0;
};

// Tables may be shorter than a card expects; callers skip a null row.
const CardCell* rowOf(const std::vector<CardCell>& table, std::size_t row) {
    return row < table.size() ? &table[row] : nullptr;
}

struct CardLook {
    std::uint32_t top, bottom;
    std::uint32_t planeColour;
    std::uint32_t veil;
    std::uint32_t ghosts, ghostColour;
    std::uint32_t tableColour;
    std::int32_t kNumerator; // k = (39 - b) x numerator / 23 (card 4: x 128)
    std::int32_t alphaStep, alphaTop;
    // The red, green and blue under the sliding cells; paintLayers puts the alpha on top.
    std::uint32_t alphaBase;
    std::int32_t closingN;
    std::uint32_t closingColour;
};

// Card 0 has no plane or veil colour here because paintCard works them out from the tick. Card 4
// reads neither its kNumerator nor its closing pair, since paintLayers has a branch of its own for
// it.
constexpr std::array<CardLook, 5> kCardLooks = {{
    {0x80301000, 0x80F0C000, 0, 0, 4, 0x30B0B0B0, 0x70702800, 2752, 16, 128, 0x703000, 128, 0x40808080},
    {0x80040428, 0x8020A0FF, 0x40041020, 0x40808070, 3, 0x30C0C0C0, 0x70003070, 1920, 14, 112, 0x2860, 128, 0x70808080},
    {0x80301000, 0x80F0C000, 0x38401800, 0x40808080, 3, 0x30C0C0C0, 0x70702800, 2880, 16, 128, 0x703000, 192,
     0x70808080},
    {0x80301000, 0x80F0C000, 0x40381400, 0x40808080, 4, 0x30B0B0B0, 0x70702800, 1600, 16, 128, 0x703000, 128,
     0x70808080},
    {0x80020228, 0x8018A8FF, 0x60020C20, 0x40808080, 3, 0x30C0C0C0, 0x70003070, 128, 12, 96, 0x2070, 0, 0},
}};

struct BlendedPose {
    std::array<float, 3> anglesFirst, anglesSecond, positionFirst, positionSecond;
};

constexpr std::array<BlendedPose, 3> kBlendedPoses = {{
    {{0.24888395f, -0.19146262f, -0.1532399f},
     {0.21066123f, -0.19146262f, -0.57456237f},
     {-240, 210, 140},
     {400, 280, 140}},
    {{0.19146262f, 0.29286626f, -0.3255039f}, {0.19146262f, -0.17453292f, -0.3255039f}, {90, -40, 80}, {90, -60, 40}},
    {{-0.019024089f, -0.21066123f, -0.4405211f},
     {0.11484266f, 0.24888395f, -0.4405211f},
     {50, -140, 100},
     {50, -140, 100}},
}};

// Takes cards 1 to 3 only. d is the weight of the first pose, so d = 0 gives the second pose and a
// growing d moves towards the first.
CardPose blendedPose(std::uint32_t card, float d) {
    const BlendedPose& b = kBlendedPoses[card - 1];
    CardPose pose;
    for (std::size_t k = 0; k < 3; ++k) {
        pose.angles[k] = d * b.anglesFirst[k] + (1.0f - d) * b.anglesSecond[k];
        pose.position[k] = d * b.positionFirst[k] + (1.0f - d) * b.positionSecond[k];
    }
    return pose;
}

// Tick 40 splits the work: before it the first table and the sliding second one, from it on the
// third. Expects the painter's blend to be 1 on entry.
void paintLayers(CardPainter& p, const CardTables& t, std::uint32_t card, std::int32_t b) {
    const CardWords& w = p.w;
    const float r1 = w[21 + 3 * card], r2 = w[22 + 3 * card], r3 = w[23 + 3 * card];
    const CardLook& look = kCardLooks[card];
    const float bf = static_cast<float>(b);
    float s;
    if (b < 40) {
        s = bf * r1 + 2.0f;
        // The tick is rounded down to even for the ages and up to odd for the zoom, so ticks 6 and
        // 7 draw the same picture.
        p.cellTable(b & ~1, static_cast<float>(b | 1) * r3 + 2.0f, t.first, look.tableColour);
    } else {
        s = static_cast<float>(b - 40) * r2 + 1.0f;
    }
    if (b >= 16 && b < 40) {
        // The distance runs out at tick 39, where the two copies meet. Card 0 starts at 23 * 2752
        // / 23 = 2752, or 172 pixels before scaling; multiplying first keeps the integer division
        // from losing the small steps.
        const std::int32_t k = card == 4 ? (39 - b) * 128 : (39 - b) * look.kNumerator / 23;
        const std::int32_t e = cardWord(static_cast<float>(k) * s);
        // alphaTop is eight alphaSteps, so the ramp joins it without a jump: card 0 goes 64, 80,
        // 96, 112 and then 128 at tick 20.
        const std::int32_t alpha = b < 20 ? (b - 12) * look.alphaStep : look.alphaTop;
        const std::uint32_t colour = (static_cast<std::uint32_t>(alpha) << 24) | look.alphaBase;
        const std::size_t rows = card == 1 || card == 3 ? 2 : 1;
        for (std::size_t row = 0; row < rows; ++row) {
            const CardCell* c = rowOf(t.second, row);
            if (c == nullptr) continue;
            // Card 0 places its row at -e first, the others at +e first.
            const std::int32_t first = card == 0 ? -e : e;
            p.cell(s, s, *c, colour, first, 0);
            p.cell(s, s, *c, colour, -first, 0);
        }
    }
    if (b < 40) return;
    if (card < 4) {
        if (const CardCell* c = rowOf(t.third, 0)) p.cell(s, s, *c, 0x80808080u, 0, 0);
        if (const CardCell* c = rowOf(t.third, 1)) {
            // Fades over ten ticks: card 0 has 128 at tick 40, 64 at 45 and 0 from 50 on.
            const std::int32_t alpha = b < 50 ? (50 - b) * look.closingN / 10 : 0;
            p.cell(s, s, *c, (static_cast<std::uint32_t>(alpha) << 24) | 0x808080u, 0, 0);
            p.cell(s, s, *c, look.closingColour, 0, 0);
        }
        return;
    }
    if (const CardCell* c = rowOf(t.third, 1)) p.cell(s, s, *c, 0x80808080u, 0, 0);
    if (b < 104) {
        p.blend = 3;
        // The fade starts from the held value: (104 - 72) * 4 is 128, the same 0x80 as before, and
        // tick 103 has 4.
        const std::uint32_t colour =
            b > 71 ? (static_cast<std::uint32_t>((104 - b) * 4) << 24) | 0x808080u : 0x80808080u;
        if (const CardCell* c = rowOf(t.third, 0)) p.cell(s, s, *c, colour, 0, 0);
    }
    if (b <= 71) {
        p.blend = 1;
        const float c = (1.0f - core::sinf(static_cast<float>((b & ~1) - 40) * w[36])) * 12.0f + w[37];
        // Falls from 80 at tick 40 to 56 at tick 71.
        const std::int32_t alpha = ((((72 - b) * 48) >> 5) + 112) / 2;
        const std::uint32_t colour = (static_cast<std::uint32_t>(alpha) << 24) | 0x808080u;
        if (const CardCell* cell = rowOf(t.third, 2)) {
            p.cell(s + w[38], c * w[39], *cell, colour, 0, 0);
            p.cell(s + 10.0f, c, *cell, colour, 0, 0);
        }
    }
}

} // namespace

// The limits are tested before the cast because converting an out-of-range float to an integer is
// undefined in C++. NaN goes first, as the negated comparison would otherwise catch it too.
std::int32_t cardWord(float x) {
    if (std::isnan(x)) return 0;
    if (!(std::fabs(x) < 2147483648.0f))
        return std::signbit(x) ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(x);
}

std::array<float, 2> cardPoint(std::uint32_t xy) {
    const auto x = static_cast<std::int32_t>(xy & 0xFFFFu) - static_cast<std::int32_t>(kOffsetX);
    const auto y = static_cast<std::int32_t>((xy >> 16) & 0xFFFFu) - static_cast<std::int32_t>(kOffsetY);
    return {static_cast<float>(x) / 16.0f, static_cast<float>(y) / 8.0f};
}

std::uint32_t cardUvWord(std::int32_t u, std::int32_t v) {
    const auto su = static_cast<std::int32_t>(static_cast<std::int16_t>(u));
    const auto sv = static_cast<std::int32_t>(static_cast<std::int16_t>(v));
    return static_cast<std::uint32_t>(su) | (static_cast<std::uint32_t>(sv) << 16);
}

// Keeps 14 bits of each half, so texels run from 0 to 1023.9375 and then wrap.
std::array<float, 2> cardTexel(std::uint32_t uv) {
    return {static_cast<float>(uv & 0x3FFFu) / 16.0f, static_cast<float>((uv >> 16) & 0x3FFFu) / 16.0f};
}

Matrix4 cardView(const CardPose& pose) {
    // R = (Rx Ry Rz) transposed, the rotations of column vectors.
    const core::SineCosine x = core::sinCos(pose.angles[0]);
    const core::SineCosine y = core::sinCos(pose.angles[1]);
    const core::SineCosine z = core::sinCos(pose.angles[2]);
    const Matrix4 rx = {1, 0, 0, 0, 0, x.cosine, -x.sine, 0, 0, x.sine, x.cosine, 0, 0, 0, 0, 1};
    const Matrix4 ry = {y.cosine, 0, y.sine, 0, 0, 1, 0, 0, -y.sine, 0, y.cosine, 0, 0, 0, 0, 1};
    const Matrix4 rz = {z.cosine, -z.sine, 0, 0, z.sine, z.cosine, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Matrix4 r = multiply(multiply(rx, ry), rz);
    Matrix4 v{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) v[4 * i + j] = r[4 * j + i];
    // The translation is the negated position taken through the rotation, so a point at
    // pose.position ends at the origin.
    const auto& t = pose.position;
    for (std::size_t j = 0; j < 3; ++j) v[12 + j] = ((-t[0]) * v[j] + (-t[1]) * v[4 + j]) + (-t[2]) * v[8 + j];
    v[15] = 1.0f;
    return v;
}

// The 1 in the third row makes w the depth z, so x becomes 200x / z + 2048 after the division.
// Depth comes out as w[5] at z = 1 and as 1 at z = w[4]; w[4] itself must not be 1.
Matrix4 cardProjection(const CardWords& w) {
    const float far = w[4], range = w[5];
    return {200,
            0,
            0,
            0,
            0,
            50,
            0,
            0,
            2048,
            2048,
            (far - range) / (far - 1.0f),
            1,
            0,
            0,
            (range - 1.0f) * far / (far - 1.0f),
            0};
}

// The clamp on the angle leaves the plane flat beyond a certain radius. At tick 0 the centre has z
// = 180 + 300 = 480; paintCard passes a running tick for card 0 alone, so the other cards' ripples
// keep their height.
std::array<float, 4> rippleVertex(const CardWords& w, float x, float y, float scale, float tick) {
    const float sx = x * scale, sy = y * scale;
    const float r = std::sqrt(sy * sy + sx * sx);
    const float angle = std::min(w[1], r * w[0]);
    const float z = (180.0f - tick * w[2]) * core::cosf(angle) + 300.0f;
    return {sx, sy, z, 1.0f};
}

void paintCard(const CardWords& words, const std::array<CardTables, kCinematicCardCount>& tables, std::uint32_t card,
               std::uint32_t tick, std::uint8_t parity, std::vector<CinematicPrimitive>& out) {
    if (card > 4) card = 4;
    CardPainter p(words, parity, out);
    const CardTables& t = tables[card];
    const CardLook& look = kCardLooks[card];
    const auto b = static_cast<std::int32_t>(tick);
    const float bf = static_cast<float>(b);
    const CardWords& w = words;
    // From tick 40 card 4 drops its plane and veil and stands on plain black.
    if (card == 4 && b >= 40) {
        p.gradient(0x80000000u, 0x80000000u);
        p.ghosts(look.ghosts, look.ghostColour);
        paintLayers(p, t, card, b);
        return;
    }
    p.gradient(look.top, look.bottom);
    switch (card) {
        case 0: {
            // Alpha climbs from 96 to 128 at tick 40, then sinks to 80 at tick 80. It must not
            // turn negative before the shift, which holds up to tick 147.
            const std::int32_t a = b < 40 ? 96 + (32 * b) / 40 : 128 + (96 * (40 - b)) / 80;
            p.plane({}, t.plane, bf * w[9] + 1.0f, w[10], bf, (static_cast<std::uint32_t>(a) << 24) | 0x381400u);
            // The veil starts at 255, falls to 53 by tick 39 and then swings between 32 and 64
            // around 48.
            const std::int32_t d = b < 40 ? 48 + (207 * (40 - b)) / 40
                                          : cardWord(core::sinf(static_cast<float>(b - 40) * w[3]) * 16.0f + 48.0f);
            if (d > 0) p.veil((static_cast<std::uint32_t>(d) << 24) | 0x808080u);
            break;
        }
        case 1:
            // The mask makes the sideways drift loop: tick 4 gives 3696, tick 5 gives 4620 - 4096
            // = 524. Cards 2 and 3 drift the same way at their own steps.
            p.plane(blendedPose(1, bf * w[11]), t.plane, w[13], static_cast<float>((b * 924) & 0xFFF) * w[12], 0.0f,
                    look.planeColour);
            p.veil(look.veil);
            break;
        case 2:
            p.plane(blendedPose(2, bf * w[14]), t.plane, w[16], static_cast<float>((b * 1265) & 0xFFF) * w[15], 0.0f,
                    look.planeColour);
            p.veil(look.veil);
            break;
        case 3:
            p.plane(blendedPose(3, bf * w[17]), t.plane, 1.5f, static_cast<float>((b * 1064) & 0xFFF) * w[18], 0.0f,
                    look.planeColour);
            p.veil(look.veil);
            break;
        default:
            p.plane({{0, 0, 0}, {0, 0, -300}}, t.plane, bf * w[19] + 2.0f, w[20], 0.0f, look.planeColour);
            p.veil(look.veil);
            break;
    }
    p.ghosts(look.ghosts, look.ghostColour);
    paintLayers(p, t, card, b);
}

} // namespace varnel::ui
