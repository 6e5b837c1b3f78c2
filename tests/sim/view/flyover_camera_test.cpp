/*
 * Pins down the camera flown over the course through a list of shots, from the clock tick to the
 * finished view. Most tests fill a Flyover and either step it with fly, which hands its camera,
 * random word and shake pair to flyoverView, or call one stage directly: easeShot for the time
 * curve, shotPoint and blendPoints for the points, lanePoint and laneNode for the course. Random
 * word and shake live in the fixture, so repeated flights carry on from one another. Expected
 * floats are mostly compared exactly, so how a sum is written out matters. Faults are checked by
 * their full text.
 */
#include "sim/view/flyover_camera.hpp"

#include "sim/events/fault.hpp"
#include "sim/view/race_cameras.hpp"
#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

// Shot words hold floats as raw 32-bit patterns, so group values go in through this. In
// comparisons it is stricter than ==, since it tells 0.0 from -0.0.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Both kinds are 2, which shotPoint returns unchanged, so an expected camera can be read straight
// off the arguments. Words 0 to 3 are the camera point and 4 to 7 the target; the camera point's
// fourth component comes out as the projection.
ShotGroup worldGroup(const Vec4& cameraPoint, const Vec4& target) {
    ShotGroup group;
    group.a = 2;
    group.b = 2;
    for (std::size_t i = 0; i < 4; ++i) {
        group.words[i] = bits(cameraPoint[i]);
        group.words[4 + i] = bits(target[i]);
    }
    return group;
}

// A moving shot between two world cameras looking down the course (+z);
// its start node is 7, its ease values 0.
IntroShot movingShot(std::uint32_t number, std::uint32_t second, const Vec4& from, const Vec4& to) {
    IntroShot shot;
    shot.number = number;
    shot.second = second;
    shot.shot.kind = 1;
    // The target lies 160 further along z at the same x and y, so the view is level and the
    // distance to the target is 160, a number the distance zoom test relies on.
    shot.shot.groupA = worldGroup(from, {from[0], from[1], from[2] + 160.0f, 0.0f});
    shot.shot.groupB = worldGroup(to, {to[0], to[1], to[2] + 160.0f, 0.0f});
    shot.shot.words = {bits(7.0f), bits(0.0f), bits(0.0f)};
    return shot;
}

// The straight ring of the look-up's tests: node i at z = 10 i, its cross
// points across x; lanes scaled 0.25 left and 0.5 right, side lines at
// 1/16 of the cross points.
struct Flyover {
    std::unique_ptr<SimData> data = testsupport::makeRingSimData();
    ViewData viewData;
    FlyoverCar car;
    ViewCamera camera;
    std::uint32_t random = 0x1234u;
    std::array<float, 2> shake{};

    Flyover() {
        // Slots 10 to 13 are powers of two, so scaling by them does not round and exact comparison
        // holds. Slot 13 is the 2 between a shot's projection and its factor.
        auto& c = viewData.cameraConstants.values;
        c[9] = 1.5f;
        c[10] = 0.25f;
        c[11] = 0.5f;
        c[12] = 0.0625f;
        c[13] = 2.0f;
        c[20] = 1.0e-9f;
        c[21] = 0.5f;
        // The world position and the place on the ring are separate inputs: point kinds 0 and 1
        // start from this position, while kind 4 starts from node plus fraction, here 2.5.
        car.position = {5.0f, 0.0f, 20.0f, 1.0f};
        car.frame = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        car.node = 2;
        car.fraction = 0.5f;
    }

    void fly(std::span<const IntroShot> shots, std::uint32_t clock) {
        flyoverView(camera, shots, data->course, viewData, car, clock, random, shake);
    }
};

