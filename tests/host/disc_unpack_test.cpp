#include "host/disc_unpack.hpp"

#include "assets/disc/chd.hpp"
#include "assets/disc/disc.hpp"
#include "assets/disc/sector_reader.hpp"
#include "core/files.hpp"
#include "host/disc_leftovers.hpp"
#include "host/disc_manifest.hpp"
#include "support/chd_writer.hpp"
#include "support/iso_builder.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <map>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnel::host {
namespace {

namespace fs = std::filesystem;
using core::Outcome;
using test::TempDir;

// A disc held in memory: files by path ("A/B.BIN"), folders implied by them.
class FakeDisc : public assets::FileSystem {
public:
    std::map<std::string, std::string> files;
    std::string failingPath;          // reads of this file fail ...
    std::uint64_t failFromOffset = 0; // ... from this offset on

    Outcome<std::optional<assets::FileStat>> stat(std::string_view path) override {
        if (auto it = files.find(std::string(path)); it != files.end())
            return std::optional<assets::FileStat>(assets::FileStat{false, it->second.size()});
        return std::optional<assets::FileStat>();
    }
    Outcome<std::size_t> read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) override {
        auto it = files.find(std::string(path));
        if (it == files.end()) return Outcome<std::size_t>::failure("'" + std::string(path) + "' is not there");
        if (path == failingPath && offset >= failFromOffset)
            return Outcome<std::size_t>::failure("'" + std::string(path) + "': the sector cannot be read");
        const std::size_t n = std::min<std::size_t>(out.size(), it->second.size() - offset);
        std::copy_n(it->second.data() + offset, n, out.data());
        return n;
    }
    Outcome<std::vector<assets::DirEntry>> list(std::string_view path) override {
        const std::string prefix = path.empty() ? "" : std::string(path) + "/";
        std::map<std::string, assets::DirEntry> entries; // sorted: the fixtures use capitals only
        for (const auto& [name, bytes] : files) {
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string rest = name.substr(prefix.size());
            const auto slash = rest.find('/');
            if (slash == std::string::npos)
                entries[rest] = assets::DirEntry{rest, false, bytes.size()};
            else
                entries[rest.substr(0, slash)] = assets::DirEntry{rest.substr(0, slash), true, 0};
        }
        std::vector<assets::DirEntry> listed;
        for (auto& [name, entry] : entries) listed.push_back(entry);
        return listed;
    }
};

std::string pattern(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + (i >> 11));
    return bytes;
}

FakeDisc sampleDisc() {
    FakeDisc disc;
    disc.files["SYSTEM.CNF"] = "BOOT2 = cdrom0:\\GAME.ELF;1\n";
    disc.files["DATA/BIG.BIN"] = pattern((3u << 20) + 123, 'a'); // crosses 1 MiB chunks
    disc.files["DATA/EMPTY.BIN"] = "";
    disc.files["DATA/SUB/SMALL.BIN"] = "small";
    return disc;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Unpack, CopiesEveryFileAndWritesTheManifestLast) {
    TempDir player;
    FakeDisc disc = sampleDisc();
    const fs::path folder = player / "disc";
    std::vector<std::uint64_t> seen;
    const DiscExtraction result = unpackDisc(disc, folder, [&](const ExtractProgress& p) {
        seen.push_back(p.doneBytes);
        EXPECT_EQ(p.totalBytes, (3u << 20) + 123 + 5 + 27);
        return true;
    });
    ASSERT_EQ(result.kind, DiscExtraction::Done) << result.text;
    EXPECT_EQ(result.text, "4 files, " + std::to_string((3u << 20) + 123 + 5 + 27) + " bytes, into " + folder.string());
    for (const auto& [path, bytes] : disc.files) EXPECT_EQ(test::readFile(folder / path), bytes) << path;
    EXPECT_EQ(seen.size(), 4u + 1u + 1u); // four chunks of the big file, one each for the small ones
    EXPECT_TRUE(readManifest(folder).ok);
    const std::string manifest = test::readFile(folder / "varnel-disc.manifest");
    EXPECT_EQ(manifest.rfind("varnel-disc 1\n", 0), 0u);
    EXPECT_NE(manifest.find(" 0 DATA/EMPTY.BIN\n"), std::string::npos);
    // SHA-256 of "small".
    EXPECT_NE(manifest.find("81db8ebbbbc69c6c6ad4a6aa92b76e0c08af547da236b9e2c9dbe1d8285a8130 5 DATA/SUB/SMALL.BIN\n"),
              std::string::npos)
        << manifest;
    EXPECT_FALSE(fs::exists(folder / "varnel-unpack.lock"));
    EXPECT_EQ(namesIn(player.path()), std::vector<std::string>{"disc"});
}

