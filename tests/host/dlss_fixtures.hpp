#pragma once
// The DLSS installer's fixtures: a release of four small files of our own in
// an archive of zlib-made spans, a transport that serves that archive, and
// file moves that fail by name.

#include "host/dlss_download.hpp"
#include "host/dlss_install.hpp"
#include "host/dlss_release.hpp"
#include "support/zip_spans.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace varnel::host::dlss::test {

inline const char* const kArchiveUrl =
    "https://github.com/NVIDIA-RTX/Streamline/releases/download/v2.14.16/streamline-sdk-v2.14.16.zip";

// The archive's bytes and the release that names spans of it. The spans lie
// apart, in another order than the table's, as in NVIDIA's archive.
struct TestArchive {
    std::vector<std::uint8_t> bytes;
    Release release;
    std::vector<std::vector<std::uint8_t>> contents; // each file's unpacked bytes, in table order
};

inline TestArchive makeTestArchive(std::size_t largestFile = 200000) {
    TestArchive archive;
    archive.release.name = "Streamline 0.0.1 (test)";
    archive.release.archiveUrl = kArchiveUrl;
    archive.release.checkSigners = false;
    const char* names[] = {"sl.interposer.dll", "sl.common.dll", "sl.dlss.dll", "nvngx_dlss.dll"};
    const std::size_t sizes[] = {3000, 5000, 4000, largestFile};
    archive.bytes.assign(777, 0x5A); // whatever comes before the entries
    for (int i = 3; i >= 0; --i) {
        std::vector<std::uint8_t> content = varnel::test::fileLikeBytes(sizes[i], static_cast<std::uint32_t>(i + 1));
        const auto span = varnel::test::makeZipSpan(std::string("bin/x64/") + names[i], content);
        ReleaseFile file{names[i],        span.entryPath,    archive.bytes.size(), span.bytes.size(),
                         span.storedSize, span.unpackedSize, span.digest};
        archive.bytes.insert(archive.bytes.end(), span.bytes.begin(), span.bytes.end());
        archive.bytes.insert(archive.bytes.end(), 100, 0xA5);
        archive.release.files.insert(archive.release.files.begin(), file);
        archive.contents.insert(archive.contents.begin(), std::move(content));
    }
    archive.release.archiveSize = archive.bytes.size();
    return archive;
}

// The release host of the tests: the real names.
inline ReleaseHost testHost() {
    ReleaseHost host;
    host.webHost = "github.com";
    host.downloadHosts = {"objects.githubusercontent.com", "release-assets.githubusercontent.com"};
    host.serviceName = "GitHub";
    return host;
}

// Serves ranges of an archive as the release host does, with faults to order.
class FakeTransport final : public Transport {
public:
    explicit FakeTransport(std::vector<std::uint8_t> archive) : archive_(std::move(archive)) {}

    std::map<std::string, std::string> redirects; // URL -> Location of a 302
    std::uint32_t status = 206;                   // of every ranged answer that is no redirect
    std::string total;                            // the Content-Range's total; empty: the archive's size
    int bodyDelta = 0;                            // +1: a byte more than asked; -1: a byte less
    bool failStart = false;

    int starts = 0;
    std::vector<std::string> requests; // URL + " " + Range, in order

    bool start(std::string& error) override {
        ++starts;
        if (failStart) error = "the transport did not start";
        return !failStart;
    }

    Ending get(const CrackedUrl& url, const std::string& range, Exchange& exchange, std::string& error) override {
        const std::string full = std::string(url.https ? "https://" : "http://") + url.host + url.path;
        requests.push_back(full + " " + range);
        Answer answer;
        if (const auto found = redirects.find(full); found != redirects.end()) {
            answer.status = 302;
            answer.location = found->second;
            return exchange.onAnswer(answer) ? Ending::Whole : Ending::Stopped;
        }
        std::uint64_t first = 0, last = 0;
        if (std::sscanf(range.c_str(), "bytes=%lu-%lu", &first, &last) != 2 || last >= archive_.size()) {
            error = "the fake cannot serve " + range;
            return Ending::Failed;
        }
        answer.status = status;
        answer.contentRange = "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                              (total.empty() ? std::to_string(archive_.size()) : total);
        if (!exchange.onAnswer(answer)) return Ending::Stopped;
        std::uint64_t end = last + 1;
        if (bodyDelta < 0) end -= 1;
        std::vector<std::uint8_t> body(archive_.begin() + static_cast<std::ptrdiff_t>(first),
                                       archive_.begin() + static_cast<std::ptrdiff_t>(end));
        if (bodyDelta > 0) body.push_back(0);
        for (std::size_t at = 0; at < body.size(); at += kReadBytes) {
            const std::size_t count = std::min(kReadBytes, body.size() - at);
            if (!exchange.onBody({body.data() + at, count})) return Ending::Stopped;
        }
        return Ending::Whole;
    }

private:
    std::vector<std::uint8_t> archive_;
};

// The file system's moves, except those from a named file in a named folder.
class FailingMoves final : public FileOps {
public:
    std::set<std::pair<std::string, std::string>> failing; // (folder name, file name) of the source
    mutable std::vector<std::string> moves;                // "folder/file -> folder" of each move asked

    bool moveFile(const std::filesystem::path& from, const std::filesystem::path& to, std::uint8_t flags,
                  std::string& error) const override {
        const std::string folder = from.parent_path().filename().string();
        const std::string name = from.filename().string();
        moves.push_back(folder + "/" + name + " -> " + to.parent_path().filename().string());
        if (failing.count({folder, name}) != 0) {
            error = "5";
            return false;
        }
        return realFileOps().moveFile(from, to, flags, error);
    }
};

} // namespace varnel::host::dlss::test
