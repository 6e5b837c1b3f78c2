// Streams from the disc: the entry feed's window of whole rows, the range
// reader, and the archive's reader with its one warning.

#include "audio/archive_stream_reader.hpp"
#include "audio/mixer.hpp"
#include "audio/sound_samples.hpp"
#include "audio/stream_feeds.hpp"
#include "support/sound_builders.hpp"
#include "support/synthetic_disc.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace varnel::audio {
namespace {

using Read = test::EntryReaderMap::Read;

std::shared_ptr<test::EntryReaderMap> mapWith(std::uint32_t entry, std::vector<std::uint8_t> bytes) {
    auto map = std::make_shared<test::EntryReaderMap>();
    map->entries[entry] = std::move(bytes);
    return map;
}

// Checks that every block of `blocks` is the next one of its channel.
void expectBlocksFrom(const DecodedBlocks& blocks, std::uint32_t channels, std::uint32_t firstBlock) {
    ASSERT_EQ(blocks.pcm.size(), channels);
    for (std::uint32_t c = 0; c < channels; ++c) {
        const auto& pcm = blocks.pcm[c];
        ASSERT_EQ(pcm.size() % 28, 0u);
        for (std::size_t j = 0; j < pcm.size() / 28; ++j) {
            const auto place = test::streamPlace(std::span(pcm).subspan(28 * j, 28));
            ASSERT_EQ(place, (test::StreamPlace{c, firstBlock + static_cast<std::uint32_t>(j)}))
                << "channel " << c << ", block " << j;
        }
    }
}

TEST(StreamedEntryFeed, ReadsWholeRowsAWindowAtATimeAndCutsTheLast) {
    struct Case {
        std::uint32_t channels;
        std::uint32_t rows;
        std::uint64_t rowsPerWindow;
    };
    for (const auto& c : {Case{2, 200, 128},  // 512-byte rows: 65,536 bytes
                          Case{6, 50, 42},    // 1,536-byte rows: 64,512 bytes
                          Case{1, 300, 256},  // 256-byte rows: 65,536 bytes
                          Case{257, 3, 1}}) { // 65,792-byte rows: one row, longer than the window
        SCOPED_TRACE(c.channels);
        auto map = mapWith(7, test::streamEntry(c.channels, c.rows));
        auto feed = StreamedEntryFeed::make(map, 7, c.channels);
        ASSERT_NE(feed, nullptr);
        EXPECT_EQ(feed->channelCount(), c.channels);
        const std::uint64_t rowBytes = 256ull * c.channels;
        for (std::uint32_t row = 0; row < c.rows; ++row) {
            auto blocks = feed->block(16);
            ASSERT_TRUE(blocks.ok) << blocks.error;
            expectBlocksFrom(blocks.value, c.channels, row * 16);
        }
        auto end = feed->block(16);
        ASSERT_TRUE(end.ok);
        EXPECT_TRUE(end.value.pcm[0].empty());
        std::vector<Read> expected;
        for (std::uint64_t row = 0; row < c.rows; row += c.rowsPerWindow) {
            const std::uint64_t rows = std::min<std::uint64_t>(c.rowsPerWindow, c.rows - row);
            expected.push_back({7, row * rowBytes, rows * rowBytes});
        }
        EXPECT_EQ(map->reads, expected);
    }
}

TEST(StreamedEntryFeed, ARequestPastTheWindowReloadsFromTheRowOfItsFirstBlock) {
    auto map = mapWith(3, test::streamEntry(2, 8)); // 4,096 bytes
    auto feed = StreamedEntryFeed::make(map, 3, 2, 1024);
    ASSERT_NE(feed, nullptr);
    // Blocks 0 to 39 lie in rows 0 to 2: longer than the two-row window.
    auto first = feed->block(40);
    ASSERT_TRUE(first.ok) << first.error;
    expectBlocksFrom(first.value, 2, 0);
    // Blocks 40 to 47 lie in row 2, which the window holds.
    auto inside = feed->block(8);
    ASSERT_TRUE(inside.ok);
    expectBlocksFrom(inside.value, 2, 40);
    // Blocks 48 to 79 need rows 3 and 4.
    auto next = feed->block(32);
    ASSERT_TRUE(next.ok);
    expectBlocksFrom(next.value, 2, 48);
    // 128 blocks in all: the rest is cut at the entry's end.
    auto last = feed->block(100);
    ASSERT_TRUE(last.ok);
    expectBlocksFrom(last.value, 2, 80);
    EXPECT_EQ(last.value.pcm[1].size(), 48u * 28);
    EXPECT_EQ(map->reads, (std::vector<Read>{{3, 0, 1536}, {3, 1536, 1024}, {3, 2560, 1536}}));
    EXPECT_EQ(feed->windowOffset(), 2560u);
    EXPECT_EQ(feed->windowLength(), 1536u);
}

TEST(StreamedEntryFeed, NoFeedWithoutASizeOrWholeRows) {
    auto map = mapWith(3, std::vector<std::uint8_t>(300));
    map->entries[4] = test::streamEntry(2, 1);
    map->compressed = {5};
    map->entries[5] = test::streamEntry(2, 1);
    EXPECT_EQ(StreamedEntryFeed::make(map, 3, 1), nullptr); // 300 bytes are not whole rows
    EXPECT_EQ(StreamedEntryFeed::make(map, 4, 3), nullptr); // 512 bytes are not rows of three channels
    EXPECT_EQ(StreamedEntryFeed::make(map, 4, 0), nullptr);
    EXPECT_EQ(StreamedEntryFeed::make(map, 5, 2), nullptr); // compressed
    EXPECT_EQ(StreamedEntryFeed::make(map, 6, 2), nullptr); // missing
    EXPECT_EQ(StreamedEntryFeed::make(nullptr, 4, 2), nullptr);
    EXPECT_NE(StreamedEntryFeed::make(map, 4, 2), nullptr);
    EXPECT_TRUE(map->reads.empty()); // nothing is read before the first block
}

TEST(StreamedEntryFeed, AFailedReadNamesTheEntryAndEmptiesTheWindow) {
    auto broken = std::make_shared<test::FailingEntryReader>("the sector cannot be read", 2048);
    auto feed = StreamedEntryFeed::make(broken, 41, 2);
    ASSERT_NE(feed, nullptr);
    auto blocks = feed->block(16);
    EXPECT_FALSE(blocks.ok);
    EXPECT_EQ(blocks.kind, core::kPlainFailure);
    EXPECT_EQ(blocks.error, "stream entry 41: the sector cannot be read");
    EXPECT_EQ(feed->windowLength(), 0u);
    // The next block tries the disc again.
    EXPECT_EQ(feed->block(16).error, "stream entry 41: the sector cannot be read");
    EXPECT_EQ(broken->calls, 3u);

    // A refused block in the window is the layout's text, and stays refused.
    auto entry = test::streamEntry(2, 2);
    entry[256 + 16 * 3] = 0x50; // channel 1, block 3: predictor 5
    auto map = mapWith(9, entry);
    auto bad = StreamedEntryFeed::make(map, 9, 2);
    auto refused = bad->block(16);
    EXPECT_EQ(refused.error.rfind("channel 1, block 3: ", 0), 0u) << refused.error;
    EXPECT_EQ(bad->block(16).error, "an earlier block of the stream was refused");
}

TEST(EntryRangeReader, ARangeOfAnEntryIsAnEntryOfItsOwn) {
    auto map = mapWith(30, std::vector<std::uint8_t>(5000));
    for (std::size_t i = 0; i < 5000; ++i) map->entries[30][i] = static_cast<std::uint8_t>(i * 7);
    struct Case {
        std::uint64_t offset;
        std::uint64_t length;
        std::int64_t size; // -1: no reader
    };
    for (const auto& c : {Case{0, 5000, 5000}, Case{1000, 512, 512}, Case{4096, 2048, 904}, Case{4999, 10, 1},
                          Case{5000, 1, -1}, Case{6000, 1, -1}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.offset);
        auto range = EntryRangeReader::make(map, 30, c.offset, c.length);
        if (c.size < 0) {
            EXPECT_EQ(range, nullptr);
            continue;
        }
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->entrySize(99).value, static_cast<std::uint32_t>(c.size));
    }
    auto range = EntryRangeReader::make(map, 30, 1000, 512);
    std::vector<std::uint8_t> bytes(16);
    ASSERT_TRUE(range->readRange(12345, 32, bytes).ok); // the entry asked for does not matter
    EXPECT_EQ(map->reads.back(), (Read{30, 1032, 16}));
    EXPECT_EQ(bytes[0], static_cast<std::uint8_t>(1032 * 7));
    EXPECT_EQ(EntryRangeReader::make(map, 31, 0, 10), nullptr); // no such entry
}

