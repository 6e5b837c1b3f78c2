#include "host/dlss_release.hpp"

#include "core/files.hpp"
#include "core/sha256.hpp"
#include "host/release_host.hpp"
#include "rhi/types.hpp"

#include <limits>
#include <system_error>

#include <zlib.h>

namespace varnel::host::dlss {

namespace fs = std::filesystem;

void addSignerCheck(rhi::DeviceOptions& options) { options.dlssSignerCheck = &checkSigner; }

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint16_t kDeflate = 8;

std::uint32_t read16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8;
}

std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return read16(bytes, at) | read16(bytes, at + 2) << 16;
}

// Inflates raw deflate data in one call into exactly `out`; true when the
// stream ends within the input and fills `out` to the byte.
bool inflateExactly(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    if (in.size() > std::numeric_limits<uInt>::max() || out.size() > std::numeric_limits<uInt>::max()) return false;
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.total_out == out.size();
    inflateEnd(&stream);
    return whole;
}

} // namespace

const Release& pinnedRelease() {
    // The digests of NVIDIA's published files cannot be had here; until they
    // are filled in, every installation of this release stops before its
    // first download and no folder is taken as holding its files.
    static const Release release{
        "Streamline 2.14.16 (DLSS 310)",
        "https://" + releaseHost().webHost +
            "/NVIDIA-RTX/Streamline/releases/download/v2.14.16/streamline-sdk-v2.14.16.zip",
        276016170,
        {
            {"sl.interposer.dll", "bin/x64/sl.interposer.dll", 60146344, 284576, 284521, 652928, ""},
            {"sl.common.dll", "bin/x64/sl.common.dll", 58724729, 390662, 390611, 843904, ""},
            {"sl.dlss.dll", "bin/x64/sl.dlss.dll", 59951332, 195012, 194963, 422016, ""},
            {"nvngx_dlss.dll", "bin/x64/nvngx_dlss.dll", 2278945, 31123415, 31123363, 58956912, ""},
        },
        true,
    };
    return release;
}

bool isDigestText(std::string_view text) {
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::vector<std::uint8_t> checkZipEntry(std::span<const std::uint8_t> span, const ReleaseFile& file,
                                        std::string& error) {
    if (span.size() != file.span || span.size() < kLocalHeaderSize || read32(span, 0) != kLocalHeaderSignature) {
        error = file.fileName + ": not a zip entry";
        return {};
    }
    const std::size_t nameLength = read16(span, 26);
    const std::size_t extraLength = read16(span, 28);
    const std::size_t afterHeader = span.size() - kLocalHeaderSize;
    const bool nameMatches = nameLength <= afterHeader && nameLength == file.entryPath.size() &&
                             std::equal(file.entryPath.begin(), file.entryPath.end(),
                                        span.begin() + static_cast<std::ptrdiff_t>(kLocalHeaderSize));
    const bool layoutMatches = read16(span, 8) == kDeflate && file.storedSize <= span.size() &&
                               span.size() - file.storedSize == kLocalHeaderSize + nameLength + extraLength;
    if (!nameMatches || !layoutMatches) {
        error = file.fileName + ": the zip entry is not the pinned one";
        return {};
    }
    if (!isDigestText(file.digest)) {
        error = file.fileName + ": the release table has no SHA-256 for it";
        return {};
    }
    std::vector<std::uint8_t> out;
    try {
        out.resize(file.unpackedSize);
    } catch (const std::exception&) {
        error = file.fileName + ": the data does not inflate to the pinned size";
        return {};
    }
    if (!inflateExactly(span.subspan(kLocalHeaderSize + nameLength + extraLength), out)) {
        error = file.fileName + ": the data does not inflate to the pinned size";
        return {};
    }
    if (sha256Hex(out) != file.digest) {
        error = file.fileName + ": SHA-256 differs from the pinned one";
        return {};
    }
    return out;
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
    core::Sha256 digest;
    digest.update(bytes.data(), bytes.size());
    return core::sha256Hex(digest.final());
}

bool sizesMatch(const fs::path& folder, const Release& release) {
    for (const ReleaseFile& file : release.files) {
        std::error_code ec;
        const auto size = fs::file_size(folder / file.fileName, ec);
        if (ec || size != file.unpackedSize) return false;
    }
    return true;
}

bool installedFilesMatch(const fs::path& folder, const Release& release) {
    // An empty table names no files, so no folder holds them.
    if (release.files.empty() || !sizesMatch(folder, release)) return false;
    for (const ReleaseFile& file : release.files) {
        if (!isDigestText(file.digest)) return false;
        auto bytes = core::readFileBytes((folder / file.fileName).string());
        if (!bytes.ok || bytes.value.size() != file.unpackedSize) return false;
        if (sha256Hex(bytes.value) != file.digest) return false;
    }
    return true;
}

std::string asciiText(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) > 127) c = '?';
    return out;
}

std::string asciiText(const std::string& text) { return asciiText(std::string_view(text)); }

std::string asciiText(const char* text) { return asciiText(std::string_view(text)); }

std::string asciiText(const fs::path& path) { return asciiText(std::string_view(path.native())); }

} // namespace varnel::host::dlss
