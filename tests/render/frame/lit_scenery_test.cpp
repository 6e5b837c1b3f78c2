// Lighting blocks (lights, environment modes, the bearing basis) and the
// scenery objects' draws.
#include "render/frame/frame_steps.hpp"
#include "step_fixtures.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace varnel::render {
namespace {

using namespace test_steps;

TEST(LitConstants, OwnLightsOverTheCamerasDefaults) {
    CommandStream s = cameraStream();
    s.camera.lightCount = 4;
    // Each default direction carries its own index in x, so a light copied to the wrong place
    // would show up in the comparisons.
    for (int i = 0; i < 4; ++i) s.camera.lightDirections[i] = {static_cast<float>(i), 0.0f, 0.0f, 0.0f};
    const LitConstants none = litConstantsBase(sim::LightFacts{}, s);
    EXPECT_EQ(none.litLightCount, 4u);
    EXPECT_EQ(none.rtLightDirections, s.camera.lightDirections);
    EXPECT_EQ(none.rtAmbient, s.camera.ambient);

    sim::LightFacts two;
    // The kind doubles as the number of lights in the set. Zero, as in the default record above,
    // leaves the camera's count, directions and ambient in force.
    two.kind = 2;
    two.lights[0] = {{0.0f, -1.0f, 0.0f, 0.0f}, {0.5f, 0.25f, 0.125f}};
    two.lights[1] = {{0.0f, 0.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    two.ambient = {0.1f, 0.2f, 0.3f};
    const LitConstants own = litConstantsBase(two, s);
    EXPECT_EQ(own.litLightCount, 2u);
    EXPECT_EQ(own.rtLightDirections[0], (Float4{0.0f, -1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(own.rtLightColours[0], (Float4{0.5f, 0.25f, 0.125f, 0.0f}));
    // Only the first two entries are overwritten. Entries 2 and 3 still hold the camera's lights,
    // so a reader must stop at litLightCount and not take the array's size for the count.
    EXPECT_EQ(own.rtLightDirections[2], s.camera.lightDirections[2]) << "lights past the set's count stay";
    EXPECT_EQ(own.rtLightDirections[3], s.camera.lightDirections[3]);
    EXPECT_EQ(own.rtAmbient, (Float4{0.1f, 0.2f, 0.3f, 0.0f}));
}

TEST(LitConstants, EnvironmentByReflectionMode) {
    auto scene = emptyScene();
    // Every picture has a different number, so the expected pairs show which source a mode reads:
    // the sky 5, one of the strips 6 to 8, or the menus' map 9.
    scene->reflectionSky = 5;
    scene->reflectionStrips = {6, 7, 8};
    scene->menusCarsMap = 9;
    const sim::ViewFacts facts = cameraFacts();
    const CommandStream s = cameraStream();
    sim::CarFacts car;
    car.body = translation(0, 0, 10);
    car.reflection.weight = 256;
    // The heading has to reach environmentParam as raw bits. Read as a number this pattern is a
    // tiny fraction, and a numeric conversion to an integer would give 0 in place of 0x12345.
    car.reflection.heading = std::bit_cast<float>(0x12345u);
    car.reflection.lateralWord = 32;
    car.reflection.turnWord = 48;
    car.reflection.shown = 1;
    struct Case {
        std::uint8_t mode;
        std::uint32_t environmentMode;
        std::array<std::uint32_t, 2> pictures;
    };
    // Modes 1, 2 and 5 pair the sky with the first, second and third strip. Modes 3 and 4 share
    // environment mode 3 and differ in the first picture alone, and mode 5 shares environment mode
    // 2 with mode 2.
    const Case cases[] = {{0, 0, {0, 0}}, {1, 1, {5, 6}}, {2, 2, {5, 7}},
                          {5, 2, {5, 8}}, {3, 3, {5, 0}}, {4, 3, {9, 0}}};
    for (const Case& c : cases) {
        car.reflection.mode = c.mode;
        const LitConstants lit = carLitConstants(facts, car, car.body, *scene, s);
        EXPECT_EQ(lit.environmentMode, c.environmentMode) << int(c.mode);
        EXPECT_EQ(lit.environmentPictures, c.pictures) << int(c.mode);
        if (c.mode == 0) {
            EXPECT_EQ(lit.environmentBasis[0], (Float4{})) << "no environment";
            EXPECT_EQ(lit.environmentFlag, 0u);
        } else {
            EXPECT_EQ(lit.environmentFlag, 1u);
        }
        if (c.mode == 1) {
            EXPECT_EQ(lit.environmentParam, 0x12345u);
            EXPECT_EQ(lit.environmentScale, (std::array<float, 3>{2.0f, 2.0f, 3.0f}));
        }
        if (c.mode == 3 || c.mode == 4) {
            // The car record is the same as for mode 1 apart from the mode, yet the first scale is
            // 1 and not 2, and the lateral and turn words have no effect.
            EXPECT_EQ(lit.environmentScale, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
        }
    }
}

TEST(LitConstants, BearingFromTheCamera) {
    const sim::ViewFacts facts = cameraFacts();
    // The bearing is the angle of the sideways offset against the forward one. Since the forward
    // part never falls below 1e-8, a point behind gives 0 when centred and about a quarter turn,
    // signed by its side, as soon as it is slightly off centre.
    EXPECT_EQ(cameraBearing(facts, translation(0, 0, -10)), 0.0f) << "straight behind: forward raised to 1e-8";
    EXPECT_NEAR(cameraBearing(facts, translation(0.001f, 0, -10)), 1.5707964f, 1e-4f);
    EXPECT_NEAR(cameraBearing(facts, translation(-0.001f, 0, -10)), -1.5707964f, 1e-4f);
    EXPECT_EQ(cameraBearing(facts, translation(1, 0, 1)), 0.7853982f);

    const Matrix16 basis = bearingBasis(0.0f);
    EXPECT_EQ(basis[4], 0.0f);
    EXPECT_EQ(basis[5], 0.0f);
    EXPECT_EQ(basis[6], 1.0f) << "the second row is (0, 0, 1) exactly";
    EXPECT_EQ(basis[15], 1.0f);

    // Counting from 1 to 16 makes the layout visible: the basis rows take every fourth element, so
    // (1, 5, 9, 13) is the matrix's first column in storage order.
    const LitConstants sweep = sweepLitConstants({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    EXPECT_EQ(sweep.environmentBasis[0], (Float4{1, 5, 9, 13}));
    EXPECT_EQ(sweep.environmentBasis[1], (Float4{2, 6, 10, 14}));
    EXPECT_EQ(sweep.litLightCount, 0u);
}

// Type 2 has three parts holding 2, 1 and 1 draws, which make the four rows expected below, and
// only its first part has an environment list. Type 3 has the right number of parts but is not
// marked present, so the refusal must come from that mark.
std::unique_ptr<Scene> sceneryScene() {
    auto scene = emptyScene();
    scene->sceneryTypes.resize(4);
    SceneryType& type = scene->sceneryTypes[2];
    type.present = true;
    type.draws.resize(3);
    type.draws[0].pass = pass(40, {draw(0, 3, 1), draw(3, 3, 2)});
    type.draws[0].environment = pass(41, {draw(0, 3, 2)});
    type.draws[1].pass = pass(42, {draw(0, 6, 1)});
    type.draws[2].pass = pass(43, {draw(0, 9, 1)});
    scene->sceneryTypes[3].draws.resize(3); // listed, not present
    return scene;
}

// The serial goes into cuts, which together with the slot decides whether two ticks show the same
// object. All part matrices are set, even those past the part count.
sim::ObjectFacts object(std::uint8_t id, std::uint8_t type, std::uint8_t parts, std::uint32_t serial, float z) {
    sim::ObjectFacts o;
    o.slot = id;
    o.type = type;
    o.partCount = parts;
    o.cuts = serial;
    for (auto& m : o.parts) m = translation(0, 0, z);
    return o;
}

TEST(SceneryObjects, PartsTransformsAndLightKinds) {
    const auto scene = sceneryScene();
    sim::ViewFacts facts = cameraFacts();
    facts.objectCount = 1;
    facts.objects[0] = object(5, 2, 3, 7, 20);
    sim::ViewFacts before = facts;
    before.objects[0] = object(5, 2, 3, 7, 15);
    CommandStream s = cameraStream();
    ASSERT_TRUE(sceneryObjectDraws(s, *scene, facts, &before).ok);
    ASSERT_EQ(s.rows[kSceneObjectsRow].size(), 4u);
    ASSERT_EQ(s.rows[kSceneObjectEnvironmentRow].size(), 1u) << "empty environment lists add nothing";
    EXPECT_EQ(s.rows[kSceneObjectsRow][3].mesh, 43);
    // The first part's transform is number 1, as the stream already holds one, while lit constants
    // start at 0. Part 2 therefore has transform 3 and lit constants 2.
    EXPECT_EQ(s.rows[kSceneObjectsRow][3].transform, 3u);
    EXPECT_EQ(s.rows[kSceneObjectsRow][3].lit, 2u);
    ASSERT_EQ(s.litConstants.size(), 3u);
    // The part number sits from bit 16 up and the object's slot in the low bits, under the marker
    // 0xC0000000.
    EXPECT_EQ(s.litConstants[2].lightKind, 0xC0020005u) << "part 2 of object 5";
    EXPECT_EQ(s.litConstants[0].environmentMode, 3u);
    EXPECT_EQ(s.transforms[1].previousWorld[14], 15.0f) << "the same id and serial a tick before";

    // A changed serial means another object now uses the slot. Its previous matrix then equals its
    // current one, so no motion is made up between two unrelated objects.
    before.objects[0].cuts = 8;
    EXPECT_EQ(findObjectFacts(before, facts.objects[0]), nullptr) << "the id alone does not match";
    CommandStream t = cameraStream();
    ASSERT_TRUE(sceneryObjectDraws(t, *scene, facts, &before).ok);
    EXPECT_EQ(t.transforms[1].previousWorld, t.transforms[1].world);
}

TEST(SceneryObjects, Refusals) {
    const auto scene = sceneryScene();
    // The three cases are a type listed but not present, a type past the end of the list of 4, and
    // a part count that disagrees with the scene's type.
    const struct {
        sim::ObjectFacts object;
        const char* text;
    } cases[] = {
        {object(1, 3, 3, 0, 1), "a scenery object of type 3 is in the race, and the scene does not hold that type"},
        {object(1, 9, 3, 0, 1), "a scenery object of type 9 is in the race, and the scene does not hold that type"},
        {object(1, 2, 2, 0, 1), "a scenery object of type 2 has 2 parts, and the scene's type has 3"},
    };
    for (const auto& c : cases) {
        sim::ViewFacts facts = cameraFacts();
        facts.objectCount = 1;
        facts.objects[0] = c.object;
        CommandStream s = cameraStream();
        const StepResult r = sceneryObjectDraws(s, *scene, facts, nullptr);
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.text);
    }
}

} // namespace
} // namespace varnel::render
