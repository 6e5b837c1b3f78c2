/*
 * Builds the menus' scene constants from floats read out of the executable at addresses the
 * release row gives, plus one fixed address. Each float table becomes a light set: its vectors
 * pass through lightDirection, which normalises with the integer square root here, and its other
 * values become colours. The cursor's reads share one check near the end, and only then are the
 * camera rows read.
 */
#include "host/menu_scene/scene_constants.hpp"

#include "core/maths.hpp"

#include <bit>

namespace varnel::host::live {

// Finds the root bit by bit in integers, so the result does not hang on the platform's maths
// library. For 4.0 the exponent 2 halves to 1 and q ends as 0x01000000, which packs to 0x40000000,
// or 2.0.
float sqrtFloat(float x) {
    std::int32_t ix = std::bit_cast<std::int32_t>(x);
    // NaN stays NaN and +infinity stays itself; -infinity becomes NaN through infinity minus
    // infinity.
    if ((ix & 0x7F800000) == 0x7F800000) return x * x + x;
    if (ix <= 0) {
        // Either zero comes back with its sign; other negative inputs give a quiet NaN.
        if ((ix & 0x7FFFFFFF) == 0) return x;
        return std::bit_cast<float>(0x7FC00000u);
    }
    std::int32_t exponent = ix >> 23;
    if (exponent == 0) {
        std::int32_t shifts = 0;
        while ((ix & 0x00800000) == 0) {
            ix <<= 1;
            ++shifts;
        }
        // A subnormal has the scale of exponent field 1, hence the minus one: the bit pattern 1
        // takes 23 shifts and ends at exponent -149 once the bias is off.
        exponent -= shifts - 1;
    }
    exponent -= 127;
    ix = (ix & 0x007FFFFF) | 0x00800000;
    // An odd exponent lends one doubling to the mantissa so that it halves exactly; the shift
    // rounds down, so -1 stays -1.
    if ((exponent & 1) != 0) ix += ix;
    exponent >>= 1;

    ix += ix;
    std::int32_t q = 0;
    std::int32_t s = 0;
    // Yields 25 bits of root, the lowest being a rounding bit that the packing below shifts out.
    for (std::int32_t r = 0x01000000; r != 0; r >>= 1) {
        const std::int32_t t = s + r;
        if (t <= ix) {
            s = t + r;
            ix -= t;
            q += r;
        }
        ix += ix;
    }
    // A remainder rounds to nearest, ties to even.
    if (ix != 0) q += q & 1;
    // The leading bit of q >> 1 adds one to the exponent field, so the base is 126 (0x3F000000)
    // and not 127. The unsigned shift lets a negative exponent wrap into place.
    const std::int32_t bits =
        (q >> 1) + 0x3F000000 + static_cast<std::int32_t>(static_cast<std::uint32_t>(exponent) << 23);
    return std::bit_cast<float>(bits);
}

// Returns a unit vector opposite to v, with y left unflipped under keepY. lengthSquared is v's own
// squared length and must be above zero; the second division takes out the rounding error of the
// first.
std::array<float, 4> lightDirection(std::array<float, 3> v, float lengthSquared, bool keepY) {
    const float n = sqrtFloat(lengthSquared);
    const float x = v[0] / n, y = v[1] / n, z = v[2] / n;
    const float r = sqrtFloat(y * y + x * x + z * z);
    return {-x / r, keepY ? y / r : -y / r, -z / r, 0.0f};
}

namespace {

float squares(float a, float b, float c) { return a * a + b * b + c * c; }

// Lights 0 to 2 of sets 0, 1, 2 and 4 share one shape: (p, 1, p), (1, q, -1)
// and a free vector.
LightSet threeLights(float p, float q, std::array<float, 3> third, bool keepY) {
    LightSet set;
    set.light[0].direction = lightDirection({p, 1.0f, p}, p * p + 1.0f + p * p, keepY);
    set.light[1].direction = lightDirection({1.0f, q, -1.0f}, q * q + 1.0f + 1.0f, keepY);
    set.light[2].direction = lightDirection(third, squares(third[0], third[1], third[2]), keepY);
    return set;
}

using Colour = std::array<float, 3>;
Colour grey(float v) { return {v, v, v}; }

// Returns the set it was given, so callers holding a local must copy the result out.
LightSet& coloured(LightSet& set, const Colour& c0, const Colour& c1, const Colour& c2, const Colour& ambient) {
    set.light[0].colour = c0;
    set.light[1].colour = c1;
    set.light[2].colour = c2;
    set.ambient = ambient;
    return set;
}

// The lengths are squared ones and must match their vectors: (35, 25, 60) goes with 1225 + 625 +
// 3600 = 5450.
LightSet fixedLights(const std::array<std::array<float, 3>, 3>& vectors, const std::array<float, 3>& lengths) {
    LightSet set;
    for (std::size_t i = 0; i < 3; ++i) set.light[i].direction = lightDirection(vectors[i], lengths[i], false);
    return set;
}

} // namespace

LightSet makeLightSetA(std::span<const float, 7> a) {
    // Some floats serve twice: a[0] shapes light 0 and colours lights 1 and 2, and a[2] is both
    // light 2's y and the ambient grey.
    LightSet set = threeLights(a[0], a[4], {a[5], a[2], a[6]}, false);
    return coloured(set, grey(a[1]), {a[3], a[3], a[0]}, grey(a[0]), grey(a[2]));
}

LightSet makeLightSetB(std::span<const float, 6> b) {
    // The one set that keeps the sign of y.
    LightSet set = threeLights(b[0], b[1], {b[3], b[4], b[5]}, true);
    return coloured(set, grey(b[1]), {b[2], b[2], b[0]}, grey(b[0]), grey(b[0]));
}

LightSet makeLightSetC(std::span<const float, 7> c) {
    LightSet set = threeLights(c[0], c[3], {c[4], c[5], c[6]}, false);
    return coloured(set, grey(c[1]), {c[2], c[2], c[0]}, grey(c[0]), grey(c[2]));
}

LightSet makeLightSetF(std::span<const float, 8> f) {
    LightSet set;
    set.light[0].direction = lightDirection({0.5f, 1.0f, 0.5f}, 1.5f, false);
    set.light[1].direction = lightDirection({1.0f, f[3], -1.0f}, f[3] * f[3] + 1.0f + 1.0f, false);
    set.light[2].direction = lightDirection({f[4], f[5], f[6]}, squares(f[4], f[5], f[6]), false);
    return coloured(set, grey(f[0]), {f[2], f[2], f[1]}, grey(f[1]), grey(f[7]));
}

core::Outcome<MenuSceneConstants> menuSceneConstants(const assets::ExecutableImage& image,
                                                     const assets::ReleaseRow& row) {
    using Result = core::Outcome<MenuSceneConstants>;
    const auto& block = row.menuSceneConstants;
    MenuSceneConstants out;
    assets::ExeCursor cursor(image);
    const auto readFloats = [&](std::uint32_t address, std::span<float> into) {
        for (std::size_t i = 0; i < into.size(); ++i)
            into[i] = cursor.readFloat(address + 4 * static_cast<std::uint32_t>(i));
    };
    std::array<float, 7> a{}, c{};
    std::array<float, 6> b{};
    readFloats(block[0], a);
    readFloats(block[1], b);
    readFloats(block[2], c);
    // These are sets 0 to 2; lightSetsHigh continues with 3 to 5, so its order matters too.
    out.lightSetsLow = {makeLightSetA(a), makeLightSetB(b), makeLightSetC(c)};

    const float d = cursor.readFloat(block[9]);
    const float h = cursor.readFloat(block[8]);
    LightSet awards = fixedLights({{{35.0f, 25.0f, 60.0f}, {-70.0f, 12.0f, 0.0f}, {35.0f, 0.0f, -60.0f}}},
                                  {5450.0f, 5044.0f, 4825.0f});
    coloured(awards, grey(0.5f), grey(d), grey(h), grey(h));

    std::array<float, 5> e{};
    readFloats(block[10], e);
    LightSet turntable =
        fixedLights({{{2.0f, 2.0f, -2.0f}, {2.0f, 2.0f, 2.0f}, {-2.0f, 2.0f, -2.0f}}}, {12.0f, 12.0f, 12.0f});
    coloured(turntable, {0.5f, 0.5f, e[2]}, {e[0], e[0], e[3]}, {e[1], e[1], e[4]}, {0.25f, 0.25f, e[0]});

    std::array<float, 8> f{};
    readFloats(block[11], f);
    out.lightSetsHigh = {turntable, makeLightSetF(f), awards};

    out.paintParameter = cursor.readFloat(kPaintParameterAddress);
    for (std::size_t i = 0; i < 5; ++i) out.scales[i] = cursor.readFloat(block[3 + i]);
    // Values read so far count only once this passes, so any new cursor read belongs above it.
    if (auto read = cursor.outcome(); !read.ok) return Result::wrap("the menus' scene constants", read);

    auto rows = assets::readVsCarCameraRows(image, row);
    if (!rows.ok) return Result::passOn(rows);
    out.vsCarCameras = std::move(rows.value.rows);
    const float halfA = core::atanFloat(0.47554347f);
    const float halfB = core::atanFloat(0.625f);
    // The arctangent gives half the angle, so it is doubled: 0.625 makes about 1.117 radians, or
    // 64 degrees.
    out.viewAngleA = halfA + halfA;
    out.viewAngleB = halfB + halfB;
    out.nearClip = 4.0f;
    out.farClip = 30000.0f;
    return out;
}

} // namespace varnel::host::live
