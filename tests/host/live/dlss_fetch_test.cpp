/*
 * Downloads byte ranges over HTTPS from a Python server on the loopback and checks the bytes, the
 * error texts and the requests the server logged. The suite makes one archive and two certificates
 * for its tests to share; the server process, its log and the host and release descriptions belong
 * to a single test. A test calls serve first, since the port is known only once the server runs,
 * and then fetches through the filled host_ and release_. The server's mode decides how it
 * answers, so one client path meets both good and bad answers.
 */
#include "host/live/dlss_fetch.hpp"

#include "child_process.hpp"
#include "host/dlss_fixtures.hpp"
#include "host/dlss_install.hpp"
#include "support/temp_dir.hpp"
#include "support/tls_certificate.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnel::host::dlss {
namespace {

namespace fs = std::filesystem;

// A loopback server of the test archive, trusted through its own certificate.
class DlssLoopback : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new varnel::test::TempDir();
        varnel::test::makeSelfSignedCertificate(folder_->path() / "server");
        // The server is never started with this second certificate; a test trusts it in place of
        // the server's own to make the connection fail.
        varnel::test::makeSelfSignedCertificate(folder_->path() / "stranger");
        archive_ = new test::TestArchive(test::makeTestArchive(300000));
        varnel::test::writeFile(folder_->path() / "archive.zip", archive_->bytes);
    }
    static void TearDownTestSuite() {
        delete archive_;
        delete folder_;
    }

    // Starts the server in a mode; the host's names are 127.0.0.1 only.
    void serve(const std::string& mode, const std::string& path = "/archive.zip") {
        const std::string base = (folder_->path() / "server").string();
        requests_ = dir_ / "requests.txt";
        // The old server goes before its log is removed and the new one starts, so a test that
        // serves in a loop counts each case's requests from zero.
        server_.reset();
        fs::remove(requests_);
        server_ = std::make_unique<varnel::test::BackgroundProcess>(std::vector<std::string>{
            "python3", std::string(VARNEL_LIVE_TEST_SOURCE) + "/range_server.py", base + ".pem", base + ".key",
            (folder_->path() / "archive.zip").string(), mode, requests_.string()});
        // The server prints its port as its first line. An empty or wordy line gives 0 from atoi,
        // which the next check catches.
        const int port = std::atoi(server_->firstLine().c_str());
        ASSERT_GT(port, 0) << "the test server did not start";
        host_ = ReleaseHost{"127.0.0.1",   "127.0.0.1",
                            "tester",      static_cast<std::uint16_t>(port),
                            base + ".pem", {"127.0.0.1", "127.0.0.1"},
                            "GitHub"};
        // A copy, so that the new URL stays in this test and the shared archive keeps its own.
        release_ = archive_->release;
        release_.archiveUrl = "https://127.0.0.1:" + std::to_string(port) + path;
    }

    // Returns the error text, empty on success; the fetch's own true or false is dropped.
    std::string fetchFile(std::size_t index, std::vector<std::uint8_t>& out) {
        const ReleaseFile& file = release_.files[index];
        std::string error;
        httpsFetchFrom(host_, release_)(file.entryOffset, file.span, out, error, {});
        return error;
    }

    // A log that does not exist reads as empty, which is how a server that was never asked looks.
    std::string requests() const { return fs::exists(requests_) ? varnel::test::readFile(requests_) : std::string(); }
    // Each request is logged as three lines.
    long requestCount() const {
        // Two requests leave six line ends, and 6 / 3 = 2.
        const std::string text = requests();
        return std::count(text.begin(), text.end(), '\n') / 3;
    }

    static varnel::test::TempDir* folder_;
    static test::TestArchive* archive_;
    varnel::test::TempDir dir_;
    fs::path requests_;
    std::unique_ptr<varnel::test::BackgroundProcess> server_;
    ReleaseHost host_;
    Release release_;
};

varnel::test::TempDir* DlssLoopback::folder_ = nullptr;
test::TestArchive* DlssLoopback::archive_ = nullptr;

