/*
 * Checks the path from a disc's SYSTEM.CNF to an opened game: the boot line gives a name, the name
 * finds a row of kReleaseTable, and the row tells GameFiles::create which executable holds the
 * table of the archive T7.ALL. Small cases run on a MemoryFileSystem, whole opens on a
 * SyntheticDisc, and the openGame tests on real folders in a TempDir. Results carry a value or an
 * error text, and the texts are mostly compared in full, so rewording a message in the library
 * breaks these tests. Identification has to come before GameFiles::create, which takes over the
 * file system it is given.
 */
#include "assets/disc/directory_file_system.hpp"
#include "assets/disc/disc.hpp"
#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/open_game.hpp"
#include "core/files.hpp"
#include "support/memory_file_system.hpp"
#include "support/synthetic_disc.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

using test::MemoryFileSystem;
using test::SyntheticDisc;

// The key matches whatever its case and with spaces inside it, but a tab in it spoils the match.
// The value is cut after its first colon, so a:b:c gives b:c. Leading slashes, backslashes and
// spaces are then dropped, as are the semicolon with what follows it and the spaces at the end,
// while spaces inside the name stay.
TEST(ParseBootLine, TakesTheNameFromTheFirstBoot2Line) {
    struct Case {
        std::string_view text;
        std::string_view name; // empty: fails with `error`
        std::string_view error;
    };
    // The first BOOT2 line decides even when it is unusable: an empty name there fails although
    // GOOD.ELF follows on the next line. A missing line and a line without a name have different
    // texts.
    const Case cases[] = {
        {"BOOT2 = cdrom0:\\SXPR_275.14;1\r\nVER = 1.00\r\n", "SXPR_275.14", ""},
        {"boot2=cdrom0:/SXPR_275.14;1", "SXPR_275.14", ""},
        {"BOOT2 = SXPR_275.14", "SXPR_275.14", ""},
        {"Boot2 = cdrom0:\\Mixed_Case.X;1   ", "Mixed_Case.X", ""},
        {"BO OT 2 = cdrom0:\\A.B;1", "A.B", ""},
        {"VER=1\n\n  BOOT2  =  cdrom0:\\\\/ NAME WITH SPACE  ;1\n", "NAME WITH SPACE", ""},
        {"BOOT2 = a:b:c", "b:c", ""},
        {"BOOT2\t= cdrom0:\\X;1", "", "SYSTEM.CNF has no BOOT2 line"},
        {"BOOT = cdrom0:\\X;1", "", "SYSTEM.CNF has no BOOT2 line"},
        {"", "", "SYSTEM.CNF has no BOOT2 line"},
        {"BOOT2 = cdrom0:\\;1\nBOOT2 = cdrom0:\\GOOD.ELF;1", "", "SYSTEM.CNF: the BOOT2 line names no executable"},
        {"BOOT2 = cdrom0:\\FIRST;1\rBOOT2 = cdrom0:\\SECOND;1", "FIRST", ""},
        {"BOOT2 =", "", "SYSTEM.CNF: the BOOT2 line names no executable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        auto name = parseBootLine(c.text);
        if (c.name.empty()) {
            EXPECT_FALSE(name.ok);
            EXPECT_EQ(name.error, c.error);
        } else {
            ASSERT_TRUE(name.ok) << name.error;
            EXPECT_EQ(name.value, c.name);
        }
    }
}

TEST(FindReleaseRow, MatchesTheBootFileWithoutRegardToCase) {
    auto row = findReleaseRow("BOOT2 = cdrom0:\\sxpr_275.14;1");
    ASSERT_TRUE(row.ok) << row.error;
    // Compares addresses, not contents: the result has to point into kReleaseTable itself, not at
    // a copy of the row.
    EXPECT_EQ(row.value, &kReleaseTable[0]);
    // The refusal spells the name as the disc does, although the lookup ignores case.
    EXPECT_EQ(findReleaseRow("BOOT2 = cdrom0:\\Other_1.00;1").error,
              "the disc boots 'Other_1.00', which is not a release this program knows");
    EXPECT_EQ(findReleaseRow("nothing").error, "SYSTEM.CNF has no BOOT2 line");
}

TEST(FindReleaseRow, TheBootNameOfAnUnknownDiscIsShownAsPlainText) {
    // The name as SYSTEM.CNF spells it, and as the refusal shows it: control
    // bytes and bytes that are not UTF-8 written out, a NUL too (it would cut
    // the message short where it is printed), a long name cut.
    const struct {
        // A std::string, because one name holds a NUL: built with its count of 12 (4 + 1 + 7
        // bytes) it stays whole, where a plain literal would end after SXPR. The pair C2 9B is
        // valid UTF-8 but encodes a control character, so it is written out too. Its literal is
        // split in the table because the 2 that follows would otherwise be read as one more hex
        // digit.
        std::string name;
        std::string shown;
    } cases[] = {
        {"\x1B[31mSXPR_275.14\x1B[0m\x07", "\\x1B[31mSXPR_275.14\\x1B[0m\\x07"},
        {std::string("SXPR\0_275.14", 12), "SXPR\\0_275.14"},
        {"SXPR_275.14\xFF\xC3", "SXPR_275.14\\xFF\\xC3"},
        {"\xC2\x9B"
         "2J",
         "\\xC2\\x9B2J"},
        {"S\xC3\xA9\xE2\x82\xAC", "S\xC3\xA9\xE2\x82\xAC"},
        {"\tTAB", "\\tTAB"},
        {std::string(90, 'N'), std::string(80, 'N') + "... (90 bytes)"},
    };
    for (const auto& c : cases) {
        // PrintToString escapes the raw control bytes, so a failing case does not send them to the
        // terminal.
        SCOPED_TRACE(::testing::PrintToString(c.name));
        const auto row = findReleaseRow("BOOT2 = cdrom0:\\" + c.name + ";1\r\n");
        ASSERT_FALSE(row.ok);
        EXPECT_EQ(row.error, "the disc boots '" + c.shown + "', which is not a release this program knows");
    }
}

TEST(IdentifyRelease, AcceptsASystemCnfOfUpTo65536Bytes) {
    std::string text = "BOOT2 = cdrom0:\\SXPR_275.14;1\n";
    // The padding follows the newline, so it forms a line of its own and leaves the boot name
    // alone. 65536 bytes is the largest size accepted.
    text.resize(65536, ' ');
    MemoryFileSystem files;
    files.addFile("SYSTEM.CNF", text);
    auto row = identifyRelease(files);
    ASSERT_TRUE(row.ok) << row.error;
    EXPECT_EQ(row.value, &kReleaseTable[0]);

    text.push_back(' ');
    files.addFile("SYSTEM.CNF", text);
    // Counted after the larger file is in place, so that any difference comes from the refused
    // call alone. The size has to be checked before the contents are fetched.
    const std::size_t readsBefore = files.readCalls();
    EXPECT_EQ(identifyRelease(files).error, "SYSTEM.CNF is 65537 bytes, not a boot file");
    EXPECT_EQ(files.readCalls(), readsBefore) << "a file over the limit is never read";

    files.removeFile("SYSTEM.CNF");
    EXPECT_EQ(identifyRelease(files).error, "'SYSTEM.CNF' is not there");
    // With the file gone, the name exists only as the parent of inner, which gives a different
    // text from a missing file.
    files.addFile("SYSTEM.CNF/inner", "x");
    EXPECT_EQ(identifyRelease(files).error, "'SYSTEM.CNF' is a directory");
}

TEST(GameFileReads, FillTheDestinationOrNameTheShortfall) {
    MemoryFileSystem files;
    files.addFile("DATA.BIN", std::vector<std::uint8_t>(110, 0xAB));
    std::vector<std::uint8_t> buffer(16);
    // The file has 110 bytes and the read would end at 100 + 16 = 116, hence 6 short. A partial
    // read is an error, never a shorter success.
    EXPECT_EQ(readGameFileAt(files, "DATA.BIN", 100, buffer).error,
              "'DATA.BIN' ends 6 byte(s) short of a read of 16 at offset 100");
    // 94 + 16 = 110 ends exactly at the end of the file. An empty read at offset 110 is allowed as
    // well, so the end itself is a valid offset.
    EXPECT_TRUE(readGameFileAt(files, "DATA.BIN", 94, buffer).ok);
    EXPECT_TRUE(readGameFileAt(files, "DATA.BIN", 110, std::span<std::uint8_t>()).ok);

    files.failPath("BROKEN.BIN", "the disc cannot be read here");
    // A failure of the file system comes through both readers word for word, without the file name
    // being added.
    EXPECT_EQ(readGameFileAt(files, "BROKEN.BIN", 0, buffer).error, "the disc cannot be read here");
    EXPECT_EQ(readGameFile(files, "BROKEN.BIN").error, "the disc cannot be read here");

    auto whole = readGameFile(files, "DATA.BIN");
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(whole.value, std::vector<std::uint8_t>(110, 0xAB));
    EXPECT_EQ(statGameFile(files, "MISSING").error, "'MISSING' is not there");
}

// Group and sub are signed and may be out of range, so bad pairs have to end in an error and never
// in an index. There are two kinds of refusal: the pair names no course at all, or it names a
// file, such as 46, that is not among the course files.
TEST(CourseEntryOf, MapsGroupAndSubToAPositionInTheCourseFiles) {
    const ReleaseRow& row = kReleaseTable[0];
    EXPECT_EQ(courseEntryOf(row, 0, 3).error, "the course group 0 and sub 3 name no course");
    EXPECT_EQ(courseEntryOf(row, -1, 0).error, "the course group -1 and sub 0 name no course");
    EXPECT_EQ(courseEntryOf(row, 0, -2).error, "the course group 0 and sub -2 name no course");
    EXPECT_EQ(courseEntryOf(row, 1, 2).error,
              "the course group 1 and sub 2 name the file 46, which the game never reads");
    auto course = courseEntryOf(row, 2, 0);
    ASSERT_TRUE(course.ok);
    EXPECT_EQ(course.value, 5u);
    EXPECT_EQ(courseEntryOf(row, 0, 0).value, 0u);
    EXPECT_EQ(courseEntryOf(row, 6, 1).value, 14u); // entry 60, the last
    EXPECT_FALSE(courseEntryOf(row, 30000, 0).ok);  // an entry above 65535 is never found
    // Slot and position are different numbers: group 2, sub 0 is slot 6 but position 5 in the
    // course files, so one cannot stand in for the other.
    EXPECT_EQ(row.courseSlot(2, 0), 6u);
}

TEST(GameFiles, OpensTheSyntheticDiscAndReadsItsExecutableAndArchive) {
    SyntheticDisc disc;
    disc.putString(0x2F0000, "a label of ours");
    const std::vector<std::uint8_t> plain{1, 2, 3, 4, 5};
    std::vector<std::uint8_t> pattern(5000);
    // The pattern repeats every 13 bytes, which gives the packer matches to find, and 5000 is not
    // a multiple of 13, so the data ends in the middle of a period.
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i % 13);
    disc.setEntry(0, plain);
    disc.setPackedEntry(41, pattern);
    disc.setEntry(1134, std::vector<std::uint8_t>(2048, 0x5A)); // the last entry

    auto files = disc.fileSystem();
    auto release = identifyRelease(*files);
    ASSERT_TRUE(release.ok) << release.error;
    // The file system moves into the game here, so the local pointer must not be used afterwards;
    // later reads go through g.files. The release had to be identified while the pointer still
    // held it.
    auto game = GameFiles::create(std::move(files), *release.value);
    ASSERT_TRUE(game.ok) << game.error;
    GameFiles& g = *game.value;
    EXPECT_EQ(g.release, &kReleaseTable[0]);
    // Only a file system was passed in, so there are no paths to record. A game opened with
    // openGame does have a source.
    EXPECT_FALSE(g.source.has_value());
    ASSERT_EQ(g.archive->entries.size(), 1135u);

    auto boot = readGameFile(*g.files, g.release->bootFile);
    ASSERT_TRUE(boot.ok) << boot.error;
    auto image = parseExecutable(std::move(boot.value));
    ASSERT_TRUE(image.ok) << image.error;
    ExeCursor cursor(image.value);
    auto label = readExeString(cursor, 0x2F0000, 64);
    ASSERT_TRUE(label.ok) << label.error;
    EXPECT_EQ(label.value, "a label of ours");

    // readUnpacked serves both kinds of entry: entry 0 is stored plain and comes back as it was
    // put in, entry 41 is stored packed and is expanded.
    EXPECT_EQ(g.archive->readUnpacked(0).value, plain);
    auto unpacked = g.archive->readUnpacked(41);
    ASSERT_TRUE(unpacked.ok) << unpacked.error;
    EXPECT_EQ(unpacked.value, pattern);
    EXPECT_TRUE(g.archive->entries[41].packed());
    EXPECT_EQ(g.archive->readUnpacked(1134).value, std::vector<std::uint8_t>(2048, 0x5A));
    // The table has indices 0 to 1134, so 1135 is the first one past it and gives an error instead
    // of an access out of bounds.
    EXPECT_EQ(g.archive->readUnpacked(1135).error, "entry 1135 is not in the table of 1135");

    auto driver = statGameFile(*g.files, g.release->soundDriverFile);
    ASSERT_TRUE(driver.ok);
    EXPECT_EQ(driver.value, 136157u);
}

