/*
 * Mounts ISO 9660 images held in memory and checks both the tree that openIso9660 indexes and the
 * message for each image it refuses. The fixture tests use an image made by xorriso; the others
 * build theirs sector by sector, so that one field at a time can be wrong or sit right at a limit.
 * Directory faults show up at mount, because the whole tree is walked there, while file data is
 * read later through the sector reader. Tests that watch or break the reader keep a raw pointer to
 * it after handing it to the file system. The last test reads from several threads at once.
 */
#include "assets/disc/iso9660.hpp"

#include "support/iso_builder.hpp"
#include "support/memory_sector_reader.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace varnel::assets {
namespace {

using test::isoDirectory;
using test::isoFile;
using test::IsoImage;
using test::IsoRecord;
using test::MemorySectorReader;

// The volume descriptor is at sector 16; tests with more directories place them from sector 21 on.
constexpr std::uint32_t kRoot = 20;

// The file system takes over the reader, so a test that needs to reach the reader afterwards has
// to build it itself.
core::Outcome<std::unique_ptr<FileSystem>> mount(const IsoImage& image) {
    return openIso9660(std::make_unique<MemorySectorReader>(image.bytes));
}

// An image whose root holds the records; the root directory sits at sector 20.
IsoImage imageWithRoot(const std::vector<IsoRecord>& records, std::uint32_t sectors = 64) {
    IsoImage image(sectors);
    // directory writes the records and returns their size, which goes straight into the
    // descriptor, so the two cannot disagree. The root is its own parent, hence kRoot twice.
    image.primaryDescriptor(kRoot, image.directory(kRoot, kRoot, records));
    return image;
}

// Uses EXPECT, so a mount that wrongly succeeds is reported and the caller's comparison still
// runs.
std::string mountError(const IsoImage& image) {
    auto fs = mount(image);
    EXPECT_FALSE(fs.ok);
    EXPECT_EQ(fs.kind, core::kPlainFailure);
    return fs.error;
}

std::vector<std::string> names(const std::vector<DirEntry>& entries) {
    std::vector<std::string> out;
    for (const DirEntry& entry : entries) out.push_back(entry.name);
    return out;
}

std::vector<std::uint8_t> counterBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // The pattern repeats every 251 bytes, which does not divide 2048, so neighbouring sectors
    // differ: byte 0 is 0 and byte 2048 is 29. Data taken from the wrong sector therefore shows
    // up.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 % 251);
    return bytes;
}

// README.TXT and DATA/FILE.BIN (10000 counter bytes) through xorriso.
class XorrisoImage : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeFile(dir / "tree/README.TXT", "hello, disc\n");
        test::writeFile(dir / "tree/DATA/FILE.BIN", counterBytes(10000));
        auto image = test::makeIsoWithXorriso(dir / "tree", dir / "disc.iso");
        // A skip in SetUp also skips the test body, so a machine without the tool reports these
        // tests as skipped, not failed.
        if (!image) GTEST_SKIP() << "xorriso is not installed (or failed): the ISO 9660 fixtures need it";
        auto owned = std::make_unique<MemorySectorReader>(std::move(*image));
        // Taken before the move, which leaves owned empty.
        reader = owned.get();
        auto mounted = openIso9660(std::move(owned));
        ASSERT_TRUE(mounted.ok) << mounted.error;
        fs = std::move(mounted.value);
    }

    test::TempDir dir;
    // Borrowed from fs, which owns the reader; valid only as long as fs lives.
    MemorySectorReader* reader = nullptr;
    std::unique_ptr<FileSystem> fs;
};

