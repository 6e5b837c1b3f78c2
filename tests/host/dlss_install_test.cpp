#include "host/dlss_install.hpp"

#include "dlss_fixtures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace varnel::host::dlss {
namespace {

namespace fs = std::filesystem;
using varnel::test::readFile;
using varnel::test::TempDir;
using varnel::test::writeFile;

// The names in a folder, hidden ones included, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DlssInstall : public testing::Test {
protected:
    DlssInstall()
        : archive_(test::makeTestArchive()), transport_(std::make_shared<test::FakeTransport>(archive_.bytes)) {
        fetch_ = fetchOver(transport_, test::testHost(), archive_.release);
    }

    // The fetch, counting its calls.
    FetchFunction countedFetch() {
        return [this](std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out, std::string& error,
                      const OnBytes& onBytes) {
            ++fetches_;
            return fetch_(offset, length, out, error, onBytes);
        };
    }

    std::string contentOf(std::size_t file) const {
        return std::string(archive_.contents[file].begin(), archive_.contents[file].end());
    }

    test::TestArchive archive_;
    std::shared_ptr<test::FakeTransport> transport_;
    FetchFunction fetch_;
    int fetches_ = 0;
    TempDir dir_;
    test::FailingMoves moves_;
};

TEST_F(DlssInstall, AnEmptyFolderGetsTheFourFiles) {
    const fs::path folder = dir_ / "dlss";
    std::vector<Progress> seen;
    const auto progress = [&](const Progress& p) {
        seen.push_back(p);
        return true;
    };
    const Result result = install(folder, archive_.release, countedFetch(), progress, moves_);
    EXPECT_EQ(result.status, kInstalled) << result.message;
    EXPECT_EQ(result.message, "installed Streamline 0.0.1 (test)");
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{"nvngx_dlss.dll", "sl.common.dll", "sl.dlss.dll", "sl.interposer.dll"}));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(readFile(folder / archive_.release.files[i].fileName), contentOf(i));
    EXPECT_TRUE(installedFilesMatch(folder, archive_.release));

    std::uint64_t spans = 0;
    for (const ReleaseFile& file : archive_.release.files) spans += file.span;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().doneBytes, 0u);
    EXPECT_EQ(seen.back().doneBytes, spans);
    for (const Progress& p : seen) EXPECT_EQ(p.totalBytes, spans);
    EXPECT_EQ(fetches_, 4);
}

TEST_F(DlssInstall, CancellingAtTheFirstCallAsksNothing) {
    const Result result = install(
        dir_ / "dlss", archive_.release, countedFetch(), [](const Progress&) { return false; }, moves_);
    EXPECT_EQ(result.status, kCancelled);
    EXPECT_EQ(result.message, "cancelled");
    EXPECT_EQ(fetches_, 0);
    EXPECT_TRUE(transport_->requests.empty());
    EXPECT_FALSE(fs::exists(dir_ / "dlss"));

    // Cancelled during the second file: nothing is written either.
    int calls = 0;
    const Result later = install(
        dir_ / "dlss", archive_.release, countedFetch(),
        [&](const Progress& p) { return ++calls < 3 || p.doneBytes == 0; }, moves_);
    EXPECT_EQ(later.status, kCancelled);
    EXPECT_FALSE(fs::exists(dir_ / "dlss"));
}

TEST_F(DlssInstall, ABadLastFileLeavesTheFolderUntouched) {
    writeFile(dir_ / "sl.dlss.dll", "older");
    archive_.release.files[3].digest[0] = archive_.release.files[3].digest[0] == '0' ? '1' : '0';
    const Result result = install(dir_.path(), archive_.release, countedFetch(), {}, moves_);
    EXPECT_EQ(result.status, kFailed);
    EXPECT_EQ(result.message, "nvngx_dlss.dll: SHA-256 differs from the pinned one");
    EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"sl.dlss.dll"}));
    EXPECT_EQ(readFile(dir_ / "sl.dlss.dll"), "older");
    EXPECT_TRUE(moves_.moves.empty());

    // A fetch that fails names its file.
    transport_->status = 500;
    transport_->requests.clear();
    archive_ = test::makeTestArchive();
    const Result failed =
        install(dir_.path(), archive_.release, fetchOver(transport_, test::testHost(), archive_.release), {}, moves_);
    EXPECT_EQ(failed.message, "sl.interposer.dll: the release download answered HTTP 500");
}

