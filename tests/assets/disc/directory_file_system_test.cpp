/*
 * Opens a host folder as a FileSystem and checks that stat, read, list and openFile treat it like
 * a disc: ASCII case does not matter, either slash separates, and errors quote the path as the
 * caller wrote it. The fixture writes a small tree and opens it before each test body, so whatever
 * a test adds afterwards is seen through a file system that is already open. The last two tests
 * open folders of their own, to check which paths openFolder takes and how a name that is not
 * UTF-8 behaves.
 */
#include "assets/disc/directory_file_system.hpp"

#include "core/files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace varnel::assets {
namespace {

namespace fs = std::filesystem;

// Keeps the order of the listing, so one comparison checks both which names are there and how they
// are sorted.
std::vector<std::string> names(const std::vector<DirEntry>& entries) {
    std::vector<std::string> out;
    for (const DirEntry& entry : entries) out.push_back(entry.name);
    return out;
}

// Members are destroyed in reverse order, so folder goes before the TempDir it was opened on.
class FolderFileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeFile(dir / "disc/DATA/FILE.BIN", "0123456789");
        test::writeFile(dir / "disc/SYSTEM.CNF", "BOOT");
        auto opened = openFolder(dir / "disc");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use folder
        // without checking it for null.
        ASSERT_TRUE(opened.ok) << opened.error;
        folder = std::move(opened.value);
    }

    std::string root() const { return core::pathText(dir / "disc"); }

    test::TempDir dir;
    std::unique_ptr<FileSystem> folder;
};

// The disk holds these names in upper case alone, so the other spellings can match only if the
// file system compares names itself.
TEST_F(FolderFileSystem, MatchesAsciiCaseOnACaseSensitiveDisk) {
    for (const char* path : {"DATA/FILE.BIN", "data/file.bin", "/Data\\File.Bin", "\\dAtA/fIlE.bIn"}) {
        auto stat = folder->stat(path);
        ASSERT_TRUE(stat.ok) << stat.error;
        // Two layers: ok says that the lookup worked, and the optional value says whether anything
        // was found.
        ASSERT_TRUE(stat.value) << path;
        EXPECT_FALSE(stat.value->isDirectory);
        EXPECT_EQ(stat.value->size, 10u);
    }
    std::vector<std::uint8_t> out(4);
    // Four bytes from offset 3 of "0123456789" are bytes 3 to 6, hence "3456".
    auto got = folder->read("data/FILE.bin", 3, out);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(std::string(out.begin(), out.end()), "3456");

    auto rootStat = folder->stat("");
    ASSERT_TRUE(rootStat.ok && rootStat.value);
    EXPECT_TRUE(rootStat.value->isDirectory);
    EXPECT_EQ(rootStat.value->size, 0u);
    // The empty path is the root, and the message quotes it as it was given, with nothing between
    // the quotes.
    EXPECT_EQ(folder->read("", 0, out).error, "'' is a directory");
}

TEST_F(FolderFileSystem, PrefersTheSmallestNameAndFoldsOnlyAscii) {
    test::writeFile(dir / "disc/Data/OTHER.BIN", "x");
    test::writeFile(dir / "disc/\xC3\x89TAPE.BIN", "e"); // É
    // Both DATA and Data match "data"; DATA is the smaller name.
    EXPECT_TRUE(folder->stat("data/FILE.BIN").value.has_value());
    // One directory is chosen for each component and there is no second try: 'A' (0x41) sorts
    // before 'a' (0x61), so "data" means DATA, and OTHER.BIN lies in Data alone.
    EXPECT_FALSE(folder->stat("data/OTHER.BIN").value.has_value());
    // An exact spelling beats the smallest name, so Data is entered here although DATA sorts
    // first; the file name is still matched without regard to case.
    EXPECT_TRUE(folder->stat("Data/other.bin").value.has_value());
    // É is not folded to é.
    EXPECT_TRUE(folder->stat("\xC3\x89tape.bin").value.has_value());
    auto accent = folder->stat("\xC3\xA9tape.bin");
    ASSERT_TRUE(accent.ok);
    EXPECT_FALSE(accent.value.has_value());
}

