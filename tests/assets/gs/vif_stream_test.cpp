/*
 * Reads VIF command streams and the GIF packets they carry, and checks what is decoded and what is
 * refused. VifReader steps through a stream and yields commands that hold offsets into it, so the
 * stream must be kept to read unpacked components or packet bytes afterwards. applyGifPacket is
 * tested separately, feeding register writes to a RegisterConverter whose state is then queried.
 * Most streams come from the VifWriter fixture; one is written out byte by byte.
 */
#include "assets/gs/vif_stream.hpp"

#include "assets/gs/gs_fixtures.hpp"

#include <gtest/gtest.h>

namespace varnel::assets::gs {
namespace {

namespace emit = varnel::test::gs;
using emit::Bytes;
using testing::cat;

// Collects commands until next() returns false, which means either the end of the stream or a
// failure. Without a failure pointer the helper itself expects a normal end, so callers that pass
// none also check that nothing was refused. With one, the text is handed back for the caller to
// compare.
std::vector<VifCommand> readAll(const Bytes& stream, std::string* failure = nullptr) {
    VifReader reader(stream);
    std::vector<VifCommand> out;
    VifCommand c;
    while (reader.next(c)) out.push_back(c);
    if (failure)
        *failure = reader.failure();
    else
        EXPECT_EQ(reader.failure(), "");
    return out;
}

TEST(VifReader, EmptyAndStrayBytesYieldNothing) {
    // A command word is 4 bytes. A shorter tail, even one made of bytes that look like an unpack,
    // ends the stream quietly instead of failing.
    for (std::size_t n = 0; n < 4; ++n) EXPECT_TRUE(readAll(Bytes(n, 0x60)).empty());
    Bytes stream = emit::VifWriter().nop().bytes();
    stream.push_back(1);
    stream.push_back(2);
    EXPECT_EQ(readAll(stream).size(), 1u);
}

TEST(VifReader, UnpacksTakeTheirDataRoundedToWords) {
    const std::uint8_t five[] = {1, 2, 3, 4, 5};
    // The NOP sits at 0 and the unpack word at 4, so the data starts at 8. Its 5 bytes are padded
    // to 8, which puts MSCAL at 16; a reader that did not skip the padding would take its command
    // word from the wrong bytes.
    const Bytes stream = emit::VifWriter().nop().unpack(2, 0x123, 5, five).mscal(4).bytes();
    const auto commands = readAll(stream);
    ASSERT_EQ(commands.size(), 3u);
    const VifUnpack& u = commands[1].unpack;
    EXPECT_EQ(commands[1].kind, VifCommandKind::unpack);
    EXPECT_EQ(u.format, 2);
    EXPECT_EQ(u.address, 0x123);
    EXPECT_EQ(u.count, 5);
    EXPECT_EQ(u.dataOffset, 8u);
    EXPECT_EQ(commands[2].kind, VifCommandKind::programStart);
    EXPECT_EQ(commands[2].programAddress, 4);
    // V4-5 takes two bytes a vector: three vectors are 6 bytes, padded to 8.
    const auto packed = readAll(emit::VifWriter().unpack(15, 0, 3, Bytes(6)).mscal(1).bytes());
    ASSERT_EQ(packed.size(), 2u);
    EXPECT_EQ(packed[0].unpack.format, 15);
    EXPECT_EQ(unpackVectorBytes(15), 2u);
    // NUM 0 is 256 vectors.
    const Bytes many = emit::VifWriter().unpack(0, 0, 256, Bytes(1024)).bytes();
    // 256 vectors of 4 bytes use up all 1024 bytes. If the count were read as 0, the data would be
    // taken for command words and more than one command would come back.
    const auto big = readAll(many);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].unpack.count, 256);
}

// A hand-assembled stream: NOP, an S-8 unpack of 5 vectors at VU address 3
// (5 data bytes, padded to 8), then MSCAL 4 at c + 12.
const std::uint8_t kHandStream[] = {
    0x00, 0x00, 0x00, 0x00,                // NOP
    0x03, 0x00, 0x05, 0x62,                // UNPACK S-8, address 3, NUM 5
    0xFB, 0x02, 0x03, 0x04, 0x05, 0, 0, 0, // -5, 2, 3, 4, 5 and padding
    0x04, 0x00, 0x00, 0x14,                // MSCAL 4
};

