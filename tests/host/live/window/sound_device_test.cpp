/*
 * Drives the sound device's callback by hand, and once through SDL's disk driver, to check what
 * reaches the output buffer from a sample ring. Most tests write a ramp of known values into the
 * ring, wrap it in a device and call the callback with a byte count, then compare the buffer and
 * the ring's underrun count. The ring is declared before the device that reads it, so it outlives
 * it. The last test feeds the running underrun count to the break-up notice.
 */
#include "host/live/window/sound_device.hpp"

#include "support/temp_dir.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace varnel::host::live {
namespace {

// Counts up from `from` and starts again after 30000 values. With a positive `from` of at most
// 2768 no value is 0 or overflows 16 bits, so silence can't be mistaken for sound.
std::vector<std::int16_t> ramp(std::size_t values, std::int16_t from) {
    std::vector<std::int16_t> out(values);
    for (std::size_t i = 0; i < values; ++i) out[i] = static_cast<std::int16_t>(from + static_cast<int>(i % 30000));
    return out;
}

TEST(SoundDevice, ReadsInChunksOfAtMost2048Samples) {
    audio::SampleRing ring(8192, 0);
    SoundDevice device(ring);
    std::vector<std::size_t> chunks;
    // The length is in bytes: 10,000 bytes are 5000 samples, cut as 2048 + 2048 + 904.
    feedInChunks(device, 10'000, [&](std::span<const std::int16_t> chunk) { chunks.push_back(chunk.size()); });
    EXPECT_EQ(chunks, (std::vector<std::size_t>{2048, 2048, 904}));
    chunks.clear();
    // A zero or negative length must not call the reader at all.
    feedInChunks(device, 0, [&](std::span<const std::int16_t> chunk) { chunks.push_back(chunk.size()); });
    feedInChunks(device, -4, [&](std::span<const std::int16_t> chunk) { chunks.push_back(chunk.size()); });
    EXPECT_TRUE(chunks.empty());
}

// The callback fills SDL's buffer whole: the ring's values in order, an odd
// last byte 0.
TEST(SoundDevice, TheCallbackCopiesTheRingAndFillsTheBufferWhole) {
    audio::SampleRing ring(8192, 0);
    const std::vector<std::int16_t> values = ramp(6000, 100);
    ASSERT_TRUE(ring.write(values));
    SoundDevice device(ring);
    // 10,001 bytes hold 5000 samples and one byte over. The 0xAB fill shows that the callback
    // itself wrote the final 0.
    std::vector<std::uint8_t> buffer(10'001, 0xAB);
    feedAudioDevice(&device, buffer.data(), static_cast<int>(buffer.size()));
    std::vector<std::int16_t> got(5000);
    std::memcpy(got.data(), buffer.data(), 10'000);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), values.begin()));
    EXPECT_EQ(buffer[10'000], 0);
}

TEST(SoundDevice, AHoldPlaysSilenceAndKeepsTheRingsFrames) {
    audio::SampleRing ring(8192, 0);
    const std::vector<std::int16_t> values = ramp(4096, 1);
    ASSERT_TRUE(ring.write(values));
    SoundDevice device(ring);
    holdSoundDevice(device, true);
    // Filled with 7 so that the zeros must come from the callback.
    std::vector<std::int16_t> out(4096, 7);
    feedAudioDevice(&device, reinterpret_cast<std::uint8_t*>(out.data()), 8192);
    EXPECT_EQ(out, std::vector<std::int16_t>(4096, 0));
    EXPECT_EQ(ring.underruns(), 0u);
    holdSoundDevice(device, false);
    // The same 4096 values come out from the first one on, so the held call took nothing from the
    // ring.
    feedAudioDevice(&device, reinterpret_cast<std::uint8_t*>(out.data()), 8192);
    EXPECT_EQ(out, values);
}

TEST(SoundDevice, BeforeTheStartThresholdItPlaysSilenceWithoutAnUnderrun) {
    audio::SampleRing ring(8192, 2400);
    // 2000 values stay under the threshold of 2400, so the ring has data but must not give it out
    // yet.
    ASSERT_TRUE(ring.write(ramp(2000, 5)));
    SoundDevice device(ring);
    std::vector<std::int16_t> out(1024, 7);
    feedAudioDevice(&device, reinterpret_cast<std::uint8_t*>(out.data()), 2048);
    EXPECT_EQ(out, std::vector<std::int16_t>(1024, 0));
    EXPECT_EQ(ring.underruns(), 0u);
}

// SDL's disk driver writes what the device plays into a file: the ring's
// frames come out unchanged, in order, after nothing but silence.
TEST(SoundDevice, TheDiskDriverPlaysTheRingsFrames) {
    test::TempDir dir;
    const std::filesystem::path file = dir / "played.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);
    audio::SampleRing ring(8192, 2400);
    const std::vector<std::int16_t> values = ramp(2 * 6000, 300);
    auto opened = openSoundDevice(ring);
    ASSERT_TRUE(opened.ok) << opened.error;
    ASSERT_TRUE(ring.write(std::span<const std::int16_t>(values).first(2 * 3000)));
    ASSERT_TRUE(ring.write(std::span<const std::int16_t>(values).subspan(2 * 3000)));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // An underrun means the device asked for more than was left, so the whole ramp has been taken.
    // The ten seconds only bound the wait.
    while (std::chrono::steady_clock::now() < until && ring.underruns() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The device is let go before its file is read back.
    opened.value.reset();
    const std::string bytes = test::readFile(file);
    std::vector<std::int16_t> played(bytes.size() / 2);
    std::memcpy(played.data(), bytes.data(), played.size() * 2);
    std::size_t first = 0;
    while (first < played.size() && played[first] == 0) ++first;
    // At least, not exactly: silence may follow the ramp too.
    ASSERT_GE(played.size() - first, values.size());
    EXPECT_TRUE(std::equal(values.begin(), values.end(), played.begin() + static_cast<std::ptrdiff_t>(first)));
    // The device started silent: a whole number of frames before the sound.
    EXPECT_EQ(first % 2, 0u);
}

} // namespace
} // namespace varnel::host::live

namespace varnel::host::live {
namespace {

// The callback reading an empty ring: the sound breaks up. The notice comes
// once, at the thirtieth short read, with the count; before it and after it
// the checks say nothing.
TEST(SoundDevice, TheSoundBreakingUpIsSaidOnceWithItsCount) {
    audio::SampleRing ring(4096, 0);
    SoundDevice device(ring);
    // 200 values are fewer than the 2048 one call asks for, so even the first call is short and 40
    // calls make 40 underruns.
    ASSERT_TRUE(ring.write(ramp(200, 1)));
    std::vector<std::uint8_t> buffer(4096);
    BreakUpNotice notice;
    std::vector<std::string> said;
    for (int call = 0; call < 40; ++call) {
        feedAudioDevice(&device, buffer.data(), static_cast<int>(buffer.size()));
        if (std::string line = notice.check(ring.underruns()); !line.empty())
            said.push_back(std::to_string(ring.underruns()) + ": " + line);
    }
    EXPECT_EQ(ring.underruns(), 40u);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "30: warning: the sound is breaking up: 30 times the sound device found the game's sound not "
                       "ready (the computer is too busy to keep the game's pace); the run's summary counts them all");
}

} // namespace
} // namespace varnel::host::live
