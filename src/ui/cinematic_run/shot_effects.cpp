/*
 * Computes the screen data of three effects from a shot's row and camera. addFlares works from its
 * arguments alone, buildParticleLayers reseeds the random word so that a row gives the same layers
 * whenever it is asked for, and advanceSparks carries its sparks from tick to tick in a
 * SparkField. The random effects share nextRandom's state, so the number and order of draws are
 * part of the result. Screen positions go to cardPoint as integers in sixteenths of a pixel,
 * centred on 2048.
 */
#include "ui/cinematic_run/shot_effects.hpp"

#include "ui/cinematic_run/card_primitives.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnel::ui {

namespace {

using Point3 = std::array<float, 3>;

constexpr float kFloatMax = std::numeric_limits<float>::max();

// Truncates toward zero and saturates, since casting a value out of range is undefined in C++. The
// lower bound lies one further out because -2147483648.5 still truncates to a valid word.
std::int32_t doubleWord(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

// The y and x products are added before z; float sums round by order, so regrouping can change the
// last bits.
float dotYxz(const Point3& d, const float* axis) { return (d[1] * axis[1] + d[0] * axis[0]) + d[2] * axis[2]; }

Point3 unitYxz(const Point3& v) {
    const float length = std::sqrt((v[1] * v[1] + v[0] * v[0]) + v[2] * v[2]);
    // A zero vector times this largest float stays zero, where a division by its length would give
    // NaN.
    const float inverse = length > 0.0f ? 1.0f / length : kFloatMax;
    return {v[0] * inverse, v[1] * inverse, v[2] * inverse};
}

std::uint32_t draw15(std::uint32_t& random) { return nextRandom(random) & 0x7FFFu; }

std::array<float, 2> gsPoint(std::int32_t x, std::int32_t y) {
    return cardPoint((static_cast<std::uint32_t>(x) & 0xFFFFu) | ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16));
}

std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16) | ((a & 0xFF) << 24);
}

constexpr std::array<double, 13> kFlareRadii = {4.0,  12.0, 11.6, 8.4,  12.0, 8.4, 9.7,
                                                28.0, 13.0, 24.0, 15.7, 8.8,  11.0};
// Places along the line from the sun's point at 0 through the screen centre at 1; negative ones
// lie beyond the sun.
constexpr std::array<double, 13> kFlarePlaces = {-0.9,  -0.6, -0.35, -0.1, 0.13, 0.31, 0.67,
                                                 0.945, 1.1,  1.5,   1.8,  2.0,  2.3};

void spawnSpark(SparkSet& set, std::size_t index, const Point3& start, const Point3& direction,
                const ProjectionWords& w, std::uint32_t& random) {
    // Separate statements fix the order of the draws, which a single expression would not.
    const auto d1 = static_cast<float>(draw15(random));
    const auto d2 = static_cast<float>(draw15(random));
    const auto d3 = static_cast<float>(draw15(random));
    const float t = static_cast<float>(draw15(random)) / 4096.0f;
    Spark& s = set.sparks[index];
    // t runs from 0 to just under 8, and the negated absolute value keeps the y velocity from
    // being positive.
    s.velocity = {t * (d1 / w[11] - 0.25f + direction[0]), t * -std::fabs(d2 / w[12] - w[13] + direction[1]),
                  t * (d3 / w[11] - 0.25f + direction[2])};
    for (std::size_t c = 0; c < 3; ++c) {
        // Laid out as if two steps were already taken: from 10 with velocity 3, the trail is 10
        // and 13 and the head 16.
        s.trail2[c] = start[c];
        s.trail1[c] = start[c] + s.velocity[c];
        s.position[c] = start[c] + 2.0f * s.velocity[c];
    }
    s.brightness = static_cast<std::uint8_t>((nextRandom(random) & 0x7Fu) + 32u);
    s.state = 1;
    set.liveCount = static_cast<std::uint8_t>(set.liveCount + 1);
}