TEST(FlyoverCamera, TheClockPicksTheShotAndItsEasePoint) {
    const Vec4 a0{0.0f, -16.0f, 16.0f, 2.0f}, b0{16.0f, -16.0f, 16.0f, 4.0f};
    const Vec4 a1{0.0f, -32.0f, 560.0f, 2.0f}, b1{32.0f, -32.0f, 560.0f, 4.0f};
    // The first number is a shot's length in ticks and the second the clock at which it ends.
    // Ticks 0 to 9 belong to the first shot and tick 10 cuts to the second.
    const std::vector<IntroShot> shots{movingShot(10, 10, a0, b0), movingShot(20, 30, a1, b1)};
    struct Case {
        std::uint32_t clock;
        float x;    // the camera's x: the eased blend of the shot's two x
        bool cut;   // the shot's first tick
        float zoom; // the projection
    };
    // Ten ticks span nine steps, so tick 5 lies at 5/9 and tick 9 would reach exactly 1.
    const float e5 = easeShot(5.0f / 9.0f, 0.0f, 0.0f);
    const std::vector<Case> cases = {
        {0, 0.0f, true, 2.0f},      {5, (1.0f - e5) * 0.0f + 16.0f * e5, false, e5 * 4.0f + (1.0f - e5) * 2.0f},
        {10, 0.0f, true, 2.0f},     {30, 32.0f, false, 4.0f}, // at the last shot's end: t = 1
        {5000, 32.0f, false, 4.0f},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each clock shows that a cut follows from the clock alone, not from
        // the shot flown on the tick before.
        Flyover f;
        // Counters start above zero, so a cut must add one (3 to 4, 8 to 9) rather than set a
        // fixed value, and other ticks must leave them as they are.
        f.camera.cutCount = 3;
        f.camera.placed = 1;
        f.camera.placeCount = 8;
        f.fly(shots, c.clock);
        EXPECT_EQ(bits(f.camera.position[0]), bits(c.x)) << "clock " << c.clock;
        EXPECT_EQ(f.camera.cutCount, c.cut ? 4 : 3) << "clock " << c.clock;
        EXPECT_EQ(f.camera.placeCount, c.cut ? 9 : 8) << "clock " << c.clock;
        EXPECT_EQ(f.camera.projection, c.zoom) << "clock " << c.clock;
        EXPECT_EQ(f.camera.factor, c.zoom * 2.0f) << "clock " << c.clock;
        EXPECT_EQ(f.camera.viewScale, 1.5f);
        EXPECT_EQ(f.camera.ownNode, 1);
        EXPECT_EQ(f.camera.placed, 1);
        // Rebuilding the matrix from the stored direction and position proves it was made from
        // their final values, not from those of an earlier step.
        EXPECT_EQ(f.camera.viewMatrix, viewMatrix(f.camera.direction, f.camera.position));
    }
}

// A length of 1 leaves zero steps to divide by, and 0/0 would spread a NaN through position and
// matrix. The shot must stay at its start instead: x 0 and projection 2.
TEST(FlyoverCamera, AShotOfOneTickCutsAtItsOnlyTickWithoutANotANumber) {
    Flyover f;
    const std::vector<IntroShot> shots{movingShot(1, 1, {0.0f, -16.0f, 16.0f, 2.0f}, {16.0f, -16.0f, 16.0f, 4.0f})};
    f.fly(shots, 0);
    EXPECT_EQ(f.camera.cutCount, 1);
    EXPECT_EQ(f.camera.placeCount, 1);
    EXPECT_EQ(f.camera.position[0], 0.0f);
    EXPECT_EQ(f.camera.projection, 2.0f);
    for (float v : f.camera.viewMatrix) EXPECT_FALSE(std::isnan(v));
}

