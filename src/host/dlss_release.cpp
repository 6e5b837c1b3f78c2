#include "host/dlss_release.hpp"

#include "core/files.hpp"
#include "core/sha256.hpp"
#include "core/text.hpp"
#include "host/live/release_host.hpp"

#include <system_error>

namespace varnel::host::dlss {

namespace fs = std::filesystem;

const Release& pinnedRelease() {
    // The digests of NVIDIA's published files are not known here; a file is
    // never taken as installed until they are filled in.
    static const Release release{
        "Streamline 2.14.16 (DLSS 310)",
        "https://" + live::releaseHost().webHost +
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

bool sizesMatch(const fs::path& folder, const Release& release) {
    for (const ReleaseFile& file : release.files) {
        std::error_code ec;
        const auto size = fs::file_size(folder / file.fileName, ec);
        if (ec || size != file.unpackedSize) return false;
    }
    return true;
}

bool installedFilesMatch(const fs::path& folder, const Release& release) {
    if (release.files.empty() || !sizesMatch(folder, release)) return false;
    for (const ReleaseFile& file : release.files) {
        if (file.digest.size() != 64) return false;
        auto bytes = core::readFileBytes((folder / file.fileName).string());
        if (!bytes.ok || bytes.value.size() != file.unpackedSize) return false;
        core::Sha256 digest;
        digest.update(bytes.value.data(), bytes.value.size());
        if (core::sha256Hex(digest.final()) != file.digest) return false;
    }
    return true;
}

bool hasNvidiaAdapter() { return false; }

Fetch httpsFetch(const Release&) {
    return [](std::uint64_t, std::uint64_t, std::vector<std::uint8_t>&, std::string& error) {
        error = "the DLSS download is not built yet";
        return false;
    };
}

bool RealFileOps::moveIntoPlace(const fs::path& from, const fs::path& to, std::string& error) const {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec)
        error = "cannot move " + core::pathText(from) + " to " + core::pathText(to) + ": " + core::systemErrorText(ec);
    return !ec;
}

const RealFileOps& realFileOps() {
    static const RealFileOps ops;
    return ops;
}

Result offerAndInstall(const fs::path& folder, const Release& release, const Fetch&, const Confirm& confirm,
                       bool nvidiaAdapter, const ProgressCallback&, const FileOps&) {
    // Files are taken as installed only on their digests, never on their sizes.
    if (installedFilesMatch(folder, release)) return {true, {}};
    if (!nvidiaAdapter) return {false, "DLAA needs an NVIDIA graphics card, and none was found: the own TAA is used"};
    if (!confirm || !confirm("Varnel: NVIDIA's DLSS files",
                             "DLAA needs NVIDIA's DLSS files, which Varnel does not carry. Download them now?"))
        return {false, "DLAA was chosen and its files were not downloaded (answered no): the own TAA is used"};
    return {false, "DLAA was chosen and its files were not downloaded (the DLSS download is not built yet): the own "
                   "TAA is used"};
}

} // namespace varnel::host::dlss
