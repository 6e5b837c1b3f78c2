// The synthetic disc's course textures through the compression: each comes
// back within the colour error and with its alpha exact.

#include "assets/course/course_view.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/gs/mip_texture.hpp"
#include "render/compress/bc7.hpp"
#include "render/compress/texture_compression.hpp"
#include "support/car_builders.hpp"
#include "support/course_builders.hpp"
#include "support/course_view_disc.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace varnel::render {
namespace {

// The two writers take kGroup before kCourse, while readCourseView takes kCourse first. Both are
// plain integers that convert silently, so a swapped pair would still compile. The files put on
// the disc and the later read must name the same pair.
constexpr int kGroup = 2;
constexpr std::uint32_t kCourse = 5;

// Each failed step is recorded with EXPECT and ends in an empty result, because a fatal ASSERT
// cannot return from a function that yields a value. The caller's check for an empty list then
// stops the test.
std::vector<SceneTexture> discCourseTextures() {
    test::SyntheticDisc disc;
    test::cars::putSyntheticCars(disc);
    test::courseview::putCourseViewFiles(disc, kGroup, kCourse);
    test::courseview::putCourseAndPack(disc, kGroup, kCourse);
    auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
    EXPECT_TRUE(game.ok) << game.error;
    auto exe = assets::parseExecutable(disc.executableBytes());
    EXPECT_TRUE(exe.ok) << exe.error;
    if (!game.ok || !exe.ok) return {};
    assets::LineUpEntry car;
    car.model = 1;
    const assets::LineUpEntry cars[] = {car};
    auto view = assets::readCourseView(*game.value, exe.value, kCourse, kGroup, cars, 2, {});
    EXPECT_TRUE(view.ok) << view.error;
    std::vector<SceneTexture> out;
    if (!view.ok) return out;
    for (const auto& levels : view.value.courseTextures.pictures) {
        const assets::MipTexture mips = assets::readMipTextures(levels);
        SceneTexture t;
        // Each level halves the sides by shifting and holds them at 1 or more: a 64 x 16 texture
        // has 2 x 1 at level 5, where 16 >> 5 alone would give 0. The last two members start
        // empty.
        for (std::size_t i = 0; i < mips.levels.size(); ++i)
            t.levels.push_back(SceneTextureLevel{
                std::max(1u, mips.width >> i), std::max(1u, mips.height >> i), mips.levels[i], {}, {}});
        out.push_back(std::move(t));
    }
    return out;
}

TEST(DiscTextures, CompressWithinTheirErrorAndKeepAlphaExact) {
    const std::vector<SceneTexture> textures = discCourseTextures();
    ASSERT_FALSE(textures.empty());
    int compressed = 0;
    for (std::size_t k = 0; k < textures.size(); ++k) {
        const SceneTexture& source = textures[k];
        if (!compressible(source)) continue;
        ++compressed;
        const SceneTexture packed = compressTexture(source, {2});
        double squared = 0;
        int worst = 0;
        const SceneTextureLevel& level = packed.levels[0];
        // Rounded up, so a partial block at the right edge counts: a width of 10 gives 3 blocks to
        // a row.
        const std::uint32_t across = (level.width + 3) / 4;
        for (std::uint32_t y = 0; y < level.height; ++y)
            for (std::uint32_t x = 0; x < level.width; ++x) {
                Bc7Block block;
                // In a level 10 texels wide, texel (5, 6) lies in block 1 * 3 + 1 = 4, which is
                // bytes 64 to 79, and is pixel 2 * 4 + 1 = 9 of that block.
                std::copy_n(level.blocks.begin() + ((y / 4) * across + x / 4) * 16, 16, block.begin());
                const std::uint32_t got = decodeBc7Block(block).pixels[(y % 4) * 4 + x % 4];
                const std::uint32_t want = source.levels[0].texels[y * level.width + x];
                // The blocks carry colour only and decode as opaque; the source's alpha is
                // compared with the separate plane, which holds one entry per texel.
                ASSERT_EQ(got >> 24, 255u);
                ASSERT_EQ(level.alphaPlane[y * level.width + x], want >> 24);
                for (int c = 0; c < 3; ++c) {
                    // Both channels become int before the subtraction, since an unsigned
                    // difference would wrap where the decoded value is the smaller.
                    const int d = int((got >> (8 * c)) & 255) - int((want >> (8 * c)) & 255);
                    squared += d * d;
                    worst = std::max(worst, std::abs(d));
                }
            }
        // The mean runs over three channels of level 0 alone. It bounds the overall error, while
        // the worst channel catches a single bad block that the mean would hide.
        const double rmse = std::sqrt(squared / (3.0 * level.width * level.height));
        std::printf("disc course texture %zu (%u x %u, %zu levels): RMSE %.3f, worst channel %d\n", k, level.width,
                    level.height, packed.levels.size(), rmse, worst);
        EXPECT_LE(rmse, 2.5) << k;
        EXPECT_LE(worst, 24) << k;
    }
    // Without this the test would pass when every texture was skipped.
    EXPECT_GT(compressed, 0);
}

} // namespace
} // namespace varnel::render