TEST_F(DlssInstall, AFailedMoveRollsBackToTheOlderFiles) {
    writeFile(dir_ / "sl.dlss.dll", "older");
    writeFile(dir_ / "mine.txt", "kept");
    moves_.failing = {{".download", "nvngx_dlss.dll"}};
    const Result result = install(dir_.path(), archive_.release, countedFetch(), {}, moves_);
    EXPECT_EQ(result.status, kFailed);
    EXPECT_EQ(result.message, "could not move nvngx_dlss.dll into " + dir_.path().string() + " (5)");
    EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"mine.txt", "sl.dlss.dll"}));
    EXPECT_EQ(readFile(dir_ / "sl.dlss.dll"), "older");

    // The older file is set aside first and moved back last.
    const std::string dirName = dir_.path().filename().string();
    EXPECT_EQ(std::count(moves_.moves.begin(), moves_.moves.end(), dirName + "/sl.dlss.dll -> .old"), 1);
    EXPECT_EQ(moves_.moves.back(), ".old/sl.dlss.dll -> " + dirName);

    // An older file that cannot be set aside fails before anything new is in.
    moves_.failing = {{dirName, "sl.dlss.dll"}};
    const Result aside = install(dir_.path(), archive_.release, countedFetch(), {}, moves_);
    EXPECT_EQ(aside.message, "could not move the old sl.dlss.dll aside (5)");
    EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"mine.txt", "sl.dlss.dll"}));
    EXPECT_EQ(readFile(dir_ / "sl.dlss.dll"), "older");
}

TEST_F(DlssInstall, AnOlderFileThatCannotBePutBackIsKeptAndNamed) {
    writeFile(dir_ / "sl.dlss.dll", "older");
    moves_.failing = {{".download", "nvngx_dlss.dll"}, {".old", "sl.dlss.dll"}};
    const Result result = install(dir_.path(), archive_.release, countedFetch(), {}, moves_);
    EXPECT_EQ(result.status, kFailed);
    EXPECT_EQ(result.message, "could not move nvngx_dlss.dll into " + dir_.path().string() +
                                  " (5); the older sl.dlss.dll could not be put back and stays in " +
                                  (dir_ / ".old").string());
    EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{".old"}));
    EXPECT_EQ(readFile(dir_ / ".old" / "sl.dlss.dll"), "older");
}

TEST_F(DlssInstall, LeftoversOfAnInterruptedRunAreCleared) {
    writeFile(dir_ / ".download" / "stale", "x");
    writeFile(dir_ / ".old" / "stale", "x");
    EXPECT_EQ(install(dir_.path(), archive_.release, countedFetch(), {}, moves_).status, kInstalled);
    EXPECT_EQ(namesIn(dir_.path()),
              (std::vector<std::string>{"nvngx_dlss.dll", "sl.common.dll", "sl.dlss.dll", "sl.interposer.dll"}));
}

TEST_F(DlssInstall, ASignerCheckThisSystemCannotMakeFailsClosed) {
    archive_.release.checkSigners = true;
    const Result result = install(dir_.path(), archive_.release, countedFetch(), {}, moves_);
    EXPECT_EQ(result.status, kFailed);
    EXPECT_EQ(result.message, "sl.interposer.dll: no signature check on this system");
    EXPECT_TRUE(namesIn(dir_.path()).empty());
}

TEST_F(DlssInstall, ThePinnedReleaseStopsBeforeItsFirstRequest) {
    int asked = 0;
    const OfferResult result = offerAndInstall(
        dir_ / "dlss", pinnedRelease(), countedFetch(),
        [&](const std::string&, const std::string&) { return ++asked > 0; }, true, {}, moves_);
    EXPECT_FALSE(result.ready);
    EXPECT_EQ(result.note,
              "DLSS files not installed (sl.interposer.dll: the release table has no SHA-256 for it): the own TAA is "
              "used");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(fetches_, 0);
    EXPECT_FALSE(fs::exists(dir_ / "dlss"));
}

