// The menus' scene's engines, awards and turntable shots from a frame's
// commands.
#include "host/menu_scene/scene_facts.hpp"

#include "scene_commands.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace varnel::host::live {
namespace {

using ui::menu::kit::CallTrace;

using scene_test::addCommand;
using scene_test::wordOf;

// Feeds hand-built traces of command records to the functions that turn a frame's commands into
// model draws and view facts, and compares the results with values worked out here. Commands are
// told apart by code, and their words carry slots, ids, positions, angles and scales as integers
// or float bits. The constants, shots and bodies hold values that differ, so a result shows which
// entry it came from. Several tests put a stale entry or count in the output first, to tell a list
// that is rebuilt from one left untouched. The matrix, angle and shot-time functions are also
// tested alone.
MenuSceneConstants scaledConstants() {
    MenuSceneConstants c;
    c.scales = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f};
    c.lightSetsLow[2].ambient = {2, 2, 2};
    c.lightSetsHigh[2].ambient = {5, 5, 5};
    return c;
}

TEST(SceneFacts, EngineScales) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> slots;
        std::vector<float> scales;
    };
    // Scale entries 0 and 1 are 10 and 20. Slot 12 gets 10 when there are two engines, but 20 when
    // it is alone or one of three, so the count has to be known before the first engine is scaled.
    const Case cases[] = {
        {"three engines take scale 1", {12, 3, 13}, {20, 20, 20}},
        {"two engines: above slot 11 scale 0", {3, 12}, {20, 10}},
        {"one engine", {12}, {20}},
    };
    const MenuSceneConstants k = scaledConstants();
    for (const Case& c : cases) {
        CallTrace trace;
        // Word 3 is the model id and word 5 the z position. Id 7 sits at index 1 of the loaded ids
        // {4, 7}, and that index is the model number the draw must carry.
        for (std::int32_t slot : c.slots) addCommand(trace, 0x705, {0, 0, slot, 7, 0, wordOf(-3.0f)});
        MenuSceneDraws draws;
        // This entry must be gone afterwards: addEngineDraws starts the list anew, whereas
        // addAwardDraws adds to it, so the engines have to be done first.
        draws.models.push_back({});
        addEngineDraws(trace, k, {4, 7}, draws);
        ASSERT_EQ(draws.models.size(), c.scales.size()) << c.name;
        for (std::size_t i = 0; i < c.scales.size(); ++i) {
            const MenuModelDraw& m = draws.models[i];
            EXPECT_EQ(m.model, 1u) << c.name;
            EXPECT_EQ(m.transform, modelTransform(-1.57079f, c.scales[i], {0.0f, -17.0f, -3.0f})) << c.name << i;
            EXPECT_EQ(m.lights.ambient, k.lightSet(2).ambient);
            EXPECT_EQ(m.flag, 0);
        }
    }
}

