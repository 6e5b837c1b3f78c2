/*
 * Checks how several file systems stacked into one answer lookups, and which paths openDisc
 * accepts. The helpers build a tiny ISO 9660 image in memory and real folders under a temporary
 * directory, and layered puts the overlays ahead of the base. The tests go through the combined
 * FileSystem by stat, read, openFile and list, and compare contents or whole error texts, so a
 * reworded message fails here. The last OpenDisc test needs xorriso and chdman and skips itself
 * where either is absent.
 */
#include "assets/disc/directory_file_system.hpp"
#include "assets/disc/disc.hpp"
#include "assets/disc/iso9660.hpp"
#include "assets/disc/layered_file_system.hpp"

#include "core/files.hpp"
#include "support/chd_writer.hpp"
#include "support/iso_builder.hpp"
#include "support/memory_sector_reader.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

using test::isoDirectory;
using test::isoFile;
using test::IsoImage;

std::vector<std::string> entryNames(const std::vector<DirEntry>& entries) {
    std::vector<std::string> out;
    for (const DirEntry& entry : entries) out.push_back(entry.name);
    return out;
}

// A failure comes back as text behind "failed: ", so one EXPECT_EQ can check either the contents
// or the error. A single read into 256 bytes is enough for the short files compared here; a longer
// file would be cut at 256.
std::string readAll(FileSystem& fs, std::string_view path) {
    std::vector<std::uint8_t> out(256);
    auto got = fs.read(path, 0, out);
    if (!got.ok) return "failed: " + got.error;
    return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got.value));
}

// The same through the file kept open.
std::string readAllOpen(FileSystem& fs, std::string_view path) {
    // Opening and reading can each fail, and both report in the form readAll uses, so the same
    // expected text serves for both helpers.
    auto opened = fs.openFile(path);
    if (!opened.ok) return "failed: " + opened.error;
    std::vector<std::uint8_t> out(256);
    auto got = opened.value->read(0, out);
    if (!got.ok) return "failed: " + got.error;
    return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got.value));
}

// The disc: README.TXT ("disc readme") and DATA holding FILE.BIN ("disc!") and OLD.BIN.
std::unique_ptr<FileSystem> discImage() {
    // The sector and size in each isoFile must agree with the put calls below: 5 bytes in sector
    // 30, 3 in sector 31 and 11 in sector 32. DATA points to sector 21, where its own records are
    // written.
    IsoImage image(40);
    image.directory(21, 20, {isoFile("FILE.BIN;1", 30, 5), isoFile("OLD.BIN;1", 31, 3)});
    image.primaryDescriptor(20, image.directory(20, 20, {isoDirectory("DATA", 21), isoFile("README.TXT;1", 32, 11)}));
    image.put(30, 0, {'d', 'i', 's', 'c', '!'});
    image.put(31, 0, {'o', 'l', 'd'});
    image.put(32, 0, {'d', 'i', 's', 'c', ' ', 'r', 'e', 'a', 'd', 'm', 'e'});
    auto fs = openIso9660(std::make_unique<test::MemorySectorReader>(image.bytes));
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a pointer. After a failure here the caller still runs on.
    EXPECT_TRUE(fs.ok) << fs.error;
    // The value is a member of a local and not a local itself, so without std::move this would be
    // a copy, which unique_ptr forbids.
    return std::move(fs.value);
}

std::unique_ptr<FileSystem> folder(const std::filesystem::path& path) {
    // Does nothing to a folder that already exists, so a test can fill it first and pass it here
    // afterwards.
    std::filesystem::create_directories(path);
    auto fs = openFolder(path);
    EXPECT_TRUE(fs.ok) << fs.error;
    return std::move(fs.value);
}

std::unique_ptr<FileSystem> layered(std::unique_ptr<FileSystem> base, std::unique_ptr<FileSystem> first,
                                    std::unique_ptr<FileSystem> second = nullptr) {
    // Filled by push_back because an initializer list would have to copy the unique_ptrs. The
    // position is the priority: first is asked before second, and the base after both. A null
    // second is left out, so the list holds no empty layer for it.
    std::vector<std::unique_ptr<FileSystem>> overlays;
    overlays.push_back(std::move(first));
    if (second) overlays.push_back(std::move(second));
    return layerFileSystems(std::move(base), std::move(overlays));
}

