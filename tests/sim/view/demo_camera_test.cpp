#include "sim/view/demo_camera.hpp"

#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

// Stand-ins for the race camera's routines that show what the demo camera
// hands them: the follow view one unit above the car looking along its
// angles, a shot at (upper, value, lower) with a cut flag on chained
// entries, a straight road along +z of 10 units a node with a lateral of 1
// at x = -2 (setRing's cross point 3), the node 1000 + the start node, a matrix holding the angles
// and the position, and an easing of 10 x + a + b.
struct StandInCalls final : DemoCameraCalls {
    DemoPlace followPlacement(const FollowRecord& f, const ViewData&, std::int32_t, float k) const override {
        return {{f.scaledPosition[0], f.scaledPosition[1] - 1.0f, f.scaledPosition[2], 1.0f},
                {-f.angles[0], -f.angles[1], -f.angles[2], -f.angles[3]},
                k};
    }
    DemoShotPlace shotPlacement(const DemoShot& entry, float value, const FollowRecord&, const SimData&,
                                const ViewData&) const override {
        return {{static_cast<float>(entry.number), value, static_cast<float>(entry.second), 1.0f},
                {0.25f, 0.5f, 0.0f, 1.0f},
                3.0f,
                entry.shot.kind != 0,
                7};
    }
    Vec4 courseHeight(const CourseRing&, const ViewData&, std::int32_t node, float fraction,
                      float lateral) const override {
        return {-2.0f * lateral, 0.0f, 10.0f * (static_cast<float>(node) + fraction), 1.0f};
    }
    std::int32_t visibilityIndex(const CourseRing&, const ViewData&, const Vec4&, std::int32_t start) const override {
        return 1000 + start;
    }
    Mat4 viewMatrix(const Vec4& angles, const Vec4& position) const override {
        Mat4 m{};
        for (std::size_t i = 0; i < 4; ++i) {
            m[i] = angles[i];
            m[12 + i] = position[i];
        }
        return m;
    }
    float easeShot(float x, float easeA, float easeB) const override { return 10.0f * x + easeA + easeB; }
};

FollowRecord carAt(std::int32_t node, float fraction = 0.0f, std::int32_t lap = 0) {
    FollowRecord f;
    f.node = node;
    f.fraction = fraction;
    f.lapWord = lap;
    return f;
}

TEST(DemoPick, HalvingSearchOverFallingUpperBoundsWrapsToTheLastEntry) {
    // Section 1: entry 0 over 20 to 40, entry 1 over 50 to 10 (wrapping).
    const DemoShotLists tables = testsupport::demoTables();
    struct Case {
        std::int32_t key;
        std::int32_t entry;
    };
    const Case cases[] = {
        {30, 0}, {40, 0}, // a key on an entry's upper bound picks that entry
        {10, 1}, {5, 1},  // at and below the lowest upper bound: the last entry
        {41, 1}, {63, 1}, // above every upper bound the search wraps to the last entry
        {15, 0},          // between entries: the one with the next upper bound above
    };
    for (const Case& c : cases) {
        DemoPicker picker;
        pickEntry(picker, 1, carAt(c.key), tables);
        EXPECT_EQ(picker.section, 1) << c.key;
        EXPECT_EQ(picker.entry, c.entry) << c.key;
        EXPECT_EQ(picker.state, 1);
        EXPECT_EQ(picker.changed, 1);
    }
}

TEST(DemoPick, TheFirstPickerTakesSectionThreeOnEvenLapsFromTwo) {
    DemoShotLists tables = testsupport::demoTables();
    tables[2] = {testsupport::demoShot({.upper = 63, .lower = 0})};
    for (const auto& [lap, section] :
         {std::pair{0, 2}, std::pair{1, 2}, std::pair{2, 3}, std::pair{3, 2}, std::pair{4, 3}, std::pair{-2, 2}}) {
        DemoPicker picker;
        pickEntry(picker, 0, carAt(12, 0.0f, lap), tables);
        EXPECT_EQ(picker.section, section) << lap;
    }
    // The second picker keeps to section 1 whatever the lap.
    DemoPicker second;
    pickEntry(second, 1, carAt(12, 0.0f, 2), tables);
    EXPECT_EQ(second.section, 1);
}