TEST(GameFiles, FailsWithTheArchiveTablesText) {
    SyntheticDisc disc;
    disc.removeFile("T7.ALL");
    auto game = GameFiles::create(disc.fileSystem(), kReleaseTable[0]);
    EXPECT_EQ(game.error, "'T7.ALL' is not there");

    // A fresh disc, since the first one has lost its archive. The end marker is the 16-byte record
    // right after the 1135 entries; a 1 in its fifth byte makes the second of its four words
    // nonzero.
    SyntheticDisc broken;
    const std::uint8_t badMarker[16] = {0, 0, 0, 0, 1};
    broken.putFileBytes(0x10D258 + 1135 * 16, badMarker);
    EXPECT_EQ(GameFiles::create(broken.fileSystem(), kReleaseTable[0]).error,
              "SXPR_275.14: T7.ALL table: the end marker is not (end sector, 0, 0, 0)");

    auto shortExe = std::make_unique<MemoryFileSystem>();
    // The table starts at 0x10D258 (1102424) and takes 1136 records of 16 bytes, marker included:
    // 18176 bytes. With 100 of them present, 18076 are missing.
    shortExe->addFile("SXPR_275.14", std::vector<std::uint8_t>(0x10D258 + 100));
    EXPECT_EQ(GameFiles::create(std::move(shortExe), kReleaseTable[0]).error,
              "the archive table in SXPR_275.14: 'SXPR_275.14' ends 18076 byte(s) short of a read of 18176 at "
              "offset 1102424");
}

