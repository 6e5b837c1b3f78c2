#pragma once
// The body of a car as a rigid body over the course: the forces summed and
// integrated each tick (drag, slipstream, rolling resistance, the air and
// landing states, the spin from the wheel forces), and the slope frames that
// tilt the body, push it out of the road and place it on the course ring.
// Also the small geometric routines the wheel steps share.

#include "sim/race/race_tick.hpp"
#include "sim/state/race_records.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace varnel::sim {

// Elementary rotations from sinCos of the angle: X(phi) rows (1, 0, 0, 0),
// (0, c, s, 0), (0, -s, c, 0), (0, 0, 0, 1); Z(theta) rows (c, s, 0, 0),
// (-s, c, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1).
Mat4 rotationX(float angle);
Mat4 rotationZ(float angle);
// The row-by-column product a . b, each element summed over k = 0 to 3 in order.
Mat4 matrixProduct(const Mat4& a, const Mat4& b);
// The row vector v times m, each lane summed x m0j + y m1j + z m2j + w m3j
// in that order (transformPoint sums y's term first).
Vec4 rowTimesInOrder(const Vec4& v, const Mat4& m);

// The tilt X(-a) . Z(-b) and its inverse Z(b) . X(a).
struct TiltFrames {
    Mat4 tilt;
    Mat4 inverse;
};
TiltFrames tiltFrames(float a, float b);

struct VectorAngles {
    float yaw;
    float pitch;
    float length;
};
VectorAngles vectorAngles(std::span<const float> arctangent, float a, float b, float c);

// Each lane times 1000, truncated to a word, back to a float, times `scale`.
Vec4 quantize4(const Vec4& v, float scale);

// The force sum, integration and spin of car `car`.
void bodyForces(TickFrame& frame, std::uint32_t car);
// The tilt, the push out of the road, the ground flags and the ring keys.
void slopeFrames(TickFrame& frame, std::uint32_t car);

} // namespace varnel::sim
