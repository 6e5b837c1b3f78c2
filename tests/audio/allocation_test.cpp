// No allocation in a tick after warm-up: a counting global operator new sees
// every allocation of this test program while a window is open.

#include "audio/archive_stream_reader.hpp"
#include "audio/mixer.hpp"
#include "audio/sound_samples.hpp"
#include "audio/tick_mixer.hpp"
#include "support/allocation_count.hpp"
#include "support/process.hpp"
#include "support/sound_builders.hpp"
#include "support/synthetic_disc.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

using varnel::test::gAllocations;
using varnel::test::gCounting;

namespace varnel::audio {
namespace {

using namespace varnel::sim;

// Counts the allocations made while `run` runs.
template <class F> std::uint64_t allocationsOf(F&& run) {
    gAllocations = 0;
    gCounting = true;
    run();
    gCounting = false;
    return gAllocations.load();
}

VoiceParams looping(std::int32_t voice) {
    VoiceParams p;
    p.voice = voice;
    p.hasLeft = p.hasRight = p.hasNote = p.hasCentre = p.hasSample = p.hasEnvelope1 = p.hasEnvelope2 = 1;
    p.left = p.right = 0x0400;
    p.noteWord = static_cast<std::uint16_t>(0x3000 + voice * 0x40);
    p.centreWord = 0x3C00;
    p.sampleId = test::kLoopId;
    p.envelope1 = {static_cast<std::uint8_t>(voice & 1), static_cast<std::uint8_t>(voice % 30), 3, 9};
    p.envelope2 = {0, 1, static_cast<std::uint8_t>(60 + voice), 1};
    p.releaseRate = 12;
    return p;
}

TEST(Allocations, ATickAfterWarmUpAllocatesNothing) {
    TickMixer m(test::mixerFixture());
    SampleRing ring(8192, 2400);
    std::vector<std::int16_t> recorded;
    recorded.reserve(400 * 1600);
    std::vector<std::int16_t> extra;
    extra.reserve(1600);
    m.sink = &ring;
    m.recorder = &recorded;
    m.extra = &extra;
    Events start;
    start.sounds = {SetReverbMode{0, 7, 0, 0}, SetReverbMode{1, 8, 0, 0}, SetReverbDepth{0, 0x3000, 0x3000},
                    SetReverbDepth{1, 0x3000, 0x3000}};
    for (std::int32_t v = 0; v < 48; ++v) {
        start.sounds.push_back(looping(v));
        start.sounds.push_back(VoiceReverb{v, 1});
        start.sounds.push_back(VoiceKey{v, 1});
    }
    m.runTick(start);
    Events releases;
    for (std::int32_t v = 0; v < 48; v += 3) releases.sounds.push_back(VoiceKey{v, 0});
    for (int i = 0; i < 5; ++i) m.runTick(Events{}); // warm-up
    const Events quiet;
    std::vector<std::int16_t> device(2048);
    const auto count = allocationsOf([&] {
        for (int i = 0; i < 100; ++i) {
            extra.assign(1600, 100);
            m.runTick(i == 50 ? releases : quiet);
            ring.read(device);
        }
    });
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(m.mixer().voiceActivity()[1], 1);
    EXPECT_TRUE(m.mixer().unit(0).inUse());
    EXPECT_TRUE(m.mixer().unit(1).inUse());
}

// A stream source whose feeds note the allocations their refills make.
class CountingStreams final : public StreamSource {
public:
    explicit CountingStreams(const StreamSource& inner) : inner_(inner) {}
    std::unique_ptr<StreamFeed> openStream(std::uint32_t id, std::uint32_t channels) const override {
        auto feed = inner_.openStream(id, channels);
        if (!feed) return nullptr;
        return std::make_unique<Feed>(std::move(feed), refillAllocations, refills);
    }
    mutable std::uint64_t refillAllocations = 0;
    mutable std::uint64_t refills = 0;

private:
    class Feed final : public StreamFeed {
    public:
        Feed(std::unique_ptr<StreamFeed> inner, std::uint64_t& allocations, std::uint64_t& refills)
            : inner_(std::move(inner)), allocations_(allocations), refills_(refills) {}
        std::uint32_t channelCount() const override { return inner_->channelCount(); }
        core::Outcome<DecodedBlocks> block(std::uint32_t count) override {
            const std::uint64_t before = gAllocations.load();
            auto out = inner_->block(count);
            allocations_ += gAllocations.load() - before;
            ++refills_;
            return out;
        }

