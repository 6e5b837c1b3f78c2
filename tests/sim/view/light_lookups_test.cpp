/*
 * Checks the lookups that light a car from its node and lateral value. lightRuns finds record
 * numbers in a run table, stationWeights reads 4-bit weights, blendLightRecords mixes two records,
 * and lightTable joins these steps into a matrix and four colour numbers. The small lookups are
 * tested first, on tables short enough to follow by hand, and lightTable then runs on the
 * two-record light built by twoRecordLight. A separate test covers the float to integer conversion
 * of the fog words.
 */
#include "sim/view/light_lookups.hpp"

#include "sim/events/fault.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

TEST(LightRuns, RunTableOverSixAndSevenNodes) {
    // The bytes are pairs of value and run length: 3 for two nodes, then 5 for four. That covers
    // nodes 0 to 5 and no more.
    const std::vector<std::uint8_t> runs = {3, 2, 5, 4};
    struct Case {
        std::uint32_t nodes;
        std::uint32_t node;
        std::uint32_t atNode;
        std::uint32_t atNext;
    };
    // The next node of the last one is node 0, so node 5 of 6 pairs 5 with 3.
    for (const Case& c : {Case{6, 0, 3, 3}, Case{6, 1, 3, 5}, Case{6, 2, 5, 5}, Case{6, 4, 5, 5}, Case{6, 5, 5, 3},
                          Case{7, 0, 3, 3}, Case{7, 1, 3, 5}}) {
        const NodePair pair = lightRuns(runs, c.nodes, c.node);
        EXPECT_EQ(pair.atNode, c.atNode) << c.nodes << " nodes, node " << c.node;
        EXPECT_EQ(pair.atNext, c.atNext) << c.nodes << " nodes, node " << c.node;
    }
    // With seven nodes, node 6 has no run. Node 5 fails only on its next node, while node 6 fails
    // on itself, hence the two texts.
    EXPECT_EQ(simFaultText([&] { (void)lightRuns(runs, 7, 5); }),
              "light 0x22A888: the run table ends before the next node");
    EXPECT_EQ(simFaultText([&] { (void)lightRuns(runs, 7, 6); }), "light 0x22A888: the run table ends before the node");
}

TEST(LightRuns, NodesOutsideTheCourse) {
    const std::vector<std::uint8_t> runs = {3, 2, 5, 4};
    const std::vector<std::uint8_t> oneByte = {3};
    const std::string text = "light 0x22A888: a node outside the course";
    EXPECT_EQ(simFaultText([&] { (void)lightRuns(runs, 0, 0); }), text);
    EXPECT_EQ(simFaultText([&] { (void)lightRuns(runs, 6, 6); }), text);
    // A single byte cannot hold one pair, and this gets the same text as a bad node number.
    EXPECT_EQ(simFaultText([&] { (void)lightRuns(oneByte, 6, 0); }), text);
    // A half pair at the end is never read.
    const std::vector<std::uint8_t> ragged = {3, 2, 5};
    EXPECT_EQ(simFaultText([&] { (void)lightRuns(ragged, 6, 3); }),
              "light 0x22A888: the run table ends before the node");
}

TEST(StationWeights, PairsOfNibbles) {
    // The low nibble comes first: 0x21 gives node 0 the weight 1/15 and node 1 the weight 2/15.
    // Node 3, the last, takes node 0 as its next.
    const std::vector<std::uint8_t> station = {0x21, 0x43};
    struct Case {
        std::uint32_t node;
        float atNode;
        float atNext;
    };
    for (const Case& c : {Case{0, 1.0f / 15.0f, 2.0f / 15.0f}, Case{1, 2.0f / 15.0f, 3.0f / 15.0f},
                          Case{2, 3.0f / 15.0f, 4.0f / 15.0f}, Case{3, 4.0f / 15.0f, 1.0f / 15.0f}}) {
        const WeightPair pair = stationWeights(station, 4, c.node);
        EXPECT_EQ(pair.atNode, c.atNode) << "node " << c.node;
        EXPECT_EQ(pair.atNext, c.atNext) << "node " << c.node;
    }
    const std::string text = "light 0x22AA48: a node outside the station table";
    EXPECT_EQ(simFaultText([&] { (void)stationWeights(station, 4, 4); }), text);
    // Node 3 of 6 needs byte 2 for node 4.
    EXPECT_EQ(simFaultText([&] { (void)stationWeights(station, 6, 3); }), text);
    // Here the node's own byte is absent, not just that of its next node.
    EXPECT_EQ(simFaultText([&] { (void)stationWeights(station, 6, 4); }), text);
    // The last node of an odd count reads only its own byte.
    const std::vector<std::uint8_t> three = {0x21, 0x03};
    // Node 2 sits in the low nibble of the second byte, and its next wraps to node 0, so the
    // unused high nibble is not read as a weight.
    EXPECT_EQ(stationWeights(three, 3, 2).atNext, 1.0f / 15.0f);
}

