// Hunks decoded ahead on worker threads: the same sectors and the same
// failures as the reader that decodes every hunk itself, whatever the codec,
// the number of workers and the order of the reads; bounded buffers.

#include "assets/disc/chd.hpp"
#include "assets/disc/chd_read_ahead.hpp"
#include "support/chd_images.hpp"
#include "support/chd_writer.hpp"
#include "support/iso_builder.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace varnel::assets {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr unsigned kWorkerCounts[] = {1, 2, 8};

// The ISO image of a mixed tree of about 1.5 MB (about 80 hunks).
struct Disc {
    Disc() {
        test::writeMixedTree(dir / "tree", 1500000);
        auto made = test::makeIsoWithXorriso(dir / "tree", dir / "disc.iso");
        if (made) iso = std::move(*made);
    }
    TempDir dir;
    std::vector<std::uint8_t> iso;
};

const Disc& disc() {
    static const Disc made;
    return made;
}

bool haveTools() { return test::haveTool("xorriso") && test::haveTool("chdman") && !disc().iso.empty(); }

std::unique_ptr<SectorReader> openImage(std::vector<std::uint8_t> bytes, unsigned workers) {
    auto opened = chd::openChdSource(chd::memorySource(std::move(bytes)), "disc.chd", workers);
    EXPECT_TRUE(opened.ok) << opened.error;
    return std::move(opened.value);
}

// What each read in turn gave: the sector's bytes, or its failure text.
std::vector<std::string> readInTurn(SectorReader& reader, const std::vector<std::uint32_t>& order) {
    std::vector<std::string> results;
    std::vector<std::uint8_t> sector(2048);
    for (const std::uint32_t s : order) {
        const auto read = reader.readSector(s, sector);
        results.push_back(read.ok ? std::string(sector.begin(), sector.end()) : "failed: " + read.error);
    }
    return results;
}

// Every sector in order; then runs of every length from scattered places,
// backwards jumps, a hunk's sectors in alternation with another's, and the
// last sector.
std::vector<std::uint32_t> readingOrder(std::uint32_t count) {
    std::vector<std::uint32_t> order;
    for (std::uint32_t s = 0; s < count; ++s) order.push_back(s);
    std::uint32_t state = 99;
    for (int run = 0; run < 40; ++run) {
        state = state * 1103515245u + 12345u;
        const std::uint32_t start = (state >> 8) % count;
        const std::uint32_t length = 1 + (state >> 20) % (run % 3 == 0 ? 400 : 20);
        for (std::uint32_t s = start; s < count && s < start + length; ++s) order.push_back(s);
    }
    for (std::uint32_t i = 0; i < 50; ++i) order.push_back(i % 2 ? 7 : 7 + 8 * 5);
    order.push_back(count - 1);
    return order;
}

TEST(ChdReadAhead, EveryCodecReadsTheSameAtAnyNumberOfWorkers) {
    if (!haveTools()) GTEST_SKIP() << "xorriso or chdman is not installed (tools/packages.txt)";
    const auto& d = disc();
    for (const std::string& codec : test::everyChdCodec()) {
        SCOPED_TRACE(codec);
        TempDir work;
        const std::vector<std::uint8_t> image = test::chdImageOf(codec, d.dir / "disc.iso", work.path());
        auto alone = openImage(image, 0);
        ASSERT_TRUE(alone);
        const std::uint32_t count = alone->sectorCount();
        ASSERT_EQ(count, d.iso.size() / 2048);
        const std::vector<std::uint32_t> order = readingOrder(count);
        const std::vector<std::string> expected = readInTurn(*alone, order);
        for (std::uint32_t s = 0; s < count; ++s) {
            ASSERT_EQ(expected[s], std::string(d.iso.begin() + s * 2048, d.iso.begin() + (s + 1) * 2048)) << s;
        }
        for (const unsigned workers : kWorkerCounts) {
            auto ahead = openImage(image, workers);
            ASSERT_TRUE(ahead);
            EXPECT_TRUE(readInTurn(*ahead, order) == expected) << workers << " workers";
        }
    }
}

