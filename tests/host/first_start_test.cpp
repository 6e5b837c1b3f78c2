// The first start end to end: a synthetic disc made into a CHD image by
// chdman, checked as the game, unpacked, and read from the folder after.

#include "host/disc_choice.hpp"
#include "host/disc_manifest.hpp"
#include "support/synthetic_disc.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnel::host {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

bool toolsPresent() { return test::haveTool("chdman") && test::haveTool("xorriso"); }

test::SyntheticDisc sampleDisc() {
    test::SyntheticDisc disc;
    std::vector<std::uint8_t> big(3u << 20);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
    disc.setEntry(5, std::move(big));
    disc.setFile("MOVIES/INTRO.TXT", "a file in a folder");
    disc.setFile("EMPTY.BIN", "");
    return disc;
}

class Ui : public QuietDiscSetupUi {
public:
    int progressCalls = 0;
    DiscExtraction showProgress(const ExtractionJob& job) override {
        return job([this](const ExtractProgress&) {
            ++progressCalls;
            return true;
        });
    }
};

TEST(FirstStart, UnpacksACheckedChdAndReadsTheFolderAfter) {
    if (!toolsPresent()) GTEST_SKIP() << "chdman and xorriso are needed to make the image";
    TempDir dir;
    const test::SyntheticDisc disc = sampleDisc();
    disc.writeChd(dir / "corvessa.chd", dir / "work");

    DiscRequest request;
    request.setUpAllowed = true;
    request.playerFiles = dir / "player";
    request.droppedChd = dir / "corvessa.chd";
    Ui ui;
    DiscChoice first = chooseDisc(request, ui, openCheckedDisc);
    ASSERT_FALSE(first.failed) << first.failure;
    EXPECT_EQ(first.path, dir / "player/disc");
    EXPECT_EQ(first.setting, std::optional<std::string>("disc"));
    EXPECT_GT(ui.progressCalls, 3);

    // Every file of the disc, byte for byte, and a manifest that holds.
    for (const auto& [name, bytes] : disc.files())
        EXPECT_EQ(test::readFile(dir / "player/disc" / name), std::string(bytes.begin(), bytes.end())) << name;
    EXPECT_TRUE(readManifest(dir / "player/disc").ok);
    const std::string manifest = test::readFile(dir / "player/disc/varnel-disc.manifest");
    EXPECT_NE(manifest.find(" 18 MOVIES/INTRO.TXT\n"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(" 0 EMPTY.BIN\n"), std::string::npos) << manifest;
    EXPECT_FALSE(fs::exists(dir / "player/disc.part"));

    // The next start reads the folder and leaves the image alone.
    Ui again;
    DiscChoice second = chooseDisc(request, again, openCheckedDisc);
    EXPECT_EQ(second.path, dir / "player/disc");
    EXPECT_EQ(again.progressCalls, 0);
    ASSERT_EQ(second.report.size(), 1u);
    EXPECT_EQ(second.report[0].rfind("the disc image dropped on varnel is not used", 0), 0u);
}

TEST(FirstStart, AFailedWriteKeepsNothing) {
    if (!toolsPresent()) GTEST_SKIP() << "chdman and xorriso are needed to make the image";
    TempDir dir;
    sampleDisc().writeChd(dir / "corvessa.chd", dir / "work");
    // In a child whose files may not grow past 1 MiB, the unpack's write of
    // the 3 MiB archive fails as on a full disk.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1u << 20, 1u << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto disc = openCheckedDisc(dir / "corvessa.chd");
        if (!disc.ok) ::_exit(10);
        const DiscExtraction result = unpackDisc(*disc.value, dir / "player/disc", {});
        const bool diskFull =
            result.kind == DiscExtraction::Failed && result.text.find("(is the disk full?)") != std::string::npos;
        ::_exit(diskFull ? 0 : 11);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(dir / "player/disc.part"));
    EXPECT_FALSE(fs::exists(dir / "player/disc"));
}

} // namespace
} // namespace varnel::host