TEST(DemoPick, RefusesAnEmptySectionAndAPickerThatNamesNoEntry) {
    const DemoShotLists tables = testsupport::demoTables(); // section 3 is empty
    DemoPicker picker;
    EXPECT_EQ(simFaultText([&] { pickEntry(picker, 0, carAt(12, 0.0f, 2), tables); }),
              "demo camera: a section with no entries");
    struct Case {
        std::uint8_t section;
        std::int32_t entry;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "demo camera: a record that has picked no section"},
        {4, 0, "demo camera: a record that has picked no section"},
        {1, 2, "demo camera: a record's entry is not in its section"},
        {2, -1, "demo camera: a record's entry is not in its section"},
    };
    for (const Case& c : cases) {
        DemoPicker bad;
        bad.section = c.section;
        bad.entry = c.entry;
        EXPECT_EQ(simFaultText([&] { pickedEntry(tables, bad); }), c.text) << int{c.section} << " " << c.entry;
    }
    DemoPicker good;
    good.section = 2;
    good.entry = 1;
    EXPECT_EQ(pickedEntry(tables, good).number, 31);
}

TEST(DemoMask, TheCameraIsFreeOnlyUnheldOnAViewOutsideTheMaskAndNotFreeView2) {
    struct Case {
        std::uint8_t held;
        std::int32_t view;
        std::uint32_t mask;
        bool free;
    };
    const Case cases[] = {
        {0, 0, 0, true},  {0, 1, 0, true}, {0, 3, 0, true},  {0, 2, 0, false}, {1, 0, 0, false},
        {0, 0, 1, false}, {0, 1, 1, true}, {0, 1, 2, false}, {0, 3, 3, true},  {0, 3, 8, false},
    };
    for (const Case& c : cases) {
        DemoCameraState state;
        state.held = c.held;
        state.view = c.view;
        state.followMask = c.mask;
        EXPECT_EQ(maskAllows(state), c.free) << int{c.held} << " " << c.view << " " << c.mask;
    }
}

TEST(DemoStick, StickValueLeavesOutTheDeadZoneAndScalesTheRangeTo127) {
    struct Case {
        std::uint8_t stick;
        std::uint8_t centre;
        std::uint8_t deadZone;
        std::uint8_t fullRange;
        std::int32_t value;
    };
    const Case cases[] = {
        {128, 128, 10, 100, 0},   {125, 128, 10, 100, 0},    // inside the dead zone
        {200, 128, 10, 100, 87},  {250, 128, 10, 100, 127},  // 62 * 127 / 90; beyond the range
        {60, 128, 10, 100, -81},  {0, 128, 10, 100, -127},   // truncated toward zero
        {200, 128, 100, 50, -50}, {125, 128, 100, 50, -100}, // a dead zone past the range: unscaled
    };
    for (const Case& c : cases)
        EXPECT_EQ(demoStickValue(c.stick, c.centre, c.deadZone, c.fullRange), c.value)
            << int{c.stick} << " " << int{c.deadZone} << " " << int{c.fullRange};
}

// The demo race of three cars on a 64-node ring, the pickers' tables of
// demoTables.
struct FollowFixture : ::testing::Test {
    DemoShotLists tables = testsupport::demoTables();
    CameraConstants constants{};
    DemoCameraState state;
    std::vector<FollowRecord> cars{carAt(12), carAt(40, 0.5f), carAt(61)};
    FollowFacts facts{8, 0, 64};
    StandInCalls calls;

    FollowFixture() {
        constants.values[demo_constants::easeRate] = 2.0f;
        constants.values[demo_constants::easeTicks] = 16.0f;
    }
    const FollowRecord& step(const DemoCameraInput& input = {}) {
        return followAndPick(state, cars, tables, facts, input, constants, calls);
    }
};

TEST_F(FollowFixture, NextViewCyclesTheFourViewsAndCutsUnlessHeld) {
    std::vector<std::int32_t> views;
    for (int i = 0; i < 5; ++i) {
        step(DemoCameraInput{.nextView = 1});
        views.push_back(state.view);
        EXPECT_EQ(state.cut, 1) << i;
        state.cut = 0;
    }
    EXPECT_EQ(views, (std::vector<std::int32_t>{1, 2, 3, 0, 1}));
    state.held = 1;
    step(DemoCameraInput{.nextView = 1});
    EXPECT_EQ(state.view, 2);
    EXPECT_EQ(state.cut, 0);
}

