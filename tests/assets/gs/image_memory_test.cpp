/*
 * Pins the mapping from pixels to memory addresses, then checks that reads and writes follow it.
 * Fixed cases give the expected address for a block, width and format, and hand-worked bytes tie
 * those addresses to what writeRow stores. Later tests go through writeRow, fillRect and readRect
 * only, so they show that the paths agree with each other, while the fixed tables show that they
 * agree on the right place. The tests share no image: each one builds its own with
 * makeGsMemoryImage.
 */
#include "assets/gs/image_memory.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace varnel::assets::gs {
namespace {

// The loops below take their formats from this list, so a format left out of it loses the mode
// number, locate and round-trip checks without any test failing.
constexpr PixelFormat kFormats[] = {PixelFormat::PSMCT32, PixelFormat::PSMT8,   PixelFormat::PSMT4,
                                    PixelFormat::PSMT8H,  PixelFormat::PSMT4HL, PixelFormat::PSMT4HH};

// Reads a 1 x 1 rectangle into a span over the local value. The span must hold exactly width *
// height values, here one. The 0 it starts from is what comes back if readRect writes nothing.
std::uint32_t readOne(const ImageMemory& m, const BufferLayout& l, std::uint32_t x, std::uint32_t y) {
    std::uint32_t v = 0;
    m.readRect(l, x, y, 1, 1, std::span<std::uint32_t>(&v, 1));
    return v;
}

TEST(ImageMemory, FreshImageReadsItsFill) {
    const ImageMemory m = makeGsMemoryImage(0xFF);
    // 0x400000 bytes are 16384 blocks of 256 bytes, so block numbers run from 0 to 16383.
    ASSERT_EQ(m.bytes().size(), 0x400000u);
    EXPECT_EQ(readOne(m, {0, 1, PixelFormat::PSMCT32}, 5, 7), 0xFFFFFFFFu);
    // A read returns only the bits its format owns: with every bit set, a 4-bit format gives 15
    // and an 8-bit one 0xFF, not the whole word.
    EXPECT_EQ(readOne(m, {100, 2, PixelFormat::PSMT4}, 77, 3), 15u);
    EXPECT_EQ(readOne(m, {100, 2, PixelFormat::PSMT4HH}, 77, 3), 15u);
    EXPECT_EQ(readOne(m, {100, 2, PixelFormat::PSMT8H}, 77, 3), 0xFFu);
}

TEST(ImageMemory, ModeNumbersAreTheSixFormats) {
    // The enumerators' values are the mode numbers themselves, so a cast to an integer and back
    // through pixelFormatOf must give the same format. Other numbers give an empty optional.
    for (PixelFormat f : kFormats) EXPECT_EQ(pixelFormatOf(static_cast<std::uint32_t>(f)), f);
    for (std::uint32_t mode : {1u, 2u, 10u, 18u, 21u, 255u}) EXPECT_FALSE(pixelFormatOf(mode).has_value());
}

// The published arrangement of each layout, pixel by pixel (element addresses at block 0).
struct SwizzleCase {
    // The unit of the address depends on the format: 32-bit words for PSMCT32 and the three high
    // formats, bytes for PSMT8 and nibbles for PSMT4. The width counts units of 64 pixels: in
    // PSMCT32 with width 2, row 32 starts after two pages of 2048 words, at 4096.
    PixelFormat format;
    std::uint32_t width, x, y, address;
};

TEST(ImageMemory, SwizzleExamplesOfEveryFormat) {
    // Most rows move a single coordinate, so a failure points at one address bit or block step.
    // The mixed ones add up: PSMT4HL at (9, 1) is block 1 (64 words) plus 1 for x0 and 2 for y0,
    // which makes 67. In PSMT4, (0, 4) is one column of 128 nibbles plus 64 for the swap.
    const SwizzleCase cases[] = {
        // 32-bit layout: word bits x0 y0 x1 x2, columns of two rows, 8 x 8 blocks 0 1 4 5 / 2 3 6 7.
        {PixelFormat::PSMCT32, 1, 1, 0, 1},
        {PixelFormat::PSMCT32, 1, 0, 1, 2},
        {PixelFormat::PSMCT32, 1, 2, 0, 4},
        {PixelFormat::PSMCT32, 1, 4, 0, 8},
        {PixelFormat::PSMCT32, 1, 0, 2, 16},
        {PixelFormat::PSMCT32, 1, 8, 0, 64},
        {PixelFormat::PSMCT32, 1, 0, 8, 128},
        {PixelFormat::PSMCT32, 1, 16, 0, 256},
        {PixelFormat::PSMCT32, 1, 0, 16, 512},
        {PixelFormat::PSMCT32, 1, 32, 0, 1024},
        {PixelFormat::PSMCT32, 2, 64, 0, 2048},
        {PixelFormat::PSMCT32, 2, 0, 32, 4096},
        {PixelFormat::PSMT8H, 1, 8, 8, 192},
        {PixelFormat::PSMT4HL, 1, 9, 1, 67},
        {PixelFormat::PSMT4HH, 1, 63, 31, 2047},
        // PSMT8: the x2 swap at rows 2 and 3 of a column, the other way in the second column.
        {PixelFormat::PSMT8, 2, 4, 2, 1},
        {PixelFormat::PSMT8, 2, 0, 2, 33},
        {PixelFormat::PSMT8, 2, 0, 4, 96},
        {PixelFormat::PSMT8, 2, 1, 0, 4},
        {PixelFormat::PSMT8, 2, 8, 0, 2},
        {PixelFormat::PSMT8, 2, 16, 0, 256},
        {PixelFormat::PSMT8, 2, 0, 16, 512},
        {PixelFormat::PSMT8, 2, 128, 0, 8192},
        // PSMT4: 32 x 16 blocks in the 4 x 8 arrangement 0 2 8 10 / 1 3 9 11 ...
        {PixelFormat::PSMT4, 2, 1, 0, 8},
        {PixelFormat::PSMT4, 2, 8, 0, 2},
        {PixelFormat::PSMT4, 2, 16, 0, 4},
        {PixelFormat::PSMT4, 2, 0, 1, 16},
        {PixelFormat::PSMT4, 2, 4, 2, 1},
        {PixelFormat::PSMT4, 2, 0, 2, 65},
        {PixelFormat::PSMT4, 2, 32, 0, 1024},
        {PixelFormat::PSMT4, 2, 0, 16, 512},
        {PixelFormat::PSMT4, 2, 0, 4, 128 + 64},
        {PixelFormat::PSMT4, 2, 128, 0, 16384},
    };
    for (const SwizzleCase& c : cases) {
        // Base block 0 leaves the pure arrangement: no base is added and none of these addresses
        // reaches the end of the memory.
        const BufferLayout layout{0, c.width, c.format};
        EXPECT_EQ(ImageMemory::wordAddress(layout, c.x, c.y), c.address)
            << "format " << int(c.format) << " at (" << c.x << ", " << c.y << ")";
    }
}

// Hand-worked bytes of each format's write at block 0.
TEST(ImageMemory, WritesLandOnTheHandWorkedBytes) {
    // The field byte is an offset into the raw memory, before is the value put there ahead of the
    // write and after is the value expected once it is done. Some values are wider than their
    // format, such as 0x15C for PSMT8, to show that the extra high bits are dropped and do not
    // spill over.
    struct Case {
        PixelFormat format;
        std::uint32_t x, y, value;
        std::size_t byte;
        std::uint8_t before, after;
    };
    const Case cases[] = {
        {PixelFormat::PSMCT32, 1, 0, 0xAABBCCDD, 4, 0x00, 0xDD}, // word 1, low byte first
        {PixelFormat::PSMCT32, 1, 0, 0xAABBCCDD, 7, 0x00, 0xAA},
        {PixelFormat::PSMT8, 4, 2, 0x15C, 1, 0x00, 0x5C},   // byte 1: the x2 swap
        {PixelFormat::PSMT4, 1, 0, 0x1F, 4, 0xA0, 0xAF},    // nibble 8: low half of byte 4
        {PixelFormat::PSMT4, 0, 1, 0x3, 8, 0xA0, 0xA3},     // nibble 16: low half of byte 8
        {PixelFormat::PSMT8H, 0, 1, 0xAB, 11, 0x11, 0xAB},  // word 2, bits 24..31
        {PixelFormat::PSMT4HL, 2, 0, 0x17, 19, 0xF0, 0xF7}, // word 4, bits 24..27
        {PixelFormat::PSMT4HH, 2, 0, 0x1C, 19, 0x0F, 0xCF}, // word 4, bits 28..31
    };
    for (const Case& c : cases) {
        // A new image for each case keeps the bytes of one write from helping or hiding another.
        ImageMemory m = makeGsMemoryImage(0);
        // The nibble cases need a non-zero neighbour here. On a zeroed byte, a write that cleared
        // the other half would give the same result as one that kept it.
        m.bytes()[c.byte] = c.before;
        m.writeRow({0, 2, c.format}, c.x, c.y, std::span<const std::uint32_t>(&c.value, 1));
        EXPECT_EQ(m.bytes()[c.byte], c.after) << "format " << int(c.format);
    }
}

TEST(ImageMemory, AFourBitWriteKeepsTheOtherHalfOfItsByte) {
    ImageMemory m = makeGsMemoryImage(0);
    m.bytes()[4] = 0xA0;
    const std::uint32_t value = 0x1F;
    m.writeRow({0, 2, PixelFormat::PSMT4}, 1, 0, std::span<const std::uint32_t>(&value, 1));
    EXPECT_EQ(m.bytes()[4], 0xAF);
    // The written 0x1F comes back as 15, since bit 4 was cut off by the write. The 0xA in the
    // other half does not leak into the value read.
    EXPECT_EQ(readOne(m, {0, 2, PixelFormat::PSMT4}, 1, 0), 15u);
}

TEST(ImageMemory, HighFormatsShareTheWordsOfThe32BitBuffer) {
    ImageMemory m = makeGsMemoryImage(0);
    const BufferLayout colour{10, 1, PixelFormat::PSMCT32};
    // 64 x 32 pixels are one whole page at width 1, so each pixel used below starts from the known
    // word 0x11223344.
    m.fillRect(colour, 0, 0, 64, 32, 0x11223344);
    const std::uint32_t index = 0xAB;
    // Same base block, width and coordinates as the colour buffer, so the index lands in the top
    // byte of the word of pixel (5, 6): 0x11 becomes 0xAB and the lower 24 bits stay.
    m.writeRow({10, 1, PixelFormat::PSMT8H}, 5, 6, std::span<const std::uint32_t>(&index, 1));
    EXPECT_EQ(readOne(m, colour, 5, 6), 0xAB223344u);
    EXPECT_EQ(readOne(m, colour, 6, 6), 0x11223344u);
    const std::uint32_t low = 0x7, high = 0xC;
    // Two halves of one top byte written separately: 7 goes to bits 24..27 and 0xC to bits 28..31,
    // which makes 0xC7. Each write must keep the other's half, and PSMT8H then reads both as one
    // index.
    m.writeRow({10, 1, PixelFormat::PSMT4HL}, 7, 6, std::span<const std::uint32_t>(&low, 1));
    m.writeRow({10, 1, PixelFormat::PSMT4HH}, 7, 6, std::span<const std::uint32_t>(&high, 1));
    EXPECT_EQ(readOne(m, colour, 7, 6), 0xC7223344u);
    EXPECT_EQ(readOne(m, {10, 1, PixelFormat::PSMT4HL}, 7, 6), 0x7u);
    EXPECT_EQ(readOne(m, {10, 1, PixelFormat::PSMT4HH}, 7, 6), 0xCu);
    EXPECT_EQ(readOne(m, {10, 1, PixelFormat::PSMT8H}, 7, 6), 0xC7u);
}

TEST(ImageMemory, IndexedBuffersWithOddWidthsUseHalfAsManyPages) {
    // Width 1 gives 0 pages per row: every row of pages falls on the first.
    for (PixelFormat f : {PixelFormat::PSMT8, PixelFormat::PSMT4}) {
        // The height of one page: 64 rows in PSMT8 and 128 in PSMT4. Row number rows is therefore
        // the first line of the second row of pages, where the pages per row first enter the
        // address.
        const std::uint32_t rows = f == PixelFormat::PSMT8 ? 64 : 128;
        EXPECT_EQ(ImageMemory::wordAddress({0, 1, f}, 3, rows), ImageMemory::wordAddress({0, 1, f}, 3, 0));
        // Width 3 holds one page per row, like width 2.
        EXPECT_EQ(ImageMemory::wordAddress({0, 3, f}, 3, rows), ImageMemory::wordAddress({0, 2, f}, 3, rows));
        // The comparison with width 2 would also pass if both widths stayed on the first page.
        // This line rules that out.
        EXPECT_NE(ImageMemory::wordAddress({0, 3, f}, 3, rows), ImageMemory::wordAddress({0, 3, f}, 3, 0));
    }
    // The 32-bit layout takes the width as it is.
    EXPECT_EQ(ImageMemory::wordAddress({0, 3, PixelFormat::PSMCT32}, 0, 32), 3u * 2048);
}

TEST(ImageMemory, AddressesWrapAtTheEndOfTheMemory) {
    // Each of the three pixels lies in the second block of its buffer. With base 16383 that is
    // block 16384, which wraps to block 0.
    EXPECT_EQ(ImageMemory::wordAddress({16383, 1, PixelFormat::PSMCT32}, 8, 0), 0u);
    EXPECT_EQ(ImageMemory::wordAddress({16383, 2, PixelFormat::PSMT8}, 16, 0), 0u);
    EXPECT_EQ(ImageMemory::wordAddress({16383, 2, PixelFormat::PSMT4}, 0, 16), 0u);

    ImageMemory m = makeGsMemoryImage(0);
    const BufferLayout layout{16383, 1, PixelFormat::PSMCT32};
    // 16 x 8 pixels of PSMCT32 are two blocks, so this fill covers the last block of the memory
    // and then the first.
    m.fillRect(layout, 0, 0, 16, 8, 0xDEADBEEF);
    std::vector<std::uint32_t> back(16 * 8);
    m.readRect(layout, 0, 0, 16, 8, back);
    for (std::uint32_t v : back) EXPECT_EQ(v, 0xDEADBEEFu);
    // The second block of the rectangle landed on block 0.
    EXPECT_EQ(m.bytes()[0], 0xEF);
    // The last byte belongs to pixel (7, 7) of the last block. Words are stored low byte first, so
    // it holds the high byte 0xDE, while byte 0 holds the low byte 0xEF.
    EXPECT_EQ(m.bytes()[0x400000 - 1], 0xDE);
}

TEST(ImageMemory, LocateAgreesWithWordAddressForEveryFormat) {
    // Base 37 does not start on a multiple of the 32 blocks of a page, and 16380 makes the
    // addresses wrap within the first page. Widths 1 and 3 bring in the halving of odd widths for
    // the indexed formats.
    const std::uint32_t bases[] = {0, 37, 16380};
    const std::uint32_t widths[] = {1, 2, 3, 10};
    for (PixelFormat f : kFormats) {
        for (std::uint32_t base : bases) {
            for (std::uint32_t width : widths) {
                const BufferLayout layout{base, width, f};
                // Steps of 7 and 3 share no factor with the block and page sizes, which are powers
                // of two, so the samples drift through the positions inside a block instead of
                // hitting the same ones. Columns up to 699 also run past the widest buffer, 640
                // pixels, where both ways must still agree.
                for (std::uint32_t y = 0; y < 300; y += 7) {
                    // A RowLocator is made once for a row and then asked for each column, whereas
                    // wordAddress works from both coordinates every time. The two must give the
                    // same address for any pixel sampled here.
                    const RowLocator row = ImageMemory::locate(layout, y);
                    for (std::uint32_t x = 0; x < 700; x += 3)
                        ASSERT_EQ(row.address(x), ImageMemory::wordAddress(layout, x, y))
                            << "format " << int(f) << " base " << base << " width " << width << " at (" << x << ", "
                            << y << ")";
                }
            }
        }
    }
}

TEST(ImageMemory, AnUnknownFormatIsIgnored) {
    ImageMemory m = makeGsMemoryImage(0x5A);
    // 2 is a mode number that pixelFormatOf turns down, so the cast forces a layout with no
    // arrangement behind it.
    const BufferLayout layout{0, 1, static_cast<PixelFormat>(2)};
    EXPECT_EQ(ImageMemory::wordAddress(layout, 9, 9), 0u);
    // wordAddress answers 0 for such a layout, so a fill that went ahead would clear byte 0. The
    // 0x5A left there shows that nothing was written.
    m.fillRect(layout, 0, 0, 64, 64, 0);
    EXPECT_EQ(m.bytes()[0], 0x5A);
    std::vector<std::uint32_t> out(4, 7);
    // The output has the required 2 * 2 values, so the size contract holds and only the format is
    // at issue. The 7s stay because readRect leaves the output as it was.
    m.readRect(layout, 0, 0, 2, 2, out);
    EXPECT_EQ(out[0], 7u);
}

TEST(ImageMemory, RectanglesRoundTripInEveryFormat) {
    for (PixelFormat f : kFormats) {
        ImageMemory m = makeGsMemoryImage(0);
        // Width 4 is 256 pixels. Columns 3 to 133 start off any block border and cross a page
        // border in every format, at 64 or at 128.
        const BufferLayout layout{64, 4, f};
        // A write keeps only the bits of its format, so the source values are cut to them first.
        // Otherwise the comparison would fail on bits that cannot be stored.
        const std::uint32_t mask = f == PixelFormat::PSMCT32                               ? 0xFFFFFFFFu
                                   : (f == PixelFormat::PSMT8 || f == PixelFormat::PSMT8H) ? 0xFFu
                                                                                           : 0xFu;
        const std::uint32_t w = 131, h = 45;
        std::vector<std::uint32_t> written(w * h);
        for (std::uint32_t i = 0; i < h; ++i) {
            for (std::uint32_t j = 0; j < w; ++j) written[i * w + j] = (i * 2654435761u + j * 40503u) & mask;
            m.writeRow(layout, 3, 5 + i, std::span<const std::uint32_t>(written).subspan(i * w, w));
        }
        // Reading starts only after the last row is written. If two pixels shared an element, the
        // later write would have replaced the earlier one and the comparison would show it.
        std::vector<std::uint32_t> back(w * h);
        m.readRect(layout, 3, 5, w, h, back);
        EXPECT_EQ(back, written) << "format " << int(f);
        // The overload for bytes returns the low byte of each value: the whole index for the
        // indexed formats, but only the lowest colour byte for PSMCT32.
        std::vector<std::uint8_t> low(w * h);
        m.readRect(layout, 3, 5, w, h, low);
        for (std::size_t k = 0; k < low.size(); ++k) ASSERT_EQ(low[k], static_cast<std::uint8_t>(written[k]));
    }
}

TEST(ImageMemoryDeathTest, ReadRectRefusesAnOutputOfTheWrongSize) {
    const ImageMemory m = makeGsMemoryImage(0);
    // Seven values for a 2 x 3 rectangle, one more than the six needed: an output that is too
    // large is refused as well as one that is too small.
    std::vector<std::uint32_t> out(2 * 3 + 1);
    EXPECT_DEATH(m.readRect({0, 1, PixelFormat::PSMCT32}, 0, 0, 2, 3, out),
                 "contract violated: ImageMemory::readRect: the output holds other than width \\* height values");
}

TEST(ImageMemory, CopiesAreDeep) {
    ImageMemory a = makeGsMemoryImage(1);
    ImageMemory b = a;
    // The write goes to the copy. If both shared one buffer, a would read 9 here instead of its
    // fill of 1.
    b.bytes()[10] = 9;
    EXPECT_EQ(a.bytes()[10], 1);
    ImageMemory c = std::move(b);
    EXPECT_EQ(c.bytes()[10], 9);
}

} // namespace
} // namespace varnel::assets::gs