TEST(FlyoverCamera, TheCameraLooksAtItsTargetAndStandsAtItsLaneNode) {
    Flyover f;
    // From (0, -16, 560) to (0, -16, 720): straight down the course, level.
    const std::vector<IntroShot> shots{movingShot(10, 10, {0.0f, -16.0f, 560.0f, 2.0f}, {0.0f, -16.0f, 560.0f, 2.0f})};
    // The fourth components are preset so the test can see that a flight writes only the first
    // three of direction and position.
    f.camera.direction[3] = 0.25f;
    f.camera.position[3] = 8.0f;
    f.fly(shots, 3);
    EXPECT_EQ(f.camera.direction, (Vec4{-0.0f, 0.0f, 0.0f, 0.25f}));
    EXPECT_EQ(f.camera.position, (Vec4{0.0f, -16.0f, 560.0f, 8.0f}));
    EXPECT_EQ(f.camera.node, 3); // z 560 / 16 = 35: between nodes 3 and 4
    // The listener's place is the camera position divided by 16 in all four components: -16 gives
    // -1, 560 gives 35 and the preset 8 gives 0.5.
    EXPECT_EQ(f.camera.listener[0], (Vec4{0.0f, -1.0f, 35.0f, 0.5f}));
    EXPECT_EQ(f.camera.listener[2], (Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(FlyoverCamera, TwoCoursePointsAreBlendedAsPositionsBeforeTheyAreMapped) {
    Flyover f;
    // For kinds 3 and 4 the first component is a place along the ring, the second a height and the
    // third the lateral.
    const Vec4 nearEnd{9.5f, 0.0f, 0.0f, 0.0f};
    const Vec4 nearStart{0.5f, 0.0f, 0.0f, 0.0f};
    // Both of kind 3: position 5.0, the middle of the ring, not across its end.
    const Vec4 both = blendPoints(3, 3, nearEnd, nearStart, 0.5f, f.car, f.data->course, f.viewData);
    // Mapping first would give z 45 and z 5, the blend 25, half the expected 50.
    EXPECT_EQ(both, (Vec4{0.0f, 0.0f, 50.0f * 16.0f, 0.0f}));
    // Kinds 3 and 4 map each point first: node 9.5 (z 45) and the car's
    // node 2.5 + 0.5 (z 30), then blend.
    const Vec4 mixed = blendPoints(3, 4, nearEnd, nearStart, 0.5f, f.car, f.data->course, f.viewData);
    EXPECT_EQ(mixed[2], 0.5f * (45.0f * 16.0f) + (30.0f * 16.0f) * 0.5f);
}

TEST(FlyoverCamera, LanePointsTakeTheirSideByTheLateralsSign) {
    Flyover f;
    // Cross point 2 is x = 32, cross point 3 x = -32.
    struct Case {
        float lateral;
        float x;
    };
    // The sign picks both the cross point and the scale: -1 gives 32 x 0.25 = 8, and 1 gives -32 x
    // 0.5 = -16. The result stays in course units, without the factor 16 that shotPoint applies.
    for (const Case& c : {Case{-1.0f, 32.0f * 0.25f}, Case{1.0f, -32.0f * 0.5f}, Case{0.0f, 0.0f}, Case{-0.0f, 0.0f}}) {
        const Vec4 q = lanePoint(f.data->course, f.viewData, 3.5f, c.lateral);
        EXPECT_EQ(q[0], c.x) << c.lateral;
        EXPECT_EQ(q[2], 35.0f) << c.lateral;
    }
    // The right side's scale is the one a lateral of 0 multiplies.
    f.viewData.cameraConstants.values[11] = std::numeric_limits<float>::infinity();
    // Zero times infinity is NaN, so the NaN reveals which scale was multiplied; with the infinity
    // moved to the left scale, the result stays a number.
    EXPECT_TRUE(std::isnan(lanePoint(f.data->course, f.viewData, 3.5f, 0.0f)[0]));
    f.viewData.cameraConstants.values[11] = 0.5f;
    f.viewData.cameraConstants.values[10] = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(std::isnan(lanePoint(f.data->course, f.viewData, 3.5f, 0.0f)[0]));
    // Positions wrap round the ring both ways.
    EXPECT_EQ(lanePoint(f.data->course, f.viewData, -7.0f, 0.0f)[2], 30.0f);
    // On ten nodes, -7 + 10 and 23 - 20 both land on node 3, at z 30.
    EXPECT_EQ(lanePoint(f.data->course, f.viewData, 23.0f, 0.0f)[2], 30.0f);
}

TEST(FlyoverCamera, LaneNodeSearchesOutwardAndFallsBackToItsStart) {
    Flyover f;
    const auto node = [&](float z, std::int32_t start) {
        return laneNode(f.data->course, f.viewData, {0.0f, 0.0f, z, 0.0f}, start);
    };
    // Points here are in course units, so z 35 lies between nodes 3 and 4. The starts at, after
    // and before node 3 must all find it.
    EXPECT_EQ(node(35.0f, 3), 3);
    EXPECT_EQ(node(35.0f, 7), 3);
    EXPECT_EQ(node(35.0f, 0), 3);
    EXPECT_EQ(node(81.0f, 1), 8);
    // Beyond the last node no side lines hold the point.
    EXPECT_EQ(node(95.0f, 6), 6);
    // Valid starts are 0 to 9. Unlike the ring positions of lanePoint, a node number out of range
    // is a fault and is not wrapped.
    EXPECT_EQ(simFaultText([&] { node(35.0f, 10); }), "course lanes: node 10 outside the course of 10 nodes");
    EXPECT_EQ(simFaultText([&] { courseLaneNode(f.data->course, -1); }),
              "course lanes: node -1 outside the course of 10 nodes");
}

TEST(FlyoverCamera, AShakenShotDrawsTwiceATick) {
    Flyover f;
    std::vector<IntroShot> shots{movingShot(10, 10, {0.0f, -16.0f, 16.0f, 2.0f}, {16.0f, -16.0f, 16.0f, 4.0f})};
    ShotExtra extra;
    extra.firstBit2 = true;
    shots[0].shot.extra = extra;
    // The same step as the generator under test, in unsigned arithmetic that wraps at 32 bits.
    // Applying it twice per tick catches a missing or an extra draw.
    const auto lcg = [](std::uint32_t x) { return x * 1103515245u + 12345u; };
    std::uint32_t expected = f.random;
    for (int tick = 0; tick < 3; ++tick) {
        f.fly(shots, static_cast<std::uint32_t>(tick));
        expected = lcg(lcg(expected));
        EXPECT_EQ(f.random, expected) << "tick " << tick;
    }
    EXPECT_NE(f.shake[0], 0.0f);
    EXPECT_NE(f.shake[1], 0.0f);

    // The state's library random word carries the draws.
    auto state = makeRaceState();
    // One car in the race is needed here, since flyoverFromState faults when the count is 0.
    state->hub[hub::raceCars] = 1;
    state->libraryRandom = 77;
    ViewCamera camera;
    std::array<float, 2> shake{};
    flyoverFromState(camera, shots, f.data->course, f.viewData, *state, 0, shake);
    EXPECT_EQ(state->libraryRandom, lcg(lcg(77)));

    // Without the shake bit nothing is drawn.
    shots[0].shot.extra->firstBit2 = false;
    const std::uint32_t before = f.random;
    f.fly(shots, 4);
    EXPECT_EQ(f.random, before);
}

TEST(FlyoverCamera, TheDistanceZoomAndTheFocusWords) {
    Flyover f;
    f.viewData.cameraConstants.values[14] = 2.0f;
    f.viewData.cameraConstants.values[15] = 4.0f;
    f.viewData.cameraConstants.values[16] = 3.0f;
    f.viewData.cameraConstants.values[17] = 7.0f;
    IntroShot shot = movingShot(10, 10, {0.0f, -16.0f, 16.0f, 2.0f}, {0.0f, -16.0f, 16.0f, 2.0f});
    ShotExtra extra;
    extra.firstBit0 = true;
    extra.firstBit1 = true;
    extra.secondBit0 = true;
    extra.secondBits1to3 = 5;
    extra.values = {0.05f, 1.0f, 6.0f}; // zoom = 160 x 0.05 = 8, within 1 .. 6: 6
    // The tail is stored as raw bytes, so the floats are copied in by memcpy.
    const float tail[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    std::memcpy(extra.tail.data(), tail, sizeof tail);
    shot.shot.extra = extra;
    const ShotPose pose = shotPose(shot.shot, 0.5f, f.car, f.data->course, f.viewData, nullptr);
    EXPECT_EQ(pose.zoom, 6.0f);
    EXPECT_EQ(pose.zoomFactor, 12.0f);
    // The fourth and fifth words are the target distance plus the first two tail values, 160 + 1
    // and 160 + 2; the last two tail values pass through as they are.
    EXPECT_EQ(pose.extra, (std::array<std::uint32_t, 7>{5, bits(18.0f), bits(7.0f), bits(161.0f), bits(162.0f),
                                                        bits(3.0f), bits(4.0f)}));
    // Clearing this one bit zeroes all seven words, although the other bits and the tail remain
    // set.
    shot.shot.extra->firstBit1 = false;
    EXPECT_EQ(shotPose(shot.shot, 0.5f, f.car, f.data->course, f.viewData, nullptr).extra,
              (std::array<std::uint32_t, 7>{}));
}

TEST(FlyoverCamera, PointKindsPlaceByTheCarTheWorldOrTheLanes) {
    Flyover f;
    f.car.frame = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}; // a quarter turn
    const Vec4 p{1.0f, 2.0f, 3.0f, 4.0f};
    // Kind 0 only adds the car's position, fourth component included, and ignores its frame. Kind
    // 1 turns the point by the frame first, (1, 2, 3) to (3, 2, -1), then adds the position and
    // ends with 0.
    EXPECT_EQ(shotPoint(0, p, f.car, f.data->course, f.viewData), (Vec4{6.0f, 2.0f, 23.0f, 5.0f}));
    EXPECT_EQ(shotPoint(1, p, f.car, f.data->course, f.viewData), (Vec4{3.0f + 5.0f, 2.0f, -1.0f + 20.0f, 0.0f}));
    EXPECT_EQ(shotPoint(2, p, f.car, f.data->course, f.viewData), p);
    // Kind 3 at ring position 1, kind 4 at the car's 2.5 plus 1; lateral 3 to the right.
    EXPECT_EQ(shotPoint(3, p, f.car, f.data->course, f.viewData),
              (Vec4{-32.0f * 1.5f * 16.0f, 2.0f, 10.0f * 16.0f, 0.0f}));
    EXPECT_EQ(shotPoint(4, p, f.car, f.data->course, f.viewData)[2], 35.0f * 16.0f);
    EXPECT_EQ(simFaultText([&] { shotPoint(5, p, f.car, f.data->course, f.viewData); }),
              "flyover camera: a point kind the game's table does not have");
}

TEST(FlyoverCamera, FaultsLeaveTheCameraTheRandomWordAndTheShakeAlone) {
    const std::vector<IntroShot> none;
    Flyover f;
    EXPECT_EQ(simFaultText([&] { f.fly(none, 0); }), "flyover camera: the camera path has no shots");

    std::vector<IntroShot> shots{movingShot(10, 10, {0.0f, -16.0f, 16.0f, 2.0f}, {16.0f, -16.0f, 16.0f, 4.0f})};
    ShotExtra extra;
    extra.firstBit2 = true;
    shots[0].shot.extra = extra;
    // Only the second group's target has a bad kind. Tick 0 of a shaken shot would both count a
    // cut and draw random numbers, so unchanged values show that the fault comes before those
    // writes.
    shots[0].shot.groupB.b = 9;
    f.camera.cutCount = 2;
    EXPECT_EQ(simFaultText([&] { f.fly(shots, 0); }), "flyover camera: a point kind the game's table does not have");
    EXPECT_EQ(f.camera.cutCount, 2);
    EXPECT_EQ(f.camera.placed, 0);
    EXPECT_EQ(f.random, 0x1234u);

    // These shots still hold the bad kind, so the text also shows that the empty course is noticed
    // before the points are.
    Flyover empty;
    empty.data->course.nodes.clear();
    EXPECT_EQ(simFaultText([&] { empty.fly(shots, 0); }), "flyover camera: a course with no nodes");

    auto state = makeRaceState();
    state->hub[hub::raceCars] = 0;
    std::array<float, 2> shake{};
    EXPECT_EQ(simFaultText([&] { flyoverFromState(f.camera, shots, f.data->course, f.viewData, *state, 0, shake); }),
              "flyover camera: the race's first view follows no car of the pool");
}

TEST(FlyoverCamera, EaseShotClampsAndFollowsItsCubic) {
    struct Case {
        float x, e1, e2, expected;
    };
    // Inputs outside 0 to 1 are clamped, and the ends stay at 0 and 1 even with ease values of 3.
    // With 9 and 9 the result is already 1 halfway through.
    for (const Case& c : {Case{-0.5f, 0.0f, 0.0f, 0.0f}, Case{1.5f, 0.0f, 0.0f, 1.0f}, Case{0.0f, 3.0f, 3.0f, 0.0f},
                          Case{1.0f, 3.0f, 3.0f, 1.0f}, Case{0.5f, 0.0f, 0.0f, 0.5f},
                          Case{0.5f, 1.0f, -2.0f, 0.375f}, // 0.125 x 2 + 0.125 + 0
                          Case{0.5f, 9.0f, 9.0f, 1.0f}}) {
        EXPECT_EQ(easeShot(c.x, c.e1, c.e2), c.expected) << c.x << " " << c.e1 << " " << c.e2;
    }
}

} // namespace
} // namespace varnel::sim
