/*
 * Turns a row of depths into shadow ray origins, packed so that origins and pixels hold only the
 * pixels that yield a ray. sunRayOrigins checks the picture's size once, then hands the row to a
 * scalar loop or an SSE2 loop. Both rebuild the point, measure its distance from the camera and
 * move it along the sun vector. The two must change together, operation by operation, because
 * callers may pick either and expect equal bits.
 */
#include "shaders/raytrace/sun_rays.hpp"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace varnel::shaders::raytrace {

// When w is 0, out is left untouched; when the result is not finite, out has already been written,
// so callers must go by the return value.
bool unproject(const float m[16], float x, float y, float z, float out[3]) {
    const float p[4] = {x, y, z, 1.0f};
    float r[4];
    for (int c = 0; c < 4; ++c) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) sum = sum + p[k] * m[k * 4 + c];
        r[c] = sum;
    }
    // Only an exact 0 stops here: a NaN w, or a w so small that the division overflows, is caught
    // by the finite test below.
    if (r[3] == 0.0f) return false;
    const float inverse = 1.0f / r[3];
    for (int c = 0; c < 3; ++c) out[c] = r[c] * inverse;
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

namespace {

std::uint32_t originsOneByOne(const SunRays& s, const float* depths, std::int32_t x, std::int32_t y,
                              std::uint32_t count, float (*origins)[3], std::uint8_t* pixels) {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t px = x + static_cast<std::int32_t>(i);
        const float depth = depths[i];
        // Written as a negated comparison so that a NaN depth is skipped too.
        if (!(depth > 0.0f)) continue;
        // Samples at the pixel's centre: with a width of 4, pixel 0 gives -0.75 and pixel 3 gives
        // 0.75. The row below is flipped, so row 0 of 4 gives 0.75.
        const float nx = (static_cast<float>(px) + 0.5f) / s.width * 2.0f - 1.0f;
        const float ny = 1.0f - (static_cast<float>(y) + 0.5f) / s.height * 2.0f;
        float point[3];
        if (!unproject(s.inverseClip, nx, ny, depth, point)) continue;
        const float d[3] = {point[0] - s.camera[0], point[1] - s.camera[1], point[2] - s.camera[2]};
        const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // With bias 1, relativeBias 0.001 and distance 2000 the lift is 3, counted in lengths of
        // the sun vector, which is not normalised here.
        const float lift = s.bias + distance * s.relativeBias;
        for (int c = 0; c < 3; ++c) origins[n][c] = point[c] + s.sun[c] * lift;
        // The index is kept in a byte, so it identifies its pixel only while count is at most 256.
        pixels[n++] = static_cast<std::uint8_t>(i);
    }
    return n;
}

// The same four pixels at a time, each lane the operations of one pixel in
// their order.
std::uint32_t originsInLanes(const SunRays& s, const float* depths, std::int32_t x, std::int32_t y, std::uint32_t count,
                             float (*origins)[3], std::uint8_t* pixels) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), two = _mm_set1_ps(2.0f);
    const __m128 magnitudeBits = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 infinity = _mm_set1_ps(INFINITY);
    const __m128 width = _mm_set1_ps(s.width);
    const __m128 ny = _mm_set1_ps(1.0f - (static_cast<float>(y) + 0.5f) / s.height * 2.0f);
    __m128 m[16];
    for (int k = 0; k < 16; ++k) m[k] = _mm_set1_ps(s.inverseClip[k]);
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < count; i += 4) {
        float four[4] = {0, 0, 0, 0}; // past the row: the sky
        // For a count of 6 the second round copies just 2 depths, so nothing past the row is read.
        const std::uint32_t left = count - i < 4 ? count - i : 4;
        std::memcpy(four, depths + i, 4 * left);
        const __m128 depth = _mm_loadu_ps(four);
        const __m128 px = _mm_cvtepi32_ps(
            _mm_add_epi32(_mm_set1_epi32(x + static_cast<std::int32_t>(i)), _mm_setr_epi32(0, 1, 2, 3)));
        const __m128 nx = _mm_sub_ps(_mm_mul_ps(_mm_div_ps(_mm_add_ps(px, half), width), two), one);
        __m128 r[4];
        // Float addition is not associative: the sum starts at zero and adds its terms in
        // unproject's order to keep the same bits.
        for (int c = 0; c < 4; ++c)
            r[c] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(zero, _mm_mul_ps(nx, m[c])), _mm_mul_ps(ny, m[4 + c])),
                                         _mm_mul_ps(depth, m[8 + c])),
                              _mm_mul_ps(one, m[12 + c]));
        // A lane whose w is 0 divides to infinity or NaN here; the mask below drops it.
        const __m128 inverse = _mm_div_ps(one, r[3]);
        __m128 point[3];
        __m128 usable = _mm_and_ps(_mm_cmpgt_ps(depth, zero), _mm_cmpneq_ps(r[3], zero));
        for (int c = 0; c < 3; ++c) {
            point[c] = _mm_mul_ps(r[c], inverse);
            // Clearing the sign bit makes one comparison serve as isfinite: both infinities and
            // NaN fail it.
            usable = _mm_and_ps(usable, _mm_cmplt_ps(_mm_and_ps(point[c], magnitudeBits), infinity));
        }
        auto lanes = static_cast<std::uint32_t>(_mm_movemask_ps(usable)) & ((1u << left) - 1u);
        if (lanes == 0) continue;
        __m128 d[3];
        for (int c = 0; c < 3; ++c) d[c] = _mm_sub_ps(point[c], _mm_set1_ps(s.camera[c]));
        const __m128 distance =
            _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(d[0], d[0]), _mm_mul_ps(d[1], d[1])), _mm_mul_ps(d[2], d[2])));
        const __m128 lift = _mm_add_ps(_mm_set1_ps(s.bias), _mm_mul_ps(distance, _mm_set1_ps(s.relativeBias)));
        alignas(16) float o[3][4];
        for (int c = 0; c < 3; ++c) _mm_store_ps(o[c], _mm_add_ps(point[c], _mm_mul_ps(_mm_set1_ps(s.sun[c]), lift)));
        // Takes the lowest set bit first, which keeps the pixels in order: a mask of 1010 in
        // binary gives lane 1, then lane 3.
        for (; lanes != 0; lanes &= lanes - 1) {
            const auto k = static_cast<std::uint32_t>(__builtin_ctz(lanes));
            for (int c = 0; c < 3; ++c) origins[n][c] = o[c][k];
            pixels[n++] = static_cast<std::uint8_t>(i + k);
        }
    }
    return n;
}

} // namespace

std::uint32_t sunRayOrigins(const SunRays& s, const float* depths, std::int32_t x, std::int32_t y, std::uint32_t count,
                            float (*origins)[3], std::uint8_t* pixels, bool lanes) {
    // Also refuses NaN sizes; both loops divide by width and height without checking them again.
    if (!(s.width > 0.0f && s.height > 0.0f)) return 0;
    return lanes ? originsInLanes(s, depths, x, y, count, origins, pixels)
                 : originsOneByOne(s, depths, x, y, count, origins, pixels);
}

} // namespace varnel::shaders::raytrace
