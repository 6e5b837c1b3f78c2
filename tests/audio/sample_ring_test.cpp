// The sample ring on one thread: its start, its refusals and its counts.

#include "audio/sample_ring.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace varnel::audio {
namespace {

std::vector<std::int16_t> frames(std::size_t n, std::int16_t first) {
    std::vector<std::int16_t> v(2 * n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(SampleRing, WaitsForItsStartThreshold) {
    SampleRing ring(8192, 2400);
    EXPECT_EQ(ring.capacity(), 8192u);
    std::vector<std::int16_t> out(2048, 7);
    for (int tick = 0; tick < 2; ++tick) {
        ASSERT_TRUE(ring.write(frames(800, 0)));
        EXPECT_EQ(ring.read(out), 0u);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t v) { return v == 0; }));
    }
    EXPECT_EQ(ring.underruns(), 0u);
    ASSERT_TRUE(ring.write(frames(800, 0)));
    EXPECT_EQ(ring.read(out), 1024u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2047], (2 * 1024 - 1) % 1600); // frames 0 to 1023 of blocks of 800
    EXPECT_EQ(ring.underruns(), 0u);

    SampleRing tiny(0, 10);
    EXPECT_EQ(tiny.capacity(), 1u);
    EXPECT_EQ(tiny.startThreshold(), 1u);
    SampleRing odd(1000, 5000);
    EXPECT_EQ(odd.capacity(), 1024u);
    EXPECT_EQ(odd.startThreshold(), 1024u);
}

TEST(SampleRing, RefusesWhatDoesNotFit) {
    SampleRing ring(8192, 0);
    EXPECT_FALSE(ring.write(std::vector<std::int16_t>(1601)));
    EXPECT_EQ(ring.overruns(), 0u);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(ring.write(frames(800, static_cast<std::int16_t>(i))));
    EXPECT_FALSE(ring.write(frames(800, 99))); // 8,000 buffered: 800 more do not fit
    EXPECT_EQ(ring.overruns(), 1u);
    EXPECT_TRUE(ring.write(frames(192, 5))); // exactly full
    std::vector<std::int16_t> out(2 * 8192);
    EXPECT_EQ(ring.read(out), 8192u);
    EXPECT_EQ(out[2 * 7200], 9); // block 9 starts at frame 7,200, unchanged by the refused write
    EXPECT_EQ(out[2 * 8000], 5);
}

TEST(SampleRing, ShortReadsCountUnderruns) {
    SampleRing ring(4096, 0);
    ASSERT_TRUE(ring.write(frames(100, 1)));
    std::vector<std::int16_t> out(2048, 9);
    EXPECT_EQ(ring.read(out), 100u);
    EXPECT_EQ(out[199], 200);
    EXPECT_TRUE(std::all_of(out.begin() + 200, out.end(), [](std::int16_t v) { return v == 0; }));
    EXPECT_EQ(ring.underruns(), 1u);
    EXPECT_EQ(ring.read(out), 0u);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t v) { return v == 0; }));
    EXPECT_EQ(ring.underruns(), 2u);
    // The positions wrap: many blocks through a small ring.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(ring.write(frames(1000, static_cast<std::int16_t>(i))));
        std::vector<std::int16_t> got(2000);
        ASSERT_EQ(ring.read(got), 1000u);
        EXPECT_EQ(got, frames(1000, static_cast<std::int16_t>(i)));
    }
}

} // namespace
} // namespace varnel::audio