TEST_F(FollowFixture, ARandomChangeFollowsAnotherCarAndOneCarStaysFollowed) {
    struct Case {
        std::size_t cars;
        std::int32_t followed;
        std::uint32_t seed;
        std::int32_t after;
    };
    const Case cases[] = {
        {1, 0, 7, 0}, // one car: count - 1 = 0 gives max 1, the same car
        {3, 1, 0, 0}, // the draw 12345: (1 + 1 + 1) mod 3
        {3, 1, 1, 2}, // the draw 1103527590: (0 + 1 + 1) mod 3
    };
    for (const Case& c : cases) {
        cars.resize(c.cars, carAt(12));
        state = {};
        state.view = 2;
        state.followed = c.followed;
        state.seed = c.seed;
        state.autoCycle = 1;
        state.followTicks = 1200;
        step();
        EXPECT_EQ(state.followed, c.after) << c.cars << " " << c.seed;
        EXPECT_EQ(state.seed, c.seed * 1103515245u + 12345u);
        EXPECT_EQ(state.cut, 1);
        EXPECT_EQ(state.followMask, 3u);
        EXPECT_EQ(state.followTicks, -60);
    }
    // 1199 ticks are not enough, and outside the demo nothing changes.
    state = {};
    state.autoCycle = 1;
    state.view = 2;
    state.followTicks = 1199;
    step();
    EXPECT_EQ(state.seed, 0u);
    facts.mode = 0;
    state.followTicks = 1500;
    state.followMask = 3;
    step();
    EXPECT_EQ(state.seed, 0u);
    EXPECT_EQ(state.followMask, 0u);
}

TEST_F(FollowFixture, TheFreeViewsChangeCarOnRequest) {
    struct Case {
        std::int32_t view;
        std::uint8_t previous;
        std::uint8_t next;
        std::int32_t followed;
    };
    const Case cases[] = {{2, 1, 0, 2}, {3, 0, 1, 1}, {0, 1, 0, 0}, {1, 0, 1, 0}};
    for (const Case& c : cases) {
        state = {};
        state.view = c.view;
        step(DemoCameraInput{.previousCar = c.previous, .nextCar = c.next});
        EXPECT_EQ(state.followed, c.followed) << c.view;
        if (c.view >= 2) {
            EXPECT_EQ(state.followMask, 3u);
            EXPECT_EQ(state.followTicks, -6);
        }
    }
    state = {};
    state.followed = 3;
    EXPECT_EQ(simFaultText([&] { step(); }), "demo camera: the followed car is not one of the race's");
}

TEST_F(FollowFixture, AChainedEntryStartsPlayingBeforeItsEndAndEases) {
    // Car 1 at node 40.5: picker 1 takes section 2's entry over 32 to 63,
    // whose shot may start until 4 nodes before 63; picker 2 section 1's
    // entry over 20 to 40, whose upper bound is the key.
    state.followed = 1;
    step();
    EXPECT_EQ(state.picker1.section, 2);
    EXPECT_EQ(state.picker1.entry, 0);
    EXPECT_EQ(state.picker1.state, 2);
    EXPECT_EQ(state.picker1.counter, 1);
    // Eased at x = counter 1 x rate 2 / the entry's 8 ticks, with its values.
    EXPECT_FLOAT_EQ(state.picker1.value, 10.0f * 0.25f + 0.5f);
    EXPECT_EQ(state.picker2.entry, 0);
    EXPECT_EQ(state.picker2.state, 1); // not chained: it never plays
    EXPECT_EQ(state.cut, 1);           // view 0's picker changed
    EXPECT_EQ(state.autoCycle, 1);
    step();
    EXPECT_EQ(state.picker1.counter, 2);
    EXPECT_EQ(state.picker1.changed, 0);
    EXPECT_FLOAT_EQ(state.picker1.value, 10.0f * 0.5f + 0.5f);
    // An entry of no duration eases over the camera constants' 16 ticks.
    cars[1] = carAt(20, 0.5f);
    state = {};
    state.followed = 1;
    step();
    EXPECT_EQ(state.picker1.entry, 1);
    EXPECT_FLOAT_EQ(state.picker1.value, 10.0f * (2.0f / 16.0f));

    // Past the limit the entry is picked but does not play.
    state = {};
    state.followed = 2; // node 61
    step();
    EXPECT_EQ(state.picker1.state, 1);
    EXPECT_EQ(state.picker1.value, 0.0f);
    // The wrapping entry holds node 61 (50 to 10 + 64).
    EXPECT_EQ(state.picker2.entry, 1);

    // In reverse the shot starts once past lower + length.
    facts.reverse = 1;
    for (const auto& [fraction, playing] : {std::pair{0.0f, false}, std::pair{0.5f, true}}) {
        cars[1] = carAt(36, fraction);
        state = {};
        state.followed = 1;
        step();
        EXPECT_EQ(state.picker1.state == 2, playing) << fraction;
    }
}