// An image of the writer's whose hunks each hold their own bytes.
test::ChdBytes noiseImage(std::size_t hunks) {
    test::ChdSpec spec;
    spec.data.resize(hunks * 8 * 2448);
    std::uint32_t state = 5;
    for (auto& b : spec.data) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>((state >> 24) & 0x3F);
    }
    spec.metadata = {{"CHT2", test::cdTrackMetadata("MODE1", static_cast<std::uint32_t>(hunks * 8))}};
    return test::writeChd(spec);
}

TEST(ChdReadAhead, DamagedHunksFailAtTheSameReadsWithTheSameTexts) {
    test::ChdBytes made = noiseImage(120);
    // One damaged hunk inside the first batch, one in the middle and one at
    // the end; the reads go on past each failure.
    for (const std::size_t hunk : {3u, 61u, 119u}) {
        ASSERT_NE(made.hunkOffsets[hunk], 0u);
        made.bytes[made.hunkOffsets[hunk] + 5] ^= 0x40;
    }
    std::vector<std::uint32_t> order;
    for (std::uint32_t s = 0; s < 960; ++s) {
        order.push_back(s);
        if (s == 500) order.push_back(61 * 8 + 2); // the damaged hunk again, out of order
    }
    auto alone = openImage(made.bytes, 0);
    const std::vector<std::string> expected = readInTurn(*alone, order);
    std::size_t failures = 0;
    for (const std::string& result : expected) failures += result.rfind("failed: ", 0) == 0;
    EXPECT_EQ(failures, 3u * 8 + 1);
    EXPECT_EQ(expected[61 * 8], "failed: hunk 61 of the CHD (sector 488): the hunk's cdzs data is damaged");
    for (const unsigned workers : kWorkerCounts) {
        auto ahead = openImage(made.bytes, workers);
        EXPECT_TRUE(readInTurn(*ahead, order) == expected) << workers << " workers";
    }
}

TEST(ChdReadAhead, BuffersDoNotGrowWithTheImage) {
    // The bound depends on the workers alone; images of 100 and 400 hunks
    // (the larger one five windows long) stay within it.
    const std::vector<std::uint8_t> images[] = {noiseImage(100).bytes, noiseImage(400).bytes};
    for (const unsigned workers : {1u, 3u}) {
        std::size_t bound = 0;
        for (const auto& bytes : images) {
            auto image = chd::ChdImage::open(chd::memorySource(bytes));
            ASSERT_TRUE(image.ok) << image.error;
            const auto hunks = static_cast<std::uint32_t>(image.value->hunkCount());
            chd::HunkReadAhead ahead(*image.value, workers);
            std::vector<std::uint8_t> alone(image.value->hunkBytes());
            for (std::uint32_t h = 0; h < hunks; ++h) {
                auto got = ahead.hunk(h);
                ASSERT_TRUE(got.ok) << got.error;
                ASSERT_TRUE(image.value->readHunk(h, alone).ok);
                ASSERT_EQ(0, std::memcmp(got.value.data(), alone.data(), alone.size())) << h;
            }
            if (bound == 0) bound = ahead.maxBuffers() * ahead.bufferBytes();
            EXPECT_EQ(ahead.maxBuffers() * ahead.bufferBytes(), bound);
            EXPECT_EQ(ahead.maxBuffers(), workers * (chd::HunkReadAhead::kBatchesPerWorker + 1));
            EXPECT_LE(ahead.bufferBytes(), chd::HunkReadAhead::kBatchBytes);
            EXPECT_GT(ahead.peakBufferBytes(), 0u);
            EXPECT_LE(ahead.peakBufferBytes(), bound) << workers << " workers, " << hunks << " hunks";
        }
    }
}