Matrix4 sparkView(const EmitterRecord& e, const ProjectionWords& w) {
    Matrix4 move = identityMatrix();
    move[12] = -e.eye[0];
    move[13] = -e.eye[1];
    move[14] = -e.eye[2];
    const Matrix4 turn = core::rotationY(-e.heading);
    const Matrix4 project = gsPerspective(e.focal, w[14], w[15], w[2], w[3], 1.0f, 16777215.0f);
    return multiply(multiply(move, turn), project);
}

// The bounds are in sixteenths: x strictly between 1728 and 2368, y between 1936 and 2160, a 640
// by 224 window around 2048.
bool onScreen(const ProjectedPoint& p) {
    const auto x = static_cast<std::uint32_t>(p.x) & 0xFFFFu, y = static_cast<std::uint32_t>(p.y) & 0xFFFFu;
    return x >= 0x6C01 && x <= 0x93FF && y >= 0x7901 && y <= 0x86FF;
}

SparkVertex sparkVertex(const ProjectedPoint& p, std::int32_t yOffset, std::uint32_t colour) {
    const std::array<float, 2> xy = gsPoint(p.x, p.y + yOffset);
    return {xy[0], xy[1], p.z, colour};
}

} // namespace

std::uint32_t nextRandom(std::uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return state & 0x7FFFFFFFu;
}

// The third row adds 2048 times the depth to x and y, so that dividing by the depth centres them
// on 2048. Depth n maps to range and depth f to one, so with the ranges used here nearer points
// get the larger z. n and f must differ.
Matrix4 gsPerspective(float s, float ax, float ay, float n, float f, float one, float range) {
    return {s * ax,
            0,
            0,
            0,
            0,
            s * ay,
            0,
            0,
            2048,
            2048,
            (one * f - range * n) / (f - n),
            1,
            0,
            0,
            (range - one) * f * n / (f - n),
            0};
}

ProjectedPoint projectPoint(const Matrix4& m, const std::array<float, 3>& p) {
    std::array<float, 4> c{};
    for (std::size_t j = 0; j < 4; ++j) c[j] = ((p[1] * m[4 + j] + p[0] * m[j]) + p[2] * m[8 + j]) + m[12 + j];
    const float inverse = c[3] == 0.0f ? std::copysign(kFloatMax, c[3]) : 1.0f / c[3];
    return {cardWord(c[0] * inverse * 16.0f), cardWord(c[1] * inverse * 16.0f), cardWord(c[2] * inverse),
            cardWord(c[3] * 16.0f)};
}

