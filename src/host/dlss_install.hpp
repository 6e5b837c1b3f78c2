#pragma once
// Installing NVIDIA's DLSS files: the offer to the user and the installation
// itself. Every file is downloaded and checked in memory first, staged in
// the folder's ".download", then moved in with any older file set aside in
// ".old" and put back when a move fails.

#include "host/dlss_download.hpp"
#include "host/dlss_release.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace varnel::host::dlss {

struct Progress {
    std::uint64_t doneBytes = 0;
    std::uint64_t totalBytes = 0;
};
// Told the progress; false cancels.
using ProgressFunction = std::function<bool(const Progress&)>;
// Asks a Yes/No question (title, text); true for Yes.
using AskFunction = std::function<bool(const std::string& title, const std::string& text)>;

enum : std::uint8_t { kInstalled = 0, kCancelled = 1, kFailed = 2 };

struct Result {
    std::uint8_t status = kFailed; // kInstalled, kCancelled or kFailed
    std::string message;
};

struct OfferResult {
    bool ready = false; // the folder holds the release's files
    std::string note;
};

// The move flags of moveFile, with the system's values.
constexpr std::uint8_t kMoveReplaceExisting = 0x1;
constexpr std::uint8_t kMoveWriteThrough = 0x8;

class FileOps {
public:
    virtual ~FileOps() = default;
    // Moves a file; without kMoveReplaceExisting an existing target is
    // refused. The error is the system's error code in decimal.
    virtual bool moveFile(const std::filesystem::path& from, const std::filesystem::path& to, std::uint8_t flags,
                          std::string& error) const = 0;
};
// The file system's own moves, each made durable before it answers.
FileOps& realFileOps();

Result install(const std::filesystem::path& folder, const Release& release, const FetchFunction& fetch,
               const ProgressFunction& progress, const FileOps& files);

OfferResult offerAndInstall(const std::filesystem::path& folder, const Release& release, const FetchFunction& fetch,
                            const AskFunction& ask, bool hasNvidia, const ProgressFunction& progress,
                            const FileOps& files);

} // namespace varnel::host::dlss