TEST_F(DlssInstall, TheOfferAsksOnceAndSaysWhatItFetches) {
    std::string title, text;
    int asked = 0;
    const AskFunction no = [&](const std::string& t, const std::string& x) {
        ++asked;
        title = t;
        text = x;
        return false;
    };
    OfferResult result = offerAndInstall(dir_ / "dlss", pinnedRelease(), countedFetch(), no, true, {}, moves_);
    EXPECT_FALSE(result.ready);
    EXPECT_EQ(result.note, "DLAA was chosen and its files were not downloaded (answered no): the own TAA is used");
    EXPECT_EQ(title, "Varnel: DLSS files for DLAA");
    EXPECT_EQ(text, "DLAA, the anti-aliasing you chose, needs NVIDIA's DLSS files, and they are not in " +
                        (dir_ / "dlss").string() +
                        ".\n\nDownload them now? About 31 MB from NVIDIA's Streamline 2.14.16 (DLSS 310) release on "
                        "GitHub, each file checked against its fixed SHA-256 and NVIDIA's signature before it is kept. "
                        "They are NVIDIA's and under NVIDIA's licence "
                        "(https://github.com/NVIDIA/DLSS/blob/main/LICENSE.txt).\n\nChoosing No keeps the game's own "
                        "anti-aliasing (TAA) instead.");

    // No question without an ask function or without the card; nothing fetched.
    result = offerAndInstall(dir_ / "dlss", archive_.release, countedFetch(), {}, true, {}, moves_);
    EXPECT_EQ(result.note, "DLAA was chosen and its files were not downloaded (answered no): the own TAA is used");
    result = offerAndInstall(dir_ / "dlss", archive_.release, countedFetch(), no, false, {}, moves_);
    EXPECT_EQ(result.note, "DLAA needs an NVIDIA graphics card, and none was found: the own TAA is used");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(fetches_, 0);
}

TEST_F(DlssInstall, TheOfferInstallsOnYesAndIsReadyAtOnceAfterwards) {
    const AskFunction yes = [](const std::string&, const std::string&) { return true; };
    OfferResult result = offerAndInstall(dir_ / "dlss", archive_.release, countedFetch(), yes, true, {}, moves_);
    EXPECT_TRUE(result.ready);
    EXPECT_EQ(result.note, "DLSS files: installed Streamline 0.0.1 (test) into " + (dir_ / "dlss").string());

    // Present and right: ready, no question, no download.
    fetches_ = 0;
    result = offerAndInstall(dir_ / "dlss", archive_.release, countedFetch(), {}, false, {}, moves_);
    EXPECT_TRUE(result.ready);
    EXPECT_EQ(result.note, "");
    EXPECT_EQ(fetches_, 0);

    result = offerAndInstall(
        dir_ / "other", archive_.release, countedFetch(), yes, true, [](const Progress&) { return false; }, moves_);
    EXPECT_EQ(result.note, "DLSS files not installed (cancelled): the own TAA is used");
}

} // namespace
} // namespace varnel::host::dlss

namespace varnel::host::dlss {
namespace {

TEST(DlssFileMoves, AMoveReplacesOnlyWhenAsked) {
    varnel::test::TempDir dir;
    varnel::test::writeFile(dir / "new", "new");
    varnel::test::writeFile(dir / "old", "old");
    std::string error;
    EXPECT_FALSE(realFileOps().moveFile(dir / "new", dir / "old", 0, error));
    EXPECT_EQ(error, std::to_string(EEXIST));
    EXPECT_EQ(varnel::test::readFile(dir / "old"), "old");
    EXPECT_EQ(varnel::test::readFile(dir / "new"), "new");

    EXPECT_TRUE(realFileOps().moveFile(dir / "new", dir / "old", kMoveReplaceExisting, error)) << error;
    EXPECT_EQ(varnel::test::readFile(dir / "old"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "new"));

    EXPECT_FALSE(realFileOps().moveFile(dir / "missing", dir / "other", 0, error));
    EXPECT_EQ(error, std::to_string(ENOENT));
}

} // namespace
} // namespace varnel::host::dlss
