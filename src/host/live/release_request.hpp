#pragma once
// The one request the release check makes, and the release page.

#include "host/live/update_check.hpp"
#include "host/release_host.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace varnel::host::live {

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
