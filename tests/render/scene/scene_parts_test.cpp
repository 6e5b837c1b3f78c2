// Worked examples of the scene build's pieces, as tables.
#include "render/scene/animated_textures.hpp"
#include "render/scene/build_scene.hpp"
#include "render/scene/material_keys.hpp"
#include "render/scene/scene_stages.hpp"

#include "support/scene_builders.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace varnel::render {
namespace {

namespace sb = test::scene;
namespace gs = assets::gs;

// Two states share an id when every compared field is equal, and a new id is the table's size
// before the state is added. The ids depend on call order, so the steps must run in sequence on
// one build.
TEST(DrawStates, InterningGivesEqualStatesOneIdInOrderOfFirstUse) {
    SceneBuild build;
    DrawState a = plainDrawState(0);
    DrawState b = a;
    b.fog = 1;
    DrawState negativeZero = a;
    // Negative zero compares equal to zero but has another bit pattern, so a hash over raw bits
    // would part two equal states. It must come back as id 0, and the hash check below holds the
    // same rule.
    negativeZero.fixedLevel = -0.0f;
    DrawState anisotropic = a;
    anisotropic.anisotropic = 1;
    const struct {
        const DrawState* state;
        std::uint32_t id;
    } steps[] = {{&a, 0}, {&b, 1}, {&a, 0}, {&negativeZero, 0}, {&anisotropic, 2}, {&b, 1}};
    for (const auto& step : steps) EXPECT_EQ(build.internDrawState(*step.state), step.id);
    // Six calls leave three entries: a, b and the anisotropic state. The repeats and the negative
    // zero add nothing.
    EXPECT_EQ(build.scene.drawStates.size(), 3u);
    EXPECT_EQ(drawStateHash(negativeZero), drawStateHash(a)) << "-0.0 and +0.0 are one fixed level";
}

// The four selectors fill (A - B) * C + D. For A, B and D, 0 is Cs, 1 is Cd and 2 is zero; for C,
// 0 is As, 1 is Ad and 2 is the fixed level. Of all the combinations only a few map to a kind: 0
// replaces, 1 is source over, 2 adds, and the rest are refused.
TEST(DrawStates, TheBlendRule) {
    const struct {
        bool on;
        std::uint8_t a, b, c, d;
        int kind; // -1: refused
    } cases[] = {
        {false, 0, 1, 1, 1, 0}, // off: replace whatever the selectors say
        {true, 2, 2, 1, 0, 0},  // (0 - 0) * Ad + Cs
        {true, 0, 2, 0, 1, 2},  // (Cs - 0) * As + Cd
        {true, 0, 1, 0, 1, 1},  // (Cs - Cd) * As + Cd
        {true, 0, 0, 0, 0, 1},  // (Cs - Cs) * As + Cs: source over, not replace
        {true, 0, 1, 1, 1, -1}, // (Cs - Cd) * Ad + Cd
        {true, 1, 0, 2, 0, -1},
    };
    for (const auto& c : cases) {
        gs::DrawState s = sb::blendedState(c.a, c.b, c.c, c.d);
        // Set after the helper has filled in the selectors, so the first case keeps a refused
        // combination, 0 1 1 1, and still gives kind 0 because blending is off.
        s.blended = c.on;
        const auto kind = blendKindOf(s);
        // A refusal is folded into -1, which keeps one expected column for both outcomes. The
        // value is read only when the result is ok.
        EXPECT_EQ(kind.ok ? static_cast<int>(kind.value) : -1, c.kind) << int(c.a) << int(c.b) << int(c.c) << int(c.d);
    }
    EXPECT_EQ(blendEquationText(0, 1, 1, 1), "(Cs - Cd) * Ad + Cd");
    // Selector 7 is written as 0, just as 2 would be, so the text can be made for values past the
    // named ones.
    EXPECT_EQ(blendEquationText(1, 0, 2, 7), "(Cd - Cs) * fixed + 0");
    // Pass kinds 3 to 7 never look at the block's blend.
    for (std::uint8_t kind : {3, 4, 5, 6, 7})
        EXPECT_TRUE(blockDrawState(sb::blendedState(0, 1, 1, 1), {}, kind).ok) << int(kind);
}

// Two ranges become one draw when they have the same interned state and the second starts at the
// index where the first ends. Each case breaks at most one of these conditions.
TEST(DrawStates, TheMergeRuleJoinsOnlyNeighbouringEqualDraws) {
    const gs::DrawState plain = sb::untexturedState();
    const gs::DrawState fogged = [] {
        gs::DrawState s;
        s.fogged = true;
        return s;
    }();
    const struct {
        std::vector<std::pair<gs::DrawState, std::uint8_t>> ranges;
        bool gap; // the second range starts past the first's end
        std::size_t draws;
    } cases[] = {
        {{{plain, 0}, {plain, 0}}, false, 1},
        {{{plain, 0}, {plain, 0}}, true, 2},
        {{{plain, 0}, {fogged, 0}}, false, 2},
        {{{plain, 10}, {plain, 11}}, false, 2}, // the table colour types differ
    };
    for (const auto& c : cases) {
        SceneBuild build;
        assets::ModelPart part = sb::trianglePart(c.ranges);
        // Moving the second start by a single index is enough to break the join, though both
        // states stay equal.
        if (c.gap) part.draws[1].firstIndex += 1;
        // blockPass takes one texture entry per draw of the part, in the same order; kNone marks a
        // range without a texture.
        const std::vector<std::uint32_t> textures(part.draws.size(), kNone);
        const auto pass = blockPass(build, 0, part, textures, 0);
        ASSERT_TRUE(pass.ok);
        EXPECT_EQ(pass.value.draws.size(), c.draws);
    }
    std::vector<PassDraw> draws;
    addMergedDraw(draws, {0, 3, 1});
    // The glass draw continues at index 3 with the same state 1, so its mark is the only thing
    // that can keep it apart from its neighbours. It is pushed directly, since this test is about
    // what the next merged draw does with it.
    PassDraw glass{3, 3, 1};
    glass.windowGlass = 1;
    draws.push_back(glass);
    // Starts at 6, exactly where the glass draw ends (3 + 3). Comparing only the state and the
    // indices would join it to the glass and leave two draws.
    addMergedDraw(draws, {6, 3, 1});
    EXPECT_EQ(draws.size(), 3u) << "a window glass draw between them keeps them apart";
}

// The part has one range of block type 6 and one of type 2, so a single part shows both a type
// that gets an environment draw and one that doesn't.
TEST(DrawStates, EnvironmentPassesByKindAndConstant) {
    SceneBuild build;
    const assets::ModelPart part = sb::trianglePart({{sb::untexturedState(), 6}, {sb::untexturedState(), 2}});
    // With 0 as the last argument the pass is empty even for the type 6 range, which does get a
    // draw from environmentPassFull below.
    EXPECT_TRUE(environmentPass(build, 0, part, 6, 0).value.draws.empty());
    const auto full = environmentPassFull(build, 0, part, 6);
    ASSERT_EQ(full.value.draws.size(), 1u) << "block type 2 has no environment draw";
    // A draw carries only the id of its state, which has meaning only in the table of the build
    // that interned it.
    const DrawState& s = build.scene.drawStates[full.value.draws[0].drawState];
    // Blending is on with selectors 0 2 2 1 and a fixed level of 128: (Cs - 0) * fixed + Cd. The
    // reflection is added to what is already drawn, scaled by the constant and not by the source
    // alpha.
    EXPECT_EQ((std::array<int, 6>{s.blend, s.blendA, s.blendB, s.blendC, s.blendD, s.blendFix}),
              (std::array<int, 6>{1, 0, 2, 2, 1, 128}));
    EXPECT_EQ(s.environmentLowType, 1);
    // Both ranges are given kNone, which would suggest an untextured state; kind 3 must override
    // that.
    const auto textured = blockPass(build, 0, part, std::vector<std::uint32_t>{kNone, kNone}, 3);
    EXPECT_EQ(build.scene.drawStates[textured.value.draws[0].drawState].untextured, 0) << "kind 3 is never untextured";
}

// The bits are compared because a float comparison takes -0.0 for 0.0. A rotation that negates the
// sine of angle zero would give -0.0 and pass an ordinary check. The position lands in the fourth
// row, so the matrix is laid out for row vectors.
TEST(SceneProps, TheAngleZeroTransformBitForBit) {
    const PropPlacement p = propPlacement({12, 0.0f, 1.0f, 2.0f, 3.0f});
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(p.transform[r][c]), std::bit_cast<std::uint32_t>(expected[r][c]))
                << r << ", " << c;
    EXPECT_EQ(p.kind, 12u);
}

