#pragma once
// The cars' draw frames: once per tick, before any view step, each car's
// body matrix, wheel points, wheel angles, pitch, roll, ride height and
// wheel spin are made from the race state. Angles come from the race data's
// arctangent table; every product is a full single-precision 4x4 product
// summed as four products in index order.

#include "core/maths.hpp"
#include "sim/state/race_state.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace varnel::sim {

struct SimData;

// rotationY(yaw) times the rotation about X by `pitch` (rows (1, 0, 0, 0),
// (0, c, s, 0), (0, -s, c, 0), (0, 0, 0, 1) from sinCos(pitch)). A row
// vector times the result has the yaw taken off first, then the pitch.
Mat4 pitchYawMatrix(float pitch, float yaw);

// a times b, each element the sum of its four products in index order.
Mat4 multiply4(const Mat4& a, const Mat4& b);

// The rotation by angles (x, y, z): about Z by -z first, then about X by -x,
// then about Y by -y, stored with the axes in the rows.
Mat4 anglesMatrix(const Vec4& angles);

// The body's frame: scaled by `scale`, moved by -offsetScale x offset, turned
// by anglesMatrix(angles) and moved to `position`; rows hold the axes and the
// last row the translation.
Mat4 bodyMatrix(const Vec4& angles, const Vec4& position, const Vec4& offset, float offsetScale, float scale);

struct FrameAngles {
    float pitch = 0.0f;
    float yaw = 0.0f;
    float roll = 0.0f;
};
// The pitch, yaw and roll of a frame given by its forward and up vectors
// (both made unit length first).
FrameAngles frameAngles(const Vec4& forward, const Vec4& up, std::span<const float> table);

// A wheel's angles before and after its turns: the base (a, 0, t, 0), the
// turn about the frame's own Y (u), the steer (s), the extra roll (v) and the
// two thresholds below which a turn is left out.
struct WheelInput {
    Vec4 base{};
    float u = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
    float firstThreshold = 0.0f;
    float secondThreshold = 0.0f;
};
Vec4 wheelAngles(const WheelInput& input, std::span<const float> table);

struct CarDrawFrame {
    Mat4 body{};
    std::array<Vec4, 4> wheels{};                      // front pair 0, 1; rear pair 2, 3
    std::array<std::array<float, 2>, 4> wheelAngles{}; // (yaw, roll)
    float pitch = 0.0f;
    float roll = 0.0f;
    float height = 0.0f;
    float spin = 0.0f;
    float spin16 = 0.0f;
    std::uint32_t drawWord = 0; // the car's line-up place: its status record
};

struct CarDrawFrames {
    std::array<CarDrawFrame, 14> cars{};
    std::uint64_t serial = 0;
};

inline constexpr std::size_t kArctangentEntries = 16384;

// The fourteen cars' frames of this tick, whether or not each car races;
// the serial is `previousSerial` + 1. An arctangent table of any other size
// than 16,384 entries is refused.
void buildCarDrawFrames(const RaceState& state, const SimData& simData, std::uint64_t previousSerial,
                        CarDrawFrames& frames);

} // namespace varnel::sim
