/*
 * Runs the release request against a real TLS server on the loopback address, whose mode decides
 * how it answers. Each test starts a server, gets back a host record that points at it, fetches,
 * and compares both the answer and the requests the server wrote to a file. That file is how a
 * test tells a connection refused before any request from one that failed later. The certificates
 * are made once and shared, while the server and its request file belong to a single test.
 */
#include "host/live/release_request.hpp"

#include "child_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <memory>

#include <sys/wait.h>

namespace varnel::host::live {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A certificate for 127.0.0.1, made once for all tests, and one that
// nobody trusts for this server.
class ReleaseHostTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new test::TempDir();
        // Both certificates carry the same name and address, so a refusal of the stranger can only
        // come from trust and not from a name mismatch.
        for (const char* name : {"server", "stranger"}) {
            const std::string base = (folder_->path() / name).string();
            // The key is written without a passphrase (-nodes), so the server can load it with
            // nobody there to type one.
            const int status = test::runQuietly({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                                 "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                                                 "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                                 base + ".key", "-out", base + ".pem"});
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "openssl failed";
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    // Starts the server in a mode; the host points at it and trusts it.
    ReleaseHost serve(const std::string& mode) {
        const std::string base = (folder_->path() / "server").string();
        requests_ = dir_ / "requests.txt";
        // The new server is started before the assignment destroys the old one, so a second call
        // in a test briefly has two running. Both are given the same request file path.
        server_ = std::make_unique<test::BackgroundProcess>(
            std::vector<std::string>{"python3", std::string(VARNEL_LIVE_TEST_SOURCE) + "/release_server.py",
                                     base + ".pem", base + ".key", mode, requests_.string()});
        // The server reports its port on its first line. An empty or non-numeric line gives 0,
        // which the next check catches; it is an EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        const int port = std::atoi(server_->firstLine().c_str());
        EXPECT_GT(port, 0) << "the test server did not start";
        return ReleaseHost{"127.0.0.1", "127.0.0.1", "tester", static_cast<std::uint16_t>(port), base + ".pem"};
    }

    // A file that does not exist yet reads as empty, so "no request" needs no special case in the
    // tests.
    std::string requests() const { return fs::exists(requests_) ? test::readFile(requests_) : std::string(); }

    static test::TempDir* folder_;
    test::TempDir dir_;
    fs::path requests_;
    // Declared after dir_ and so destroyed before it: the server is gone when the folder holding
    // its request file is removed.
    std::unique_ptr<test::BackgroundProcess> server_;
};

test::TempDir* ReleaseHostTest::folder_ = nullptr;

TEST_F(ReleaseHostTest, AGoodAnswerIsReadWhole) {
    const ReleaseHost host = serve("good");
    const UpdateAnswer answer = fetchLatestReleaseFrom(host, "1.3.1");
    EXPECT_TRUE(answer.answered) << answer.error;
    EXPECT_EQ(answer.error, "");
    EXPECT_EQ(findTagName(answer.body), "v1.4.0");
    EXPECT_EQ(requests(), "GET /repos/tester/Varnel/releases/latest HTTP/1.1\nUser-Agent: Varnel/1.3.1\n"
                          "Accept: application/vnd.github+json\n");
}

TEST_F(ReleaseHostTest, TheSizeCapTakesExactlyItsBytes) {
    ReleaseHost host = serve("exact");
    const UpdateAnswer exact = fetchLatestReleaseFrom(host, "1.3.1");
    EXPECT_TRUE(exact.answered) << exact.error;
    // The cap is inclusive: 262144 bytes (256 x 1024) still pass, and a longer answer below gives
    // an empty body, not a truncated one.
    EXPECT_EQ(exact.body.size(), 262144u);
    EXPECT_EQ(findTagName(exact.body), "v1.4.0");

    // The host must be taken again, since the new server has its own port.
    host = serve("large");
    const UpdateAnswer large = fetchLatestReleaseFrom(host, "1.3.1");
    EXPECT_FALSE(large.answered);
    EXPECT_EQ(large.body, "");
    EXPECT_EQ(large.error, "the answer is longer than 262144 bytes");
}

TEST_F(ReleaseHostTest, ARedirectIsNotFollowedAndOtherStatusesAreRefused) {
    ReleaseHost host = serve("redirect");
    const UpdateAnswer redirect = fetchLatestReleaseFrom(host, "1.3.1");
    EXPECT_FALSE(redirect.answered);
    EXPECT_EQ(redirect.error, "127.0.0.1 answered HTTP 301");
    EXPECT_EQ(requests().find("elsewhere"), std::string::npos) << requests();

    host = serve("missing");
    EXPECT_EQ(fetchLatestReleaseFrom(host, "1.3.1").error, "127.0.0.1 answered HTTP 404");
}

TEST_F(ReleaseHostTest, AServerThatIsNotTrustedGetsNoRequest) {
    ReleaseHost host = serve("good");
    // Only the client's trust changes here; the server still presents its own certificate.
    host.trustedCertificates = (folder_->path() / "stranger.pem").string();
    const UpdateAnswer answer = fetchLatestReleaseFrom(host, "1.3.1");
    EXPECT_FALSE(answer.answered);
    // rfind with position 0 tests for a prefix; the rest of the text is left open and printed on
    // failure.
    EXPECT_EQ(answer.error.rfind("no answer from 127.0.0.1 (60: ", 0), 0u) << answer.error;
    EXPECT_EQ(requests(), "");

    // The name must match too: the same trusted certificate under another name.
    host = serve("good");
    host.apiHost = "localhost";
    const UpdateAnswer misnamed = fetchLatestReleaseFrom(host, "1.3.1");
    EXPECT_FALSE(misnamed.answered);
    EXPECT_EQ(misnamed.error.rfind("no answer from localhost (60: ", 0), 0u) << misnamed.error;
}

TEST_F(ReleaseHostTest, AServerThatNeverAnswersRunsOutOfTime) {
    const ReleaseHost host = serve("hang");
    // A clock that runs three seconds and a little ahead once the request has arrived.
    FetchLimits limits;
    // The clock jumps only once the request is on file, so the time runs out while waiting for the
    // answer and not while connecting.
    limits.clock = [this] { return std::chrono::steady_clock::now() + (requests().empty() ? 0ns : 3000000001ns); };
    const auto before = std::chrono::steady_clock::now();
    const UpdateAnswer answer = fetchLatestReleaseFrom(host, "1.3.1", limits);
    EXPECT_FALSE(answer.answered);
    EXPECT_EQ(answer.error, "the answer took too long");
    // The real time must stay below the three seconds the clock claims, which shows that the wait
    // follows the given clock.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2500ms);
    EXPECT_NE(requests(), "");
}

TEST_F(ReleaseHostTest, TheWholeCheckAsksAboutTheNewReleaseAndRecordsIt) {
    const ReleaseHost host = serve("good");
    ::unsetenv("VARNEL_NO_UPDATE_CHECK");
    UpdateCheck check;
    startUpdateCheck(check, UpdateCheckWanted{true, true, false, false, false, true},
                     [host](const std::string& version) { return fetchLatestReleaseFrom(host, version); });
    std::vector<std::string> saved;
    int asked = 0;
    // Capture starts after the check was started, so the line compared below has to be printed
    // while it is being finished.
    testing::internal::CaptureStdout();
    finishUpdateCheck(
        check, "/p/varnel.ini", "1.3.9",
        [&saved](const fs::path&, std::string_view section, std::string_view key, std::string_view value) {
            saved.push_back(std::string(section) + "." + std::string(key) + "=" + std::string(value));
            return core::Outcome<core::Done>(core::Done{});
        },
        UpdatePrompt{[&asked](const std::string&, const std::string&) { return ++asked, false; }, {}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "update check: latest release v1.4.0, this is 1.3.1 (newer)\n");
    EXPECT_EQ(asked, 1);
    // The release is recorded although the prompt answered false, and without its leading v:
    // v1.4.0 is saved as 1.4.0.
    EXPECT_EQ(saved, std::vector<std::string>{"varnel.update_notified=1.4.0"});
}

TEST_F(ReleaseHostTest, NoServerMeansNoConnection) {
    ReleaseHost host = serve("good");
    // Stopping a server that did run leaves a port number that was just given up, where a fixed
    // number could belong to another program.
    server_.reset(); // the port is closed again
    const UpdateAnswer answer = fetchLatestReleaseFrom(host, "1.3.1");
    EXPECT_FALSE(answer.answered);
    EXPECT_EQ(answer.error.rfind("could not connect to 127.0.0.1 (7: ", 0), 0u) << answer.error;
}

TEST(ReleasePage, IsTheProjectsLatestReleaseOnTheWebHost) {
    // The page uses the second field, the web host, and not the API host; port 443 does not appear
    // in the address.
    EXPECT_EQ(releasePageAddress(ReleaseHost{"api.example", "example", "someone", 443, {}}),
              "https://example/someone/Varnel/releases/latest");
    EXPECT_EQ(releasePageAddress(releaseHost()).rfind("https://", 0), 0u);
}

} // namespace
} // namespace varnel::host::live
