/*
 * Builds small scenery packs in memory and checks what the readers accept, what they cut and how
 * each refusal is worded. readSceneryPackEntries finds a pack's entries, then readSceneryPack
 * reads them under a list of specs, each giving type, first part, part count, texture entry and
 * flag.
 */
#include "assets/course/scenery_pack.hpp"

#include "support/course_builders.hpp"
#include "support/gs_emit.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

using namespace test::course;
namespace emit = test::gs;

// Base, width and format must match the transfer in textureChain, whose 64 by 64 texels are the
// two exponents of 6.
const std::uint64_t kTex0 = emit::tex0(0x100, 2, emit::kPSMT4, 6, 6, 0x200);

Bytes plainSource(std::uint8_t type = 1) {
    return partSource({partChunk({partVertexBlock(type, 4, 3, partVertices(type, 3))})});
}

Bytes textureChain() {
    std::vector<std::uint32_t> texels(64 * 64);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint32_t>(i % 16);
    return emit::dmaChain(emit::imageTransfer(0x100, 2, emit::kPSMT4, 0, 0, 64, 64, texels));
}

// Entry 0: parts 0 (textured), 1 and 2 (plain); entry 1: the texture chain.
struct Pack {
    Bytes bytes =
        sceneryPack({partSet({simplePartSource(3, kTex0), plainSource(), plainSource(9)}, {}), textureChain()});
    // Members initialise in declaration order, so bytes has to stay above entries, which is read
    // from it.
    SceneryPackEntries entries = readSceneryPackEntries(bytes).value;
};

TEST(SceneryPack, CutsEachTexturedTypesTexturesAndFitsItsParts) {
    Pack pack;
    // The pack holds two entries, so entry 99 does not exist; the second type reads only because
    // its parts are untextured.
    const SceneryTypeSpec specs[] = {{2, 0, 1, 1, 7}, {5, 1, 2, 99, 0}};
    auto read = readSceneryPack(pack.entries, specs, 4);
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.value.types.size(), 2u);
    const SceneryType& textured = read.value.types[0];
    EXPECT_EQ(textured.flag, 7);
    ASSERT_EQ(textured.textures.size(), 1u);
    const MipTexture& cut = textured.textures.begin()->second;
    EXPECT_EQ(cut.width, 3u) << "u and v at 0.5 sample texel 32; the cut is 31 to 34";
    EXPECT_EQ(cut.height, 3u);
    ASSERT_EQ(cut.levels.size(), 1u);
    EXPECT_EQ(cut.levels[0].size(), 9u);
    // u 0.5 of 64 is texel 32; less the cut's left edge 31 and over its width 3, that is 1/3.
    EXPECT_EQ(read.value.parts.parts[0].vertices[0].uv[0], 1.0f / 3.0f);
    EXPECT_EQ(read.value.parts.parts[1].vertices[0].uv[0], 0.0f) << "other types' parts keep their coordinates";
    EXPECT_TRUE(read.value.types[1].textures.empty()) << "a type without textures never reads its chain entry";
}

TEST(SceneryPack, ChecksTheSpecsOrderAndParts) {
    Pack pack;
    struct Case {
        std::vector<SceneryTypeSpec> specs;
        std::string error; // empty: accepted
    };
    // The set holds 3 parts, yet the runs reaching past it report the overlap, so that check comes
    // before the range check. A count of 0 at part 2 still overlaps parts 0 to 3; alone, its last
    // part 0 + 0 - 1 wraps to 4294967295.
    const std::vector<Case> cases = {
        {{{3, 1, 1, 0, 0}, {3, 2, 1, 0, 0}}, "the scenery types are not in ascending order (3 then 3)"},
        {{{5, 1, 1, 0, 0}, {2, 2, 1, 0, 0}}, "the scenery types are not in ascending order (5 then 2)"},
        {{{1, 1, 1, 0, 0}, {2, 2, 1, 0, 0}}, ""},
        {{{1, 0, 4, 0, 0}, {2, 3, 2, 0, 0}}, "the scenery types 1 and 2 draw the same part"},
        {{{1, 0, 4, 0, 0}, {2, 2, 0, 0, 0}}, "the scenery types 1 and 2 draw the same part"},
        {{{1, 0, 0, 0, 0}}, "scenery type 1 draws parts 0 to 4294967295 of a set of 3"},
        {{{1, 2, 2, 0, 0}}, "scenery type 1 draws parts 2 to 3 of a set of 3"},
        {{{4, 0, 1, 9, 0}}, "scenery type 4: its texture chain: scenery pack: entry 9, and the pack holds 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        auto read = readSceneryPack(pack.entries, c.specs, 1);
        if (c.error.empty()) {
            EXPECT_TRUE(read.ok) << read.error;
        } else {
            EXPECT_EQ(read.error, c.error);
        }
    }
    // Parts 0 to 3 and 4 to 5 touch without sharing. The check is called directly because a set of
    // 3 parts would fail the range check.
    const SceneryTypeSpec apart[] = {{1, 0, 4, 0, 0}, {2, 4, 2, 0, 0}};
    EXPECT_TRUE(checkSceneryPartOverlap(apart).ok);
}

TEST(SceneryPack, RefusesBlocksThatTakeTheCarsColour) {
    const Bytes bytes = sceneryPack({partSet({plainSource(9), plainSource(10)}, {})});
    auto entries = readSceneryPackEntries(bytes);
    ASSERT_TRUE(entries.ok);
    // Part 1 of this set has the refused type 10, so this passes only while the check keeps to the
    // type's own parts.
    const SceneryTypeSpec nine[] = {{1, 0, 1, 0, 0}};
    EXPECT_TRUE(readSceneryPack(entries.value, nine, 1).ok);
    const SceneryTypeSpec ten[] = {{1, 1, 1, 0, 0}};
    EXPECT_EQ(readSceneryPack(entries.value, ten, 1).error,
              "scenery type 1 has a block of type 10, which takes the car's table colour");
}

TEST(SceneryPack, NoSpecsReadNothing) {
    // Four zero bytes pass as an entry and fail only once parsed as a part set, which happens when
    // a spec asks for parts.
    const Bytes broken = sceneryPack({Bytes{0, 0, 0, 0}});
    auto entries = readSceneryPackEntries(broken);
    ASSERT_TRUE(entries.ok);
    auto read = readSceneryPack(entries.value, {}, 1);
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.value.parts.parts.empty());
    const SceneryTypeSpec one[] = {{1, 0, 1, 0, 0}};
    EXPECT_EQ(readSceneryPack(entries.value, one, 1).error,
              "the scenery part set: a part set of 0 parts at offset 0x0");
}

} // namespace
} // namespace varnel::assets
