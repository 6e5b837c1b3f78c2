#pragma once
// The cars' draw frames: once per tick, before any view step, each car's
// body matrix, wheel points, wheel angles, pitch, roll, ride height and
// wheel spin are made from the race state. Angles come from the race data's
// arctangent table; every product is a full single-precision 4x4 product
// summed as four products in index order.

#include "core/maths.hpp"
#include "sim/race_state.hpp"

namespace varnel::sim {

// rotationY(yaw) times the rotation about X by `pitch` (rows (1, 0, 0, 0),
// (0, c, s, 0), (0, -s, c, 0), (0, 0, 0, 1) from sinCos(pitch)). A row
// vector times the result has the yaw taken off first, then the pitch.
Mat4 pitchYawMatrix(float pitch, float yaw);

// a times b, each element the sum of its four products in index order.
Mat4 multiply4(const Mat4& a, const Mat4& b);

} // namespace varnel::sim
