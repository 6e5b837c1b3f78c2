// Draw states split into passes, the passes' pipelines and the alpha a part
// can produce.
#include "render/execute/pipelines.hpp"

#include "assets/model/character_draw_states.hpp"
#include "render/scene/character_geometry.hpp"
#include "rhi/error.hpp"
#include "support/recording_device.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace varnel::render {
namespace {

DrawState opaqueWriter() {
    DrawState s;
    s.depthFunction = 5;
    s.depthWrite = 1;
    s.colourWrite = 1;
    s.alphaWrite = 1;
    return s;
}

TEST(DrawStates, AlphaTestOutcomeTable) {
    struct Case {
        std::uint8_t method, ref;
        AlphaRange range;
        AlphaOutcome want;
    };
    const Case cases[] = {
        {0, 0, {0.0f, 1.0f}, AlphaOutcome::AlwaysFails},
        {2, 100, {0.0f, 0.5f}, AlphaOutcome::AlwaysPasses}, // hi = 64
        {2, 64, {0.0f, 0.5f}, AlphaOutcome::Mixed},
        {2, 64, {0.5f, 1.0f}, AlphaOutcome::AlwaysFails}, // lo = 64
        {3, 64, {0.0f, 0.5f}, AlphaOutcome::AlwaysPasses},
        {3, 63, {0.5f, 1.0f}, AlphaOutcome::AlwaysFails},
        {4, 64, {0.5f, 0.5f}, AlphaOutcome::AlwaysPasses},
        {4, 10, {0.5f, 0.6f}, AlphaOutcome::AlwaysFails},
        {5, 128, {0.5f, 0.9f}, AlphaOutcome::AlwaysFails},    // the edge case: only the fail pass
        {5, 128, {0.999f, 1.0f}, AlphaOutcome::AlwaysPasses}, // 0.999 counts as 1.0
        {6, 64, {0.6f, 1.0f}, AlphaOutcome::AlwaysPasses},
        {6, 128, {0.0f, 1.0f}, AlphaOutcome::AlwaysFails},
        {7, 64, {0.5f, 0.5f}, AlphaOutcome::AlwaysFails},
        {7, 200, {0.0f, 1.0f}, AlphaOutcome::AlwaysPasses},
        {1, 0, {0.0f, 1.0f}, AlphaOutcome::Mixed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(alphaTestOutcome(c.method, c.ref, c.range), c.want)
            << "method " << int(c.method) << " ref " << int(c.ref) << " range " << c.range.min << ".." << c.range.max;
}

TEST(DrawStates, PassSplits) {
    // Method Always: one pass without a shader test; Never with fail 0: none.
    DrawState s = opaqueWriter();
    s.alphaMark = 1;
    s.alphaTest = 1;
    s.alphaFunction = 1;
    DrawPasses p = drawPasses(s, false);
    ASSERT_EQ(p.count, 1u);
    EXPECT_EQ(p.passes[0].shaderTest, 0u);
    s.alphaFunction = 0;
    EXPECT_EQ(drawPasses(s, false).count, 0u);

    // GreaterEqual 128 over 0.5..0.9 always fails: only the fail pass, untested.
    s.alphaFunction = 5;
    s.alphaReference = 128;
    s.alphaFail = 2;
    p = drawPasses(s, false, AlphaRange{0.5f, 0.9f});
    ASSERT_EQ(p.count, 1u);
    EXPECT_EQ(p.passes[0].mode, 2);
    EXPECT_EQ(p.passes[0].shaderTest, 0u);
    // Without a range: the passing pass and the fail pass, both tested.
    p = drawPasses(s, false);
    ASSERT_EQ(p.count, 2u);
    EXPECT_EQ(p.passes[0].shaderTest, kTestPassing);
    EXPECT_EQ(p.passes[1].shaderTest, kTestFailing);

    // Alpha written, nothing known: flags 4 and 8 without the feature, one
    // shader-stencil pass with it.
    DrawState w = opaqueWriter();
    w.blend = 1;
    w.blendB = 1;
    w.blendD = 1;
    p = drawPasses(w, false);
    ASSERT_EQ(p.count, 2u);
    EXPECT_EQ(p.passes[0], (DrawPass{0, kDiscardBelowOne, 0x80, 0, 0}));
    EXPECT_EQ(p.passes[1], (DrawPass{0, kDiscardFromOne, 0, 0, 0}));
    p = drawPasses(w, true);
    ASSERT_EQ(p.count, 1u);
    EXPECT_EQ(p.passes[0].stencilFromShader, 1);

    // Ranges decide the mark: 0.999..1 is opaque, 0.9960 is not below one.
    p = drawPasses(w, false, AlphaRange{0.999f, 1.0f});
    ASSERT_EQ(p.count, 1u);
    EXPECT_EQ(p.passes[0].markRef, 0x80);
    p = drawPasses(w, false, AlphaRange{0.2f, 0.9960f});
    EXPECT_EQ(p.count, 2u);
    p = drawPasses(w, false, AlphaRange{0.2f, 0.99f});
    ASSERT_EQ(p.count, 1u);
    EXPECT_EQ(p.passes[0].markRef, 0);

    // An unblended depth writer straddling 1.0: the opaque pass and a
    // mark-only redraw, unless the split is forbidden.
    p = drawPasses(opaqueWriter(), false, AlphaRange{0.2f, 1.0f});
    ASSERT_EQ(p.count, 2u);
    EXPECT_EQ(p.passes[1], (DrawPass{0, kDiscardFromOne, 0, 0, 1}));
    p = drawPasses(opaqueWriter(), false, AlphaRange{0.2f, 1.0f}, true);
    ASSERT_EQ(p.count, 2u);
    EXPECT_EQ(p.passes[1].markOnly, 0);
}

TEST(DrawStates, PassPipelineRefusalsAndStates) {
    test::RecordingDevice device;
    const auto refusal = [&](const DrawState& s, std::uint8_t mode = 0) {
        try {
            passPipeline(device, s, mode, {}, false, false);
        } catch (const rhi::Error& e) {
            EXPECT_EQ(e.hr, rhi::kFail);
            return std::string(e.what());
        }
        return std::string();
    };
    DrawState s = opaqueWriter();
    s.blend = 1;
    s.blendA = 1;
    s.blendD = 1;
    EXPECT_NE(refusal(s).find("a pass blend equation that is not (Cs - X) * factor + Cd"), std::string::npos);
    s.blendA = 0;
    s.blendB = 1;
    s.blendC = 1;
    EXPECT_NE(refusal(s).find("whose factor is not the source's alpha or a constant"), std::string::npos);
    s.blendB = 0;
    EXPECT_NE(refusal(s).find("that is not (Cs - Cd) or (Cs - 0)"), std::string::npos);
    s.blendB = 2; // (Cs - 0) x destination alpha + Cd
    EXPECT_EQ(refusal(s), "");
    const rhi::GraphicsPipelineDesc d = passPipelineDesc(s, 0, {}, false, false);
    EXPECT_EQ(d.blend[0].srcColour, rhi::BlendFactor::DstAlpha);
    EXPECT_EQ(d.blend[0].dstColour, rhi::BlendFactor::One);

    DrawState mark = opaqueWriter();
    mark.alphaWrite = 0;
    mark.alphaMark = 1;
    EXPECT_NE(refusal(mark).find("a pass draw that marks the alpha without writing it"), std::string::npos);
    DrawState clear = opaqueWriter();
    clear.alphaMarkTest = 2;
    EXPECT_NE(refusal(clear).find("tests for a clear alpha mark"), std::string::npos);
    clear.alphaBelowOne = 1;
    EXPECT_EQ(refusal(clear), "");

    // A fail pass with alpha fail 2 writes depth only.
    DrawState fail = opaqueWriter();
    fail.alphaFail = 2;
    const rhi::GraphicsPipelineDesc f = passPipelineDesc(fail, 2, {}, false, false);
    EXPECT_EQ(f.blend[0].writeMask, 0);
    EXPECT_EQ(f.depthWrite, 1);
    EXPECT_EQ(f.depthTest, 1);
    // Mark-only: nothing written but the mark, depth compared for equality.
    const rhi::GraphicsPipelineDesc m = passPipelineDesc(opaqueWriter(), 0, {}, false, true);
    EXPECT_EQ(m.blend[0].writeMask | m.blend[1].writeMask | m.blend[2].writeMask, 0);
    EXPECT_EQ(m.depthCompare, rhi::CompareOp::Equal);
    EXPECT_EQ(m.stencilWriteMask, 0x80);
}

TEST(DrawStates, ShaderStencilOnlyWithTheFeature) {
    Scene scene;
    DrawState w = opaqueWriter();
    w.blend = 1;
    w.blendB = 1;
    w.blendD = 1;
    scene.drawStates.push_back(w);
    for (const bool feature : {false, true}) {
        test::RecordingDevice device;
        device.featureSet.stencilRefFromShader = feature;
        const ScenePipelines set = makeScenePipelines(device, scene);
        bool sref = false;
        for (const auto& line : device.calls("graphicsPipeline"))
            sref = sref || line.find("scene-sref-ps") != std::string::npos;
        EXPECT_EQ(sref, feature);
        EXPECT_EQ(set.objectSet[0].count, feature ? 1u : 2u);
        // The world set borrows the object set's shader-stencil pipeline.
        if (feature) {
            EXPECT_EQ(set.worldSet[0].passes[0].pipeline, set.objectSet[0].passes[0].pipeline);
        }
    }
}

TEST(DrawStates, RayTracedSetsAreMadeOnceOnTheirShaders) {
    // A blended material whose mark the base sets take from the shader,
    // and twice an opaque writer without alpha.
    Scene scene;
    DrawState blended = opaqueWriter();
    blended.blend = 1;
    blended.blendB = 1;
    blended.blendD = 1;
    DrawState plain = opaqueWriter();
    plain.alphaWrite = 0;
    scene.drawStates = {blended, plain, plain};
    test::RecordingDevice device;
    device.featureSet.stencilRefFromShader = true;
    ScenePipelines set = makeScenePipelines(device, scene);
    const std::size_t base = set.pipelines.size();
    const auto madeSince = [&](std::size_t from) {
        std::vector<std::string> shaders;
        const auto lines = device.calls("graphicsPipeline");
        for (std::size_t i = from; i < lines.size(); ++i) {
            const std::size_t vs = lines[i].find("vs="), end = lines[i].find(" layout=");
            shaders.push_back(lines[i].substr(vs, end - vs));
        }
        return shaders;
    };
    std::size_t before = device.calls("graphicsPipeline").size();
    const std::vector<float> weights = {0.5f, 0.0f}; // material 2 has none
    set.addBakedLightSet(device, scene.drawStates, weights);
    ASSERT_EQ(set.rtCourseSet.size(), 3u);
    // No shader stencil on the lit shaders: two passes of one pipeline.
    EXPECT_EQ(set.objectSet[0].count, 1u);
    EXPECT_EQ(set.rtCourseSet[0].count, 2u);
    EXPECT_EQ(set.rtCourseSet[0].passes[0].pipeline, set.rtCourseSet[0].passes[1].pipeline);
    EXPECT_EQ(set.rtCourseSet[1].count, 0u);
    EXPECT_EQ(set.rtCourseSet[2].count, 0u);
    EXPECT_EQ(madeSince(before), (std::vector<std::string>{"vs=scene-lit-vs ps=scene-lit-ps"}));

    before = device.calls("graphicsPipeline").size();
    set.addObjectSets(device, scene.drawStates, false);
    EXPECT_TRUE(set.rtLitReflectionSet.empty());
    set.addObjectSets(device, scene.drawStates, true); // the lit set stays, the reflection variant is added
    ASSERT_EQ(set.rtLitSet.size(), 3u);
    ASSERT_EQ(set.rtLitReflectionSet.size(), 3u);
    EXPECT_EQ(set.rtLitSet[1].count, 1u);
    std::vector<std::string> expected(2, "vs=scene-obj-vs ps=scene-obj-ps");
    expected.insert(expected.end(), 2, "vs=scene-obj-vs ps=scene-obj-rt-ps");
    EXPECT_EQ(madeSince(before), expected);

    before = device.calls("graphicsPipeline").size();
    set.addRayTracedSet(device, scene.drawStates, true);
    set.addRayTracedSet(device, scene.drawStates, false); // once only
    EXPECT_EQ(madeSince(before), (std::vector<std::string>(2, "vs=scene-rt-vs ps=scene-rt-hits-ps")));
    EXPECT_EQ(set.pipelines.size(), base + 7);
    // Equal states share within a set; every set keeps its own.
    EXPECT_EQ(set.reflectionSet[1].passes[0].pipeline, set.reflectionSet[2].passes[0].pipeline);
    EXPECT_NE(set.reflectionSet[1].passes[0].pipeline, set.rtLitSet[1].passes[0].pipeline);

    // The baked-light and object shaders write the scene light as a fourth
    // target; only the baked light reads the course light's second stream.
    ScenePipelineKey lit;
    lit.bakedLight = 1;
    const rhi::GraphicsPipelineDesc d = sceneShaderDesc(lit);
    EXPECT_EQ(d.colourFormats[3], rhi::Format::RGBA16F);
    ASSERT_EQ(d.attributeCount, 7u);
    EXPECT_EQ(d.attributes[5].slot, 1u);
    EXPECT_EQ(d.attributes[6].offset, 12u);
    ScenePipelineKey object;
    object.objectKind = 1;
    EXPECT_EQ(sceneShaderDesc(object).attributeCount, 5u);
    EXPECT_EQ(sceneShaderDesc(object).colourFormats[3], rhi::Format::RGBA16F);
    EXPECT_EQ(passPipelineDesc(blended, 0, lit, false, false).blend[3].enable, 1u);
}

TEST(DrawStates, CharacterDrawModesAndShadowAtBuild) {
    // Each fixed character draw mode and the character's shadow state go
    // through the pipeline code; mode 5's (Cd - 0) * fixed + 0 is the one
    // blend the pass pipelines cannot express.
    test::RecordingDevice device;
    for (std::uint32_t mode = 0; mode < 6; ++mode) {
        const DrawState s = characterPartDrawState(assets::characterModeDrawState(mode), 0, false, true);
        const DrawPasses passes = drawPasses(s, false);
        bool refused = false;
        try {
            for (std::uint32_t p = 0; p < passes.count; ++p)
                passPipeline(device, s, passes.passes[p].mode, {}, false, passes.passes[p].markOnly != 0);
        } catch (const rhi::Error& e) {
            refused = true;
            EXPECT_NE(std::string(e.what()).find("not (Cs - X) * factor + Cd"), std::string::npos);
        }
        EXPECT_EQ(refused, mode == 5) << "mode " << mode;
    }
    EXPECT_NO_THROW(passPipeline(device, characterShadowState(), 0, {}, false, false));
}

// A 4 x 4 texture whose alpha is 255 in its left half and 0 in its right,
// over a quad of two triangles reaching u..u2 across.
Scene alphaFixture(float u0, float u1, std::uint8_t wrap) {
    Scene scene;
    SceneTexture t;
    SceneTextureLevel level;
    level.width = 4;
    level.height = 4;
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) level.texels.push_back(x < 2 ? 0xFF808080u : 0x00808080u);
    t.levels.push_back(level);
    scene.pictures.push_back(t);
    SceneMesh mesh;
    for (const float u : {u0, u1, u1, u0}) {
        SceneVertex v;
        v.colour = {1, 1, 1, 1};
        v.uv = {u, u == u0 ? 0.0f : 1.0f};
        mesh.vertices.push_back(v);
    }
    mesh.indices = {0, 1, 2, 0, 2, 3};
    scene.meshes.push_back(mesh);
    DrawState s = opaqueWriter();
    s.texture = 0;
    s.textureAlpha = 1;
    s.decal = 1;
    s.wrapU = wrap;
    s.wrapV = 1;
    scene.drawStates.push_back(s);
    return scene;
}

TEST(DrawStates, PartAlphaRange) {
    // Clamped to the left column, the 1.5-texel widening reaches column 1:
    // opaque. Reaching column 1 itself, it reaches column 2: mixed. Repeat
    // whose widened span leaves the texture reads the whole level.
    struct Case {
        float u1;
        std::uint8_t wrap;
        float min;
    };
    for (const Case c : {Case{0.1f, 1, 1.0f}, Case{0.3f, 1, 0.0f}, Case{0.1f, 0, 0.0f}, Case{0.1f, 3, 0.0f}}) {
        const Scene fixture = alphaFixture(0.0f, c.u1, c.wrap);
        const AlphaRange r = partAlphaRange(fixture, 0, 0, 6, 0, false);
        EXPECT_EQ(r.min, c.min) << "u to " << c.u1 << " wrap " << int(c.wrap);
        EXPECT_EQ(r.max, 1.0f);
    }
    // A region clamp to columns 0 and 1 of coordinates reaching column 3.
    Scene scene = alphaFixture(0.0f, 0.9f, 2);
    scene.drawStates[0].regionMinU = 0;
    scene.drawStates[0].regionMaxU = 0;
    EXPECT_EQ(partAlphaRange(scene, 0, 0, 6, 0, false).min, 1.0f);
    // The whole-texture byte reads everything.
    EXPECT_EQ(partAlphaRange(scene, 0, 0, 6, 0, true).min, 0.0f);
    // Without the texture's alpha: the vertex range.
    scene.drawStates[0].textureAlpha = 0;
    AlphaRange r = partAlphaRange(scene, 0, 0, 6, 0, false);
    EXPECT_EQ(r.min, 1.0f);
    EXPECT_EQ(r.max, 1.0f);
    // Out of the mesh, a missing material, a level of the wrong size: unknown.
    EXPECT_EQ(partAlphaRange(scene, 0, 3, 6, 0, false).min, 0.0f);
    EXPECT_EQ(partAlphaRange(scene, 1, 0, 6, 0, false).min, 0.0f);
    EXPECT_EQ(partAlphaRange(scene, 0, 0, 6, 7, false).max, 1.0f);
    scene.drawStates[0].textureAlpha = 1;
    scene.pictures[0].levels[0].texels.pop_back();
    r = partAlphaRange(scene, 0, 0, 6, 0, false);
    EXPECT_EQ(r.min, 0.0f);
    EXPECT_EQ(r.max, 1.0f);
}

TEST(DrawStates, PartAlphaRangeOfACutTexture) {
    // A 4 x 4 texture cut from an 8 x 8 one at x 4: coordinates of the whole
    // picture's right half land in the cut.
    Scene scene = alphaFixture(0.5f, 1.0f, 1);
    SceneTexture& t = scene.pictures[0];
    t.cropX = 4;
    t.wholeWidth = 8;
    t.wholeHeight = 4;
    for (auto& texel : t.levels[0].texels) texel |= 0xFF000000u;
    const AlphaRange r = partAlphaRange(scene, 0, 0, 6, 0, false);
    EXPECT_EQ(r.min, 1.0f);
    EXPECT_EQ(r.max, 1.0f);
}

// Triangles of a part lying in one plane: an overlap needs more than an
// edge or a corner in common.
TEST(DrawStates, CoplanarOverlap) {
    using T = std::array<std::array<float, 3>, 3>;
    const T base{{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}};
    struct Case {
        const char* name;
        T other;
        bool overlap;
    };
    const Case cases[] = {
        {"an edge in common", {{{4, 0, 0}, {0, 4, 0}, {4, 4, 0}}}, false},
        {"a corner in common", {{{4, 0, 0}, {8, 0, 0}, {4, 4, 0}}}, false},
        {"inside it", {{{1, 1, 0}, {2, 1, 0}, {1, 2, 0}}}, true},
        {"reversed and crossing", {{{3, 3, 0}, {1, 1, 0}, {3, 0.5f, 0}}}, true},
        {"within the tolerance of the plane", {{{1, 1, 0.0001f}, {2, 1, 0}, {1, 2, 0}}}, true},
        {"a parallel plane", {{{1, 1, 0.01f}, {2, 1, 0.01f}, {1, 2, 0.01f}}}, false},
        {"crossing the plane", {{{1, 1, -1}, {1, 1, 1}, {2, 2, 0}}}, false},
        {"apart in the plane", {{{5, 5, 0}, {6, 5, 0}, {5, 6, 0}}}, false},
        {"in a wall, dropping x", {{{0, 1, 1}, {0, 2, 1}, {0, 1, 2}}}, false},
    };
    for (const Case& c : cases) {
        SceneMesh mesh;
        for (const T* t : {&base, &c.other})
            for (const auto& p : *t) {
                SceneVertex v;
                v.position = p;
                mesh.indices.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
                mesh.vertices.push_back(v);
            }
        EXPECT_EQ(hasCoplanarOverlap(mesh, 0, 6), c.overlap) << c.name;
        EXPECT_FALSE(hasCoplanarOverlap(mesh, 3, 3)) << c.name;
    }
    // Refused parts count as overlapping: out of the indices, a missing or
    // unbounded vertex, more than 8192 triangles; a flat triangle is left out.
    SceneMesh mesh;
    for (const auto& p : base) {
        SceneVertex v;
        v.position = p;
        mesh.vertices.push_back(v);
    }
    mesh.indices = {0, 1, 2, 0, 1, 1, 0, 1, 3};
    EXPECT_FALSE(hasCoplanarOverlap(mesh, 0, 6));
    EXPECT_TRUE(hasCoplanarOverlap(mesh, 0, 9));
    EXPECT_TRUE(hasCoplanarOverlap(mesh, 3, 9));
    mesh.vertices[2].position[1] = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(hasCoplanarOverlap(mesh, 0, 3));
    SceneMesh large;
    for (std::uint32_t k = 0; k < 9000; ++k) {
        for (int corner = 0; corner < 3; ++corner) {
            SceneVertex v;
            v.position = {static_cast<float>(k * 10 + (corner == 1 ? 1 : 0)), static_cast<float>(corner == 2 ? 1 : 0),
                          0.0f};
            large.indices.push_back(static_cast<std::uint32_t>(large.vertices.size()));
            large.vertices.push_back(v);
        }
    }
    EXPECT_FALSE(hasCoplanarOverlap(large, 0, 3 * 8192));
    EXPECT_TRUE(hasCoplanarOverlap(large, 0, 3 * 9000));
}

// A course part whose alpha straddles 1.0 is drawn opaque and then has the
// marks of its pixels below 1.0 cleared at equal depth, unless two of its
// triangles overlap in one plane.
TEST(DrawStates, PrebuiltPartsSplitUnlessTheyOverlapInAPlane) {
    for (const bool overlap : {false, true}) {
        Scene scene = alphaFixture(0.0f, 0.9f, 1);
        // A unit quad in one plane: its two triangles meet only along an edge.
        const std::array<std::array<float, 3>, 4> corners{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
        for (std::size_t k = 0; k < corners.size(); ++k) scene.meshes[0].vertices[k].position = corners[k];
        if (overlap) {
            const std::vector<std::uint32_t> again = {0, 1, 2};
            scene.meshes[0].indices.insert(scene.meshes[0].indices.end(), again.begin(), again.end());
        }
        const auto count = static_cast<std::uint32_t>(scene.meshes[0].indices.size());
        scene.blockPasses.push_back({CoursePass{0, {PassDraw{0, count, 0}}}, CoursePass{}});
        test::RecordingDevice device;
        const ScenePipelines set = makeScenePipelines(device, scene);
        const auto found = set.worldPrebuiltDraws.find(0);
        if (overlap) {
            // Without the split the part draws with its material's own
            // passes (flags 4 and 8), so it has no draw of its own.
            EXPECT_EQ(found, set.worldPrebuiltDraws.end());
            ASSERT_EQ(set.worldSet.size(), 1u);
            const MaterialPasses& own = set.worldSet[0];
            ASSERT_EQ(own.count, 2u);
            EXPECT_EQ(own.passes[0].shaderTest, 4u);
            EXPECT_EQ(own.passes[1].shaderTest, 8u);
            EXPECT_EQ(own.passes[1].markOnly, 0);
            continue;
        }
        ASSERT_NE(found, set.worldPrebuiltDraws.end());
        const MaterialPasses& passes = found->second.passes;
        ASSERT_EQ(passes.count, 2u);
        // The split: drawn opaque with its marks, then a second pass that
        // keeps only the marks.
        EXPECT_EQ(passes.passes[0].shaderTest, 0u);
        EXPECT_EQ(passes.passes[0].markRef, 0x80);
        EXPECT_EQ(passes.passes[1].shaderTest, 8u);
        EXPECT_EQ(passes.passes[1].markOnly, 1);
    }
}

// Separate triangles with vertex alpha 1.0 where `opaque` says so and 0.5
// elsewhere, under an untextured alpha blend that writes alpha.
Scene runFixture(const std::string& opaque) {
    Scene scene;
    SceneMesh mesh;
    for (std::size_t t = 0; t < opaque.size(); ++t)
        for (int corner = 0; corner < 3; ++corner) {
            SceneVertex v;
            v.position = {static_cast<float>(t), static_cast<float>(corner == 1), static_cast<float>(corner == 2)};
            v.colour = {1, 1, 1, opaque[t] == '#' ? 1.0f : 0.5f};
            mesh.indices.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
            mesh.vertices.push_back(v);
        }
    scene.meshes.push_back(mesh);
    DrawState s = opaqueWriter();
    s.blend = 1;
    s.blendB = 1;
    s.blendD = 1;
    scene.drawStates.push_back(s);
    return scene;
}

TEST(DrawStates, OpaqueRunsOfACarPart) {
    // '#' an opaque triangle, '.' one that is not.
    struct Case {
        const char* triangles;
        std::uint32_t first, count;
        std::vector<TriangleRun> runs;
    };
    const std::string t30(30, '.');
    const std::string seven = t30.substr(0, 10) + std::string(7, '#') + t30.substr(0, 13);
    const std::string eight = t30.substr(0, 10) + std::string(8, '#') + t30.substr(0, 12);
    const Case cases[] = {
        {seven.c_str(), 0, 90, {}},
        {eight.c_str(), 0, 90, {{0, 30, 0}, {30, 24, 1}, {54, 36, 0}}},
        // A short opaque run joins its neighbours, which then merge.
        {"##########.###......", 0, 60, {{0, 30, 1}, {30, 30, 0}}},
        {"########", 0, 24, {{0, 24, 1}}},
        // A part starting later in the mesh keeps its own indices.
        {".########.", 3, 27, {{3, 24, 1}, {27, 3, 0}}},
        {"########", 0, 0, {}},
        {"########", 0, 23, {}},
        // Indices past the mesh's: the last triangle's alpha is not known,
        // which leaves an opaque run of seven.
        {"########", 3, 24, {}},
    };
    for (const Case& c : cases) {
        const Scene scene = runFixture(c.triangles);
        const auto runs = opaqueRuns(scene, 0, PassDraw{c.first, c.count, 0});
        EXPECT_EQ(runs, c.runs) << c.triangles << " from " << c.first << " count " << c.count;
    }
}

TEST(DrawStates, SingleAlphaPass) {
    const DrawState writer = opaqueWriter();
    DrawState blended = writer;
    blended.blend = blended.blendB = blended.blendD = 1;
    DrawState additive = writer;
    additive.blend = 1;
    additive.blendB = 2;
    additive.blendD = 1;
    DrawState noAlpha = writer;
    noAlpha.alphaWrite = 0;
    DrawState undrawn = writer;
    undrawn.tableColour = 1;
    DrawState tested = writer; // GreaterEqual 64: alpha 1.0 always passes
    tested.alphaTest = 1;
    tested.alphaFunction = 5;
    tested.alphaReference = 64;
    tested.alphaFail = 1;
    DrawState failing = tested; // GreaterEqual 200: alpha 1.0 always fails
    failing.alphaReference = 200;
    DrawState never = tested;
    never.alphaFunction = 0;
    never.alphaFail = 0;
    struct Case {
        const char* name;
        DrawState s;
        bool stencilRef;
        int index; // -1: none
        std::uint8_t mode, markRef;
    };
    const Case cases[] = {
        {"an opaque writer", writer, false, 0, 0, 0x80},
        {"its mark from the shader", writer, true, 0, 0, 0x80},
        {"the exact alpha blend", blended, false, 0, 0, 0x80},
        {"an additive blend", additive, false, -1, 0, 0},
        {"no alpha written", noAlpha, false, -1, 0, 0},
        {"a material not drawn", undrawn, false, -1, 0, 0},
        {"an alpha test it passes", tested, false, 0, 1, 0x80},
        {"an alpha test it fails: the fail pass", failing, false, 2, 2, 0x80},
        {"an alpha test that never passes", never, false, -1, 0, 0},
    };
    for (const Case& c : cases) {
        const auto single = singleAlphaPass(c.s, c.stencilRef);
        ASSERT_EQ(single.has_value(), c.index >= 0) << c.name;
        if (!single) continue;
        EXPECT_EQ(single->index, static_cast<std::uint32_t>(c.index)) << c.name;
        EXPECT_EQ(single->pass.mode, c.mode) << c.name;
        EXPECT_EQ(single->pass.markRef, c.markRef) << c.name;
        EXPECT_EQ(single->pass.markOnly, 0) << c.name;
        EXPECT_EQ(single->pass.stencilFromShader, 0) << c.name;
    }
}

// The cars' body parts get their split only with the device's car-split
// option: one entry per (mesh, first index), glass left out, parts without
// an opaque run of eight triangles left out.
TEST(DrawStates, ObjectPrebuiltDrawsWithTheCarSplit) {
    Scene scene = runFixture(std::string(8, '#') + "..." + std::string(8, '#') + std::string(8, '.'));
    CarSet car;
    CarDraw body;
    body.pass.mesh = 0;
    body.pass.draws = {PassDraw{0, 33, 0}, PassDraw{57, 24, 0}};
    CarDraw glass;
    glass.flag = 1;
    glass.pass.mesh = 0;
    glass.pass.draws = {PassDraw{33, 24, 0}};
    car.levels[0] = {body, glass};
    car.levels[1] = {body};
    scene.carSets = {car, car};
    for (const bool split : {false, true}) {
        test::RecordingDevice device;
        device.featureSet.carSplit = split;
        const ScenePipelines set = makeScenePipelines(device, scene);
        if (!split) {
            EXPECT_TRUE(set.objectPrebuiltDraws.empty());
            continue;
        }
        ASSERT_EQ(set.objectPrebuiltDraws.size(), 1u);
        const auto found = set.objectPrebuiltDraws.find(0);
        ASSERT_NE(found, set.objectPrebuiltDraws.end());
        const ObjectPrebuiltDraw& entry = found->second;
        EXPECT_EQ(entry.indexCount, 33u);
        EXPECT_EQ(entry.material, 0u);
        EXPECT_EQ(entry.singlePass, 0u);
        EXPECT_EQ(entry.runs, (std::vector<TriangleRun>{{0, 24, 1}, {24, 9, 0}}));
        EXPECT_EQ(entry.opaque.shaderTest, 0u);
        EXPECT_EQ(entry.opaque.markRef, 0x80);
        EXPECT_EQ(entry.opaque.blendConstant, scene.drawStates[0].blendFix);
        // The opaque pass draws without the blend, on the lean shader that
        // discards nothing.
        ScenePipelineKey key;
        key.noDiscard = 1;
        const auto made = device.calls("graphicsPipeline");
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.back(), "graphicsPipeline " + test::RecordingDevice::describe(
                                                         passPipelineDesc(scene.drawStates[0], 0, key, true, false)));
        EXPECT_EQ(passPipelineDesc(scene.drawStates[0], 0, key, true, false).blend[0].enable, 0u);
        for (std::uint32_t p = 0; p < set.objectSet[0].count; ++p)
            EXPECT_NE(set.objectSet[0].passes[p].pipeline, entry.opaque.pipeline);
    }
}

} // namespace
} // namespace varnel::render