TEST(Unpack, CancelAfterTheFirstChunkKeepsNothing) {
    TempDir player;
    FakeDisc disc = sampleDisc();
    int calls = 0;
    const DiscExtraction result =
        unpackDisc(disc, player / "disc", [&](const ExtractProgress&) { return ++calls < 2; });
    EXPECT_EQ(result.kind, DiscExtraction::Cancelled);
    EXPECT_EQ(result.text, "cancelled: nothing was kept");
    EXPECT_TRUE(namesIn(player.path()).empty());
}

TEST(Unpack, AFailedReadRemovesTheStagingFolder) {
    TempDir player;
    FakeDisc disc = sampleDisc();
    disc.failingPath = "DATA/BIG.BIN";
    disc.failFromOffset = 1u << 20;
    const DiscExtraction result = unpackDisc(disc, player / "disc", {});
    EXPECT_EQ(result.kind, DiscExtraction::Failed);
    EXPECT_EQ(result.text, "'DATA/BIG.BIN': the sector cannot be read");
    EXPECT_TRUE(namesIn(player.path()).empty());
}

TEST(Unpack, RefusesNamesItWillNotWrite) {
    // The name as the message quotes it: control bytes written out, so a line
    // feed cannot split the message nor a NUL cut it short.
    const std::pair<std::string, std::string> cases[] = {
        {"DATA/A:B", "A:B"},
        {"DATA/LINE\nFEED", "LINE\\nFEED"},
        {std::string("DATA/NUL\0X", 10), "NUL\\0X"},
        {"DATA/BACK\\SLASH", "BACK\\SLASH"},
        // Bytes that are not UTF-8 are written out beside the control bytes.
        {"DATA/ESC\x1B[2J\xFF", "ESC\\x1B[2J\\xFF"},
        // Names at the root that a manifest line cannot carry back, so the
        // next start would refuse what this one wrote.
        {"  LEADING.BIN", "  LEADING.BIN"},
        {"   ", "   "},
        {"varnel-unpack.lock", "varnel-unpack.lock"},
        {"varnel-disc.manifest", "varnel-disc.manifest"},
    };
    for (const auto& [path, quoted] : cases) {
        SCOPED_TRACE(quoted);
        TempDir player;
        FakeDisc disc = sampleDisc();
        disc.files[path] = "x";
        const DiscExtraction result = unpackDisc(disc, player / "disc", {});
        EXPECT_EQ(result.kind, DiscExtraction::Failed);
        EXPECT_EQ(result.text,
                  "the disc cannot be listed: the disc names a file Varnel will not write: '" + quoted + "'");
        EXPECT_TRUE(namesIn(player.path()).empty());
    }
    // Deeper down, the same names are plain files, and the next start takes them.
    TempDir player;
    FakeDisc disc = sampleDisc();
    disc.files["DATA/  LEADING.BIN"] = "x";
    disc.files["DATA/varnel-disc.manifest"] = "y";
    ASSERT_EQ(unpackDisc(disc, player / "disc", {}).kind, DiscExtraction::Done);
    EXPECT_TRUE(readManifest(player / "disc").ok);
}

TEST(Unpack, ReplacesAnEarlierUnpackAndKeepsThePlayersOwnFolder) {
    TempDir player;
    const fs::path folder = player / "disc";
    FakeDisc disc = sampleDisc();
    ASSERT_EQ(unpackDisc(disc, folder, {}).kind, DiscExtraction::Done);
    test::writeFile(folder / "SYSTEM.CNF", "changed size"); // the manifest no longer holds
    const DiscExtraction again = unpackDisc(disc, folder, {});
    ASSERT_EQ(again.kind, DiscExtraction::Done) << again.text;
    EXPECT_EQ(again.text.find(" ("), std::string::npos) << again.text;
    EXPECT_EQ(namesIn(player.path()), std::vector<std::string>{"disc"});
    EXPECT_TRUE(readManifest(folder).ok);

    fs::remove_all(folder);
    test::writeFile(folder / "MINE.TXT", "the player's own");
    const DiscExtraction kept = unpackDisc(disc, folder, {});
    ASSERT_EQ(kept.kind, DiscExtraction::Done) << kept.text;
    const auto names = namesIn(player.path());
    ASSERT_EQ(names.size(), 2u);
    const fs::path aside = player / names[1];
    EXPECT_EQ(names[1].rfind("disc.old-", 0), 0u);
    EXPECT_EQ(test::readFile(aside / "MINE.TXT"), "the player's own");
    EXPECT_EQ(kept.text.substr(kept.text.find(" (")), " (the folder that was there is kept as " + aside.string() + ")");
}

