#pragma once
// NVIDIA's DLSS files: the pinned release of the archive that holds them, and
// the checks that decide whether a file is the one that release published.
// The download is in dlss_download.hpp, the installation in dlss_install.hpp.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::rhi {
struct DeviceOptions;
}

namespace varnel::host::dlss {

// One file of the release and the span of the archive that holds it: the
// zip entry's 30-byte local header, its path and its deflated data.
struct ReleaseFile {
    std::string fileName;  // the name in the DLSS folder
    std::string entryPath; // "bin/x64/" + the file name
    std::uint64_t entryOffset = 0;
    std::uint64_t span = 0;
    std::uint64_t storedSize = 0;
    std::uint64_t unpackedSize = 0;
    std::string digest; // SHA-256 of the unpacked file, 64 lower-case hex digits
};

struct Release {
    std::string name;
    std::string archiveUrl;
    std::uint64_t archiveSize = 0;
    std::vector<ReleaseFile> files; // in the order of installation
    bool checkSigners = true;
};

// The release the program takes NVIDIA's files from. Its digests are empty
// until NVIDIA's files are hashed, so it never installs without them.
const Release& pinnedRelease();

// True when the text is exactly 64 lower-case hexadecimal digits.
bool isDigestText(std::string_view text);

// The unpacked file of one downloaded span, or an empty vector with the error
// (which begins with the file name) set.
std::vector<std::uint8_t> checkZipEntry(std::span<const std::uint8_t> span, const ReleaseFile& file,
                                        std::string& error);

// 64 lower-case hexadecimal digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

// Whether the file carries NVIDIA's code signature. Systems without a check
// of that signature answer false, so a release that asks for it never
// installs there.
bool checkSigner(const std::filesystem::path& file, std::string& error);
// Gives the device options `checkSigner` as the check of sl.interposer.dll
// before the device loads it (the render libraries have no check of their
// own, so a device without it never starts DLSS).
void addSignerCheck(rhi::DeviceOptions& options);

// Every file present with its unpacked size (no contents read).
bool sizesMatch(const std::filesystem::path& folder, const Release& release);
// Every file present with its unpacked size and its pinned SHA-256.
bool installedFilesMatch(const std::filesystem::path& folder, const Release& release);
// Whether a graphics adapter of NVIDIA's is in the system.
bool hasNvidiaAdapter();

// The text as messages quote it: each byte above 127 becomes "?". A path
// gives its bytes.
std::string asciiText(std::string_view text);
std::string asciiText(const std::string& text);
std::string asciiText(const char* text);
std::string asciiText(const std::filesystem::path& path);

} // namespace varnel::host::dlss
