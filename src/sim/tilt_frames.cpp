/*
 * Builds the tilt matrices, direction angles and rounded vectors for the body and wheel steps. The
 * routines keep no state; the arctangent table comes from the caller.
 */
#include "sim/tilt_frames.hpp"

#include "core/maths.hpp"
#include "sim/car_draw_frames.hpp"
#include "sim/sim_fault.hpp"

#include <cmath>

namespace varnel::sim {

namespace {

Mat4 aboutX(float angle) {
    const core::SineCosine sc = core::sinCos(angle);
    return {1.0f, 0.0f,     0.0f,      0.0f, 0.0f, sc.cosine, sc.sine, 0.0f,
            0.0f, -sc.sine, sc.cosine, 0.0f, 0.0f, 0.0f,      0.0f,    1.0f};
}

Mat4 aboutZ(float angle) {
    const core::SineCosine sc = core::sinCos(angle);
    return {sc.cosine, sc.sine, 0.0f, 0.0f, -sc.sine, sc.cosine, 0.0f, 0.0f,
            0.0f,      0.0f,    1.0f, 0.0f, 0.0f,     0.0f,      0.0f, 1.0f};
}

} // namespace

std::pair<Mat4, Mat4> tiltFrames(float a, float b) {
    // Reversing the factors and negating both angles undoes the first product, so no general
    // matrix inversion is needed.
    return {multiply4(aboutX(-a), aboutZ(-b)), multiply4(aboutZ(b), aboutX(a))};
}

VectorAngles vectorAngles(std::span<const float> arctangent, float a, float b, float c) {
    VectorAngles out{};
    out.length = std::sqrt(b * b + c * c);
    out.yaw = -tableAtan2(arctangent, c, -b);
    out.pitch = tableAtan2(arctangent, a, out.length);
    return out;
}

Vec4 quantize4(const Vec4& v, float scale) {
    Vec4 out{};
    // The cut to a word drops the rest: 1.2345 becomes 1234, and a scale of 0.001 then gives about
    // 1.234.
    for (std::size_t k = 0; k < 4; ++k) out[k] = static_cast<float>(core::consoleWord(v[k] * 1000.0f)) * scale;
    return out;
}

} // namespace varnel::sim
