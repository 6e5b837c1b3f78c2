/*
 * Checks how missing mip levels are added to pictures and how materials are then marked for
 * filtering. Expected levels come from a separate box filter, over pictures made from fixed seeds.
 * Alpha-test settings reach the extension through materials: the strictest one per picture decides
 * whether the alpha of new levels is raised. The extension changes the pictures in place and
 * returns the bytes added, so a comparison of two runs needs its own copy. It must run before the
 * filtering plan, which takes each material's last level from the finished chain.
 */
#include "render/scene/texture_mips.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace varnel::render {
namespace {

// With alphaMask 0 every texel is opaque; otherwise its alpha is random within the mask. The
// generator's sequence is fixed by the C++ standard, so a seed gives the same picture on every
// platform.
SceneTexture picture(std::uint32_t width, std::uint32_t height, std::uint32_t seed, std::uint32_t alphaMask = 0) {
    std::mt19937 random(seed);
    SceneTextureLevel level{width, height, {}, {}, {}};
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i)
        level.texels.push_back((random() & 0xFFFFFFu) | (alphaMask ? (random() & alphaMask) << 24 : 0xFF000000u));
    return SceneTexture{{level}};
}

// The plain 2 x 2 box chain, written apart from the extension: every channel
// (a + b + c + d + 2) / 4 with the edges clamped.
std::vector<SceneTextureLevel> boxChain(const SceneTextureLevel& first) {
    std::vector<SceneTextureLevel> chain{first};
    while (chain.back().width > 1 || chain.back().height > 1) {
        // This reference points into the vector that is appended to at the end of the round. It
        // must not be used after that push, which may move the levels.
        const SceneTextureLevel& from = chain.back();
        // Each side stops at 1 by itself, so 5 x 12 goes to 2 x 6, 1 x 3 and 1 x 1.
        SceneTextureLevel to{std::max(1u, from.width / 2), std::max(1u, from.height / 2), {}, {}, {}};
        const auto at = [&](std::uint32_t x, std::uint32_t y) {
            // The clamp matters once a side is 1: for a 4 x 1 level the second row doesn't exist,
            // and row 0 is counted twice.
            return from.texels[std::min(y, from.height - 1) * from.width + std::min(x, from.width - 1)];
        };
        for (std::uint32_t y = 0; y < to.height; ++y)
            for (std::uint32_t x = 0; x < to.width; ++x) {
                std::uint32_t word = 0;
                for (int c = 0; c < 32; c += 8) {
                    const std::uint32_t sum = (at(2 * x, 2 * y) >> c & 255) + (at(2 * x + 1, 2 * y) >> c & 255) +
                                              (at(2 * x, 2 * y + 1) >> c & 255) + (at(2 * x + 1, 2 * y + 1) >> c & 255);
                    // Adding 2 before the division rounds to the nearest value. The largest sum,
                    // 1020, gives 1022 / 4 = 255, so a channel can't spill into the next one.
                    word |= ((sum + 2) / 4) << c;
                }
                to.texels.push_back(word);
            }
        chain.push_back(to);
    }
    return chain;
}

TEST(TextureMips, OpaqueChainsEqualAPlainBoxChain) {
    for (const auto& [w, h] : {std::pair{1024u, 1024u}, std::pair{3u, 3u}, std::pair{4u, 1u}, std::pair{5u, 12u}}) {
        std::vector<SceneTexture> pictures{picture(w, h, w * 31 + h)};
        const std::vector<SceneTextureLevel> expected = boxChain(pictures[0].levels[0]);
        std::size_t bytes = 0;
        // Starts at 1 because level 0 was already there and isn't part of the returned byte count.
        for (std::size_t l = 1; l < expected.size(); ++l) bytes += expected[l].texels.size() * 4;
        EXPECT_EQ(extendTextureMips(pictures, {}, 1), bytes);
        ASSERT_EQ(pictures[0].levels.size(), expected.size()) << w << " x " << h;
        for (std::size_t l = 0; l < expected.size(); ++l) {
            EXPECT_EQ(pictures[0].levels[l].width, expected[l].width);
            EXPECT_EQ(pictures[0].levels[l].height, expected[l].height);
            EXPECT_EQ(pictures[0].levels[l].texels, expected[l].texels) << w << " x " << h << " level " << l;
        }
    }
    // 4 x 1 gains 2 x 1 and 1 x 1; 3 x 3 goes to 1 x 1 from texels (0,0), (1,0), (0,1), (1,1).
    std::vector<SceneTexture> pictures{picture(4, 1, 1), picture(3, 3, 2)};
    extendTextureMips(pictures, {}, 1);
    EXPECT_EQ(pictures[0].levels.size(), 3u);
    ASSERT_EQ(pictures[1].levels.size(), 2u);
    // Half of 3 rounds down to 1, so the third row and column of the 3 x 3 picture add nothing to
    // the new level.
    EXPECT_EQ(pictures[1].levels[1].width, 1u);
}

