/*
 * Checks the parsing of the archive table and the reading of entries from T7.ALL through it. Table
 * cases are typed word by word, while the Archive tests let SyntheticDisc lay out the entries and
 * then load them with loadArchiveTable. The disc and the loader must get the same row, as it says
 * where the table is and how many entries it has. A malformed table is refused by the parse, but
 * an entry that runs past the end of the file is refused only when it is read.
 */
#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"
#include "support/byte_writer.hpp"
#include "support/memory_file_system.hpp"
#include "support/packers.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

using test::SyntheticDisc;

// A record is 16 bytes: start sector, sector count, stored size, unpacked size. The end marker is
// one more record, which the caller has to add.
std::vector<std::uint8_t> table(std::initializer_list<std::array<std::uint32_t, 4>> records) {
    std::vector<std::uint8_t> bytes;
    for (const auto& record : records) {
        for (std::uint32_t word : record) test::put32(bytes, word);
    }
    return bytes;
}

TEST(ParseArchiveTable, ChecksEveryRecordWithItsOwnText) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        // Counts the entries without the end marker, so an accepted table holds count + 1 records.
        std::uint32_t count;
        std::string error; // empty: accepted
    };
    // An entry is compressed when its stored and unpacked sizes differ, and must then store at
    // least 10 bytes: 9 is refused, 10 accepted. Entries follow each other without a gap, so 2
    // sectors from sector 0 put the next start at 2. The row at 0xFFFFFFFF needs its end computed
    // in 64 bits: in 32 bits it would wrap to 0 and match the marker.
    const Case cases[] = {
        {table({{5, 1, 2048, 2048}, {6, 0, 0, 0}}), 1, ""},
        {table({{5, 1, 2049, 2049}, {6, 0, 0, 0}}), 1, "T7.ALL table: entry 0 stores 2049 bytes in 1 sectors"},
        {table({{0, 1, 9, 100}, {1, 0, 0, 0}}), 1, "T7.ALL table: entry 0 is compressed and stores only 9 bytes"},
        {table({{0, 1, 10, 100}, {1, 0, 0, 0}}), 1, ""},
        {table({{0, 0, 0, 0}, {0, 0, 0, 0}}), 1, ""},
        {table({{0, 2, 10, 10}, {2, 0, 0, 1}}), 1, "T7.ALL table: the end marker is not (end sector, 0, 0, 0)"},
        {table({{0, 2, 10, 10}, {1, 0, 0, 0}}), 1,
         "T7.ALL table: the end marker starts at sector 1, where entry 0 ends at 2"},
        {table({{0, 2, 10, 10}, {3, 1, 10, 10}, {4, 0, 0, 0}}), 2,
         "T7.ALL table: entry 1 starts at sector 3, where entry 0 ends at 2"},
        {table({{0xFFFFFFFF, 1, 0, 0}, {0, 0, 0, 0}}), 1,
         "T7.ALL table: the end marker starts at sector 0, where entry 0 ends at 4294967296"},
        {table({{0, 1, 10, 10}}), 1, "T7.ALL table: 16 bytes cannot hold 1 entries and the end marker"},
        {table({{7, 0, 0, 0}}), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        auto parsed = parseArchiveTable(c.bytes, c.count);
        if (c.error.empty()) {
            ASSERT_TRUE(parsed.ok) << parsed.error;
            EXPECT_EQ(parsed.value.entries.size(), c.count);
        } else {
            EXPECT_EQ(parsed.error, c.error);
        }
    }
    auto parsed = parseArchiveTable(table({{5, 1, 100, 200}, {6, 0, 0, 0}}), 1);
    ASSERT_TRUE(parsed.ok);
    // Equals the marker's start sector, which for this single entry is 5 + 1.
    EXPECT_EQ(parsed.value.endSector, 6u);
    EXPECT_EQ(parsed.value.entries[0].startSector, 5u);
    EXPECT_EQ(parsed.value.entries[0].unpackedSize, 200u);
}

// A small release row so that tests can build tiny archives.
ReleaseRow smallRow() {
    // Starts from a real row so that the columns not set here keep usable values. Four entries and
    // the marker take 5 * 16 = 80 bytes, from 0x200 up to 0x250.
    ReleaseRow row = kReleaseTable[0];
    row.archiveTableOffset = 0x200;
    row.archiveEntryCount = 4;
    row.gp = 0x100100;
    return row;
}