// Every block a feed has left, channel by channel, pulled 16 at a time.
DecodedBlocks drain(StreamFeed& feed) {
    DecodedBlocks all;
    all.pcm.resize(feed.channelCount());
    all.flags.resize(feed.channelCount());
    for (;;) {
        auto blocks = feed.block(16);
        EXPECT_TRUE(blocks.ok) << blocks.error;
        if (!blocks.ok || blocks.value.pcm.empty() || blocks.value.pcm[0].empty()) return all;
        for (std::size_t c = 0; c < all.pcm.size(); ++c) {
            all.pcm[c].insert(all.pcm[c].end(), blocks.value.pcm[c].begin(), blocks.value.pcm[c].end());
            all.flags[c].insert(all.flags[c].end(), blocks.value.flags[c].begin(), blocks.value.flags[c].end());
        }
    }
}

// A slot's spent feed, left mid-stream, starts the next stream in its own
// storage when it is of the kind the stream needs, and gives every block a
// new feed gives; where no feed can be had, neither gives one.
TEST(MixerStreams, ASpentFeedStartsTheNextStreamAsANewFeedWould) {
    auto map = mapWith(7, test::streamEntry(2, 40));
    map->entries[8] = test::streamEntry(6, 9);
    map->entries[12] = test::streamEntry(2, 300);
    MixerStreams streams;
    streams.reader = map;
    streams.rangeEntry = 12;
    streams.hasRangeEntry = true;
    streams.addClip(kClipStreamBase + 3, test::streamEntry(2, 5));
    struct Case {
        std::uint32_t id;
        std::uint32_t channels;
        bool feed;
    };
    // Ranges: a start in 32-byte units from bit 8 and a length in sectors.
    const std::uint32_t rangeA = kRangeStreamBase | (16u << 8) | 20u;
    const std::uint32_t rangeB = kRangeStreamBase | (1024u << 8) | 3u;
    std::unique_ptr<StreamFeed> spent;
    for (const Case& c : {Case{7, 2, true}, Case{8, 6, true}, Case{rangeA, 2, true}, Case{rangeB, 2, true},
                          Case{7, 2, true}, Case{kClipStreamBase + 3, 2, true}, Case{kClipStreamBase + 3, 2, true},
                          Case{rangeA, 2, true}, Case{9, 2, false}, Case{7, 3, false}, Case{7, 2, true}}) {
        SCOPED_TRACE(c.id);
        auto fresh = streams.openStream(c.id, c.channels);
        const StreamFeed* before = spent.get();
        const bool sameKind = before != nullptr && fresh != nullptr && typeid(*before) == typeid(*fresh);
        auto reused = streams.reopenStream(std::move(spent), c.id, c.channels);
        ASSERT_EQ(fresh != nullptr, c.feed);
        ASSERT_EQ(reused != nullptr, c.feed);
        if (!c.feed) continue;
        if (sameKind) {
            EXPECT_EQ(reused.get(), before);
        }
        const DecodedBlocks expected = drain(*fresh);
        ASSERT_FALSE(expected.pcm[0].empty());
        const DecodedBlocks got = drain(*reused);
        EXPECT_EQ(got.pcm, expected.pcm);
        EXPECT_EQ(got.flags, expected.flags);
        // Started again and left part of the way in before the next start.
        auto next = streams.reopenStream(std::move(reused), c.id, c.channels);
        ASSERT_NE(next, nullptr);
        ASSERT_TRUE(next->block(40).ok);
        spent = std::move(next);
    }
}

