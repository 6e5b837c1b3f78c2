// The course's lamps: the blink ramp and cycles, glow points, glares merged
// by material, and blinking strips.
#include "render/frame/frame_steps.hpp"
#include "step_fixtures.hpp"

#include <gtest/gtest.h>

namespace varnel::render {
namespace {

using namespace test_steps;

// The tests place glow points, glares and blinking strips in a scene's blocks, name those blocks
// in the view facts, and run courseLamps on a camera stream. It appends vertices and indices to
// the stream's ownGeometry, and a draw command in each lamp row covers a range of those shared
// indices. The checks therefore follow both the geometry and the firstIndex and indexCount that
// point into it. Blink levels are tested alone first, since they decide which lamps are drawn.
CourseGlare glare(std::uint32_t material, float x, float z, std::int16_t kind = -1, std::uint16_t phase = 0) {
    CourseGlare g;
    g.drawState = material;
    g.position = {x, 0.0f, z};
    g.cornerA = {-1.0f, -1.0f, 0.0f};
    g.cornerB = {1.0f, 1.0f, 0.0f};
    g.textureRect = {0.25f, 0.5f, 0.75f, 1.0f};
    g.blinkCycle = kind;
    g.blinkPhase = phase;
    return g;
}

sim::ViewFacts lampFacts(std::vector<std::uint16_t> blocks) {
    sim::ViewFacts f = cameraFacts();
    f.blockCount = static_cast<std::uint16_t>(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) f.blocks[i].block = blocks[i];
    return f;
}

TEST(CourseLamps, BlinkRampAndCycles) {
    const BlinkRamp ramp = blinkRamp();
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[14], 126);
    EXPECT_EQ(ramp[15], 128);
    EXPECT_EQ(ramp[29], 1);
    for (int i = 1; i < 15; ++i) EXPECT_LE(ramp[i - 1], ramp[i]);
    for (int i = 16; i < 30; ++i) EXPECT_GE(ramp[i - 1], ramp[i]);