TEST_F(DlssLoopback, ARangeArrivesInReadsOfAtMost64KiB) {
    serve("good");
    const ReleaseFile& file = release_.files[3];
    std::vector<std::uint8_t> out;
    std::string error;
    std::vector<std::uint64_t> reads;
    const FetchFunction fetch = httpsFetchFrom(host_, release_);
    ASSERT_TRUE(fetch(file.entryOffset, file.span, out, error, [&](std::uint64_t bytes) {
        reads.push_back(bytes);
        return true;
    })) << error;
    // This compares only as many bytes as arrived, so a short result would pass it; the size check
    // after it closes that gap.
    EXPECT_TRUE(std::equal(out.begin(), out.end(), archive_->bytes.begin() + file.entryOffset));
    EXPECT_EQ(out.size(), file.span);
    EXPECT_GT(reads.size(), 4u);
    EXPECT_LE(*std::max_element(reads.begin(), reads.end()), kReadBytes);
    // A range header names its last byte, not the one after it: offset 1000 with span 500 is
    // bytes=1000-1499.
    const std::string range =
        "bytes=" + std::to_string(file.entryOffset) + "-" + std::to_string(file.entryOffset + file.span - 1);
    // The fetch first probes with a single byte, then asks for the whole span in one request; the
    // small reads are not requests of their own.
    EXPECT_EQ(requests(), "GET /archive.zip HTTP/1.1\nRange: bytes=0-0\nUser-Agent: Varnel (DLSS add-on)\n"
                          "GET /archive.zip HTTP/1.1\nRange: " +
                              range + "\nUser-Agent: Varnel (DLSS add-on)\n");
}

TEST_F(DlssLoopback, TheServersAnswersAreCheckedAsTheyArrive) {
    struct Case {
        const char* mode;
        const char* path;
        // The start of the expected error, empty where the download must succeed. The refused URLs
        // stop at the colon because the port differs from run to run.
        std::string error;
    };
    const Case cases[] = {
        {"redirects", "/start.zip", ""},
        {"whole", "/archive.zip", "the release download answered HTTP 200"},
        {"wrong-total", "/archive.zip", "the download host answered another range or another file"},
        {"short", "/archive.zip", "the download ended early"},
        {"long", "/archive.zip", "the download host sent more than asked"},
        {"plain", "/archive.zip", "refused URL http://127.0.0.1:"},
        {"foreign", "/archive.zip", "refused URL https://localhost:"},
    };
    for (const Case& c : cases) {
        serve(c.mode, c.path);
        std::vector<std::uint8_t> out;
        const std::string error = fetchFile(1, out);
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.mode << ": " << error;
        // An empty expected text is a prefix of any error, so the comparison above cannot fail for
        // the redirects case; this one does if an error came.
        EXPECT_EQ(error.empty(), c.error.empty()) << c.mode;
        if (error.empty()) {
            EXPECT_EQ(out.size(), release_.files[1].span) << c.mode;
        }
        // A refused URL is never asked: only the redirect that named it was.
        if (c.error.starts_with("refused")) {
            EXPECT_EQ(requestCount(), 1) << c.mode;
        }
    }
}

TEST_F(DlssLoopback, AServerThatIsNotTrustedGetsNoRequest) {
    serve("good");
    // Set after serve, which fills host_ anew with the server's own certificate.
    host_.trustedCertificates = (folder_->path() / "stranger.pem").string();
    std::vector<std::uint8_t> out;
    const std::string error = fetchFile(0, out);
    EXPECT_EQ(error.rfind("no answer from 127.0.0.1 (60: ", 0), 0u) << error;
    // The log stays empty because the certificate is refused before a request is sent.
    EXPECT_EQ(requests(), "");
}

TEST_F(DlssLoopback, AWholeInstallationOverTheNetwork) {
    serve("redirects", "/start.zip");
    const fs::path folder = dir_ / "player" / "dlss";
    const Result result = install(folder, release_, httpsFetchFrom(host_, release_), {}, realFileOps());
    EXPECT_EQ(result.status, kInstalled) << result.message;
    EXPECT_TRUE(installedFilesMatch(folder, release_));
    std::size_t names = 0;
    // Counts what lies in the folder, so that a leftover partial or temporary file beside the four
    // installed ones would show.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++names;
    EXPECT_EQ(names, 4u);
    // Three redirects, the probe's answer, then one request per file.
    EXPECT_EQ(requestCount(), 8);
}

} // namespace
} // namespace varnel::host::dlss