TEST(TextureMips, WithoutAlphaColoursArePlainAverages) {
    // With all four alphas at 0 there is no weight to divide by, so the colour falls back to the
    // unweighted mean.
    SceneTextureLevel level{2, 2, {0x00000010u, 0x00000020u, 0x00000031u, 0x00000000u}, {}, {}};
    const SceneTextureLevel next = nextMipLevel(level);
    EXPECT_EQ(next.texels, std::vector<std::uint32_t>{0x00000018u}); // (16 + 32 + 49 + 0 + 2) / 4, alpha 0
    // With alpha, colour is weighted by it: a transparent texel adds nothing.
    SceneTextureLevel weighted{2, 1, {0xFF0000FFu, 0x00FFFF00u}, {}, {}};
    // The single row is counted twice, so alpha is (255 + 0 + 255 + 0 + 2) / 4 = 128. The clear
    // texel's green and blue have weight 0, and red stays at 255 instead of being halved.
    EXPECT_EQ(nextMipLevel(weighted).texels, std::vector<std::uint32_t>{0x800000FFu});
}

// Every 2 x 2 box holds two opaque and two clear texels, so the averaged alpha is (510 + 2) / 4 =
// 128 wherever it is taken. The grey is the same throughout, which leaves alpha as the only thing
// that varies.
SceneTexture checkerboard() {
    SceneTextureLevel level{4, 4, {}, {}, {}};
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) level.texels.push_back((x + y) % 2 ? 0x00808080u : 0xFF808080u);
    return SceneTexture{{level}};
}

// In the first level half the texels pass the test, but after averaging none would, and the
// surface would vanish at a distance. Raising alpha by one step brings them back over the limit.
TEST(TextureMips, AlphaTestedChainsKeepTheirCoverage) {
    const MipMaterial tested{0, true, true, 6, 64};
    std::vector<SceneTexture> pictures{checkerboard(), checkerboard()};
    // The second picture has the same texels and test values but one flag off, so any difference
    // between the chains comes from that flag.
    const MipMaterial materials[] = {tested, MipMaterial{1, false, true, 6, 64}};
    extendTextureMips(pictures, materials, 1);
    ASSERT_EQ(pictures[0].levels.size(), 3u);
    // Tested: 2 x 2 of alpha 128 fails "greater than 64" and becomes 129; the
    // 1 x 1 level averages to 129 and passes as it is.
    for (std::uint32_t t : pictures[0].levels[1].texels) EXPECT_EQ(t >> 24, 129u);
    EXPECT_EQ(pictures[0].levels[2].texels[0] >> 24, 129u);
    // Not tested: the plain average.
    for (std::uint32_t t : pictures[1].levels[1].texels) EXPECT_EQ(t >> 24, 128u);
    EXPECT_EQ(pictures[1].levels[2].texels[0] >> 24, 128u);

    // Function 6 is "greater" and 5 is "greater or equal". The reference counts in steps of two
    // alpha values: 64 stands against 128, so 128 fails the first and passes the second.
    const AlphaTestRecord greater{6, 64, 1};
    EXPECT_FALSE(alphaTestPasses(128, greater));
    EXPECT_TRUE(alphaTestPasses(129, greater));
    EXPECT_TRUE(alphaTestPasses(128, AlphaTestRecord{5, 64, 1}));
}

// Strictness is the lowest reference value that still passes: 65 for function 6 at 64, but 64 for
// function 5. A larger reference can therefore beat "greater", as 20 beats 10 + 1. The winner
// stands between weaker entries, so taking the first or last would fail.
TEST(TextureMips, TheStrictestMaterialGivesThePicturesRecord) {
    const MipMaterial materials[] = {
        {0, true, true, 5, 64},  {0, true, true, 6, 64},  {0, true, true, 5, 64}, // 6 at 64 (65) wins
        {1, true, true, 6, 10},  {1, true, true, 5, 20},                          // 5 at 20 wins
        {2, true, false, 6, 64}, {2, false, true, 6, 64}, {2, true, true, 7, 64}, // none counts
        {9, true, true, 6, 64},                                                   // no such picture
    };
    // One record is made per picture, three here, so the material naming picture 9 must be skipped
    // and not used as an index.
    const std::vector<AlphaTestRecord> records = alphaTestRecords(3, materials);
    EXPECT_EQ(records[0].function, 6);
    EXPECT_EQ(records[0].reference, 64);
    EXPECT_EQ(records[1].function, 5);
    EXPECT_EQ(records[1].reference, 20);
    EXPECT_EQ(records[2].present, 0);
}