// A file in the middle of a path counts as absence, not as a host failure: stat succeeds without a
// value, while read and list each give their own message.
TEST_F(FolderFileSystem, APathThroughAFileIsNotThere) {
    auto stat = folder->stat("SYSTEM.CNF/MORE");
    ASSERT_TRUE(stat.ok) << stat.error;
    EXPECT_FALSE(stat.value.has_value());
    std::vector<std::uint8_t> out(4);
    EXPECT_EQ(folder->read("system.cnf/more", 0, out).error, "'system.cnf/more' is not there");
    EXPECT_EQ(folder->list("SYSTEM.CNF/MORE").error, "'SYSTEM.CNF/MORE' is not a directory");
    EXPECT_EQ(folder->list("SYSTEM.CNF").error, "'SYSTEM.CNF' is not a directory");
    EXPECT_EQ(folder->read("NOTHING", 0, out).error, "'NOTHING' is not there");
}

TEST_F(FolderFileSystem, ReadsUpToTheEndAndRefusesBeyondIt) {
    std::vector<std::uint8_t> out(8);
    // From offset 6 a file of 10 bytes has 4 left, so the buffer of 8 is filled in part and value
    // tells how much of it counts.
    auto tail = folder->read("DATA/FILE.BIN", 6, out);
    ASSERT_TRUE(tail.ok);
    EXPECT_EQ(tail.value, 4u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "6789");
    // An offset equal to the size is still valid and reads nothing; the error starts one byte
    // later, at 11.
    auto atEnd = folder->read("DATA/FILE.BIN", 10, out);
    ASSERT_TRUE(atEnd.ok);
    EXPECT_EQ(atEnd.value, 0u);
    EXPECT_EQ(folder->read("DATA/FILE.BIN", 11, out).error, "'DATA/FILE.BIN': offset 11 is beyond its end at 10");
    EXPECT_EQ(folder->read("DATA", 0, out).error, "'DATA' is a directory");
    // Refused although the path would lead to a file that exists: '..' is never resolved.
    EXPECT_EQ(folder->read("DATA/../SYSTEM.CNF", 0, out).error,
              "path 'DATA/../SYSTEM.CNF' has a '.' or '..' component");
    // The length is passed because a bare literal would end at the NUL: ten characters, the NUL
    // and the X make 12.
    EXPECT_EQ(folder->stat(std::string("SYSTEM.CNF\0X", 12)).error,
              "path 'SYSTEM.CNF\\0X' has a control character in a component");
}

// An open file is found once (in any case) and read by offset as read reads
// the path; it stays the file it was even when the name goes away.
TEST_F(FolderFileSystem, AnOpenFileReadsAsThePathDoesAndStaysOpen) {
    auto opened = folder->openFile("data/file.bin");
    ASSERT_TRUE(opened.ok) << opened.error;
    OpenFile& file = *opened.value;
    // From here on the path leads nowhere, so a handle that looked its name up again for each read
    // would fail.
    fs::rename(dir / "disc/DATA/FILE.BIN", dir / "moved.bin");
    std::vector<std::uint8_t> out(8);
    auto tail = file.read(6, out);
    ASSERT_TRUE(tail.ok) << tail.error;
    EXPECT_EQ(tail.value, 4u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "6789");
    auto atEnd = file.read(10, out);
    ASSERT_TRUE(atEnd.ok);
    EXPECT_EQ(atEnd.value, 0u);
    EXPECT_EQ(file.read(11, out).error, "'data/file.bin': offset 11 is beyond its end at 10");

    EXPECT_EQ(folder->openFile("DATA").error, "'DATA' is a directory");
    // A new open does search by name and misses the moved file, while the handle above went on
    // reading it.
    EXPECT_EQ(folder->openFile("DATA/FILE.BIN").error, "'DATA/FILE.BIN' is not there");
    EXPECT_EQ(folder->openFile("DATA/../SYSTEM.CNF").error, "path 'DATA/../SYSTEM.CNF' has a '.' or '..' component");
}

