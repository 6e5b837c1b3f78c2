// The load's ray-tracing decision: the three switches, the adapter's
// refusal sentences, a course with nothing to trace, and the sun of a day
// and of a night course.
#include "render/rtdata/ray_tracing_setup.hpp"

#include "small_course.hpp"

#include <gtest/gtest.h>

namespace varnel::render {
namespace {

Settings switches(bool shadows, bool reflections, bool lighting) {
    Settings s;
    s.rayShadows = shadows;
    s.rayReflections = reflections;
    s.rtLighting = lighting;
    return s;
}

// The state that every way of staying off must leave behind, whether by switch, by refusal or for
// want of geometry. The car level count rests at 1, not 0.
void expectOff(const RtDecision& d) {
    EXPECT_FALSE(d.options.enabled);
    EXPECT_FALSE(d.options.shadows || d.options.reflections || d.options.lighting);
    EXPECT_EQ(d.options.carLevels, 1);
    EXPECT_FALSE(d.options.bake);
    EXPECT_FALSE(d.geometry);
    EXPECT_FALSE(d.sceneState.occluder);
    EXPECT_FALSE(d.sceneState.courseHasLamps || d.sceneState.sunKnown);
    EXPECT_EQ(d.reflectionMipBytes, 0u);
}

TEST(RayTracingSetUp, TheSwitchTable) {
    struct Case {
        bool shadowsAsked, reflectionsAsked, lightingAsked;
        bool enabled, shadows;
    };
    // Lighting asked for alone also turns shadows on, while reflections alone do not. The shadows
    // column therefore equals shadows or lighting asked.
    const Case cases[] = {
        {false, false, false, false, false}, {true, false, false, true, true}, {false, true, false, true, false},
        {false, false, true, true, true},    {true, true, false, true, true},  {true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shadowsAsked << c.reflectionsAsked << c.lightingAsked);
        // The night course: whether its lamps are looked at shows too.
        Scene scene = fixtures::smallCourse(true);
        const sim::LightFacts light = fixtures::whiteLightDown();
        const RtDecision d =
            setUpRayTracing(switches(c.shadowsAsked, c.reflectionsAsked, c.lightingAsked), scene, true, &light, {});
        // The adapter has ray queries here, so no row may carry a refusal, not even the one with
        // every switch off.
        EXPECT_EQ(d.refusal, nullptr);
        if (!c.enabled) {
            expectOff(d);
            // With every switch off the pictures keep their single level, so the scene is left as
            // it was loaded.
            EXPECT_EQ(scene.pictures[0].levels.size(), 1u);
            continue;
        }
        EXPECT_TRUE(d.options.enabled);
        EXPECT_EQ(d.options.carLevels, 1);
        EXPECT_EQ(d.options.shadows, c.shadows);
        EXPECT_EQ(d.options.reflections, c.reflectionsAsked);
        EXPECT_EQ(d.options.lighting, c.lightingAsked);
        // The geometry is needed by each enabled row, reflections alone included; the lookup below
        // would read an empty pointer without this stop.
        ASSERT_TRUE(d.geometry);
        // The course's only draw has to be found as the first geometry, number 0.
        EXPECT_EQ(d.geometry->find(0, 0, 0, 0), std::optional<std::uint32_t>(0));
        EXPECT_EQ(bool(d.sceneState.occluder), c.shadows);
        // The course has a lamp in every row, yet it is reported only with shadows on: reflections
        // alone do not look for lamps.
        EXPECT_EQ(d.sceneState.courseHasLamps, c.shadows);
        EXPECT_EQ(bool(d.options.bake), c.lightingAsked);
        if (c.lightingAsked) {
            EXPECT_FALSE(d.options.bake->sunAtLoad); // a night course takes no sun
        }
        EXPECT_FALSE(d.sceneState.sunKnown);
        // The reflections add 4 x 4, 2 x 2 and 1 x 1 to both 8 x 8 pictures.
        EXPECT_EQ(d.reflectionMipBytes, c.reflectionsAsked ? 2u * (16 + 4 + 1) * 4 : 0u);
        // An 8 x 8 picture gains the sides 4, 2 and 1, which makes four levels.
        EXPECT_EQ(scene.pictures[0].levels.size(), c.reflectionsAsked ? 4u : 1u);
        if (d.sceneState.occluder) {
            // The ray starts 5 above the ground and may travel 10, so it must meet the square,
            // which spans 0 to 100 in x and z.
            EXPECT_TRUE(d.sceneState.occluder->query({10, 5, 20}, {0, -1, 0}, 10));
        }
    }
}

TEST(RayTracingSetUp, AnAdapterWithoutRayQueriesSaysSo) {
    struct Case {
        Settings settings;
        const char* sentence;
    };
    // This sentence wins whenever lighting was asked for, even together with the other switches;
    // the general one is left for shadows or reflections without lighting.
    const char* lightingOff =
        "lighting is game: the adapter has no ray queries (DXR 1.1), so the ray-traced lighting is off";
    const char* allOff = "ray tracing is off: the adapter has no ray queries (DXR 1.1)";
    const Case cases[] = {{switches(false, false, true), lightingOff},
                          {switches(true, true, true), lightingOff},
                          {switches(true, false, false), allOff},
                          {switches(false, true, false), allOff}};
    for (const Case& c : cases) {
        Scene scene = fixtures::smallCourse(false);
        const sim::LightFacts light = fixtures::whiteLightDown();
        // The false argument is the adapter's lack of ray queries; everything else would allow
        // tracing.
        const RtDecision d = setUpRayTracing(c.settings, scene, false, &light, {});
        ASSERT_NE(d.refusal, nullptr);
        EXPECT_STREQ(d.refusal, c.sentence);
        expectOff(d);
        // Nothing past the table was built: no mip levels, no normals.
        EXPECT_EQ(scene.pictures[0].levels.size(), 1u);
        EXPECT_EQ(scene.meshes[0].vertices[0].offset, (std::array<float, 3>{0, 0, 0}));
    }
}

TEST(RayTracingSetUp, NothingToTraceStaysOffSilently) {
    // Every course draw blended, even on an adapter without ray queries.
    Scene blended = fixtures::smallCourse(false);
    // The course has one draw state, so blending it leaves no opaque draw to trace.
    blended.drawStates[0].blend = 1;
    // And a scene without course blocks.
    Scene empty = fixtures::smallCourse(false);
    empty.blockPasses.clear();
    for (Scene* scene : {&blended, &empty})
        for (bool rayQueries : {false, true}) {
            const RtDecision d = setUpRayTracing(switches(true, true, true), *scene, rayQueries, nullptr, {});
            // A missing refusal with ray queries absent shows the order of the checks: an empty
            // course is noticed before the adapter is judged.
            EXPECT_EQ(d.refusal, nullptr);
            expectOff(d);
        }
}

TEST(RayTracingSetUp, ADayCourseTakesTheRecordsSun) {
    Scene scene = fixtures::smallCourse(false);
    const sim::LightFacts light = fixtures::whiteLightDown();
    // Lighting alone is enough to bring in the sun, as it also turns shadows on.
    const RtDecision d = setUpRayTracing(switches(false, false, true), scene, true, &light, {});
    ASSERT_TRUE(d.options.bake);
    const RtSceneState& s = d.sceneState;
    EXPECT_FALSE(s.courseHasLamps);
    EXPECT_TRUE(s.sunKnown);
    // After the load a light for the frame is wanted but not yet known, so the two flags differ.
    EXPECT_TRUE(s.frameLightWanted);
    EXPECT_FALSE(s.frameLightKnown);
    // The record's own direction is kept unchanged beside the adjusted sun, which takes the fixed
    // heading because the light points straight down.
    EXPECT_EQ(s.lightRecordDirection, (std::array<float, 4>{0, -1, 0, 0}));
    EXPECT_FLOAT_EQ(s.sunDirection[0], 0.4242f);
    EXPECT_FLOAT_EQ(s.sunDirection[1], -0.707f);
    EXPECT_FLOAT_EQ(s.sunDirection[2], 0.5656f);
    // The scene state and the bake options must hold the same sun, compared exactly.
    EXPECT_EQ(s.sunDirection, d.options.bake->sunDirection);
    EXPECT_TRUE(d.options.bake->sunAtLoad);
    // No light record: no sun either.
    Scene other = fixtures::smallCourse(false);
    const RtDecision none = setUpRayTracing(switches(false, false, true), other, true, nullptr, {});
    // A missing light record does not cancel the bake: it is still planned, with a black sun that
    // is not taken at load.
    ASSERT_TRUE(none.options.bake);
    EXPECT_FALSE(none.options.bake->sunAtLoad);
    EXPECT_FALSE(none.sceneState.sunKnown);
    EXPECT_EQ(none.options.bake->sunColour, (Rgb{0, 0, 0}));
}

} // namespace
} // namespace varnel::render
