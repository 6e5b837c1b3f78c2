/*
 * Turns a vector into a unit direction; a zero vector stays zero, because the substitute factor is
 * finite.
 */
#include "sim/state/vector_maths.hpp"

#include <cmath>

namespace varnel::sim {

Vec4 normalizeDirection(const Vec4& v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const float n = length > 0.0f ? 1.0f / length : 3.4028235e38f;
    return {v[0] * n, v[1] * n, v[2] * n, 0.0f};
}

} // namespace varnel::sim
