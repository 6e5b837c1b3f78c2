#pragma once
// Three small geometric routines of the body and wheel steps: the ground's
// tilt as a matrix and its inverse, the yaw and pitch of a direction, and a
// vector rounded to thousandths.

#include "sim/race_state.hpp"

#include <span>
#include <utility>

namespace varnel::sim {

// The tilt X(-a) . Z(-b) and its inverse Z(b) . X(a), where X and Z are the
// elementary rotations about the x and z axes built from sinCos.
std::pair<Mat4, Mat4> tiltFrames(float a, float b);

struct VectorAngles {
    float yaw;
    float pitch;
    float length;
};
// length = sqrt(b^2 + c^2), yaw = -atan2(c, -b), pitch = atan2(a, length),
// the arctangents by table.
VectorAngles vectorAngles(std::span<const float> arctangent, float a, float b, float c);

// Each lane times 1000, truncated to a word, back to a float, times `scale`.
Vec4 quantize4(const Vec4& v, float scale);

} // namespace varnel::sim
