/*
 * Builds streams of register writes and image data, runs them through a fresh interpreter, and
 * compares either the pixels left in memory or the exact refusal text. The interpreter takes bare
 * GIF data, so the one hand-made DMA chain goes through parseDmaChain first. A transfer needs its
 * buffer, position and size registers before the direction write that opens it, and its image data
 * after that. A sprite fill likewise sets frame, scissor and colour state before its two corner
 * writes. Pixels outside the written rectangle are expected to read as zero, which relies on
 * memory that starts out zeroed.
 */
#include "assets/gs/chain_interpreter.hpp"

#include "assets/gs/gs_fixtures.hpp"
#include "support/gs_emit.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::assets::gs {
namespace {

namespace emit = varnel::test::gs;
using emit::Bytes;

using testing::cat;

// Sets up a transfer but carries no pixel data, so a caller that expects success must append image
// tags. The write to 0x53 comes last because it starts the transfer from what the first three
// registers hold. The two similar defaults are different fields: trxdir is the direction written
// to 0x53, while dir is the pixel order packed into the position register.
Bytes transferRegisters(std::uint32_t dbp, std::uint32_t dbw, std::uint32_t psm, std::uint32_t x, std::uint32_t y,
                        std::uint32_t w, std::uint32_t h, std::uint64_t trxdir = 0, std::uint32_t dir = 0) {
    // Register numbers follow the write order: 0x50 destination buffer, 0x51 position, 0x52 size,
    // 0x53 direction.
    const emit::RegisterWrite writes[] = {{0x50, emit::bitbltbuf(dbp, dbw, psm)},
                                          {0x51, emit::trxpos(x, y, dir)},
                                          {0x52, emit::trxreg(w, h)},
                                          {0x53, trxdir}};
    return emit::packedWrites(writes);
}

// Returns w * h pixels in row order, so pixel (x + i, y + j) is at index j * w + i. Addresses are
// worked out from the layout passed in, which must name the same block, width and format as the
// transfer under test.
std::vector<std::uint32_t> readBack(const ImageMemory& m, BufferLayout l, std::uint32_t x, std::uint32_t y,
                                    std::uint32_t w, std::uint32_t h) {
    // Sized before the call because readRect fills the storage it is given; the cast makes the
    // product a size_t multiplication.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    m.readRect(l, x, y, w, h, out);
    return out;
}

// A hand-assembled chain: one 3 x 1 PSMT4 transfer to block 2, width 2, at
// (1, 0), with texels 0xA, 0xB, 0xC in two bytes and 14 bytes of padding.
const std::uint8_t kPsmt4Fixture[] = {
    // cnt tag, 7 quadwords, DIRECTHL 7
    0x07,
    0x00,
    0x00,
    0x10,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0x07,
    0x00,
    0x00,
    0x51,
    // GIF tag: NLOOP 4, PACKED, NREG 1, REGS address-and-data
    0x04,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x10,
    0x0E,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // BITBLTBUF: DBP 2, DBW 2, DPSM 20
    0,
    0,
    0,
    0,
    0x02,
    0x00,
    0x02,
    0x14,
    0x50,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // TRXPOS: DSAX 1
    0,
    0,
    0,
    0,
    0x01,
    0x00,
    0x00,
    0x00,
    0x51,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // TRXREG: 3 x 1
    0x03,
    0,
    0,
    0,
    0x01,
    0,
    0,
    0,
    0x52,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // TRXDIR: host to local
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0x53,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // GIF tag: NLOOP 1, IMAGE
    0x01,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x08,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0xBA,
    0x0C,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // ret
    0,
    0,
    0,
    0x60,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
};

TEST(ChainInterpreter, ReplaysAHandAssembledFourBitTransfer) {
    // Strips the DMA tags and leaves the 7 quadwords between them: a GIF tag, four register
    // writes, an image tag and one quadword of data, 112 bytes in all.
    auto data = parseDmaChain(kPsmt4Fixture, true);
    ASSERT_TRUE(data.ok) << data.error;
    ImageMemory m = makeGsMemoryImage(0);
    ChainInterpreter interpreter(m);
    auto ran = interpreter.run(data.value);
    ASSERT_TRUE(ran.ok) << ran.error;
    // The low nibble of a byte is the earlier pixel, so the data bytes 0xBA, 0x0C read as A, B, C
    // and the fourth nibble is padding. Reading five pixels from x = 0 also covers the neighbours
    // at 0 and 4, which must stay zero.
    EXPECT_EQ(readBack(m, {2, 2, PixelFormat::PSMT4}, 0, 0, 5, 1), (std::vector<std::uint32_t>{0, 0xA, 0xB, 0xC, 0}));
    // Pixel (1, 0) is nibble 8 of the block (low half of byte 4); (2, 0) nibble 32; (3, 0) nibble 40.
    EXPECT_EQ(m.bytes()[2 * 256 + 4], 0x0A);
    // These checks look at raw bytes, so they would catch a wrong pixel address that writing and
    // reading back through the same layout would hide.
    EXPECT_EQ(m.bytes()[2 * 256 + 16], 0x0B);
    EXPECT_EQ(m.bytes()[2 * 256 + 20], 0x0C);
}

TEST(ChainInterpreter, TransfersOfEveryFormatLandWhereTheLayoutSays) {
    for (std::uint32_t psm : emit::kAllFormats) {
        // Values are cut to the format's pixel width, because bits that the format cannot store
        // would not come back and the comparison would fail. A format added to the list with
        // another width needs its own branch here, or it is treated as 4-bit.
        const std::uint32_t mask = psm == emit::kPSMCT32                           ? 0xFFFFFFFF
                                   : (psm == emit::kPSMT8 || psm == emit::kPSMT8H) ? 0xFF
                                                                                   : 0xF;
        // An odd size at an odd position: 703 pixels starting at (11, 5) do not line up with the
        // layout's even-sized blocks, and in the 4-bit formats the data ends in the middle of a
        // byte. The right edge, 11 + 37 = 48, is within the 128 pixels of a buffer of width 2.
        const std::uint32_t w = 37, h = 19;
        std::vector<std::uint32_t> pixels(w * h);
        // The multiplier is odd, so neighbouring pixels differ even in their low four bits: k = 0
        // gives 7 and k = 1 gives 0xE. A swapped or shifted pixel therefore shows up in the
        // comparison.
        for (std::uint32_t k = 0; k < pixels.size(); ++k) pixels[k] = (k * 2246822519u + 7) & mask;
        ImageMemory m = makeGsMemoryImage(0);
        ChainInterpreter interpreter(m);
        const Bytes gif = emit::imageTransfer(96, 2, psm, 11, 5, w, h, pixels);
        auto ran = interpreter.run(gif);
        ASSERT_TRUE(ran.ok) << "mode " << psm << ": " << ran.error;
        EXPECT_EQ(readBack(m, {96, 2, *pixelFormatOf(psm)}, 11, 5, w, h), pixels) << "mode " << psm;
    }
}

TEST(ChainInterpreter, FourBitPaddingIsAcceptedUpToTheQuadword) {
    // Three 4-bit pixels need 2 bytes, while image data comes in whole quadwords, so one quadword
    // necessarily brings 14 bytes of padding.
    const Bytes setup = transferRegisters(0, 2, emit::kPSMT4, 0, 0, 3, 1);
    {
        ImageMemory m = makeGsMemoryImage(0);
        ChainInterpreter interpreter(m);
        EXPECT_TRUE(interpreter.run(cat({setup, emit::imageTag(Bytes(16, 0x21))})).ok);
    }
    {
        ImageMemory m = makeGsMemoryImage(0);
        ChainInterpreter interpreter(m);
        // The second quadword of the same tag cannot be padding: 32 - 2 = 30 bytes are left over,
        // and the whole remainder is counted in the text.
        EXPECT_EQ(interpreter.run(cat({setup, emit::imageTag(Bytes(32, 0x21))})).error,
                  "image transfer: 30 bytes of image data past the rectangle");
    }
    {
        ImageMemory m = makeGsMemoryImage(0);
        ChainInterpreter interpreter(m);
        // Here the extra quadword has its own tag. The first tag completes the rectangle and
        // closes the transfer, so the second is refused as data without a transfer and not as data
        // past the rectangle.
        EXPECT_EQ(interpreter.run(cat({setup, emit::imageTag(Bytes(16)), emit::imageTag(Bytes(16))})).error,
                  "image transfer: image data with no transfer open");
    }
    {
        // 16 x 16 is 128 bytes with no padding at all.
        ImageMemory m = makeGsMemoryImage(0);
        ChainInterpreter interpreter(m);
        EXPECT_TRUE(
            interpreter.run(cat({transferRegisters(0, 2, emit::kPSMT4, 0, 0, 16, 16), emit::imageTag(Bytes(128))})).ok);
    }
}

TEST(ChainInterpreter, ARectangleMaySpanManyImageTags) {
    // 300 pixels of 4 bytes are 1200 bytes, which the loop below splits into 25 tags of 48 bytes,
    // or 12 pixels each. The transfer has to keep its place from one tag to the next.
    std::vector<std::uint32_t> pixels(300);
    for (std::uint32_t k = 0; k < pixels.size(); ++k) pixels[k] = k * 0x01010101u;
    const Bytes data = emit::packPixels(emit::kPSMCT32, pixels);
    // A buffer width of 5 means 320 pixels, the smallest multiple of 64 that holds the 300-pixel
    // row.
    Bytes gif = transferRegisters(0, 5, emit::kPSMCT32, 0, 0, 300, 1);
    for (std::size_t at = 0; at < data.size(); at += 48)
        emit::append(gif, emit::imageTag(std::span<const std::uint8_t>(data).subspan(
                              at, std::min<std::size_t>(48, data.size() - at))));
    ImageMemory m = makeGsMemoryImage(0);
    ChainInterpreter interpreter(m);
    ASSERT_TRUE(interpreter.run(gif).ok);
    EXPECT_EQ(readBack(m, {0, 5, PixelFormat::PSMCT32}, 0, 0, 300, 1), pixels);
}

TEST(ChainInterpreter, DataEndingInsideAPixelKeepsTheWholePixels) {
    ImageMemory m = makeGsMemoryImage(0);
    // Drives ImageTransfer directly because a GIF stream delivers image data in units of 16 bytes,
    // which can never end inside a 4-byte pixel. Register 0x51 is left unwritten, and the pixels
    // land at (0, 0).
    ImageTransfer transfer(m);
    ASSERT_TRUE(transfer.writeRegister(0x50, emit::bitbltbuf(0, 1, emit::kPSMCT32)).ok);
    ASSERT_TRUE(transfer.writeRegister(0x52, emit::trxreg(4, 1)).ok);
    ASSERT_TRUE(transfer.writeRegister(0x53, 0).ok);
    const std::uint8_t six[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(transfer.imageData(six).error, "image transfer: data ends inside a pixel");
    // Bytes 1 to 4 form the first pixel, low byte first, and are already in memory when the error
    // is returned. Bytes 5 and 6 are dropped, so the second pixel stays zero: a failure here does
    // not undo earlier writes.
    EXPECT_EQ(readBack(m, {0, 1, PixelFormat::PSMCT32}, 0, 0, 2, 1), (std::vector<std::uint32_t>{0x04030201, 0}));
}

TEST(ChainInterpreter, TransferRefusals) {
    struct Case {
        Bytes gif;
        std::string text;
    };
    // One unit of buffer width is 64 pixels, so a 5-pixel row from x = 60 ends at 65 and is
    // refused. A 4 x 4 rectangle of 32-bit pixels needs 64 bytes, so the case with 32 bytes ends
    // half filled; that text starts with "chain" because the gap is only known once the stream is
    // over.
    const Case cases[] = {
        {transferRegisters(0, 0, 0, 0, 0, 4, 4), "image transfer: a destination buffer of width 0"},
        {transferRegisters(0, 1, 0, 0, 0, 4, 4, 0, 2),
         "image transfer: pixel order 2 (only left to right, top to bottom is supported)"},
        {transferRegisters(0, 1, 0, 0, 0, 0, 4), "image transfer: an empty rectangle"},
        {transferRegisters(0, 1, 0, 60, 0, 5, 1),
         "image transfer: the rectangle reaches past the width of its destination buffer"},
        {transferRegisters(0, 1, 2, 0, 0, 4, 4),
         "image transfer: pixel storage mode 2 is not one the chains use (0, 19, 20, 27, 36, 44)"},
        {transferRegisters(0, 3, emit::kPSMT8, 0, 0, 4, 4),
         "image transfer: an indexed destination with an odd buffer width"},
        {transferRegisters(0, 1, 0, 0, 0, 4, 4, 1), "image transfer: direction 1 (only host to local is supported)"},
        {transferRegisters(0, 1, 0, 0, 0, 4, 4, 2), "image transfer: direction 2 (only host to local is supported)"},
        {cat({transferRegisters(0, 1, 0, 0, 0, 4, 4), transferRegisters(0, 1, 0, 0, 0, 4, 4)}),
         "image transfer: a new transfer starts before the last one received all its data"},
        {cat({transferRegisters(0, 1, 0, 0, 0, 4, 4), emit::imageTag(Bytes(32))}),
         "chain: it ends before its image transfer received all its data"},
        {emit::imageTag(Bytes(16)), "image transfer: image data with no transfer open"},
    };
    // The exact text matters: the setups without image data would fail anyway for being
    // incomplete, so checking only for failure would not show that the intended rule fired.
    for (const Case& c : cases) {
        ImageMemory m = makeGsMemoryImage(0);
        ChainInterpreter interpreter(m);
        EXPECT_EQ(interpreter.run(c.gif).error, c.text);
    }
    // Accepted edges: 64 pixels exactly, an 8-bit high destination of odd width, direction 3 mid-transfer.
    for (const Bytes& gif : {cat({transferRegisters(0, 1, 0, 60, 0, 4, 1), emit::imageTag(Bytes(16))}),
                             cat({transferRegisters(0, 3, emit::kPSMT8H, 0, 0, 4, 4), emit::imageTag(Bytes(16))}),
                             cat({transferRegisters(0, 1, 0, 0, 0, 2, 2), transferRegisters(0, 1, 0, 0, 0, 2, 2, 3),
                                  emit::imageTag(Bytes(16))})}) {
        // Each stream brings 16 bytes, exactly one rectangle: 4 x 1 or 2 x 2 pixels of 4 bytes, or
        // 4 x 4 pixels of 1 byte. In the last one, direction 3 does not count as a new transfer,
        // so the data still completes the one opened before it.
        ImageMemory m = makeGsMemoryImage(0);
        ChainInterpreter interpreter(m);
        auto ran = interpreter.run(gif);
        EXPECT_TRUE(ran.ok) << ran.error;
    }
}

TEST(ChainInterpreter, RegistersOutsideTransfersAndFillsAreRefused) {
    ImageMemory m = makeGsMemoryImage(0);
    ChainInterpreter interpreter(m);
    const emit::RegisterWrite tex[] = {{0x06, 1}};
    EXPECT_EQ(interpreter.run(emit::packedWrites(tex)).error,
              "chain: a write to register 0x6, which no chain has been seen to use");
    // Register 0x3F is accepted without any transfer or fill around it, and by the same
    // interpreter that has just refused a write.
    const emit::RegisterWrite flush[] = {{0x3F, 0}};
    EXPECT_TRUE(interpreter.run(emit::packedWrites(flush)).ok);
}

// Packs four 16-bit fields: x0 at bit 0, x1 at 16, y0 at 32 and y1 at 48. The bounds are
// inclusive, so 0 to 63 covers 64 pixels. The y values must be widened before the shift, since
// shifting a 32-bit value by 32 or more is undefined.
std::uint64_t scissor(std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1) {
    return x0 | static_cast<std::uint64_t>(x1) << 16 | static_cast<std::uint64_t>(y0) << 32 |
           static_cast<std::uint64_t>(y1) << 48;
}

TEST(SpriteFill, FillsTheRectangleInsideTheScissor) {
    // The fills name frame 1, and the pixels are read at block 32, because a frame address counts
    // units of 32 blocks while a transfer address counts single blocks.
    const BufferLayout frame{32, 1, PixelFormat::PSMCT32};
    {
        ImageMemory m = makeGsMemoryImage(0);
        ChainInterpreter interpreter(m);
        ASSERT_TRUE(interpreter.run(emit::spriteFill(1, 1, 0, 0, 10, 10, 0x80FF0000, scissor(0, 63, 0, 63))).ok);
        // Reads two pixels beyond the 10 x 10 fill on the right and below, so a fill that included
        // its end corner would be noticed.
        const auto pixels = readBack(m, frame, 0, 0, 12, 12);
        for (std::uint32_t y = 0; y < 12; ++y)
            for (std::uint32_t x = 0; x < 12; ++x)
                EXPECT_EQ(pixels[y * 12 + x], (x < 10 && y < 10) ? 0x80FF0000u : 0u) << x << ", " << y;
    }
    {
        ImageMemory m = makeGsMemoryImage(0);
        ChainInterpreter interpreter(m);
        // A scissor of 0 still lets one pixel through: both bounds are 0 and inclusive, so only
        // (0, 0) of the 10 x 10 rectangle is painted.
        ASSERT_TRUE(interpreter.run(emit::spriteFill(1, 1, 0, 0, 10, 10, 0x12345678, 0)).ok);
        const auto pixels = readBack(m, frame, 0, 0, 2, 2);
        EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0x12345678, 0, 0, 0}));
    }
    {
        // Zero width draws nothing; a rectangle clipped away past the frame's width succeeds.
        ImageMemory m = makeGsMemoryImage(0);
        ChainInterpreter interpreter(m);
        EXPECT_TRUE(interpreter.run(emit::spriteFill(1, 1, 1, 1, 1, 3, 0xFFFFFFFF, scissor(0, 63, 0, 63))).ok);
        EXPECT_TRUE(interpreter.run(emit::spriteFill(1, 1, 70, 0, 90, 4, 0xFFFFFFFF, scissor(0, 63, 0, 63))).ok);
        EXPECT_EQ(readBack(m, frame, 0, 0, 4, 4), std::vector<std::uint32_t>(16, 0));
        // Width is checked after clipping. The sprite from 70 to 90 above is clipped to nothing by
        // a scissor ending at 63 and succeeds, while this one keeps columns 60 to 89 under a
        // scissor ending at 100 and passes the frame's 64 pixels.
        EXPECT_EQ(interpreter.run(emit::spriteFill(1, 1, 60, 0, 90, 4, 1, scissor(0, 100, 0, 63))).error,
                  "sprite fill: the rectangle reaches past the frame's width");
    }
}

