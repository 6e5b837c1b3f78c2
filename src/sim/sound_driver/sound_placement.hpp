#pragma once
// Where a sound sits for a listener: its pan, angle, elevation, distance,
// closing speed and Doppler offset, and the level shaping every positioned
// sound passes through. Single precision in the game's order throughout.

#include "sim/sound/sound_tables.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace varnel::sim {

using Vec3f = std::array<float, 3>;

struct Placement {
    bool sameXZ = false;
    std::int32_t pan = 0;
    float angle = 0.0f;
    float elevation = 0.0f;
    float distance = 0.0f;
    float closing = 0.0f;
    std::uint32_t shift = 0; // an offset note word from the Doppler table
};

// The bearing of the source from the listener relative to the heading x,
// wrapped by the bearing wraps (words 1 to 3) and the relative wraps.
float relativeAngle(float heading, const Vec3f& listener, const Vec3f& source, const CarSoundConstants& words,
                    float relativeLow, float relativeHigh);
// The placement of a source (position, velocity) for a listener; the
// elevation offset is added to the elevation before its wraps.
Placement placeSound(const Vec3f& listener, const Vec3f& listenerVelocity, const Vec3f& source,
                     const Vec3f& sourceVelocity, float heading, float elevationOffset, const CarSoundConstants& words);
// 0 at 0 and top at top, rising steeply first; held to 0 to top.
std::int32_t shapeLevel(float x, std::int32_t top);
// The level over distance: past D = distance^2 x factor of 198 it falls as
// 198 / D, at most the cap.
float attenuate(float level, float distance, float factor, float cap);
// How much a car faces the listener: 1, falling with the angle, or the floor.
float facingFactor(float carHeading, float listenerHeading, float placementAngle, const CarSoundConstants& words);
// The at most six cars of the list nearer than 800, nearest first (a tie
// keeps the earlier car first).
struct NearestCars {
    std::array<std::int32_t, 6> cars{};
    std::int32_t count = 0;
};
NearestCars nearestCars(std::span<const float> distances, std::span<const std::uint8_t> present, std::int32_t firstCar);

} // namespace varnel::sim
