// The menus' scene draws, the ray-traced instances and the picture's sun.
#include "render/frame/frame_steps.hpp"
#include "render/rtdata/light_direction.hpp"
#include "step_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace varnel::render {
namespace {

using namespace test_steps;

// The part's single draw is fixed, so tests tell parts apart by mesh, transform, draw mode and the
// glass flag.
CarDraw carPart(std::uint8_t kind, std::uint8_t index, std::uint8_t mode, std::uint8_t glass, std::uint32_t mesh) {
    CarDraw p;
    p.transformKind = kind;
    p.transformIndex = index;
    p.drawMode = mode;
    p.flag = glass;
    p.pass = pass(mesh, {draw(0, 3, 1)});
    return p;
}

std::unique_ptr<Scene> menuScene() {
    auto scene = emptyScene();
    CarSet set;
    set.levels[0] = {carPart(0, 0, 0, 0, 10)};
    set.shadow = pass(20, {draw(0, 3, 0)});
    scene->carSets.push_back(std::move(set));
    // Slot 0 stays empty and slot 1 has one part with a plain and an environment list. Slot 2 is
    // the first invalid one, which the refusal cases use.
    scene->menuModels.resize(2);
    scene->menuModels[1] = {PartDraws{pass(60, {draw(0, 3, 1)}), pass(61, {draw(0, 3, 2)})}};
    scene->menusMapsPresent = true;
    scene->menusEnginesMap = 4;
    scene->menusFloorTile = {true, 2, 70, 6};
    scene->menusPlatform = {true, 3, 71, 12};
    return scene;
}

TEST(MenuScene, CarsAreMirroredWithoutShadowOrLightKind) {
    const auto scene = menuScene();
    sim::ViewFacts f = cameraFacts();
    f.carCount = 1;
    f.cars[0].body = translation(0, 0, 50);
    MenuSceneFacts menu;
    // The second entry names car 3 while the facts hold one car. Both entries are skipped without
    // an error, so the call still succeeds with no rows.
    menu.cars = {MenuCar{0, {}}, MenuCar{3, {}}};
    CommandStream hidden = cameraStream();
    ASSERT_TRUE(menuCarDraws(hidden, *scene, f, menu).ok);
    EXPECT_TRUE(hidden.rows[kCarBodiesRow].empty()) << "a car entry not drawn, and one past the count";

    f.cars[0].drawn = 1;
    menu.cars[0].lights.kind = 1;
    menu.cars[0].lights.lights[0] = {{0, 1, 0, 0}, {0.25f, 0.25f, 0.25f}};
    CommandStream s = cameraStream();
    ASSERT_TRUE(menuCarDraws(s, *scene, f, menu).ok);
    ASSERT_EQ(s.rows[kCarBodiesRow].size(), 1u);
    // The car set does have a shadow pass, so the empty row shows that the menus leave it out.
    EXPECT_TRUE(s.rows[kShadowsRow].empty());
    EXPECT_EQ(s.litConstants[0].lightKind, 0u);
    EXPECT_EQ(s.litConstants[0].rtLightColours[0][0], 0.25f) << "the record's lights";
    // Mirroring about -0.5 maps y to -1 - y, so a car at height 0 lands at -1.
    EXPECT_EQ(s.transforms[1].world[13], -1.0f) << "y mirrored about -0.5";
}

TEST(MenuScene, FloorModelsAndRefusals) {
    const auto scene = menuScene();
    const sim::ViewFacts f = cameraFacts();
    MenuSceneFacts menu;
    // 15 tiles and 14 platforms are exactly the most a frame holds, so this call also shows that
    // the limits themselves are accepted.
    menu.tiles.assign(15, MenuTile{5.0f, 64});
    menu.platforms.assign(14, MenuPlatform{1.0f, 2.0f, 3.0f});
    MenuModel model;
    model.slot = 1;
    model.world = translation(0, 0, 30);
    menu.models = {model};
    CommandStream s = cameraStream();
    ASSERT_TRUE(menuFloorDraws(s, *scene, menu).ok);
    ASSERT_EQ(s.rows[kMenuFloorRow].size(), 29u);
    EXPECT_EQ(s.rows[kMenuFloorRow][0].mesh, 71) << "platforms first";
    EXPECT_EQ(s.transforms[1].world[0], 3.0f);
    EXPECT_EQ(s.transforms[1].world[12], 1.0f);
    // The 14 platforms fill rows 0 to 13, so row 14 is the first tile. Its second value, 64,
    // travels in the tint's fourth component.
    EXPECT_EQ(s.rows[kMenuFloorRow][14].tint, (Float4{1.0f, 1.0f, 1.0f, 64.0f}));
    EXPECT_EQ(s.rows[kMenuFloorRow][14].indexCount, 6u);
    ASSERT_TRUE(menuModelDraws(s, *scene, f, menu).ok);
    EXPECT_EQ(s.rows[kSceneObjectsRow].size(), 1u);
    EXPECT_EQ(s.rows[kSceneObjectEnvironmentRow].size(), 1u);
    // The floor and the models were added to the same stream. The model's lit constants came last,
    // and their first picture is the scene's engines map.
    EXPECT_EQ(s.litConstants.back().environmentPictures[0], 4u);

    auto bare = emptyScene();
    MenuSceneFacts award = menu;
    award.models[0].award = 1;
    MenuSceneFacts tooMany = menu;
    tooMany.tiles.push_back({});
    MenuSceneFacts floorOnly = menu;
    // Without models, the bare scene can be refused for its floor alone, as it holds no models
    // either.
    floorOnly.models.clear();
    MenuSceneFacts wrongSlot = menu;
    // The scene holds 2 models, in slots 0 and 1, so slot 2 is one past the end.
    wrongSlot.models[0].slot = 2;
    const struct {
        const Scene* scene;
        const MenuSceneFacts* menu;
        bool sweep;
        const char* text;
    } cases[] = {
        {bare.get(), &floorOnly, false, "a menu floor is given for a scene that has none"},
        {scene.get(), &tooMany, false,
         "the menu floor has 16 tiles and 14 platforms, over the 15 and 14 a frame holds"},
        {scene.get(), &award, false, "a menu award is asked for, and the scene holds no awards' map"},
        {scene.get(), &wrongSlot, false, "a menu model of slot 2 is asked for, and the scene holds 2"},
        {scene.get(), &menu, true, "a turntable sweep is asked for, and the scene holds none"},
    };
    for (const auto& c : cases) {
        CommandStream t = cameraStream();
        const Matrix16 sweep = kIdentity;
        SceneContext context{*c.scene, f};
        context.menuScene = c.menu;
        // The context keeps a pointer to the matrix, so the matrix must outlive the draw call
        // below. A pointer left unset asks for no sweep.
        if (c.sweep) context.turntableSweep = &sweep;
        const StepResult r = menuSceneDraws(t, context);
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.text);
    }

