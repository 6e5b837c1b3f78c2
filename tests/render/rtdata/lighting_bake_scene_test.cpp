// The lighting bake over a hand-made scene: the normals it writes, the sun,
// lamps, emitters, material colours, counters, course meshes and tunnel
// weights it gathers, and its refusal of a compressed picture. Then the
// bake's counters on the synthetic disc's races.
#include "render/rtdata/lighting_bake.hpp"
#include "render/rtdata/ray_tracing_setup.hpp"

#include "render/disc_scenes.hpp"
#include "small_course.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace varnel::render {
namespace {

// The small day course with more to bake: a second block on another mesh,
// lamps, a glare, a seven-index strip and draw states of every kind.
Scene bakeScene() {
    Scene scene = fixtures::smallCourse(false);
    SceneMesh wall;
    wall.vertices = {fixtures::vertexAt(0, 0, 0), fixtures::vertexAt(0, 10, 0), fixtures::vertexAt(0, 0, 10),
                     fixtures::vertexAt(5, 5, 5)};
    wall.vertices[3].offset = {9, 9, 9}; // named by no triangle: kept
    wall.indices = {0, 1, 2};
    scene.meshes.push_back(std::move(wall));
    PassDraw draw;
    draw.indexCount = 3;
    scene.blockPasses.push_back({CoursePass{1, {draw}}, CoursePass{7, {draw}}});
    DrawState none; // 1: no texture
    DrawState billboard;
    billboard.texture = 0;
    billboard.billboard = 1; // 2
    DrawState outside;
    outside.texture = 99; // 3
    DrawState red;
    red.texture = 2; // 4
    scene.drawStates.insert(scene.drawStates.end(), {none, billboard, outside, red});
    scene.pictures.push_back(fixtures::plainPicture(4, 0xFF0000FFu));
    scene.blockLamps.resize(2);
    BlockLamps& lamps = scene.blockLamps[1];
    // Street lamps only make a night course in the set-up; here the state says day.
    lamps.glows = {{{1, 2, 3}, 0x00FF0000u, 0}, {{1, 2, 3}, 0x00FF0000u, 0}, {{1, 2, 3}, 0x000000FFu, 0}};
    lamps.glares.resize(1);
    lamps.glares[0].drawState = 1; // untextured: signals nothing
    BlinkingStrip strip;
    strip.drawState = 4;
    strip.vertices = {fixtures::vertexAt(0, 0, 0), fixtures::vertexAt(3, 0, 0), fixtures::vertexAt(0, 3, 0),
                      fixtures::vertexAt(3, 3, 0)};
    strip.indices = {0, 1, 2, 1, 3, 2, 0};
    lamps.blinkingStrips.push_back(strip);
    return scene;
}

TEST(LightingBakeScene, WhatTheBakeGathers) {
    Scene scene = bakeScene();
    RtSceneState state;
    const sim::LightFacts light = fixtures::whiteLightDown();
    const std::vector<CourseNodePoint> points(5, CourseNodePoint{50, 0, 50, 1});
    const auto bake = RtLightingBake::build(scene, &light, state, points);
    ASSERT_TRUE(bake);

    // The normals, written into the course vertices.
    EXPECT_EQ(bake->normalStats.vertices, 8u);
    EXPECT_EQ(bake->normalStats.triangles, 3u);
    EXPECT_EQ(bake->normalStats.weldedPositions, 7u); // the wall's first vertex is the ground's corner
    for (const SceneVertex& v : scene.meshes[0].vertices) EXPECT_EQ(v.offset, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(scene.meshes[1].vertices[1].offset, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(bake->normalStats.creaseSplits, 1u); // the ground's corner meets the wall at 90 degrees
    EXPECT_EQ(scene.meshes[1].vertices[3].offset, (std::array<float, 3>{9, 9, 9}));

    // The sun and the black sky.
    EXPECT_TRUE(bake->sunAtLoad);
    EXPECT_NEAR(bake->sunColour[0], 2.912f, 1e-5f);
    EXPECT_NEAR(bake->sunColour[1], 2.6f, 1e-5f);
    EXPECT_NEAR(bake->sunColour[2], 2.184f, 1e-5f);
    EXPECT_EQ(bake->skyAmbient, (Rgb{0.08f, 0.085f, 0.12f}));

    // Lamps without repeats, and two emitters of the strip's seven indices.
    EXPECT_EQ(bake->streetLampsListed, 3u);
    EXPECT_EQ(bake->streetLamps.items.size(), 2u);
    EXPECT_EQ(bake->emitterGrid.items.size(), 2u);
    ASSERT_EQ(bake->emitterTriangles.size(), 32u);
    EXPECT_FLOAT_EQ(bake->emitterTriangles[12], 1.6f); // the red picture's colour x 1.6
    EXPECT_FLOAT_EQ(bake->emitterTriangles[13], 0.0f);
    EXPECT_EQ(bake->stripTriangles, 2u);
    EXPECT_EQ(bake->stripBatches, 1u);
    EXPECT_EQ(bake->glares, 1u);

    // Material colours: a plain draw of a grey picture is mixed (0.55); the
    // strip's picture signals emissive (1.0).
    const float grey = 128.0f / 255.0f * 0.55f;
    const std::vector<float> factors = {0.55f, 0.0f, 0.0f, 0.55f, 1.0f};
    EXPECT_EQ(bake->albedoFactors, factors);
    ASSERT_EQ(bake->materialAlbedo.size(), 20u);
    EXPECT_FLOAT_EQ(bake->materialAlbedo[0], grey);
    EXPECT_FLOAT_EQ(bake->materialAlbedo[4], 0.3f); // no texture
    EXPECT_FLOAT_EQ(bake->materialAlbedo[8], grey); // a billboard is coloured, not lit
    EXPECT_FLOAT_EQ(bake->materialAlbedo[12], 0.3f);
    EXPECT_FLOAT_EQ(bake->materialAlbedo[16], 1.0f);
    EXPECT_FLOAT_EQ(bake->materialAlbedo[19], 0.0f);

    // Each course mesh once (the missing mesh 7 is not one), and tunnel weights
    // of 1 near the five tunnel points.
    EXPECT_EQ(bake->courseMeshes, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(bake->courseMeshVertexCounts, (std::vector<std::uint32_t>{4, 4}));
    ASSERT_EQ(bake->tunnelWeights.size(), 2u);
    EXPECT_EQ(bake->tunnelWeights[0], (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(bake->tunnelWeights[1], (std::vector<float>{1, 1, 1, 1}));
}

TEST(LightingBakeScene, NoSunNoTunnelsAndACompressedPicture) {
    Scene scene = bakeScene();
    RtSceneState night;
    night.courseHasLamps = true;
    const sim::LightFacts light = fixtures::whiteLightDown();
    const std::vector<CourseNodePoint> points(5, CourseNodePoint{50, 0, 50, 1});
    const auto bake = RtLightingBake::build(scene, &light, night, points);
    EXPECT_FALSE(bake->sunAtLoad);
    EXPECT_FALSE(night.sunKnown || night.frameLightWanted);
    EXPECT_TRUE(bake->tunnelWeights.empty());

    Scene compressed = bakeScene();
    compressed.pictures[2].compressed = true;
    RtSceneState state;
    try {
        RtLightingBake::build(compressed, nullptr, state, {});
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(),
                     "meanColourOf: a compressed texture (the scene is compressed after its lighting is planned)");
    }
}

// The set-up with every switch on over both disc races: the bake's
// counters, the normals it wrote, and the occluder over the course.
TEST(LightingBakeScene, TheDiscRaces) {
    auto races = fixtures::discRaceScenes(true);
    if (!races) GTEST_SKIP() << "run through ctest, which names the build folder";
    Settings all;
    all.rayShadows = true;
    all.rayReflections = true;
    all.rtLighting = true;
    for (fixtures::DiscScene& race : *races) {
        SCOPED_TRACE(race.name);
        const RtDecision d = setUpRayTracing(all, race.scene, true, nullptr, {});
        ASSERT_TRUE(d.options.enabled);
        ASSERT_TRUE(d.options.bake);
        ASSERT_TRUE(d.sceneState.occluder);
        const RtLightingBake& b = *d.options.bake;
        const CourseNormalStats& n = b.normalStats;
        std::uint64_t meshVertices = 0;
        for (std::uint32_t count : b.courseMeshVertexCounts) meshVertices += count;
        EXPECT_EQ(n.vertices, meshVertices);
        EXPECT_GT(n.triangles, 0u);
        std::size_t lit = 0;
        for (float f : b.albedoFactors) lit += f > 0.0f ? 1 : 0;
        std::printf("%s: normals for %llu vertices (%llu welded positions, %llu split at the crease, %llu straddle, "
                    "%llu degenerate triangles of %llu); %zu street lamps (%llu listed), sun %s; sky ambient (%.3f, "
                    "%.3f, %.3f); %zu of %zu materials lit; %llu strip triangles in %llu batches, %llu glares; "
                    "%zu occluder triangles in %zu nodes; %zu rows, %zu structures, capacity %u\n",
                    race.name.c_str(), static_cast<unsigned long long>(n.vertices),
                    static_cast<unsigned long long>(n.weldedPositions), static_cast<unsigned long long>(n.creaseSplits),
                    static_cast<unsigned long long>(n.straddlingVertices),
                    static_cast<unsigned long long>(n.degenerateTriangles),
                    static_cast<unsigned long long>(n.triangles), b.streetLamps.items.size(),
                    static_cast<unsigned long long>(b.streetLampsListed), b.sunAtLoad ? "at load" : "none",
                    b.skyAmbient[0], b.skyAmbient[1], b.skyAmbient[2], lit, b.albedoFactors.size(),
                    static_cast<unsigned long long>(b.stripTriangles), static_cast<unsigned long long>(b.stripBatches),
                    static_cast<unsigned long long>(b.glares), d.sceneState.occluder->triangles.size(),
                    d.sceneState.occluder->nodes.size(), d.geometry->rows.size(), d.geometry->geometries.size(),
                    d.geometry->instanceCapacity);
        // Every vertex of a course triangle (billboards keep their corner
        // offsets) holds a unit normal or zero.
        std::uint64_t unit = 0;
        for (const auto& block : race.scene.blockPasses)
            for (const CoursePass& pass : block)
                for (const PassDraw& draw : pass.draws) {
                    if (race.scene.drawStates[draw.drawState].billboard != 0) continue;
                    const SceneMesh& mesh = race.scene.meshes[pass.mesh];
                    for (std::uint32_t k = 0; k < draw.indexCount / 3 * 3; ++k) {
                        const SceneVertex& v = mesh.vertices[mesh.indices[draw.firstIndex + k]];
                        const float l = std::sqrt(v.offset[0] * v.offset[0] + v.offset[1] * v.offset[1] +
                                                  v.offset[2] * v.offset[2]);
                        ASSERT_TRUE(l == 0.0f || std::fabs(l - 1.0f) < 1e-5f) << l;
                        unit += l != 0.0f ? 1 : 0;
                    }
                }
        EXPECT_GT(unit, 0u);
    }
}

} // namespace
} // namespace varnel::render
