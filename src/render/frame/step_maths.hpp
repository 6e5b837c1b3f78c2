#pragma once
// The small matrix and vector forms the scene steps share, each written in
// the single-precision order the game's arithmetic takes.

#include "core/maths.hpp"
#include "render/frame/command_stream.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace varnel::render::steps {

using Float3 = std::array<float, 3>;

// A · B, row by row: row i of the result is row i of A times B.
inline Matrix16 multiply(const Matrix16& a, const Matrix16& b) {
    // Each row of a through b, each lane summed in core::transformPoint's
    // order, written out here so the compiler keeps it inline.
    Matrix16 out;
    for (int i = 0; i < 4; ++i) {
        const float x = a[4 * i];
        const float y = a[4 * i + 1];
        const float z = a[4 * i + 2];
        const float w = a[4 * i + 3];
        for (int j = 0; j < 4; ++j) out[4 * i + j] = ((x * b[j] + y * b[4 + j]) + z * b[8 + j]) + w * b[12 + j];
    }
    return out;
}

// (p, 1) · m.
inline Float4 pointTimes(const Float3& p, const Matrix16& m) {
    return core::transformPoint(m, {p[0], p[1], p[2], 1.0f});
}
inline Float3 xyz(const Float4& v) { return {v[0], v[1], v[2]}; }

inline Float3 sub(const Float3& a, const Float3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline float dot(const Float3& a, const Float3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline Float3 row3(const Matrix16& m, int row) { return {m[4 * row], m[4 * row + 1], m[4 * row + 2]}; }

inline constexpr Matrix16 kIdentity{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                    0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

inline std::uint32_t addTransform(CommandStream& stream, const Matrix16& world, const Matrix16& previous) {
    return stream.pushTransform(StreamTransform{world, previous});
}

// A failure of kind 0 with the given text.
inline core::Outcome<core::Done> refuse(std::string text) {
    return core::Outcome<core::Done>::failure(std::move(text));
}

} // namespace varnel::render::steps
