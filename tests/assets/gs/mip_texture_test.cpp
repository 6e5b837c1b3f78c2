/*
 * Checks how a chain of Picture levels becomes the widened texels of a MipTexture, whole or cut to
 * a rectangle. The rectangle is given in texels of level 0 and halves with each level, which is
 * why checkExpandRectangle ties its corner to the texels of the last level. animatedPropVariants
 * makes the same cut after patching indices and replacing the palette, so its results are compared
 * with those of expandMipLevels. The levels come from indexedLevel and chain, whose values make a
 * wrong offset, level or palette visible.
 */
#include "assets/gs/mip_texture.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

// The low byte of palette entry e is e itself, so no two entries are equal and a texel tells which
// index it came from. Indices stay below 32, where the alpha e * 4 is at most 124 and differs
// between entries. The seed shifts the indices so that levels do not start alike.
Picture indexedLevel(std::uint32_t w, std::uint32_t h, std::uint8_t seed) {
    Picture p;
    p.width = w;
    p.height = h;
    p.indexed = true;
    p.indices.resize(static_cast<std::size_t>(w) * h);
    for (std::size_t k = 0; k < p.indices.size(); ++k) p.indices[k] = static_cast<std::uint8_t>((k + seed) % 32);
    for (std::uint32_t e = 0; e < 256; ++e) p.palette[e] = (e * 4) << 24 | e;
    return p;
}

// Each level halves both sides but never goes below 1: 8 x 4 is followed by 4 x 2. The level
// number serves as the seed.
std::vector<Picture> chain(std::uint32_t w, std::uint32_t h, std::uint32_t levels) {
    std::vector<Picture> out;
    for (std::uint32_t i = 0; i < levels; ++i)
        out.push_back(indexedLevel(std::max(1u, w >> i), std::max(1u, h >> i), static_cast<std::uint8_t>(i)));
    return out;
}

TEST(MipTexture, LevelsBecomeWidenedTexels) {
    EXPECT_EQ(readMipTextures({}).width, 0u);
    EXPECT_TRUE(readMipTextures({}).levels.empty());
    const auto levels = chain(8, 4, 2);
    const MipTexture t = readMipTextures(levels);
    EXPECT_EQ(t.width, 8u);
    EXPECT_EQ(t.height, 4u);
    ASSERT_EQ(t.levels.size(), 2u);
    EXPECT_EQ(t.levels[1].size(), 8u);
    EXPECT_EQ(t.levels[0][3], widenAlpha(levels[0].palette[levels[0].indices[3]]));
    Picture direct;
    direct.width = 1;
    direct.height = 1;
    direct.pixels = {0x40112233};
    // The alpha 0x40 is 64 and widens to 127, or 0x7F. The colour bits are unchanged.
    EXPECT_EQ(readMipTextures({direct}).levels[0], (std::vector<std::uint32_t>{0x7F112233}));
}

TEST(MipTexture, RectangleChecks) {
    // The sides are 64, 32, 16 and 8, so one texel of the last level covers 8 texels of level 0.
    const std::vector<Picture> four = chain(64, 64, 4);
    const std::pair<std::vector<Picture>, std::string> lists[] = {
        {{}, "a texture of 0 levels has no rectangle to expand"},
        {chain(1u << 16, 1, 17), "a texture of 17 levels has no rectangle to expand"},
    };
    for (const auto& [levels, text] : lists) EXPECT_EQ(checkExpandRectangle(levels, {0, 0, 1, 1}).error, text);
    // 16 levels are the most accepted. The height expression shifts up and down again and gives 1,
    // so only the width shrinks, from 32768 to 1 at level 15.
    EXPECT_TRUE(checkExpandRectangle(chain(1u << 15, 1u << 15 >> 15, 16), {0, 0, 1u << 15, 1}).ok);
    EXPECT_EQ(checkExpandRectangle(four, {0, 0, 0, 4}).error, "the rectangle 0, 0, 0 x 4 is empty");
    EXPECT_EQ(checkExpandRectangle(four, {4, 0, 8, 8}).error,
              "the rectangle 4, 0, 8 x 8 has a corner off the last level's texels (8)");
    EXPECT_EQ(checkExpandRectangle(four, {56, 0, 16, 8}).error, "the rectangle 56, 0, 16 x 8 leaves level 0 (64 x 64)");
    std::vector<Picture> short4 = four;
    // 4095 indices remain for 64 x 64. The 8 x 8 rectangle would not touch the lost one, but the
    // check is on the whole level.
    short4[0].indices.pop_back();
    EXPECT_EQ(checkExpandRectangle(short4, {0, 0, 8, 8}).error, "level 0 holds fewer words than its 64 x 64");
    // A width of 2 is one texel at level 3, at x >> 3.
    EXPECT_TRUE(checkExpandRectangle(four, {56, 0, 2, 2}).ok);
}

