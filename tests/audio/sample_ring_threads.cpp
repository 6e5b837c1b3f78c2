// The sample ring between two threads: a writer of 800-frame blocks that
// retries a block the ring refused, and a reader of 1,024 frames at a time.
// Every numbered frame must arrive once and in order. Built again under
// ThreadSanitizer (tools/build.sh tsan).

#include "audio/sample_ring.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace varnel::audio {
namespace {

TEST(SampleRingThreads, EveryFrameArrivesOnceInOrder) {
    constexpr std::uint32_t kBlocks = 600; // 480,000 frames
    constexpr std::uint32_t kFrames = kBlocks * 800;
    SampleRing ring(8192, 2400);
    std::atomic<bool> writerDone{false};

    std::thread writer([&] {
        std::vector<std::int16_t> block(1600);
        for (std::uint32_t b = 0; b < kBlocks; ++b) {
            for (std::uint32_t i = 0; i < 800; ++i) {
                const std::uint32_t f = b * 800 + i;
                block[2 * i] = static_cast<std::int16_t>(f & 0xFFFF);
                block[2 * i + 1] = static_cast<std::int16_t>(f >> 16);
            }
            while (!ring.write(block)) std::this_thread::yield();
        }
        writerDone = true;
    });

    std::vector<std::int16_t> buffer(2048);
    std::uint32_t next = 0;
    bool inOrder = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (next < kFrames && std::chrono::steady_clock::now() < deadline) {
        const std::uint32_t got = ring.read(buffer);
        for (std::uint32_t i = 0; i < got; ++i) {
            const std::uint32_t f = static_cast<std::uint16_t>(buffer[2 * i]) |
                                    (static_cast<std::uint32_t>(static_cast<std::uint16_t>(buffer[2 * i + 1])) << 16);
            inOrder &= f == next;
            ++next;
        }
        if (got == 0) std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE(writerDone);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(next, kFrames);
    EXPECT_EQ(ring.read(buffer), 0u); // nothing more than was written
}

} // namespace
} // namespace varnel::audio