// The archive's reader over a disc folder of our own.
struct DiscFolder {
    test::TempDir dir;
    DiscFolder() {
        test::SyntheticDisc disc;
        disc.setEntry(12, test::streamEntry(2, 4));
        disc.setPackedEntry(13, test::streamEntry(2, 4));
        disc.writeFolder(dir.path());
    }
};

TEST(ArchiveStreamReader, ReadsPlainEntriesAndRefusesCompressedOnes) {
    DiscFolder folder;
    auto reader = std::make_shared<ArchiveStreamReader>(folder.dir.path(), std::vector<std::filesystem::path>{});
    testing::internal::CaptureStderr();
    EXPECT_EQ(reader->entrySize(12).value, 2048u);
    auto compressed = reader->entrySize(13);
    EXPECT_FALSE(compressed.ok);
    EXPECT_EQ(compressed.error, "entry 13 is compressed");
    auto missing = reader->entrySize(100000);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error.rfind("entry 100000 is not in the table of ", 0), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // failed look-ups say nothing

    auto feed = StreamedEntryFeed::make(reader, 12, 2);
    ASSERT_NE(feed, nullptr);
    auto blocks = feed->block(64);
    ASSERT_TRUE(blocks.ok) << blocks.error;
    expectBlocksFrom(blocks.value, 2, 0);

    // A read past the entry warns once; later failures are quiet.
    testing::internal::CaptureStderr();
    std::vector<std::uint8_t> bytes(16);
    auto past = reader->readRange(12, 2040, bytes);
    EXPECT_FALSE(past.ok);
    EXPECT_FALSE(reader->readRange(12, std::uint64_t{1} << 33, bytes).ok);
    EXPECT_FALSE(reader->readRange(13, 0, bytes).ok);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sound: a music stream cannot be read from the disc (" + past.error + "); the music stays silent\n");
}

