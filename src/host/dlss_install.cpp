#include "host/dlss_install.hpp"

#include "core/files.hpp"
#include "core/text.hpp"
#include "host/release_host.hpp"

#include <fstream>
#include <system_error>

namespace varnel::host::dlss {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMegabyte = 1048576;

struct Moves {
    std::vector<const ReleaseFile*> asideFiles; // older files now in ".old"
    std::vector<const ReleaseFile*> inFiles;    // new files now in the folder
};

void removeAll(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// Puts the folder back as it was. Answers the older files that could not be
// moved back; while there are any, ".old" stays with them.
std::vector<std::string> rollBack(const fs::path& folder, const fs::path& old, const Moves& moves,
                                  const FileOps& files) {
    for (const ReleaseFile* file : moves.inFiles) {
        std::error_code ec;
        fs::remove(folder / file->fileName, ec);
    }
    std::vector<std::string> stranded;
    for (const ReleaseFile* file : moves.asideFiles) {
        std::string error;
        if (!files.moveFile(old / file->fileName, folder / file->fileName, kMoveReplaceExisting, error))
            stranded.push_back(file->fileName);
    }
    if (stranded.empty()) removeAll(old);
    return stranded;
}

Result failInstall(const fs::path& staging, std::string text) {
    removeAll(staging);
    return Result{kFailed, std::move(text)};
}

// The roll-back's failures after the move's own.
std::string withStranded(std::string text, const std::vector<std::string>& stranded, const fs::path& old) {
    for (const std::string& name : stranded)
        text += "; the older " + name + " could not be put back and stays in " + asciiText(old);
    return text;
}

} // namespace

Result install(const fs::path& folder, const Release& release, const FetchFunction& fetch,
               const ProgressFunction& progress, const FileOps& files) {
    // A table without a digest for a file could never pass the check after
    // the download: nothing is asked for then.
    for (const ReleaseFile& file : release.files)
        if (!isDigestText(file.digest))
            return Result{kFailed, file.fileName + ": the release table has no SHA-256 for it"};

    Progress state;
    for (const ReleaseFile& file : release.files) state.totalBytes += file.span;
    if (progress && !progress(state)) return Result{kCancelled, "cancelled"};

    std::vector<std::vector<std::uint8_t>> unpacked;
    unpacked.reserve(release.files.size());
    for (const ReleaseFile& file : release.files) {
        bool cancelled = false;
        const OnBytes onBytes = [&](std::uint64_t bytes) {
            state.doneBytes += bytes;
            if (progress && !progress(state)) cancelled = true;
            return !cancelled;
        };
        std::vector<std::uint8_t> span;
        std::string error;
        if (!fetch || !fetch(file.entryOffset, file.span, span, error, onBytes)) {
            if (cancelled) return Result{kCancelled, "cancelled"};
            return Result{kFailed, file.fileName + ": " + (fetch ? error : std::string("no download"))};
        }
        std::vector<std::uint8_t> bytes = checkZipEntry(span, file, error);
        if (bytes.empty()) return Result{kFailed, error};
        unpacked.push_back(std::move(bytes));
    }

    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path staging = folder / ".download";
    removeAll(staging);
    if (!fs::create_directory(staging, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
    if (ec) return failInstall(staging, "could not create " + asciiText(staging) + ": " + core::systemErrorText(ec));

    for (std::size_t i = 0; i < release.files.size(); ++i) {
        const fs::path staged = staging / release.files[i].fileName;
        {
            std::ofstream out(staged, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(unpacked[i].data()),
                      static_cast<std::streamsize>(unpacked[i].size()));
            out.close();
            if (!out) return failInstall(staging, "could not write " + asciiText(staged));
        }
        if (auto flushed = core::flushFileToDisk(staged); !flushed.ok) return failInstall(staging, flushed.error);
        std::string error;
        if (release.checkSigners && !checkSigner(staged, error)) return failInstall(staging, error);
    }

    const fs::path old = folder / ".old";
    removeAll(old);
    fs::create_directory(old, ec);

    Moves moves;
    for (const ReleaseFile& file : release.files) {
        const fs::path target = folder / file.fileName;
        std::string error;
        if (fs::exists(fs::symlink_status(target, ec))) {
            if (!files.moveFile(target, old / file.fileName, kMoveReplaceExisting, error)) {
                const auto stranded = rollBack(folder, old, moves, files);
                return failInstall(
                    staging,
                    withStranded("could not move the old " + file.fileName + " aside (" + error + ")", stranded, old));
            }
            moves.asideFiles.push_back(&file);
        }
        if (!files.moveFile(staging / file.fileName, target, 0, error)) {
            const auto stranded = rollBack(folder, old, moves, files);
            return failInstall(staging, withStranded("could not move " + file.fileName + " into " + asciiText(folder) +
                                                         " (" + error + ")",
                                                     stranded, old));
        }
        moves.inFiles.push_back(&file);
    }
    removeAll(old);
    removeAll(staging);
    return Result{kInstalled, "installed " + release.name};
}

OfferResult offerAndInstall(const fs::path& folder, const Release& release, const FetchFunction& fetch,
                            const AskFunction& ask, bool hasNvidia, const ProgressFunction& progress,
                            const FileOps& files) {
    // Files are taken as installed only on their digests, never on their sizes.
    if (installedFilesMatch(folder, release)) return OfferResult{true, {}};
    if (!hasNvidia)
        return OfferResult{false, "DLAA needs an NVIDIA graphics card, and none was found: the own TAA is used"};

    std::uint64_t bytes = 0;
    for (const ReleaseFile& file : release.files) bytes += file.span;
    const std::uint64_t megabytes = (bytes + kMegabyte - 1) / kMegabyte;
    const ReleaseHost& host = releaseHost();
    const std::string text =
        "DLAA, the anti-aliasing you chose, needs NVIDIA's DLSS files, and they are not in " + asciiText(folder) +
        ".\n\nDownload them now? About " + std::to_string(megabytes) + " MB from NVIDIA's " + release.name +
        " release on " + host.serviceName +
        ", each file checked against its fixed SHA-256 and NVIDIA's signature before it is kept. They are NVIDIA's "
        "and under NVIDIA's licence (https://" +
        host.webHost +
        "/NVIDIA/DLSS/blob/main/LICENSE.txt).\n\nChoosing No keeps the game's own anti-aliasing (TAA) "
        "instead.";
    if (!ask || !ask("Varnel: DLSS files for DLAA", text))
        return OfferResult{false,
                           "DLAA was chosen and its files were not downloaded (answered no): the own TAA is used"};

    const Result result = install(folder, release, fetch, progress, files);
    if (result.status == kInstalled)
        return OfferResult{true, "DLSS files: " + result.message + " into " + asciiText(folder)};
    if (result.status == kCancelled)
        return OfferResult{false, "DLSS files not installed (cancelled): the own TAA is used"};
    return OfferResult{false, "DLSS files not installed (" + result.message + "): the own TAA is used"};
}

} // namespace varnel::host::dlss