TEST(EarlierUnpack, LiveDeadAndInTheWay) {
    TempDir player;
    const fs::path folder = player / "disc";
    const fs::path staging = player / "disc.part";
    EXPECT_EQ(clearEarlierUnpack(folder), EarlierUnpack::nothing);

    // A dead unpack: the lock file is there but nobody holds it.
    test::writeFile(staging / "varnel-unpack.lock", "");
    test::writeFile(staging / "DATA/HALF.BIN", "half");
    EXPECT_EQ(clearEarlierUnpack(folder), EarlierUnpack::removed);
    EXPECT_FALSE(fs::exists(staging));

    // A live one: another process holds the lock.
    test::writeFile(staging / "varnel-unpack.lock", "");
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        core::LockFile lock = core::openLockFile(staging / "varnel-unpack.lock");
        char c = lock.state() == core::LockFile::Held ? 'h' : 'x';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'h');
    EXPECT_EQ(clearEarlierUnpack(folder), EarlierUnpack::running);
    FakeDisc disc = sampleDisc();
    const DiscExtraction blocked = unpackDisc(disc, folder, {});
    EXPECT_EQ(blocked.text, "another start of Varnel is unpacking the disc into " + staging.string() + " now");
    EXPECT_TRUE(fs::exists(staging / "varnel-unpack.lock"));
    (void)!::write(release[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(clearEarlierUnpack(folder), EarlierUnpack::removed);

    // Something else at the staging path.
    test::writeFile(staging, "a plain file");
    EXPECT_EQ(clearEarlierUnpack(folder), EarlierUnpack::inTheWay);
    const DiscExtraction inTheWay = unpackDisc(disc, folder, {});
    EXPECT_EQ(inTheWay.text,
              staging.string() +
                  " is in the way and is not an unpack of Varnel's: move or delete it, then start again");
    fs::remove(staging);
    test::writeFile(staging / "NOTE.TXT", "someone's");
    EXPECT_EQ(clearEarlierUnpack(folder), EarlierUnpack::inTheWay); // a folder without a lock file
    fs::remove_all(staging);

    // A start killed between making the folder and its lock leaves it empty:
    // nothing to lose, so it is removed and the next unpack runs.
    fs::create_directory(staging);
    EXPECT_EQ(clearEarlierUnpack(folder), EarlierUnpack::removed);
    EXPECT_FALSE(fs::exists(staging));
    fs::create_directory(staging);
    ASSERT_EQ(unpackDisc(disc, folder, {}).kind, DiscExtraction::Done);
    EXPECT_TRUE(readManifest(folder).ok);
}

TEST(Unpack, EmptyFilesOnlyGiveNoProgressCalls) {
    TempDir player;
    FakeDisc disc;
    disc.files["A.BIN"] = "";
    disc.files["B/C.BIN"] = "";
    int calls = 0;
    const DiscExtraction result =
        unpackDisc(disc, player / "disc", [&](const ExtractProgress&) { return ++calls, true; });
    ASSERT_EQ(result.kind, DiscExtraction::Done) << result.text;
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(result.text, "2 files, 0 bytes, into " + (player / "disc").string());
    EXPECT_TRUE(readManifest(player / "disc").ok);
}

// The files of the folder, byte for byte, by their paths below it.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).generic_string()] = test::readFile(entry.path());
    return files;
}

// What an unpack of the disc leaves: its files, the manifest and the lock file.
void expectExactUnpack(const fs::path& folder, const FakeDisc& disc) {
    ASSERT_TRUE(readManifest(folder).ok) << readManifest(folder).error;
    std::map<std::string, std::string> found = filesBelow(folder);
    found.erase("varnel-disc.manifest");
    found.erase("varnel-unpack.lock");
    EXPECT_TRUE(found == disc.files);
}