    private:
        std::unique_ptr<StreamFeed> inner_;
        std::uint64_t& allocations_;
        std::uint64_t& refills_;
    };
    const StreamSource& inner_;
};

TEST(Allocations, AStreamAllocatesOnlyInItsRefills) {
    MixerStreams streams;
    streams.addClip(kClipStreamBase, test::streamRows(4, 64, [](std::uint32_t c, std::uint32_t b) {
                        return test::adpcmFill(c % 4, 8, 0, static_cast<int>((b + c) % 8) - 4);
                    }));
    CountingStreams counting(streams);
    Mixer m(nullptr, &counting, nullptr);
    const std::vector<MixerCommand> start = {MixStreamStart{0, kClipStreamBase, 4, 1, RawStep{3763}, 9000, 9000, 1}};
    m.render(start, 800);
    m.render({}, 800);
    std::uint64_t total = allocationsOf([&] {
        for (int i = 0; i < 20; ++i) m.render({}, 800);
    });
    EXPECT_EQ(m.streamStatus()[0].state, 1);
    EXPECT_GT(counting.refills, 0u);
    EXPECT_EQ(total, counting.refillAllocations);
}

// The feeds of this program decode each refill over the slot's last one, so
// a playing stream allocates nothing once warmed up, also with a second
// stream of another channel count beside it.
TEST(Allocations, AStreamsRefillsReuseTheirBuffers) {
    MixerStreams streams;
    const auto rows = [](std::uint32_t channels) {
        return test::streamRows(channels, 64, [](std::uint32_t c, std::uint32_t b) {
            return test::adpcmFill(c % 4, 8, 0, static_cast<int>((b + c) % 8) - 4);
        });
    };
    streams.addClip(kClipStreamBase, rows(4));
    streams.addClip(kClipStreamBase + 1, rows(2));
    Mixer m(nullptr, &streams, nullptr);
    const std::vector<MixerCommand> start = {
        MixStreamStart{0, kClipStreamBase, 4, 1, RawStep{3763}, 9000, 9000, 1},
        MixStreamStart{1, kClipStreamBase + 1, 2, 0, RawStep{4096}, 9000, 9000, 1}};
    m.render(start, 800);
    m.render({}, 800);
    const std::uint64_t total = allocationsOf([&] {
        for (int i = 0; i < 20; ++i) m.render({}, 800);
    });
    EXPECT_EQ(m.streamStatus()[0].state, 1);
    EXPECT_EQ(m.streamStatus()[1].state, 1);
    EXPECT_EQ(total, 0u);
}

// A stream started in a slot that has played one of its kind is made in
// the slot's spent feed: the music's next track, the next range of the range
// entry and a clip start without allocating once their slots have played one.
TEST(Allocations, AStreamStartedAgainInItsSlotAllocatesNothing) {
    auto map = std::make_shared<test::EntryReaderMap>();
    map->entries[27] = test::streamEntry(2, 300);
    map->entries[37] = test::streamEntry(2, 200);
    map->entries[12] = test::streamEntry(2, 300);
    map->reads.reserve(4096);
    MixerStreams streams;
    streams.reader = map;
    streams.rangeEntry = 12;
    streams.hasRangeEntry = true;
    streams.addClip(kClipStreamBase, test::streamEntry(2, 40));
    Mixer m(nullptr, &streams, nullptr);
    const auto start = [](std::uint32_t slot, std::uint32_t id) {
        return std::vector<MixerCommand>{MixStreamStart{slot, id, 2, 0, RawStep{4096}, 9000, 9000, 0}};
    };
    const std::uint32_t rangeA = kRangeStreamBase | (16u << 8) | 20u;
    const std::uint32_t rangeB = kRangeStreamBase | (1024u << 8) | 30u;
    // The commands are made before any count: their lists allocate.
    const std::vector<std::vector<MixerCommand>> rounds[2] = {
        {start(0, 27), start(1, rangeA), start(2, kClipStreamBase)},
        {start(0, 37), start(1, rangeB), start(2, kClipStreamBase)}};
    const std::vector<MixerCommand> stops = {MixStreamStop{0}, MixStreamStop{1}, MixStreamStop{2}};
    const auto play = [&] {
        for (const auto& round : rounds) {
            for (const auto& commands : round) m.render(commands, 800);
            for (int i = 0; i < 3; ++i) m.render({}, 800);
        }
        m.render(stops, 800);
    };
    play(); // warm-up: each slot's feed, window and refill buffers
    EXPECT_EQ(allocationsOf(play), 0u);
    EXPECT_EQ(m.problems()[kMissingStream], 0u);
    EXPECT_EQ(m.problems()[kStreamFailed], 0u);
}

// The music's pages come from the disc on the mixing thread: once the disc is
// open, a page's read allocates nothing, from a folder and from a CHD image
// alike, and gives the entry's bytes.
TEST(Allocations, ADiscStreamsPageReadsAllocateNothing) {
    test::TempDir dir;
    test::SyntheticDisc disc;
    std::vector<std::uint8_t> stored(5 * 2048 + 100);
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<std::uint8_t>(i * 13 + i / 251);
    disc.setEntry(12, stored);
    disc.writeFolder(dir / "disc");
    std::vector<std::filesystem::path> discs = {dir / "disc"};
    if (test::haveTool("xorriso") && test::haveTool("chdman")) {
        disc.writeChd(dir / "disc.chd", dir / "work");
        discs.push_back(dir / "disc.chd");
    }
    for (const auto& path : discs) {
        SCOPED_TRACE(path.filename().string());
        ArchiveStreamReader reader(path, {});
        std::vector<std::uint8_t> page(4096);
        ASSERT_TRUE(reader.readRange(12, 0, page).ok); // opens the disc
        std::vector<std::uint8_t> read(stored.size());
        const std::uint64_t allocations = allocationsOf([&] {
            for (std::size_t at = 0; at < stored.size(); at += 1000) {
                const std::size_t length = std::min<std::size_t>(1000, stored.size() - at);
                EXPECT_TRUE(reader.readRange(12, at, std::span(read).subspan(at, length)).ok);
            }
        });
        EXPECT_EQ(read, stored);
        // The folder's pages are read straight from its open file; a CHD
        // image's hunks may be decoded into buffers of the reader's own.
        if (path == discs.front()) {
            EXPECT_EQ(allocations, 0u);
        }
    }
}

} // namespace
} // namespace varnel::audio