TEST(LayeredFileSystem, AModFolderHidesTheDiscsFileAndListingsMerge) {
    test::TempDir dir;
    test::writeFile(dir / "mod1/data/file.bin", "mod");
    test::writeFile(dir / "mod1/data/New.bin", "new!");
    test::writeFile(dir / "mod1/ReadMe.txt", "mod readme");
    test::writeFile(dir / "mod2/DATA/FILE.BIN", "second");
    test::writeFile(dir / "mod2/DATA/EXTRA.BIN", "2");
    auto fs = layered(discImage(), folder(dir / "mod1"), folder(dir / "mod2"));

    // Three layers hold this file with different lengths, 3 bytes in mod1, 6 in mod2 and 5 on the
    // disc, so the size alone tells which one answered.
    auto stat = fs->stat("DATA/FILE.BIN");
    ASSERT_TRUE(stat.ok && stat.value);
    EXPECT_EQ(stat.value->size, 3u);
    EXPECT_EQ(readAll(*fs, "DATA/FILE.BIN"), "mod");
    // OLD.BIN is only on the disc and EXTRA.BIN only in mod2. A data folder in mod1 must not cut
    // off the folders below it: files hide each other, directories merge.
    EXPECT_EQ(readAll(*fs, "data/old.bin"), "old");
    EXPECT_EQ(readAll(*fs, "data/extra.bin"), "2");
    EXPECT_EQ(readAllOpen(*fs, "DATA/FILE.BIN"), "mod");
    EXPECT_EQ(readAllOpen(*fs, "data/old.bin"), "old");
    EXPECT_EQ(readAllOpen(*fs, "data/extra.bin"), "2");

    // Each name once, as the earliest layer spells it, in lower-cased order.
    auto listing = fs->list("DATA");
    ASSERT_TRUE(listing.ok) << listing.error;
    // Plain byte order would put file.bin last, after all the names that start with a capital.
    // Comparing lower-cased names gives extra, file, new, old.
    EXPECT_EQ(entryNames(listing.value), (std::vector<std::string>{"EXTRA.BIN", "file.bin", "New.bin", "OLD.BIN"}));
    EXPECT_EQ(listing.value[1].size, 3u);
    auto root = fs->list("");
    ASSERT_TRUE(root.ok) << root.error;
    EXPECT_EQ(entryNames(root.value), (std::vector<std::string>{"data", "ReadMe.txt"}));
    EXPECT_TRUE(root.value[0].isDirectory);
    // The length of mod1's "mod readme"; the disc's README.TXT has 11 bytes. Spelling and size
    // must come from the same layer.
    EXPECT_EQ(root.value[1].size, 10u);
}

TEST(LayeredFileSystem, AFileInAnEarlierLayerHidesADirectoryBelow) {
    test::TempDir dir;
    test::writeFile(dir / "mod/DATA", "a file");
    auto fs = layered(discImage(), folder(dir / "mod"));

    // A path that no layer holds is a successful stat with an empty optional. Only read and list
    // turn the same absence into an error.
    auto below = fs->stat("DATA/FILE.BIN");
    ASSERT_TRUE(below.ok);
    EXPECT_FALSE(below.value.has_value());
    EXPECT_EQ(readAll(*fs, "DATA/FILE.BIN"), "failed: 'DATA/FILE.BIN' is not in any layer");
    EXPECT_EQ(fs->list("DATA/FILE.BIN").error, "'DATA/FILE.BIN' is not a directory in any layer");
    // The overlay's file settles what "data" is, so the disc's directory of that name is not
    // listed, while reading the name gives the file.
    EXPECT_EQ(fs->list("data").error, "'data' is not a directory in any layer");
    EXPECT_EQ(readAll(*fs, "data"), "a file");
}

