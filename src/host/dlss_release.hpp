#pragma once
// NVIDIA's DLSS files: the pinned release and the checks of a DLSS folder.
// Only what the start-up's folder choice needs is here; the download and
// installation come with the renderer's upscalers.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace varnel::host::dlss {

struct ReleaseFile {
    std::string fileName;
    std::string entryPath;
    std::uint64_t entryOffset = 0;
    std::uint64_t span = 0;
    std::uint64_t storedSize = 0;
    std::uint64_t unpackedSize = 0;
    std::string digest; // SHA-256 of the file as published; empty while not known
};

struct Release {
    std::string name;
    std::string archiveUrl;
    std::uint64_t archiveSize = 0;
    std::vector<ReleaseFile> files;
    bool checkSigners = true;
};

struct Progress {
    std::uint64_t doneBytes = 0;
    std::uint64_t totalBytes = 0;
};

struct Result {
    bool installed = false;
    std::string message;
};

using Fetch =
    std::function<bool(std::uint64_t offset, std::uint64_t count, std::vector<std::uint8_t>& out, std::string& error)>;
using Confirm = std::function<bool(const std::string& title, const std::string& text)>;
using ProgressCallback = std::function<bool(const Progress&)>;

// Moves a checked file into the DLSS folder.
class FileOps {
public:
    virtual ~FileOps() = default;
    virtual bool moveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to,
                               std::string& error) const = 0;
};
class RealFileOps : public FileOps {
public:
    bool moveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::string& error) const override;
};
const RealFileOps& realFileOps();

const Release& pinnedRelease();
// Every file present with its unpacked size (no contents read).
bool sizesMatch(const std::filesystem::path& folder, const Release& release);
// Every file present with its unpacked size and its pinned SHA-256.
bool installedFilesMatch(const std::filesystem::path& folder, const Release& release);
// No graphics adapter of that vendor is reachable on this system.
bool hasNvidiaAdapter();
Fetch httpsFetch(const Release& release);

Result offerAndInstall(const std::filesystem::path& folder, const Release& release, const Fetch& fetch,
                       const Confirm& confirm, bool nvidiaAdapter, const ProgressCallback& progress,
                       const FileOps& files);

} // namespace varnel::host::dlss
