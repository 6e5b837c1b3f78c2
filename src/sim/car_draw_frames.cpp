/*
 * Builds the cars' 4x4 matrices, with pitchYawMatrix composing its two rotations through
 * multiply4.
 */
#include "sim/car_draw_frames.hpp"

namespace varnel::sim {

Mat4 multiply4(const Mat4& a, const Mat4& b) {
    Mat4 out{};
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            // The brackets fix the order of the sums; regrouping them can change the last bits.
            out[4 * i + j] =
                ((a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j]) + a[4 * i + 2] * b[8 + j]) + a[4 * i + 3] * b[12 + j];
        }
    }
    return out;
}

Mat4 pitchYawMatrix(float pitch, float yaw) {
    const core::SineCosine sc = core::sinCos(pitch);
    Mat4 aboutX{};
    aboutX[0] = 1.0f;
    aboutX[5] = sc.cosine;
    aboutX[6] = sc.sine;
    // Subtracting from zero gives +0 for a zero sine, where negation would give -0.
    aboutX[9] = 0.0f - sc.sine;
    aboutX[10] = sc.cosine;
    aboutX[15] = 1.0f;
    return multiply4(core::rotationY(yaw), aboutX);
}

} // namespace varnel::sim