    auto swept = menuScene();
    // Having the sweep's picture is not enough: each drawn car also needs its own entry in
    // carSweeps. The first call fails for that reason, and the entry pushed afterwards lets the
    // second one pass.
    swept->sweepPicturePresent = true;
    sim::ViewFacts drawn = f;
    drawn.carCount = 1;
    drawn.cars[0].drawn = 1;
    CommandStream t = cameraStream();
    const StepResult r = turntableSweepDraws(t, *swept, drawn, nullptr, MenuSceneFacts{}, kIdentity);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, "a turntable sweep is asked for car 0, which the scene's sweep does not hold");
    swept->carSweeps.push_back({SweepDraw{0, 0, pass(80, {draw(0, 3, 1), draw(3, 3, 1)})}});
    CommandStream u = cameraStream();
    ASSERT_TRUE(turntableSweepDraws(u, *swept, drawn, nullptr, MenuSceneFacts{}, kIdentity).ok);
    EXPECT_EQ(u.rows[kTurntableSweepRow].size(), 2u);
    // The second draw also uses lit constants 0, so both draws of the pass share one block.
    EXPECT_EQ(u.rows[kTurntableSweepRow][1].lit, 0u);
}

std::unique_ptr<Scene> rtScene() {
    auto scene = emptyScene();
    scene->blockPasses.resize(1);
    CarSet set;
    for (std::uint32_t l = 0; l < 5; ++l)
        set.levels[l] = {carPart(0, 0, 0, 0, 10 + l), carPart(1, 2, 0, 0, 20), carPart(1, 3, 2, 0, 21),
                         carPart(0, 0, 0, 1, 22)};
    // Level 3 is replaced by parts that are glass or have draw mode 2 or 3. None of them qualifies
    // for ray tracing, which gives the test a level without car instances.
    set.levels[3] = {carPart(0, 0, 0, 1, 30), carPart(1, 0, 2, 0, 31), carPart(0, 0, 3, 0, 32)};
    scene->carSets.push_back(std::move(set));
    // The codes cover the different visibility rules: 0 depends on the car's level, 4 on blink and
    // 20 on the sign with reverse set.
    for (const std::uint32_t code : {0u, 4u, 7u, 20u}) {
        PropPlacement p;
        p.kind = code;
        scene->propPlacements.push_back(p);
    }
    scene->propParts.resize(5);
    scene->sceneryTypes.resize(1);
    scene->sceneryTypes[0].present = true;
    scene->sceneryTypes[0].draws.resize(2);
    scene->animation.chains.push_back({1, false, 0});
    // With the chain on material 1, the reflections test expects 2 as the replacement, not the
    // first variant, 3.
    scene->animation.variants = {3, 2};
    return scene;
}