TEST_F(FolderFileSystem, ListsInLowerCasedByteOrder) {
    // Sorting compares names with ASCII letters lowered, so Zebra comes after sub. "A" and "a" are
    // then equal and the raw bytes decide, which puts "A" first. The name starting with byte 0xC3
    // follows every ASCII name.
    for (const char* name : {"b", "A", "a", "Zebra", "apple", "ab", "\xC3\xA9t\xC3\xA9"})
        test::writeFile(dir / "disc/ORDER" / name, std::string(3, 'x'));
    // Directories are sorted in among the files, not grouped; sub lands at index 5.
    fs::create_directory(dir / "disc/ORDER/sub");
    auto listing = folder->list("order");
    ASSERT_TRUE(listing.ok) << listing.error;
    EXPECT_EQ(names(listing.value),
              (std::vector<std::string>{"A", "a", "ab", "apple", "b", "sub", "Zebra", "\xC3\xA9t\xC3\xA9"}));
    EXPECT_EQ(listing.value[0].size, 3u);
    EXPECT_TRUE(listing.value[5].isDirectory);
    EXPECT_EQ(listing.value[5].size, 0u);

    // ORDER was made after the folder was opened and is listed all the same.
    auto rootListing = folder->list("/");
    ASSERT_TRUE(rootListing.ok);
    EXPECT_EQ(names(rootListing.value), (std::vector<std::string>{"DATA", "ORDER", "SYSTEM.CNF"}));
}

TEST_F(FolderFileSystem, ABrokenLinkSpoilsTheListing) {
    fs::create_symlink(dir / "nowhere", dir / "disc/DATA/LINK.BIN");
    // One entry that cannot be resolved fails the whole listing instead of being left out, and the
    // message names the directory, not the link.
    auto listing = folder->list("DATA");
    ASSERT_FALSE(listing.ok);
    EXPECT_EQ(listing.error, core::pathText(dir / "disc/DATA") + ": No such file or directory");
    auto stat = folder->stat("DATA/link.bin");
    ASSERT_FALSE(stat.ok);
    // Here the message names the link itself, in its spelling on disk and not the one asked for.
    EXPECT_EQ(stat.error, core::pathText(dir / "disc/DATA/LINK.BIN") + ": No such file or directory");
    // A link to a file reads as the file.
    fs::remove(dir / "disc/DATA/LINK.BIN");
    fs::create_symlink(dir / "disc/SYSTEM.CNF", dir / "disc/DATA/LINK.BIN");
    auto linked = folder->stat("data/link.bin");
    ASSERT_TRUE(linked.ok && linked.value);
    // Four bytes is the size of "BOOT", the content of the target.
    EXPECT_EQ(linked.value->size, 4u);
}

// A plain file and a missing path get the same message.
TEST(OpenFolder, RefusesWhatIsNoDirectory) {
    test::TempDir dir;
    test::writeFile(dir / "file", "x");
    EXPECT_EQ(openFolder(dir / "file").error, core::pathText(dir / "file") + ": not a directory");
    EXPECT_EQ(openFolder(dir / "missing").error, core::pathText(dir / "missing") + ": not a directory");
    EXPECT_TRUE(openFolder(dir.path()).ok);
}

TEST(FolderFileSystemNames, AHostNameThatIsNotUtf8IsListedStatedAndRead) {
    // Paths are bytes: a name in Latin-1 reads as it is listed.
    test::TempDir dir;
    // In UTF-8 the byte 0xE9 must be followed by continuation bytes, and '.' is none, so this name
    // is not valid UTF-8.
    const std::string name = "caf\xE9.bin";
    test::writeFile(dir / "disc" / name, "latin-1");
    auto opened = openFolder(dir / "disc");
    ASSERT_TRUE(opened.ok) << opened.error;
    FileSystem& files = *opened.value;
    auto listed = files.list("");
    ASSERT_TRUE(listed.ok) << listed.error;
    ASSERT_EQ(listed.value.size(), 1u);
    EXPECT_EQ(listed.value[0].name, name);
    auto stat = files.stat(name);
    ASSERT_TRUE(stat.ok) << stat.error;
    ASSERT_TRUE(stat.value.has_value());
    EXPECT_EQ(stat.value->size, 7u);
    std::vector<std::uint8_t> bytes(7);
    auto read = files.read(name, 0, bytes);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "latin-1");
}

} // namespace
} // namespace varnel::assets