// Gives each of the 16 entries its own value, so a mixed-up index shows. The steps used, 0.5 and
// 0.25, are exact in binary.
LightRecord filled(float start, float step) {
    LightRecord r{};
    for (std::size_t k = 0; k < 16; ++k) r[k] = start + step * static_cast<float>(k);
    return r;
}

// The factor is the share of the second record. Above 1 it is held at 1, but below 0 it is used as
// it is: -1 gives 2a - b, so entry 0 becomes 2 x 1 + 2 = 4.
TEST(BlendLightRecords, FactorsAboveOneAndBelowZero) {
    const LightRecord a = filled(1.0f, 0.5f);
    const LightRecord b = filled(-2.0f, 0.25f);
    EXPECT_EQ(blendLightRecords(2.0f, a, b), b);
    EXPECT_EQ(blendLightRecords(1.0f, a, b), b);
    const LightRecord below = blendLightRecords(-1.0f, a, b);
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(below[k], 2.0f * a[k] - b[k]) << k;
    // Each product rounds before the sum: 0.1 x 3 + 0.9 x 7 in single steps.
    LightRecord three{};
    LightRecord seven{};
    three.fill(3.0f);
    seven.fill(7.0f);
    const float f = 0.9f;
    const float g = 1.0f - f;
    // Storing through volatile rounds each product to a float and keeps it from being fused with
    // the addition, which could change the last bit.
    volatile float gp = g * 3.0f;
    volatile float fp = f * 7.0f;
    EXPECT_EQ(blendLightRecords(f, three, seven)[0], gp + fp);
}

// Two records whose second matrices add to a chosen colour sum.
LightData twoRecordLight() {
    LightData light;
    light.nodeCount = 4;
    // Each run covers all four nodes, so one table always names record 0 and the other record 1,
    // and moving to the next node changes neither.
    light.runsA = {0, 4};
    light.runsB = {1, 4};
    // Two bytes serve four nodes. Within a table all weights are equal: 0, 3, 6, 9 and 15
    // fifteenths in turn, so the weight shows which table was read.
    light.stationTables = {
        std::vector<std::uint8_t>{0x00, 0x00}, {0x33, 0x33}, {0x66, 0x66}, {0x99, 0x99}, {0xFF, 0xFF}};
    light.directionMatrices = {LightRecord{}, LightRecord{}};
    light.secondMatrices = {LightRecord{}, LightRecord{}};
    light.tintScale = {128.0f, 64.0f, 255.0f, 1000.0f};
    return light;
}