    // Kind -1 is steady at 128. Kind 0 repeats every 90 ticks: ticks 0 to 14 climb the ramp's
    // first half, 15 to 74 are full, and 75 to 89 play entries 15 to 29. Kind 1 repeats every 120
    // ticks and is dark from 90 to 119.
    const struct {
        std::int16_t kind;
        std::uint32_t tick;
        std::uint8_t blink;
    } cases[] = {{-1, 0, 128}, {-1, 12345, 128}, {0, 0, ramp[0]},   {0, 14, ramp[14]}, {0, 15, 128},
                 {0, 74, 128}, {0, 75, 128},     {0, 89, ramp[29]}, {0, 90, ramp[0]},  {0, 105, 128},
                 {1, 90, 0},   {1, 119, 0},      {1, 120, ramp[0]}};
    for (const auto& c : cases) EXPECT_EQ(glareBlink(ramp, 0, c.kind, c.tick), c.blink) << c.kind << " " << c.tick;
    EXPECT_EQ(glareBlink(ramp, 119, 0, 0), 128) << "phase 119 on a 90-tick cycle wraps once, to 29: full";
    // A strip adds its phase to the clock and repeats every 60 ticks. Position 20 is full, 35 is
    // on the way down at ramp entry 35 - 15 = 20, 59 is dark, and 40 + 20 = 60 wraps to entry 0.
    EXPECT_EQ(stripBlink(ramp, 0, 20), 128);
    EXPECT_EQ(stripBlink(ramp, 40, 20), ramp[0]);
    EXPECT_EQ(stripBlink(ramp, 59, 0), 0);
    EXPECT_EQ(stripBlink(ramp, 35, 0), ramp[20]);
}

TEST(CourseLamps, GlowPointsAreSixtyThreeVerticesOnScreenAndNoneTooFar) {
    auto scene = emptyScene();
    scene->lampGlowState = 3;
    scene->blockLamps.resize(1);
    // The colour word holds alpha, blue, green and red from the top byte down: 0x80 is the glow
    // alpha 128 and 0x40 the red 64. The second point is so far off that focal over depth falls
    // below the 0.2857143 taken away from it.
    scene->blockLamps[0].glows = {{{0.0f, 0.0f, 100.0f}, 0x80FF8040u, 64}, {{0.0f, 0.0f, 3000.0f}, 0u, 0}};
    const sim::ViewFacts f = lampFacts({0});
    CommandStream s = cameraStream();
    ASSERT_TRUE(courseLamps(s, *scene, f).ok);
    EXPECT_EQ(s.ownGeometry.vertices.size(), 63u) << "the far point's scale is not positive";
    EXPECT_EQ(s.ownGeometry.indices.size(), 144u);
    ASSERT_EQ(s.rows[kCourseGlowRow].size(), 1u);
    const DrawCommand& c = s.rows[kCourseGlowRow][0];
    EXPECT_EQ(c.mesh, -1);
    EXPECT_EQ(c.indexCount, 144u);
    EXPECT_EQ(c.material, 3);

    const ViewProjection p = viewProjection(f);
    const float scale = p.focal / 100.0f - 0.2857143f;
    const OwnVertex& centre = s.ownGeometry.vertices[0];
    EXPECT_EQ(centre.words[0], 0.0f);
    EXPECT_EQ(centre.words[2], 1.0f / 36.0f) << "the depth of the point 64 units nearer";
    EXPECT_EQ(centre.words[3], 320.0f);
    EXPECT_EQ(centre.words[4], 112.0f);
    EXPECT_EQ(centre.words[5], scale * 9.1f);
    // Colour bytes are divided by 255 here, while the two alphas below are divided by 128, so an
    // alpha of 128 is exactly 1.
    EXPECT_EQ(centre.words[6], 64.0f / 255.0f) << "red in the low byte";
    EXPECT_EQ(centre.words[8], 1.0f);
    EXPECT_EQ(centre.words[9], 0.5f) << "the star alpha 64";
    EXPECT_EQ(centre.words[12], 320.0f);
    EXPECT_EQ(centre.words[13], 224.0f);
    EXPECT_EQ(centre.words[14], 1.0f) << "the glow alpha 128";
    EXPECT_EQ(s.ownGeometry.indices[0], 0u);
    EXPECT_EQ(s.ownGeometry.indices[1], 1u);
    // The first fan has 12 triangles, so index 35 is the last of its 36 and must return to vertex
    // 1.
    EXPECT_EQ(s.ownGeometry.indices[35], 1u) << "the fan closes on its first rim point";
}

TEST(CourseLamps, GlaresMergeByMaterialAndOffScreenOnesAreDropped) {
    auto scene = emptyScene();
    scene->blockLamps.resize(2);
    // Four of the seven glares survive, with materials 1, 1, 2 and 1. Only neighbours in that
    // order merge, so the indices split into runs of 12, 6 and 6, and the last run starts at 18.
    // The final glare's phase of 100 lies in the dark part of the kind 1 cycle.
    scene->blockLamps[0].glares = {glare(1, 0, 100), glare(1, 5, 100), glare(2, 0, 100), glare(1, 0, -100)};
    scene->blockLamps[1].glares = {glare(1, 0, 100), glare(1, 2047.0f * 100.0f, 100), glare(2, 0, 100, 1, 100)};
    const sim::ViewFacts f = lampFacts({0, 1});
    CommandStream s = cameraStream();
    ASSERT_TRUE(courseLamps(s, *scene, f).ok);
    const std::vector<DrawCommand>& halo = s.rows[kCourseHaloRow];
    ASSERT_EQ(halo.size(), 3u);
    EXPECT_EQ(halo[0].material, 1);
    EXPECT_EQ(halo[0].indexCount, 12u) << "two glares of one material in a row";
    EXPECT_EQ(halo[1].material, 2);
    EXPECT_EQ(halo[2].material, 1);
    EXPECT_EQ(halo[2].firstIndex, 18u);
    EXPECT_EQ(halo[2].indexCount, 6u) << "behind the camera, 2,047 game pixels out, and off in its cycle: none";
    ASSERT_EQ(s.ownGeometry.vertices.size(), 16u);
    // Vertex 1 mixes the two corners: x and u come from B's side, y and v from A's. At depth 100,
    // a corner coordinate of 1 becomes 0.01.
    const OwnVertex& v = s.ownGeometry.vertices[1];
    EXPECT_EQ(v.words[0], 0.01f) << "corner B's x over its depth";
    EXPECT_EQ(v.words[1], -0.01f) << "corner A's y";
    EXPECT_EQ(v.words[2], 0.01f) << "corner B's depth";
    EXPECT_EQ(v.words[9], 1.0f);
    EXPECT_EQ(v.words[10], 0.75f);
    EXPECT_EQ(v.words[11], 0.5f);
}

TEST(CourseLamps, BlinkingStripsDrawTheirLitTriangles) {
    auto scene = emptyScene();
    scene->blockLamps.resize(1);
    BlinkingStrip lit;
    lit.drawState = 2;
    lit.vertices.resize(3);
    lit.vertices[2].uv = {0.5f, 0.25f};
    // At clock 20 these phases give positions 20, 60 and 25: full, dark and full. Both triangles
    // use the same three vertices, but only the one that starts at lit vertex 0 is kept. The one
    // that starts at dark vertex 1 is dropped.
    lit.phases = {0, 40, 5};
    lit.indices = {0, 1, 2, 1, 2, 0};
    BlinkingStrip dark = lit;
    dark.phases = {40, 40, 40};
    scene->blockLamps[0].glares = {glare(1, 0, 100)};
    scene->blockLamps[0].blinkingStrips = {dark, lit};
    sim::ViewFacts f = lampFacts({0});
    f.raceClock = 20;
    CommandStream s = cameraStream();
    ASSERT_TRUE(courseLamps(s, *scene, f).ok);
    ASSERT_EQ(s.rows[kCourseStripsRow].size(), 1u) << "a strip with no lit triangle adds nothing";
    const DrawCommand& c = s.rows[kCourseStripsRow][0];
    // The glare comes first with 4 vertices and 6 indices, so the strip's range starts at index 6
    // and its own indices are shifted by 4.
    EXPECT_EQ(c.firstIndex, 6u);
    EXPECT_EQ(c.indexCount, 3u);
    EXPECT_EQ(c.material, 2);
    ASSERT_EQ(s.ownGeometry.vertices.size(), 7u);
    EXPECT_EQ((std::vector<std::uint32_t>(s.ownGeometry.indices.begin() + 6, s.ownGeometry.indices.end())),
              (std::vector<std::uint32_t>{4, 5, 6}));
    EXPECT_EQ(s.ownGeometry.vertices[4].words[6], 1.9921875f);
    EXPECT_EQ(s.ownGeometry.vertices[4].words[9], 1.0f);
    EXPECT_EQ(s.ownGeometry.vertices[5].words[9], 0.0f);
    EXPECT_EQ(s.ownGeometry.vertices[6].words[10], 0.5f) << "the stored words stay";
}

TEST(CourseLamps, TheBlockListMustFitTheLampsAndAnEmptyOneDrawsNothing) {
    auto scene = emptyScene();
    scene->blockLamps.resize(3);
    scene->blockLamps[0].glares = {glare(1, 0, 100)};
    CommandStream s = cameraStream();
    // Block 0 is valid and has a glare, yet nothing is added: the whole list is checked before any
    // geometry is written.
    const StepResult r = courseLamps(s, *scene, lampFacts({0, 5}));
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, "the course's block list names block 5, and the scene's lamps cover 3");
    EXPECT_TRUE(s.ownGeometry.vertices.empty());
    CommandStream t = cameraStream();
    EXPECT_TRUE(courseLamps(t, *scene, lampFacts({})).ok);
    EXPECT_TRUE(t.ownGeometry.vertices.empty());
    EXPECT_TRUE(t.rows[kCourseHaloRow].empty());
}

} // namespace
} // namespace varnel::render