TEST_F(XorrisoImage, ListsAndFindsTheTreeWithoutVersionsInAnyCase) {
    auto root = fs->list("");
    ASSERT_TRUE(root.ok) << root.error;
    EXPECT_EQ(names(root.value), (std::vector<std::string>{"DATA", "README.TXT"}));
    EXPECT_TRUE(root.value[0].isDirectory);
    EXPECT_EQ(root.value[0].size, 0u);
    EXPECT_EQ(root.value[1].size, 12u);

    for (const char* path : {"data/file.bin", "/DATA/FILE.BIN", "Data\\File.Bin"}) {
        auto stat = fs->stat(path);
        ASSERT_TRUE(stat.ok && stat.value) << path;
        EXPECT_FALSE(stat.value->isDirectory);
        EXPECT_EQ(stat.value->size, 10000u);
    }
    auto data = fs->stat("DATA");
    ASSERT_TRUE(data.ok && data.value);
    EXPECT_TRUE(data.value->isDirectory);
    EXPECT_EQ(data.value->size, 0u);
    auto rootStat = fs->stat("/");
    ASSERT_TRUE(rootStat.ok && rootStat.value);
    EXPECT_TRUE(rootStat.value->isDirectory);

    // Names are held without their version, so a path that spells one out finds nothing, which is
    // not an error.
    auto missing = fs->stat("README.TXT;1");
    ASSERT_TRUE(missing.ok);
    EXPECT_FALSE(missing.value);

    std::vector<std::uint8_t> text(64);
    auto got = fs->read("readme.txt", 0, text);
    ASSERT_TRUE(got.ok) << got.error;
    // The buffer is larger than the file, so only the first got.value bytes are compared.
    EXPECT_EQ(std::string(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(got.value)), "hello, disc\n");
}

TEST_F(XorrisoImage, ReadsAcrossSectorsWholeSectorsStraightIntoTheSpan) {
    std::vector<std::uint8_t> out(5000);
    // Forgets the sectors read while mounting, so the indexes below count the calls of this one
    // read.
    reader->calls.clear();
    // The read starts 100 bytes into a sector, which leaves 2048 - 100 = 1948 bytes there; one
    // whole sector brings that to 3996, and the last 1004 make up 5000.
    auto got = fs->read("DATA/FILE.BIN", 100, out);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.value, 5000u);
    const auto expected = counterBytes(10000);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.begin() + 100));

    // Pieces of 1948, 2048 and 1004 bytes in ascending sectors; the middle
    // one is read straight into the caller's bytes.
    ASSERT_EQ(reader->calls.size(), 3u);
    EXPECT_EQ(reader->calls[1].sector, reader->calls[0].sector + 1);
    EXPECT_EQ(reader->calls[2].sector, reader->calls[0].sector + 2);
    EXPECT_EQ(reader->calls[1].out, out.data() + 1948);
    // The first piece begins inside a sector, so that sector cannot be read straight into the
    // caller's bytes without writing more than was asked for.
    EXPECT_NE(reader->calls[0].out, out.data());

    // Over the end: the bytes up to the end.
    auto tail = fs->read("DATA/FILE.BIN", 9000, out);
    ASSERT_TRUE(tail.ok);
    EXPECT_EQ(tail.value, 1000u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 1000, expected.begin() + 9000));
}

TEST_F(XorrisoImage, AnOpenFileReadsAsThePathDoes) {
    auto opened = fs->openFile("data/file.bin");
    ASSERT_TRUE(opened.ok) << opened.error;
    const auto expected = counterBytes(10000);
    std::vector<std::uint8_t> out(5000);
    // Also drops whatever opening the file may have read.
    reader->calls.clear();
    auto got = opened.value->read(100, out);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.value, 5000u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.begin() + 100));
    ASSERT_EQ(reader->calls.size(), 3u);
    // The handle keeps the direct read of whole sectors: the middle piece lands right behind the
    // first 1948 bytes.
    EXPECT_EQ(reader->calls[1].out, out.data() + 1948);
    auto tail = opened.value->read(9000, out);
    ASSERT_TRUE(tail.ok);
    EXPECT_EQ(tail.value, 1000u);
    // The handle remembers the path as it was spelled when opened and quotes it in later errors.
    EXPECT_EQ(opened.value->read(10001, out).error, "'data/file.bin': offset 10001 is beyond its end at 10000");

    EXPECT_EQ(fs->openFile("/DATA").error, "'/DATA' is a directory");
    EXPECT_EQ(fs->openFile("DATA/NONE.BIN").error, "'DATA/NONE.BIN' is not on the disc");
}