TEST(Archive, ReadsEntriesWholeAndByRange) {
    const ReleaseRow row = smallRow();
    SyntheticDisc disc(row);
    std::vector<std::uint8_t> stream(3000);
    // Neighbouring bytes differ, so a range read that starts one byte off does not match.
    for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<std::uint8_t>(i * 31 + 7);
    disc.setEntry(0, stream);
    disc.setPackedEntry(1, std::vector<std::uint8_t>(4000, 0x33));
    disc.setStoredEntry(2, {}, 0);
    disc.setEntry(3, {9, 8, 7});
    auto files = disc.fileSystem();
    auto archive = loadArchiveTable(*files, row);
    ASSERT_TRUE(archive.ok) << archive.error;
    const Archive& a = *archive.value;
    // Entry 0 needs 2 sectors for 3000 bytes, entry 1 packs its 4000 equal bytes into 1, the empty
    // entry 2 takes none and entry 3 takes 1: 2 + 1 + 0 + 1 = 4.
    EXPECT_EQ(a.endSector, 4u);
    EXPECT_EQ(a.fileSize, 4u * 2048);

    std::vector<std::uint8_t> head(288);
    ASSERT_TRUE(a.readRange(0, 0, head).ok);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), stream.begin()));
    std::vector<std::uint8_t> tail(100);
    // 2900 + 100 ends exactly on the last stored byte. From 2901 the read would end at 3001 and is
    // refused, although the entry's second sector runs on to 4096: the stored size is the limit.
    ASSERT_TRUE(a.readRange(0, 2900, tail).ok);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), stream.begin() + 2900));
    EXPECT_EQ(a.readRange(0, 2901, tail).error, "entry 0 stores 3000 bytes; a read of 100 at 2901 goes past them");
    EXPECT_EQ(a.readRange(1, 0, tail).error,
              "entry 1 is compressed: a range of it is read from the whole, with readUnpacked");
    EXPECT_EQ(a.readRange(4, 0, tail).error, "entry 4 is not in the table of 4");
    EXPECT_EQ(a.readUnpacked(1).value, std::vector<std::uint8_t>(4000, 0x33));
    // An entry of no bytes is a success with an empty result, not an error.
    EXPECT_TRUE(a.readUnpacked(2).ok);
    EXPECT_TRUE(a.readUnpacked(2).value.empty());
    EXPECT_EQ(a.readRaw(3).value, (std::vector<std::uint8_t>{9, 8, 7}));
}

TEST(Archive, RefusesEntriesPastTheFilesEnd) {
    const ReleaseRow row = smallRow();
    SyntheticDisc disc(row);
    disc.setEntry(0, std::vector<std::uint8_t>(100, 1));
    disc.setStoredEntry(1, std::vector<std::uint8_t>(100, 2), 100, 1); // two sectors for 100 bytes
    // The archive ends in the middle of entry 1's second sector, which its stored bytes do not reach.
    auto archiveBytes = disc.archiveBytes();
    // Entry 1 has sectors 1 and 2 and so ends at 3 * 2048 = 6144, while the file now ends at 5096.
    // Its 100 stored bytes end at 2148, inside the file, yet it is refused: the check goes by
    // whole sectors.
    archiveBytes.resize(2048 + 2048 + 1000);
    disc.setFile("T7.ALL", archiveBytes);
    auto files = disc.fileSystem();
    auto archive = loadArchiveTable(*files, row);
    // The load does not fail for the short file, so entry 0, which lies inside it, stays readable.
    ASSERT_TRUE(archive.ok) << archive.error;
    std::vector<std::uint8_t> out(10);
    EXPECT_TRUE(archive.value->readRange(0, 0, out).ok);
    EXPECT_EQ(archive.value->readRange(1, 0, out).error, "entry 1 ends at byte 6144, past the end of T7.ALL at 5096");
    EXPECT_EQ(archive.value->readUnpacked(1).error, "entry 1 ends at byte 6144, past the end of T7.ALL at 5096");

    archiveBytes.resize(3 * 2048);
    disc.setFile("T7.ALL", archiveBytes);
    files = disc.fileSystem();
    archive = loadArchiveTable(*files, row);
    ASSERT_TRUE(archive.ok);
    EXPECT_EQ(archive.value->readUnpacked(1).value, std::vector<std::uint8_t>(100, 2)); // ends exactly at the end
}

TEST(Archive, PrefixesEveryFailureOfAnEntryOnce) {
    const ReleaseRow row = smallRow();
    SyntheticDisc disc(row);
    auto packed = test::packEntry(std::vector<std::uint8_t>(50, 4));
    packed[2] = 51; // the header's unpacked size no longer matches the table
    // Given as ready-made stored bytes with 50 for the table, so the header and the table disagree
    // by one.
    disc.setStoredEntry(0, packed, 50);
    disc.setEntry(1, {1, 2, 3});
    auto files = disc.fileSystem();
    auto archive = loadArchiveTable(*files, row);
    ASSERT_TRUE(archive.ok) << archive.error;
    EXPECT_EQ(archive.value->readUnpacked(0).error,
              "entry 0: compressed entry: the header says 51 unpacked bytes, the table 50");
    // Set only after the load, so that the table is already in memory and just the read of the
    // entry's bytes fails.
    files->failPath("T7.ALL", "the disc cannot be read here");
    EXPECT_EQ(archive.value->readUnpacked(1).error, "entry 1: the disc cannot be read here");
}

} // namespace
} // namespace varnel::assets
