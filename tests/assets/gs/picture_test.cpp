/*
 * Checks the Picture type: reading texels through a palette, widening alpha, detecting
 * translucency, cropping and comparing. cropWhole works on a complete texture and fills with zeros
 * beyond its edge. cropRead works on a ReadPicture, a part with its place in the full texture, and
 * stops the program when asked for texels outside that part.
 */
#include "assets/gs/picture.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

// Indices run from 1 to 7, so a 0 in a crop can only be fill. Every palette entry has alpha 128,
// which counts as opaque, until a test changes one.
Picture indexedSquare(std::uint32_t side) {
    Picture p;
    p.width = p.height = side;
    p.indexed = true;
    p.indices.resize(side * side);
    for (std::uint32_t k = 0; k < p.indices.size(); ++k) p.indices[k] = static_cast<std::uint8_t>(k % 7 + 1);
    for (std::uint32_t e = 0; e < 256; ++e) p.palette[e] = 0x80000000u | e;
    return p;
}

TEST(Picture, AlphaWidens) {
    // Alpha 128 is already full and gives 255, and larger values stay there: 200 gives 255 too.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0},     {1, 1},     {64, 127},
                                                             {127, 253}, {128, 255}, {200, 255}};
    for (auto [a, wide] : cases) EXPECT_EQ(widenAlpha(a << 24 | 0x123456), wide << 24 | 0x123456) << a;
}

TEST(Picture, TexelsAndRgbaGoThroughThePalette) {
    Picture p;
    p.width = 2;
    p.height = 1;
    p.indexed = true;
    p.indices = {1, 2};
    p.palette[1] = 0x40030201;
    p.palette[2] = 0x80060504;
    // texels() returns the palette words unchanged, whereas rgbaBytes() puts red first and widens
    // alpha, so 0x40 becomes 127.
    EXPECT_EQ(p.texels(), (std::vector<std::uint32_t>{0x40030201, 0x80060504}));
    EXPECT_EQ(p.rgbaBytes(), (std::vector<std::uint8_t>{1, 2, 3, 127, 4, 5, 6, 255}));
    const RgbaSheet sheet = appendRgba(p);
    EXPECT_EQ(sheet.width, 2u);
    EXPECT_EQ(sheet.rgba, p.rgbaBytes());
}

TEST(Picture, TranslucencyCountsOnlyUsedEntries) {
    Picture p = indexedSquare(4);
    p.palette[200] = 0x10000000; // unused
    EXPECT_FALSE(p.hasTranslucency());
    // Entry 3 is in use, and its alpha of 127 is just one below opaque.
    p.palette[3] = 0x7F000000;
    EXPECT_TRUE(p.hasTranslucency());
    Picture direct;
    direct.width = 1;
    direct.height = 1;
    direct.pixels = {0x80FFFFFF};
    EXPECT_FALSE(direct.hasTranslucency());
    direct.pixels = {0x00FFFFFF};
    EXPECT_TRUE(direct.hasTranslucency());
    EXPECT_FALSE(Picture{}.hasTranslucency());
}

TEST(Picture, CropsFillPastTheTextureWithZero) {
    const Picture p = indexedSquare(16);
    const Picture cut = cropWhole(p, 12, 12, 8, 8);
    ASSERT_EQ(cut.indices.size(), 64u);
    // Only the first 4 x 4 texels of the cut lie inside the 16 x 16 picture. Column 4 and row 4 of
    // the cut are column and row 16 of the source, the first ones past its edge.
    EXPECT_EQ(cut.indices[0], p.indices[12 * 16 + 12]);
    EXPECT_EQ(cut.indices[3 * 8 + 3], p.indices[15 * 16 + 15]);
    EXPECT_EQ(cut.indices[4], 0);
    EXPECT_EQ(cut.indices[4 * 8], 0);
    EXPECT_EQ(cut.palette, p.palette);
}

TEST(PictureDeathTest, CroppingOutsideThePartReadStopsTheProgram) {
    // The part is 4 x 4 texels at (4, 4) of a 16 x 16 texture. cropRead takes coordinates of the
    // full texture, so (4, 4) is the first index of the part, and (0, 0) lies in the texture but
    // not in the part.
    ReadPicture read{indexedSquare(4), 4, 4, 16, 16};
    EXPECT_EQ(cropRead(read, 4, 4, 4, 4).indices, read.picture.indices);
    EXPECT_DEATH(cropRead(read, 0, 0, 2, 2),
                 "contract violated: a texel outside the part of the texture that was read");
}

TEST(Picture, SameAsComparesTheRecordsRectangle) {
    ReadPicture a{indexedSquare(8), 0, 0, 8, 8};
    ReadPicture b = a;
    // The pictures now differ only at (7, 7). A 7 x 7 rectangle ends at 6 and misses it, while an
    // 8 x 8 one includes it.
    b.picture.indices[7 * 8 + 7] = 99;
    EXPECT_TRUE(a.sameAs(b, TextureRecord{0, 0, 0, 0, 0, 7, 7}));
    EXPECT_FALSE(a.sameAs(b, TextureRecord{0, 0, 0, 0, 0, 8, 8}));
    // Columns 1 to 8 leave a texture 8 wide, so the answer is false even for a picture compared
    // with itself.
    EXPECT_FALSE(a.sameAs(a, TextureRecord{0, 0, 0, 1, 0, 8, 8})) << "past the full width";
    EXPECT_TRUE(a.sameAs(b, TextureRecord{0, 0, 0, 0, 0, 0, 8})) << "an empty rectangle";
    ReadPicture c = a;
    // The 1 x 1 rectangle uses palette entry 1 only, yet a change to entry 5 makes the pictures
    // differ: entries count even when the rectangle does not use them.
    c.picture.palette[5] = 1;
    EXPECT_FALSE(a.sameAs(c, TextureRecord{0, 0, 0, 0, 0, 1, 1}));
}

} // namespace
} // namespace varnel::assets