TEST(ChdReadAhead, ThreadsShareOneReaderThatReadsAhead) {
    const test::ChdBytes made = noiseImage(100);
    auto alone = openImage(made.bytes, 0);
    auto shared = openImage(made.bytes, 4);
    const std::uint32_t count = shared->sectorCount();
    std::vector<std::string> expected = readInTurn(*alone, [&] {
        std::vector<std::uint32_t> all;
        for (std::uint32_t s = 0; s < count; ++s) all.push_back(s);
        return all;
    }());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::uint8_t> sector(2048);
            // Runs in order from places of each thread's own, interleaved
            // with the other threads' runs.
            for (std::uint32_t i = 0; i < 3 * count; ++i) {
                const std::uint32_t s = (t * 211 + i + (i / 90) * 37) % count;
                if (!shared->readSector(s, sector).ok || std::string(sector.begin(), sector.end()) != expected[s]) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

// A source over bytes in memory that, while its gate is shut, holds back
// every read from the gate's offset on, and counts them.
class GatedSource final : public chd::ByteSource {
public:
    GatedSource(std::vector<std::uint8_t> bytes, std::uint64_t gate)
        : inner_(chd::memorySource(std::move(bytes))), gate_(gate) {}
    std::uint64_t size() const override { return inner_->size(); }
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        {
            std::unique_lock<std::mutex> held(lock_);
            if (offset >= gate_) {
                ++pastGate_;
                changed_.notify_all();
                changed_.wait(held, [&] { return open_; });
            }
        }
        return inner_->readAt(offset, out);
    }
    void shut() {
        const std::lock_guard<std::mutex> held(lock_);
        open_ = false;
        pastGate_ = 0;
    }
    void open() {
        const std::lock_guard<std::mutex> held(lock_);
        open_ = true;
        changed_.notify_all();
    }
    void waitForReadPastGate() {
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait(held, [&] { return pastGate_ > 0; });
    }
    int pastGate() const {
        const std::lock_guard<std::mutex> held(lock_);
        return pastGate_;
    }

private:
    std::unique_ptr<chd::ByteSource> inner_;
    const std::uint64_t gate_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = true;
    int pastGate_ = 0;
};

TEST(ChdReadAhead, StoppedWorkersFinishOnlyTheHunkInTheirHands) {
    // The reader walks the first 200 hunks in order; the window reaches past
    // them, and the workers that go on are held at the gate. Once stopped, no
    // worker starts another hunk and the rest of the window is never read.
    constexpr unsigned kWorkers = 8;
    constexpr std::size_t kWalked = 200;
    const test::ChdBytes made = noiseImage(600);
    const auto walked = made.hunkOffsets.begin() + kWalked;
    const std::uint64_t gate = *std::min_element(walked, made.hunkOffsets.end());
    ASSERT_LT(*std::max_element(made.hunkOffsets.begin(), walked), gate);
    for (int round = 0; round < 3; ++round) {
        auto owned = std::make_unique<GatedSource>(made.bytes, gate);
        GatedSource& source = *owned;
        auto image = chd::ChdImage::open(std::move(owned));
        ASSERT_TRUE(image.ok) << image.error;
        source.shut();
        {
            chd::HunkReadAhead ahead(*image.value, kWorkers);
            struct OpenOnExit {
                GatedSource& source;
                ~OpenOnExit() { source.open(); } // before the workers are joined
            } openOnExit{source};
            for (std::uint32_t h = 0; h < kWalked; ++h) ASSERT_TRUE(ahead.hunk(h).ok) << h;
            source.waitForReadPastGate();
            ahead.stop();
            source.open();
            // Hunks asked for after the stop, in order, are read here.
            for (const std::uint32_t h : {10u, 11u, 12u}) {
                const auto got = ahead.hunk(h);
                ASSERT_TRUE(got.ok) << got.error;
            }
        }
        // Joined: past the gate, only the reads the workers were held at.
        EXPECT_LE(source.pastGate(), static_cast<int>(kWorkers));
    }
}

} // namespace
} // namespace varnel::assets
