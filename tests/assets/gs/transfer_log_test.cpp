/*
 * Builds GIF streams in memory and checks how they are recorded as transfers and then turned into
 * pictures. One path runs gs::parseGifStream into a gs::TransferLog and looks at the raw setup and
 * data; the other calls collectTransfers, which joins an indexed picture to the palette sent
 * straight after it. The order of transfers in a stream therefore decides the result. Errors are
 * compared as whole strings, so changing the wording of a message, or the index it names, breaks
 * these tests.
 */
#include "assets/gs/transfer_log.hpp"

#include "assets/gs/gs_fixtures.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

namespace emit = varnel::test::gs;
using emit::Bytes;
using gs::testing::cat;
using gs::testing::pattern;

// The byte count is independent of w and h, which lets a test send too little or too much data for
// the rectangle. The write to 0x53 comes last because it starts the transfer using the buffer,
// position and size set before it. With bytes == 0 the transfer is set up but no IMAGE tag
// follows.
Bytes transferWithData(std::uint32_t dbp, std::uint32_t psm, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                       std::uint32_t h, std::size_t bytes) {
    const emit::RegisterWrite writes[] = {
        {0x50, emit::bitbltbuf(dbp, 4, psm)}, {0x51, emit::trxpos(x, y)}, {0x52, emit::trxreg(w, h)}, {0x53, 0}};
    Bytes out = emit::packedWrites(writes);
    // IMAGE data in whole quadwords.
    if (bytes != 0) emit::append(out, emit::imageTag(Bytes(bytes, 0x11)));
    return out;
}

// A parse error is reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The transfers logged up to that point are still returned, so callers check the size
// before indexing.
std::vector<gs::Transfer> logged(const Bytes& gif) {
    gs::TransferLog log(true);
    auto parsed = gs::parseGifStream(gif, log);
    EXPECT_TRUE(parsed.ok) << parsed.error;
    return log.transfers;
}

TEST(TransferLog, RecordsTransfersWithTheirData) {
    gs::TransferLog log(true);
    EXPECT_EQ(log.imageData(Bytes(16)).error, "image data before any transfer");
    gs::TransferLog quiet(false);
    EXPECT_TRUE(quiet.imageData(Bytes(16)).ok);
    // No buffer has been set on this log, so both writes meet a width of 0. Direction 3 is still
    // refused for its direction, which shows that this check comes first; direction 0 passes it
    // and then fails on the width.
    EXPECT_EQ(log.writeRegister(0x53, 3).error, "a transfer that is not from the host to the chip");
    EXPECT_EQ(log.writeRegister(0x53, 0).error, "image transfer: a destination buffer of width 0");
    const auto transfers = logged(emit::imageTransfer(7, 2, emit::kPSMT8, 3, 4, 5, 6, pattern(30, 0xFF)));
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0].setup.DBP, 7u);
    EXPECT_EQ(transfers[0].setup.DSAX, 3u);
    EXPECT_EQ(transfers[0].setup.RRH, 6u);
    // 5 x 6 texels of 8 bits are 30 bytes, sent as two quadwords. The log keeps the 2 bytes of
    // padding, so readers of the data must take the texel count from the rectangle.
    EXPECT_EQ(transfers[0].data.size(), 32u);
}

TEST(TransferLog, PicturesPairWithThePaletteThatFollows) {
    const auto indices = pattern(12 * 5, 0xFF);
    const auto palette = pattern(256, 0x80FFFFFF, 5);
    const auto nibbles = pattern(3 * 3, 0xF);
    const auto small = pattern(16, 0x80FFFFFF, 6);
    const Bytes gif =
        cat({emit::imageTransfer(100, 2, emit::kPSMT8, 8, 2, 12, 5, indices), emit::paletteTransfer(300, palette),
             emit::imageTransfer(200, 2, emit::kPSMT4, 0, 0, 3, 3, nibbles), emit::paletteTransfer(310, small)});
    auto pictures = collectTransfers(gif, "the pictures");
    ASSERT_TRUE(pictures.ok) << pictures.error;
    ASSERT_EQ(pictures.value.size(), 2u);
    const TransferPicture& a = pictures.value[0];
    EXPECT_EQ(a.block, 100u);
    EXPECT_EQ(a.paletteBlock, 300u);
    EXPECT_EQ(a.x, 8u);
    EXPECT_EQ(a.y, 2u);
    ASSERT_TRUE(a.picture.indexed);
    // Indices come back one per element in row order, with the rectangle's own corner as the
    // origin, although the transfer lands at (8, 2) in its buffer.
    for (std::size_t k = 0; k < indices.size(); ++k) ASSERT_EQ(a.picture.indices[k], indices[k]);
    for (std::size_t e = 0; e < 256; ++e) ASSERT_EQ(a.picture.palette[e], palette[e]);
    const TransferPicture& b = pictures.value[1];
    for (std::size_t k = 0; k < nibbles.size(); ++k) ASSERT_EQ(b.picture.indices[k], nibbles[k]);
    EXPECT_EQ(b.picture.palette[15], small[15]);
    // A palette of 16 colours fills entries 0 to 15, and the entry after them reads as 0.
    EXPECT_EQ(b.picture.palette[16], 0u);
}