TEST_F(XorrisoImage, RefusesWhatCannotBeReadOrListed) {
    std::vector<std::uint8_t> out(16);
    auto atEnd = fs->read("DATA/FILE.BIN", 10000, out);
    ASSERT_TRUE(atEnd.ok);
    EXPECT_EQ(atEnd.value, 0u);
    // An empty span is a valid request that reads nothing, even in the middle of the file.
    auto empty = fs->read("DATA/FILE.BIN", 5, std::span<std::uint8_t>());
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.value, 0u);

    // Messages quote the caller's spelling, with its case and leading slash, not the name on the
    // disc.
    const struct {
        core::Outcome<std::size_t> result;
        std::string error;
    } reads[] = {
        {fs->read("data/file.bin", 10001, out), "'data/file.bin': offset 10001 is beyond its end at 10000"},
        {fs->read("/DATA", 0, out), "'/DATA' is a directory"},
        {fs->read("DATA/NONE.BIN", 0, out), "'DATA/NONE.BIN' is not on the disc"},
        {fs->read("DATA/../README.TXT", 0, out), "path 'DATA/../README.TXT' has a '.' or '..' component"},
    };
    for (const auto& r : reads) {
        EXPECT_FALSE(r.result.ok);
        EXPECT_EQ(r.result.error, r.error);
    }
    auto listFile = fs->list("README.TXT");
    // A file and a missing path get the same message from list, unlike read, which tells them
    // apart.
    EXPECT_EQ(listFile.error, "'README.TXT' is not a directory on the disc");
    auto listMissing = fs->list("NOPE");
    EXPECT_EQ(listMissing.error, "'NOPE' is not a directory on the disc");
    EXPECT_EQ(fs->list("..").error, "path '..' has a '.' or '..' component");
    EXPECT_EQ(fs->stat("A/..").error, "path 'A/..' has a '.' or '..' component");
}

TEST(Iso9660, ChecksThePrimaryDescriptor) {
    IsoImage anyVersion = imageWithRoot({});
    // In the descriptor, byte 0 is the type, bytes 1 to 5 are the identifier CD001 and byte 6 is
    // the version, which may have any value.
    anyVersion.bytes[16 * 2048 + 6] = 9;
    EXPECT_TRUE(mount(anyVersion).ok);

    IsoImage supplementary(64);
    // The last argument is the descriptor type: 2 marks a supplementary descriptor, 1 the primary
    // one.
    supplementary.primaryDescriptor(kRoot, supplementary.directory(kRoot, kRoot, {}), 2);
    EXPECT_EQ(mountError(supplementary), "sector 16 holds no ISO 9660 primary volume descriptor");

    IsoImage wrongMagic = imageWithRoot({});
    // Byte 5 is the last letter of the identifier.
    wrongMagic.bytes[16 * 2048 + 5] = 'X';
    EXPECT_EQ(mountError(wrongMagic), "sector 16 holds no ISO 9660 primary volume descriptor");

    IsoImage smallBlocks(64);
    smallBlocks.primaryDescriptor(kRoot, smallBlocks.directory(kRoot, kRoot, {}), 1, 512);
    EXPECT_EQ(mountError(smallBlocks), "the volume has blocks of 512 bytes, not 2048");

    // Ten sectors end before sector 16, so the reader itself fails and its message arrives
    // unchanged.
    auto tooShort = openIso9660(std::make_unique<MemorySectorReader>(std::vector<std::uint8_t>(2048 * 10)));
    EXPECT_EQ(tooShort.error, "sector 16 is past the end");
}

TEST(Iso9660, NamesKeepTheirCaseAndLoseVersionAndTrailingDot) {
    // Everything from the first ';' is cut, then one trailing dot: "NAME.;1" becomes "NAME." and
    // then "NAME", and "TWO.EXT;2;3" becomes "TWO.EXT".
    IsoImage image = imageWithRoot({isoFile("ReadMe.Txt;1", 30, 3), isoFile("NAME.;1", 30, 1), isoFile("PLAIN", 30, 0),
                                    isoFile("TWO.EXT;2;3", 30, 2)});
    auto fs = mount(image);
    ASSERT_TRUE(fs.ok) << fs.error;
    auto listing = fs.value->list("");
    ASSERT_TRUE(listing.ok);
    EXPECT_EQ(names(listing.value), (std::vector<std::string>{"NAME", "PLAIN", "ReadMe.Txt", "TWO.EXT"}));
    EXPECT_TRUE(fs.value->stat("README.TXT").value.has_value());
    EXPECT_TRUE(fs.value->stat("readme.txt").value.has_value());
    // Only names on the disc lose the dot; a path is compared as given, so "NAME." does not match
    // "NAME".
    EXPECT_FALSE(fs.value->stat("NAME.").value.has_value());
}

