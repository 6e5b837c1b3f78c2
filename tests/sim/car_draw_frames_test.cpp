#include "sim/car_draw_frames.hpp"

#include "core/maths.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace varnel::sim {
namespace {

Vec4 rowTimes(const Vec4& v, const Mat4& m) { return core::transformPoint(m, v); }

TEST(PitchYawMatrix, ZeroAnglesGiveTheIdentity) {
    const Mat4 m = pitchYawMatrix(0.0f, 0.0f);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

TEST(PitchYawMatrix, TakesTheYawOffFirstThenThePitch) {
    // A forward vector of pitch p and yaw y comes out straight ahead, and the
    // vector straight ahead of the car's roof comes out straight up (-y).
    struct Case {
        float pitch;
        float yaw;
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{0.3f, 0.0f}, Case{0.0f, 1.2f}, Case{-0.7f, 2.5f}, Case{1.1f, -3.0f},
                         Case{-1.5f, -0.4f}}) {
        const core::SineCosine p = core::sinCos(c.pitch);
        const core::SineCosine y = core::sinCos(c.yaw);
        const Vec4 forward{-y.sine * p.cosine, p.sine, y.cosine * p.cosine, 0.0f};
        const Vec4 roof{-y.sine * p.sine, -p.cosine, y.cosine * p.sine, 0.0f};
        const Mat4 m = pitchYawMatrix(c.pitch, c.yaw);
        const Vec4 ahead = rowTimes(forward, m);
        const Vec4 up = rowTimes(roof, m);
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " yaw " << c.yaw);
        EXPECT_NEAR(ahead[0], 0.0f, 2e-6f);
        EXPECT_NEAR(ahead[1], 0.0f, 2e-6f);
        EXPECT_NEAR(ahead[2], 1.0f, 2e-6f);
        EXPECT_NEAR(up[0], 0.0f, 2e-6f);
        EXPECT_NEAR(up[1], -1.0f, 2e-6f);
        EXPECT_NEAR(up[2], 0.0f, 2e-6f);
    }
}

TEST(PitchYawMatrix, IsTheFullProductOfTheTwoRotations) {
    // Bit for bit the four-term sums of rotationY(yaw) with the rotation
    // about X, written out here for one element of each kind.
    const float pitch = 0.61f;
    const float yaw = -2.2f;
    const Mat4 m = pitchYawMatrix(pitch, yaw);
    const Mat4 r = core::rotationY(yaw);
    const core::SineCosine p = core::sinCos(pitch);
    const float minusS = 0.0f - p.sine;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(m[0]),
              std::bit_cast<std::uint32_t>(((r[0] * 1.0f + r[1] * 0.0f) + r[2] * 0.0f) + r[3] * 0.0f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(m[9]),
              std::bit_cast<std::uint32_t>(((r[8] * 0.0f + r[9] * p.cosine) + r[10] * minusS) + r[11] * 0.0f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(m[10]),
              std::bit_cast<std::uint32_t>(((r[8] * 0.0f + r[9] * p.sine) + r[10] * p.cosine) + r[11] * 0.0f));
    EXPECT_EQ(m[15], 1.0f);
}

} // namespace
} // namespace varnel::sim
