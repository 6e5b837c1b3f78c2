/*
 * Checks how decoded pictures become 32-bit mip textures and how reflection and sky pictures are
 * read from a game disc. The disc is synthetic: a test fills numbered entries with upload chains,
 * builds GameFiles over it and then reads, so a colour put into a palette can be followed to a
 * texel of the result. The last tests need no disc and cover the spans that chain ranges cut from
 * a file, the contract that stops a bad range, and the wording of errors.
 */
#include "assets/model/car_pictures.hpp"

#include "assets/course/reflection_textures.hpp"
#include "assets/game/game_files.hpp"
#include "assets/gs/texture_decode.hpp"
#include "support/car_builders.hpp"
#include "support/course_view_disc.hpp"
#include "support/gs_emit.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

namespace emit = test::gs;

TEST(CarPictures, MipTextureWidensAlpha) {
    Picture picture;
    picture.width = 2;
    picture.height = 1;
    picture.indexed = true;
    picture.indices = {0, 1};
    // Opaque is 0x80 in the palette, so 0x80 widens to 0xFF, while 0x40 gives 64 * 255 / 128 =
    // 127.5, cut to 0x7F.
    picture.palette[0] = 0x80112233;
    picture.palette[1] = 0x40112233;
    const MipTexture texture = mipTextureOf(picture);
    ASSERT_EQ(texture.levels.size(), 1u);
    EXPECT_EQ(texture.levels[0], (std::vector<std::uint32_t>{0xFF112233u, 0x7F112233u}));
}

// An upload chain whose palette's entry 0 is the colour: the 0-texel picture shows it.
std::vector<std::uint8_t> reflectionEntry(std::uint64_t tex0, std::uint32_t colour) {
    // CBP puts the palette where a reader of the same TEX0 looks for it. With all 256 entries
    // equal, the order in which palette entries are stored cannot change the result.
    const gs::Tex0 t = gs::decodeTex0(tex0);
    return emit::dmaChain(emit::paletteTransfer(t.CBP, std::vector<std::uint32_t>(256, colour)));
}

TEST(CarPictures, MenuReflectionsAllOrNothing) {
    test::SyntheticDisc disc;
    const ReleaseRow& row = disc.row();
    disc.setEntry(row.menuCarReflectionEntry, reflectionEntry(row.menuReflectionTex0, 0x80000001));
    // Sixteen bytes of 0xFF are no upload chain, so the engines' file fails while the cars' and
    // awards' files are good.
    disc.setEntry(row.menuEngineReflectionEntry, std::vector<std::uint8_t>(16, 0xFF));
    disc.setEntry(row.menuAwardReflectionEntry, reflectionEntry(row.menuReflectionTex0, 0x80000003));
    disc.setEntry(row.sweepPictureEntry, reflectionEntry(row.sweepPictureTex0, 0x80000004));
    auto game = GameFiles::create(disc.fileSystem(), row);
    ASSERT_TRUE(game.ok) << game.error;
    MenuReflections reflections;
    // The width 99 marks the output as untouched. It must survive the failed read even though the
    // cars' own entry could be read.
    reflections.cars.width = 99;
    auto failed = readMenuReflections(*game.value, reflections);
    // rfind from position 0 can match only at the start, so this pins the prefix and leaves the
    // cause after it open.
    EXPECT_EQ(failed.error.rfind("the menus' engines' reflection file (entry 745): ", 0), 0u) << failed.error;
    EXPECT_EQ(reflections.cars.width, 99u);

    disc.setEntry(row.menuEngineReflectionEntry, reflectionEntry(row.menuReflectionTex0, 0x80000002));
    game = GameFiles::create(disc.fileSystem(), row);
    ASSERT_TRUE(readMenuReflections(*game.value, reflections).ok);
    EXPECT_EQ(reflections.cars.width, 256u);
    EXPECT_EQ(reflections.engines.levels[0][0], 0xFF000002u);
    EXPECT_EQ(reflections.awards.levels[0][0], 0xFF000003u);
    MipTexture sweep;
    ASSERT_TRUE(readSweepPicture(*game.value, sweep).ok);
    EXPECT_EQ(sweep.levels[0][0], 0xFF000004u);
}

TEST(CarPictures, ReflectionTexturesAndTheCinematicsSky) {
    ReflectionFile file;
    file.sky.width = file.sky.height = 2;
    file.sky.pixels = {1, 2, 3, 4};
    file.strips[1].width = 8;
    file.strips[2].width = file.strips[2].height = 4;
    file.strips[2].pixels.assign(16, 0x80000000);
    file.hasMode3Strips = true;
    const ReflectionTextures textures = reflectionTexturesOf(file);
    EXPECT_EQ(textures.main.width, 2u);
    // Strip 2 arrives as more[2]. Strip 0 was left at its defaults and gives a texture without
    // width or levels.
    EXPECT_EQ(textures.more[0].width, 0u);
    EXPECT_TRUE(textures.more[0].levels.empty());
    EXPECT_EQ(textures.more[2].width, 4u);
    EXPECT_EQ(textures.more[2].levels[0][0], 0xFF000000u);
    EXPECT_EQ(textures.flag, 1);

    test::SyntheticDisc disc;
    test::courseview::putCourseViewFiles(disc, 0, 0);
    auto game = GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok) << game.error;
    CinematicReflections cinematic;
    ASSERT_TRUE(readCinematicReflections(*game.value, disc.row().reflectionBaseEntry, cinematic).ok);
    EXPECT_EQ(cinematic.sky.width, 128u);
    EXPECT_EQ(cinematic.blank.levels, (std::vector<std::vector<std::uint32_t>>{{0u}}));
    EXPECT_FALSE(readCinematicReflections(*game.value, 7, cinematic).ok);
}

TEST(CarPictures, RangeSpans) {
    const std::vector<std::uint8_t> bytes(100, 0);
    // A range is a start and a length. From 40 to the end of 100 bytes leaves 60, and a start of
    // 100 is still allowed with length 0.
    const ChainRange ranges[] = {{40, kToTheEnd}, {0, 10}, {100, 0}};
    const auto spans = rangeSpans(bytes, ranges);
    EXPECT_EQ(spans[0].size(), 60u);
    EXPECT_EQ(spans[0].data(), bytes.data() + 40);
    EXPECT_EQ(spans[1].size(), 10u);
    EXPECT_TRUE(spans[2].empty());
}

TEST(CarPicturesDeathTest, ARangePastItsFileIsABrokenRule) {
    const std::vector<std::uint8_t> bytes(100, 0);
    // 90 + 11 = 101, one byte past the end.
    const ChainRange past[] = {{90, 11}};
    EXPECT_DEATH(rangeSpans(bytes, past), "contract violated: a chain range passes its file");
    const ChainRange after[] = {{101, kToTheEnd}};
    EXPECT_DEATH(rangeSpans(bytes, after), "contract violated: a chain range starts past its file");
}

TEST(CarPictures, FailWithContext) {
    EXPECT_EQ(failWithContext<int>("the smoke pictures", "x").error, "the smoke pictures: x");
}

} // namespace
} // namespace varnel::assets