TEST(Iso9660, ListsInLowerCasedByteOrder) {
    // The records are deliberately out of order, so the expected order can only come from sorting.
    IsoImage image = imageWithRoot({isoFile("\xC3\xA9t\xC3\xA9", 30, 1), isoFile("Zebra", 30, 1), isoFile("b", 30, 1),
                                    isoFile("apple", 30, 1), isoFile("ab", 30, 1), isoFile("a", 30, 1)});
    auto fs = mount(image);
    ASSERT_TRUE(fs.ok) << fs.error;
    EXPECT_EQ(names(fs.value->list("").value),
              (std::vector<std::string>{"a", "ab", "apple", "b", "Zebra", "\xC3\xA9t\xC3\xA9"}));
}

TEST(Iso9660, RefusesRecordsThatDoNotFitTheirSector) {
    // "." and ".." take bytes 0 to 67 of the root's data.
    IsoImage short32 = imageWithRoot({});
    // A record has 33 bytes before its identifier, so a length of 32 cannot hold even those.
    short32.put(kRoot, 68, test::isoRecordBytes(IsoRecord{"X", 30, 1, 0, 32}));
    EXPECT_EQ(mountError(short32), "the root directory: a record at byte 68 does not fit its sector");

    IsoImage longName = imageWithRoot({});
    auto record = test::isoRecordBytes(IsoRecord{"LONGNAME", 30, 1, 0, 0});
    // Byte 0 is the length of the record. The fixed 33 bytes and the 8 letters of LONGNAME make
    // 41, more than the 36 now claimed.
    record[0] = 36; // the identifier needs 41
    longName.put(kRoot, 68, record);
    EXPECT_EQ(mountError(longName), "the root directory: a record at byte 68 does not fit its sector");

    // Seven padded records reach byte 1846; a record of 250 bytes there would
    // cross into the next sector.
    std::vector<IsoRecord> padded;
    for (char c = 'A'; c < 'H'; ++c) padded.push_back(IsoRecord{std::string(1, c), 30, 1, 0, 254});
    IsoImage crossing = imageWithRoot(padded);
    // The start is 68 + 7 * 254 = 1846, and 1846 + 250 = 2096 is 48 bytes past the end of the
    // sector.
    crossing.put(kRoot, 1846, test::isoRecordBytes(IsoRecord{"Z", 30, 1, 0, 250}));
    EXPECT_EQ(mountError(crossing), "the root directory: a record at byte 1846 does not fit its sector");

    // A zero length skips to the next sector, where the records go on.
    IsoImage twoSectors(64);
    std::vector<IsoRecord> many;
    // Each record takes at least 33 + 4 = 37 bytes, so 70 of them need 2590 or more and cannot fit
    // into one sector.
    for (int i = 0; i < 70; ++i) many.push_back(isoFile("F" + std::to_string(100 + i), 30, 1));
    twoSectors.primaryDescriptor(kRoot, twoSectors.directory(kRoot, kRoot, many));
    auto fs = mount(twoSectors);
    ASSERT_TRUE(fs.ok) << fs.error;
    EXPECT_EQ(fs.value->list("").value.size(), 70u);
}

