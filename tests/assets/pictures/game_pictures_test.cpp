/*
 * Builds PS2 graphics uploads by hand, places them in a synthetic disc's archive or boot
 * executable, and checks the pictures read back from them. Archive entries go through GameFiles
 * and pictureFromEntry; texture records and packet runs are read from a parsed executable by
 * address. The failing calls also pin how each layer puts its own prefix, such as the picture's
 * name and entry, before the error from below.
 */
#include "assets/pictures/game_pictures.hpp"

#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/gs/gs_fixtures.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

namespace emit = varnel::test::gs;
using emit::Bytes;
using gs::testing::cat;
using gs::testing::pattern;
using test::SyntheticDisc;

TEST(GamePictures, PictureFromAnArchiveEntry) {
    const ReleaseRow& row = kReleaseTable[0];
    SyntheticDisc disc(row);
    const auto indices = pattern(16 * 8, 0xFF);
    const auto palette = pattern(256, 0x80FFFFFF, 2);
    const Bytes chain = emit::dmaChain(
        cat({emit::imageTransfer(0, 2, emit::kPSMT8, 0, 0, 16, 8, indices), emit::paletteTransfer(100, palette)}));
    disc.setEntry(0, chain);
    disc.setPackedEntry(1, chain);
    disc.setEntry(2, emit::dmaTag(0, 7));
    auto game = GameFiles::create(disc.fileSystem(), row);
    ASSERT_TRUE(game.ok) << game.error;
    // Entry 0 holds the chain as it is and entry 1 holds it packed; both must give the same
    // picture.
    for (std::uint32_t entry : {0u, 1u}) {
        // Sizes in tex0 are powers of two: 4 and 3 mean 16 by 8 texels. The 100 matches the block
        // the palette was sent to.
        auto picture = pictureFromEntry(*game.value, entry, emit::tex0(0, 2, emit::kPSMT8, 4, 3, 100), "the logo");
        ASSERT_TRUE(picture.ok) << picture.error;
        EXPECT_EQ(picture.value.width, 16u);
        for (std::size_t k = 0; k < indices.size(); ++k) ASSERT_EQ(picture.value.indices[k], indices[k]);
        EXPECT_EQ(picture.value.palette[200], palette[200]);
    }
    // A width exponent of 11 means 2048 texels, past the limit of 1024.
    EXPECT_EQ(pictureFromEntry(*game.value, 0, emit::tex0(0, 2, emit::kPSMT8, 11, 3, 100), "the logo").error,
              "the logo (entry 0): texture: a texture larger than 1024 texels");
    EXPECT_EQ(pictureFromEntry(*game.value, 2, 0, "the logo").error,
              "the logo (entry 2): course texture chain, tag at offset 0x0: a tag that is neither \"cnt\" nor \"ret\"");
    // Nothing was put in entry 9. rfind with position 0 tests only the start of the text, so the
    // reason after the prefix is left open.
    EXPECT_EQ(pictureFromEntry(*game.value, 9, 0, "the logo").error.rfind("the logo (entry 9): ", 0), 0u);
}

TEST(GamePictures, TextureRecordsAndPacketRuns) {
    SyntheticDisc disc;
    const std::uint32_t base = SyntheticDisc::kLoadAddress + 0x100;
    disc.put64(base, 0x1122334455667788);
    // Each word holds two signed 16-bit fields, low half first: 0xFFFE0001 gives first = 1 and
    // second = -2, and the last word's upper half gives height = 6.
    disc.putWords(base + 8, {0xFFFE0001, 0x00040003, 0x00060005});
    const auto colours = pattern(4, 0xFFFFFF);
    const Bytes gif = emit::imageTransfer(5, 1, emit::kPSMCT24, 0, 0, 2, 2, colours);
    const std::uint32_t run = SyntheticDisc::kLoadAddress + 0x400;
    // The tag's low 16 bits count the 16-byte words that follow it, so the packets start at run +
    // 16, behind the tag's own word.
    disc.put32(run, 0x10000000u | static_cast<std::uint32_t>(gif.size() / 16));
    disc.putBytes(run + 16, gif);
    // A tag of the same kind that counts nothing, which readPacketRun must refuse.
    disc.put32(run + 0x200, 0x10000000u);
    disc.reserveSegment(SyntheticDisc::kLoadAddress + 0x1000);
    auto image = parseExecutable(disc.executableBytes());
    ASSERT_TRUE(image.ok) << image.error;

    auto records = readTextureRecords(image.value, base, 2);
    ASSERT_TRUE(records.ok) << records.error;
    EXPECT_EQ(records.value[0].tex0, 0x1122334455667788u);
    EXPECT_EQ(records.value[0].first, 1);
    EXPECT_EQ(records.value[0].second, -2);
    EXPECT_EQ(records.value[0].height, 6);
    EXPECT_TRUE(readTextureRecords(image.value, base, 0).value.empty());
    auto beyond = readTextureRecords(image.value, 0x7FFFFFF0, 1);
    EXPECT_FALSE(beyond.ok);
    EXPECT_EQ(beyond.error.rfind("executable: ", 0), 0u);

    auto pictures = readPacketRun(image.value, run, "the banner");
    ASSERT_TRUE(pictures.ok) << pictures.error;
    ASSERT_EQ(pictures.value.size(), 1u);
    EXPECT_EQ(pictures.value[0].block, 5u);
    // The 24-bit format stores no alpha, so the reader fills in 0x80 as the top byte.
    EXPECT_EQ(pictures.value[0].picture.pixels[3], colours[3] | 0x80000000u);
    EXPECT_EQ(readPacketRun(image.value, run + 0x200, "the banner").error,
              "the banner: the word at their address is not the tag of a run of packets");
    EXPECT_EQ(readPacketRun(image.value, 0x7FFFFFF0, "the banner").error.rfind("the banner: executable: ", 0), 0u);
    // A tag at the very end of the segment (putting it grows the segment) counting more than remains.
    const std::uint32_t late = SyntheticDisc::kLoadAddress + 0x200000;
    disc.put32(late, 0x1000FFFFu);
    // The first image was parsed before this tag was put, so the executable has to be parsed
    // again.
    auto longRun = parseExecutable(disc.executableBytes());
    ASSERT_TRUE(longRun.ok) << longRun.error;
    EXPECT_EQ(readPacketRun(longRun.value, late, "the banner").error,
              "the banner: the executable does not hold the 65535 words the tag counts");
}

} // namespace
} // namespace varnel::assets
