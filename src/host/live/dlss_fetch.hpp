#pragma once
// The DLSS download's transport: libcurl, as the release check's request.

#include "host/dlss_download.hpp"
#include "host/release_host.hpp"

#include <memory>

namespace varnel::host::dlss {

// HTTPS only, TLS 1.2 or later, the peer and its name verified (against the
// host's trusted certificates when it names a file), no redirects followed,
// 15 s to connect, given up after 30 s without a byte, reads of at most 64 KiB.
std::shared_ptr<Transport> curlTransport(const ReleaseHost& host);

// The release's fetch function to the given host's names.
FetchFunction httpsFetchFrom(const ReleaseHost& host, const Release& release);
// The same to the release host.
FetchFunction httpsFetch(const Release& release);

} // namespace varnel::host::dlss