TEST(Iso9660, RefusesNamesAndRecordsItDoesNotRead) {
    // Names are judged after the version and the trailing dot are cut, which is why ".." is
    // reported as '.'. Duplicates are found by ASCII folding with other bytes compared as they
    // are, so "A\xE9" and "a\xE9" clash. When a file and a directory share a name, the directory
    // is blamed whichever record comes first.
    const struct {
        std::vector<IsoRecord> records;
        std::string error;
    } cases[] = {
        {{isoFile("", 30, 1)}, "the root directory: '' is not a name this reads"},
        {{isoFile(";1", 30, 1)}, "the root directory: '' is not a name this reads"},
        {{isoFile("A:B;1", 30, 1)}, "the root directory: 'A:B' is not a name this reads"},
        {{isoFile("A/B;1", 30, 1)}, "the root directory: 'A/B' is not a name this reads"},
        {{isoFile("/AB;1", 30, 1)}, "the root directory: '/AB' is not a name this reads"},
        {{isoFile("\\AB", 30, 1)}, "the root directory: '\\AB' is not a name this reads"},
        {{isoFile("..", 30, 1)}, "the root directory: '.' is not a name this reads"},
        // The disc's bytes are written out in the message, not sent to the terminal.
        {{isoFile(std::string("A\0B", 3), 30, 1)}, "the root directory: 'A\\0B' is not a name this reads"},
        {{isoFile("TAB\t;1", 30, 1)}, "the root directory: 'TAB\\t' is not a name this reads"},
        {{isoFile("\x1B[31mRED\x07;1", 30, 1)}, "the root directory: '\\x1B[31mRED\\x07' is not a name this reads"},
        {{isoFile("A\xE9;1", 30, 1), isoFile("a\xE9;1", 31, 1)}, "the root directory: 'a\\xE9' is listed twice"},
        {{IsoRecord{"PART;1", 30, 1, test::kIsoMultiExtentFlag, 0}},
         "the root directory: a file in several extents is not read"},
        {{isoFile("A;1", 30, 1), isoFile("a;1", 31, 1)}, "the root directory: 'a' is listed twice"},
        {{isoFile("DATA;1", 30, 1), isoDirectory("DATA", 21)},
         "directory 'DATA' has the name of another file or directory"},
        {{isoDirectory("DATA", 21), isoFile("DATA;1", 30, 1)},
         "directory 'DATA' has the name of another file or directory"},
        {{isoDirectory("DATA", 21), isoDirectory("data", 22)},
         "directory 'data' has the name of another file or directory"},
        {{isoDirectory("D\xE9", 21), isoDirectory("d\xE9", 22)},
         "directory 'd\\xE9' has the name of another file or directory"},
    };
    for (const auto& c : cases) {
        IsoImage image = imageWithRoot(c.records);
        // Sectors 21 and 22 always hold valid empty directories, so a case that points there fails
        // for its names and not for what the sectors contain.
        image.directory(21, kRoot, {});
        image.directory(22, kRoot, {});
        const std::string error = mountError(image);
        // Compares only as much of the message as the case gives; the explanation in brackets is
        // checked once, after the loop.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    }
    EXPECT_EQ(mountError(imageWithRoot({isoFile("A:B;1", 30, 1)})),
              "the root directory: 'A:B' is not a name this reads (empty, or with a separator, a ':' or a control "
              "character)");
}

TEST(Iso9660, FilesAndDirectoriesMustLieInsideTheImage) {
    // 64 sectors: a file of size 0 may start at sector 64, one byte may not.
    EXPECT_TRUE(mount(imageWithRoot({isoFile("EMPTY", 64, 0), isoFile("LAST", 63, 2048)})).ok);
    EXPECT_EQ(mountError(imageWithRoot({isoFile("ONE", 64, 1)})),
              "the root directory: 'ONE' (sector 64, 1 bytes) is outside the image");
    // From sector 63, the last one, 2048 bytes just fit; byte 2049 would be in sector 64.
    EXPECT_EQ(mountError(imageWithRoot({isoFile("BIG", 63, 2049)})),
              "the root directory: 'BIG' (sector 63, 2049 bytes) is outside the image");
    EXPECT_EQ(mountError(imageWithRoot({isoDirectory("FAR", 64)})),
              "directory 'FAR': its extent at sector 64 is outside the image");

    IsoImage rootOutside(64);
    // Multiplied by 2048, this sector number no longer fits in 32 bits; a byte position kept in 32
    // bits would wrap and could seem to lie inside the image.
    rootOutside.primaryDescriptor(4000000000u, 2048);
    EXPECT_EQ(mountError(rootOutside), "the root directory: its extent at sector 4000000000 is outside the image");
}

TEST(Iso9660, DirectorySizeIsLimited) {
    // Even an empty directory holds the records "." and "..", so a size of 0 cannot be right.
    EXPECT_EQ(mountError(imageWithRoot({isoDirectory("NONE", 21, 0)})),
              "directory 'NONE' has an implausible size of 0 bytes");

    // A directory of 16 MiB of empty sectors is walked; one byte more is not.
    const std::uint32_t sectors = 22 + 8192;
    IsoImage huge = imageWithRoot({isoDirectory("HUGE", 22, 16777216)}, sectors);
    // Only the first of the 8192 sectors has records, so the walk has to skip the others one after
    // another to reach the end.
    huge.directory(22, kRoot, {isoFile("INSIDE", 21, 0)});
    auto fs = mount(huge);
    ASSERT_TRUE(fs.ok) << fs.error;
    EXPECT_EQ(names(fs.value->list("huge").value), std::vector<std::string>{"INSIDE"});

    // The extra byte needs one more sector, so the image grows by one; otherwise the extent would
    // be outside the image and the size limit would not be what is tested.
    IsoImage tooBig = imageWithRoot({isoDirectory("HUGE", 22, 16777217)}, sectors + 1);
    EXPECT_EQ(mountError(tooBig), "directory 'HUGE' has an implausible size of 16777217 bytes");
}

TEST(Iso9660, DepthIsLimitedToSixteenLevels) {
    // Directory level k sits at sector 20 + k and holds level k + 1 as "D".
    const auto chain = [](int levels) {
        IsoImage image(64);
        for (int k = 0; k < levels; ++k) image.directory(kRoot + k, kRoot, {isoDirectory("D", kRoot + k + 1)});
        image.directory(kRoot + levels, kRoot, {isoFile("LEAF", 60, 1)});
        image.primaryDescriptor(kRoot, 2048);
        return image;
    };
    // The root does not count as a level: sixteen directories named D below it are accepted, and
    // the seventeenth is refused.
    auto sixteen = mount(chain(16));
    ASSERT_TRUE(sixteen.ok) << sixteen.error;
    EXPECT_TRUE(sixteen.value->stat("D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/LEAF").value.has_value());

    EXPECT_EQ(mountError(chain(17)), "directory 'D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D' is nested deeper than 16 levels");
}

TEST(Iso9660, LoopsAreRefusedAndSharedExtentsIndexedTwice) {
    IsoImage loop = imageWithRoot({isoDirectory("SUB", 21)});
    // BACK names the extent of the root, so following it would never end.
    loop.directory(21, kRoot, {isoDirectory("BACK", kRoot)});
    EXPECT_EQ(mountError(loop), "directory 'SUB/BACK' is its own ancestor (the tree loops)");

    // The same extent under two siblings is no loop, since neither is an ancestor of the other,
    // and each gets its own entries in the index.
    IsoImage shared = imageWithRoot({isoDirectory("ONE", 21), isoDirectory("TWO", 21)});
    shared.directory(21, kRoot, {isoFile("X.BIN;1", 30, 5)});
    auto fs = mount(shared);
    ASSERT_TRUE(fs.ok) << fs.error;
    EXPECT_TRUE(fs.value->stat("ONE/X.BIN").value.has_value());
    EXPECT_TRUE(fs.value->stat("TWO/X.BIN").value.has_value());
}

TEST(Iso9660, SharedExtentsCannotBlowTheWalkUp) {
    // Each level holds 40 directories naming one extent, the next level: a
    // handful of sectors describe 40^16 directories. The walk stops at its
    // budget of directory bytes.
    IsoImage image(64);
    // At 2048 bytes a directory, the budget of 67108864 bytes is spent after 32768 directories,
    // while the third level alone would have 40 * 40 * 40 = 64000.
    for (int level = 0; level < 16; ++level) {
        std::vector<IsoRecord> records;
        for (int i = 0; i < 40; ++i) records.push_back(isoDirectory("D" + std::to_string(10 + i), kRoot + level + 1));
        image.directory(kRoot + level, kRoot, records);
    }
    // The last directories are at level 16, which is still allowed, so it is the byte budget that
    // stops the walk and not the depth limit.
    image.directory(kRoot + 16, kRoot, {});
    image.primaryDescriptor(kRoot, 2048);
    EXPECT_EQ(mountError(image), "the directories of the image hold more than 67108864 bytes");

    // Four siblings naming one directory of 16 MiB exceed it as well.
    const std::uint32_t sectors = 22 + 8192;
    // Each directory is just within the limit for one directory, and 4 * 16777216 is exactly the
    // budget of 67108864. The bytes of the root, which count too, take the total over it.
    IsoImage wide = imageWithRoot({isoDirectory("A", 22, 16777216), isoDirectory("B", 22, 16777216),
                                   isoDirectory("C", 22, 16777216), isoDirectory("E", 22, 16777216)},
                                  sectors);
    wide.directory(22, kRoot, {});
    EXPECT_EQ(mountError(wide), "the directories of the image hold more than 67108864 bytes");
}

TEST(Iso9660, TheNumberOfFilesIsLimited) {
    const auto flat = [](int count, bool directories) {
        std::vector<IsoRecord> records;
        records.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Starting at 1000000 keeps all names the same length. At about 42 bytes a record the
            // root stays near 11 MB, below the 16 MiB limit for one directory, so the count
            // decides.
            std::string name = "F" + std::to_string(1000000 + i);
            // The directories all point back at the root, so walking any of them would report a
            // loop; getting the count error instead shows that the limit is applied first.
            records.push_back(directories ? isoDirectory(std::move(name), kRoot) : isoFile(std::move(name), 21, 0));
        }
        const std::uint32_t size = IsoImage::directorySize(records);
        // The image ends where the root directory ends; the files have size 0 and need no sectors
        // of their own.
        IsoImage image(kRoot + size / 2048);
        image.primaryDescriptor(kRoot, image.directory(kRoot, kRoot, records));
        return image;
    };
    auto most = mount(flat(262144, false));
    ASSERT_TRUE(most.ok) << most.error;
    EXPECT_EQ(most.value->list("").value.size(), 262144u);
    EXPECT_EQ(mountError(flat(262145, false)), "the image holds more than 262144 files and directories");
    // Directories count when they are listed, before any of them is walked.
    EXPECT_EQ(mountError(flat(262145, true)), "the image holds more than 262144 files and directories");
}