TEST_F(FollowFixture, AWrappingEntryHoldsTheNodesOnBothSidesOfTheRingsEnd) {
    // Section 1's entry 1 runs from node 50 over the ring's end to node 10:
    // picked once, it keeps holding the car at 5 and at 55 (the key counts
    // N further on below the upper bound), and lets go at 11.
    for (const auto& [node, holds] :
         {std::pair{5, true}, std::pair{10, true}, std::pair{55, true}, std::pair{11, false}}) {
        state = {};
        state.picker2 = {.state = 1, .section = 1, .entry = 1};
        cars[0] = carAt(node);
        step();
        EXPECT_EQ(state.picker2.changed == 0, holds) << node;
        EXPECT_EQ(state.picker2.entry == 1, holds) << node;
    }
}

TEST_F(FollowFixture, APickersChangeClearsItsViewsFollowBit) {
    state.followMask = 3;
    state.followTicks = 0;
    state.view = 2;
    step(); // both pickers pick this tick
    EXPECT_EQ(state.followMask, 0u);
    state = {};
    state.followMask = 3;
    state.followTicks = -5;
    step();
    EXPECT_EQ(state.followMask, 3u);
    EXPECT_EQ(state.followTicks, -4);
}

TEST(DemoCourse, CourseEdgeBlendsTheCentreLineWithTheRaisedEdge) {
    testsupport::RingShape shape;
    shape.crossY = {0, 0, 16, -16, 0, 0};
    auto data = testsupport::makeRingSimData(shape);
    struct Case {
        float w;
        Vec4 point;
    };
    // Node 1 to 2 halfway (z = 15); cross point 2 at x = 32, y = 16 and
    // cross point 3 at x = -32, y = -16, times the side's height 0.0625
    // (left) or 0.125 (right).
    const Case cases[] = {
        {-1.0f, {2.0f, 1.0f, 15.0f, 0.0f}},
        {-0.5f, {1.0f, 0.5f, 15.0f, 0.0f}},
        {0.0f, {0.0f, 0.0f, 15.0f, 0.0f}},
        {1.0f, {-4.0f, -2.0f, 15.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const Vec4 p = courseEdge(data->course, 0.0625f, 0.125f, 0.5f, c.w, 1);
        for (std::size_t lane = 0; lane < 4; ++lane) EXPECT_FLOAT_EQ(p[lane], c.point[lane]) << c.w << " " << lane;
    }
    // The last node's segment runs back to node 0.
    EXPECT_FLOAT_EQ(courseEdge(data->course, 0.0625f, 0.125f, 0.25f, 0.0f, 9)[2], 67.5f);
}

TEST(DemoCourse, CoursePlaceGivesTheFractionAlongAndASignedLateralFraction) {
    auto data = testsupport::makeRingSimData();
    struct Case {
        Vec4 at; // in sixteenths
        std::int32_t node;
        float fraction;
        float lateral;
    };
    const Case cases[] = {
        {{16.0f, 0.0f, 240.0f, 0.0f}, 1, 0.5f, -0.5f},   // toward cross point 2: negative
        {{-16.0f, 0.0f, 200.0f, 0.0f}, 1, 0.25f, 0.5f},  // toward cross point 3: positive
        {{-16.0f, 0.0f, 200.0f, 0.0f}, -9, 0.25f, 0.5f}, // the node taken on the ring
        {{0.0f, 0.0f, 160.0f, 0.0f}, 1, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const CoursePlaceResult place = coursePlace(data->course, 1.0f, c.at, c.node);
        EXPECT_FLOAT_EQ(place.fraction, c.fraction) << c.at[0] << " " << c.at[2] << " " << c.node;
        EXPECT_FLOAT_EQ(place.lateral, c.lateral) << c.at[0] << " " << c.at[2] << " " << c.node;
    }
    // Two nodes at one place: the zero denominators give 0.
    data->course.nodes[2].position = data->course.nodes[1].position;
    const CoursePlaceResult flat = coursePlace(data->course, 0.0f, {16.0f, 0.0f, 240.0f, 0.0f}, 1);
    EXPECT_EQ(flat.fraction, 0.0f);
    EXPECT_EQ(flat.lateral, 0.0f);
}

TEST(DemoCourse, TheCourseQueriesRefuseACourseOfNoNodes) {
    auto data = testsupport::makeRingSimData();
    data->course.nodes.clear();
    EXPECT_EQ(simFaultText([&] { courseEdge(data->course, 1.0f, 1.0f, 0.0f, 0.0f, 0); }),
              "course edge 0x21ED90: a course with no nodes");
    EXPECT_EQ(simFaultText([&] { coursePlace(data->course, 1.0f, {}, 0); }),
              "course place 0x242038: a course with no nodes");
}

// The demo (mode 8) of three cars on a straight road of 64 nodes, 10 units
// apart along +z; the camera constants of the free views are the synthetic
// disc's kind: wraps at +-pi, turn rates of 2 a second.
struct DemoRace {
    std::unique_ptr<SimData> data;
    std::unique_ptr<RaceState> race = makeRaceState();
    ViewData view;
    DemoCameraState state;
    ViewCamera camera;
    StandInCalls calls;
    std::uint32_t tick = 100;

    DemoRace() {
        testsupport::RingShape shape;
        shape.nodes = 64;
        data = testsupport::makeRingSimData(shape);
        data->constants[constants::timeStep] = std::bit_cast<std::uint32_t>(0.5f);
        data->constants[constants::positionScale] = std::bit_cast<std::uint32_t>(16.0f);
        race->hub[hub::modeWord] = 8;
        race->hub[hub::carCount] = 3;
        for (std::uint32_t i = 0; i < 3; ++i) {
            race->hub[hub::raceCars + i] = i + 1;
            placeCar(i + 1, 12 + 14 * static_cast<std::int32_t>(i));
            data->bodies[i].corners[1][2] = 2.0f;
            data->bodies[i].corners[3][2] = -2.0f;
        }
        view.demoShots = testsupport::demoTables();
        auto& c = view.cameraConstants.values;
        c[demo_constants::easeRate] = 1.0f;
        c[demo_constants::easeTicks] = 16.0f;
        constexpr float pi = 3.1415927f;
        constexpr float twoPi = 6.2831855f;
        const float view2[28] = {0.0f,  2.0f, 2.0f,  pi,    twoPi, pi,    twoPi, -pi,  twoPi, 2.0f,
                                 2.0f,  pi,   twoPi, -pi,   twoPi, pi,    twoPi, -pi,  twoPi, pi,
                                 twoPi, -pi,  twoPi, 0.25f, pi,    twoPi, -pi,   twoPi};
        for (std::size_t i = 0; i < 28; ++i) c[demo_constants::freeView2 + i] = view2[i];
        c[demo_constants::freeView2] = std::bit_cast<float>(5u);
        for (std::size_t i = 0; i < 54; ++i) c[demo_constants::freeView3 + i] = (i % 2 == 0) ? -pi : twoPi;
        auto c3 = [&](std::size_t i, float v) { c[demo_constants::freeView3 + i] = v; };
        c3(0, 0.0625f);
        c3(1, 0.0625f);
        c3(2, std::bit_cast<float>(6u));
        c3(3, 0.5f);
        c3(4, 0.002f);
        c3(5, -0.002f);
        c3(6, 1.5f);
        for (std::size_t i : {18u, 24u, 28u, 32u, 38u, 45u, 52u}) c3(i, pi);
        c3(20, 4.712389f);
        c3(21, -1.5707964f);
        c3(34, 0.5f);
        c3(35, -0.5f);
        c3(40, -0.8f);
        c3(41, 0.8f);
        c3(42, 0.0f);
        c3(47, -0.5f);
        c3(48, 0.5f);
        c3(49, 0.5f);
        c[demo_constants::placeScale] = 1.0f;
    }
    // Car `car` on the road's centre line at node `node`, facing +z.
    void placeCar(std::uint32_t car, std::int32_t node) {
        CarRecord& r = race->cars[car - 1];
        const float z = 10.0f * static_cast<float>(node) + 2.5f;
        r.position = {0.0f, -1.0f, z, 1.0f};
        r.scaledPosition = {0.0f, -16.0f, 16.0f * z, 16.0f};
        r.angles = {0.0f, 0.1f * static_cast<float>(car), 0.0f, 1.0f};
        r.orientation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        r.node = node;
        r.segmentFraction = 0.25f;
    }
    void run(const DemoCameraInput& input = {}) { demoCamera(state, camera, view, *race, *data, input, tick++, calls); }
};
struct DemoTick : ::testing::Test, DemoRace {};

TEST_F(DemoTick, EveryFaultNamesWhatTheDemoCameraCouldNotUse) {
    struct Case {
        const char* name;
        std::function<void(DemoRace&)> change;
        DemoCameraInput input;
        const char* text;
    };
    const Case cases[] = {
        {"no cars",
         [](DemoRace& t) { t.race->hub[hub::carCount] = 0; },
         {},
         "demo camera: the race has no cars to follow"},
        {"15 cars",
         [](DemoRace& t) { t.race->hub[hub::carCount] = 15; },
         {},
         "demo camera: the race has no cars to follow"},
        {"list entry 0",
         [](DemoRace& t) { t.race->hub[hub::raceCars + 2] = 0; },
         {},
         "demo camera: the race's list names no car of the pool"},
        {"list entry 15",
         [](DemoRace& t) { t.race->hub[hub::raceCars] = 15; },
         {},
         "demo camera: the race's list names no car of the pool"},
        {"mode 7",
         [](DemoRace& t) { t.race->hub[hub::modeWord] = 7; },
         {},
         "the race's mode word is 7, which no writer of the hub's first word produces (docs/research/q6-modes.md 2)"},
        {"no nodes", [](DemoRace& t) { t.data->course.nodes.clear(); }, {}, "demo camera: a course with no nodes"},
        {"followed 3",
         [](DemoRace& t) { t.state.followed = 3; },
         {},
         "demo camera: the followed car is not one of the race's"},
        {"empty section",
         [](DemoRace& t) { t.race->cars[0].lapCount = 2; },
         {},
         "demo camera: a section with no entries"},
        {"picked no section",
         [](DemoRace& t) {
             t.state.picker2.state = 1;
             t.state.picker2.section = 0;
         },
         {},
         "demo camera: a record that has picked no section"},
        {"entry past its section",
         [](DemoRace& t) {
             t.state.picker2.state = 1;
             t.state.picker2.section = 1;
             t.state.picker2.entry = 5;
         },
         {},
         "demo camera: a record's entry is not in its section"},
        {"wheel in free view 2",
         [](DemoRace& t) { t.state.view = 2; },
         {.scheme = 4, .present = 1},
         "demo camera: the free view 2 with the control scheme 4 reads a word (0x3683FE) the pad record does not keep"},
        {"wheel in free view 3",
         [](DemoRace& t) { t.state.view = 3; },
         {.scheme = 4, .present = 1},
         "demo camera: the free view 3 with the control scheme 4 reads a word (0x3683FE) the pad record does not keep"},
        {"short arctangent table",
         [](DemoRace& t) {
             t.state.view = 2;
             t.data->arctangent.resize(100);
         },
         {},
         "demo camera: the free view 2 needs the table of the arctangent"},
    };
    for (const Case& c : cases) {
        DemoRace t;
        c.change(t);
        EXPECT_EQ(simFaultText([&] { t.run(c.input); }), c.text) << c.name;
    }
    // A wheel that is not there, and the wheel's scheme outside the free views, pass.
    state.view = 2;
    EXPECT_EQ(simFaultText([&] { run({.scheme = 4, .present = 0}); }), "no fault");
    state.view = 0;
    EXPECT_EQ(simFaultText([&] { run({.scheme = 4, .present = 1}); }), "no fault");
}

TEST_F(DemoTick, AFaultLeavesTheStateAndTheViewsCameraAsTheyWere) {
    // A tick in view 1 that asks for the next view (free view 2, with a cut)
    // and then meets the wheel it cannot read: the tick writes nothing back.
    run();
    state.view = 1;
    const std::vector<std::uint8_t> stateBefore(reinterpret_cast<const std::uint8_t*>(&state),
                                                reinterpret_cast<const std::uint8_t*>(&state) + sizeof state);
    const std::vector<std::uint8_t> cameraBefore(reinterpret_cast<const std::uint8_t*>(&camera),
                                                 reinterpret_cast<const std::uint8_t*>(&camera) + sizeof camera);
    EXPECT_EQ(simFaultText([&] { run({.nextView = 1, .scheme = 4, .present = 1}); }),
              "demo camera: the free view 2 with the control scheme 4 reads a word (0x3683FE) the pad record does not "
              "keep");
    EXPECT_EQ(state.view, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&state),
                                        reinterpret_cast<const std::uint8_t*>(&state) + sizeof state),
              stateBefore);
    EXPECT_EQ(std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&camera),
                                        reinterpret_cast<const std::uint8_t*>(&camera) + sizeof camera),
              cameraBefore);
}

