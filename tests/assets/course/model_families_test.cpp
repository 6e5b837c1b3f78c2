/*
 * Builds small menu models, each a part set with the texture chain that its strips sample, and
 * reads them in two forms. One form is a single file whose header gives the places of set and
 * chain; the other is a pair of neighbouring disc entries, the set first and the chain behind it.
 * The tests check the cut of the texture to the sampled area, the texture coordinates that go with
 * it, and errors that name the failing stage. Parts without textures still need a chain entry that
 * is not empty.
 */
#include "assets/course/model_families.hpp"

#include "assets/game/game_files.hpp"
#include "support/course_builders.hpp"
#include "support/gs_emit.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

namespace emit = test::gs;
using test::course::Bytes;
using test::course::set32;

// A 16 by 16 texture (sizes are given as powers of two) of 8-bit indices at block 0x200, with its
// palette at 0x300. textureChain uploads to these same places; if the two disagreed, the strips
// would sample memory that was not filled.
const std::uint64_t kTex0 = emit::tex0(0x200, 2, emit::kPSMT8, 4, 4, 0x300);

// Two parts with the same texture register value, so the model must end up with one texture and
// not two.
Bytes texturedSet() {
    return test::course::partSet({test::course::simplePartSource(3, kTex0), test::course::simplePartSource(4, kTex0)},
                                 {});
}

Bytes textureChain() {
    std::vector<std::uint32_t> texels(256);
    // The index follows the column, but the 256 palette entries are all one colour, so the
    // expected texel does not depend on where the cut lies.
    for (std::uint32_t k = 0; k < 256; ++k) texels[k] = k % 16;
    Bytes gif = emit::imageTransfer(0x200, 2, emit::kPSMT8, 0, 0, 16, 16, texels);
    const Bytes palette = emit::paletteTransfer(0x300, std::vector<std::uint32_t>(256, 0x80FF0000));
    gif.insert(gif.end(), palette.begin(), palette.end());
    return emit::dmaChain(gif);
}

// A family file: the header, the part set at 16, the chain behind it.
Bytes familyFile(const Bytes& set, const Bytes& chain) {
    Bytes file(16, 0);
    set32(file, 0, 2);
    set32(file, 4, 16);
    file.insert(file.end(), set.begin(), set.end());
    // The size is taken twice: before the chain is added it is the chain's offset, and afterwards
    // it is the end of the file.
    set32(file, 8, static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), chain.begin(), chain.end());
    set32(file, 12, static_cast<std::uint32_t>(file.size()));
    return file;
}

TEST(ModelFamilies, CutsTheSampledTexture) {
    auto model = readModelFamilyHeader(familyFile(texturedSet(), textureChain()), 2);
    ASSERT_TRUE(model.ok) << model.error;
    EXPECT_FALSE(model.value.shown);
    ASSERT_EQ(model.value.parts.size(), 2u);
    ASSERT_EQ(model.value.textures.size(), 1u);
    const MipTexture& cut = model.value.textures.begin()->second;
    // Every vertex samples (8, 8): the cut keeps it with a margin of one texel.
    EXPECT_EQ(cut.width, 3u);
    EXPECT_EQ(cut.height, 3u);
    // The palette's alpha of 0x80 is full opacity on the GS and comes out as 0xFF; the colour
    // bytes are unchanged.
    EXPECT_EQ(cut.levels[0][0], 0xFFFF0000u);
    // The old coordinate 0.5 is texel 8 of 16. The cut covers texels 7 to 9, so the new one is (8
    // - 7) / 3, a third.
    EXPECT_FLOAT_EQ(model.value.parts[0].vertices[0].uv[0], (16 * 0.5f - 7) / 3);
}