TEST(Unpack, AnEarlierUnpackHoldingThePlayersFilesIsKeptAside) {
    // The player put a note and the disc image being set up into "disc": a
    // new unpack keeps that folder whole, aside, and says where.
    TempDir player;
    const fs::path folder = player / "disc";
    FakeDisc disc = sampleDisc();
    ASSERT_EQ(unpackDisc(disc, folder, {}).kind, DiscExtraction::Done);
    test::writeFile(folder / "NOTE.TXT", "mine");
    test::writeFile(folder / "MyGame.chd", "the image being read");
    test::writeFile(folder / "SYSTEM.CNF", "changed size"); // the manifest no longer holds
    const DiscExtraction again = unpackDisc(disc, folder, {});
    ASSERT_EQ(again.kind, DiscExtraction::Done) << again.text;
    const auto names = namesIn(player.path());
    ASSERT_EQ(names.size(), 2u);
    ASSERT_EQ(names[1].rfind("disc.old-", 0), 0u);
    const fs::path aside = player / names[1];
    EXPECT_EQ(test::readFile(aside / "NOTE.TXT"), "mine");
    EXPECT_EQ(test::readFile(aside / "MyGame.chd"), "the image being read");
    EXPECT_EQ(again.text.substr(again.text.find(" (")),
              " (the folder that was there is kept as " + aside.string() + ")");
    expectExactUnpack(folder, disc);
    // The next start leaves the player's folder alone.
    EXPECT_TRUE(removeLeftoverAsides(folder).empty());
    EXPECT_TRUE(fs::exists(aside / "NOTE.TXT"));
}

// A disc whose listing claims files far larger than anything written here.
class ClaimingDisc : public FakeDisc {
public:
    std::uint64_t claimedSize = 0;
    Outcome<std::vector<assets::DirEntry>> list(std::string_view path) override {
        auto listed = FakeDisc::list(path);
        for (assets::DirEntry& entry : listed.value)
            if (!entry.isDirectory) entry.size = claimedSize;
        return listed;
    }
};

TEST(Unpack, ADiscLargerThanItsImageOrTheFreeSpaceIsRefusedBeforeWriting) {
    using namespace test;
    // 3,000 files naming one extent of 1 MiB in an image of a few hundred
    // sectors: 3,000 MiB to write from 1.2 MB of data.
    std::vector<IsoRecord> records;
    for (int i = 0; i < 3000; ++i) records.push_back(isoFile("F" + std::to_string(10000 + i) + ".BIN;1", 0, 1u << 20));
    const std::uint32_t directorySectors = IsoImage::directorySize(records) / 2048;
    const std::uint32_t shared = 20 + directorySectors;
    for (IsoRecord& record : records) record.extent = shared;
    IsoImage shares(shared + 512);
    shares.primaryDescriptor(20, shares.directory(20, 20, records));

    // Directories nested twelve deep, each naming the next level twice, with
    // ten empty files of long names at the bottom: 40,960 files, and a
    // manifest of megabytes, from a few dozen sectors.
    IsoImage nests(64);
    const std::string longName(60, 'N');
    for (std::uint32_t level = 0; level < 12; ++level)
        nests.directory(20 + level, 20,
                        {isoDirectory(longName + "A" + std::to_string(level), 21 + level),
                         isoDirectory(longName + "B" + std::to_string(level), 21 + level)});
    std::vector<IsoRecord> leaves;
    for (int i = 0; i < 10; ++i) leaves.push_back(isoFile(longName + std::to_string(i) + ".BIN;1", 0, 0));
    nests.directory(32, 20, leaves);
    nests.primaryDescriptor(20, 2048);

    for (IsoImage* image : {&shares, &nests}) {
        // Each as the player would give it: a CHD image, small on disk.
        TempDir player;
        ChdSpec spec;
        spec.data = cookedFrames(image->bytes);
        spec.metadata = {{"CHT2", cdTrackMetadata("MODE1", static_cast<std::uint32_t>(image->bytes.size() / 2048))}};
        test::writeFile(player / "hostile.chd", writeChd(spec).bytes);
        EXPECT_LT(fs::file_size(player / "hostile.chd"), 64u << 10);
        auto sectors = assets::openChd(player / "hostile.chd");
        ASSERT_TRUE(sectors.ok) << sectors.error;
        const std::uint64_t imageBytes = std::uint64_t{sectors.value->sectorCount()} * 2048;
        EXPECT_EQ(imageBytes, image->bytes.size());
        auto iso = assets::openDisc(player / "hostile.chd");
        ASSERT_TRUE(iso.ok) << iso.error;
        fs::remove(player / "hostile.chd");
        const DiscExtraction result = unpackDisc(*iso.value, player / "disc", {}, imageBytes);
        EXPECT_EQ(result.kind, DiscExtraction::Failed);
        EXPECT_EQ(result.text, "the disc cannot be listed: the disc's files add up to more than the " +
                                   std::to_string(imageBytes) +
                                   " bytes of data the image holds (its files share their bytes: the image is "
                                   "damaged or made to mislead)");
        EXPECT_TRUE(namesIn(player.path()).empty());
    }

    // More than the target's free space: refused with the numbers, nothing made.
    ClaimingDisc huge;
    huge.files = sampleDisc().files;
    huge.claimedSize = std::uint64_t{1} << 56;
    TempDir player;
    const DiscExtraction full = unpackDisc(huge, player / "disc", {});
    EXPECT_EQ(full.kind, DiscExtraction::Failed);
    EXPECT_EQ(full.text.rfind("the disc's files need ", 0), 0u) << full.text;
    EXPECT_NE(full.text.find(" bytes free (is the disk full?): nothing was written"), std::string::npos) << full.text;
    EXPECT_TRUE(namesIn(player.path()).empty());
}