void addFlares(const StrokeWords& sun, const std::array<std::uint16_t, 14>& pictures, const ProjectionWords& w,
               float focal, const ShotCamera& camera, std::vector<FlareSprite>& out) {
    out.clear();
    const Matrix4& m = camera.cameraToWorld;
    const Point3& d = sun.sunDirection;
    const Point3 view = {dotYxz(d, &m[0]), dotYxz(d, &m[4]), dotYxz(d, &m[8])};
    const Matrix4 p = gsPerspective(focal, w[0], w[1], 0.1f, w[3], 1.0f, 16777215.0f);
    std::array<float, 4> c{};
    for (std::size_t j = 0; j < 4; ++j) c[j] = ((view[1] * p[4 + j] + view[0] * p[j]) + view[2] * p[8 + j]) + p[12 + j];
    const auto n = static_cast<float>(static_cast<double>(c[0]) / static_cast<double>(c[3]));
    const auto l = static_cast<float>(static_cast<double>(c[1]) / static_cast<double>(c[3]));
    const float mm = 2048.0f - l, o = 2048.0f - n;
    // Vertical distance counts double. The size is 28 at r 200 and reaches 0 at r 330, going
    // negative beyond.
    const double r = std::sqrt(static_cast<float>(static_cast<double>(mm * mm * 4.0f) + static_cast<double>(o * o)));
    const double size = 28.0 - (r - 200.0) / 130.0 * 28.0;
    const std::int32_t u = doubleWord(size);
    for (std::size_t i = 0; i < 13; ++i) {
        const double place = kFlarePlaces[i], radius = kFlareRadii[i];
        const auto x = static_cast<std::uint16_t>(doubleWord((place * o + n) * 16.0));
        const auto y = static_cast<std::uint16_t>(doubleWord((place * mm + l) * 16.0));
        // The cast drops the fraction toward zero: radius 12 gives u + 4 - 6, radius 8.4 gives u +
        // 2 - 6.
        std::int32_t a = u - static_cast<std::int32_t>(radius / -3.0) - 6;
        a = std::clamp(a, 0, 28);
        if ((y & 1) != 0) a = doubleWord(static_cast<double>(a) * 10.0 / 11.0);
        FlareSprite s;
        const std::array<float, 2> xy = gsPoint(x, y);
        s.x = xy[0];
        s.y = xy[1];
        s.size = static_cast<float>(doubleWord(radius));
        s.innerSize = static_cast<float>(std::trunc(radius * 0.94 * 0.5) * 2.0);
        s.colour =
            rgba(sun.colours[3 * i], sun.colours[3 * i + 1], sun.colours[3 * i + 2], static_cast<std::uint32_t>(a));
        s.picture = pictures[i];
        out.push_back(s);
    }
    FlareSprite glow;
    const std::array<float, 2> xy =
        gsPoint(doubleWord(static_cast<double>(n) * 16.0), doubleWord(static_cast<double>(l) * 16.0));
    glow.x = xy[0];
    glow.y = xy[1];
    // The glow sits on the sun's own point, with size 112 at r 170 and never below 16.
    const double z = std::max(16.0, (370.0 - r) / 200.0 * 96.0 + 16.0);
    glow.size = static_cast<float>(doubleWord(z));
    glow.innerSize = static_cast<float>(std::trunc(z * 0.94 * 0.5) * 2.0);
    glow.colour = 0x46FFFFFFu;
    glow.picture = pictures[13];
    out.push_back(glow);
}

std::uint8_t buildParticleLayers(std::int32_t a, const ProjectionWords& w, std::uint32_t& random,
                                 std::vector<ParticleLayer>& out) {
    out.clear();
    if (a >= 128) return 0;
    // The same seed for each row gives a particle the same draws throughout, so that it moves by
    // its angle alone. The shared random word stays changed for whatever draws next.
    random = 128;
    // Row 0 gives the first layer b 2880 and level 38, the ninth b 320 and level 118. From row 26
    // the first layer's b passes 4096 and its level is 0.
    std::int32_t b = a * 48 + 2880;
    const float c = std::max(0.0f, 112.0f - static_cast<float>(a + 60) / 128.0f * 112.0f);
    const auto e = static_cast<std::uint8_t>(std::min(255.0f, c));
    out.resize(9);
    for (ParticleLayer& layer : out) {
        const std::int32_t m = b > 4096 ? 0 : 128 - (b >> 5);
        layer.level = static_cast<std::uint8_t>(m);
        layer.fade = e;
        const std::int32_t alpha = std::clamp(cardWord(static_cast<float>(m) / 128.0f * static_cast<float>(e)), 0, 255);
        layer.alpha = layer.alphaAgain = static_cast<std::uint8_t>(alpha);
        for (std::size_t i = 0; i < 32; ++i) {
            // Drawn before the loop over j, so the four images of a particle share their draws and
            // differ by angle and size.
            std::array<float, 6> q{};
            for (float& draw : q) draw = static_cast<float>(nextRandom(random));
            for (std::size_t j = 0; j < 4; ++j) {
                const float angle = static_cast<float>(b + static_cast<std::int32_t>(2 * i + 16 * j)) * w[4];
                const float s = core::sinf(angle);
                const float f = (q[5] + 4831838208.0f) * (1.0f - s) + (q[2] + 5368709120.0f) * s;
                const float g = 1.0f / (f * 9.313226e-8f);
                const float y = std::trunc(
                    (((1.0f - s) * (q[4] + w[5]) + (q[1] - 1073741824.0f) * s) * (w[7] * 400.0f * 3.7252903e-7f) +
                     f * 0.00019073486f) *
                    g * 16.0f);
                const float x = std::trunc(
                    (((q[0] - 1073741824.0f) * s - q[3] * (1.0f - s)) * 0.00026821898f + f * 0.00019073486f) * g *
                    16.0f);
                const float h = static_cast<float>((100 - static_cast<std::int32_t>(j)) * 64) /
                                std::trunc(f * 9.313226e-8f * 16.0f);
                const auto word = [](float v) {
                    return static_cast<std::int32_t>(static_cast<std::uint16_t>(cardWord(v)));
                };
                const std::array<float, 2> p0 = gsPoint(word(x - h * 128.0f), word(y - h * 64.0f));
                const std::array<float, 2> p1 = gsPoint(word(x + h * 128.0f), word(y + h * 64.0f));
                layer.particles[i][j] = {p0[0], p0[1], p1[0], p1[1]};
            }
        }
        // 320 is 6 2/3 rows' worth of b, so each layer trails the one before by that much.
        b -= 320;
    }
    // Starts at 128 on row 0, where the sine is 0, and is 0 from row 31 on.
    return a < 31 ? static_cast<std::uint8_t>(cardWord(128.0f - core::sinf(static_cast<float>(a) * w[6]) * 128.0f)) : 0;
}