TEST(SceneFacts, TurntablePageModelsAndAwards) {
    const MenuSceneConstants k = scaledConstants();
    CallTrace trace;
    addCommand(trace, 0x705, {0, 0, 0, 9}); // not loaded
    // Here the id is in word 2, the position in words 3 to 5 and the angle in word 6. The scale
    // depends on word 0: 16 takes entry 2 (30), 18 entry 3 (40) and 19 entry 4 (50).
    addCommand(trace, 0x902, {16, 0, 4, wordOf(1.0f), wordOf(2.0f), wordOf(3.0f), wordOf(0.5f)});
    addCommand(trace, 0x802, {6, wordOf(1.0f), wordOf(2.0f), wordOf(3.0f), wordOf(0.25f), wordOf(2.5f)});
    addCommand(trace, 0x802, {8}); // not loaded
    addCommand(trace, 0x902, {19, 0, 3, 0, 0, 0, 0});
    addCommand(trace, 0x902, {18, 0, 6, 0, 0, 0, 0});
    MenuSceneDraws draws;
    addEngineDraws(trace, k, {4, 7}, draws);
    // Award models are numbered from 5 on: id 6 is index 1 of {3, 6}, so its draw has model 5 + 1
    // = 6, and id 3 has model 5.
    addAwardDraws(trace, k, {3, 6}, 5, draws);
    ASSERT_EQ(draws.models.size(), 4u);
    EXPECT_EQ(draws.models[0].model, 0u);
    EXPECT_EQ(draws.models[0].transform, modelTransform(0.5f, 30.0f, {1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(draws.models[1].model, 6u);
    EXPECT_EQ(draws.models[1].transform, modelTransform(0.25f, 2.5f, {1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(draws.models[1].flag, 1);
    EXPECT_EQ(draws.models[1].lights.ambient, k.lightSet(5).ambient);
    EXPECT_EQ(draws.models[2].model, 5u);
    EXPECT_EQ(draws.models[2].transform[0][0], 50.0f * core::rotationY(0.0f)[0]);
    EXPECT_EQ(draws.models[3].transform[0][0], 40.0f * core::rotationY(0.0f)[0]);

    const ModelTransform t = modelTransform(1.0f, 2.0f, {7, 8, 9});
    const core::Matrix4 r = core::rotationY(1.0f);
    // Element 8 of the flat matrix is row 2, column 0. The scale applies to the rotation rows, and
    // the position in row 3 stays 7, 8, 9 rather than being doubled.
    EXPECT_EQ(t[2][0], r[8] * 2.0f);
    EXPECT_EQ(t[3], (std::array<float, 4>{7, 8, 9, 1}));
}

// Each end of a shot holds one number throughout, so a single value is enough to read the
// interpolation: from 0 to 40 over 40 frames, the value equals the frame.
assets::TurntableShot flatShot(std::uint32_t frames, std::uint32_t advance, float from, float to) {
    assets::TurntableShot s;
    s.frames = frames;
    s.advance = advance;
    s.from.fill(from);
    s.to.fill(to);
    return s;
}

TEST(SceneFacts, TurntableShots) {
    assets::TurntablePath path;
    // Shot 0 overlaps shot 2 by 10 frames; shot 1 has no frames: never shown, its advance not walked.
    path.shots = {flatShot(40, 30, 0.0f, 40.0f), flatShot(0, 5, 99.0f, 99.0f), flatShot(20, 20, 100.0f, 120.0f)};
    struct Case {
        std::int32_t frame;
        bool found;
        std::uint32_t first;
        float value; // below 0: not checked
        bool blending;
        std::uint32_t second;
        std::int32_t weight;
    };
    // Shot 0 covers frames 0 to 39 and shot 2, started by shot 0's advance of 30, frames 30 to 49.
    // In the overlap the weight falls from 128: frame 35 has 5 of 10 frames left, so 64, and frame
    // 39 has 1 of 10, 12.8 cut to 12. At frame 40 shot 2 is 10 of its 20 frames in, so 110.
    const Case cases[] = {
        {-1, false, 0, 0, false, 0, 0},       {0, true, 0, 0.0f, false, 0, 128},
        {20, true, 0, 20.0f, false, 0, 128},  {30, true, 0, 30.0f, true, 2, 128},
        {35, true, 0, 35.0f, true, 2, 64},    {39, true, 0, -1.0f, true, 2, 12},
        {40, true, 2, 110.0f, false, 0, 128}, {49, true, 2, -1.0f, false, 0, 128},
        {50, false, 0, 0, false, 0, 0}, // below the advances' sum, past every shot (a shot of 0 frames adds nothing)
        {55, false, 0, 0, false, 0, 0}, // past the advances' sum
    };
    for (const Case& c : cases) {
        const auto at = turntableShotAt(path, c.frame);
        ASSERT_EQ(at.has_value(), c.found) << c.frame;
        if (!c.found) continue;
        EXPECT_EQ(at->first.index, c.first) << c.frame;
        if (c.value >= 0.0f) {
            EXPECT_EQ(at->first.values[0], c.value) << c.frame;
        }
        ASSERT_EQ(at->second.has_value(), c.blending) << c.frame;
        if (c.blending) {
            EXPECT_EQ(at->second->index, c.second) << c.frame;
        }
        EXPECT_EQ(at->weight, c.weight) << c.frame;
    }
    EXPECT_FALSE(turntableShotAt(assets::TurntablePath{}, 0));
}

TEST(SceneFacts, TurntablePictures) {
    assets::TurntablePath carShots;
    carShots.shots = {flatShot(40, 30, 1.0f, 41.0f), flatShot(20, 20, 100.0f, 120.0f)};
    assets::TurntablePath engineShots;
    // The engine's shots follow one another by their frames (their advance unread).
    engineShots.shots = {flatShot(10, 3, 1.0f, 2.0f), flatShot(20, 3, 4.0f, 5.0f)};
    std::vector<CarBodyEntry> bodies(2);
    bodies[0].model = 6;
    bodies[1].model = 9;
    const MenuSceneConstants k = scaledConstants();
    constexpr std::int32_t kCut = 5;
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> turntables; // 0x300 mode and frame, in order
        bool withBodies, withSecond;
        bool ok, blending;
        std::uint32_t tag; // of view A
        std::size_t cars, models;
        float blend;
    };
    // The tag is the cut shifted by 7, or'ed with 0x40 for the engine's page and with the shot's
    // index: 5 << 7 is 640, the car's next shot gives 641 and the engine's second 705.
    const Case cases[] = {
        {"no turntable command", {}, true, true, false, false, 0, 0, 0, 0.0f},
        {"a car without a body", {{1, 20}}, false, true, false, false, 0, 0, 0, 0.0f},
        {"the car's first shot", {{1, 20}}, true, true, true, false, kCut << 7, 1, 0, 0.0f},
        {"inside the overlap: the next shot shown, the first left",
         {{1, 35}},
         true,
         true,
         true,
         true,
         (kCut << 7) | 1,
         1,
         0,
         0.5f},
        {"the overlap without a second view", {{1, 35}}, true, false, true, false, (kCut << 7) | 1, 1, 0, 0.0f},
        {"the car past its shots", {{1, 70}}, true, true, false, false, 0, 0, 0, 0.0f},
        {"the engine's second shot by frames", {{2, 15}}, true, true, true, false, (kCut << 7) | 0x40 | 1, 2, 1, 0.0f},
        {"a mode of 3 does not decide", {{2, 15}, {3, 0}}, true, true, true, false, (kCut << 7) | 0x40 | 1, 2, 1, 0.0f},
        {"the engine past its frames", {{2, 30}}, true, true, false, false, 0, 0, 0, 0.0f},
        {"a negative engine frame", {{2, -1}}, true, true, false, false, 0, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallTrace trace;
        for (const auto& [mode, frame] : c.turntables) addCommand(trace, 0x300, {mode, frame});
        sim::ViewFacts a{}, b{};
        MenuSceneDraws draws;
        // One tile is put in beforehand: a failure must leave it, a success must clear it.
        draws.tiles.push_back({1.0f, 2.0f});
        const TurntableResult r =
            turntableFacts(trace, k, carShots, engineShots, 7, c.withBodies ? bodies : std::vector<CarBodyEntry>{},
                           kCut, a, draws, c.withSecond ? &b : nullptr);
        ASSERT_EQ(r.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(draws.tiles.size(), 1u) << "the lists are untouched";
            continue;
        }
        EXPECT_TRUE(draws.tiles.empty());
        EXPECT_EQ(r.blending, c.blending);
        EXPECT_EQ(r.blend, c.blend);
        EXPECT_TRUE(r.firstViewSet);
        // A second view is set when the frame lies in an overlap and a place for it was given;
        // without one, view A still shows the next shot, with no blend.
        EXPECT_EQ(r.secondViewSet, c.blending);
        EXPECT_EQ(a.camera.placeCount, c.tag);
        EXPECT_EQ(a.carCount, c.cars);
        ASSERT_EQ(draws.models.size(), c.models);
        if (c.models == 1) {
            EXPECT_EQ(draws.models[0].model, 7u);
            // Frame 15 is 5 frames into the second shot, which follows the first one's 10: 4 + 1 *
            // 5 / 20 = 4.25.
            EXPECT_EQ(draws.models[0].transform[3], (std::array<float, 4>{4.25f, 4.25f, 4.25f, 1.0f}));
            EXPECT_EQ(a.cars[0].drawn, 0) << "the engine's page draws no car";
        } else {
            EXPECT_EQ(a.cars[0].drawn, 1);
            EXPECT_EQ(a.cars[0].model, 6);
        }
        if (c.blending) {
            // The second view holds the shot being left, index 0, so its tag is the shifted cut
            // alone.
            EXPECT_EQ(b.camera.placeCount, static_cast<std::uint32_t>(kCut << 7));
        }
    }
}

// The turntable car wears the paint of its path's switch track at the
// frame: the levels start from the initial switches (2, 0, 1) and ramp by
// 32 a frame after an event, in both views of an overlap.
TEST(SceneFacts, TheTurntableCarIsPaintedByItsSwitchTrackAtTheFrame) {
    assets::TurntablePath carShots;
    carShots.shots = {flatShot(40, 30, 1.0f, 41.0f), flatShot(20, 20, 100.0f, 120.0f)};
    carShots.initialSwitches = {2, 0, 1};
    carShots.events = {{1, 2, 0}}; // frame 1 turns switch 2 off
    std::vector<CarBodyEntry> bodies(1);
    MenuSceneConstants k = scaledConstants();
    k.paintParameter = 16.0f;
    constexpr std::uint32_t kFull = 0x80FFFFFFu, kNone = 0x80000000u, kWhite = 0x00FFFFFFu;
    struct Case {
        std::int32_t frame;
        std::array<std::uint32_t, 7> paint;
    };
    // Frame 3 has had three steps, at frames 1, 2 and 3, so the level is 255 - 3 * 32 = 159, or
    // 0x9F. By frame 35 the steps would take it far below 0, and it is held there. The event
    // changes the fourth tint alone.
    const Case cases[] = {
        {0, {kFull, 0x80303030u, kNone, kFull, kFull, kWhite, kNone}},
        {3, {kFull, 0x80303030u, kNone, 0x809F9F9Fu, kFull, kWhite, kNone}},
        {35, {kFull, 0x80303030u, kNone, kNone, kFull, kWhite, kNone}}, // inside the overlap
    };
    for (const Case& c : cases) {
        CallTrace trace;
        addCommand(trace, 0x300, {1, c.frame});
        sim::ViewFacts a{}, b{};
        MenuSceneDraws draws;
        const TurntableResult r = turntableFacts(trace, k, carShots, {}, 7, bodies, 0, a, draws, &b);
        ASSERT_TRUE(r.ok) << c.frame;
        EXPECT_EQ(a.cars[0].tints, c.paint) << c.frame;
        if (r.blending) {
            EXPECT_EQ(b.cars[0].tints, c.paint) << "the shot being left, frame " << c.frame;
        }
    }
}

TEST(SceneFacts, ShotTransformDividesByItsDivisor) {
    ShotState state;
    state.values.fill(0.0f);
    state.values[16] = 2.0f;
    state.values[17] = 4.0f;
    state.values[18] = 6.0f;
    state.values[19] = 8.0f;
    // Value 24 divides the matrix throughout: the unit diagonal becomes 1 / 2, the place 2, 4, 6
    // becomes 1, 2, 3, and value 19 lands in the corner as 8 / 2 = 4.
    state.values[24] = 2.0f;
    state.values[20] = 6.2831855f * 2.0f; // two turns: no turn once wrapped
    const core::Matrix4 m = shotTransform(state);
    const core::Matrix4 expected{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 1.0f, 2.0f, 3.0f, 4.0f};
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;
}

TEST(SceneFacts, AnglesAndRotations) {
    const float inf = std::numeric_limits<float>::infinity();
    // Angles past half a turn are brought back by whole turns: 4 becomes about -2.28 and -7 about
    // -0.72. The fourth value is not wrapped and stays 9.
    const auto wrapped = wrapAngles({4.0f, -7.0f, 1.0f, 9.0f});
    EXPECT_EQ(wrapped[0], 4.0f - 6.2831855f);
    EXPECT_EQ(wrapped[1], -7.0f + 6.2831855f);
    // 10 needs two turns. They are taken off one at a time, with a rounding after each, and the
    // exact comparison relies on that.
    EXPECT_EQ(wrapAngles({10.0f, 0, 0, 0})[0], (10.0f - 6.2831855f) - 6.2831855f);
    EXPECT_EQ(wrapped[2], 1.0f);
    EXPECT_EQ(wrapped[3], 9.0f);
    // Angles a turn cannot move end the wrap instead of looping for ever.
    const auto stuck = wrapAngles({inf, -inf, 1e30f, 0.0f});
    // Infinity less a turn is still infinity, and neighbouring floats near 1e30 lie far more than
    // a turn apart, so subtracting changes nothing and the wrap has to notice it.
    EXPECT_EQ(stuck[0], inf);
    EXPECT_EQ(stuck[1], -inf);
    EXPECT_EQ(stuck[2], 1e30f);

    const core::Matrix4 m = rotationZYX(0.3f, -0.5f, 1.1f);
    const auto [sx, cx] = core::sinCos(0.3f);
    const auto [sy, cy] = core::sinCos(-0.5f);
    const auto [sz, cz] = core::sinCos(1.1f);
    EXPECT_EQ(m[0], cy * cz);
    EXPECT_EQ(m[8], sy);
    EXPECT_EQ(m[9], -sx * cy);
    EXPECT_EQ(m[10], cx * cy);
    EXPECT_EQ(m[15], 1.0f);
}

TEST(SceneFacts, MissingCameraRow) {
    MenuSceneConstants none;
    MenuSceneConstants rows;
    rows.vsCarCameras.resize(2);
    CallTrace page;
    addCommand(page, 0xB00, {3});
    addCommand(page, 0xB00, {5});
    // With no rows at all the wanted row is reported. Two rows are enough even for row 5, as a row
    // past the end falls back to the last; and a 0x700 brings its own camera, so no row is needed.
    EXPECT_EQ(missingCameraRow(page, none), 5u);
    EXPECT_EQ(missingCameraRow(page, rows), std::nullopt);
    addCommand(page, 0x700, {});
    EXPECT_EQ(missingCameraRow(page, none), std::nullopt);
    EXPECT_EQ(missingCameraRow(CallTrace{}, none), std::nullopt);
}

} // namespace
} // namespace varnel::host::live

namespace varnel::host::live {
namespace {

// Corner i has x = i, so a wheel's point names the corner it came from. The centre is not 0 in y
// and z, so a missing scale of -16 would show in the car's matrix.
CarBodyEntry bodyEntry(std::uint8_t model, float rear) {
    CarBodyEntry b;
    b.model = model;
    b.centre = {0.0f, -0.3f, 0.5f, 1.0f};
    for (std::size_t i = 0; i < 4; ++i) b.corners[i] = {static_cast<float>(i), 1.0f, 2.0f, 1.0f};
    b.rearValue = rear;
    return b;
}

// The camera z of row r is r, which lets a test read the row used from matrix element 14.
MenuSceneConstants pageConstants(std::size_t rows) {
    MenuSceneConstants c;
    c.viewAngleA = 0.9f;
    c.viewAngleB = 1.1f;
    c.nearClip = 4.0f;
    c.farClip = 30000.0f;
    c.lightSetsLow[0].ambient = {0.1f, 0.1f, 0.1f};
    c.lightSetsHigh[1].ambient = {0.4f, 0.4f, 0.4f};
    for (std::size_t r = 0; r < rows; ++r) {
        assets::VsCarCameraRow row;
        row.first = {0.1f * static_cast<float>(r), 0.2f, 0.0f};
        row.second = {1.0f, 2.0f, static_cast<float>(r)};
        c.vsCarCameras.push_back(row);
    }
    return c;
}

TEST(SceneFacts, CameraAndCar) {
    const MenuSceneConstants k = pageConstants(0);
    const sim::CameraFacts camera = cameraFacts(0.5f, -0.25f, {1, 2, 3}, k, 7);
    const auto [sa, ca] = core::sinCos(0.5f);
    const auto [sb, cb] = core::sinCos(-0.25f);
    EXPECT_EQ(camera.matrix, (sim::Mat4{ca, 0.0f, -sa, 0.0f, sb * sa, cb, sb * ca, 0.0f, cb * sa, -sb, cb * ca, 0.0f,
                                        1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(camera.fieldOfViewY, 0.9f);
    EXPECT_EQ(camera.viewScale, 30000.0f);
    EXPECT_EQ(camera.placeCount, 7u);

    // A quarter turn: the scaled centre (0, 4.8, -8) lands on p.
    sim::CarFacts car;
    sim::initCarFacts(&car, 1);
    carFacts(0.0f, {10.0f, 20.0f, 30.0f, 1.0f}, bodyEntry(9, 0.0f), k.lightSet(0), 3, car);
    EXPECT_EQ(car.body[12], 10.0f);
    // The centre is scaled by -16 before the place is added, 4.8 + 20 = 24.8, while the corners go
    // to the wheels unscaled.
    EXPECT_EQ(car.body[13], -16.0f * -0.3f + 20.0f);
    EXPECT_EQ(car.body[14], -16.0f * 0.5f + 30.0f);
    EXPECT_EQ(car.body[15], 1.0f);
    EXPECT_EQ(car.wheels[3].point, (sim::Vec4{3.0f, 1.0f, 2.0f, 1.0f}));
    EXPECT_EQ(car.model, 9);
    EXPECT_EQ(car.drawn, 1);
    EXPECT_EQ(car.jumps, 3u);
    EXPECT_EQ(car.carLight.kind, 3);
    EXPECT_EQ(car.carLight.ambient, k.lightSet(0).ambient);
    EXPECT_EQ(car.tints[5], 0x00FFFFFFu);
    EXPECT_EQ(car.tints[0], 0x80000000u);
}

TEST(SceneFacts, CarPages) {
    const std::vector<CarBodyEntry> bodies = {bodyEntry(4, 0.5f), bodyEntry(6, 0.25f)};
    using scene_test::traceOf;
    struct Case {
        const char* name;
        ui::menu::kit::CallTrace trace;
        std::size_t rows;
        bool drawn;
        float cameraZ;           // the camera's position z
        std::array<int, 2> cars; // drawn flags
        float car0Angle;         // the angle car 0 turned by (its matrix's [2] is -sin(-angle))
    };
    const std::int32_t quarter = wordOf(0.5f);
    // A page needs a 0x700 or a 0xB00 to be drawn: a car's command alone does not make one. A
    // 0xB00 with no rows to take a camera from fails as well. Row 9 of three falls back to row 2,
    // hence the z of 2.
    Case cases[] = {
        {"no camera and no row", traceOf({{0x703, {0, 0, 0, 0}}}), 3, false, 0, {0, 0}, 0},
        {"a row past the rows uses the last", traceOf({{0xB00, {9, quarter}}}), 3, true, 2.0f, {1, 0}, 0.5f},
        {"a row without rows", traceOf({{0xB00, {1, quarter}}}), 0, false, 0, {0, 0}, 0},
        {"0x700 and 0xB00: the camera of 0x700, car 0 of 0xB00",
         traceOf({{0xB00, {0, quarter}}, {0x700, {0, 0, 0, 0, wordOf(-5.0f)}}}),
         3,
         true,
         -5.0f,
         {1, 0},
         0.5f},
        {"0x703 places a car; a slot past the bodies and a word 3 not 0 do not",
         traceOf({{0x700, {}}, {0x703, {1, 0, 0, 0, 0, wordOf(0.25f)}}, {0x703, {2}}, {0x703, {0, 0, 0, 1}}}),
         0,
         true,
         0.0f,
         {0, 1},
         0},
        {"the lone car", traceOf({{0x700, {}}, {0x903, {0, wordOf(-0.5f)}}}), 0, true, 0.0f, {1, 0}, -0.5f},
        {"a seated car of the right model",
         traceOf({{0x700, {}}, {0x702, {1}}, {0x706, {6, 0, 0, 0, 0, wordOf(0.125f)}}}),
         0,
         true,
         0.0f,
         {0, 1},
         0},
        {"a seated car of another model", traceOf({{0x700, {}}, {0x702, {1}}, {0x706, {4}}}), 0, true, 0.0f, {0, 0}, 0},
    };
    for (Case& c : cases) {
        sim::ViewFacts facts;
        facts.carCount = 99;
        const bool drawn = vsCarPageFacts(c.trace, pageConstants(c.rows), bodies, 5, facts);
        ASSERT_EQ(drawn, c.drawn) << c.name;
        if (!drawn) {
            EXPECT_EQ(facts.carCount, 99) << c.name; // untouched
            continue;
        }
        EXPECT_EQ(facts.carCount, 2) << c.name;
        EXPECT_EQ(facts.camera.matrix[14], c.cameraZ) << c.name;
        EXPECT_EQ(facts.viewport[3], 1.0f) << c.name;
        // A seated car is matched by model: 0x702 seats slot 1, whose body is model 6, so a 0x706
        // for model 6 draws it and one for model 4 does not, although slot 0 has that model.
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(facts.cars[i].drawn, c.cars[i]) << c.name << i;
            EXPECT_EQ(facts.cars[i].model, bodies[i].model) << c.name << i;
        }
        if (c.cars[0] != 0) {
            EXPECT_EQ(facts.cars[0].body[2], -core::sinCos(-c.car0Angle).sine) << c.name;
        }
    }
}

TEST(SceneFacts, CarPlacesAndHeights) {
    const std::vector<CarBodyEntry> bodies = {bodyEntry(4, 0.5f), bodyEntry(6, 0.25f)};
    using scene_test::traceOf;
    // The same facts serve three calls, so what one page set must not last into the next: beside
    // of car 0 is 1 after the first and 0 after the second.
    sim::ViewFacts facts;
    ASSERT_TRUE(vsCarPageFacts(traceOf({{0x700, {}},
                                        {0x703, {0, wordOf(7.0f), -1, 0, wordOf(1.0f), 0}},
                                        {0x900, {1, 0, 0, wordOf(3.0f), wordOf(2.0f), 0, wordOf(-4.0f)}}}),
                               pageConstants(0), bodies, 5, facts));
    EXPECT_EQ(facts.cars[0].beside, 1);
    // The body's rear value is added to the height: -(1 + 0.5) * 16 = -24, and the centre's 4.8
    // brings it to -19.2.
    EXPECT_EQ(facts.cars[0].body[13], -16.0f * -0.3f + -(1.0f + 0.5f) * 16.0f);
    EXPECT_EQ(facts.cars[0].body[14], -16.0f * 0.5f + 7.0f);
    EXPECT_EQ(facts.cars[1].body[12], 3.0f);
    // A 0x900 keeps x, height and z in words 3, 4 and 6; for car 1 the y is 4.8 - (2 + 0.25) * 16
    // = -31.2.
    EXPECT_EQ(facts.cars[1].body[13], -16.0f * -0.3f + -(2.0f + 0.25f) * 16.0f);
    EXPECT_EQ(facts.cars[1].body[14], -16.0f * 0.5f + -4.0f);
    EXPECT_EQ(facts.cars[1].beside, 0);

    // A car placed by both takes the 0x900 place even when its 0x703 comes
    // later in the trace, and is not beside.
    ASSERT_TRUE(vsCarPageFacts(traceOf({{0x700, {}},
                                        {0x900, {0, 0, 0, wordOf(3.0f), wordOf(2.0f), 0, wordOf(-4.0f)}},
                                        {0x703, {0, wordOf(7.0f), -1, 0, wordOf(1.0f), 0}}}),
                               pageConstants(0), bodies, 5, facts));
    EXPECT_EQ(facts.cars[0].body[12], 3.0f);
    EXPECT_EQ(facts.cars[0].body[14], -16.0f * 0.5f + -4.0f);
    EXPECT_EQ(facts.cars[0].beside, 0);

    // A seated car sits at z -1800, its height from the first 0x706.
    ASSERT_TRUE(vsCarPageFacts(
        traceOf({{0x700, {}}, {0x702, {0}}, {0x706, {4, 0, 0, 0, wordOf(1.0f)}}, {0x706, {4, 0, 0, 0, wordOf(9.0f)}}}),
        pageConstants(0), bodies, 5, facts));
    EXPECT_EQ(facts.cars[0].body[14], -16.0f * 0.5f + -1800.0f);
    // The second 0x706's height of 9 would give 4.8 - 152 = -147.2 instead of -19.2.
    EXPECT_EQ(facts.cars[0].body[13], -16.0f * -0.3f + -(1.0f + 0.5f) * 16.0f);
}

} // namespace
} // namespace varnel::host::live
