/*
 * Checks how register writes become a draw state. A RegisterConverter holds the latest values
 * written, and drawState combines them with a primitive word. A field value it cannot name passes
 * write and is refused by drawState, whereas a register it does not hold is refused by write
 * itself. Registers 0x42 and 0x43 share one held value, as do 0x14 and 0x15, so the later write
 * wins. The last cases cover the places of mip levels and the bits of the primitive word.
 */
#include "assets/gs/register_converter.hpp"

#include "support/gs_emit.hpp"

#include <gtest/gtest.h>

namespace varnel::assets::gs {
namespace {

namespace emit = varnel::test::gs;

// Type 4 is a triangle strip and bit 4 switches texturing on.
constexpr std::uint32_t kTexturedStrip = 4 | 1u << 4;

TEST(RegisterConverter, BlendFieldsAreRefusedEvenWithoutBlending) {
    RegisterConverter c;
    // Field A is the lowest two bits. The write succeeds, and the 3 is refused once a state is
    // asked for, though primitive 4 leaves blending off.
    ASSERT_TRUE(c.write(0x42, 3).ok);
    EXPECT_EQ(c.drawState(4).error, "blend colour A: value 3 (register 0x3) is not one the converter names");
    // 0xAA is 10 10 10 10 in binary, so A, B, C and D are all 2, and 0x40 at bit 32 is the fixed
    // value. Sent through 0x43 it replaces the bad value from 0x42; otherwise the next state would
    // be refused again.
    ASSERT_TRUE(c.write(0x43, 0xAA | std::uint64_t{0x40} << 32).ok);
    // With bit 6 clear the state reports 0, 1, 0, 1, 0 and not the register's fields, so unblended
    // draws do not differ by leftover blend values.
    const auto unblended = c.drawState(4);
    ASSERT_TRUE(unblended.ok);
    EXPECT_EQ((std::array<int, 5>{unblended.value.blendA, unblended.value.blendB, unblended.value.blendC,
                                  unblended.value.blendD, unblended.value.blendFix}),
              (std::array<int, 5>{0, 1, 0, 1, 0}));
    const auto blended = c.drawState(4 | 1u << 6);
    EXPECT_EQ((std::array<int, 5>{blended.value.blendA, blended.value.blendB, blended.value.blendC,
                                  blended.value.blendD, blended.value.blendFix}),
              (std::array<int, 5>{2, 2, 2, 2, 0x40}));
    ASSERT_TRUE(c.write(0x42, 3u << 6).ok);
    EXPECT_EQ(c.drawState(4).error, "blend colour D: value 3 (register 0xC0) is not one the converter names");
}

TEST(RegisterConverter, TexturedDrawsNeedATex0) {
    RegisterConverter c;
    // Register 0x16 changes the format and palette alone. It gives no address or size, so it does
    // not count as a texture having been written.
    ASSERT_TRUE(c.write(0x16, emit::tex0(0, 0, 20, 0, 0)).ok);
    EXPECT_EQ(c.drawState(kTexturedStrip).error, "a textured draw before any texture register was written");
    EXPECT_TRUE(c.drawState(4).ok);
}

TEST(RegisterConverter, Tex2ReplacesFormatAndPaletteOnly) {
    RegisterConverter c;
    ASSERT_TRUE(c.write(0x06, emit::tex0(0x1A40, 4, 19, 8, 7, 0x100, 0, 0, 0)).ok);
    // The address 0x3FFF, width 63 and both exponents of 15 have to be dropped, while the format
    // moves from 19 to 20 and the palette fields are taken over.
    ASSERT_TRUE(c.write(0x17, emit::tex0(0x3FFF, 63, 20, 15, 15, 0x3FC0, 0, 1, 5)).ok);
    const auto s = c.drawState(kTexturedStrip);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.value.texture.baseBlock, 0x1A40);
    EXPECT_EQ(s.value.texture.bufferWidth, 4);
    EXPECT_EQ(s.value.texture.widthExponent, 8);
    EXPECT_EQ(s.value.texture.heightExponent, 7);
    EXPECT_EQ(s.value.texture.format, TextureFormat::PSMT4);
    EXPECT_EQ(s.value.texture.paletteBlock, 0x3FC0);
    EXPECT_EQ(s.value.texture.paletteLayout, 1);
    EXPECT_EQ(s.value.texture.paletteOffset, 5);
}

TEST(RegisterConverter, FormatRefusalsNameTheTextureRegister) {
    RegisterConverter c;
    // The message prints the whole register: width 1 at bit 14 is 0x4000 and format 5 at bit 20 is
    // 0x500000, together 0x504000.
    ASSERT_TRUE(c.write(0x06, emit::tex0(0, 1, 5, 0, 0)).ok);
    EXPECT_EQ(c.drawState(kTexturedStrip).error,
              "texture pixel format: value 5 (register 0x5) is not one the converter names (texture register "
              "0x0000000000504000)");
    // The palette format starts at bit 51, which gives the 0x0008 at the top of the printed value.
    ASSERT_TRUE(c.write(0x06, emit::tex0(0, 1, 0, 0, 0, 0, 1)).ok);
    EXPECT_EQ(c.drawState(kTexturedStrip).error,
              "palette pixel format: value 1 (register 0x1) is not one the converter names (texture register "
              "0x0008000000004000)");
    ASSERT_TRUE(c.write(0x06, emit::tex0(0, 1, 44, 0, 0, 0, 10)).ok);
    // The filter sits at bit 6, and 6 << 6 is 0x180.
    ASSERT_TRUE(c.write(0x14, 6u << 6).ok);
    EXPECT_EQ(c.drawState(kTexturedStrip).error,
              "minification filter: value 6 (register 0x180) is not one the converter names");
}

TEST(RegisterConverter, FiltersWrapsAndTestsDecode) {
    RegisterConverter c;
    // 0x106 acts as 0x06, since the low eight bits choose the register. Bit 34 is the texture
    // alpha flag and the 2 at bit 35 the texture function.
    ASSERT_TRUE(c.write(0x106, emit::tex0(1, 2, 0, 3, 4) | std::uint64_t{1} << 34 | std::uint64_t{2} << 35).ok);
    // 0xFF0 is a signed 12-bit number with four fraction bits: -16 / 16 = -1.0. Fields from bit 32
    // up need the 64-bit operand, because shifting a 32-bit one that far is undefined.
    ASSERT_TRUE(c.write(0x15, 1 | 3u << 2 | 1u << 5 | 5u << 6 | 1u << 9 | 2u << 19 | std::uint64_t{0xFF0} << 32).ok);
    // The limits lie ten bits apart, at 4, 14, 24 and 34. The values 5 to 8 differ so that swapped
    // limits would show.
    ASSERT_TRUE(c.write(0x08, 2 | 1u << 2 | 5u << 4 | 6u << 14 | std::uint64_t{7} << 24 | std::uint64_t{8} << 34).ok);
    ASSERT_TRUE(c.write(0x47, 1 | 6u << 1 | 0x80u << 4 | 1u << 12 | 1u << 14 | 1u << 15 | 1u << 16 | 3u << 17).ok);
    const auto s = c.drawState(kTexturedStrip | 1u << 3 | 1u << 5 | 1u << 7);
    ASSERT_TRUE(s.ok) << s.error;
    const DrawState& d = s.value;
    EXPECT_TRUE(d.gouraud && d.textured && d.fogged && !d.blended && d.antialiased);
    EXPECT_TRUE(d.textureAlpha);
    EXPECT_EQ(d.textureFunction, 2);
    EXPECT_EQ(d.lodMethod, 1);
    EXPECT_EQ(d.maxLevel, 3);
    EXPECT_EQ(d.magFilter, 1);
    EXPECT_EQ(d.minFilter, 5);
    EXPECT_TRUE(d.mipAddressesGiven);
    EXPECT_EQ(d.lodShift, 2);
    EXPECT_EQ(d.lodBias, -1.0f);
    EXPECT_EQ(d.wrapU, 2);
    EXPECT_EQ(d.wrapV, 1);
    EXPECT_EQ((std::array<int, 4>{d.minU, d.maxU, d.minV, d.maxV}), (std::array<int, 4>{5, 6, 7, 8}));
    EXPECT_TRUE(d.alphaTest);
    EXPECT_EQ(d.alphaMethod, 6);
    EXPECT_EQ(d.alphaRef, 0x80);
    EXPECT_EQ(d.alphaFail, 1);
    EXPECT_TRUE(d.destAlphaTest);
    EXPECT_EQ(d.destAlphaMode, 1);
    EXPECT_TRUE(d.depthTest);
    EXPECT_EQ(d.depthMethod, 3);
    ASSERT_TRUE(c.write(0x14, std::uint64_t{0x010} << 32).ok);
    EXPECT_EQ(c.drawState(kTexturedStrip).value.lodBias, 1.0f);
    // An untextured draw keeps every texture field at zero.
    const auto plain = c.drawState(4);
    // The converter still holds the texture written above; the state leaves it out because bit 4
    // is clear.
    EXPECT_EQ(plain.value.texture, TextureKey{});
    EXPECT_EQ(plain.value.maxLevel, 0);
}

TEST(RegisterConverter, RefusesRegistersItDoesNotHold) {
    RegisterConverter c;
    EXPECT_EQ(c.write(0x00, 0x1234).error,
              "a write to register 0x00, which the converters do not hold (value 0x0000000000001234)");
    EXPECT_TRUE(c.write(0x148, 0).ok);
}

TEST(RegisterConverter, MipLevelsAdvanceByTheirBlocks) {
    TextureKey key;
    key.baseBlock = 0x1000;
    key.bufferWidth = 1;
    key.widthExponent = 6;
    key.heightExponent = 6;
    // Sizes are counted at 4 bits a texel in 256-byte blocks: 64 x 64 takes 8 blocks and 32 x 32
    // takes 2, hence 0x1008 and 0x100A. The buffer width does not halve below 2.
    EXPECT_EQ(mipLevelPlaces(key, 2),
              (std::vector<MipLevelPlace>{{0x1000, 1, 64, 64}, {0x1008, 2, 32, 32}, {0x100A, 2, 16, 16}}));
    key.widthExponent = 10;
    key.heightExponent = 0;
    const auto places = mipLevelPlaces(key, 10);
    // Level 0 is 1024 x 1 texels, or 2 blocks. Levels 1 to 9 take one block each, since a part of
    // a block counts as a whole one, and the height stays at 1.
    EXPECT_EQ(places.back(), (MipLevelPlace{0x1000 + 2 + 9, 2, 1, 1}));
}

TEST(RegisterConverter, PrimFlags) {
    // 0x7FE has 6 in its low three bits, and bits 3 to 7, the five flags, are all set.
    const Prim p = decodePrim(0x7FE);
    EXPECT_EQ(p.type, 6u);
    EXPECT_TRUE(p.IIP && p.TME && p.FGE && p.ABE && p.AA1);
}

} // namespace
} // namespace varnel::assets::gs