TEST(LightTable, LateralValuePicksStationTables) {
    // Station table k weighs every node 3k/15; the blend factor shows which
    // pair of tables and which fraction were used through the second
    // matrices' row 3, record 0 holding 0 and record 1 holding 1.
    LightData light = twoRecordLight();
    light.secondMatrices[1][12] = 1.0f;
    struct Case {
        float x;
        float factor;
    };
    const Case cases[] = {
        {0.5f, 9.0f / 15.0f},                            // tables 3 and 4, u = 0
        {-0.5f, 3.0f / 15.0f},                           // tables 1 and 2, u = 0
        {0.0f, 6.0f / 15.0f},                            // tables 2 and 3, u = 0
        {-1.0f, 0.0f},                                   // tables 0 and 1, u = 0
        {0.25f, 0.0f},                                   // tables 2 and 3, u = 0.5: worked out below
        {std::numeric_limits<float>::quiet_NaN(), 0.0f}, // tables 3 and 4
    };
    // The table position works out as (x + 1) x 2: -1 gives 0, 0 gives 2 and 0.5 gives 3.
    for (const Case& c : cases) {
        const CarLight result = lightTable(light, 1, c.x, 0.0f);
        // At 0.25 the position is 2.5, halfway between weights 6/15 and 9/15, so about 0.5. The
        // sum is written out in steps to round the same way.
        if (c.x == 0.25f) {
            const float p = 6.0f / 15.0f;
            const float q = 9.0f / 15.0f;
            EXPECT_EQ(result.second[12], (q - p) * 0.5f + p);
        } else if (c.x != c.x) {
            // NaN is the only value unequal to itself; it must come through to the result without
            // a fault.
            EXPECT_TRUE(result.second[12] != result.second[12]);
        } else {
            EXPECT_EQ(result.second[12], c.factor) << "x " << c.x;
        }
    }
}

TEST(LightTable, ColourSumsAndTheTint) {
    LightData light = twoRecordLight();
    // Direction rows 1 and 3 give d0 = 0.5; the second record's row 0 and
    // row 3 make the sum 0.5 x s[c] + s[12 + c].
    for (LightRecord& d : light.directionMatrices) d[12] = 0.5f;
    // Both records get the same values, so the blend between them does not affect the sums.
    for (LightRecord& s : light.secondMatrices) {
        s[0] = 1.0f; // column 0: 0.5 + 0.5 = exactly 1.0
        s[12] = 0.5f;
        s[1] = 4.0f; // column 1: above 1, clamped
        s[13] = 0.0f;
        s[2] = -1.0f; // column 2: -0.5 stays negative
        s[14] = 0.0f;
        s[3] = 0.0f; // column 3: 0.25
        s[15] = 0.25f;
    }
    // Each sum is capped at 1, multiplied by its tint scale and truncated. Column 1 sums to 2, is
    // capped to 1 and gives 64; column 3 gives 0.25 x 1000 = 250.
    const CarLight result = lightTable(light, 2, -1.0f, 0.0f);
    EXPECT_EQ(result.colours[0], 128);
    EXPECT_EQ(result.colours[1], 64);
    EXPECT_EQ(result.colours[2], -127); // -0.5 x 255 truncated toward zero
    EXPECT_EQ(result.colours[3], 250);
}

TEST(LightTable, RecordIndicesAreChecked) {
    LightData light = twoRecordLight();
    // Two records are numbered 0 and 1, so a run naming record 2 must fault.
    light.runsB = {2, 4};
    EXPECT_EQ(simFaultText([&] { (void)lightTable(light, 0, 0.0f, 0.0f); }),
              "light 0x22AC88: a record the light table does not have");
    light = twoRecordLight();
    // Record 1 still has a direction matrix but no second matrix, so both lists have to be
    // checked.
    light.secondMatrices.pop_back();
    EXPECT_EQ(simFaultText([&] { (void)lightTable(light, 0, 0.0f, 0.0f); }),
              "light 0x22AC88: a record the light table does not have");
    light = twoRecordLight();
    // One byte covers nodes 0 and 1 only. The lateral value 0.5 selects table 3, and node 2 then
    // needs its second byte.
    light.stationTables[3] = {0x99};
    EXPECT_EQ(simFaultText([&] { (void)lightTable(light, 2, 0.5f, 0.0f); }),
              "light 0x22AA48: a node outside the station table");
}

TEST(FogKeyframeWords, ConvertLikeTheConsole) {
    // Fractions are cut toward zero, so -1.5 gives -1 and 255.9 gives 255. Values too large and
    // NaN both give the largest 32-bit integer; a plain C++ cast would be undefined for those two.
    const std::array<float, 4> in = {-1.5f, 3e9f, std::numeric_limits<float>::quiet_NaN(), 255.9f};
    const std::array<std::int32_t, 4> want = {-1, 2147483647, 2147483647, 255};
    EXPECT_EQ(fogKeyframeWords(in), want);
}

} // namespace
} // namespace varnel::sim
