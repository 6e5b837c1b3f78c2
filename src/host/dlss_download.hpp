#pragma once
// The download of a release's files: ranged GETs of the archive over HTTPS,
// to the release host and its two download hosts only. The requests go
// through a `Transport`; the program's own is libcurl's (live/dlss_fetch.hpp),
// tests give their own.

#include "host/dlss_release.hpp"
#include "host/release_host.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::host::dlss {

// Told the count of each read as it arrives; false cancels the download.
using OnBytes = std::function<bool(std::uint64_t bytes)>;
// Fills `out` with exactly the archive's bytes offset .. offset + length - 1,
// or answers false with `error` set.
using FetchFunction = std::function<bool(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out,
                                         std::string& error, const OnBytes& onBytes)>;

// The largest read the body is handed in.
constexpr std::size_t kReadBytes = 65536;

struct CrackedUrl {
    std::string host;
    std::string path; // with its query; "/" when the URL has none
    std::uint16_t port = 0;
    bool https = false;
};
// The parts of an absolute http or https URL; false for anything else.
bool crackUrl(std::string_view url, CrackedUrl& out);

// The status line and the two headers the download reads of an answer.
struct Answer {
    std::uint32_t status = 0;
    std::string location;     // empty when absent
    std::string contentRange; // empty when absent
};

// What the caller does with one answer as it arrives.
class Exchange {
public:
    virtual ~Exchange() = default;
    // The status and headers have arrived; false: the body is not read.
    virtual bool onAnswer(const Answer& answer) = 0;
    // One read of the body, at most kReadBytes; false: stop reading.
    virtual bool onBody(std::span<const std::uint8_t> bytes) = 0;
};

enum class Ending : std::uint8_t {
    Whole,   // the answer arrived and the body ran to its end
    Stopped, // the exchange said stop
    Failed,  // the transport failed; the error says how
};

// One HTTPS GET at a time, never following a redirect itself. Its errors
// read "could not connect to " + host, "no answer from " + host + " (...)"
// before the answer, and "the download stopped (...)" during the body.
class Transport {
public:
    virtual ~Transport() = default;
    // Made ready before the first request; false with a text when it cannot be.
    virtual bool start(std::string& error) = 0;
    // GET the URL with the Range value (none when empty).
    virtual Ending get(const CrackedUrl& url, const std::string& range, Exchange& exchange, std::string& error) = 0;
};

// The fetch function of a release over a transport, allowed only the host's
// three names. Every copy shares one session: the first fetch starts the
// transport and follows the archive's redirects; later fetches ask the URL
// found then with one request each. The release must outlive the function.
FetchFunction fetchOver(std::shared_ptr<Transport> transport, const ReleaseHost& host, const Release& release);

} // namespace varnel::host::dlss
