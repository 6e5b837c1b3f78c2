// What the DLSS installer reads from the network: a downloaded span as a zip
// entry (header, name, raw deflate data) and a redirect's location as a URL.
#include "host/dlss_download.hpp"
#include "host/dlss_release.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varnel::host::dlss;
    const std::span<const std::uint8_t> bytes(data, size);

    // The entry the table expects is taken from the span's own header, so
    // that the inflate and the digest are reached, with sizes capped.
    ReleaseFile file;
    file.fileName = "sl.dlss.dll";
    file.entryPath = "bin/x64/sl.dlss.dll";
    file.span = size;
    file.digest = std::string(64, '0');
    if (size >= 30) {
        const auto read32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
                   static_cast<std::uint32_t>(data[at + 2]) << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
        };
        file.storedSize = read32(18);
        file.unpackedSize = read32(22) % (1u << 20);
        if (size >= 30 + 19) file.entryPath.assign(reinterpret_cast<const char*>(data) + 30, 19);
    }
    std::string error;
    const auto unpacked = checkZipEntry(bytes, file, error);
    if (!unpacked.empty() || error.rfind(file.fileName + ": ", 0) != 0) __builtin_trap();

    CrackedUrl url;
    if (crackUrl(std::string_view(reinterpret_cast<const char*>(data), size), url)) {
        if (url.host.empty() || url.path.empty() || url.path[0] != '/' || url.port == 0) __builtin_trap();
    }
    return 0;
}
