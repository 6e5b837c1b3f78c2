// The loaded sound data's sources: bank samples by id and the clips held in
// memory.

#include "audio/sound_samples.hpp"
#include "support/sound_builders.hpp"

#include <gtest/gtest.h>

namespace varnel::audio {
namespace {

TEST(BankSamples, IdsNameABankAndAnIndex) {
    BankSamples samples;
    const std::uint32_t id = 933 | (5u << 16);
    std::vector<BankSample> five(5);
    samples.addBank(933, five);
    EXPECT_EQ(samples.sample(id), nullptr);
    std::vector<BankSample> six(6);
    six[5].pcm = {1, 2, 3};
    samples.addBank(933, six); // replaces the bank
    ASSERT_NE(samples.sample(id), nullptr);
    EXPECT_EQ(samples.sample(id)->pcm.size(), 3u);
    EXPECT_EQ(samples.sample(934 | (5u << 16)), nullptr);
    EXPECT_EQ(samples.sample(933 | (0xFFFFu << 16)), nullptr);
}

TEST(MixerStreams, ClipsOpenWithoutADiscAndNothingElseDoes) {
    MixerStreams streams;
    for (std::uint32_t i = 0; i < 4; ++i) streams.addClip(kClipStreamBase + i, test::fixtureStereoClip(2));
    auto clip = streams.openStream(kClipStreamBase + 3, 2);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channelCount(), 2u);
    EXPECT_EQ(streams.openStream(kClipStreamBase + 9, 2), nullptr);
    EXPECT_EQ(streams.openStream(kClipStreamBase + 3, 3), nullptr); // 1,024 bytes are not rows of 3 channels
    EXPECT_EQ(streams.openStream(12, 2), nullptr);                  // no reader of the disc
    EXPECT_EQ(streams.openStream(kRangeStreamBase | (0x123 << 8) | 5, 1), nullptr);
    // Two feeds of one clip share its bytes and decode on their own.
    auto other = streams.openStream(kClipStreamBase + 3, 2);
    ASSERT_TRUE(clip->block(16).ok);
    EXPECT_EQ(other->block(16).value.pcm, streams.openStream(kClipStreamBase + 3, 2)->block(16).value.pcm);
}

} // namespace
} // namespace varnel::audio
