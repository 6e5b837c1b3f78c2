// The filtering pass over a scene: its draw states are the materials, the
// menus' floor tile, platform and sweep are read as they are, and the races
// of the synthetic disc filter the same at 1 and 8 tasks.
#include "render/scene/scene.hpp"
#include "render/scene/texture_mips.hpp"

#include "render/disc_scenes.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace varnel::render {
namespace {

// Makes a square picture with a single level in one colour, the alpha in the top byte. A side of 8
// with alpha 255 gives 64 texels of 0xFF336699.
SceneTexture picture(std::uint32_t side, std::uint32_t alpha) {
    SceneTexture t;
    t.levels.push_back(
        SceneTextureLevel{side, side, std::vector<std::uint32_t>(side * side, alpha << 24 | 0x336699u), {}, {}});
    return t;
}

DrawState textured(std::uint32_t texture) {
    DrawState s;
    s.texture = texture;
    return s;
}

TEST(SceneFiltering, DrawStatesAreTheMaterialsAndTheMenusPiecesAreLeftOut) {
    Scene scene;
    scene.pictures.push_back(picture(8, 255));
    // The six states end up as: 0 plain, 1 with a region wrap, 2 the floor tile, 3 the platform, 4
    // the sweep and 5 untextured. The counts below follow from this order.
    for (int i = 0; i < 5; ++i) scene.drawStates.push_back(textured(0));
    scene.drawStates.push_back(DrawState{}); // untextured
    scene.drawStates[1].wrapU = 2;
    scene.menusFloorTile = {true, 2, 0, 0};
    scene.menusPlatform = {true, 3, 0, 0};
    scene.sweepPicturePresent = true;
    scene.sweepState = 4;

    const TextureFilteringReport report = filterSceneTextures(scene, 1);
    EXPECT_EQ(scene.pictures[0].levels.size(), 4u) << "8 x 8 down to 1 x 1";
    // Only the added levels count: 4 x 4, 2 x 2 and 1 x 1 make 21 texels of 4 bytes, 84 bytes in
    // all. The 64 texels of the first level are not included.
    EXPECT_EQ(report.mipBytes, (16u + 4u + 1u) * 4u);
    // States 0 and 1 are the materials. The wrapped one is still counted as textured, but it is
    // left out of the anisotropic count.
    EXPECT_EQ(report.texturedMaterials, 2u);
    EXPECT_EQ(report.regionWraps, 1u);
    EXPECT_EQ(report.anisotropic, 1u);
    EXPECT_EQ(report.pointFiltered, 1u);
    EXPECT_EQ(scene.drawStates[0].anisotropic, 1);
    // maxLevel is the index of the last level, not the number of levels: four levels give 3.
    EXPECT_EQ(scene.drawStates[0].maxLevel, 3);
    for (std::size_t i = 1; i < scene.drawStates.size(); ++i) {
        EXPECT_EQ(scene.drawStates[i].anisotropic, 0) << i;
        EXPECT_EQ(scene.drawStates[i].maxLevel, 0) << i;
    }

    // A platform without its floor tile is filtered like any material.
    scene.menusFloorTile.present = false;
    // Planning alone updates the draw states, using the mip levels the first call left in the
    // picture. With the floor tile gone, states 2 and 3 join 0 and 1, giving four materials; state
    // 1 still has its region wrap, so three are anisotropic.
    const TextureFilteringReport again = planTextureFiltering(scene);
    EXPECT_EQ(again.texturedMaterials, 4u);
    EXPECT_EQ(again.anisotropic, 3u);
    EXPECT_EQ(scene.drawStates[4].anisotropic, 0) << "the sweep";
    EXPECT_EQ(scene.drawStates[3].maxLevel, 3);
}

TEST(SceneFiltering, AlphaTestedDrawStatesKeepTheirPictureCoverage) {
    // A checkerboard of alpha 255 and 0 under function 6, reference 64.
    Scene scene;
    SceneTexture board;
    std::vector<std::uint32_t> texels(16);
    // Column plus row decides the alpha: texel 0 is opaque, while texels 1 and 4 have alpha 0.
    // Every 2 x 2 block therefore holds two of each, and the colour is white throughout, so only
    // alpha can change in the smaller levels.
    for (std::uint32_t i = 0; i < 16; ++i) texels[i] = (((i % 4) + (i / 4)) % 2 == 0) ? 0xFFFFFFFFu : 0x00FFFFFFu;
    board.levels.push_back(SceneTextureLevel{4, 4, texels, {}, {}});
    scene.pictures.push_back(board);
    DrawState s = textured(0);
    s.alphaTest = 1;
    s.textureAlpha = 1;
    s.alphaFunction = 6;
    s.alphaReference = 64;
    scene.drawStates.push_back(s);
    filterSceneTextures(scene, 1);
    ASSERT_EQ(scene.pictures[0].levels.size(), 3u);
    // A plain average of two texels at 255 and two at 0 would be 127.5. Both smaller levels must
    // hold 129 instead, so the alpha is adjusted beyond averaging to keep the coverage.
    EXPECT_EQ(scene.pictures[0].levels[1].texels[0] >> 24, 129u);
    EXPECT_EQ(scene.pictures[0].levels[2].texels[0] >> 24, 129u);
}

TEST(SceneFiltering, BothDiscRacesFilterTheSameAtOneAndEightTasks) {
    auto one = fixtures::discRaceScenes(true);
    if (!one) GTEST_SKIP() << "run through ctest, which names the build folder";
    // Filtering changes a scene in place, so each task count needs a set of its own; a second pass
    // over the first set would start from pictures that already have their mip levels.
    auto eight = fixtures::discRaceScenes(true);
    ASSERT_EQ(one->size(), 2u);
    ASSERT_EQ(eight->size(), 2u);
    for (std::size_t r = 0; r < one->size(); ++r) {
        Scene& a = (*one)[r].scene;
        Scene& b = (*eight)[r].scene;
        const TextureFilteringReport ra = filterSceneTextures(a, 1);
        const TextureFilteringReport rb = filterSceneTextures(b, 8);
        EXPECT_EQ(ra.mipBytes, rb.mipBytes);
        EXPECT_EQ(ra.anisotropic, rb.anisotropic);
        EXPECT_EQ(a.drawStates, b.drawStates);
        // The sizes are asserted before the loops, as both scenes are indexed with the same
        // counters.
        ASSERT_EQ(a.pictures.size(), b.pictures.size());
        for (std::size_t p = 0; p < a.pictures.size(); ++p) {
            ASSERT_EQ(a.pictures[p].levels.size(), b.pictures[p].levels.size());
            for (std::size_t l = 0; l < a.pictures[p].levels.size(); ++l)
                EXPECT_EQ(a.pictures[p].levels[l].texels, b.pictures[p].levels[l].texels) << p << " " << l;
        }
        // Two runs that did nothing would also agree, so these two checks make sure there were
        // materials to filter and levels added.
        EXPECT_GT(ra.texturedMaterials, 0u);
        EXPECT_GT(ra.mipBytes, 0u);
        // Every anisotropic material reads its picture's whole chain, down to 1 x 1.
        for (const DrawState& s : a.drawStates) {
            if (s.anisotropic == 0) continue;
            const SceneTexture& p = a.pictures.at(s.texture);
            EXPECT_EQ(s.maxLevel, p.levels.size() - 1);
            // The product is 1 only when both sides are 1, so a chain that stops at 2 x 1 fails
            // here.
            EXPECT_EQ(p.levels.back().width * p.levels.back().height, 1u);
        }
        std::printf("%s: texture filtering: %llu of %llu textured materials read anisotropically at 16x (%llu "
                    "point-filtered by the game, %llu mipmapped by the game, %llu alpha-tested; %llu left out for "
                    "region wraps); %.1f MiB of mip levels added (%llu bytes)\n",
                    (*one)[r].name.c_str(), static_cast<unsigned long long>(ra.anisotropic),
                    static_cast<unsigned long long>(ra.texturedMaterials),
                    static_cast<unsigned long long>(ra.pointFiltered),
                    static_cast<unsigned long long>(ra.gameMipmapped), static_cast<unsigned long long>(ra.alphaTested),
                    static_cast<unsigned long long>(ra.regionWraps), static_cast<double>(ra.mipBytes) / 1048576.0,
                    static_cast<unsigned long long>(ra.mipBytes));
    }
}

} // namespace
} // namespace varnel::render
