// The beacons' table of twenty entries built from 22 parameters.

#include "sim/view/beacon_tables.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace varnel::sim {
namespace {

// Parameter i is 10 + i: every parameter shows where it lands.
BeaconParameters distinctParameters() {
    BeaconParameters p{};
    // Small whole numbers are exact in a float, so the tests can compare with ==: p[0] is 10, p[5]
    // is 15 and p[21] is 31.
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = 10.0f + static_cast<float>(i);
    return p;
}

TEST(BeaconTables, OnlyTheTypesWithBeaconsHoldKeyframes) {
    const BeaconTable table = beaconTables(distinctParameters());
    const std::uint8_t counts[20] = {5, 2, 0, 5, 5, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2};
    for (std::size_t t = 0; t < 20; ++t) EXPECT_EQ(table[t].count, counts[t]) << "type " << t;
    // An entry with a count of 0 must equal a value-initialised one as a whole, not just in its
    // count.
    EXPECT_EQ(table[2], BeaconEntry{});
    // Some types share one group of keyframes: 1 with 19, 3 with 4, and 8 with 18. A change to one
    // of a pair must reach the other.
    EXPECT_EQ(table[1], table[19]);
    EXPECT_EQ(table[3], table[4]);
    EXPECT_EQ(table[8], table[18]);
    EXPECT_EQ(table[0], beaconGroupA(distinctParameters()));
    EXPECT_EQ(table[3], beaconGroupB(distinctParameters()));
}

// Each keyframe against the game's rows, written out as the words stand.
TEST(BeaconTables, KeyframesTakeTheirParametersAndFixedWords) {
    const BeaconTable table = beaconTables(distinctParameters());
    // In the first three and last two columns a number written without a decimal point is a
    // parameter, and one written with .0f or .5f is a fixed word. In entry 0 key 3, 16 is p[6],
    // while the 16.0f of entry 1 key 0 stays the same whatever the parameters are.
    const struct {
        std::size_t entry, key;
        BeaconKeyframe expected;
    } cases[] = {
        {0, 0, {10, 12, 13, 0xFF9090, 128, 0, 0, 0, 0, 3840, 11, 11}},
        {0, 1, {14, 12, 13, 0x4040FF, 128, 0, 0, 0, 0, 3840, 11, 11}},
        {0, 2, {0.0f, -4.0f, -120.0f, 0xFFFFFF, 128, 0, 60, 10, 0, 4095, 11, 11}},
        {0, 3, {0.0f, 15, 16, 0x1FFFFFF, 112, 48, 0, 0, 0, 3840, 1.5f, 1.5f}},
        {0, 4, {0.0f, 15, 16, 0xFFFFFF, 64, 16, 0, 0, 0, 3840, 17, 17}},
        {1, 0, {18, 19, 16.0f, 0xFFFFFF, 80, 48, 0, 0, 0, 3840, 1.0f, 1.0f}},
        {1, 1, {18, 19, -16.0f, 0xFFFFFF, 80, 48, 0, 0, 0, 3840, 1.0f, 1.0f}},
        {3, 0, {28, 26, 27, 0x4040FF, 128, 0, 0, 0, 0, 3840, 25, 25}},
        {3, 1, {29, 26, 27, 0xFF9090, 128, 0, 0, 0, 0, 3840, 25, 25}},
        {3, 2, {0.0f, 30, 31, 0xFFFFFF, 128, 0, 60, 10, 0, 4095, 25, 25}},
        {3, 3, {28, 26, 27, 0x4040FF, 128, 0, 0, 0, 0, 3840, 25, 25}},
        {3, 4, {29, 26, 27, 0xFF9090, 128, 0, 0, 0, 0, 3840, 25, 25}},
        {8, 0, {23, 20, 21, 0x90FF, 96, 48, 20, 3, 0, 4080, 22, 1.0f}},
        {8, 1, {24, 20, 21, 0x90FF, 96, 48, 20, 3, 10, 4080, 22, 1.0f}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table[c.entry].keyframes[c.key], c.expected) << "entry " << c.entry << " key " << c.key;
    // Slots past the count stay zero.
    EXPECT_EQ(table[1].keyframes[2], BeaconKeyframe{});
}

// Compares bits because == cannot tell: a NaN is unequal even to itself, and -0.0f equals 0.0f.
// p[1] reaches w10 with its NaN payload 0x42 intact, and p[0] reaches w0 with only the sign bit
// set.
TEST(BeaconTables, ParametersAreCarriedBitForBit) {
    BeaconParameters p = distinctParameters();
    p[1] = std::bit_cast<float>(0x7FC00042u);
    p[0] = -0.0f;
    const BeaconTable table = beaconTables(p);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(table[0].keyframes[0].w10), 0x7FC00042u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(table[0].keyframes[0].w0), 0x80000000u);
}

} // namespace
} // namespace varnel::sim
