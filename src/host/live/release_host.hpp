#pragma once
// The one request the release check makes, and the release page.

#include "host/live/update_check.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace varnel::host::live {

// Where the project's releases are published. The program uses only
// releaseHost(); tests point the request at a server of their own.
struct ReleaseHost {
    std::string apiHost; // the release API's host name
    std::string webHost; // the release pages' host name
    std::string owner;   // the project owner's account
    std::uint16_t port = 443;
    std::string trustedCertificates; // a PEM file of trusted roots; empty: the system's
};
const ReleaseHost& releaseHost();
// "https://" + web host + "/" + owner + "/Varnel/releases/latest".
std::string releasePageAddress(const ReleaseHost& host);

struct FetchLimits {
    std::int64_t phaseMilliseconds = 2500;                        // connecting (with name resolution and TLS)
    std::chrono::nanoseconds budget{3000000000};                  // the whole request, from its start
    std::size_t sizeCap = 262144;                                 // bytes of answer, in all
    std::function<std::chrono::steady_clock::time_point()> clock; // empty: the steady clock
};

// GET /repos/<owner>/Varnel/releases/latest over HTTPS with the peer and its
// name verified, no redirects followed, status 200 only.
UpdateAnswer fetchLatestReleaseFrom(const ReleaseHost& host, const std::string& version,
                                    const FetchLimits& limits = {});
UpdateAnswer fetchLatestRelease(const std::string& version);

// Opens the release page in the desktop's browser (xdg-open); false when it
// could not be started.
bool openReleasePage();

} // namespace varnel::host::live
