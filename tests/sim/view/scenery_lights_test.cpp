/*
 * Checks how a node's light is mixed and handed to the scenery slots. nodeLight takes one record
 * from run A and one from run B and blends them by the node's four-bit station value over 15;
 * updateLightNodes does this for the slots in use and stores the result in the pool. The test
 * light is made so that the weight can be read straight from the blended values. Bad nodes and
 * lacking records raise faults, and slots updated before a fault keep their light.
 */
#include "sim/view/scenery_lights.hpp"

#include "sim/events/fault.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

LightRecord filled(float v) {
    LightRecord r;
    r.fill(v);
    return r;
}

// Every node uses record 0 in run A and record 1 in run B; record 0 is all
// zero and record 1 all one, so a node's light is its weight in every lane.
// The middle station table holds the nibbles 1 to 6 for nodes 0 to 5.
LightData testLight(std::uint32_t nodes) {
    LightData light;
    light.nodeCount = nodes;
    // A run is a record number followed by how many nodes use it. The length is a byte, so this
    // builder works for up to 255 nodes.
    light.runsA = {0, static_cast<std::uint8_t>(nodes)};
    light.runsB = {1, static_cast<std::uint8_t>(nodes)};
    // Directions go from 0 to 1 and second matrices from 1 to 0, so a weight w gives w in the one
    // and 1 - w in the other. Mixing up the two runs or the two tables would show.
    light.directionMatrices = {filled(0.0f), filled(1.0f)};
    light.secondMatrices = {filled(1.0f), filled(0.0f)};
    light.stationTables[2] = {0x21, 0x43, 0x65};
    return light;
}

// Entry i of the list goes to slot 2i, so {1, 6, 2} fills slots 0, 2 and 4. The list may therefore
// hold at most half as many nodes as there are slots.
std::unique_ptr<SceneryEventPool> poolAt(std::initializer_list<std::int32_t> nodes) {
    auto pool = std::make_unique<SceneryEventPool>();
    std::size_t s = 0;
    for (std::int32_t node : nodes) {
        pool->slots[s].inUse = 1;
        pool->slots[s].lightNode = node;
        s += 2; // a free slot between
    }
    return pool;
}

TEST(SceneryLights, TheStationNibbleOfTheNodeWeighsTheRuns) {
    struct Case {
        const char* name;
        std::uint32_t nodes;
        std::uint32_t node;
        std::uint32_t nibble; // or 99 for the fault
    };
    for (const Case& c :
         {Case{"node 4: the low nibble of byte 2", 6, 4, 5},
          Case{"node 5, the last: the high nibble of byte 2", 6, 5, 6}, Case{"node 5 not last needs byte 3", 7, 5, 99},
          Case{"node 0", 6, 0, 1}, Case{"node 3", 6, 3, 4}}) {
        SCOPED_TRACE(c.name);
        const LightData light = testLight(c.nodes);
        // 99 cannot be a nibble, which ends at 15, so it is free to mark the case that faults.
        if (c.nibble == 99) {
            EXPECT_EQ(simFaultText([&] { nodeLight(light, c.node); }),
                      "light 0x22AA48: a node outside the station table");
            continue;
        }
        const NodeLight l = nodeLight(light, c.node);
        // Nibble 5 gives a weight of 1/3, so direction is about 0.333 and second about 0.667 in
        // every lane.
        const float w = static_cast<float>(c.nibble) / 15.0f;
        EXPECT_EQ(l.direction, filled(w));
        EXPECT_EQ(l.second, filled(1.0f - w));
    }
}

TEST(SceneryLights, WeightsFifteenAndZeroGiveTheRunsExactly) {
    LightData light = testLight(6);
    light.directionMatrices = {filled(3.7f), filled(-2.3f)};
    // The low nibble of 0xF0 gives node 0 weight 0 and the high one gives node 1 weight 15. The
    // comparison is exact, so the blend may not leave a rounding error at either end.
    light.stationTables[2] = {0xF0, 0x00, 0x00};
    EXPECT_EQ(nodeLight(light, 1).direction, filled(-2.3f)) << "15: run B's record";
    EXPECT_EQ(nodeLight(light, 0).direction, filled(3.7f)) << "0: run A's record";
}

TEST(SceneryLights, ARecordTheTableLacks) {
    LightData light = testLight(6);
    // Run B still names record 1, but the second table now ends at record 0. The direction table
    // is complete, so the fault comes from the second one.
    light.secondMatrices.pop_back();
    EXPECT_EQ(simFaultText([&] { nodeLight(light, 0); }), "light 0x22AC88: a record the light table does not have");
}

TEST(SceneryLights, SlotsInUseTakeTheirNodesLight) {
    auto pool = poolAt({4, 0});
    updateLightNodes(*pool, testLight(6));
    EXPECT_EQ(pool->slots[0].lightValid, 1);
    EXPECT_EQ(pool->slots[0].light.direction, filled(5.0f / 15.0f));
    EXPECT_EQ(pool->slots[2].light.direction, filled(1.0f / 15.0f));
    EXPECT_EQ(pool->slots[1].lightValid, 0) << "a free slot is left alone";
}

TEST(SceneryLights, ALightOfNoNodesTouchesNothing) {
    // Nodes 500 and -3 would raise a fault in a light that has nodes; with none, the update leaves
    // without looking at them.
    auto pool = poolAt({4, 500, -3});
    const auto before = std::make_unique<SceneryEventPool>(*pool);
    updateLightNodes(*pool, testLight(0));
    for (std::size_t s = 0; s < kScenerySlots; ++s) {
        EXPECT_EQ(pool->slots[s].lightValid, before->slots[s].lightValid);
        EXPECT_EQ(pool->slots[s].light.direction, before->slots[s].light.direction);
    }
}

TEST(SceneryLights, ANodeOutsideTheLightStopsAtItsSlot) {
    // 6 is the first number past nodes 0 to 5 and -1 the first below them. The slots are updated
    // in order and nothing is rolled back.
    for (std::int32_t bad : {6, -1}) {
        auto pool = poolAt({1, bad, 2});
        EXPECT_EQ(simFaultText([&] { updateLightNodes(*pool, testLight(6)); }),
                  "scenery 0x22AF78: an object's light node " + std::to_string(bad) + " is outside the course's light");
        EXPECT_EQ(pool->slots[0].lightValid, 1) << "the slot before keeps its new light";
        EXPECT_EQ(pool->slots[4].lightValid, 0) << "the slot after is not reached";
    }
}

} // namespace
} // namespace varnel::sim