sim::ViewFacts rtFacts() {
    sim::ViewFacts f = cameraFacts();
    f.carCount = 1;
    // This field selects the car's detail level. 4 is the highest level in the scene, so lowering
    // carLevels forces a fallback.
    f.cars[0].zero = 4;
    f.cars[0].tints[0] = 0x04030201u;
    f.objectCount = 1;
    f.objects[0].slot = 9;
    f.objects[0].partCount = 2;
    f.startSignal.blink = 1; // code 4 shown
    f.startSignal.signalPhase = 2;
    return f;
}

// Reduces each instance to kind, object, part and level, keeping the order. A comparison then
// checks the sequence of course, car, pieces and objects as well as the contents.
std::vector<std::array<int, 4>> keys(const CommandStream& s) {
    std::vector<std::array<int, 4>> out;
    for (const RtInstance& i : s.rayTracing.instances) out.push_back({i.kind, i.object, i.part, i.level});
    return out;
}

TEST(RayTracingInstances, LevelsSlotsPiecesAndObjects) {
    const auto scene = rtScene();
    const sim::ViewFacts f = rtFacts();
    RtOptions options;
    options.carLevels = 3;
    CommandStream s = cameraStream();
    ASSERT_TRUE(rayTracingInstances(s, *scene, f, options).ok);
    EXPECT_EQ(s.rayTracing.on, 1u);
    // From the car's level only the body and the part with transform index 2 remain, the latter
    // numbered 3. The part with draw mode 2 and the glass part are dropped. Of the pieces only
    // code 4 shows, because blink is set.
    EXPECT_EQ(keys(s), (std::vector<std::array<int, 4>>{
                           {0, 0, 0, 0}, {1, 0, 0, 2}, {1, 0, 3, 2}, {2, 4, 0, 0}, {3, 0, 0, 0}, {3, 0, 1, 0}}))
        << "level 4 with three levels held is level 2; a code-0 piece follows level 1, not 0";
    EXPECT_TRUE(s.litConstants.empty()) << "no reflections: no shading";
    for (const RtInstance& i : s.rayTracing.instances) EXPECT_EQ(i.shadingWord, 0xFFFFFFFFu);
    EXPECT_TRUE(s.rayTracing.animatedMaterials.empty());

    // The level is held to the highest one available, and a count of 0 behaves like 1, so both end
    // at level 0.
    for (const std::int32_t levels : {0, 1}) {
        options.carLevels = levels;
        CommandStream t = cameraStream();
        ASSERT_TRUE(rayTracingInstances(t, *scene, f, options).ok);
        EXPECT_EQ(t.rayTracing.instances[1].level, 0u);
    }
    options.carLevels = 5;
    sim::ViewFacts atThree = f;
    atThree.cars[0].zero = 3;
    CommandStream none = cameraStream();
    ASSERT_TRUE(rayTracingInstances(none, *scene, atThree, options).ok);
    // The course is entry 0, so a piece at entry 1 means that no car instance came between them.
    EXPECT_EQ(none.rayTracing.instances[1].kind, 2u) << "glass and visibility 2 and 3 only: no car instance";

    sim::ViewFacts variants = f;
    variants.startSignal.blink = 0;
    variants.startSignal.sign = 3;
    variants.startSignal.reverse = 1;
    CommandStream v = cameraStream();
    ASSERT_TRUE(rayTracingInstances(v, *scene, variants, options).ok);
    // Clearing blink hides code 4. The piece is then named by the sign's value, 3, and not by its
    // placement code of 20.
    EXPECT_EQ(keys(v)[3], (std::array<int, 4>{2, 3, 0, 0})) << "code 20 shows variant 3, code 7 does not";
    // The scene has 5 prop parts, numbered 0 to 4, so 5 is the first value out of range. It is
    // refused and not skipped.
    variants.startSignal.sign = 5;
    CommandStream w = cameraStream();
    const StepResult r = rayTracingInstances(w, *scene, variants, options);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, "the props' piece value 5 names no geometry of the scene's 5");
}

