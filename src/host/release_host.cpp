/*
 * Supplies the one release host the program uses and builds the address of its latest release
 * page.
 */
#include "host/release_host.hpp"

namespace varnel::host {

const ReleaseHost& releaseHost() {
    // Built once, at the first call; values go in by position, so their order must follow the
    // struct's fields.
    static const ReleaseHost host{"api.github.com",
                                  "github.com",
                                  "varnel-project",
                                  443,
                                  {},
                                  {"objects.githubusercontent.com", "release-assets.githubusercontent.com"},
                                  "GitHub"};
    return host;
}

std::string releasePageAddress(const ReleaseHost& host) {
    return "https://" + host.webHost + "/" + host.owner + "/Varnel/releases/latest";
}

} // namespace varnel::host
