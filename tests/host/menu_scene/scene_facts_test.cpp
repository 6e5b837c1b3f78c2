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
    const Case cases[] = {
        {"three engines take scale 1", {12, 3, 13}, {20, 20, 20}},
        {"two engines: above slot 11 scale 0", {3, 12}, {20, 10}},
        {"one engine", {12}, {20}},
    };
    const MenuSceneConstants k = scaledConstants();
    for (const Case& c : cases) {
        CallTrace trace;
        for (std::int32_t slot : c.slots) addCommand(trace, 0x705, {0, 0, slot, 7, 0, wordOf(-3.0f)});
        MenuSceneDraws draws;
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
    addCommand(trace, 0x902, {16, 0, 4, wordOf(1.0f), wordOf(2.0f), wordOf(3.0f), wordOf(0.5f)});
    addCommand(trace, 0x802, {6, wordOf(1.0f), wordOf(2.0f), wordOf(3.0f), wordOf(0.25f), wordOf(2.5f)});
    addCommand(trace, 0x802, {8}); // not loaded
    addCommand(trace, 0x902, {19, 0, 3, 0, 0, 0, 0});
    addCommand(trace, 0x902, {18, 0, 6, 0, 0, 0, 0});
    MenuSceneDraws draws;
    addEngineDraws(trace, k, {4, 7}, draws);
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
    EXPECT_EQ(t[2][0], r[8] * 2.0f);
    EXPECT_EQ(t[3], (std::array<float, 4>{7, 8, 9, 1}));
}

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

TEST(SceneFacts, AnglesAndRotations) {
    const float inf = std::numeric_limits<float>::infinity();
    const auto wrapped = wrapAngles({4.0f, -7.0f, 1.0f, 9.0f});
    EXPECT_EQ(wrapped[0], 4.0f - 6.2831855f);
    EXPECT_EQ(wrapped[1], -7.0f + 6.2831855f);
    EXPECT_EQ(wrapAngles({10.0f, 0, 0, 0})[0], (10.0f - 6.2831855f) - 6.2831855f);
    EXPECT_EQ(wrapped[2], 1.0f);
    EXPECT_EQ(wrapped[3], 9.0f);
    // Angles a turn cannot move end the wrap instead of looping for ever.
    const auto stuck = wrapAngles({inf, -inf, 1e30f, 0.0f});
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
    EXPECT_EQ(missingCameraRow(page, none), 5u);
    EXPECT_EQ(missingCameraRow(page, rows), std::nullopt);
    addCommand(page, 0x700, {});
    EXPECT_EQ(missingCameraRow(page, none), std::nullopt);
    EXPECT_EQ(missingCameraRow(CallTrace{}, none), std::nullopt);
}

} // namespace
} // namespace varnel::host::live
