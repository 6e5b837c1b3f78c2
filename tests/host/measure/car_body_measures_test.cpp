/*
 * Checks measureModelBox, which turns the stored words of a car body into a box: a centre and four
 * corner blocks of floats. bodyOf builds a body from chosen floats and plainBody gives the
 * starting body; the tests measure that body as it stands or change one word first, then read back
 * the slots that depend on it. Floats are compared exactly, without a tolerance.
 */
#include "host/measure/car_body_measures.hpp"

#include <bit>
#include <gtest/gtest.h>

namespace varnel::host {
namespace {

// The words hold float bit patterns; a plain conversion to the integer word would cut 0.8f to 0.
CarBody bodyOf(std::initializer_list<std::pair<std::size_t, float>> words) {
    CarBody body;
    for (auto [word, value] : words) body.words[word] = std::bit_cast<std::uint32_t>(value);
    return body;
}

// Anchors x 0.8 / -0.7, y 0.3, z 1.4 (front) / -1.2 (rear); corners P0, P1 in front, P2, P3 behind.
CarBody plainBody() {
    // A corner takes four words, x, y, z and 1: P0 starts at 6, P1 at 10, P2 at 14, P3 at 18.
    return bodyOf({{0, 0.8f},   {1, -0.7f},  {3, 0.3f},   {4, -1.2f},  {5, 1.4f},  {6, 0.9f},   {7, 0.25f},
                   {8, 1.5f},   {9, 1.0f},   {10, -0.9f}, {11, 0.25f}, {12, 1.5f}, {13, 1.0f},  {14, 0.9f},
                   {15, 0.3f},  {16, -1.6f}, {17, 1.0f},  {18, -0.9f}, {19, 0.3f}, {20, -1.6f}, {21, 1.0f},
                   {22, 0.35f}, {23, 0.45f}, {24, 0.2f},  {25, 0.15f}});
}

TEST(CarBodyMeasures, CornerBlocks) {
    const CarBoxMeasures box = measureModelBox(plainBody(), kBoxConstants, 3);
    EXPECT_EQ(box.tag, 3);
    EXPECT_EQ(box.scale, 16.0f);
    // The centre's z is half the first corner's depth, 1.5 / 2 = 0.75. Depths compare with their
    // sign, so P2's -1.6 does not come first.
    EXPECT_EQ(box.centre, (std::array<float, 4>{0.0f, -0.3f, 0.75f, 1.0f}));
    const auto& c0 = box.corners[0];
    EXPECT_EQ(c0[0], 16.0f * 0.9f);
    EXPECT_EQ(c0[3], 1.0f);
    const float m = 0.15f;
    // The subtractions keep this order because regrouping them could round to a different float.
    EXPECT_EQ(c0[5], (0.25f - m) - -0.3f);
    EXPECT_EQ(c0[8], m);
    EXPECT_EQ(c0[10], ((0.25f - m) - -0.3f) + m);
    EXPECT_EQ(c0[13], 0.9f);
    EXPECT_EQ(c0[16], 0.0f);
    EXPECT_EQ(c0[17], 0.35f);
    EXPECT_EQ(c0[18], 0.8f);
    EXPECT_EQ(c0[19], 0.3f - -0.3f);
    EXPECT_EQ(c0[20], 1.4f - 0.75f);
    EXPECT_EQ(c0[24], 1.4f - 0.75f);
    const auto& c3 = box.corners[3];
    EXPECT_EQ(c3[17], 0.45f);
    EXPECT_EQ(c3[18], -0.7f);
    EXPECT_EQ(c3[20], -1.2f - 0.75f);
    EXPECT_EQ(c3[24], (-1.2f - 0.35f) - 0.75f);
    EXPECT_EQ(c3[6], -1.6f - 0.75f);
}

TEST(CarBodyMeasures, OrderSidesAndHeights) {
    // Rear corners deeper than the front ones: P2, P3 come first and C.z follows P2.
    CarBody swapped = plainBody();
    swapped.words[16] = std::bit_cast<std::uint32_t>(1.75f);
    const CarBoxMeasures box = measureModelBox(swapped, kBoxConstants, 0);
    EXPECT_EQ(box.corners[0][2], 16.0f * 1.75f);
    EXPECT_EQ(box.centre[2], 0.875f);
    // Equal depths keep the first order.
    CarBody equal = plainBody();
    equal.words[16] = equal.words[8];
    EXPECT_EQ(measureModelBox(equal, kBoxConstants, 0).corners[0][0], 16.0f * 0.9f);

    struct Side {
        float x;
        float side;
    };
    // The sides 0.05 and -0.05 become 1 and -1, while 0.1 and -0.1 pass unchanged. Negative zero
    // gives 1, so its sign bit must not decide.
    for (Side s : {Side{0.05f, 1.0f}, Side{-0.05f, -1.0f}, Side{0.1f, 0.1f}, Side{-0.1f, -0.1f}, Side{-0.0f, 1.0f}}) {
        CarBody body = plainBody();
        body.words[6] = std::bit_cast<std::uint32_t>(s.x);
        EXPECT_EQ(measureModelBox(body, kBoxConstants, 0).corners[0][13], s.side) << s.x;
    }
    CarBody same = plainBody();
    same.words[24] = same.words[25];
    EXPECT_EQ(measureModelBox(same, kBoxConstants, 0).corners[1][8], 0.15f);
}

} // namespace
} // namespace varnel::host