// Each cut is an origin and a size, not a first and last texel. With three levels, 64 to 128 is
// widened by the margin of 6 to 58 to 134, the origin drops to 56, a multiple of 4, and the 78
// texels needed from there become 128, the next power of two.
TEST(TextureCrop, WorkedPlans) {
    const struct {
        double lo, hi;
        bool repeat;
        std::uint32_t size, levels;
        AxisCut cut;
    } cases[] = {
        {64, 128, false, 256, 1, {62, 128}},
        {64, 128, false, 256, 3, {56, 128}},
        {0, 256, false, 256, 1, {0, 256}},
        {0.5, 10, true, 256, 1, {0, 256}}, // the margin leaves the texture on a repeating axis
        {2, 10, true, 256, 1, {0, 16}},
        {20, 10, false, 256, 1, {0, 256}},
        {0, 2, false, 2, 3, {0, 2}}, // smaller than one block of the last level
    };
    // A multiple of 4 matters at three levels because the origin is halved twice: 56 becomes 28
    // and then 14, without a fraction. The case with lo above hi has no usable range and keeps the
    // whole axis.
    for (const auto& c : cases)
        EXPECT_EQ(cropAxis(c.lo, c.hi, c.repeat, c.size, c.levels), c.cut) << c.lo << " " << c.levels;
    EXPECT_EQ(cropMargin(3), 6.0);
}