TEST(LayeredFileSystem, ThePrefixIsDecidedByTheFirstLayerHoldingIt) {
    // Priority order: a directory D, a file D, a directory D holding F.
    test::TempDir dir;
    std::filesystem::create_directories(dir / "top/D");
    test::writeFile(dir / "middle/D", "file D");
    test::writeFile(dir / "base/D/F", "found");
    auto fs = layered(folder(dir / "base"), folder(dir / "top"), folder(dir / "middle"));

    // The empty D in top comes first, then the file D in middle ends the merge, so F from base
    // does not show up.
    auto listing = fs->list("D");
    ASSERT_TRUE(listing.ok) << listing.error;
    EXPECT_TRUE(listing.value.empty());
    // The full path still reaches F: top settles that D is a directory, middle holds no D/F, and
    // the search goes on to base. A path can therefore be readable without being listed, and the
    // test holds both results in place.
    auto stat = fs->stat("D/F");
    ASSERT_TRUE(stat.ok && stat.value);
    EXPECT_EQ(readAll(*fs, "d/f"), "found");
}

TEST(LayeredFileSystem, ErrorsComeFromTheLookupOrTheLayer) {
    test::TempDir dir;
    // An empty DATA in the overlay puts that directory in two layers, while README.TXT can come
    // only from the disc.
    std::filesystem::create_directories(dir / "mod/DATA");
    auto fs = layered(discImage(), folder(dir / "mod"));

    EXPECT_EQ(readAll(*fs, "DATA"), "failed: 'DATA' is a directory");
    EXPECT_EQ(readAll(*fs, "NOWHERE/X"), "failed: 'NOWHERE/X' is not in any layer");
    EXPECT_EQ(readAllOpen(*fs, "NOWHERE/X"), "failed: 'NOWHERE/X' is not in any layer");
    EXPECT_EQ(readAllOpen(*fs, "DATA"), "failed: 'DATA' is a directory");
    auto missing = fs->stat("NOWHERE/X");
    ASSERT_TRUE(missing.ok);
    EXPECT_FALSE(missing.value.has_value());
    EXPECT_EQ(fs->list("NOWHERE").error, "'NOWHERE' is not a directory in any layer");
    EXPECT_EQ(readAll(*fs, "DATA/../X"), "failed: path 'DATA/../X' has a '.' or '..' component");
    // A malformed path is a failure even for stat, which answers a well-formed but missing path
    // with an empty success.
    EXPECT_EQ(fs->stat("A:B").error, "path 'A:B' has a ':' in a component");
    EXPECT_EQ(fs->list("DATA/").error, "path 'DATA/' has an empty component");
    std::vector<std::uint8_t> out(4);
    // README.TXT has 11 bytes, so offset 12 lies one past its end and gives an error, not a read
    // of 0 bytes.
    EXPECT_EQ(fs->read("README.TXT", 12, out).error, "'README.TXT': offset 12 is beyond its end at 11");
}

// A layer whose every answer is a failure of kind 1.
class BrokenLayer final : public FileSystem {
public:
    // The class can be created with just these three overrides, so openFile must not be pure
    // virtual in FileSystem.
    core::Outcome<std::optional<FileStat>> stat(std::string_view) override {
        return core::Outcome<std::optional<FileStat>>::failure("the layer broke", 1);
    }
    core::Outcome<std::size_t> read(std::string_view, std::uint64_t, std::span<std::uint8_t>) override {
        return core::Outcome<std::size_t>::failure("the layer broke", 1);
    }
    core::Outcome<std::vector<DirEntry>> list(std::string_view) override {
        return core::Outcome<std::vector<DirEntry>>::failure("the layer broke", 1);
    }
};

TEST(LayeredFileSystem, ALayersFailureEndsTheLookupAsAPlainFailure) {
    auto fs = layered(discImage(), std::make_unique<BrokenLayer>());
    // The disc below does hold README.TXT. A lookup that took the overlay's failure for absence
    // would go on and succeed, which would hide a layer that cannot be read.
    auto stat = fs->stat("README.TXT");
    EXPECT_EQ(stat.error, "the layer broke");
    // The text passes through unchanged; the kind is checked apart from it, against kPlainFailure.
    EXPECT_EQ(stat.kind, core::kPlainFailure);
    EXPECT_EQ(fs->list("").error, "the layer broke");
}

