// Stream rows: where a block lies, the rows a request needs, the window, and
// the refusals.

#include "audio/stream_layout.hpp"
#include "support/sound_builders.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace varnel::audio {
namespace {

using test::adpcmFill;

// Block b of channel i holds predictor 0, scale 12 and the nibble (b + 3 i) mod 8, so its first value names it.
test::AdpcmBlock numbered(std::uint32_t channel, std::uint32_t block) {
    // The block number doubles as the flag byte, so a test can read from flags which block was
    // decoded. The nibble stays in 0 to 7, so it is never negative as a signed 4-bit value, and
    // scale 12 with predictor 0 decodes it to itself: channel 1, block 17 gives 20 mod 8 = 4.
    return adpcmFill(0, 12, static_cast<std::uint8_t>(block), static_cast<int>((block + 3 * channel) % 8));
}

TEST(StreamLayout, Block17OfChannel1LiesAtByte784) {
    const auto bytes = test::streamRows(2, 2, numbered);
    ASSERT_EQ(bytes.size(), 1024u);
    auto layout = makeStreamLayout(bytes.size(), 2);
    ASSERT_TRUE(layout.ok);
    // blockCount is per channel: 1,024 bytes are two rows of 2 x 256, and each row holds 16 blocks
    // of every channel.
    EXPECT_EQ(layout.value.blockCount, 32u);
    EXPECT_EQ(layout.value.blockOffset(1, 17), 784u); // ((2 x 1 + 1) x 16 + 1) x 16
    EXPECT_EQ(bytes[784 + 1], 17);                    // the flag byte of block 17
    EXPECT_EQ(bytes[784 + 2] & 0x0F, (17 + 3) % 8);
}

TEST(StreamLayout, RefusesWhatIsNotWholeRows) {
    struct Case {
        std::uint64_t size;
        std::uint32_t channels;
        std::string text;
    };
    // Zero bytes would divide evenly into rows of any length, so the empty stream needs a refusal
    // of its own. 300 bytes leave 44 over after one mono row, and 512 bytes are less than one
    // 768-byte row of three channels.
    for (const auto& c : {Case{512, 0, "a stream of no channel"}, Case{0, 2, "an empty stream"},
                          Case{300, 1, "a stream of 300 bytes is not whole rows of 1 channels of 0x100 bytes"},
                          Case{512, 3, "a stream of 512 bytes is not whole rows of 3 channels of 0x100 bytes"},
                          // 2^24 channels make 2^32-byte rows, not rows of no bytes.
                          Case{1u << 20, 1u << 24,
                               "a stream of 1048576 bytes is not whole rows of 16777216 channels of 0x100 bytes"}}) {
        auto layout = makeStreamLayout(c.size, c.channels);
        EXPECT_FALSE(layout.ok);
        EXPECT_EQ(layout.error, c.text);
    }
}

TEST(StreamLayout, DecodesEveryChannelInOrderAndStopsAtTheEnd) {
    auto clip = std::make_shared<const std::vector<std::uint8_t>>(test::streamRows(2, 2, numbered));
    auto layout = makeStreamLayout(clip, 2);
    ASSERT_TRUE(layout.ok);
    StreamLayout& l = layout.value;
    EXPECT_EQ(l.rowsFor(16), (std::pair<std::uint64_t, std::uint64_t>{0, 512}));
    // The position counts blocks of one channel, not bytes.
    l.position = 8;
    EXPECT_EQ(l.rowsFor(16), (std::pair<std::uint64_t, std::uint64_t>{0, 1024})); // blocks 8 to 23: rows 0 and 1
    l.position = 0;
    // Taking 30 of the 32 blocks crosses the row boundary at block 16 and leaves two, so the next
    // request for 16 comes back short instead of failing.
    auto first = l.decode(30, *clip, 0);
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_EQ(first.value.pcm.size(), 2u);
    EXPECT_EQ(first.value.pcm[1].size(), 30u * 28);
    EXPECT_EQ(first.value.flags[1][17], 17);
    const int nibble = (17 + 3) % 8;
    EXPECT_EQ(first.value.pcm[1][17 * 28], nibble);
    auto rest = l.decode(16, *clip, 0);
    ASSERT_TRUE(rest.ok);
    EXPECT_EQ(rest.value.pcm[0].size(), 2u * 28);
    EXPECT_EQ(rest.value.flags[0].size(), 2u);
    // Reading at the end is a success with no samples. The list still has one entry per channel,
    // so a caller may look at pcm[0] to find the end.
    auto end = l.decode(16, *clip, 0);
    ASSERT_TRUE(end.ok);
    EXPECT_EQ(end.value.pcm.size(), 2u);
    EXPECT_TRUE(end.value.pcm[0].empty());
    EXPECT_TRUE(end.value.flags[1].empty());
    EXPECT_EQ(l.rowsFor(16), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
}

TEST(StreamLayout, AWindowThatMissesARowKeepsThePosition) {
    const auto bytes = test::streamRows(2, 2, numbered);
    auto layout = makeStreamLayout(bytes.size(), 2);
    StreamLayout& l = layout.value;
    l.position = 8;
    // The window holds row 0 alone, while blocks 8 to 23 need both rows.
    const std::span<const std::uint8_t> window(bytes.data(), 512);
    auto missed = l.decode(16, window, 0);
    EXPECT_EQ(missed.error, "the bytes 0 to 1024 of the stream are not in the window given (0 to 512)");
    // The position must not move on a miss, or the blocks would be skipped once the caller has
    // loaded the right bytes.
    EXPECT_EQ(l.position, 8u);
    // The second row alone, at its offset.
    l.position = 16;
    // The last argument is where the window starts in the stream, so block 16 is found at window
    // byte 0.
    auto second = l.decode(16, std::span<const std::uint8_t>(bytes).subspan(512), 512);
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(second.value.flags[0][1], 17);
}

TEST(StreamLayout, ARefusedBlockEndsTheStream) {
    auto bytes = test::streamRows(2, 1, numbered);
    bytes[(1 * 16 + 3) * 16] = 0x5D; // channel 1, block 3: predictor 5
    auto layout = makeStreamLayout(bytes.size(), 2);
    StreamLayout& l = layout.value;
    auto bad = l.decode(16, bytes, 0);
    EXPECT_EQ(bad.error, "channel 1, block 3: the predictor 5");
    // The refusal does not advance the position, but it is remembered: the next call asks only for
    // block 0, which is well formed, and is still refused.
    EXPECT_EQ(l.position, 0u);
    EXPECT_EQ(l.decode(1, bytes, 0).error, "an earlier block of the stream was refused");
}

TEST(DecodedStreamFeed, DecodesAClipOrIsNotMade) {
    auto clip = std::make_shared<const std::vector<std::uint8_t>>(test::streamRows(2, 2, numbered));
    EXPECT_EQ(DecodedStreamFeed::make(clip, 3), nullptr);
    auto feed = DecodedStreamFeed::make(clip, 2);
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->channelCount(), 2u);
    EXPECT_EQ(feed->block(16).value.flags[1][15], 15);
    // The feed keeps its own position, so the second call goes on at block 16.
    EXPECT_EQ(feed->block(16).value.flags[1][0], 16);
    EXPECT_TRUE(feed->block(16).value.pcm[0].empty());
    auto mono = DecodedStreamFeed::make(clip, 1); // the same bytes as four mono rows
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->block(64).value.pcm[0].size(), 64u * 28);
}

} // namespace
} // namespace varnel::audio