TEST_F(DemoTick, RecordViewsPlayTheirPickersShotAndFollowViewsPlaceOnTheCar) {
    // View 0: picker 1's entry of section 2 for car 1 at node 12 (0 to 31,
    // chained): the shot's place, its cut number, the node from the place.
    ASSERT_EQ(camera.placed, 0);
    const std::int32_t places = camera.placeCount;
    run();
    // The demo's camera, placed by no race step before, is placed by its first view.
    EXPECT_EQ(camera.placed, 1);
    EXPECT_EQ(camera.placeCount, places + 1);
    EXPECT_EQ(camera.position, (Vec4{31.0f, state.picker1.value, 0.0f, 1.0f}));
    EXPECT_EQ(camera.direction, (Vec4{0.25f, 0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(camera.viewMatrix[12], 31.0f);
    EXPECT_EQ(camera.projection, 3.0f);
    EXPECT_EQ(state.cut, 7);
    EXPECT_EQ(camera.cutCount, 1); // the picker's change cut the view
    EXPECT_EQ(state.courseNode, 1012);
    EXPECT_TRUE(maskAllows(state));
    // View 1: picker 2's search finds section 1's entry over 20 to 40, which
    // does not hold node 12, so it picks again every tick: a cut each tick,
    // and no cut number (the entry is not chained).
    state.view = 1;
    run();
    EXPECT_EQ(camera.placeCount, places + 1) << "a placed camera is not placed again";
    EXPECT_EQ(camera.position, (Vec4{40.0f, 0.0f, 20.0f, 1.0f}));
    EXPECT_EQ(state.cut, 1);
    EXPECT_EQ(camera.cutCount, 2);
    // View 0 with its follow bit: the follow view at the car, its own node.
    state.view = 0;
    state.followMask = 1;
    state.followTicks = -100;
    run();
    EXPECT_EQ(camera.position, (Vec4{0.0f, -17.0f, 16.0f * 122.5f, 1.0f}));
    EXPECT_EQ(camera.direction, (Vec4{-0.0f, -0.1f, -0.0f, -1.0f}));
    EXPECT_EQ(camera.projection, 16.0f); // the follow placement had k
    EXPECT_EQ(state.courseNode, 12);
    EXPECT_FALSE(maskAllows(state));
}

TEST_F(DemoTick, ACarRunningAgainstTheRaceHoldsTheFollowView) {
    // The race forward (reverse word 0); car 1 faces and runs the other way.
    race->cars[0].forwardOnRing = 1;
    race->cars[0].courseFacing = 1;
    run();
    EXPECT_EQ(state.held, 1);
    EXPECT_EQ(state.cut, 1);
    EXPECT_EQ(camera.position[1], -17.0f); // the follow view
    EXPECT_EQ(state.courseNode, 12);
    // Facing the race again but still running against it: still held.
    race->cars[0].courseFacing = 0;
    run();
    EXPECT_EQ(state.held, 1);
    // Back with the race: a record view waits for its picker to change; a
    // free view lets go at once.
    race->cars[0].forwardOnRing = 0;
    run();
    EXPECT_EQ(state.held, 1);
    state.view = 3;
    run();
    EXPECT_EQ(state.held, 0);
}

TEST_F(DemoTick, FreeView2TurnsWithThePadAndStartsAgainAfterAGap) {
    state.view = 2;
    // Scheme 0, L1 (bit 4): t x 2 a tick, t = 0.5.
    for (int i = 0; i < 3; ++i) run({.buttons = 0x0004});
    EXPECT_FLOAT_EQ(state.freeView2.yaw, 3.0f);
    EXPECT_EQ(state.freeView2.targetYaw, state.freeView2.yaw);
    EXPECT_EQ(camera.mode, 5);
    // One more turns past pi and wraps.
    run({.buttons = 0x0004});
    EXPECT_FLOAT_EQ(state.freeView2.yaw, 4.0f - 6.2831855f);
    // The camera at the follow view's place, looking along the car turned by
    // the yaw: the second angle is minus the yaw (to the table's precision).
    EXPECT_EQ(camera.position, (Vec4{0.0f, -17.0f, 16.0f * 122.5f, 1.0f}));
    EXPECT_NEAR(camera.direction[1], -(4.0f - 6.2831855f), 2.0e-4f);
    EXPECT_NEAR(camera.direction[0], 0.0f, 1.0e-6f);
    EXPECT_EQ(camera.direction[3], -1.0f);
    EXPECT_EQ(state.courseNode, 12);
    // R1 (bit 8) turns back, past -pi and round again.
    run({.buttons = 0x0008});
    EXPECT_FLOAT_EQ(state.freeView2.yaw, 3.0f);
    // A tick missed: the yaw starts from 0 again.
    tick += 1;
    run();
    EXPECT_EQ(state.freeView2.yaw, 0.0f);
    // Scheme 2 reads the shoulder's pressure: 127 gives the whole rate.
    DemoCameraInput pressed{.scheme = 2, .buttons = 0x0004};
    pressed.analogue[12] = 127;
    run(pressed);
    EXPECT_FLOAT_EQ(state.freeView2.yaw, 1.0f);
}

TEST_F(DemoTick, FreeView3OrbitsTheCarFromBehindAndFollowsItsHeight) {
    state.view = 2;
    run({.nextView = 1}); // to view 3, with a cut
    ASSERT_EQ(state.view, 3);
    EXPECT_EQ(camera.mode, 6);
    const FreeView3State& s = state.freeView3;
    EXPECT_EQ(s.radius, 6.0f); // (2 - -2) x 1.5
    EXPECT_EQ(s.wait, 1200);
    EXPECT_FLOAT_EQ(s.offset, 0.25f - 0.002f); // node 12: 12 x 0.5 x 2 / 16 - 0.5, then one step
    // Forward along +z the direction is the offset itself: the camera behind
    // the car (z less the radius), moved aside by sin(offset).
    EXPECT_FLOAT_EQ(s.direction, s.offset);
    EXPECT_NEAR(camera.position[2], 16.0f * (122.5f - 6.0f * std::cos(s.offset)), 0.01f);
    EXPECT_NEAR(camera.position[0], 16.0f * (-6.0f * std::sin(s.offset)), 0.01f);
    // The height: 96 sixteenths from the car, outside the 80 circle, so the
    // car's height, but at least 2 above the flat road's edge: -32; looking
    // down at the car along the orbit's direction.
    EXPECT_EQ(camera.position[1], -32.0f);
    EXPECT_NEAR(camera.direction[0], -std::atan2(16.0f, 96.0f), 1.0e-4f);
    EXPECT_NEAR(camera.direction[1], s.offset, 1.0e-4f);
    EXPECT_EQ(camera.direction[2], 0.0f);
    EXPECT_EQ(state.courseNode, 1012);
    // Without a cut the orbit steps on in the demo, and the height follows
    // a rising car by at most 8 a tick, then by a sixteenth of the gap.
    race->cars[0].scaledPosition[1] = -64.0f;
    run();
    EXPECT_FLOAT_EQ(s.offset, 0.25f - 0.004f);
    EXPECT_EQ(s.height, -56.0f);
    run();
    EXPECT_EQ(s.height, -56.5f);
}

} // namespace
} // namespace varnel::sim