TEST(LayeredFileSystem, WithoutOverlaysTheBaseAnswers) {
    auto fs = layerFileSystems(discImage(), {});
    // The disc record is named README.TXT;1. The lookup ignores case and needs no version suffix,
    // and the listing below drops the suffix too.
    EXPECT_EQ(readAll(*fs, "readme.txt"), "disc readme");
    EXPECT_EQ(entryNames(fs->list("").value), (std::vector<std::string>{"DATA", "README.TXT"}));
}

TEST(OpenDisc, AFolderIsServedAndAnythingElseGoesToTheChdReader) {
    test::TempDir dir;
    test::writeFile(dir / "disc/SYSTEM.CNF", "BOOT");
    // A symbolic link to a folder must be followed and served as a folder, not handed to the CHD
    // reader.
    std::filesystem::create_directory_symlink(dir / "disc", dir / "link");
    for (const auto& path : {dir / "disc", dir / "link"}) {
        auto fs = openDisc(path);
        ASSERT_TRUE(fs.ok) << fs.error;
        EXPECT_EQ(readAll(*fs.value, "system.cnf"), "BOOT");
    }
    auto missing = openDisc(dir / "missing.chd");
    ASSERT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, core::pathText(dir / "missing.chd") + ": cannot open");
}

TEST(OpenDisc, AChdIsReadAsIso9660AndABareIsoImageIsNoDisc) {
    if (!test::haveTool("xorriso") || !test::haveTool("chdman"))
        GTEST_SKIP() << "xorriso or chdman is not installed (tools/packages.txt)";
    test::TempDir dir;
    test::writeFile(dir / "tree/SYSTEM.CNF", "BOOT");
    std::string counters;
    // The lines add up to 108890 bytes, more than 53 sectors of 2048, so the file spans many
    // sectors. Only its size is compared below, since readAll stops at 256 bytes.
    for (int i = 0; i < 20000; ++i) counters += std::to_string(i) + "\n";
    test::writeFile(dir / "tree/DATA/COUNT.TXT", counters);
    const auto iso = dir / "disc.iso";
    ASSERT_TRUE(test::makeIsoWithXorriso(dir / "tree", iso).has_value());
    // Returns the output path so that the call can stand inside openDisc. The paths are quoted
    // because the command is one string for a shell, and -f lets chdman replace an existing
    // output.
    const auto chdOf = [&](const std::filesystem::path& input, const std::filesystem::path& output) {
        EXPECT_TRUE(test::runQuietly("chdman createcd -f -i " + test::shellQuoted(input) + " -o " +
                                     test::shellQuoted(output) + " -c cdzl"));
        return output;
    };

    auto disc = openDisc(chdOf(iso, dir / "disc.chd"));
    ASSERT_TRUE(disc.ok) << disc.error;
    EXPECT_EQ(readAll(*disc.value, "system.cnf"), "BOOT");
    auto count = disc.value->stat("data/count.txt");
    ASSERT_TRUE(count.ok && count.value);
    EXPECT_EQ(count.value->size, counters.size());

    // The image file itself is not a disc: only a CHD or a folder is.
    EXPECT_EQ(openDisc(iso).error, core::pathText(iso) + ": not a CHD this can read (not a CHD file)");

    // A CHD of a CD without an ISO 9660 file system: the path, then the mount's text.
    test::writeFile(dir / "blank.iso", std::string(40 * 2048, '\0'));
    // Forty zeroed sectors are enough for sector 16 to exist, so the error is about what that
    // sector holds and not about a short image.
    const auto blank = chdOf(dir / "blank.iso", dir / "blank.chd");
    EXPECT_EQ(openDisc(blank).error, core::pathText(blank) + ": sector 16 holds no ISO 9660 primary volume descriptor");
}

} // namespace
} // namespace varnel::assets