// These bytes do not pass through VifWriter, so an encoding mistake shared by writer and reader
// would show here. The unpack word is little-endian 0x62050003: address 3 in the low 16 bits,
// count 5 above it and command 0x62 on top, whose low four bits give format 2. The first data
// byte, 0xFB, is sign-extended to -5.
TEST(VifReader, ReadsAHandAssembledStream) {
    const Bytes stream(std::begin(kHandStream), std::end(kHandStream));
    const auto commands = readAll(stream);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[1].unpack.dataOffset, 8u);
    EXPECT_EQ(unpackComponent(stream, commands[1].unpack, 0, 0), -5);
    EXPECT_EQ(unpackComponent(stream, commands[1].unpack, 4, 0), 5);
    EXPECT_EQ(commands[2].kind, VifCommandKind::programStart);
    EXPECT_EQ(commands[2].programAddress, 4);
}

// Each component format: widths, signs and the unsigned flag.
TEST(VifReader, UnpackComponentsOfEveryFormat) {
    // The upper two bits of a format are the component count less one, and the lower two choose
    // 32, 16 or 8 bits. Format 9 is binary 1001: three components of 16 bits, so its two vectors
    // take 12 bytes.
    struct Case {
        std::uint8_t format;
        std::uint32_t components;
        Bytes data;
        bool isUnsigned;
        std::vector<std::int32_t> expected; // vector 0 then vector 1
    };
    // Formats 1 and 2 run twice on the same bytes to isolate the unsigned flag: 0xFF 0xFF gives -1
    // when signed and 65535 when unsigned. The 32-bit case sets the top bit to show that the whole
    // word is kept.
    const Case cases[] = {
        {0, 1, {1, 0, 0, 0x80, 2, 0, 0, 0}, false, {std::int32_t(0x80000001u), 2}},
        {1, 1, {0xFF, 0xFF, 3, 0}, false, {-1, 3}},
        {1, 1, {0xFF, 0xFF, 3, 0}, true, {0xFFFF, 3}},
        {2, 1, {0x80, 0x7F}, false, {-128, 127}},
        {2, 1, {0x80, 0x7F}, true, {128, 127}},
        {4, 2, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}, false, {1, 2, 3, 4}},
        {5, 2, {0x00, 0x80, 1, 0, 2, 0, 3, 0}, false, {-32768, 1, 2, 3}},
        {6, 2, {0xFE, 1, 2, 3}, false, {-2, 1, 2, 3}},
        {8, 3, Bytes(24, 0), false, {0, 0, 0, 0, 0, 0}},
        {9, 3, {0xF0, 0xFF, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}, false, {-16, 2, 3, 4, 5, 6}},
        {10, 3, {0xFF, 2, 3, 4, 5, 6}, true, {255, 2, 3, 4, 5, 6}},
        {12,
         4,
         Bytes(32, 1),
         false,
         {0x01010101, 0x01010101, 0x01010101, 0x01010101, 0x01010101, 0x01010101, 0x01010101, 0x01010101}},
        {13, 4, {1, 0, 2, 0, 3, 0, 0xFF, 0xFF, 5, 0, 6, 0, 7, 0, 8, 0}, false, {1, 2, 3, -1, 5, 6, 7, 8}},
        {14, 4, {1, 2, 3, 0xFF, 5, 6, 7, 8}, false, {1, 2, 3, -1, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        const Bytes stream = emit::VifWriter().unpack(c.format, 7, 2, c.data, c.isUnsigned).bytes();
        const auto commands = readAll(stream);
        ASSERT_EQ(commands.size(), 1u) << int(c.format);
        EXPECT_EQ(commands[0].unpack.isUnsigned, c.isUnsigned);
        std::vector<std::int32_t> got;
        for (std::uint32_t v = 0; v < 2; ++v)
            for (std::uint32_t k = 0; k < c.components; ++k)
                got.push_back(unpackComponent(stream, commands[0].unpack, v, k));
        EXPECT_EQ(got, c.expected) << "format " << int(c.format);
    }
}

// The payloads are zeros, and a zero word reads as a NOP. Skipping too few bytes after any command
// would therefore add commands and push the total above 12, while skipping too many would swallow
// real ones.
TEST(VifReader, CommandTable) {
    const Bytes packet(32, 0);
    const Bytes stream = emit::VifWriter()
                             .code(0x0404, 0, 0x01)
                             .code(0, 0, 0x05)
                             .code(0, 0, 0x11)
                             .code(9, 0, 0x94) // MSCAL with the interrupt bit
                             .code(3, 0, 0x15)
                             .code(5, 0, 0x17)
                             .code(0, 0, 0x20)
                             .raw(Bytes(4))
                             .code(0, 0, 0x30)
                             .raw(Bytes(16))
                             .code(0, 0, 0x31)
                             .raw(Bytes(16))
                             .code(0, 2, 0x4A)
                             .raw(Bytes(16))
                             .direct(packet)
                             .code(2, 0, 0x51)
                             .raw(packet)
                             .bytes();
    const auto c = readAll(stream);
    ASSERT_EQ(c.size(), 12u);
    // 0x94 is 0x14 with the interrupt bit set, and that bit must not change the kind of command.
    // Index 5 is command 0x17, which has no start address of its own and goes on from where the
    // program stopped, hence the continued flag.
    EXPECT_EQ(c[3].kind, VifCommandKind::programStart);
    EXPECT_EQ(c[3].programAddress, 9);
    EXPECT_FALSE(c[3].continued);
    EXPECT_TRUE(c[5].continued);
    EXPECT_EQ(c[10].kind, VifCommandKind::gifPacket);
    EXPECT_EQ(c[10].packetSize, 32u);
    EXPECT_EQ(c[11].packetOffset, stream.size() - 32);
}

TEST(VifReader, RefusalsNameTheCommandOffset) {
    // Two NOPs put the command under test at offset 8. They also show that commands before a
    // refusal are still delivered, while the refused one is not: the count stays at 2.
    const Bytes lead = emit::VifWriter().nop().nop().bytes();
    // Several cases sit just past a limit. 0x6C with a count of 2 needs 32 bytes and gets 16; 0x4A
    // with a count of 2 needs two 8-byte instructions and gets one; the direct packet is a single
    // byte short of 1048576. 0xEB is 0x6B with the interrupt bit, so its format is 11, and 0x93 is
    // reported as 0x13 because that bit is removed first. In 0x0204 the two cycle lengths, 4 and
    // 2, differ, which makes a stride.
    const std::pair<Bytes, std::string> cases[] = {
        {emit::VifWriter().code(0, 1, 0x63).raw(Bytes(4)).bytes(), "unpack of an unused format at stream offset 0x8"},
        {emit::VifWriter().code(0, 1, 0xEB).raw(Bytes(4)).bytes(), "unpack of an unused format at stream offset 0x8"},
        {emit::VifWriter().code(0, 1, 0x7C).raw(Bytes(16)).bytes(), "masked unpack at stream offset 0x8"},
        {emit::VifWriter().code(0, 2, 0x6C).raw(Bytes(16)).bytes(),
         "unpack data runs past the stream at stream offset 0x8"},
        {emit::VifWriter().code(0x0204, 0, 0x01).bytes(), "write cycle with a stride at stream offset 0x8"},
        {emit::VifWriter().code(1, 0, 0x05).bytes(), "unpack mode other than plain at stream offset 0x8"},
        {emit::VifWriter().code(0, 0, 0x20).bytes(), "mask word runs past the stream at stream offset 0x8"},
        {emit::VifWriter().code(0, 0, 0x30).raw(Bytes(15)).bytes(),
         "row or column data runs past the stream at stream offset 0x8"},
        {emit::VifWriter().code(0, 2, 0x4A).raw(Bytes(8)).bytes(),
         "program upload runs past the stream at stream offset 0x8"},
        {emit::VifWriter().code(0, 0, 0x50).raw(Bytes(1048575)).bytes(),
         "direct packet runs past the stream at stream offset 0x8"},
        {emit::VifWriter().code(0, 0, 0x02).bytes(), "unknown command 0x02 at stream offset 0x8"},
        {emit::VifWriter().code(0, 0, 0x93).bytes(), "unknown command 0x13 at stream offset 0x8"},
    };
    for (const auto& [tail, text] : cases) {
        std::string failure;
        const auto commands = readAll(cat({lead, tail}), &failure);
        EXPECT_EQ(failure, text);
        EXPECT_EQ(commands.size(), 2u) << text;
    }
    // DIRECT with IMM 0 takes 65,536 quadwords.
    const auto whole = readAll(cat({emit::VifWriter().code(0, 0, 0x50).bytes(), Bytes(1048576)}));
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].packetSize, 1048576u);
}