// Four pictures gain nothing: one is already 1 x 1, one is compressed without plain texels, one
// ends in a level with no texels to average, and one has no levels at all.
TEST(TextureMips, WhatIsExtended) {
    SceneTexture compressed = picture(8, 8, 3);
    compressed.levels[0].texels.clear();
    compressed.compressed = true;
    SceneTexture emptyLevel = picture(8, 8, 4);
    emptyLevel.levels.push_back(SceneTextureLevel{4, 4, {}, {}, {}});
    std::vector<SceneTexture> pictures{picture(1, 1, 5), compressed, emptyLevel, SceneTexture{}};
    EXPECT_EQ(extendTextureMips(pictures, {}, 8), 0u);
    for (const SceneTexture& p : pictures) EXPECT_LE(p.levels.size(), 2u);
    EXPECT_EQ(pictures[0].levels.size(), 1u);
}

// The sizes run from 8 x 4 to 123 x 73, so the work per picture is uneven. Functions alternate and
// references go from 0 to 115, which brings the alpha adjustment into the comparison.
TEST(TextureMips, OneAndEightTasksGiveTheSameBytes) {
    std::vector<SceneTexture> one;
    std::vector<MipMaterial> materials;
    for (std::uint32_t i = 0; i < 24; ++i) {
        one.push_back(picture(8 + i * 5, 4 + i * 3, i, 0xFF));
        materials.push_back({i, true, true, std::uint8_t(i % 2 ? 5 : 6), std::uint8_t(i * 5)});
    }
    // Copied before the first call, because that call already extends the pictures it is given.
    std::vector<SceneTexture> eight = one;
    EXPECT_EQ(extendTextureMips(one, materials, 1), extendTextureMips(eight, materials, 8));
    for (std::size_t i = 0; i < one.size(); ++i) {
        // Level counts must agree before the texels are compared, or the inner loop could index
        // past the shorter chain.
        ASSERT_EQ(one[i].levels.size(), eight[i].levels.size());
        for (std::size_t l = 0; l < one[i].levels.size(); ++l)
            EXPECT_EQ(one[i].levels[l].texels, eight[i].levels[l].texels);
    }
}

} // namespace
} // namespace varnel::render

namespace varnel::render {
namespace {

TEST(TextureFilteringPlan, MarksPlainTexturesAndCountsRegionWraps) {
    std::vector<SceneTexture> pictures{picture(8, 8, 1), picture(4, 4, 2), SceneTexture{}};
    SceneTexture compressed = picture(4, 4, 3);
    compressed.levels[0].texels.clear();
    compressed.compressed = true;
    pictures.push_back(compressed);
    // The chains must be complete first; the plan would otherwise record the last level of the
    // short ones.
    const std::size_t added = extendTextureMips(pictures, {}, 1);
    std::vector<FilterMaterial> materials = {
        {0, true, true, 1, 1, 0, 1},       // linear, game-mipmapped, alpha tested
        {1, false, false, 0, 0, 1, 1},     // point filtered
        {1, false, false, 0, 0, 2, 0},     // region clamp: kept as it is
        {0, true, false, 0, 0, 0, 3},      // region repeat on v
        {2},                               // a picture without levels
        {3},                               // compressed: no plain level
        {9},                               // no such picture
        {0xFFFFFFFFu},                     // untextured
        {0, true, true, 0, 0, 0, 0, true}, // the floor tile, the platform or the sweep
    };
    // The plan both returns counts and writes its marks into the materials, which is why that
    // vector isn't const.
    const TextureFilteringReport r = planTextureFiltering(materials, pictures);
    // Nine entries less the untextured one and the one naming picture 9. Pictures without usable
    // levels still count as textured.
    EXPECT_EQ(r.texturedMaterials, 7u);
    EXPECT_EQ(r.anisotropic, 2u);
    // Wrap values 2 and 3 count as region wraps on either axis, while 0 and 1 don't.
    EXPECT_EQ(r.regionWraps, 2u);
    // Only the marked materials, the first two, enter this count and the next two. The last entry
    // is also alpha tested, yet the alpha-tested count stays at 1.
    EXPECT_EQ(r.pointFiltered, 1u);
    EXPECT_EQ(r.gameMipmapped, 1u);
    EXPECT_EQ(r.alphaTested, 1u);
    // The plan adds no levels, so its byte count stays 0; the bytes are what the extension
    // returned.
    EXPECT_EQ(r.mipBytes, 0u);
    EXPECT_EQ(materials[0].anisotropic, 1);
    EXPECT_EQ(materials[0].maxLevel, 3); // 8 x 8 down to 1 x 1
    EXPECT_EQ(materials[1].maxLevel, 2);
    for (std::size_t i = 2; i < materials.size(); ++i) EXPECT_EQ(materials[i].anisotropic, 0) << i;
    // The 8 x 8 picture gains 16 + 4 + 1 texels and the 4 x 4 one gains 4 + 1, at four bytes each:
    // 104 bytes.
    EXPECT_EQ(added, (16u + 4 + 1 + 4 + 1) * 4);
}

} // namespace
} // namespace varnel::render
