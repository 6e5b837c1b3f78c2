// The shadow pass's rays toward the sun from a row of pixels: hand-worked
// points and lifts, the pixels that send none (the sky, depths not above 0,
// a w of 0, points that are not finite), and four pixels at a time against
// one at a time on random rows, matrices and cameras (NaN, infinities, huge
// and tiny values, -0 among them).
#include "shaders/raytrace/sun_rays.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace varnel::shaders::raytrace {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

SunRays identityRays(float width, float height) {
    SunRays s;
    s.width = width;
    s.height = height;
    for (int i = 0; i < 4; ++i) s.inverseClip[i * 5] = 1.0f;
    s.sun[1] = 1.0f;
    return s;
}

TEST(SunRays, PointsLiftedTowardTheSunByTheirDistance) {
    // Row 0 of a 4 x 2 picture through the identity: the pixels' centres at
    // x = -0.75, -0.25, 0.25, 0.75 and y = 0.5, the depth as z.
    SunRays s = identityRays(4, 2);
    s.camera[0] = -0.75f;
    s.camera[1] = 0.5f;
    s.camera[2] = -2.5f;
    s.bias = 1.0f;
    s.relativeBias = 0.5f;
    const float depths[4] = {0.5f, 0.0f, 1.5f, 0.5f};
    for (const bool lanes : {false, true}) {
        SCOPED_TRACE(lanes ? "four at a time" : "one at a time");
        float origins[4][3];
        std::uint8_t pixels[4];
        ASSERT_EQ(sunRayOrigins(s, depths, 0, 0, 4, origins, pixels, lanes), 3u);
        // Pixel 0: (-0.75, 0.5, 0.5), 3 from the camera: lifted 1 + 1.5.
        EXPECT_EQ(pixels[0], 0);
        EXPECT_EQ(origins[0][0], -0.75f);
        EXPECT_EQ(origins[0][1], 3.0f);
        EXPECT_EQ(origins[0][2], 0.5f);
        // Pixel 1 is the sky. Pixel 2: (0.25, 0.5, 1.5), (1, 0, 4) from the
        // camera: sqrt(17) / 2 + 1 up.
        EXPECT_EQ(pixels[1], 2);
        EXPECT_EQ(origins[1][0], 0.25f);
        EXPECT_FLOAT_EQ(origins[1][1], 0.5f + 1.0f + std::sqrt(17.0f) * 0.5f);
        EXPECT_EQ(origins[1][2], 1.5f);
        // Pixel 3: (0.75, 0.5, 0.5), (1.5, 0, 3) away: sqrt(11.25) / 2 + 1.
        EXPECT_EQ(pixels[2], 3);
        EXPECT_EQ(origins[2][0], 0.75f);
        EXPECT_FLOAT_EQ(origins[2][1], 0.5f + 1.0f + std::sqrt(11.25f) * 0.5f);
    }
}

