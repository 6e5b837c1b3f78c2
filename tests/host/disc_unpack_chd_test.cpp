// The unpack of a CHD image whose hunks are decoded ahead on worker threads:
// the same files, manifest, progress and failures at any number of workers
// as with every hunk decoded on the unpacking thread.

#include "assets/disc/chd.hpp"
#include "assets/disc/iso9660.hpp"
#include "core/sha256.hpp"
#include "host/disc_manifest.hpp"
#include "host/disc_unpack.hpp"
#include "support/chd_images.hpp"
#include "support/chd_writer.hpp"
#include "support/iso_builder.hpp"
#include "support/memory_file_system.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace varnel::host {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr unsigned kWorkerCounts[] = {0, 1, 2, 8};

// A disc of about 3 MB (about 160 hunks) and its image with the CHD tool's
// defaults, made once.
struct Images {
    Images() {
        test::writeMixedTree(dir / "tree", 3000000);
        ok = test::haveTool("chdman") && test::makeIsoWithXorriso(dir / "tree", dir / "disc.iso").has_value();
        if (ok) defaults = test::chdImageOf("chdman", dir / "disc.iso", dir.path());
    }
    TempDir dir;
    bool ok = false;
    std::vector<std::uint8_t> defaults;
};

const Images& images() {
    static const Images made;
    return made;
}

#define REQUIRE_IMAGES()                                                                                               \
    do {                                                                                                               \
        if (!images().ok) GTEST_SKIP() << "xorriso or chdman is not installed (tools/packages.txt)";                   \
    } while (false)

std::unique_ptr<assets::FileSystem> openImage(const fs::path& path, unsigned workers) {
    auto reader = assets::openChd(path, workers);
    EXPECT_TRUE(reader.ok) << reader.error;
    if (!reader.ok) return nullptr;
    auto iso = assets::openIso9660(std::move(reader.value));
    EXPECT_TRUE(iso.ok) << iso.error;
    return std::move(iso.value);
}

// Every file below the folder by its relative path, with its bytes.
std::map<std::string, std::string> contentsOf(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            contents[fs::relative(entry.path(), folder).generic_string()] = test::readFile(entry.path());
    }
    return contents;
}

struct Unpacked {
    DiscExtraction result;
    std::vector<std::uint64_t> progress; // doneBytes of each call
    std::map<std::string, std::string> files;
};

Unpacked unpackWith(const fs::path& image, unsigned workers, const fs::path& player) {
    Unpacked unpacked;
    auto disc = openImage(image, workers);
    if (!disc) return unpacked;
    unpacked.result = unpackDisc(*disc, player / "disc", [&](const ExtractProgress& state) {
        unpacked.progress.push_back(state.doneBytes);
        return true;
    });
    if (fs::exists(player / "disc")) unpacked.files = contentsOf(player / "disc");
    return unpacked;
}

TEST(UnpackChd, TheSameAtAnyNumberOfWorkers) {
    REQUIRE_IMAGES();
    TempDir dir;
    test::writeFile(dir / "disc.chd", images().defaults);
    std::vector<Unpacked> runs;
    for (const unsigned workers : kWorkerCounts) {
        runs.push_back(unpackWith(dir / "disc.chd", workers, dir / ("player" + std::to_string(workers))));
        ASSERT_EQ(runs.back().result.kind, DiscExtraction::Done) << runs.back().result.text;
    }
    // The files are the tree's, and the manifest names every one.
    const auto tree = contentsOf(images().dir / "tree");
    auto files = runs[0].files;
    ASSERT_EQ(files.count(kManifestName), 1u);
    EXPECT_NE(files[kManifestName].find(" DATA/WORDS.TXT\n"), std::string::npos);
    files.erase(kManifestName);
    files.erase(kUnpackLockName);
    EXPECT_TRUE(files == tree);
    for (std::size_t i = 1; i < runs.size(); ++i) {
        SCOPED_TRACE(std::to_string(kWorkerCounts[i]) + " workers");
        EXPECT_TRUE(runs[i].files == runs[0].files);
        EXPECT_EQ(runs[i].progress, runs[0].progress);
        const std::string& text = runs[i].result.text;
        EXPECT_EQ(text.substr(0, text.find(" into ")),
                  runs[0].result.text.substr(0, runs[0].result.text.find(" into ")));
    }
}

TEST(UnpackChd, ADamagedHunkFailsAlikeAndLeavesNothing) {
    REQUIRE_IMAGES();
    TempDir dir;
    // The writer's image of the same disc, one hunk in the middle damaged.
    test::ChdSpec spec;
    const std::string iso = test::readFile(images().dir / "disc.iso");
    spec.data = test::cookedFrames(std::vector<std::uint8_t>(iso.begin(), iso.end()));
    spec.metadata = {{"CHT2", test::cdTrackMetadata("MODE1", static_cast<std::uint32_t>(iso.size() / 2048))}};
    test::ChdBytes made = test::writeChd(spec);
    std::size_t hunk = made.hunkOffsets.size() / 2;
    while (made.hunkOffsets[hunk] == 0) ++hunk;
    made.bytes[made.hunkOffsets[hunk] + 3] ^= 0x10;
    test::writeFile(dir / "damaged.chd", made.bytes);

    std::string firstText;
    for (const unsigned workers : kWorkerCounts) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        const fs::path player = dir / ("player" + std::to_string(workers));
        const Unpacked run = unpackWith(dir / "damaged.chd", workers, player);
        EXPECT_EQ(run.result.kind, DiscExtraction::Failed);
        EXPECT_NE(run.result.text.find("hunk " + std::to_string(hunk) + " of the CHD (sector "), std::string::npos)
            << run.result.text;
        if (firstText.empty()) firstText = run.result.text;
        EXPECT_EQ(run.result.text, firstText);
        EXPECT_FALSE(fs::exists(player / "disc.part"));
        EXPECT_FALSE(fs::exists(player / "disc"));
    }
}