// Runs the cut from mesh coordinates to finished texels. The scene's draws give the sampled
// rectangle, the indexed pictures give the texels, and the scene's picture is replaced in place
// under the same index.
TEST(TextureCrop, ACutCourseTextureKeepsItsOriginAndWholeSize) {
    Scene scene;
    // Holds only the size of each level, with no texels. These sizes must agree with the indexed
    // pictures made in the same loop, 256 x 128 down to 64 x 32.
    SceneTexture sizes;
    std::vector<assets::Picture> levels;
    for (std::uint32_t i = 0; i < 3; ++i) {
        levels.push_back(sb::indexedPicture(256 >> i, 128 >> i));
        sizes.levels.push_back({256u >> i, 128u >> i, {}, {}, {}});
    }
    scene.pictures.push_back(sizes);
    scene.meshes.push_back({});
    // Vertices come out as (0.25, 0), (0.25, 1), (0.5, 0), (0.5, 1), v running fastest. On a
    // texture 256 wide this is u 64 to 128, and v covers the full height.
    for (float u : {0.25f, 0.5f})
        for (float v : {0.0f, 1.0f}) {
            SceneVertex vertex;
            vertex.uv = {u, v};
            scene.meshes[0].vertices.push_back(vertex);
        }
    // Two triangles over the four corners; both share the edge from vertex 1 to vertex 2, so all
    // four coordinates are reached through the indices.
    scene.meshes[0].indices = {0, 1, 2, 1, 3, 2};
    DrawState state = plainDrawState(0);
    state.texture = 0;
    state.wrapU = state.wrapV = 1;
    scene.drawStates.push_back(state);
    // The draw ties the six indices to state 0, and that state names texture 0. Without this link
    // nothing would show which part of the picture is sampled.
    scene.propParts.push_back({0, {PassDraw{0, 6, 0}}});
    // The entry points at the local vector, so the levels must outlive the call.
    const IndexedTexture list[] = {{0, &levels}};
    const auto report = sceneTextures(scene, list, false);
    ASSERT_TRUE(report.ok) << report.error;
    const SceneTexture& t = scene.pictures[0];
    ASSERT_EQ(t.levels.size(), 3u);
    // u 64 to 128 with a block of 4: 56, 128 wide; v whole.
    EXPECT_EQ((std::array<std::uint32_t, 4>{t.cropX, t.cropY, t.wholeWidth, t.wholeHeight}),
              (std::array<std::uint32_t, 4>{56, 0, 256, 128}));
    // The u cut is 128 wide and v keeps its 128 rows, so the first level becomes square; each
    // further level is half of that.
    EXPECT_EQ((std::array<std::uint32_t, 6>{t.levels[0].width, t.levels[0].height, t.levels[1].width,
                                            t.levels[1].height, t.levels[2].width, t.levels[2].height}),
              (std::array<std::uint32_t, 6>{128, 128, 64, 64, 32, 32}));
    // The texels were absent before the call, so this also shows that the last level was filled at
    // its cut size, 1024 words.
    EXPECT_EQ(t.levels[2].texels.size(), 32u * 32u);
    EXPECT_EQ(report.value.texturesCut, 1u);
    // The bytes the levels would take without a cut: 32768 + 8192 + 2048 texels at four bytes
    // each, 172032 in all.
    const std::uint64_t whole = (256 * 128 + 128 * 64 + 64 * 32) * 4;
    EXPECT_EQ(report.value.courseWholeBytes, whole);
}