// 24-bit texels carry no alpha, so the result gets 0x80, which is full opacity on the GS. They
// need no palette either: two such transfers in a row give two pictures, even side by side in the
// same buffer, and the palette block stays 0.
TEST(TransferLog, TwentyFourBitPicturesAreOpaque) {
    const auto colours = pattern(4, 0xFFFFFF);
    auto pictures = collectTransfers(cat({emit::imageTransfer(0, 1, emit::kPSMCT24, 0, 0, 2, 2, colours),
                                          emit::imageTransfer(0, 1, emit::kPSMCT24, 2, 0, 2, 2, colours)}),
                                     "run");
    ASSERT_TRUE(pictures.ok) << pictures.error;
    ASSERT_EQ(pictures.value.size(), 2u);
    for (const TransferPicture& p : pictures.value) {
        EXPECT_EQ(p.paletteBlock, 0u);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(p.picture.pixels[k], colours[k] | 0x80000000u);
    }
}

TEST(TransferLog, FourBitDataMayCarryUpToAQuadwordOfPadding) {
    // IMAGE data comes in whole quadwords: 3 x 3 texels need 5 bytes, so one
    // quadword is accepted and two are refused; 11 x 3 need 17 bytes and take two.
    struct Case {
        std::uint32_t w, h;
        std::size_t bytes;
        std::string error;
    };
    // Nibbles run on from row to row without padding: 3 x 3 is 9 texels, or 4.5 bytes, rounded up
    // once to 5, not 2 bytes for each row. The accepted size is that count rounded up to 16, so 8
    // x 4, exactly 16 bytes, leaves no room for a second quadword.
    const Case cases[] = {
        {3, 3, 16, ""},
        {3, 3, 32, "run: transfer 0 carries 32 bytes for a rectangle of 5"},
        {11, 3, 16, "run: transfer 0 carries 16 bytes for a rectangle of 17"},
        {11, 3, 32, ""},
        {8, 4, 16, ""},
        {8, 4, 32, "run: transfer 0 carries 32 bytes for a rectangle of 16"},
    };
    for (const Case& c : cases) {
        // The palette is there so that an accepted size gives an empty error; without it the run
        // would be refused for ending on an indexed picture.
        auto result = collectTransfers(cat({transferWithData(0, emit::kPSMT4, 0, 0, c.w, c.h, c.bytes),
                                            emit::paletteTransfer(9, pattern(16, 0xFF))}),
                                       "run");
        EXPECT_EQ(result.error, c.error) << c.w << " x " << c.h << ", " << c.bytes;
    }
}

TEST(TransferLog, RunRefusals) {
    const auto idx = pattern(16, 0xFF);
    // A 16-colour palette is stored as 8 x 2, which puts entry 8 at (0, 1); a 16 x 1 rectangle has
    // no second row and is refused. The 8 x 2 one at x = 8 has the right shape but does not start
    // at the corner. Palette errors name the index of the picture, not of the palette.
    const std::pair<Bytes, std::string> cases[] = {
        {Bytes{}, "run: the run sends none"},
        {emit::paletteTransfer(0, pattern(16, 0xFF)), "run: transfer 0 is a palette with no picture before it"},
        {emit::imageTransfer(0, 2, emit::kPSMT8, 0, 0, 4, 4, idx),
         "run: the last transfer is an indexed picture with no palette after it"},
        {cat({emit::imageTransfer(0, 2, emit::kPSMT4, 0, 0, 4, 4, idx),
              emit::imageTransfer(9, 1, 0, 0, 0, 16, 1, pattern(16, 0xFF))}),
         "run: transfer 0: a palette of 16 x 1 does not hold entry 8"},
        {cat({emit::imageTransfer(0, 2, emit::kPSMT4, 0, 0, 4, 4, idx),
              emit::imageTransfer(9, 1, 0, 8, 0, 8, 2, pattern(16, 0xFF))}),
         "run: transfer 0: an indexed picture is not followed by a 32-bit palette at the corner of its buffer"},
        {cat({emit::imageTransfer(0, 2, emit::kPSMT8, 0, 0, 4, 4, idx), emit::paletteTransfer(9, pattern(16, 0xFF))}),
         "run: transfer 0: a palette of 16 colours for a picture that takes 256"},
        {emit::imageTransfer(0, 2, emit::kPSMT8H, 0, 0, 4, 4, idx), "run: transfer 0 is of storage mode 27"},
        {emit::imageTag(Bytes(16)), "run: image data before any transfer"},
    };
    for (const auto& [gif, text] : cases) EXPECT_EQ(collectTransfers(gif, "run").error, text);
}

} // namespace
} // namespace varnel::assets
