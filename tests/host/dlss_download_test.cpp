/*
 * Checks the download of single byte ranges out of a release archive over a fake transport, so the
 * requests and answers can be scripted and counted. The first fetch starts the transport, probes
 * the archive's URL with a one-byte range, follows the redirects one by one and keeps the final
 * URL. Later fetches through the same function or a copy of it ask that URL directly. The fixture
 * compares what arrives with the archive's own bytes, and the last test covers the URL splitting
 * by itself.
 */
#include "host/dlss_download.hpp"

#include "dlss_fixtures.hpp"

#include <gtest/gtest.h>

namespace varnel::host::dlss {
namespace {

using test::FakeTransport;

class DlssDownload : public testing::Test {
protected:
    DlssDownload() : archive_(test::makeTestArchive()), transport_(std::make_shared<FakeTransport>(archive_.bytes)) {}

    // Each call makes a new session over the current transport_, so a test that swaps the
    // transport must call this again afterwards.
    FetchFunction fetch() { return fetchOver(transport_, test::testHost(), archive_.release); }

    // Fetches the largest file's span; the error, or "" on success.
    std::string fetchLargest(const FetchFunction& f, const OnBytes& onBytes = {}) {
        const ReleaseFile& file = archive_.release.files[3];
        // Starts with three stale bytes: a success has to replace them, not append to them, and a
        // failure has to clear them.
        out_.assign(3, 0);
        std::string error;
        const bool fetched = f(file.entryOffset, file.span, out_, error, onBytes);
        // The result and the error text must agree: an error is set exactly when the fetch fails.
        EXPECT_EQ(fetched, error.empty()) << error;
        if (fetched) {
            EXPECT_EQ(out_, std::vector<std::uint8_t>(archive_.bytes.begin() + file.entryOffset,
                                                      archive_.bytes.begin() + file.entryOffset + file.span));
        } else {
            EXPECT_TRUE(out_.empty());
        }
        return error;
    }

    std::string rangeOfLargest() const {
        const ReleaseFile& file = archive_.release.files[3];
        // HTTP ranges include their last byte, hence the minus one: offset 100 with span 50 gives
        // "bytes=100-149".
        return "bytes=" + std::to_string(file.entryOffset) + "-" + std::to_string(file.entryOffset + file.span - 1);
    }

