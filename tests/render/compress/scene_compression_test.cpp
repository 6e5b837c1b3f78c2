// The compression stage over the scenes of the synthetic disc's two races,
// after their filtering pass as the load runs them: every draw state's
// texture stays valid, the alpha planes are exact and the bytes do not
// depend on the worker count.
#include "render/compress/bc7.hpp"
#include "render/compress/texture_compression.hpp"
#include "render/scene/scene.hpp"
#include "render/scene/texture_mips.hpp"

#include "render/disc_scenes.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace varnel::render {
namespace {

// The size checks come first so that the indexing below stays in range. A fatal failure here
// returns from this helper only, and the calling test carries on.
void expectAlphaPlanesExact(const SceneTexture& before, const SceneTexture& after) {
    ASSERT_EQ(before.levels.size(), after.levels.size());
    for (std::size_t l = 0; l < before.levels.size(); ++l) {
        const SceneTextureLevel& a = before.levels[l];
        const SceneTextureLevel& b = after.levels[l];
        ASSERT_EQ(b.alphaPlane.size(), a.texels.size());
        for (std::size_t i = 0; i < a.texels.size(); ++i) ASSERT_EQ(b.alphaPlane[i], a.texels[i] >> 24);
    }
}

TEST(SceneCompression, BothDiscRacesAfterFiltering) {
    // The scenes are built twice because filtering and compression change a scene in place; each
    // worker count needs its own untouched copy.
    auto one = fixtures::discRaceScenes(true);
    // The skip returns from the test, so the empty result is never dereferenced.
    if (!one) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto eight = fixtures::discRaceScenes(true);
    ASSERT_EQ(one->size(), 2u);
    ASSERT_EQ(eight->size(), 2u);
    for (std::size_t r = 0; r < one->size(); ++r) {
        Scene& a = (*one)[r].scene;
        Scene& b = (*eight)[r].scene;
        filterSceneTextures(a, 1);
        filterSceneTextures(b, 8);
        // Copied after filtering and before compression, so the snapshot has the same levels as
        // the compressed pictures and still holds their texels. The number of candidates is judged
        // on it too.
        std::vector<SceneTexture> before;
        for (const SceneTexture& t : a.pictures) before.push_back(t);
        std::uint64_t candidates = 0;
        for (const SceneTexture& t : before) candidates += compressible(t) ? 1 : 0;

        // With no encoder passed, all the work stays on the processor, which is why onGpu must be
        // 0 below. The two calls differ only in their worker count, 1 against 8.
        const TextureCompressionReport ra = compressSceneTextures(a, {}, 1, nullptr, 64u << 20);
        const TextureCompressionReport rb = compressSceneTextures(b, {}, 8, nullptr, 64u << 20);
        EXPECT_EQ(ra.heldAsBc7, candidates);
        EXPECT_GT(ra.heldAsBc7, 0u) << (*one)[r].name;
        // Each picture must be counted exactly once, as held or as left uncompressed.
        EXPECT_EQ(ra.heldAsBc7 + ra.leftUncompressed, a.pictures.size());
        EXPECT_EQ(ra.onGpu, 0u);
        EXPECT_LT(ra.bytesAfter, ra.bytesBefore);
        EXPECT_EQ(ra.bytesAfter, rb.bytesAfter);
        ASSERT_EQ(a.pictures.size(), before.size());
        for (std::size_t p = 0; p < a.pictures.size(); ++p) {
            const SceneTexture& t = a.pictures[p];
            // Checked picture by picture, since matching totals could hide one texture wrongly
            // compressed and another wrongly left.
            EXPECT_EQ(t.compressed, compressible(before[p])) << p;
            // Compares the blocks themselves, because equal byte totals would not show a
            // difference in content between 1 and 8 workers.
            for (std::size_t l = 0; l < t.levels.size(); ++l)
                EXPECT_EQ(t.levels[l].blocks, b.pictures[p].levels[l].blocks) << p << " " << l;
            if (t.compressed) expectAlphaPlanesExact(before[p], t);
        }
        // Draw states name their texture by its index in pictures, with kNone for no texture, so a
        // pass that dropped pictures could leave an index past the end.
        for (const DrawState& s : a.drawStates)
            if (s.texture != kNone) {
                EXPECT_LT(s.texture, a.pictures.size());
            }
        // The casts match the %llu conversions whatever type the counters have.
        std::printf("%s: texture compression: %llu of %llu textures held as BC7 with an exact alpha (%llu on the "
                    "GPU; %llu left uncompressed); %.1f MiB of pictures, %.1f MiB before (%llu and %llu bytes)\n",
                    (*one)[r].name.c_str(), static_cast<unsigned long long>(ra.heldAsBc7),
                    static_cast<unsigned long long>(ra.heldAsBc7 + ra.leftUncompressed),
                    static_cast<unsigned long long>(ra.onGpu), static_cast<unsigned long long>(ra.leftUncompressed),
                    static_cast<double>(ra.bytesAfter) / 1048576.0, static_cast<double>(ra.bytesBefore) / 1048576.0,
                    static_cast<unsigned long long>(ra.bytesAfter), static_cast<unsigned long long>(ra.bytesBefore));
    }
}

} // namespace
} // namespace varnel::render