TEST(RayTracingInstances, ShadingWithReflections) {
    const auto scene = rtScene();
    const sim::ViewFacts f = rtFacts();
    RtOptions options;
    options.carLevels = 1;
    options.reflections = true;
    CommandStream s = cameraStream();
    ASSERT_TRUE(rayTracingInstances(s, *scene, f, options).ok);
    const std::vector<RtInstance>& i = s.rayTracing.instances;
    ASSERT_EQ(i.size(), 6u);
    // One block serves both car instances, one serves the pieces, and each object part has its
    // own. The shading words below follow that order: 0, 0, 1, 2 and 3.
    ASSERT_EQ(s.litConstants.size(), 4u) << "the car, the pieces, two object parts";
    EXPECT_EQ(i[0].shadingWord, 0xFFFFFFFFu) << "the course has none";
    EXPECT_EQ(i[1].shadingWord, 0u);
    EXPECT_EQ(i[2].shadingWord, 0u);
    EXPECT_EQ(s.litConstants[0].lightKind, 0x40000000u);
    // The packed tint 0x04030201 is unpacked from its lowest byte up, which gives 1, 2, 3, 4.
    EXPECT_EQ(i[1].shading[0], (Float4{1, 2, 3, 4}));
    EXPECT_EQ(i[3].shadingWord, 1u);
    EXPECT_EQ(s.litConstants[1].coursePiece, 1u);
    EXPECT_EQ(i[3].shading[2], (Float4{1, 1, 1, 128}));
    EXPECT_EQ(i[3].shading[6], (Float4{128, 128, 128, 128}));
    EXPECT_EQ(i[4].shadingWord, 2u);
    EXPECT_EQ(i[5].shadingWord, 3u);
    // The object's slot, 9, travels in shadingIndex. The light kind stays 0 here, whereas
    // sceneryObjectDraws encodes the part and slot in it.
    EXPECT_EQ(i[5].shadingIndex, 9u);
    EXPECT_EQ(s.litConstants[3].lightKind, 0u);
    ASSERT_EQ(s.rayTracing.animatedMaterials.size(), 1u);
    EXPECT_EQ(s.rayTracing.animatedMaterials[0].material, 1u);
    EXPECT_EQ(s.rayTracing.animatedMaterials[0].replacement, 2u);
}

