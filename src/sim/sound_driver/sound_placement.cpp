/*
 * Works out how a source sounds to a listener, using functions that share no state. placeSound
 * takes the bearing from relativeAngle, then derives elevation, distance and the Doppler entry
 * from the same listener-minus-source differences. The level functions and the nearest-car choice
 * take plain numbers. Wrap limits come from the caller's word table, and each wrap corrects once,
 * so an angle several turns out stays out of range.
 */
#include "sim/sound_driver/sound_placement.hpp"

#include "core/maths.hpp"
#include "sim/sound_driver/sound_driver.hpp"

#include <algorithm>
#include <cmath>

namespace varnel::sim {

namespace {

constexpr float kPlacementLargest = 3.4028235e38f;

// The arctangent series of the elevation, for |s| up to 1.
float series(float s) {
    // q carries the minus sign, so the products build s - s^3/3 + s^5/5 - s^7/7 + s^9/9.
    // Regrouping the terms can change the rounding.
    const float q = -(s * s);
    const float qs = q * s;
    const float qsq = qs * q;
    const float qsqq = qsq * q;
    float p = qs * 0.33333334f;
    p = p + s;
    p = p + qsq * 0.2f;
    p = p + qsqq * 0.14285715f;
    p = p + (q * qsqq) * 0.11111111f;
    return p;
}

} // namespace

float relativeAngle(float heading, const Vec3f& listener, const Vec3f& source, const CarSoundConstants& words,
                    float relativeLow, float relativeHigh) {
    const float dx = listener[0] - source[0];
    const float dz = listener[2] - source[2];
    float c = heading;
    // With no horizontal offset there is no bearing; keeping the heading makes the relative angle
    // 0, which placeSound turns into pan 64.
    if (!(dx == 0.0f && dz == 0.0f)) {
        c = core::atan2f(-dx, dz) + words.real(1);
        if (c < 0.0f)
            c = c + words.real(2);
        else if (c > words.real(3))
            c = c - words.real(3);
    }
    c = c - heading;
    if (c < 0.0f)
        c = c + relativeLow;
    else if (c > relativeHigh)
        c = c - relativeHigh;
    return c;
}

Placement placeSound(const Vec3f& listener, const Vec3f& listenerVelocity, const Vec3f& source,
                     const Vec3f& sourceVelocity, float heading, float elevationOffset,
                     const CarSoundConstants& words) {
    Placement p;
    const float dx = listener[0] - source[0];
    const float dy = listener[1] - source[1];
    const float dz = listener[2] - source[2];
    p.sameXZ = dx == 0.0f && dz == 0.0f;

    const float a = relativeAngle(heading, listener, source, words, words.real(4), words.real(5));
    const float span = words.real(6);
    // The add wraps as the console's word does: a saturated pan of the
    // largest word plus 64 comes round to 63.
    p.pan =
        static_cast<std::int32_t>((static_cast<std::uint32_t>(saturatingFloatToInt(a * 255.0f / span)) + 64u) & 255u);
    p.angle = a > words.real(7) ? a - span : a;

    float e = 0.0f;
    if (!(dy == 0.0f && !std::signbit(dy))) {
        const float h = std::sqrt(dz * dz + dx * dx);
        if (h == 0.0f) {
            e = 1.5707964f;
        } else {
            const float t = std::fabs(dy / h);
            // The series needs |s| up to 1, so steeper slopes use atan t = pi/4 - atan((1 - t) /
            // (t + 1)): t = 3 gives s = -0.5 and 0.7854 + 0.4637 = 1.2491.
            e = t > 1.0f ? 0.785398f - series((1.0f - t) / (t + 1.0f)) : series(t);
        }
        if (dy < 0.0f) e = -e;
    }
    e = e + elevationOffset;
    if (e > words.real(8))
        e = e - words.real(9);
    else if (e < words.real(10))
        e = e + words.real(11);
    p.elevation = e;

    p.distance = std::sqrt(std::fabs(dy * dy + dx * dx + dz * dz));
    // For coincident points a finite n times zero differences gives speed 0; an infinite n would
    // give NaN.
    const float n = p.distance == 0.0f ? kPlacementLargest : 1.0f / p.distance;
    float vs = n * dy * sourceVelocity[1] + n * dx * sourceVelocity[0] + n * dz * sourceVelocity[2];
    // A positive speed is towards the listener. Only the upper side is limited, and word 13 must
    // be under 340 to keep the divisor below positive.
    vs = std::min(vs, words.real(13));
    float vl = n * dy * listenerVelocity[1] + n * dx * listenerVelocity[0] + n * dz * listenerVelocity[2];
    vl = std::min(vl, words.real(12));
    p.closing = vs - vl;

    const float r = (340.0f - vl) / (340.0f - vs);
    const float m = r < 1.0f ? 256.0f - (1.0f - r) * words.real(14) * 10.0f : (r - 1.0f) * words.real(15) + 256.0f;
    // Equal speeds give r = 1, index 256 and so word 281. The clamp keeps reads within words 25 to
    // 536.
    const std::int32_t index = std::clamp(saturatingFloatToInt(m), 0, 511);
    p.shift = words.words[static_cast<std::size_t>(25 + index)];
    return p;
}

std::int32_t shapeLevel(float x, std::int32_t top) {
    const auto a = static_cast<float>(top);
    // With top 100, x = 50 gives 100 - (6 / 3.5 - 1) * 20 = 85.7, so 85. A negative top would
    // cross the clamp's bounds.
    const float y = a - (6.0f / (x * 5.0f / a + 1.0f) - 1.0f) * (a / 5.0f);
    return std::clamp(saturatingFloatToInt(y), 0, top);
}

float attenuate(float level, float distance, float factor, float cap) {
    const float d = distance * distance * factor;
    // The cap applies only past 198; nearer, the level returns unchanged. Level 100 at d = 396
    // gives 50 if the cap allows.
    if (d > 198.0f) return std::min(level * 198.0f / d, cap);
    return level;
}

float facingFactor(float carHeading, float listenerHeading, float placementAngle, const CarSoundConstants& words) {
    float a = carHeading - listenerHeading;
    if (a > words.real(17))
        a = a - words.real(18);
    else if (a < words.real(19))
        a = a + words.real(20);
    a = a - placementAngle;
    const float b = (std::fabs(a) - words.real(21)) * words.real(22);
    if (b > words.real(23)) return words.real(24);
    if (b > 0.0f) return 1.0f - b;
    return 1.0f;
}

NearestCars nearestCars(std::span<const float> distances, std::span<const std::uint8_t> present,
                        std::int32_t firstCar) {
    NearestCars nearest;
    for (std::size_t c = static_cast<std::size_t>(firstCar); c < distances.size() && c < present.size(); ++c) {
        // The negated comparison also rejects a NaN distance, which would upset the ordering
        // below.
        if (present[c] == 0 || !(distances[c] < 800.0f)) continue;
        std::int32_t at = 0;
        while (at < nearest.count &&
               distances[static_cast<std::size_t>(nearest.cars[static_cast<std::size_t>(at)])] <= distances[c])
            ++at;
        if (at == 6) continue;
        // A full list shifts from slot 5, so its farthest car drops out: inserting at 2 moves
        // slots 2 to 4 into 3 to 5.
        const std::int32_t last = std::min(nearest.count, 5);
        for (std::int32_t k = last; k > at; --k)
            nearest.cars[static_cast<std::size_t>(k)] = nearest.cars[static_cast<std::size_t>(k - 1)];
        nearest.cars[static_cast<std::size_t>(at)] = static_cast<std::int32_t>(c);
        nearest.count = std::min(nearest.count + 1, 6);
    }
    return nearest;
}

} // namespace varnel::sim
