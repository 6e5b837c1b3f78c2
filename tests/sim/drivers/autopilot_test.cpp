#include "sim/drivers/autopilot.hpp"

#include "sim/drivers/pad_source.hpp"
#include "sim/physics/course_lookup.hpp"
#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

void setF32(SimData& data, std::size_t word, float value) {
    data.constants[word] = std::bit_cast<std::uint32_t>(value);
}

// A straight road along +z (setRing), node i at z = 10 i, 20 units wide,
// with the ground search's constants at the ring's scale and a reach that
// every node's centre lies within.
struct RoadFixture : ::testing::Test {
    std::unique_ptr<SimData> data;
    std::unique_ptr<RaceState> state = makeRaceState();
    Events events;

    void makeRoad(std::int32_t nodes, std::array<std::int32_t, 6> crossY = {}) {
        testsupport::RingShape shape;
        shape.nodes = nodes;
        shape.crossY = crossY;
        data = testsupport::makeRingSimData(shape);
        setF32(*data, constants::groundSearchReach, 1.0e30f);
        setF32(*data, constants::groundRingScale, shape.scale);
        setF32(*data, constants::groundRingTolerance, 0.0f);
        setF32(*data, constants::groundWideScale, shape.scale);
        setF32(*data, constants::groundWideTolerance, 0.0f);
        setF32(*data, constants::groundStripScale, shape.scale);
        setF32(*data, constants::autopilotOffsetScale, 1.0f);
    }
    TickFrame frame() { return TickFrame{*state, *data, events, data->course, nullptr}; }
    std::int32_t nearest(float x, float z, float reach = 1.0e30f) {
        TickFrame f = frame();
        return nearestNode(f, x, z, data->course.nodeCount(), reach, 0.0625f, 0.0f);
    }
};