TEST(ArchiveStreamReader, AnUnreadableDiscWarnsOnceAndEveryStreamIsMissing) {
    test::TempDir dir;
    const auto nowhere = dir / "no disc here";
    auto reader = std::make_shared<ArchiveStreamReader>(nowhere, std::vector<std::filesystem::path>{});
    testing::internal::CaptureStderr();
    reader->openNow();
    const std::string warning = testing::internal::GetCapturedStderr();
    const std::string prefix = "sound: a music stream cannot be read from the disc (the disc did not open: ";
    EXPECT_EQ(warning.rfind(prefix, 0), 0u) << warning;
    EXPECT_TRUE(warning.ends_with("); the music stays silent\n")) << warning;

    testing::internal::CaptureStderr();
    auto size = reader->entrySize(12);
    EXPECT_FALSE(size.ok);
    EXPECT_EQ("sound: a music stream cannot be read from the disc (" + size.error + "); the music stays silent\n",
              warning);
    std::vector<std::uint8_t> bytes(4);
    EXPECT_EQ(reader->readRange(12, 0, bytes).error, size.error);

    MixerStreams streams;
    streams.reader = reader;
    streams.rangeEntry = 12;
    streams.hasRangeEntry = true;
    Mixer mixer(nullptr, &streams, nullptr);
    for (const std::uint32_t id : {12u, kRangeStreamBase | (4u << 8) | 1u}) {
        mixer.render(std::vector<MixerCommand>{MixStreamStart{0, id, 2, 0, RawStep{4096}, 100, 100, 0}}, 10);
    }
    EXPECT_EQ(mixer.problems()[kMissingStream], 2u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
} // namespace varnel::audio