TEST(RtSun, LightDirectionRules) {
    std::array<float, 4> d{}, c{};
    ASSERT_TRUE(lightDirectionOf(sim::LightFacts{}, d, &c)) << "no lights: the default light";
    // The squares of (0.3, -0.8, 0.5) add up to 0.98, so this factor makes the vector unit length.
    // It is normalised a second time below because the comparison is exact and must repeat the
    // same float rounding.
    const float s = 1.0f / std::sqrt(0.98f);
    const float x = 0.3f * s, y = -0.8f * s, z = 0.5f * s;
    const float length = std::sqrt(x * x + y * y + z * z);
    EXPECT_EQ(d, (std::array<float, 4>{x / length, y / length, z / length, 0.0f}));
    EXPECT_EQ(c, (std::array<float, 4>{0.6f, 0.6f, 0.6f, 0.0f}));

    sim::LightFacts l;
    l.kind = 3;
    // This is by far the brightest light, with a length of only 0.4. Choosing by brightness before
    // checking the length would return it.
    l.lights[0] = {{0.4f, 0.0f, 0.0f, 0.0f}, {9.0f, 9.0f, 9.0f}}; // too short to trust
    l.lights[1] = {{0.0f, 2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    // Pure red and pure green at full strength tie, so the order in the set decides and the
    // direction of length 2 wins, scaled to 1.
    l.lights[2] = {{0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}; // as bright: the first wins
    ASSERT_TRUE(lightDirectionOf(l, d, &c));
    EXPECT_EQ(d, (std::array<float, 4>{0.0f, 1.0f, 0.0f, 0.0f}));
    // Only the short light is left now. The default light stands in for an empty set, not for one
    // without a usable light, so the result is false. The colour pointer may be null.
    l.kind = 1;
    EXPECT_FALSE(lightDirectionOf(l, d, nullptr));

    CommandStream stream = cameraStream();
    // At length 0.1 the camera's light is unusable, so the search goes on to the lit constants.
    // Their direction (0, 0, -3) comes back at unit length.
    stream.camera.lightDirections[0] = {0.1f, 0.0f, 0.0f, 0.0f};
    LitConstants lit;
    lit.litLightCount = 1;
    lit.rtLightDirections[0] = {0.0f, 0.0f, -3.0f, 0.0f};
    lit.rtLightColours[0] = {1.0f, 1.0f, 1.0f, 0.0f};
    stream.pushLitConstants(lit);
    ASSERT_TRUE(frameLightDirection(stream, d, nullptr)) << "the lit constants' light";
    EXPECT_EQ(d, (std::array<float, 4>{0.0f, 0.0f, -1.0f, 0.0f}));
}

TEST(RtSun, ShadowsInTheOpenGoAndTheSunLightsTheBlocks) {
    // A roof at y = -50 (up is -y) over the first object, none over the second.
    const std::array<CourseTriangle, 1> roof{{{-100, -50, -100, 100, -50, -100, 0, -50, 100}}};
    RtSceneState state;
    state.occluder = RtCourseOccluder::build(roof);
    RtOptions options;
    options.shadows = true;
    options.lighting = true;
    options.bake = std::make_shared<RtLightingBake>();
    options.bake->sunColour = {1.0f, 1.0f, 1.0f};

    CommandStream s = cameraStream();
    s.rayTracing.on = 1;
    s.camera.lightDirections[0] = {0.0f, -1.0f, 0.0f, 0.0f};
    const std::uint32_t inTunnel = s.pushTransform({translation(0, 0, 0), kIdentity});
    const std::uint32_t inOpen = s.pushTransform({translation(1000, 0, 1000), kIdentity});
    // The two open draws are neighbours and the last draw is one to keep. Removal must therefore
    // handle adjacent entries without skipping one and must leave the remaining draws in order.
    for (const std::uint32_t t : {inTunnel, inOpen, inOpen, inTunnel}) {
        DrawCommand c;
        c.transform = t;
        s.append(kShadowsRow, c);
    }
    LitConstants car;
    car.lightKind = 0x40000000u;
    s.pushLitConstants(car);
    s.pushLitConstants(LitConstants{});
    // This call puts the sun's direction on the stream and thins out the shadow row. The lit
    // constants get their sun in a separate step on the same stream.
    rtShadowState(s, options, &state);
    EXPECT_TRUE(state.sunKnown);
    EXPECT_EQ(s.rayTracing.hasSunDirection, 1u);
    EXPECT_EQ(s.rayTracing.sunDirection, (Float4{0.0f, -1.0f, 0.0f, 0.0f}));
    ASSERT_EQ(s.rows[kShadowsRow].size(), 2u);
    EXPECT_EQ(s.rows[kShadowsRow][0].transform, inTunnel);
    EXPECT_EQ(s.rows[kShadowsRow][1].transform, inTunnel);

    fillLitConstantsSun(s, options);
    EXPECT_EQ(s.rayTracing.litConstantsLit, 1u);
    EXPECT_EQ(s.litConstants[0].litLightCount, 1u);
    // The light kind 0x40000000 marks a race car and scales the sun of 1.15 by 0.45. The block
    // without a kind keeps the full 1.15 and has 0.7 in place of 0.45 in the ambient's fourth
    // component.
    EXPECT_EQ(s.litConstants[0].rtLightColours[0][0], 1.15f * 0.45f) << "a race car's sun";
    EXPECT_EQ(s.litConstants[0].rtAmbient[3], 0.45f);
    EXPECT_EQ(s.litConstants[1].rtLightColours[0][0], 1.15f);
    EXPECT_EQ(s.litConstants[1].rtAmbient[3], 0.7f);

    CommandStream strips = cameraStream();
    strips.rayTracing.on = 1;
    LitConstants mode1;
    mode1.environmentMode = 1;
    DrawCommand body;
    body.lit = strips.pushLitConstants(mode1);
    strips.append(kCarBodiesRow, body);
    strips.append(kShadowsRow, DrawCommand{});
    // The state still holds the roof and the sun known from the first stream. The new stream must
    // get no direction from it and must keep its shadow draw, as no sun means nothing replaces it.
    rtShadowState(strips, options, &state);
    EXPECT_EQ(strips.rayTracing.hasSunDirection, 0u) << "a first car body of strip reflections: no sun";
    EXPECT_EQ(strips.rows[kShadowsRow].size(), 1u);
}

} // namespace
} // namespace varnel::render
