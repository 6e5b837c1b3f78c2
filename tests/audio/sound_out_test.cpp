// The WAV file of a run's sound.

#include "host/live/runs/sound_out.hpp"

#include "core/bytes.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::host::live {
namespace {

TEST(WriteWav, TheHeaderByteForByte) {
    const std::vector<std::int16_t> samples = {1, -2, 0x1234, -32768};
    const auto bytes = writeWav(samples, 2, 48000);
    // Four 16-bit samples take 8 bytes, so the RIFF size is 36 + 8 = 44 and the data size is 8. A
    // frame of two channels is 4 bytes, and 48,000 × 4 = 192,000 = 0x2EE00 gives the byte rate 00
    // EE 02 00.
    const std::vector<std::uint8_t> expected = {'R', 'I', 'F',  'F',  44,   0, 0, 0,    'W',  'A',  'V',  'E',  'f',
                                                'm', 't', ' ',  16,   0,    0, 0, 1,    0,    2,    0,    0x80, 0xBB,
                                                0,   0,   0x00, 0xEE, 0x02, 0, 4, 0,    16,   0,    'd',  'a',  't',
                                                'a', 8,   0,    0,    0,    1, 0, 0xFE, 0xFF, 0x34, 0x12, 0x00, 0x80};
    EXPECT_EQ(bytes, expected);
    // Holds only when the buffer is sized once for header and samples; growth on the way could
    // leave spare capacity.
    EXPECT_EQ(bytes.capacity(), bytes.size());
}

TEST(WriteWav, SizesOfLongAndEmptyRuns) {
    const auto empty = writeWav({}, 2, 48000);
    ASSERT_EQ(empty.size(), 44u);
    EXPECT_EQ(empty[4], 36);
    EXPECT_EQ(empty[40], 0);
    // 600 ticks: 960,000 samples, 480,000 frames, ten seconds.
    const std::vector<std::int16_t> ticks(600 * 1600, 0);
    const auto bytes = writeWav(ticks, 2, 48000);
    // 44 header bytes and 960,000 samples of 2 bytes; the RIFF size below leaves out the first 8.
    ASSERT_EQ(bytes.size(), 1920044u);
    const auto le32 = [&](std::size_t at) { return core::loadLe32(&bytes.at(at)); };
    EXPECT_EQ(le32(4), 1920036u);
    EXPECT_EQ(le32(40), 1920000u);
    EXPECT_EQ(le32(28), 192000u);
}

} // namespace
} // namespace varnel::host::live
