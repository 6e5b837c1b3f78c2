#pragma once
// The shadow pass's rays toward the sun from a row of pixels: each pixel's
// point rebuilt from its depth through the inverse clip matrix, lifted
// toward the sun by a bias that grows with its distance from the camera.

#include <cstdint>

namespace varnel::shaders::raytrace {

// What every pixel of a draw reads the same.
struct SunRays {
    float width = 0, height = 0;
    float inverseClip[16] = {}; // row vectors
    float sun[3] = {0, 0, 0}, camera[3] = {0, 0, 0};
    float bias = 0, relativeBias = 0;
};

// (x, y, z, 1) x m, row vectors, divided by w: the point of a pixel's
// normalised position and depth through an inverse clip matrix; false when w
// is 0 or the point is not finite.
bool unproject(const float m[16], float x, float y, float z, float out[3]);

// The origins of the rays toward the sun from the pixels x .. x + count - 1
// of row y, whose depths are `depths`: one for each pixel with a depth above
// 0 (0 is the sky) whose point is finite, in the pixels' order; origins[n]
// is from pixel x + pixels[n]. The count of rays. `lanes`: four pixels at a
// time, each with the bits of one pixel at a time (false).
std::uint32_t sunRayOrigins(const SunRays& s, const float* depths, std::int32_t x, std::int32_t y, std::uint32_t count,
                            float (*origins)[3], std::uint8_t* pixels, bool lanes = true);

} // namespace varnel::shaders::raytrace