TEST(Iso9660, PassesReaderFailuresOn) {
    IsoImage image = imageWithRoot({isoFile("FILE.BIN;1", 30, 3000)});
    auto failRoot = std::make_unique<MemorySectorReader>(image.bytes);
    failRoot->failingSector = kRoot;
    // A failure while walking is prefixed with the directory being read; one at the descriptor,
    // below, is passed on as it is.
    EXPECT_EQ(openIso9660(std::move(failRoot)).error, "the root directory: sector 20 is unreadable");

    auto failDescriptor = std::make_unique<MemorySectorReader>(image.bytes);
    failDescriptor->failingSector = 16;
    EXPECT_EQ(openIso9660(std::move(failDescriptor)).error, "sector 16 is unreadable");

    auto owned = std::make_unique<MemorySectorReader>(image.bytes);
    MemorySectorReader* reader = owned.get();
    auto fs = openIso9660(std::move(owned));
    ASSERT_TRUE(fs.ok);
    // The 3000 bytes from sector 30 reach into sector 31, so the mount succeeds and the read fails
    // on its second sector.
    reader->failingSector = 31;
    std::vector<std::uint8_t> out(3000);
    EXPECT_EQ(fs.value->read("/file.bin", 0, out).error, "/file.bin: sector 31 is unreadable");
    reader->failingSector.reset();
    // The failure is not remembered: the same read succeeds once the sector can be read again.
    EXPECT_TRUE(fs.value->read("/file.bin", 0, out).ok);
}