TEST(AutopilotSteer, TurnsTheAimIntoAByteThatPassesThroughZeroOnAReversal) {
    struct Case {
        float aim;
        float heading;
        std::int32_t previous;
        std::int8_t byte;
    };
    const Case cases[] = {
        // The aim on the heading: 0 whatever came before.
        {0.3f, 0.3f, -5, 0},
        {0.3f, 0.3f, 0, 0},
        {0.3f, 0.3f, 5, 0},
        // d = 1.0 is clamped to 0.25: full lock to the negative side unless
        // the byte was positive, which first returns to 0.
        {1.0f, 0.0f, 0, -127},
        {1.0f, 0.0f, -3, -127},
        {1.0f, 0.0f, 4, 0},
        // d = -0.1: truncate(0.1 * 127 * 4) = 50, unless the byte was negative.
        {0.0f, 0.1f, 0, 50},
        {0.0f, 0.1f, 7, 50},
        {0.0f, 0.1f, -1, 0},
        // 6.0 wraps once to -0.28, clamped to -0.25.
        {3.0f, -3.0f, 0, 127},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(autopilotSteer(c.aim, c.heading, c.previous), c.byte)
            << c.aim << " " << c.heading << " after " << c.previous;
}

TEST_F(RoadFixture, AimRecordLooksAlongTheRingOrBackWhenTheCarIsNotForward) {
    makeRoad(64);
    CarRecord car{};
    car.node = 5;
    car.segmentFraction = 0.25f;
    car.lateralOffset = -1.5f;
    struct Case {
        std::int16_t forward;
        float pZ; // centre of node p
        float qZ; // centre of node p + 1
    };
    // Forward: node 23 and 24. Not forward: 18 behind, node 51 and 52.
    for (const Case& c : {Case{1, 230.0f, 240.0f}, Case{0, 510.0f, 520.0f}}) {
        car.forwardOnRing = c.forward;
        const AimRecord a = aimRecord(car, 18, 64, data->course);
        EXPECT_EQ(a[2], c.pZ) << c.forward;
        EXPECT_EQ(a[6], c.qZ) << c.forward;
        EXPECT_EQ(a[8], 1.5707964f);
        EXPECT_EQ(a[10], 0.25f);
        EXPECT_EQ(a[31], -1.5f);
    }
    // Across the ring's end: node 60 forward is node 14, 15.
    car.node = 60;
    car.forwardOnRing = 1;
    const AimRecord wrapped = aimRecord(car, 18, 64, data->course);
    EXPECT_EQ(wrapped[2], 140.0f);
    EXPECT_EQ(wrapped[6], 150.0f);
}

TEST_F(RoadFixture, GroundBelowIsTheRoadsDistanceDownTheVerticalOr100OffEverySegment) {
    // The road's height falls across it: y = x / 8, from 1.25 at the left
    // edge (x = 10) to -1.25 at the right; y points down.
    makeRoad(10, {20, 12, 4, -4, -12, -20});
    TickFrame f = frame();
    EXPECT_FLOAT_EQ(groundBelow(f, 0.0f, 0.0f, 35.0f), 0.0f);
    EXPECT_FLOAT_EQ(groundBelow(f, 0.0f, -3.0f, 35.0f), 3.0f);
    EXPECT_FLOAT_EQ(groundBelow(f, 8.0f, 0.0f, 35.0f), 1.0f);
    EXPECT_FLOAT_EQ(groundBelow(f, -8.0f, 0.0f, 55.0f), -1.0f);
    // Beside the road the strip's plane goes on: 30 / 8.
    EXPECT_FLOAT_EQ(groundBelow(f, 30.0f, 0.0f, 35.0f), 3.75f);
    // Behind its first node and past its last segment. On a ring this short
    // the local searches step past node 0 on the way back; they stay on the
    // ring rather than ask for a node before it.
    for (const auto& [x, z] : {std::pair{0.0f, -20.0f}, std::pair{-5.0f, 95.0f}}) {
        SCOPED_TRACE(z);
        EXPECT_EQ(groundBelow(f, x, 0.0f, z), 100.0f);
    }
}

TEST_F(RoadFixture, NearestNodeOnAShortRingSamplesNodeZeroAndSearches15EitherWay) {
    // Forty nodes: every sample is node 0, so the local search from 0 reaches
    // nodes 0 to 15 and 25 to 39; a point in segment 20 keeps the candidate 0.
    makeRoad(40);
    struct Case {
        float z;
        std::int32_t node;
    };
    for (const Case& c : {Case{5.0f, 0}, Case{155.0f, 15}, Case{255.0f, 25}, Case{205.0f, 0}, Case{385.0f, 38}})
        EXPECT_EQ(nearest(0.0f, c.z), c.node) << c.z;
}

TEST_F(RoadFixture, NearestNodeOnALongRingSamplesTheWholeRing) {
    // 256 nodes: samples every 4th node from 2; segment 200 is far from node 0.
    makeRoad(256);
    for (const auto& [z, node] : {std::pair{2005.0f, 200}, std::pair{1285.0f, 128}, std::pair{25.0f, 2}})
        EXPECT_EQ(nearest(3.0f, z), node) << z;
    // A reach no sample comes within keeps sample 0 (node 2): the halving
    // between nodes 0 and 2 leaves node 2, and the search 15 either way of it
    // does not reach segment 200.
    EXPECT_EQ(nearest(3.0f, 2005.0f, 1.0f), 2);
    EXPECT_EQ(nearest(3.0f, 105.0f, 1.0f), 10);
}

TEST_F(RoadFixture, NearestNodeFarFromItsHalvingIsTheHalvingsAnswer) {
    // 5,120 nodes: samples every 80th node from 40. With a reach no sample
    // comes within, the best node stays 0: hi = 0 + 40, lo = 0 - 40, held
    // at 0. For the point at z = 30,033 (segment 3003) the halving steps
    // toward the higher node:
    //   mid 20, q 10: node 30 beats node 10: lo = 20, candidate 30;
    //   mid 30, q 5: node 35 beats node 25: lo = 30, candidate 35,
    // and 10 nodes apart it stops. The local search from 35 reaches nodes 20
    // to 50, not segment 3003, so the halving's node 35 is the answer.
    makeRoad(5120);
    EXPECT_EQ(nearest(3.0f, 30033.0f, 1.0f), 35);
    // With a reach every sample comes within, the halving starts at node
    // 3000 and the local search finds segment 3003 itself.
    EXPECT_EQ(nearest(3.0f, 30033.0f), 3003);
}

TEST_F(RoadFixture, AutopilotWritesTheSlotAndDirectionBeforeRefusingACourseOfNoNodes) {
    makeRoad(10);
    data->course.nodes.clear();
    state->hub[hub::playerCars + 1] = 3;
    state->hub[hub::reverse] = 0x00020001u;
    TickFrame f = frame();
    EXPECT_EQ(simFaultText([&] { autopilot(CarStepRef{f, 3, 1}, 1); }), "autopilot: the course has no nodes");
    EXPECT_EQ(state->hub[hub::padSlot + 1], 3u * 4 + kSlotOwnWord);
    EXPECT_EQ(state->cars[2].forwardOnRing, 1);
    EXPECT_EQ(simFaultText([&] { groundBelow(f, 0.0f, 0.0f, 0.0f); }), "groundBelow: the course has no nodes");
    EXPECT_EQ(simFaultText([&] { aimAtNode(f, 3, 2); }), "aimAtNode: the course has no nodes");
    EXPECT_EQ(simFaultText([&] { autopilot(CarStepRef{f, 3, 2}, 2); }), "autopilot: a player beyond the race's list");
}

TEST_F(RoadFixture, AutopilotSteersTowardTheRoad18NodesAheadAndKeepsThePedals) {
    // The car on node 2 facing +z (its axes the world's); the aim at node 20
    // straight ahead is the angle atan2(z, x) = pi/2 of the car's frame.
    makeRoad(64);
    state->hub[hub::playerCars] = 1;
    state->hub[hub::reverse] = 1;
    CarRecord& car = state->cars[0];
    car.node = 2;
    car.position = {0.0f, 0.0f, 20.0f, 1.0f};
    car.worldToCar = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case {
        float heading;
        std::uint16_t before;
        std::uint16_t after;
    };
    const Case cases[] = {
        {1.5707964f, 0x3F05, 0x0700}, // on the aim: steering 0, brake cleared, accelerator kept
        {1.2707964f, 0xC000, 0xC081}, // the aim 0.3 to the positive side: -127, shift bits kept
        {1.2707964f, 0x0005, 0x0000}, // ... but a positive byte first returns to 0
        {1.6707964f, 0x0000, 0x0032}, // 0.1 to the negative side: 50
    };
    for (const Case& c : cases) {
        car.heading = c.heading;
        setOwnPadWord(car, c.before);
        TickFrame f = frame();
        autopilot(CarStepRef{f, 1, 0}, 0);
        EXPECT_EQ(ownPadWord(car), c.after) << c.heading << " " << c.before;
        EXPECT_EQ(state->hub[hub::padSlot], 1u * 4 + kSlotOwnWord);
    }
    // The aim itself, two nodes ahead at the car's sideways offset.
    TickFrame f = frame();
    EXPECT_FLOAT_EQ(aimAtNode(f, 1, 2), 1.5707964f);
}

} // namespace
} // namespace varnel::sim
