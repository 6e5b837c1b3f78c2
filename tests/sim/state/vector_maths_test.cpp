#include "sim/state/vector_maths.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace varnel::sim {
namespace {

std::array<std::uint32_t, 4> bitsOf(const Vec4& v) {
    return {std::bit_cast<std::uint32_t>(v[0]), std::bit_cast<std::uint32_t>(v[1]), std::bit_cast<std::uint32_t>(v[2]),
            std::bit_cast<std::uint32_t>(v[3])};
}

struct NormalizeCase {
    Vec4 in;
    Vec4 out;
};

TEST(NormalizeDirection, ScalesByTheReciprocalOfTheLengthAndClearsTheFourthLane) {
    const NormalizeCase cases[] = {
        // Times 1/13, not divided by 13: the two differ in the last bit of x and z.
        {{-3.0f, 4.0f, 12.0f, 7.0f}, {-0x1.d89d8cp-3f, 0x1.3b13b2p-2f, 0x1.d89d8cp-1f, 0.0f}},
        {{1.0f, 1.0f, 1.0f, -1.0f}, {0x1.279a74p-1f, 0x1.279a74p-1f, 0x1.279a74p-1f, 0.0f}},
        {{0.0f, -2.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}},
        // A zero length multiplies by the largest float: zero stays zero...
        {{0.0f, 0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
        // ... and a length whose squares underflow scales the lanes up by it.
        {{1e-30f, 0.0f, -1e-30f, 0.0f}, {1e-30f * 3.4028235e38f, 0.0f, -1e-30f * 3.4028235e38f, 0.0f}},
    };
    for (const NormalizeCase& c : cases) {
        SCOPED_TRACE(c.in[0]);
        EXPECT_EQ(bitsOf(normalizeDirection(c.in)), bitsOf(c.out));
    }
}

} // namespace
} // namespace varnel::sim