TEST(Iso9660, ReadsFromSeveralThreadsNeverOverlapInTheReader) {
    const std::vector<std::uint8_t> content = counterBytes(64 * 1024);
    // 65536 bytes are 32 sectors, 30 to 61, which fit into the 64 of the image.
    IsoImage image = imageWithRoot({isoFile("FILE.BIN", 30, static_cast<std::uint32_t>(content.size()))}, 64);
    image.put(30, 0, content);
    auto owned = std::make_unique<MemorySectorReader>(image.bytes);
    MemorySectorReader* reader = owned.get();
    auto fs = openIso9660(std::move(owned));
    ASSERT_TRUE(fs.ok) << fs.error;
    // Both switches are set before the first thread starts, so no thread sees them change.
    reader->recordCalls = false;
    reader->yieldInside = true;

    // The threads only count mismatches; the count is checked once after all have been joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop changes it while the threads run; the rest can be captured
        // by reference since the threads are joined before it goes away.
        threads.emplace_back([&, t] {
            std::vector<std::uint8_t> out(777);
            for (int i = 0; i < 200; ++i) {
                // Offsets stay below 60000, so a read ends by 59999 + 777 = 60776 at the latest,
                // inside the 65536 bytes, and each one must fill its buffer.
                const std::uint64_t offset = static_cast<std::uint64_t>((t * 997 + i * 331) % 60000);
                auto got = fs.value->read("FILE.BIN", offset, out);
                const auto expected = content.begin() + static_cast<std::ptrdiff_t>(offset);
                if (!got.ok || !std::equal(out.begin(), out.end(), expected)) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Right data alone would not prove that the calls were kept apart, so the reader's own flag is
    // checked as well.
    EXPECT_FALSE(reader->overlapped.load());
}

} // namespace
} // namespace varnel::assets