TEST(MipTexture, ExpandCutsEveryLevel) {
    const std::vector<Picture> levels = chain(32, 16, 3);
    // The rectangle at (8, 4) of 8 x 4 becomes (4, 2) of 4 x 2 at level 1 and (2, 1) of 2 x 1 at
    // level 2. The second texel of level 2 is therefore the one at x = 3.
    auto cut = expandMipLevels(levels, 8, 4, 8, 4);
    ASSERT_TRUE(cut.ok) << cut.error;
    EXPECT_EQ(cut.value.width, 8u);
    ASSERT_EQ(cut.value.levels.size(), 3u);
    EXPECT_EQ(cut.value.levels[1].size(), 4u * 2u);
    EXPECT_EQ(cut.value.levels[2].size(), 2u * 1u);
    EXPECT_EQ(cut.value.levels[1][0], levelTexels(levels[1], 4, 2, 1, 1)[0]);
    EXPECT_EQ(cut.value.levels[2][1], levelTexels(levels[2], 3, 1, 1, 1)[0]);
}

TEST(MipTexture, VariantsPatchIndicesAndSwapThePalette) {
    const std::vector<Picture> levels = chain(16, 16, 2);
    PaletteOverride colours;
    // Bits 8 to 11 are set in none of the old entries, so a texel that still used the old palette
    // would differ. Index 6, the unpatched one checked below, lies within the 16 entries filled
    // here.
    for (std::uint32_t e = 0; e < 16; ++e) colours[e] = 0x80000000u | (0xF00 + e);
    // Level 0 rectangle (4, 4) 8 x 8; a patch at row 4 from column 3: the first byte falls outside.
    std::vector<TexelPatch> patches = {{0, 4 * 16 + 3, {9, 10, 11}}, {1, 2 * 8 + 2, {12}}, {5, 0, {1}}};
    // Patch offsets count texels of the whole level, not of the rectangle. Offset 67 is column 3
    // of row 4, so 9 is cut away and 10 is the first texel of the result. At level 1, offset 18 is
    // (2, 2), the corner of the halved rectangle. The patch for level 5, which this chain lacks,
    // does not make the call fail.
    auto variant = animatedPropVariants(levels, 4, 4, 8, 8, patches, colours);
    ASSERT_TRUE(variant.ok) << variant.error;
    const auto& l0 = variant.value.levels[0];
    EXPECT_EQ(l0[0], widenAlpha(colours[10]));
    EXPECT_EQ(l0[1], widenAlpha(colours[11]));
    EXPECT_EQ(variant.value.levels[1][0], widenAlpha(colours[12]));
    // Texels not patched keep their index, now through the new palette.
    EXPECT_EQ(l0[2], widenAlpha(colours[levels[0].indices[4 * 16 + 6]]));
    // Without patches or palette it is a plain expansion.
    EXPECT_EQ(animatedPropVariants(levels, 4, 4, 8, 8, std::nullopt, std::nullopt).value.levels,
              expandMipLevels(levels, 4, 4, 8, 8).value.levels);
    // Level 1 gets its full 64 direct pixels, so its size is right and the refusal comes from the
    // missing indices alone.
    std::vector<Picture> direct = levels;
    direct[1].indexed = false;
    direct[1].pixels.assign(64, 0);
    EXPECT_EQ(animatedPropVariants(direct, 4, 4, 8, 8, std::nullopt, colours).error,
              "level 1 is not indexed: the animated props' variants are of indexed textures");
}

TEST(MipTexture, KeyNames) {
    TextureKey k;
    k.baseBlock = 0x1A40;
    k.bufferWidth = 4;
    k.format = gs::TextureFormat::PSMT8;
    k.widthExponent = 8;
    k.heightExponent = 7;
    k.paletteBlock = 0x3FC0;
    // Blocks print as hexadecimal padded to four digits, and the sides as their sizes: exponents 8
    // and 7 give 256x128. Changing this text changes the name of every texture that goes by it.
    EXPECT_EQ(textureKeyName(k), "b1A40.w4.f4.256x128.p3FC0.pf0.pl0.po0");
    k.baseBlock = 0x12;
    // The name does not carry paletteLayout as it is: 3 prints as pl1.
    k.paletteLayout = 3;
    k.paletteOffset = 9;
    EXPECT_EQ(textureKeyName(k), "b0012.w4.f4.256x128.p3FC0.pf0.pl1.po9");
}

} // namespace
} // namespace varnel::assets