// A valid NOP follows the bad command. The second call must not move on to it, and the message
// keeps the offset of the first failure.
TEST(VifReader, AFailedReaderStaysFailed) {
    const Bytes stream = emit::VifWriter().code(0, 0, 0x02).nop().bytes();
    VifReader reader(stream);
    VifCommand c;
    EXPECT_FALSE(reader.next(c));
    EXPECT_FALSE(reader.next(c));
    EXPECT_EQ(reader.failure(), "unknown command 0x02 at stream offset 0x0");
}

TEST(GifPacket, AppliesAddressAndDataWrites) {
    RegisterConverter converter;
    // Register 0x06 receives the texture setup and 0x42 the blend setup, where 2 << 2 places the
    // value 2 in the second two-bit field. The REGLIST tag in front shows that its three registers
    // are accepted and that parsing goes on to the next tag.
    const emit::RegisterWrite writes[] = {{0x06, emit::tex0(1, 2, 20, 3, 3)}, {0x42, 2u << 2}};
    const Bytes packet = cat({emit::reglist(1, std::vector<std::uint8_t>{1, 2, 3}, std::vector<std::uint64_t>{0, 0, 0}),
                              emit::packedWrites(writes)});
    ASSERT_TRUE(applyGifPacket(packet, converter).ok);
    // The argument is a primitive value: type 4, a triangle strip, with bit 4 turning texturing on
    // and bit 6 turning blending on, so both registers written above matter to the result.
    const auto state = converter.drawState(4 | 1u << 4 | 1u << 6);
    ASSERT_TRUE(state.ok) << state.error;
    EXPECT_EQ(state.value.texture.baseBlock, 1);
    EXPECT_EQ(state.value.blendB, 2);

    // 15 bytes cannot hold a 16-byte tag, so they are ignored, whatever their value.
    EXPECT_TRUE(applyGifPacket(Bytes(15, 0xFF), converter).ok);
    // EOP ends the packet even with more tags behind it.
    const emit::RegisterWrite refused[] = {{0x00, 1}};
    const emit::RegisterWrite fine[] = {{0x47, 0}};
    // The same refused write is placed behind a first part with and without EOP. With EOP it is
    // never reached; without it the error appears, which proves that EOP is what stopped the
    // reading.
    EXPECT_TRUE(applyGifPacket(cat({emit::packedWrites(fine, true), emit::packedWrites(refused)}), converter).ok);
    EXPECT_EQ(applyGifPacket(cat({emit::packedWrites(fine), emit::packedWrites(refused)}), converter).error,
              "a write to register 0x00, which the converters do not hold (value 0x0000000000000001)");
    // NREG 0 counts 16 descriptors: 16 quadwords per loop.
    Bytes sixteen = emit::gifTag(1, emit::Flg::packed, {});
    // 15 quadwords are one short of the 16 needed, so the error gives 256 bytes, starting at 0x10
    // just after the tag. Adding the last quadword makes the same packet acceptable.
    emit::append(sixteen, Bytes(16 * 15, 0));
    EXPECT_EQ(applyGifPacket(sixteen, converter).error, "packet data of 256 bytes at offset 0x10 runs past the packet");
    emit::append(sixteen, Bytes(16, 0));
    EXPECT_TRUE(applyGifPacket(sixteen, converter).ok);
}

TEST(GifPacket, TagPre) {
    // PRE is bit 46 and PRIM starts at bit 47. The low 0x8003 holds a loop count of 3 and the EOP
    // bit, set here to show that neither leaks into the two fields.
    const GifTagPre p = gifTagPre(std::uint64_t{1} << 46 | std::uint64_t{0x5C} << 47 | 0x8003);
    EXPECT_TRUE(p.PRE);
    EXPECT_EQ(p.PRIM, 0x5Cu);
}

} // namespace
} // namespace varnel::assets::gs