TEST(SunRays, PixelsWithoutAUsablePointSendNoRay) {
    const struct {
        const char* what;
        float depth;
        float clip33; // the inverse matrix's w from the 1 of the point
        float clip00; // x from x
    } cases[] = {
        {"the sky", 0.0f, 1, 1},
        {"-0", -0.0f, 1, 1},
        {"a depth below 0", -0.25f, 1, 1},
        {"a NaN depth", kNaN, 1, 1},
        {"an infinite depth", kInfinity, 1, 1},
        {"a w of 0", 0.5f, 0, 1},
        {"a NaN w", 0.5f, kNaN, 1},
        {"an infinite x", 0.5f, 1, kInfinity},
        {"an x past the floats", 0.5f, 1e-38f, 1e30f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SunRays s = identityRays(16, 16);
        s.inverseClip[15] = c.clip33;
        s.inverseClip[0] = c.clip00;
        float depths[7] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
        depths[5] = c.depth; // the second four's second lane
        const bool pointLess = c.clip33 != 1 || c.clip00 != 1;
        for (const bool lanes : {false, true}) {
            float origins[7][3];
            std::uint8_t pixels[7];
            const std::uint32_t n = sunRayOrigins(s, depths, 3, 5, 7, origins, pixels, lanes);
            // A matrix without usable points spoils every pixel.
            ASSERT_EQ(n, pointLess ? 0u : 6u) << (lanes ? "four at a time" : "one at a time");
            for (std::uint32_t r = 0; r < n; ++r) EXPECT_EQ(pixels[r], r < 5 ? r : r + 1);
        }
    }
    // No size, no rays.
    const float depths[2] = {0.5f, 0.5f};
    float origins[2][3];
    std::uint8_t pixels[2];
    for (const bool lanes : {false, true}) {
        EXPECT_EQ(sunRayOrigins(identityRays(0, 16), depths, 0, 0, 2, origins, pixels, lanes), 0u);
        EXPECT_EQ(sunRayOrigins(identityRays(16, kNaN), depths, 0, 0, 2, origins, pixels, lanes), 0u);
        EXPECT_EQ(sunRayOrigins(identityRays(16, 16), depths, 0, 0, 0, origins, pixels, lanes), 0u);
    }
}

// Any NaN counts as any other (where two NaNs meet the compiler may put
// either first); every other value by its bits, -0 apart from 0.
bool sameFloat(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    std::uint32_t x, y;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    return x == y;
}

float randomValue(std::mt19937& random, bool wild) {
    static const float kEdges[] = {0.0f,   -0.0f, 1.0f,   -1.0f,     0.5f,       1e-30f, -1e-30f, 1e30f,
                                   -1e30f, 3e38f, 1e-45f, kInfinity, -kInfinity, kNaN,   0.001f,  2.0f};
    const std::uint32_t pick = random() % 16;
    if (wild && pick < 5) return kEdges[random() % 16];
    return std::uniform_real_distribution<float>(-4.0f, 4.0f)(random);
}

TEST(SunRays, FourPixelsAtATimeGiveTheBitsOfOneAtATime) {
    std::mt19937 random(89);
    std::uint32_t rays = 0, unusual = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const bool wild = trial % 2 == 1;
        SunRays s;
        s.width = trial % 97 == 0 ? randomValue(random, true) : static_cast<float>(1 + random() % 4096);
        s.height = static_cast<float>(1 + random() % 2160);
        for (float& m : s.inverseClip) m = randomValue(random, wild && random() % 4 == 0);
        // A usable w most of the time.
        if (random() % 4 != 0) s.inverseClip[15] = std::uniform_real_distribution<float>(0.5f, 2.0f)(random);
        for (int c = 0; c < 3; ++c) {
            s.sun[c] = randomValue(random, wild && random() % 4 == 0);
            s.camera[c] = randomValue(random, wild && random() % 4 == 0) * 100.0f;
        }
        if (trial % 16 == 3) {
            // An axis of -0 throughout: its points' and origins' zeros keep
            // the sum's sign (0 + -0 is 0).
            const std::uint32_t c = random() % 3;
            for (int k = 0; k < 4; ++k) s.inverseClip[4 * k + c] = -0.0f;
            s.sun[c] = -0.0f;
        }
        s.bias = randomValue(random, false);
        s.relativeBias = randomValue(random, wild && random() % 4 == 0) * 0.001f;
        const std::uint32_t count = 1 + random() % 16;
        float depths[16];
        for (float& d : depths) {
            const std::uint32_t pick = random() % 8;
            d = pick == 0           ? 0.0f
                : pick == 1 && wild ? randomValue(random, true)
                                    : std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        }
        const auto x = static_cast<std::int32_t>(random() % 8192) - 2048,
                   y = static_cast<std::int32_t>(random() % 4096);
        float one[16][3], four[16][3];
        std::uint8_t onePixels[16], fourPixels[16];
        const std::uint32_t n = sunRayOrigins(s, depths, x, y, count, one, onePixels, false);
        ASSERT_EQ(sunRayOrigins(s, depths, x, y, count, four, fourPixels, true), n) << "trial " << trial;
        for (std::uint32_t r = 0; r < n; ++r) {
            ASSERT_EQ(fourPixels[r], onePixels[r]) << "trial " << trial << ", ray " << r;
            for (int c = 0; c < 3; ++c) {
                ASSERT_TRUE(sameFloat(four[r][c], one[r][c])) << "trial " << trial << ", ray " << r << ", axis " << c
                                                              << ": " << four[r][c] << " against " << one[r][c];
                unusual += std::isfinite(one[r][c]) && one[r][c] != 0.0f ? 0 : 1;
            }
        }
        rays += n;
    }
    // The rows gave rays, and some of them zeros and values past the floats.
    EXPECT_GT(rays, 100000u);
    EXPECT_GT(unusual, 100u);
}

} // namespace
} // namespace varnel::shaders::raytrace