// All four header words are needed: twelve bytes fail at the fourth. The end must equal the file's
// size, so one byte less is refused although set and chain are intact.
TEST(ModelFamilies, Header) {
    const Bytes file = familyFile(texturedSet(), textureChain());
    EXPECT_EQ(readModelFamilyHeader(std::span(file).first(12), 1).error,
              "a menu model: read of 4 bytes at offset 0xC is outside the file (12 bytes)");
    Bytes end = file;
    set32(end, 12, static_cast<std::uint32_t>(file.size() - 1));
    const std::size_t chainAt = 16 + texturedSet().size();
    EXPECT_EQ(readModelFamilyHeader(end, 1).error, "a menu model: the header (2 sections, set at 16, chain at " +
                                                       std::to_string(chainAt) + ", end " +
                                                       std::to_string(file.size() - 1) + ") is not the family's");
    // The part set at 15 is refused; at 16 it is read.
    Bytes fifteen = file;
    // Offset 15 would lie inside the 16-byte header.
    set32(fifteen, 4, 15);
    EXPECT_EQ(readModelFamilyHeader(fifteen, 1).error.rfind("a menu model: the header (2 sections, set at 15,", 0), 0u);
}

TEST(ModelFamilies, RefusedParts) {
    // A block of type 10 takes a car's colour: refused, textured or not.
    const test::course::RegisterValue writes[] = {{0x06, kTex0}};
    const Bytes typeTen = test::course::partSource(
        {test::course::partChunk({test::course::partStateBlock(writes),
                                  test::course::partVertexBlock(10, 0x04, 3, test::course::partVertices(10, 3))})});
    EXPECT_EQ(readModelFamilyHeader(familyFile(test::course::partSet({typeTen}, {}), textureChain()), 1).error,
              "a menu model: a block of type 10, which takes a car's table colour");
    // Textured strips of two vertices ask for textures but sample none.
    const Bytes thin = test::course::partSet({test::course::simplePartSource(2, kTex0)}, {});
    EXPECT_EQ(readModelFamilyHeader(familyFile(thin, textureChain()), 1).error,
              "a menu model: no texture use for the requested keys");
    // The part set is good here, so the read gets as far as the chain and the error carries that
    // stage's prefix.
    EXPECT_EQ(readModelFamilyHeader(familyFile(texturedSet(), Bytes(16, 0xFF)), 1)
                  .error.rfind("a menu model: the texture chain: ", 0),
              0u);
}

// The reader takes the first entry's number and finds the chain in the next one. Entries 40, 50,
// 60 and 70 each start a case: a broken third part, a good model, a chain that is absent, and a
// model without textures.
TEST(ModelFamilies, TwoEntries) {
    test::SyntheticDisc disc;
    Bytes broken = test::course::partSet(
        {test::course::simplePartSource(3, kTex0), test::course::simplePartSource(3, kTex0), Bytes(32, 0xEE)}, {});
    disc.setEntry(40, broken);
    disc.setEntry(41, textureChain());
    disc.setEntry(50, texturedSet());
    disc.setEntry(51, textureChain());
    // No state block sets a texture register, so these strips are untextured.
    const Bytes plain = test::course::partSet(
        {test::course::partSource(
            {test::course::partChunk({test::course::partVertexBlock(4, 0x04, 3, test::course::partVertices(4, 3))})})},
        {});
    disc.setEntry(60, plain);
    disc.setEntry(70, plain);
    // Sixteen zero bytes are enough: the entry must not be empty, but no strip asks for a texture
    // from it.
    disc.setEntry(71, Bytes(16, 0));
    auto game = GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok) << game.error;
    auto model = readModelFamily(*game.value, 50, 4);
    ASSERT_TRUE(model.ok) << model.error;
    EXPECT_EQ(model.value.textures.size(), 1u);
    const std::string part2 = readModelFamily(*game.value, 40, 1).error;
    EXPECT_EQ(part2.rfind("a menu model: the part set: part 2", 0), 0u) << part2;
    // The suffix is 20 characters long and names both entries, added behind the part set's own
    // error.
    EXPECT_EQ(part2.substr(part2.size() - 20), " (entries 40 and 41)");
    EXPECT_NE(part2.find("part source: "), std::string::npos);
    EXPECT_EQ(readModelFamily(*game.value, 60, 1).error,
              "a menu model: the texture chain's entry is empty (entries 60 and 61)");
    auto untextured = readModelFamily(*game.value, 70, 1);
    ASSERT_TRUE(untextured.ok) << untextured.error;
    EXPECT_TRUE(untextured.value.textures.empty());
}

} // namespace
} // namespace varnel::assets