// Calls the copying step alone with a rectangle given by hand, so the 64 columns asked for stay 64
// and no margin or rounding is added.
TEST(TextureCrop, TheRectangle64By128Of256By128WithThreeLevels) {
    SceneTexture texture;
    for (std::uint32_t i = 0; i < 3; ++i) {
        SceneTextureLevel level{256u >> i, 128u >> i, {}, {}, {}};
        level.texels.resize(std::size_t{level.width} * level.height);
        // Each texel holds its own index in its level, so a value found in the result tells
        // exactly which row and column it was copied from.
        for (std::size_t k = 0; k < level.texels.size(); ++k) level.texels[k] = static_cast<std::uint32_t>(k);
        texture.levels.push_back(level);
    }
    const SceneTexture cut = cropTextureLevels(texture, {64, 0, 64, 128, true, 0});
    ASSERT_EQ(cut.levels.size(), 3u);
    const std::uint32_t sizes[3][2] = {{64, 128}, {32, 64}, {16, 32}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cut.levels[i].width, sizes[i][0]);
        EXPECT_EQ(cut.levels[i].height, sizes[i][1]);
    }
    EXPECT_EQ(cut.levels[1].texels[0], 32u) << "row 0 of level 1 from column 64 >> 1";
    // The cut level is 32 wide, so its index 32 is the start of row 1. The source row begins at
    // 128, not at 256 or 32, which a mix-up of level widths would give.
    EXPECT_EQ(cut.levels[1].texels[32], 128u + 32u) << "row 1 from the old level's own width";
    // The origin and the whole size are kept in texels of the first level, so coordinates made for
    // the uncut picture can still be mapped to the cut one.
    EXPECT_EQ((std::array<std::uint32_t, 4>{cut.cropX, cut.cropY, cut.wholeWidth, cut.wholeHeight}),
              (std::array<std::uint32_t, 4>{64, 0, 256, 128}));
}

// Sizes are printed in units of 1048576 bytes with one decimal. With no reason counted, the text
// still ends in the bare words "kept whole:".
TEST(TextureCrop, DescribeWithAndWithoutReasons) {
    TextureCropReport report;
    report.texturesCut = 2;
    report.courseBytes = 1048576;
    report.courseWholeBytes = 4 * 1048576;
    EXPECT_EQ(report.describe(),
              "textures cut to what their draws sample: 2; course 1.0 MB of 4.0 whole, others 0.0 MB of 0.0; kept "
              "whole:");
    // The index into keptWhole picks the wording of the reason, and the bytes sit under the same
    // index in the second array.
    report.keptWhole[2] = 1;
    report.keptWholeBytes[2] = 524288;
    // Only the count is set here, so the reason appears with 0.0 MB: the count decides whether a
    // reason is listed, not the bytes.
    report.keptWhole[6] = 3;
    report.animatedVariants = 4;
    report.animatedVariantBytes = 1048576 / 2;
    EXPECT_EQ(report.describe(),
              "textures cut to what their draws sample: 2; course 1.0 MB of 4.0 whole, others 0.0 MB of 0.0; kept "
              "whole: 1 (0.5 MB) coordinates shifted at run time; 3 (0.0 MB) the rectangle is the whole; animated "
              "variants: 4 textures, 0.5 MB;");
}

