/*
 * Checks how one view's draw selection is worked out: the visibility list, the fog, and for each
 * car its light, hand-over, reflection and detail level. A Scene holds the race, course data, car
 * frames and camera, and a test changes a few of these before selectView, selectRearMirror or
 * selectDemoView writes into the scene's DrawSelect. Cars are numbered from 1 in the race's hub
 * words and from 0 in the arrays and in the result, so hub car 1 is index 0 here. Refusals are
 * compared by the text of the fault, and mostly also by checking that the earlier selection is
 * still there byte for byte.
 */
#include "sim/view/draw_select.hpp"

#include "sim/events/fault.hpp"
#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

// Comparing raw bytes covers the whole selection without naming its fields, so a field added later
// is checked too. It is stricter than comparing values: 0.0f and -0.0f differ here.
bool sameBytes(const DrawSelect& a, const DrawSelect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A body frame with its axes along the world's at (x, y, z).
Mat4 placedAt(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// Equal to placedAt(0, 0, 0). As the view matrix it makes world and view space the same, so a
// position given to place() can be read directly as view x, y and z.
constexpr Mat4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A one-player race of four cars (the player's car 1, computer cars 2 to 4)
// racing on the 160-node course view data, seen by a camera at the origin
// looking along +z (identity view matrix, projection 512, view scale 1000,
// factor 1). Every car's box runs +-1 across, +-0.5 up and +-2 along (in
// model units, 16 scaled units each); the cars stand far ahead of the
// camera unless a test moves them.
struct Scene {
    std::unique_ptr<SimData> data = testsupport::makeSimData({.nodes = 160});
    std::unique_ptr<RaceState> state = makeRaceState();
    ViewData view = testsupport::makeCourseViewData();
    CarDrawFrames frames;
    ViewCamera camera;
    // Kept between runs, so a second run on the same scene starts from the first one's result. The
    // tests for clearing leftovers and for refused calls depend on this.
    DrawSelect select;

    Scene() {
        auto& hub = state->hub;
        hub[hub::modeWord] = 0;
        hub[hub::surfaceWord] = 0;
        // Phase 3 counts as started: with camera mode 0 the player's own car is then left out of
        // the hand-over. Phases 0 and -1 would include it.
        hub[hub::phase] = 3;
        hub[hub::playerCount] = 1;
        hub[hub::playerCars] = 1;
        hub[hub::computerCount] = 3;
        hub[hub::carCount] = 4;
        // Computer cars 2, 3 and 4 are indices 1, 2 and 3 of the car arrays. The list of all race
        // cars below also includes the player's car 1.
        for (std::uint32_t k = 0; k < 3; ++k) hub[hub::computerCars + k] = 2 + k;
        for (std::uint32_t k = 0; k < 4; ++k) hub[hub::raceCars + k] = 1 + k;
        // Minimum and maximum for x, then y, then z. With 16 scaled units to the model unit the
        // box reaches 16 across, 8 up and 32 along from the car's centre, which the screen edges
        // expected further down are worked out from.
        const std::array<float, 6> bounds{-1.0f, 1.0f, -0.5f, 0.5f, -2.0f, 2.0f};
        for (std::size_t i = 0; i < 14; ++i) {
            // The body words are unsigned integers that carry float bits, so the bounds are copied
            // bit by bit; a numeric conversion would turn 0.5 into 0.
            for (std::size_t k = 0; k < 6; ++k) data->carBodies[i].words[k] = std::bit_cast<std::uint32_t>(bounds[k]);
            CarRecord& car = state->cars[i];
            // Different nodes let a test tell whose node was used: car index 0 stands at 10.25 and
            // index 1 at 11.25.
            car.node = 10 + static_cast<std::int32_t>(i);
            car.segmentFraction = 0.25f;
            car.lateralRatio = 0.0f;
            // Depths run from 800 to 930, which are distances of about 1.56 to 1.82 when divided
            // by 512. That is still inside row 0's far limit of 2.0.
            place(i, 0.0f, 0.0f, 800.0f + 10.0f * static_cast<float>(i));
        }
        camera.mode = 0;
        camera.placed = 1;
        camera.projection = 512.0f;
        camera.factor = 1.0f;
        camera.viewScale = 1000.0f;
        camera.viewMatrix = kIdentity;
    }

    // Car i (0 to 13) at the view-space point (x, y, z).
    void place(std::size_t i, float x, float y, float z) {
        // Position and body frame are set together because both describe where the car is; moving
        // only one would leave the scene contradicting itself.
        state->cars[i].scaledPosition = {x, y, z, 1.0f};
        frames.cars[i].body = placedAt(x, y, z);
    }

    // The parameter hides the member of the same name, so this->view is the course's view data and
    // the plain view is the view number.
    void run(std::int32_t view = 0) { selectView(select, *state, *data, frames, this->view, camera, view); }
};

TEST(SelectView, AnUnplacedCameraLightsAndFogsButDrawsNothing) {
    Scene scene;
    // Without a placed camera, lights, fog and hand-over are still worked out, while the block
    // list, reflections and levels stay at their cleared values.
    scene.camera.placed = 0;
    scene.camera.direction[1] = 0.3f;
    // Leftovers of an earlier tick are cleared.
    scene.select.blockCount = 7;
    scene.select.blocks[3] = 99;
    scene.select.reflection[1].turnWord = 5;
    scene.select.level[2].visible = 1;
    scene.run();
    const DrawSelect& s = scene.select;
    EXPECT_EQ(s.blockCount, 0u);
    EXPECT_EQ(s.listFlag, 0u);
    EXPECT_EQ(s.blocks, (std::array<std::uint16_t, 256>{}));
    EXPECT_EQ(s.placed, 0);
    for (std::size_t i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.lit[i], i < 4 ? 1 : 0);
        // Index 0 is lit but not handed over, because it is the view's own car in a started race
        // with camera mode 0.
        EXPECT_EQ(s.handedOver[i], i >= 1 && i < 4 ? 1 : 0);
        EXPECT_EQ(s.reflection[i].turnWord, 0);
        EXPECT_EQ(s.reflection[i].mode, 0u);
        EXPECT_EQ(s.level[i].visible, 0);
        // Level 4 is also the value for a car that is not drawn, so it says nothing about
        // visibility by itself.
        EXPECT_EQ(s.level[i].level, 4);
        EXPECT_EQ(s.level[i].besideLevel, 4);
    }
    // Lit: the light table's tint at the car's node; fogged at the view car's node 10.
    EXPECT_NE(s.light[0].colours, (std::array<std::int32_t, 4>{}));
    EXPECT_EQ(s.light[5].colours, (std::array<std::int32_t, 4>{}));
    EXPECT_EQ(s.fog.wordA, 0x11u);
    // Node 10 lies a quarter of the way from key 0 to key 40: 0.75 (40 + j) + 0.25 (30 + j).
    EXPECT_EQ(s.fog.keyWords, (std::array<std::int32_t, 4>{37, 38, 39, 40}));
}

TEST(SelectView, TheViewsNodeAndHeadingPickTheVisibilityList) {
    struct Case {
        std::int32_t visibilityWord;
        std::int32_t node; // the camera's own node
        float heading;
        std::int32_t group;
        std::int32_t sector;
    };
    // The remarks give the octant sum, whose whole part modulo 8 is the sector: heading 3.0 gives
    // 3.82 + 0.5 = 4.32, so sector 4. The group is the wrapped node divided by 20, as 160 nodes
    // share 8 groups: node 45 gives 2, and the wrapped node 120 gives 6.
    const Case cases[] = {
        {0, 10, 0.0f, 0, 0},    //
        {0, 10, 0.5f, 0, 1},    // 0.64 + 0.5
        {0, 10, 3.0f, 0, 4},    // 3.82 + 0.5
        {0, 10, 6.2f, 0, 0},    // 7.89 + 0.5: octant 8 is octant 0
        {0, 10, -0.1f, 0, 0},   // turned positive first: 7.87 + 0.5, octant 8
        {0, 10, -0.5f, 0, 7},   // turned positive first: 7.36 + 0.5
        {0, 45, 0.0f, 2, 0},    //
        {0, 159, 0.5f, 7, 1},   //
        {-50, 10, 0.0f, 6, 0},  // (-50 + 10 + 160) mod 160 = 120
        {200, 159, 3.0f, 1, 4}, // (200 + 159 + 160) mod 160 = 39
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "word " << c.visibilityWord << " node " << c.node << " heading "
                                        << c.heading);
        Scene scene;
        scene.view.drawData.visibilityWord = c.visibilityWord;
        // With ownNode set, the camera's own node picks the group, so the node can vary while the
        // view car stays at node 10.
        scene.camera.ownNode = 1;
        scene.camera.node = c.node;
        scene.camera.direction[1] = c.heading;
        scene.run();
        const DrawSelect& s = scene.select;
        EXPECT_EQ(s.visGroup, c.group);
        EXPECT_EQ(s.visSector, c.sector);
        EXPECT_EQ(s.visKind, 0);
        // Eight sectors follow each other within a group. Group 1 with sector 4 is list 12, which
        // has 3 + 5 % 4 = 4 blocks in this course data, numbered 192 to 195.
        const auto list = static_cast<std::uint32_t>(8 * c.group + c.sector);
        const std::uint32_t count = 3 + static_cast<std::uint32_t>(c.group + c.sector) % 4;
        EXPECT_EQ(s.blockCount, count);
        EXPECT_EQ(s.listFlag, static_cast<std::uint32_t>(c.group));
        // Entries past the count must be zero, so nothing of a longer earlier list may remain
        // behind a shorter one.
        for (std::uint32_t k = 0; k < 256; ++k) EXPECT_EQ(s.blocks[k], k < count ? 16 * list + k : 0u) << "block " << k;
    }
}

TEST(SelectView, RefusesAHeadingOrNodeWithNoList) {
    struct Case {
        std::int32_t visibilityWord;
        std::int32_t node;
        float heading;
        std::size_t lists;
        const char* fault;
    };
    const char* noList = "draw select 0x21AF20: the course has no visibility list for this node and heading";
    const char* notFinite = "draw select 0x21AE80: the camera's heading is not a finite angle";
    // Sixteen lists cover groups 0 and 1 only, so node 45 in group 2 asks for list 16, one past
    // the end. Word -200 with node 10 gives -200 + 10 + 160 = -30, and adding the course length
    // once does not make that positive. Heading -1001 likewise stays negative after one full turn
    // is added. 1e10 is finite, but its octant does not fit a 32-bit integer.
    const Case cases[] = {
        {0, 45, 0.0f, 16, noList},                                       // group 2 of two sections
        {-200, 10, 0.0f, 64, noList},                                    // a negative remainder: group -1
        {0, 10, -1001.0f, 64, noList},                                   // octant -1266: remainder -2
        {0, 10, std::numeric_limits<float>::quiet_NaN(), 64, notFinite}, //
        {0, 10, std::numeric_limits<float>::infinity(), 64, notFinite},  //
        {0, 10, 1e10f, 64, notFinite},                                   // 1.3e10 octants
        {0, 10, 0.0f, 0, "draw select: the course has no visibility lists (load::loadDrawData has not been called)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "node " << c.node << " heading " << c.heading);
        Scene scene;
        scene.view.drawData.visibilityWord = c.visibilityWord;
        scene.view.drawData.visibility.resize(c.lists);
        scene.camera.ownNode = 1;
        scene.camera.node = c.node;
        scene.camera.direction[1] = c.heading;
        scene.camera.placed = 0; // an unplaced view reads no list
        // This first run fills the selection with real lights, fog and hand-overs, so the
        // comparison below is made against a result and not against a blank object.
        scene.run();
        const DrawSelect before = scene.select;
        scene.camera.placed = 1;
        scene.state->cars[1].node = 12; // a changed car that a stored select would show
        // Car index 1 has moved from node 11 to 12, so its light would be worked out anew. If
        // anything were stored before the list is refused, the bytes could differ.
        EXPECT_EQ(simFaultText([&] { scene.run(); }), c.fault);
        EXPECT_TRUE(sameBytes(scene.select, before));
    }
}

TEST(SelectView, AZeroOctantDivisorIsRefusedAsAHeadingThatIsNotFinite) {
    // The heading is divided by this scalar: 0 / 0 is not a number and 0.5 / 0 is infinite, so
    // both end in the refusal. The negative heading has to end there as well.
    for (const float heading : {0.0f, 0.5f, -0.5f}) {
        Scene scene;
        scene.view.drawData.scalars[1] = 0.0f;
        scene.camera.direction[1] = heading;
        EXPECT_EQ(simFaultText([&] { scene.run(); }),
                  "draw select 0x21AE80: the camera's heading is not a finite angle")
            << heading;
    }
}

TEST(SelectView, AListCountAbove256IsCappedAndMustBeHeld) {
    Scene scene;
    VisibilityList& list = scene.view.drawData.visibility[0];
    // The list's own count is larger than the 256 entries a selection can hold, while exactly 256
    // blocks are stored.
    list.word = 300;
    list.blocks.assign(256, 0);
    for (std::uint16_t k = 0; k < 256; ++k) list.blocks[k] = static_cast<std::uint16_t>(1000 + k);
    scene.run();
    EXPECT_EQ(scene.select.blockCount, 256u);
    EXPECT_EQ(scene.select.blocks[255], 1255);

    // The stored blocks are measured against the capped count: 256 were enough for a count of 300,
    // and 255 are not.
    list.blocks.resize(255);
    const DrawSelect before = scene.select;
    EXPECT_EQ(simFaultText([&] { scene.run(); }), "draw select 0x21D0B0: the list holds fewer blocks than its count");
    EXPECT_TRUE(sameBytes(scene.select, before));
}

TEST(SelectView, TheOwnCarIsHandedOverBeforeTheStartOrWhenTheCameraLeavesIt) {
    struct Case {
        std::int32_t phase;
        std::int32_t mode;
        std::uint8_t lookingBack;
        bool own;
    };
    // The own car is handed over when the phase is 0 or below, whatever the camera does. After
    // that it needs a mode other than 0 and a camera that is not looking back, which is why {3, 1,
    // 0} is true and {3, 1, 1} is false.
    const Case cases[] = {
        {0, 0, 0, true}, {-1, 0, 0, true}, {1, 0, 0, false}, {3, 0, 0, false}, {3, 0, 1, false},
        {3, 1, 0, true}, {3, 1, 1, false}, {3, 3, 0, true},  {0, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " mode " << c.mode << " looking back "
                                        << int{c.lookingBack});
        Scene scene;
        // Hub words are unsigned, so phase -1 is stored as 0xFFFFFFFF and has to be read back as a
        // signed number to count as before the start.
        scene.state->hub[hub::phase] = static_cast<std::uint32_t>(c.phase);
        scene.camera.mode = c.mode;
        scene.camera.lookingBack = c.lookingBack;
        scene.run();
        const DrawSelect& s = scene.select;
        EXPECT_EQ(s.handedOver[0], c.own ? 1 : 0);
        // Unused entries are zero, which is also the index of the player's car, so only
        // handOverCount tells where the list ends.
        const std::array<std::int32_t, 15> withOwn{0, 1, 2, 3};
        const std::array<std::int32_t, 15> without{1, 2, 3};
        EXPECT_EQ(s.handOverList, c.own ? withOwn : without);
        EXPECT_EQ(s.handOverCount, c.own ? 4 : 3);
        EXPECT_EQ(s.viewCar, 0);
        EXPECT_EQ(s.viewFlag, 1);
        // Lit whether handed over or not; reflections only for the handed over.
        EXPECT_EQ(s.lit[0], 1);
        EXPECT_EQ(s.reflection[0].turnWord, c.own ? 8192 : 0);
        EXPECT_EQ(s.reflection[1].turnWord, 8192);
    }
}

TEST(SelectView, ALitCarThatIsNotHandedOverHasNoReflection) {
    Scene scene;
    scene.run();
    const DrawSelect& s = scene.select;
    ASSERT_EQ(s.lit[0], 1);
    ASSERT_EQ(s.handedOver[0], 0);
    const CarReflection none{};
    // Index 0 is lit, yet its reflection must equal a value-initialised one in every byte, so
    // being lit is not enough to get a reflection.
    EXPECT_EQ(std::memcmp(&s.reflection[0], &none, sizeof none), 0);
    // Car 2 at node 11.25 of surface group 0: the row [0, 40) of mode 0, well
    // inside it (weight 128), no lateral offset (2048) and a rank key of 0.
    EXPECT_EQ(s.reflection[1].mode, 0u);
    EXPECT_EQ(s.reflection[1].weight, 128);
    EXPECT_EQ(s.reflection[1].lateralWord, 2048);
    EXPECT_EQ(s.reflection[1].turnWord, 8192);
}

TEST(SelectView, CarLevelsByWhereTheBoxFallsOnTheScreen) {
    // The camera at the origin looks along +z; a distance is view z / 512.
    // Row 0 of the level table: 0.1, 0.2, 0.4, 0.8, far limit 2.0.
    struct Case {
        const char* what;
        float x, y, z;
        std::uint8_t visible, tooFar, beside;
        std::int32_t level;
        float distance;
        std::int32_t besideLevel, minX, maxX;
    };
    // The level is the number of row thresholds the distance has passed: 128 / 512 = 0.25 lies
    // beyond 0.1 and 0.2, so level 2. The far limit itself still counts as visible, at level 4. A
    // car off to the side gets besideLevel from the same row, 256 / 512 = 0.5 giving 3, and its
    // screen span: (512 * 484 / 288 + 2048) * 16 = 46535 after dropping the fraction. Past the far
    // limit it gets neither beside nor tooFar.
    const Case cases[] = {
        {"ahead at 0.25", 0, 0, 128, 1, 0, 0, 2, 0.25f, 4, 0, 0},
        {"ahead at 0.09375", 0, 0, 48, 1, 0, 0, 0, 0.09375f, 4, 0, 0},
        {"ahead at the far limit", 0, 0, 1024, 1, 0, 0, 4, 2.0f, 4, 0, 0},
        {"ahead past the far limit", 0, 0, 1060, 0, 1, 0, 4, 0.0f, 4, 0, 0},
        {"behind", 0, 0, -200, 0, 0, 0, 4, 0.0f, 4, 0, 0},
        {"behind and aside", 300, 40, -100, 0, 0, 0, 4, 0.0f, 4, 0, 0},
        {"above the window", 0, -300, 512, 0, 0, 0, 4, 0.0f, 4, 0, 0},
        {"below the window", 0, 300, 512, 0, 0, 0, 4, 0.0f, 4, 0, 0},
        // Corners at x 484 to 516, z 224 to 288: 512 x / z + 2048 pixels, in sixteenths.
        {"right of the window", 500, 0, 256, 0, 0, 1, 4, 0.0f, 3, 46535, 51638},
        {"left of the window", -500, 0, 256, 0, 0, 1, 4, 0.0f, 3, 13897, 19000},
        {"right and past the far limit", 1500, 0, 1060, 0, 0, 0, 4, 0.0f, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        scene.place(1, c.x, c.y, c.z);
        scene.run();
        const CarLevel& level = scene.select.level[1];
        EXPECT_EQ(level.visible, c.visible);
        EXPECT_EQ(level.tooFar, c.tooFar);
        EXPECT_EQ(level.beside, c.beside);
        EXPECT_EQ(level.level, c.level);
        // Exact comparison holds because the visible depths divided by 512 are exactly
        // representable floats.
        EXPECT_EQ(level.distance, c.distance);
        EXPECT_EQ(level.besideLevel, c.besideLevel);
        EXPECT_EQ(level.minX, c.minX);
        EXPECT_EQ(level.maxX, c.maxX);
    }
}

TEST(SelectView, TheCameraModeChoosesTheLevelRow) {
    // At distance 0.25: row 0 gives level 2, row 1 (0.2, 0.4, ...) level 1.
    for (const std::int32_t mode : {0, 1, 2, 3}) {
        Scene scene;
        scene.camera.mode = mode;
        scene.place(1, 0, 0, 128);
        scene.run();
        // Modes 1 to 3 share row 1, where 0.25 has passed 0.2 but not 0.4.
        EXPECT_EQ(scene.select.level[1].level, mode == 0 ? 2 : 1) << "mode " << mode;
    }
}

TEST(SelectView, RefusesDrawDataTheLoaderDidNotComplete) {
    struct Case {
        const char* what;
        // Each case damages one part of an otherwise complete scene, so the expected fault can
        // only come from that part.
        void (*spoil)(ViewData&);
        std::uint8_t placed;
        const char* fault;
    };
    // The cases with placed = 0 show that the light's node count and the fog keyframes are checked
    // even when nothing will be drawn. The reflection tables matter only with a placed camera.
    const Case cases[] = {
        {"no light", [](ViewData& v) { v.drawData.light = LightData{}; }, 1,
         "draw select: the draw data holds no light (load::DiscGame::viewData makes it)"},
        {"a light of 159 nodes", [](ViewData& v) { v.drawData.light.nodeCount = 159; }, 0,
         "draw select: the light file covers a different number of nodes than the course has"},
        {"one fog keyframe", [](ViewData& v) { v.drawData.fog.keyframes.resize(1); }, 0,
         "draw select: the draw data holds no fog (load::DiscGame::viewData makes it)"},
        {"no reflection rows", [](ViewData& v) { v.drawData.reflectionModes.rows.clear(); }, 1,
         "draw select: the draw data holds no reflection modes (load::DiscGame::viewData makes them)"},
        {"a surface with no table", [](ViewData& v) { v.drawData.reflectionModes.groupFirstRow.resize(0); }, 1,
         "reflection: the surface word is not one of the loaded tables'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        scene.camera.placed = c.placed;
        c.spoil(scene.view);
        const DrawSelect before = scene.select;
        EXPECT_EQ(simFaultText([&] { scene.run(); }), c.fault);
        EXPECT_TRUE(sameBytes(scene.select, before));
    }
    // Without a placed camera neither the lists nor the reflection rows are read.
    Scene unplaced;
    unplaced.camera.placed = 0;
    unplaced.view.drawData.visibility.clear();
    unplaced.view.drawData.reflectionModes.rows.clear();
    // simFaultText gives this text when the call finishes without a fault.
    EXPECT_EQ(simFaultText([&] { unplaced.run(); }), "no fault");
}

TEST(SelectView, TheRaceMustHaveTheViewAndItsCars) {
    struct Case {
        const char* what;
        void (*spoil)(RaceState&);
        std::int32_t view;
        const char* fault;
    };
    // Two players and mode 6 are accepted only together; either one alone counts as a view the
    // race does not have. Car numbers start at 1 and the pool holds 14, so 0 and 15 are both
    // outside it. The damaged computer entry is the third, which the count of 3 still includes.
    const Case cases[] = {
        {"view 1 of a one-player race", [](RaceState&) {}, 1,
         "draw select: a view the race does not have (the mirror view of one player is not ported)"},
        {"view 2", [](RaceState&) {}, 2,
         "draw select: a view the race does not have (the mirror view of one player is not ported)"},
        {"two players outside mode 6", [](RaceState& s) { s.hub[hub::playerCount] = 2; }, 0,
         "draw select: a view the race does not have (the mirror view of one player is not ported)"},
        {"mode 6 with one player", [](RaceState& s) { s.hub[hub::modeWord] = 6; }, 0,
         "draw select: a view the race does not have (the mirror view of one player is not ported)"},
        {"a mode no writer makes", [](RaceState& s) { s.hub[hub::modeWord] = 7; }, 0,
         "the race's mode word is 7, which no writer of the hub's first word produces (docs/research/q6-modes.md 2)"},
        {"a replay playing", [](RaceState& s) { s.hub[hub::playbackFlag] = 1; }, 0,
         "draw select: the demo's and a replay's camera is not ported"},
        {"no view car", [](RaceState& s) { s.hub[hub::playerCars] = 0; }, 0,
         "draw select: the race's view follows no car of the pool"},
        {"view car 15", [](RaceState& s) { s.hub[hub::playerCars] = 15; }, 0,
         "draw select: the race's view follows no car of the pool"},
        {"14 computer cars", [](RaceState& s) { s.hub[hub::computerCount] = 14; }, 0,
         "draw select: the race's computer list does not fit"},
        {"a computer car 0", [](RaceState& s) { s.hub[hub::computerCars + 2] = 0; }, 0,
         "draw select: the computer list names no car of the pool"},
        {"the other player of no car",
         [](RaceState& s) {
             // Mode and player count are made valid first, so the refusal comes from the second
             // player's missing car. It is raised for view 0 too, since each view hands over the
             // other player's car.
             s.hub[hub::modeWord] = 6;
             s.hub[hub::playerCount] = 2;
             s.hub[hub::playerCars + 1] = 0;
         },
         0, "draw select: the other player follows no car of the pool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        c.spoil(*scene.state);
        const DrawSelect before = scene.select;
        EXPECT_EQ(simFaultText([&] { scene.run(c.view); }), c.fault);
        EXPECT_TRUE(sameBytes(scene.select, before));
    }
}

// The two-player race: car 1 for view 0, car 2 for view 1, cars 3 and 4 computers.
void makeTwoPlayer(Scene& scene, std::int32_t phase) {
    auto& hub = scene.state->hub;
    hub[hub::modeWord] = 6;
    hub[hub::playerCount] = 2;
    hub[hub::playerCars + 1] = 2;
    // Car 2 now belongs to the second player, so the computer list is rewritten to start at car 3.
    // Its old third entry still holds 4, but the count of 2 keeps that entry out.
    hub[hub::computerCount] = 2;
    hub[hub::computerCars] = 3;
    hub[hub::computerCars + 1] = 4;
    hub[hub::phase] = static_cast<std::uint32_t>(phase);
}

TEST(SelectView, TheSplitRaceReadsItsOwnCountsFogAndRows) {
    // Phase 1 is past the start, so the race is split, and both views must read the split data
    // while differing in visKind, viewCar and hand-over list.
    for (const std::int32_t view : {0, 1}) {
        SCOPED_TRACE(view);
        Scene scene;
        makeTwoPlayer(scene, 1);
        scene.camera.ownNode = 1;
        scene.camera.node = 80;
        scene.camera.direction[1] = 0.5f; // group 4, octant 1
        scene.place(2, 0, 0, 128);        // 0.25: row 2 (0.3, 0.6, ...) gives level 0
        scene.run(view);
        const DrawSelect& s = scene.select;
        EXPECT_EQ(s.visKind, 2 + view);
        EXPECT_EQ(s.blockCount, 1u); // the split views' count
        EXPECT_EQ(s.listFlag, 4u);
        // Node 80 is group 4 and heading 0.5 is octant 1, so list 33 is read and its first block
        // is 528.
        EXPECT_EQ(s.blocks[0], 16 * (8 * 4 + 1));
        EXPECT_EQ(s.fog.wordA, 0x33u);
        EXPECT_EQ(s.fog.wordB, 0x44u);
        EXPECT_EQ(s.fog.keyWords, (std::array<std::int32_t, 4>{250, 251, 252, 253}));
        EXPECT_EQ(s.viewCar, view);
        // The other player's car comes first, then the computers: view 0 lists index 1 and view 1
        // lists index 0. The view's own car is missing because mode 0 leaves it out after the
        // start.
        const std::array<std::int32_t, 15> zero{1, 2, 3};
        const std::array<std::int32_t, 15> one{0, 2, 3};
        EXPECT_EQ(s.handOverList, view == 0 ? zero : one);
        EXPECT_EQ(s.level[2].level, 0);
    }
    // Before the countdown the two-player race is not yet split.
    Scene scene;
    makeTwoPlayer(scene, 0);
    scene.run(0);
    EXPECT_EQ(scene.select.visKind, 0);
    EXPECT_EQ(scene.select.fog.wordA, 0x11u);
    // Before the start the own car is handed over as well: both players and two computer cars.
    EXPECT_EQ(scene.select.handOverCount, 4);
}

TEST(SelectRearMirror, LooksBackFromTheOnePlayersCar) {
    Scene scene;
    // In the ordinary view mode 3 would hand over the own car at phase 3, so finding it left out
    // below shows that the camera's mode is not followed here.
    scene.camera.mode = 3; // read as mode 0: the own car only before the start
    // The heading is used as given: 3.0 is octant 4, the value expected in listFlag. The mirror
    // adds no half turn, so the camera passed in must already face backwards.
    scene.camera.direction[1] = 3.0f;
    scene.place(1, 0, 0, 128);
    selectRearMirror(scene.select, *scene.state, *scene.data, scene.frames, scene.view, scene.camera);
    const DrawSelect& s = scene.select;
    EXPECT_EQ(s.visKind, 1);
    EXPECT_EQ(s.blockCount, 2u); // the mirror's count
    EXPECT_EQ(s.listFlag, 4u);   // the mirror's flag: the octant
    EXPECT_EQ(s.viewFlag, 0);
    EXPECT_EQ(s.handedOver[0], 0);
    // The mirror reads level row 1 although the hand-over treats the mode as 0; row 0 would give
    // level 2 at this distance.
    EXPECT_EQ(s.level[1].level, 1); // row 1 at 0.25

    scene.state->hub[hub::phase] = 0;
    selectRearMirror(scene.select, *scene.state, *scene.data, scene.frames, scene.view, scene.camera);
    EXPECT_EQ(scene.select.handedOver[0], 1);

    makeTwoPlayer(scene, 3);
    EXPECT_EQ(simFaultText([&] {
                  selectRearMirror(scene.select, *scene.state, *scene.data, scene.frames, scene.view, scene.camera);
              }),
              "draw select: the rear mirror is the one-player race's");
}

TEST(SelectDemoView, HandsOverTheListAndFollowsTheShownCar) {
    Scene scene;
    scene.state->hub[hub::modeWord] = 8;
    scene.state->hub[hub::playerCount] = 0;
    // Car 9 replaces car 3, so the list names indices 0, 1, 8 and 3. This shows that the demo
    // follows the list's entries and not the first carCount cars of the pool.
    scene.state->hub[hub::raceCars + 2] = 9; // the list: cars 1, 2, 9, 4
    // All listed cars stand at distance 0.25, including the shown one, so when index 8 is not
    // visible the cause is the hand-over and not its position.
    for (const std::size_t i : {0u, 1u, 3u, 8u}) scene.place(i, 0, 0, 128);
    for (const bool free : {false, true}) {
        SCOPED_TRACE(free);
        selectDemoView(scene.select, *scene.state, *scene.data, scene.frames, scene.view, scene.camera, 8, free);
        const DrawSelect& s = scene.select;
        EXPECT_EQ(s.viewCar, 8);
        EXPECT_EQ(s.viewFlag, 0);
        for (std::size_t i = 0; i < 14; ++i) {
            const bool listed = i == 0 || i == 1 || i == 3 || i == 8;
            EXPECT_EQ(s.lit[i], listed ? 1 : 0) << i;
            // The shown car is left out unless the camera is free, but it stays lit either way.
            EXPECT_EQ(s.handedOver[i], listed && (free || i != 8) ? 1 : 0) << i;
        }
        // Rows at 0.25: row 0 gives 2; the free camera's row 5 (0.6, ...) 0 and row 4 (0.5, ...) 0.
        EXPECT_EQ(s.level[0].level, free ? 0 : 2);
        EXPECT_EQ(s.level[8].level, free ? 0 : 4);
        EXPECT_EQ(s.level[8].visible, free ? 1 : 0);
    }
    // Row 4 against row 5 at 0.55: 0.5 is below it, 0.6 above.
    scene.place(0, 0, 0, 281.6f);
    scene.place(8, 0, 0, 281.6f);
    selectDemoView(scene.select, *scene.state, *scene.data, scene.frames, scene.view, scene.camera, 8, true);
    EXPECT_EQ(scene.select.level[8].level, 1);
    EXPECT_EQ(scene.select.level[0].level, 0);
}

TEST(SelectDemoView, RefusesWhatTheDemoDoesNotHave) {
    struct Case {
        const char* what;
        void (*spoil)(RaceState&);
        std::int32_t shown;
        const char* fault;
    };
    // The shown car is an index from 0, unlike the car numbers in the list, so 14 is the first
    // value past the pool and 0 is valid. The damaged list entry is the fourth, the last one that
    // the count of 4 includes.
    const Case cases[] = {
        {"mode 6", [](RaceState& s) { s.hub[hub::modeWord] = 6; }, 0,
         "draw select: the demo's wrapper has one view and no second player"},
        {"two players", [](RaceState& s) { s.hub[hub::playerCount] = 2; }, 0,
         "draw select: the demo's wrapper has one view and no second player"},
        {"15 cars", [](RaceState& s) { s.hub[hub::carCount] = 15; }, 0,
         "draw select: the race's list of cars does not fit"},
        {"a listed car 0", [](RaceState& s) { s.hub[hub::raceCars + 3] = 0; }, 0,
         "draw select: the list of cars names no car of the pool"},
        {"shown car 14", [](RaceState&) {}, 14, "a ref: names no car of the pool"},
        {"shown car -1", [](RaceState&) {}, -1, "a ref: names no car of the pool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        scene.state->hub[hub::modeWord] = 8;
        c.spoil(*scene.state);
        const DrawSelect before = scene.select;
        EXPECT_EQ(simFaultText([&] {
                      selectDemoView(scene.select, *scene.state, *scene.data, scene.frames, scene.view, scene.camera,
                                     c.shown, false);
                  }),
                  c.fault);
        EXPECT_TRUE(sameBytes(scene.select, before));
    }
}

} // namespace
} // namespace varnel::sim