TEST(SpriteFill, RefusesWhatTheChainsNeverAsk) {
    struct Case {
        std::vector<emit::RegisterWrite> writes;
        std::string text;
    };
    // Frame address 1 in the low bits and width 1 from bit 16; the cases below replace this value
    // or set further bits in it.
    const std::uint64_t frame = 1 | 1u << 16;
    // Starts from a state that draws, so each case fails for the one thing it changes. Corner
    // coordinates have four fraction bits: 160 is pixel 10, and the 8 in the last case is half a
    // pixel.
    auto sprite = [&](std::vector<emit::RegisterWrite> pre, std::uint64_t v0 = 0, std::uint64_t v1 = 160 | 160u << 16) {
        std::vector<emit::RegisterWrite> w = {
            {0x4D, frame}, {0x1A, 1}, {0x41, scissor(0, 63, 0, 63)}, {0x00, 6 | 1u << 9}};
        // The case's writes go after the valid ones, replacing their values, and before the two
        // 0x05 writes, which supply the corners and trigger the drawing.
        w.insert(w.end(), pre.begin(), pre.end());
        w.push_back({0x05, v0});
        w.push_back({0x05, v1});
        return w;
    };
    const Case cases[] = {
        {sprite({{0x00, 4 | 1u << 9}}), "sprite fill: primitive type 4 is not a sprite"},
        {sprite({{0x00, 6 | 1u << 9 | 1u << 4}}),
         "sprite fill: PRIM asks for a texture, fog, blending or anti-aliasing"},
        {sprite({{0x00, 6}}), "sprite fill: PRIM selects context 1, whose registers the chains never set"},
        {sprite({{0x1A, 0}}), "sprite fill: PRMODECONT does not take the attributes from PRIM"},
        {sprite({{0x48, 1}}), "sprite fill: TEST_2 enables an alpha, destination-alpha or depth test"},
        {sprite({{0x4D, frame | 1u << 24}}), "sprite fill: the frame is not 32-bit colour"},
        {sprite({{0x4D, frame | std::uint64_t{1} << 40}}), "sprite fill: FRAME_2 masks bits of the frame"},
        {sprite({{0x4D, 1}}), "sprite fill: a frame of width 0"},
        {sprite({{0x19, 16}}), "sprite fill: a corner left of or above the drawing offset"},
        {sprite({}, 8), "sprite fill: a corner that is not on a pixel edge"},
    };
    for (const Case& c : cases) {
        ImageMemory m = makeGsMemoryImage(0);
        ChainInterpreter interpreter(m);
        EXPECT_EQ(interpreter.run(emit::packedWrites(c.writes)).error, c.text);
    }
}

TEST(SpriteFill, WritingPrimDropsAHeldVertex) {
    ImageMemory m = makeGsMemoryImage(0);
    ChainInterpreter interpreter(m);
    // The first 0x05 leaves corner (0, 0) waiting for its partner, and the second PRIM write must
    // discard it. The next two corners, 16 and 32, are pixels 1 and 2. If the old corner survived,
    // it would pair with (1, 1) and paint pixel (0, 0) instead.
    const emit::RegisterWrite writes[] = {
        {0x4D, 1 | 1u << 16},  {0x1A, 1}, {0x41, scissor(0, 63, 0, 63)}, {0x01, 0xAA},
        {0x00, 6 | 1u << 9},   {0x05, 0}, {0x00, 6 | 1u << 9},           {0x05, 16 | 16u << 16},
        {0x05, 32 | 32u << 16}};
    ASSERT_TRUE(interpreter.run(emit::packedWrites(writes)).ok);
    // Only the second pair drew: pixel (1, 1), not (0, 0).
    EXPECT_EQ(readBack(m, {32, 1, PixelFormat::PSMCT32}, 0, 0, 2, 2), (std::vector<std::uint32_t>{0, 0, 0, 0xAA}));
}

} // namespace
} // namespace varnel::assets::gs