TEST(UnpackChd, CancelWithManyWorkersReturnsAtOnceAndKeepsNothing) {
    REQUIRE_IMAGES();
    TempDir dir;
    test::writeFile(dir / "disc.chd", images().defaults);
    auto disc = openImage(dir / "disc.chd", 8);
    ASSERT_TRUE(disc);
    std::chrono::steady_clock::time_point cancelledAt;
    int calls = 0;
    const DiscExtraction result = unpackDisc(*disc, dir / "disc", [&](const ExtractProgress&) {
        if (++calls < 2) return true;
        cancelledAt = std::chrono::steady_clock::now();
        return false;
    });
    const auto returned = std::chrono::steady_clock::now();
    EXPECT_EQ(result.kind, DiscExtraction::Cancelled);
    EXPECT_EQ(result.text, "cancelled: nothing was kept");
    // The file checked in the meantime is waited for; nothing else is.
    EXPECT_LT(returned - cancelledAt, std::chrono::seconds(5));
    EXPECT_FALSE(fs::exists(dir / "disc.part"));
    EXPECT_FALSE(fs::exists(dir / "disc"));
    // The workers stop with the disc, whatever they were decoding.
    const auto closing = std::chrono::steady_clock::now();
    disc.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(5));
}

// Files are checked while the next one is written. A file that does not
// read back fails the unpack with its own text, not with the next file's
// outcome, whether the next file is written well, fails or is cancelled.
TEST(UnpackChecks, TheFirstFileThatFailsItsCheckIsTheOneReported) {
    enum class Next { written, failing, cancelled };
    for (const Next next : {Next::written, Next::failing, Next::cancelled}) {
        SCOPED_TRACE(static_cast<int>(next));
        TempDir dir;
        test::MemoryFileSystem disc;
        disc.addFile("A.BIN", std::vector<std::uint8_t>((1u << 20) + 10, 0x41));
        disc.addFile("B.BIN", std::vector<std::uint8_t>(3u << 20, 0x42));
        disc.addFile("C.BIN", "after");
        if (next == Next::failing) disc.failPath("B.BIN", "B.BIN cannot be read");
        const fs::path written = dir / "disc.part" / "A.BIN";
        const DiscExtraction result = unpackDisc(disc, dir / "disc", [&](const ExtractProgress& state) {
            // A's last chunk: its bytes on the disk change under the unpack.
            if (state.doneBytes == (1u << 20) + 10) test::writeFile(written, std::string(5, 'x'));
            return !(next == Next::cancelled && state.doneBytes > (1u << 20) + 10);
        });
        EXPECT_EQ(result.kind, DiscExtraction::Failed);
        EXPECT_EQ(result.text, core::pathText(written) + " does not read back as it was written");
        EXPECT_FALSE(fs::exists(dir / "disc.part"));
        EXPECT_FALSE(fs::exists(dir / "disc"));
    }
}

TEST(UnpackChecks, AStoppedCheckEndsEarly) {
    TempDir dir;
    test::writeFile(dir / "f.bin", std::string(100000, 'z'));
    const std::string bytes(100000, 'z');
    core::Sha256 digest;
    digest.update(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const std::string good = core::sha256Hex(digest.final());
    EXPECT_EQ(checkWrittenFile(dir / "f.bin", 100000, good), "");
    EXPECT_EQ(checkWrittenFile(dir / "f.bin", 99999, good),
              core::pathText(dir / "f.bin") + " does not read back as it was written");
    const std::atomic<bool> stop{true};
    EXPECT_EQ(checkWrittenFile(dir / "f.bin", 100000, good, &stop), "the check was stopped");
}

TEST(UnpackChecks, AWrittenNameThatIsNotUtf8IsWrittenOutInTheMessage) {
    // The file's name is the disc's: its bytes must not reach the terminal raw.
    TempDir dir;
    test::writeFile(dir / "caf\xE9.bin", "z");
    EXPECT_EQ(checkWrittenFile(dir / "caf\xE9.bin", 2, std::string(64, '0')),
              core::pathText(dir.path()) + "/caf\\xE9.bin does not read back as it was written");
    EXPECT_EQ(checkWrittenFile(dir / "gone\x9B.bin", 1, std::string(64, '0')),
              "cannot open " + core::pathText(dir.path()) + "/gone\\x9B.bin: No such file or directory to flush it");
}

} // namespace
} // namespace varnel::host