    // Must stay declared before transport_: members are initialised in declaration order, and the
    // transport is built from archive_.bytes.
    test::TestArchive archive_;
    std::shared_ptr<FakeTransport> transport_;
    std::vector<std::uint8_t> out_;
};

const std::string kHop1 = "https://objects.githubusercontent.com/one?sig=1";
const std::string kHop2 = "https://release-assets.githubusercontent.com/two";
const std::string kHop3 = "https://objects.githubusercontent.com/three";

TEST_F(DlssDownload, ThreeRedirectsAreFollowedAndTheFoundUrlIsKept) {
    transport_->redirects = {{test::kArchiveUrl, kHop1}, {kHop1, kHop2}, {kHop2, kHop3}};
    const FetchFunction f = fetch();
    std::uint64_t told = 0;
    int reads = 0;
    EXPECT_EQ(fetchLargest(f,
                           [&](std::uint64_t bytes) {
                               told += bytes;
                               ++reads;
                               EXPECT_LE(bytes, kReadBytes);
                               return true;
                           }),
              "");
    // The callback gets the size of each read, not a running total, so the sizes add up to the
    // span.
    EXPECT_EQ(told, archive_.release.files[3].span);
    EXPECT_GT(reads, 1);
    EXPECT_EQ(transport_->requests,
              (std::vector<std::string>{std::string(test::kArchiveUrl) + " bytes=0-0", kHop1 + " bytes=0-0",
                                        kHop2 + " bytes=0-0", kHop3 + " bytes=0-0", kHop3 + " " + rangeOfLargest()}));

    // A copy shares the session: one request, no probe, no second start.
    const FetchFunction copy = f;
    // Clears only the request log; the count of starts goes on over both fetches.
    transport_->requests.clear();
    EXPECT_EQ(fetchLargest(copy), "");
    EXPECT_EQ(transport_->requests, (std::vector<std::string>{kHop3 + " " + rangeOfLargest()}));
    EXPECT_EQ(transport_->starts, 1);
}

TEST_F(DlssDownload, TheProbeRefusesWhatIsNotTheArchive) {
    const std::string hop4 = "https://release-assets.githubusercontent.com/four";
    struct Case {
        const char* what;
        std::map<std::string, std::string> redirects;
        std::uint32_t status;
        const char* error;
        // Requests made before the refusal. With four redirects these are the archive's URL and
        // the three hops; the third hop's answer names the fourth, which is never asked.
        std::size_t requests;
    };
    // Hosts are compared whole and letter for letter: one that merely begins with an allowed name
    // is refused, and so is "GitHub.com" in capitals. Status 206 is the partial answer a range
    // needs; 200 means the range was ignored.
    const Case cases[] = {
        {"four redirects",
         {{test::kArchiveUrl, kHop1}, {kHop1, kHop2}, {kHop2, kHop3}, {kHop3, hop4}},
         206,
         "too many redirects",
         4},
        {"a server that ignores ranges", {}, 200, "the release download answered HTTP 200", 1},
        {"a missing archive", {}, 404, "the release download answered HTTP 404", 1},
        {"plain HTTP",
         {{test::kArchiveUrl, "http://objects.githubusercontent.com/one"}},
         206,
         "refused URL http://objects.githubusercontent.com/one (only HTTPS to GitHub is allowed)",
         1},
        {"another host",
         {{test::kArchiveUrl, "https://objects.githubusercontent.com.example/one"}},
         206,
         "refused URL https://objects.githubusercontent.com.example/one (only HTTPS to GitHub is allowed)",
         1},
        {"a host in other letters",
         {{test::kArchiveUrl, "https://GitHub.com/one"}},
         206,
         "refused URL https://GitHub.com/one (only HTTPS to GitHub is allowed)",
         1},
        {"a relative location",
         {{test::kArchiveUrl, "/NVIDIA-RTX/elsewhere"}},
         206,
         "refused URL /NVIDIA-RTX/elsewhere (only HTTPS to GitHub is allowed)",
         1},
        {"an empty location", {{test::kArchiveUrl, ""}}, 206, "a redirect without a location", 1},
    };
    for (const Case& c : cases) {
        // A fresh transport for each case, so the request count starts at zero.
        transport_ = std::make_shared<FakeTransport>(archive_.bytes);
        transport_->redirects = c.redirects;
        transport_->status = c.status;
        EXPECT_EQ(fetchLargest(fetch()), c.error) << c.what;
        // Nothing is asked of a refused URL.
        EXPECT_EQ(transport_->requests.size(), c.requests) << c.what;
    }
}

TEST_F(DlssDownload, AnAnswerMustBeExactlyTheRangeAsked) {
    // One byte off the real size is enough to refuse the answer.
    transport_->total = std::to_string(archive_.bytes.size() + 1);
    EXPECT_EQ(fetchLargest(fetch()), "the download host answered another range or another file");

    transport_ = std::make_shared<FakeTransport>(archive_.bytes);
    transport_->bodyDelta = +1;
    EXPECT_EQ(fetchLargest(fetch()), "the download host sent more than asked");

    transport_ = std::make_shared<FakeTransport>(archive_.bytes);
    transport_->bodyDelta = -1;
    EXPECT_EQ(fetchLargest(fetch()), "the download ended early");

    // A probe that found the archive, then a range answered whole.
    transport_ = std::make_shared<FakeTransport>(archive_.bytes);
    const FetchFunction f = fetch();
    EXPECT_EQ(fetchLargest(f), "");
    // The session already knows the URL, so this status meets the range request and not a probe,
    // which gives a different message from the probe's.
    transport_->status = 200;
    EXPECT_EQ(fetchLargest(f), "the download host did not answer the range (HTTP 200)");
}

TEST_F(DlssDownload, CancellingStopsAtTheFirstRead) {
    int calls = 0;
    EXPECT_EQ(fetchLargest(fetch(),
                           [&](std::uint64_t) {
                               ++calls;
                               return false;
                           }),
              "cancelled");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(transport_->requests.size(), 2u); // the probe and the one range
}

TEST_F(DlssDownload, AFailedProbeIsTriedAgainByTheNextFetch) {
    transport_->status = 503;
    const FetchFunction f = fetch();
    EXPECT_EQ(fetchLargest(f), "the release download answered HTTP 503");
    transport_->status = 206;
    EXPECT_EQ(fetchLargest(f), "");
    // The failed probe, the second probe and the range: a failure is not remembered.
    EXPECT_EQ(transport_->requests.size(), 3u);

    transport_ = std::make_shared<FakeTransport>(archive_.bytes);
    transport_->failStart = true;
    EXPECT_EQ(fetchLargest(fetch()), "the transport did not start");
    EXPECT_TRUE(transport_->requests.empty());
}

TEST_F(DlssDownload, ARangeOutsideTheArchiveIsNeverAsked) {
    std::vector<std::uint8_t> out;
    std::string error;
    // Starts two bytes before the end and asks for three, so only the last byte falls outside.
    EXPECT_FALSE(fetch()(archive_.bytes.size() - 2, 3, out, error, {}));
    EXPECT_EQ(error, "the range " + std::to_string(archive_.bytes.size() - 2) + "+3 is not in the archive");
    EXPECT_FALSE(fetch()(0, 0, out, error, {}));
    EXPECT_TRUE(transport_->requests.empty());
}

TEST(DlssUrl, OnlyAbsoluteHttpUrlsCrack) {
    CrackedUrl url;
    // The query stays in the path and the fragment is dropped.
    ASSERT_TRUE(crackUrl("https://objects.githubusercontent.com:8443/a/b?x=1#frag", url));
    EXPECT_EQ(url.host, "objects.githubusercontent.com");
    EXPECT_EQ(url.path, "/a/b?x=1");
    EXPECT_EQ(url.port, 8443);
    EXPECT_TRUE(url.https);
    // The same struct is used again, so the port and the https flag from the first URL must be
    // overwritten. Plain HTTP is split without complaint here; refusing it is left to the fetch.
    ASSERT_TRUE(crackUrl("http://github.com", url));
    EXPECT_EQ(url.path, "/");
    EXPECT_EQ(url.port, 80);
    EXPECT_FALSE(url.https);
    // Ports 0 and 65536 lie just outside the valid range on either side.
    for (const char* bad :
         {"", "github.com/a", "ftp://github.com/a", "https://", "https://github.com:0/", "https://github.com:65536/",
          "https://github.com:/", "https://user@github.com/", "https://git hub.com/", "https://github.com/a b"})
        EXPECT_FALSE(crackUrl(bad, url)) << bad;
}

} // namespace
} // namespace varnel::host::dlss
