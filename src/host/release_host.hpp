#pragma once
// Where the project's releases are published: the release check asks it for
// the latest release, and the DLSS installer's pinned download names it.

#include <array>
#include <cstdint>
#include <string>

namespace varnel::host {

// The program uses only releaseHost(); tests point the request at a server
// of their own.
struct ReleaseHost {
    std::string apiHost; // the release API's host name
    std::string webHost; // the release pages' host name
    std::string owner;   // the project owner's account
    std::uint16_t port = 443;
    std::string trustedCertificates; // a PEM file of trusted roots; empty: the system's
    // The hosts the release pages' downloads are served from (after a redirect).
    std::array<std::string, 2> downloadHosts;
    std::string serviceName; // the service's name as messages give it
};
const ReleaseHost& releaseHost();
// "https://" + web host + "/" + owner + "/Varnel/releases/latest".
std::string releasePageAddress(const ReleaseHost& host);

} // namespace varnel::host
