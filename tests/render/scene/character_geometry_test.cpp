// The character stage on the synthetic disc's character pack, and the draw
// states of the character's six fixed draw modes.
#include "render/scene/character_geometry.hpp"

#include "support/scene_characters.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace varnel::render {
namespace {

namespace sb = test::scene;

// The checks that guard a later dereference or index are ASSERTs, so a missing pack or geometry
// ends the test there; the per-part checks are EXPECTs, so one bad part does not hide the others.
TEST(CharacterGeometry, TheDiscCharacterPack) {
    const sb::DiscCharacter& disc = sb::discCharacter();
    ASSERT_NE(disc.pack, nullptr);
    SceneBuild build;
    build.scene.pictures.resize(2); // pictures of earlier stages
    ASSERT_TRUE(characterGeometry(build, *disc.data, disc.pack.get()).ok);
    const Scene& s = build.scene;
    ASSERT_NE(s.characterGeometry, nullptr);
    const SceneCharacterGeometry& g = *s.characterGeometry;
    EXPECT_TRUE(s.characterPresent);
    // The scene starts with two pictures, so this count holds only if the stage appends its
    // pictures and leaves the earlier ones in place.
    EXPECT_EQ(s.pictures.size(), 2 + disc.data->pictures.size());
    ASSERT_LT(g.mesh, s.meshes.size());
    const SceneMesh& mesh = s.meshes[g.mesh];
    // Slots part after part, the shadow last; every range inside the mesh.
    std::uint32_t slot = 0;
    // The bound is inclusive on purpose: the pass with i equal to kCharacterParts takes the
    // shadow, so body parts and shadow go through the same checks in one chain.
    for (std::uint32_t i = 0; i <= kCharacterParts; ++i) {
        const CharacterPartRanges& r = i < kCharacterParts ? g.parts[i] : g.shadow;
        const assets::SkinnedPart& part = i < kCharacterParts ? disc.pack->bodyParts[i] : disc.pack->shadowParts[0];
        // The expected start is the running sum of the earlier slot counts, which rules out gaps
        // and overlaps. With parts of 10 and 7 positions, the starts must be 0, 10 and then 17.
        EXPECT_EQ(r.firstSlot, slot) << i;
        EXPECT_EQ(r.slotCount, part.positions.size()) << i;
        slot += r.slotCount;
        // One operand is widened to 64 bits before the addition, so a sum that wraps in 32 bits
        // cannot pass as a small one.
        EXPECT_LE(std::uint64_t{r.firstIndex} + r.indexCount, mesh.indices.size()) << i;
        EXPECT_LE(std::uint64_t{r.reflectionFirstIndex} + r.reflectionIndexCount, mesh.indices.size()) << i;
        EXPECT_EQ(r.indexCount % 3, 0u) << i;
        for (std::uint32_t k = r.firstIndex; k < r.firstIndex + r.indexCount; ++k) {
            // A vertex carries its slot number as a float in offset[0], so the bounds are
            // converted to float too. The range is half open: a part may not reach into the first
            // slot of the next one.
            const float vertexSlot = mesh.vertices[mesh.indices[k]].offset[0];
            EXPECT_GE(vertexSlot, static_cast<float>(r.firstSlot)) << i;
            EXPECT_LT(vertexSlot, static_cast<float>(r.firstSlot + r.slotCount)) << i;
        }
    }
    EXPECT_EQ(g.slotCount, slot);
    // This covers the whole index buffer, including the reflection ranges, whose contents the loop
    // above does not look at.
    for (std::uint32_t i : mesh.indices) ASSERT_LT(i, mesh.vertices.size());
    // A GPU problem is not a failed build: the stage has already returned ok with its geometry,
    // and the text may be empty or name a part.
    EXPECT_TRUE(g.gpuProblem.empty() || g.gpuProblem.find("part ") != std::string::npos) << g.gpuProblem;
    std::printf("character: %u slots, %zu vertices, %zu indices, GPU problem \"%s\"\n", g.slotCount,
                mesh.vertices.size(), mesh.indices.size(), g.gpuProblem.c_str());
    for (std::uint32_t i = 0; i < kCharacterParts; ++i) {
        EXPECT_LT(s.characterParts[i].drawState, s.drawStates.size());
        // Both sides are booleans, so this demands a match in both directions: a present record
        // must have a draw state, and an absent one must have kNone. Record 0 goes with the
        // reflection, record 1 with the second draw.
        EXPECT_EQ(s.characterParts[i].reflectionDrawState == kNone, !disc.data->parts[i].records[0].present) << i;
        EXPECT_EQ(s.characterParts[i].secondDrawState == kNone, !disc.data->parts[i].records[1].present) << i;
    }
    const DrawState& shadow = s.drawStates.at(s.characterShadowDrawState);
    // With the selector names printed by the last test, these values read (Cs - Cd) * fixed + Cd
    // with a fix of 64. Comparing arrays shows all six values at once on a mismatch.
    EXPECT_EQ(
        (std::array<int, 6>{shadow.blend, shadow.blendA, shadow.blendB, shadow.blendC, shadow.blendD, shadow.blendFix}),
        (std::array<int, 6>{1, 0, 1, 2, 1, 64}));
    EXPECT_EQ(shadow.alphaMarkTest, 1);
}

// The two missing inputs end differently, though both return ok. Without pictures the character is
// absent and nothing is added, even though a pack is given; without a pack the character is
// present but its geometry pointer stays null.
TEST(CharacterGeometry, WithoutPicturesOrWithoutAPack) {
    const sb::DiscCharacter& disc = sb::discCharacter();
    ASSERT_NE(disc.pack, nullptr);
    SceneBuild none;
    ASSERT_TRUE(characterGeometry(none, assets::CharacterTextures{}, disc.pack.get()).ok);
    EXPECT_FALSE(none.scene.characterPresent);
    EXPECT_TRUE(none.scene.meshes.empty() && none.scene.drawStates.empty());
    SceneBuild noPack;
    ASSERT_TRUE(characterGeometry(noPack, *disc.data, nullptr).ok);
    EXPECT_TRUE(noPack.scene.characterPresent);
    EXPECT_EQ(noPack.scene.characterGeometry, nullptr);
}

TEST(CharacterGeometry, ProblemsThatOnlyRuleOutTheGpu) {
    const sb::DiscCharacter& disc = sb::discCharacter();
    ASSERT_NE(disc.pack, nullptr);
    // Both inputs are copied because the test edits them step by step, and the disc character is
    // reached through a const reference.
    assets::CharacterPack pack = *disc.pack;
    assets::CharacterTextures data = *disc.data;
    // Clearing the skin groups and the first records gives a starting point with no GPU problem,
    // so each later message comes from the one thing just added.
    for (auto& part : pack.bodyParts) part.skinGroups.clear();
    pack.shadowParts[0].skinGroups.clear();
    for (auto& part : data.parts) part.records[0].present = false;
    EXPECT_EQ(buildCharacterGeometry(pack, data).value.geometry.gpuProblem, "");
    // 64 is a power of two and 48 is not, so one bad side is enough to rule the picture out.
    data.parts[7].records[0] = {true, {}, 0, 64.0f, 48.0f};
    EXPECT_EQ(buildCharacterGeometry(pack, data).value.geometry.gpuProblem,
              "the reflection picture of part 7 is 64.000000 x 48.000000, not a power of two in both sizes");
    // 0.5 times 4,096 is 2,048, but 0.1 times 4,096 is 409.6, so the second component breaks the
    // rule. Part 7 still has its bad picture, which makes this a test of which problem is reported
    // first.
    pack.bodyParts[3].normals.push_back({0.5f, 0.1f, 0.0f});
    EXPECT_EQ(buildCharacterGeometry(pack, data).value.geometry.gpuProblem,
              "the normals of part 3 are not integers over 4,096")
        << "the part checks win over the reflection pictures";
}

// From base 10 the strips own vertices 10 to 13, 14 to 15 and 16 to 18. Four vertices give two
// triangles, two give none and three give one. The short strip must still advance the base by two,
// or the last triangle would start at 14. The second triangle keeps the running order 11, 12, 13.
TEST(CharacterGeometry, StripsOfTwoRecordsMoveTheNextStrip) {
    std::vector<assets::PartStrip> strips(3);
    strips[0].vertices.resize(4);
    strips[1].vertices.resize(2);
    strips[2].vertices.resize(3);
    std::vector<std::uint32_t> indices;
    appendStripTriangles(indices, strips, 10);
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{10, 11, 12, 11, 12, 13, 16, 17, 18}));
}

TEST(CharacterGeometry, TheSixDrawModesStates) {
    // The position in this array is the selector value: 0 for Cs, 1 for Cd, 2 for zero. That makes
    // 2 the largest value that has a name here.
    const char* colour[] = {"Cs", "Cd", "0"};
    for (std::uint32_t mode = 0; mode < 6; ++mode) {
        const DrawState s = characterPartDrawState(assets::characterModeDrawState(mode), 0, false, true);
        EXPECT_EQ(s.alphaBelowOne, 1);
        EXPECT_LE(s.blendA, 2);
        std::printf("mode %u: blend (%s - %s) * %s + %s, fix %u; alpha test %u func %u ref %u fail %u; depth %u "
                    "write %u; colour %u alpha %u mark %u mark test %u\n",
                    mode, colour[s.blendA], colour[s.blendB],
                    s.blendC == 0   ? "As"
                    : s.blendC == 1 ? "Ad"
                                    : "fixed",
                    colour[s.blendD], s.blendFix, s.alphaTest, s.alphaFunction, s.alphaReference, s.alphaFail,
                    s.depthFunction, s.depthWrite, s.colourWrite, s.alphaWrite, s.alphaMark, s.alphaMarkTest);
    }
}

} // namespace
} // namespace varnel::render
