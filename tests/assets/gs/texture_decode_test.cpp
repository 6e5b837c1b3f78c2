/*
 * Checks the path from a texture register value to a picture. Image and palette transfers are
 * replayed into an ImageMemory, decodeTex0 splits the register, and decodeTexels reads the texels
 * and palette back for comparison with what was uploaded. Refusals come back as error texts, while
 * broken preconditions stop the program and need death tests. RegisterRects and the twin replays
 * cover which part of a texture is used and whether it was really written.
 */
#include "assets/gs/texture_decode.hpp"

#include "assets/gs/gs_fixtures.hpp"

#include <gtest/gtest.h>

namespace varnel::assets::gs {
namespace {

namespace emit = varnel::test::gs;
using testing::cat;
using testing::pattern;
using testing::replayed;

TEST(TextureDecode, Tex0FieldsDecode) {
    // The arguments run block, buffer width, format, two size exponents, palette block, palette
    // format, layout and offset. The values differ so that a swapped field would show.
    const Tex0 t = decodeTex0(emit::tex0(0x1A40, 4, 20, 8, 7, 0x3FC0, 0, 1, 15));
    EXPECT_EQ(t.TBP0, 0x1A40u);
    EXPECT_EQ(t.TBW, 4u);
    EXPECT_EQ(t.PSM, 20u);
    EXPECT_EQ(t.TW, 8u);
    EXPECT_EQ(t.TH, 7u);
    EXPECT_EQ(t.CBP, 0x3FC0u);
    EXPECT_EQ(t.CSM, 1u);
    EXPECT_EQ(t.CSA, 15u);
}

TEST(TextureDecode, PaletteEntriesLieInTheFirstLayout) {
    // The first layout swaps bits 3 and 4 of the entry number: 8 becomes 16 and 16 becomes 8. 0xEF
    // has bit 3 set and bit 4 clear, so it becomes 0xF7.
    EXPECT_EQ(csm1Index(8), 16u); // texel (0, 1)
    EXPECT_EQ(csm1Index(16), 8u); // texel (8, 0)
    EXPECT_EQ(csm1Index(0xEF), 0xF7u);
    // The results count blocks from the palette's start. Entry 16 lies at texel (8, 0), in block
    // 101, and entry 128 at (0, 8), in block 102.
    EXPECT_EQ(paletteWord(100, 0), 100u);
    EXPECT_EQ(paletteWord(100, 16), 101u); // (8, 0) is the second block
    EXPECT_EQ(paletteWord(100, 128), 102u);
}

// Uploads a texture of every format (with its palette) and reads it back.
TEST(TextureDecode, UploadThenDecodeRoundTripsEveryFormat) {
    const std::vector<std::uint32_t> palette = pattern(256, 0x80FFFFFF, 3);
    for (std::uint32_t psm : emit::kAllFormats) {
        const bool fourBit = psm == emit::kPSMT4 || psm == emit::kPSMT4HL || psm == emit::kPSMT4HH;
        const std::uint32_t mask = psm == emit::kPSMCT32 ? 0xFFFFFFFF : fourBit ? 0xF : 0xFF;
        const std::uint32_t tw = 6, th = 5;
        const std::vector<std::uint32_t> texels = pattern(64 * 32, mask, psm);
        // Offset 3 starts at entry 3 * 16 = 48, so a four-bit format needs 64 uploaded entries to
        // cover 48 to 63. The 8-bit formats refuse an offset and use 0.
        const std::uint32_t csa = fourBit ? 3 : 0;
        const std::vector<std::uint32_t> entries(palette.begin(), palette.begin() + (fourBit ? 64 : 256));
        const ImageMemory m = replayed(
            cat({emit::imageTransfer(512, 2, psm, 0, 0, 64, 32, texels), emit::paletteTransfer(4000, entries)}));
        // The empty TexelRect asks for the whole texture, and the empty area sets no bounds.
        auto read =
            decodeTexels(m, decodeTex0(emit::tex0(512, 2, psm, tw, th, 4000, 0, 0, csa)), TextureArea{}, TexelRect{});
        ASSERT_TRUE(read.ok) << "mode " << psm << ": " << read.error;
        const Picture& p = read.value.picture;
        EXPECT_EQ(p.width, 64u);
        EXPECT_EQ(p.height, 32u);
        if (psm == emit::kPSMCT32) {
            EXPECT_FALSE(p.indexed);
            EXPECT_EQ(p.pixels, texels);
            continue;
        }
        ASSERT_TRUE(p.indexed);
        ASSERT_EQ(p.indices.size(), texels.size());
        for (std::size_t k = 0; k < texels.size(); ++k) ASSERT_EQ(p.indices[k], texels[k]) << "mode " << psm;
        const std::uint32_t count = fourBit ? 16 : 256;
        // A four-bit picture still carries 256 palette entries. Those past its 16 have to be 0 and
        // not the neighbouring groups of the uploaded palette.
        for (std::uint32_t e = 0; e < 256; ++e)
            EXPECT_EQ(p.palette[e], e < count ? palette[csa * 16 + e] : 0u) << "mode " << psm << " entry " << e;
    }
}

TEST(TextureDecode, FourBitPaletteOffsetEdges) {
    const std::vector<std::uint32_t> palette = pattern(256, 0xFFFFFFFF, 9);
    const ImageMemory m = replayed(emit::paletteTransfer(300, palette));
    std::array<std::uint32_t, 256> out;
    // A value that is not 0 shows below that readPalette clears the entries after those it reads.
    out.fill(0x55);
    readPalette(out, m, 300, 240, 16);
    for (std::uint32_t e = 0; e < 16; ++e) EXPECT_EQ(out[e], palette[240 + e]);
    EXPECT_EQ(out[16], 0u);
    // Group 15 starts at entry 240 and ends at 255, the last one. Group 16 would start at 256, so
    // it is refused.
    auto at15 = decodeTexels(m, decodeTex0(emit::tex0(0, 2, 20, 2, 2, 300, 0, 0, 15)), {}, {});
    ASSERT_TRUE(at15.ok);
    EXPECT_EQ(at15.value.picture.palette[0], palette[240]);
    EXPECT_EQ(decodeTexels(m, decodeTex0(emit::tex0(0, 2, 20, 2, 2, 300, 0, 0, 16)), {}, {}).error,
              "texture: a palette offset of 16 groups of 16 entries (at most 15)");
}

TEST(TextureDecode, RefusalsInOrder) {
    const ImageMemory m = makeGsMemoryImage(0);
    // Each value breaks one rule and keeps the others, so its text belongs to that rule. Exponent
    // 11 is 2048 texels. Format 19 needs an even buffer width, so 1 is refused there.
    const std::pair<std::uint64_t, std::string> cases[] = {
        {emit::tex0(0, 2, 1, 4, 4), "texture: pixel storage mode 1 is not one this layer reads"},
        {emit::tex0(0, 2, 20, 11, 4), "texture: a texture larger than 1024 texels"},
        {emit::tex0(0, 2, 20, 4, 11), "texture: a texture larger than 1024 texels"},
        {emit::tex0(0, 0, 0, 4, 4), "texture: a buffer width the format cannot have"},
        {emit::tex0(0, 1, 19, 4, 4), "texture: a buffer width the format cannot have"},
        {emit::tex0(0, 2, 19, 4, 4, 0, 2), "texture: a palette that is not 32-bit colour"},
        {emit::tex0(0, 2, 19, 4, 4, 0, 0, 1), "texture: a palette in the second layout (CSM2)"},
        {emit::tex0(0, 2, 27, 4, 4, 0, 0, 0, 1), "texture: an 8-bit texture with a palette offset"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(decodeTexels(m, decodeTex0(value), {}, {}).error, text);
    // Format 27 accepts the buffer width of 1 that format 19 was refused for.
    EXPECT_TRUE(decodeTexels(m, decodeTex0(emit::tex0(0, 1, 27, 4, 4)), {}, {}).ok);
    // 1024 texels a side is the limit and still allowed; a buffer width of 16 is 16 * 64 = 1024
    // texels.
    auto big = textureFromMemory(m, decodeTex0(emit::tex0(0, 16, 20, 10, 10)), {});
    ASSERT_TRUE(big.ok) << big.error;
    EXPECT_EQ(big.value.width, 1024u);
    EXPECT_EQ(big.value.indices.size(), 1024u * 1024u);
}

TEST(TextureDecode, TheRectangleIsClampedToTheTexture) {
    const ImageMemory m = replayed(emit::imageTransfer(0, 1, 0, 0, 0, 16, 16, pattern(256, 0xFFFFFFFF)));
    // Columns 12 to 21 are asked for and the texture ends at 15, so the width becomes 4. The first
    // pixel is then texel 2 * 16 + 12 = 44 of the upload.
    auto part = decodeTexels(m, decodeTex0(emit::tex0(0, 1, 0, 4, 4)), {}, TexelRect{12, 2, 10, 3});
    ASSERT_TRUE(part.ok);
    EXPECT_EQ(part.value.x, 12u);
    EXPECT_EQ(part.value.picture.width, 4u);
    EXPECT_EQ(part.value.picture.height, 3u);
    EXPECT_EQ(part.value.picture.pixels[0], pattern(256, 0xFFFFFFFF)[2 * 16 + 12]);
    // A rectangle wholly outside gives an empty picture and no error, and the full size is still
    // reported.
    auto beyond = decodeTexels(m, decodeTex0(emit::tex0(0, 1, 0, 4, 4)), {}, TexelRect{20, 0, 4, 4});
    ASSERT_TRUE(beyond.ok);
    EXPECT_EQ(beyond.value.picture.width, 0u);
    EXPECT_EQ(beyond.value.fullWidth, 16u);
    EXPECT_EQ(beyond.value.fullHeight, 16u);
}

TEST(TextureDecode, AnEnforcedAreaBoundsTexelsAndPalette) {
    const ImageMemory m = makeGsMemoryImage(0);
    // Texels have to start at block 100 or later, and the palette has to lie in blocks 200 to 209;
    // 210 is already outside.
    const TextureArea area{100, 200, 210, true};
    EXPECT_TRUE(decodeTexels(m, decodeTex0(emit::tex0(100, 2, 20, 5, 4, 200)), area, {}).ok);
    EXPECT_EQ(decodeTexels(m, decodeTex0(emit::tex0(99, 2, 20, 5, 4, 200)), area, {}).error,
              "texture: texels from block 99 to 99 are not inside the area the texture may lie in");
    // The palette starts inside the area, but entry 16 is in its second block, 209 + 1 = 210.
    EXPECT_EQ(decodeTexels(m, decodeTex0(emit::tex0(100, 2, 19, 5, 4, 209)), area, {}).error,
              "texture: palette entry 16 at block 210 is not inside the palette area the texture may use");
}

TEST(RegisterRects, NotesGrowToTheUnion) {
    RegisterRects rects;
    // The part left of 0 is cut off: -4 + 10 = 6, so columns 0 to 5 remain.
    rects.note(1, -4, 2, 10, 3);
    const TexelRect a = rects.of(1);
    EXPECT_EQ((std::array<std::uint32_t, 4>{a.x, a.y, a.width, a.height}), (std::array<std::uint32_t, 4>{0, 2, 6, 3}));
    // The union reaches right to 10 + 2 = 12, up to row 0, and down to the first note's end, 2 + 3
    // = 5.
    rects.note(1, 10, 0, 2, 1);
    const TexelRect b = rects.of(1);
    EXPECT_EQ((std::array<std::uint32_t, 4>{b.x, b.y, b.width, b.height}), (std::array<std::uint32_t, 4>{0, 0, 12, 5}));
    // A note without width leaves an empty rectangle, yet the key now counts as noted, so of(2)
    // answers where an unknown key stops the program.
    rects.note(2, 5, 5, 0, 4);
    const TexelRect empty = rects.of(2);
    EXPECT_EQ((std::array<std::uint32_t, 4>{empty.x, empty.y, empty.width, empty.height}),
              (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
}

TEST(RegisterRectsDeathTest, AKeyNeverNotedStopsTheProgram) {
    const RegisterRects rects;
    EXPECT_DEATH(rects.of(7), "contract violated: RegisterRects::of: a register nobody named");
}

TEST(TextureDecodeDeathTest, APaletteReadPastItsEntriesStopsTheProgram) {
    const ImageMemory m = makeGsMemoryImage(0);
    std::array<std::uint32_t, 256> out;
    // 250 + 16 = 266 is past 256. This is the caller's mistake and not bad input, so it ends the
    // program instead of returning an error.
    EXPECT_DEATH(readPalette(out, m, 0, 250, 16),
                 "contract violated: readPalette: the entries run past the palette's 256");
}

TEST(TextureDecode, TwinReplaysKeepOnlyFullyWrittenTextures) {
    const std::vector<std::uint32_t> palette = pattern(16, 0x80FFFFFF);
    const auto gif =
        cat({emit::imageTransfer(0, 2, 20, 0, 0, 8, 8, pattern(64, 15)), emit::paletteTransfer(50, palette)});
    // The same transfers go over memory filled with 0 and with 0xFF. Whatever they did not write
    // differs between the two, which is how unwritten texels are found.
    const ImageMemory zero = replayed(gif, 0), ones = replayed(gif, 0xFF);
    TextureRecord inside{emit::tex0(0, 2, 20, 4, 4, 50), 0, 0, 0, 0, 8, 8};
    Picture out;
    ASSERT_TRUE(textureFromTwinReplays(zero, ones, inside, out));
    EXPECT_EQ(out.width, 16u);
    // The picture is 16 texels wide but the upload 8, so texel (1, 1) is index 17 in one and 9 in
    // the other.
    EXPECT_EQ(out.indices[1 * 16 + 1], pattern(64, 15)[1 * 8 + 1]);
    // Texels past the 8 x 8 written corner differ between the two replays.
    TextureRecord wider = inside;
    // Column 8 was not uploaded, so the two replays disagree there. On refusal the output picture
    // stays as it was.
    wider.width = 9;
    Picture untouched;
    EXPECT_FALSE(textureFromTwinReplays(zero, ones, wider, untouched));
    EXPECT_EQ(untouched.width, 0u);
}

} // namespace
} // namespace varnel::assets::gs