TEST(OpenGame, LayersTheModFoldersInTheirOrderOverTheDisc) {
    test::TempDir dir;
    SyntheticDisc disc;
    disc.setEntry(0, {1, 2, 3});
    disc.writeFolder(dir / "disc");
    test::writeFile(dir / "first" / "EXTRA.TXT", "first");
    test::writeFile(dir / "second" / "EXTRA.TXT", "second");
    // A mod folder may supply SYSTEM.CNF; the boot name matches whatever its case.
    test::writeFile(dir / "second" / "SYSTEM.CNF", "BOOT2 = cdrom0:\\sxpr_275.14;1\r\n");
    const std::vector<std::filesystem::path> mods{dir / "first", dir / "second"};

    auto game = openGame(dir / "disc", mods);
    ASSERT_TRUE(game.ok) << game.error;
    auto extra = readGameFile(*game.value->files, "EXTRA.TXT");
    ASSERT_TRUE(extra.ok) << extra.error;
    // Both folders hold EXTRA.TXT and the earlier one in the list wins.
    EXPECT_EQ(std::string(extra.value.begin(), extra.value.end()), "first");
    auto cnf = readGameFile(*game.value->files, "SYSTEM.CNF");
    ASSERT_TRUE(cnf.ok) << cnf.error;
    // This text comes from the second folder: the first has no SYSTEM.CNF, and a mod folder goes
    // before the disc.
    EXPECT_EQ(std::string(cnf.value.begin(), cnf.value.end()), "BOOT2 = cdrom0:\\sxpr_275.14;1\r\n");
    ASSERT_TRUE(game.value->source.has_value());
    EXPECT_EQ(game.value->source->disc, dir / "disc");
    EXPECT_EQ(game.value->source->modFolders, mods);
    // Neither folder supplies T7.ALL, so the archive is still the one on the disc.
    EXPECT_EQ(game.value->archive->readUnpacked(0).value, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(OpenGame, NamesTheStepThatFailed) {
    test::TempDir dir;
    SyntheticDisc disc;
    disc.writeFolder(dir / "disc");
    const std::string discText = core::pathText(dir / "disc");

    // The disc's own failure passes unchanged.
    const auto noDisc = dir / "no-such-disc.chd";
    // The expected text is taken from openDisc itself, so the test does not depend on its wording.
    // The check that it is not empty keeps two empty errors from passing as equal.
    const std::string discFailure = openDisc(noDisc).error;
    ASSERT_FALSE(discFailure.empty());
    EXPECT_EQ(openGame(noDisc, {}).error, discFailure);

    // A mod folder that cannot be opened fails the whole open.
    test::writeFile(dir / "first" / "EXTRA.TXT", "first");
    // The first folder can be opened, so the failure has to come from the second: one bad folder
    // is not skipped.
    const std::vector<std::filesystem::path> badMods{dir / "first", dir / "missing"};
    const std::string folderFailure = openFolder(dir / "missing").error;
    ASSERT_FALSE(folderFailure.empty());
    EXPECT_EQ(openGame(dir / "disc", badMods).error, "mod folder: " + folderFailure);

    // After the disc is open, failures carry the disc's path in front.
    test::writeFile(dir / "other" / "SYSTEM.CNF", "BOOT2 = cdrom0:\\OTHER.ELF;1\n");
    const std::vector<std::filesystem::path> otherMods{dir / "other"};
    // The disc's path stands in front even though the SYSTEM.CNF at fault came from a mod folder.
    EXPECT_EQ(openGame(dir / "disc", otherMods).error,
              discText + ": the disc boots 'OTHER.ELF', which is not a release this program knows");
    // Comes last because it changes the folder that the opens above share.
    std::filesystem::remove(dir / "disc" / "T7.ALL");
    EXPECT_EQ(openGame(dir / "disc", {}).error, discText + ": 'T7.ALL' is not there");
}

TEST(GameFiles, ReportsABrokenTableEvenWithoutTheArchive) {
    SyntheticDisc disc;
    disc.removeFile("T7.ALL");
    // The ninth byte falls in the third word of the marker, which must be 0. Both faults are
    // present at once, and the table's text is expected, so the table has to be checked before the
    // archive is looked up.
    const std::uint8_t badMarker[16] = {0, 0, 0, 0, 0, 0, 0, 0, 5};
    disc.putFileBytes(0x10D258 + 1135 * 16, badMarker);
    EXPECT_EQ(GameFiles::create(disc.fileSystem(), kReleaseTable[0]).error,
              "SXPR_275.14: T7.ALL table: the end marker is not (end sector, 0, 0, 0)");
}

} // namespace
} // namespace varnel::assets