// Widths and heights halve separately, round down and stop at 1: 10 x 3, 5 x 1, 2 x 1, 1 x 1.
TEST(Pictures, TextureFromLevelsHalvesEachLevel) {
    assets::MipTexture picture;
    picture.width = 10;
    picture.height = 3;
    // The sizes 30, 5, 2 and 1 are each level's width times height. Level sizes aren't stored in
    // the picture, so they have to be worked out from the first.
    picture.levels = {std::vector<std::uint32_t>(30, 1), std::vector<std::uint32_t>(5, 2),
                      std::vector<std::uint32_t>(2, 3), std::vector<std::uint32_t>(1, 4)};
    const SceneTexture t = textureFromLevels(picture);
    const std::uint32_t sizes[4][2] = {{10, 3}, {5, 1}, {2, 1}, {1, 1}};
    ASSERT_EQ(t.levels.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((std::array<std::uint32_t, 2>{t.levels[i].width, t.levels[i].height}),
                  (std::array<std::uint32_t, 2>{sizes[i][0], sizes[i][1]}));
    EXPECT_TRUE(hasTranslucentTexel(t)) << "words below 0xFF000000 have alpha below 255";
}

// The result word holds the class, where it came from (1 for a signal or the road list, 2 for a
// label), a second number and a strength. A label's strength is its percentage over 100, so 80
// gives 0.8.
TEST(MaterialKeys, ClassifyTexture) {
    const std::string road = "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0";
    const struct {
        const char* name;
        MaterialSignal signal;
        MaterialLabel label;
        bool listed;
        MaterialClassWord word;
    } cases[] = {
        {"a strong signal wins", {5, 3, 0.7f}, {6, 80, true}, true, {5, 1, 3, 0.7f}},
        {"listed, paint at 60", {}, {1, 60, true}, true, {0, 1, 12, 0.85f}},
        {"listed, paint at 80", {}, {1, 80, true}, true, {1, 2, 0, 0.8f}},
        {"weak signal, label at 59", {7, 8, 0.5f}, {6, 59, true}, false, {7, 1, 8, 0.5f}},
        {"weak signal, label at 60", {7, 8, 0.5f}, {6, 60, true}, false, {6, 2, 0, 0.6f}},
        {"weak signal, class 14 label", {7, 8, 0.5f}, {14, 80, true}, false, {7, 1, 8, 0.5f}},
        {"no signal, no label", {}, {}, false, {}},
    };
    // The cases pin an order: a signal of 0.7 beats everything, and a weak one of 0.5 yields to a
    // label from 60 up unless its class is 14. On a listed texture a class 1 label at 60 isn't
    // enough, but one at 80 is.
    for (const auto& c : cases) EXPECT_EQ(classifyTexture(c.signal, c.label, c.listed), c.word) << c.name;
    EXPECT_TRUE(roadListed(0, road));
    EXPECT_FALSE(roadListed(255, road)) << "course 255 lists nothing";
    EXPECT_EQ(materialLabel(0, road).materialClass, 1);
    EXPECT_EQ(roadTextureKeys().size(), 25u);
    // Course 255: the course's textures by their signals alone, listed with 255 in their text.
    assets::CourseView view = sb::smallView();
    const auto built = buildScene(view, 0, false, nullptr, false);
    ASSERT_TRUE(built.ok) << built.error;
    const MaterialTable table = materialTextureKeys(built.value.scene, {}, view, 255);
    // The assertion protects the access to the first key that follows; an empty table would
    // otherwise be read out of bounds.
    ASSERT_EQ(table.unclassifiedCourseKeys.size(), 1u);
    EXPECT_EQ(table.unclassifiedCourseKeys[0], "course 255 key b0100.w1.f4.64x64.p0140.pf0.pl0.po0");
    EXPECT_EQ(materialSignalLookup(table.classWords, built.value.scene, 100000).materialClass, 14);
}

// Strip ranges must be named once each and in rising order. The order 0, 2, 1 stops at the 2
// because 1 was due, 0, 0 stops at the repeat, and 0, 1 is found short only after the last batch.
TEST(CoursePasses, BatchOrders) {
    const struct {
        std::vector<std::uint32_t> order;
        std::string error;
    } cases[] = {
        {{0, 1, 2}, ""},
        {{0, 2, 1}, "the pass's batch order names strip range 2 out of turn (the pass has 3)"},
        {{0, 0}, "the pass's batch order names strip range 0 out of turn (the pass has 3)"},
        {{0, 1}, "the pass's batch order names 2 of its 3 strip ranges"},
    };
    for (const auto& c : cases) {
        gs::LiftedProgram program;
        for (int k = 0; k < 3; ++k) sb::addQuad(program, sb::untexturedState(), 8.0f * k, 0, 0, 1, 1);
        // The batches are replaced by the case's own order while the three strip ranges stay, so
        // the two lists can disagree.
        program.batches.clear();
        for (std::uint32_t i : c.order) program.batches.push_back({gs::BatchKind::strip, 0, i});
        SceneBuild build;
        const CourseTextureTable table;
        const auto pass = courseBlockPass(build, program, {&table, 0}, courseDrawState, redrawnDrawState, {});
        EXPECT_EQ(pass.ok ? "" : pass.error, c.error);
        // The quads lie 8 units apart, yet they still become one draw: joining looks at states and
        // index ranges, not at positions.
        if (pass.ok) {
            EXPECT_EQ(pass.value.draws.size(), 1u) << "three neighbouring equal ranges are one draw";
        }
    }
}

// Every anchor becomes a quad of four vertices and two triangles, hence 3 x 4 vertices and 3 x 6
// indices.
TEST(CoursePasses, ThreeAnchorsMakeTwelveVerticesAndEighteenIndices) {
    gs::BillboardBatch batch;
    batch.vertices.resize(3);
    batch.hasColourB = true;
    batch.vertices[1].rB = 0.25f;
    SceneMesh mesh;
    // Two vertices are already in the mesh so that a missing vertex offset would show.
    mesh.vertices.resize(2);
    // The returned value is where the new indices start; the mesh had vertices but no indices yet,
    // so it is 0.
    EXPECT_EQ(appendBillboardQuads(mesh, batch), 0u);
    EXPECT_EQ(mesh.vertices.size(), 14u);
    EXPECT_EQ(mesh.indices.size(), 18u);
    // The second quad begins at index 6 and at vertex 2 + 4 = 6. Vertex 6 therefore belongs to the
    // second anchor, the only one given a colour B red of 0.25.
    EXPECT_EQ(mesh.indices[6], 6u);
    EXPECT_EQ(mesh.vertices[6].colour[0], 0.25f) << "colour 1 falls back to colour B";
    EXPECT_EQ(mesh.vertices[6].extra[0], 0.25f);
}

// The phase is stored as an unsigned word but checked as a signed one, so 0xFFFF is reported as
// -1. 119 is the last value accepted.
TEST(CourseLamps, GlarePhasesAndStripIndices) {
    const CourseTextureTable table;
    for (const auto& [phase, error] : std::vector<std::pair<std::uint16_t, std::string>>{
             {119, ""},
             {120, "a glare's blink phase 120 is outside 0 to 119 (docs/behaviour/course-lamps.md 3.2)"},
             {0xFFFF, "a glare's blink phase -1 is outside 0 to 119 (docs/behaviour/course-lamps.md 3.2)"}}) {
        gs::LiftedProgram pass3;
        gs::SpriteBatch sprite;
        sprite.blinkPhase = phase;
        sprite.secondWord = 0xFFFF;
        pass3.sprites.push_back(sprite);
        pass3.batches.push_back({gs::BatchKind::sprite, 112, 0});
        // Build and lamps are new for each phase, so the first glare can only come from the case
        // being run.
        SceneBuild build;
        BlockLamps lamps;
        const auto done = blockGlares(build, pass3, {&table, 0}, lamps);
        EXPECT_EQ(done.ok ? "" : done.error, error);
        if (done.ok) {
            EXPECT_EQ(lamps.glares[0].blinkCycle, -1);
        }
    }
    gs::LiftedProgram pass3;
    pass3.vertices.resize(16);
    // The phase travels in the vertex alpha as a fraction of 128. 5 / 128 is exact in binary, so
    // multiplying back gives 5 without rounding.
    for (std::size_t v = 0; v < 16; ++v) pass3.vertices[v].a = 5.0f / 128;
    // The indices span vertices 10 to 14. The strip takes that whole span, five vertices including
    // the unused 11 and 13, and subtracts 10 from each index: 0, 4, 2.
    pass3.indices = {10, 14, 12};
    pass3.strips.push_back({0, 3, {}});
    pass3.batches.push_back({gs::BatchKind::strip, 96, 0});
    SceneBuild build;
    BlockLamps lamps;
    ASSERT_TRUE(blinkingStrips(build, pass3, {&table, 0}, lamps).ok);
    ASSERT_EQ(lamps.blinkingStrips.size(), 1u);
    EXPECT_EQ(lamps.blinkingStrips[0].vertices.size(), 5u);
    EXPECT_EQ(lamps.blinkingStrips[0].indices, (std::vector<std::uint32_t>{0, 4, 2}));
    // There is one phase per copied vertex, not one per strip or index.
    EXPECT_EQ(lamps.blinkingStrips[0].phases, std::vector<std::uint16_t>(5, 5));
}

// The outline is turned into two rings of four vertices, the second 21 units above the first. The
// caps take 2 x 2 triangles and the sides 4 x 2, so 12 triangles or 36 indices.
TEST(SceneCars, TheFourPointShadowPrism) {
    const SceneMesh prism =
        shadowPrism({{0, {{-1, 0, -2}, {1, 0, -2}, {1, 0, 2}, {-1, 0, 2}}}, {0, {{0, 0, 0}, {1, 1, 1}}}});
    EXPECT_EQ(prism.vertices.size(), 8u);
    EXPECT_EQ(prism.indices.size(), 36u) << "2 triangles a cap, 8 for the sides";
    EXPECT_EQ(prism.vertices[4].position[1], 21.0f);
    // Ordered by the pseudo-angle: dz >= 0 first (1 - t descending in x), then dz < 0.
    EXPECT_EQ(prism.vertices[0].position, (std::array<float, 3>{1, 0, 2}));
    // The third input point leads and the others follow round the outline. The order must go round
    // without crossing, since neighbouring vertices in a ring form the sides.
    EXPECT_EQ(prism.vertices[1].position, (std::array<float, 3>{-1, 0, 2}));
    EXPECT_EQ(prism.vertices[2].position, (std::array<float, 3>{-1, 0, -2}));
    EXPECT_EQ(prism.vertices[3].position, (std::array<float, 3>{1, 0, -2}));
}

// With both hinges present, argument 0 picks 0, any tested value above it picks 1, and a negative
// one gives the plain selector. With only the first hinge present, the argument no longer matters,
// even at -5. For kind 0, 0x102 is split into its bytes 2 and 1.
TEST(SceneCars, KindFiveSelectorsFollowTheHinges) {
    std::array<HingeSlot, 2> both{};
    both[0].present = both[1].present = 1;
    std::array<HingeSlot, 2> first{};
    first[0].present = 1;
    const struct {
        std::uint8_t kind;
        std::int32_t argument;
        const std::array<HingeSlot, 2>* hinges;
        DrawSelector selector;
    } cases[] = {
        {5, 0, &both, {3, 0, 0}},     {5, 1, &both, {3, 1, 0}},   {5, 7, &both, {3, 1, 0}},
        {5, -1, &both, {0, 0, 0}},    {5, -5, &first, {3, 0, 0}}, {5, 1, &first, {3, 0, 0}},
        {0, 0x102, &both, {1, 2, 1}}, {2, 3, &both, {2, 3, 0}},   {3, 9, &both, {0, 0, 3}},
    };
    for (const auto& c : cases) {
        assets::LodDraw record;
        record.kind = c.kind;
        // The record's field is unsigned, so -1 goes in as 0xFFFFFFFF. It must be read back as
        // signed for kind 5, or it would count as a large positive argument.
        record.instance = static_cast<std::uint32_t>(c.argument);
        EXPECT_EQ(drawSelector(record, *c.hinges), c.selector) << int(c.kind) << " " << c.argument;
    }
}

// The build's environment states show which kind was chosen for each level, as the draws
// themselves keep only a state id.
TEST(SceneCars, WheelEnvironmentKindsByLevel) {
    const auto built = buildScene(sb::carView(), 0, false, nullptr, false);
    ASSERT_TRUE(built.ok) << built.error;
    const Scene& s = built.value.scene;
    ASSERT_EQ(s.carSets.size(), 1u);
    for (std::uint32_t level = 0; level < 5; ++level) {
        for (const CarDraw& d : s.carSets[0].levels[level]) {
            // Draws without an environment pass have no first draw to look up, so they must be
            // skipped before the state is read.
            if (d.environment.draws.empty()) continue;
            const DrawState& e = s.drawStates[d.environment.draws[0].drawState];
            // Wheel parts are of block type 6: kind 4 at levels 1 and 2 reads the mark, kind 3 adds.
            const bool kind4 = e.alphaMarkTest == 2;
            // Tests both directions: levels 1 and 2 must read the mark, and levels 0, 3 and 4 must
            // not.
            EXPECT_EQ(kind4, level == 1 || level == 2) << level;
        }
    }
    EXPECT_EQ(s.carSets[0].lightTrails.size(), 1u);
    EXPECT_EQ(s.meshes[s.carSets[0].shadow.mesh].indices.size(), 36u);
}

// Only draws whose texels can change get a chain, so one texture ends up with two base states.
// Choosing then maps a base state and two slot numbers to the state to draw with.
TEST(AnimatedTextures, SplitDrawsAndChoose) {
    assets::CourseView view = sb::smallView();
    // Three quads across the top of the texture: the middle one reads the small patch.
    gs::LiftedProgram& pass0 = view.course.blocks[0].passes[0];
    pass0 = {};
    const assets::TextureKey key = sb::courseKey(0x100, 6, 6);
    // On 64 texels the middle quad samples columns 16 to 28.8 and rows 48 to 60.8, which holds the
    // patch at row 52. The others span columns 0 to 12.8 and 32 to 44.8 and miss it.
    for (int q = 0; q < 3; ++q)
        sb::addQuad(pass0, sb::texturedState(key), 8.0f * q, 0.25f * q, 0.75f, 0.25f * q + 0.2f, 0.95f);
    // Each quad has six indices, so these starts make the ranges neighbours. The split into three
    // draws must then come from the states, not from gaps.
    pass0.strips[1].firstIndex = 6, pass0.strips[2].firstIndex = 12;
    assets::PropsTextureVariants variants;
    variants.key = key;
    variants.key.paletteBlock = 0;
    variants.mipLevels = 1;
    // Slots count from 1 and 0 means no variant, so slot 3 is element 2. The two lists allow slots
    // up to 8 and up to 14.
    variants.variants[0].resize(8);
    variants.variants[1].resize(14);
    // Slot 3 writes index 2 at row 52, columns 24 to 27; slot 5 only far outside.
    variants.variants[0][2].push_back({0, 52 * 64 + 24, std::vector<std::uint8_t>(4, 2)});
    variants.variants[0][4].push_back({0, 0, std::vector<std::uint8_t>(4, 2)});
    view.animatedTextures.textures.push_back(std::move(variants));
    const auto built = buildScene(view, 0, false, nullptr, false);
    ASSERT_TRUE(built.ok) << built.error;
    const Scene& s = built.value.scene;
    const auto& draws = s.blockPasses[0][0].draws;
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ((std::array<std::uint32_t, 3>{draws[0].firstIndex, draws[1].firstIndex, draws[2].firstIndex}),
              (std::array<std::uint32_t, 3>{0, 6, 12}));
    ASSERT_EQ(s.animation.chains.size(), 1u);
    const AnimationChain& chain = s.animation.chains[0];
    EXPECT_EQ(draws[1].drawState, chain.drawState);
    EXPECT_FALSE(chain.big);
    // The outer quads still share one state but can't be joined, because the animated draw stands
    // between them.
    EXPECT_EQ(draws[0].drawState, draws[2].drawState);
    const std::uint32_t base = chain.drawState;
    EXPECT_EQ(s.animation.choose(base, 0, 0), base);
    EXPECT_EQ(s.animation.choose(base, 5, 0), base) << "slot 5 writes outside the sampled rectangle";
    // Slot 14 is the last valid one of the second list and has no writes, so the change comes from
    // slot 3 alone.
    const std::uint32_t third = s.animation.choose(base, 3, 14);
    EXPECT_NE(third, base);
    // The variant's picture is appended after the existing ones, which leaves earlier picture
    // indices valid.
    EXPECT_EQ(s.drawStates[third].texture, s.pictures.size() - 1);
    EXPECT_EQ(s.animation.choose(draws[0].drawState, 3, 0), draws[0].drawState) << "no chain's base";
    // Slot 5 touches nothing that is sampled and the second list is empty, so only slot 3 costs a
    // picture.
    EXPECT_EQ(built.value.crop.animatedVariants, 1u);
    // Slot 15 is one past the second list and must end the process instead of reading beyond it.
    EXPECT_DEATH((void)s.animation.choose(base, 0, 15), "outside the game's chains");
}

} // namespace
} // namespace varnel::render