// Starts at most one set, then draws, moves and ages the sparks of the active sets. Records are
// appended to out, which resetFrame has emptied before the tick.
void advanceSparks(SparkField& field, const EmitterRecord& e, const ProjectionWords& w, std::uint32_t& random,
                   std::vector<SparkRecord>& out) {
    const std::int32_t firstRow = e.shot == 36 ? 30 : 10;
    if (e.row >= firstRow) {
        for (SparkSet& set : field.sets) {
            if (set.active != 0) continue;
            set.active = 1;
            set.age = 0;
            set.liveCount = 0;
            // Points from the emitter back to where it was at the last call, so previousEmitter
            // must not be updated before this.
            Point3 d = {field.previousEmitter[0] - e.emitter[0], field.previousEmitter[1] - e.emitter[1],
                        field.previousEmitter[2] - e.emitter[2]};
            if (e.shot == 36) d[1] = static_cast<float>(static_cast<double>(d[1]) + 10.0);
            const Point3 direction = unitYxz(d);
            // Fills 72 of the 96 slots and leaves the rest free for children; their states are
            // cleared below because a reused set still holds old sparks.
            for (std::size_t k = 0; k < 72; ++k) {
                Point3 start = e.emitter;
                start[0] = start[0] + (static_cast<float>(draw15(random)) / 4096.0f - 4.0f);
                start[2] = start[2] + (static_cast<float>(draw15(random)) / 4096.0f - 4.0f);
                spawnSpark(set, k, start, direction, w, random);
            }
            for (std::size_t k = 72; k < 96; ++k) set.sparks[k].state = 0;
            break;
        }
    }
    // Kept up to date on rows before firstRow as well, so the first burst has a direction.
    field.previousEmitter = e.emitter;
    const Matrix4 view = sparkView(e, w);
    const float nearest = 340.0f / e.focal;
    const float farAway = e.focal / w[8] * 6.0f;
    for (std::size_t number = 0; number < field.sets.size(); ++number) {
        SparkSet& set = field.sets[number];
        if (set.active == 0) continue;
        const std::uint8_t before = set.age;
        set.age = static_cast<std::uint8_t>(set.age + 1);
        // A set is stepped 59 times; the sixtieth call retires it undrawn and frees it for a new
        // burst.
        if (before == 59) {
            set.active = 0;
            continue;
        }
        std::uint32_t children = 0;
        for (std::size_t k = 0; k < set.sparks.size(); ++k) {
            Spark& s = set.sparks[k];
            if (s.state == 0) continue;
            // A child is passed over once: in this same pass if its slot lies after its parent's,
            // otherwise on the next tick.
            if (s.state == 2) {
                s.state = 1;
                continue;
            }
            const ProjectedPoint head = projectPoint(view, s.position);
            const ProjectedPoint tail = projectPoint(view, s.trail2);
            const ProjectedPoint middle = projectPoint(view, s.trail1);
            const bool drawn = static_cast<float>(head.w) >= nearest && static_cast<float>(tail.w) >= nearest &&
                               (onScreen(head) || onScreen(tail));
            if (drawn) {
                // Far sparks get a quarter of the alpha: brightness 128 gives 64 at the edges and
                // 128 in the core, or 16 and 32 when far.
                const std::uint32_t far = static_cast<float>(head.w) > farAway ? 2 : 0;
                const std::uint32_t b = s.brightness;
                SparkRecord r;
                r.vertices = {sparkVertex(head, 16, rgba(98, b >> 2, 0, b >> (1 + far))),
                              sparkVertex(tail, 8, rgba(16, 0, 0, 0)),
                              sparkVertex(head, -16, rgba(98, b >> 2, 0, b >> (1 + far))),
                              sparkVertex(tail, -8, rgba(16, 0, 0, 0)),
                              sparkVertex(head, 0, rgba(128, 128, 98, b >> far)),
                              sparkVertex(middle, 0, rgba(128, b, 0, 0))};
                for (std::size_t c = 0; c < 3; ++c) {
                    r.points[c] = s.position[c];
                    r.points[3 + c] = s.trail1[c];
                    r.points[6 + c] = s.trail2[c];
                }
                r.brightness = s.brightness;
                out.push_back(r);
                if (children < 4) {
                    // One chance in four (8192 of 32768), drawn before the age and the free slots
                    // are looked at.
                    const std::uint32_t roll = draw15(random);
                    if (roll < 8192 && set.age < 46 && set.liveCount < 96) {
                        for (std::size_t f = set.sparks.size(); f-- > 0;) {
                            if (set.sparks[f].state != 0) continue;
                            const Point3 direction = unitYxz({s.velocity[0], -s.velocity[1], s.velocity[2]});
                            spawnSpark(set, f, s.position, direction, w, random);
                            Spark& child = set.sparks[f];
                            // Must follow spawnSpark, which sets state 1.
                            child.state = 2;
                            if (child.velocity[1] < w[9]) child.velocity[1] = w[9];
                            s.brightness = 128;
                            ++children;
                            break;
                        }
                    }
                }
            }
            // Trails shift every second tick, set 0 on even ages and set 1 on odd ones. trail2 has
            // to take trail1 before that is overwritten.
            if ((set.age + number) % 2 == 0) {
                s.trail2 = s.trail1;
                s.trail1 = s.position;
            }
            for (std::size_t c = 0; c < 3; ++c) s.position[c] = s.position[c] + s.velocity[c];
            s.velocity[1] = s.velocity[1] + w[10];
            const std::int32_t dimmer = static_cast<std::int32_t>(s.brightness) - 8;
            s.brightness = static_cast<std::uint8_t>(dimmer < 16 ? 16 : dimmer);
            // A spark has 1200 chances in 32768, about one in 27, to die after its step; the set
            // closes early with its last spark, ready for a new burst.
            if (draw15(random) <= 1199) {
                s.state = 0;
                set.liveCount = static_cast<std::uint8_t>(set.liveCount - 1);
                if (set.liveCount == 0) {
                    set.active = 0;
                    break;
                }
            }
        }
    }
}

} // namespace varnel::ui