// A child process runs an unpack and stops at one point of it; the test kills
// it there with SIGKILL, as a power cut or a killed process would.
void killUnpackAt(const FakeDisc& source, const fs::path& folder, const std::string& point) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        setUnpackSeam([&](std::string_view reached) {
            if (reached != point) return;
            (void)!::write(ready[1], "k", 1);
            for (;;) ::pause(); // waits for the kill
        });
        FakeDisc disc = source;
        unpackDisc(disc, folder, {});
        ::_exit(3); // the point was never reached
    }
    ::close(ready[1]);
    char c = 0;
    // Returns when the child is at the point, or at once when it ended
    // without reaching it (its end of the pipe closes).
    const ssize_t got = ::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, 1) << "the unpack did not reach " << point;
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(Unpack, AStartKilledAnywhereInTheUnpackIsRecoveredByTheNext) {
    const FakeDisc disc = sampleDisc();
    FakeDisc older = disc;
    older.files["SYSTEM.CNF"] = "an older disc";
    for (const bool earlier : {false, true}) {
        for (const char* point : {"staging made", "file written", "manifest written", "moved aside"}) {
            if (std::string(point) == "moved aside" && !earlier) continue; // no old folder to move
            SCOPED_TRACE(std::string(point) + (earlier ? ", over an earlier unpack" : ""));
            TempDir player;
            const fs::path folder = player / "disc";
            if (earlier) {
                FakeDisc first = older;
                ASSERT_EQ(unpackDisc(first, folder, {}).kind, DiscExtraction::Done);
            }
            killUnpackAt(disc, folder, point);

            // The next start: the tidying of the start-up, then the unpack.
            const EarlierUnpack cleared = clearEarlierUnpack(folder);
            EXPECT_EQ(cleared, EarlierUnpack::removed);
            const std::vector<std::string> lines = removeLeftoverAsides(folder);
            if (std::string(point) == "moved aside") {
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0].rfind("removed the earlier unpack an interrupted start left: " +
                                             (player / "disc.replaced-").string(),
                                         0),
                          0u)
                    << lines[0];
            } else {
                EXPECT_TRUE(lines.empty());
            }
            FakeDisc again = disc;
            const DiscExtraction result = unpackDisc(again, folder, {});
            ASSERT_EQ(result.kind, DiscExtraction::Done) << result.text;
            EXPECT_EQ(result.text.find(" ("), std::string::npos) << result.text;
            expectExactUnpack(folder, disc);
            EXPECT_EQ(namesIn(player.path()), std::vector<std::string>{"disc"});
        }
    }
}

TEST(UnpackAside, NamesTheSwapMakes) {
    const std::pair<const char*, bool> cases[] = {
        {"disc.replaced-17", true}, {"disc.old-4", true},   {"disc.old-", false},      {"disc.part", false},
        {"disc.old-4a", false},     {"other.old-4", false}, {"disc.replaced-", false}, {"discx.old-4", false},
    };
    for (const auto& [name, aside] : cases) EXPECT_EQ(isUnpackAsideName(name, "disc"), aside) << name;
}

} // namespace
} // namespace varnel::host
