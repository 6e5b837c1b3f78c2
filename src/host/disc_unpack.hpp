#pragma once
// The first start's unpack: every file of the checked disc is copied into the
// folder "disc" in the player's files, through a staging folder held by a
// lock file, each file read back and checked by SHA-256, the manifest last.

#include "assets/disc/file_system.hpp"
#include "core/files.hpp"
#include "core/outcome.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnel::host {

struct DiscExtraction {
    enum Kind : std::uint8_t { Done = 0, Cancelled = 1, Failed = 2 };
    std::uint8_t kind = Done;
    std::string text;
};

struct ExtractProgress {
    std::uint64_t doneBytes = 0;
    std::uint64_t totalBytes = 0;
};

// Returns false to cancel; may be empty.
using ProgressCallback = std::function<bool(const ExtractProgress&)>;

struct DiscFile {
    std::string path; // relative to the disc's root, components joined with "/"
    std::uint64_t size = 0;
};

struct WrittenFile {
    std::string sha256Hex;
    std::string error;
    bool cancelled = false;
};

enum class EarlierUnpack : std::uint8_t { nothing = 0, removed = 1, running = 2, inTheWay = 3, stuck = 4 };

inline constexpr const char* kUnpackLockName = "varnel-unpack.lock";

// The staging sibling of an unpack folder: its path text with ".part" appended.
std::filesystem::path stagingFolderOf(const std::filesystem::path& unpackFolder);

// `imageBytes` is the data the disc image holds (its sectors times 2,048; 0
// when unknown): a disc whose files add up to more is refused before anything
// is written, and so is one that needs more than the free space.
DiscExtraction unpackDisc(assets::FileSystem& disc, const std::filesystem::path& unpackFolder,
                          const ProgressCallback& progress, std::uint64_t imageBytes = 0);

// Every file below the folder, depth first, in listing order. Names that
// cannot be written safely (separators, ':', '.', '..', control bytes), names
// given twice in a folder, and names at the root that the manifest cannot
// carry (leading spaces, the lock file's and the manifest's) are refused. The
// listing stops once the files and their manifest lines add up to more than
// `mostBytes` (0: no limit).
core::Outcome<std::vector<DiscFile>> listDiscFiles(assets::FileSystem& disc, const std::string& folder,
                                                   std::uint64_t mostBytes = 0);

// A test seam: called at named points of the unpack ("staging made", "file
// written", "manifest written", "moved aside"). The program sets none.
using UnpackSeam = std::function<void(std::string_view point)>;
void setUnpackSeam(UnpackSeam seam);

// Removes a dead unpack's staging folder; tells a live one from other things.
EarlierUnpack clearEarlierUnpack(const std::filesystem::path& unpackFolder);

WrittenFile writeAndVerify(assets::FileSystem& disc, const DiscFile& file, const std::filesystem::path& destination,
                           ExtractProgress& state, const ProgressCallback& progress);

// The two halves of writeAndVerify, which the unpack runs side by side for
// consecutive files. writeFromDisc writes the file from the disc (its
// SHA-256 of the bytes read in sha256Hex); checkWrittenFile flushes it,
// reads it back and compares, returning the failure text or empty text. A
// set stop flag ends the read-back early with a failure.
WrittenFile writeFromDisc(assets::FileSystem& disc, const DiscFile& file, const std::filesystem::path& destination,
                          ExtractProgress& state, const ProgressCallback& progress);
std::string checkWrittenFile(const std::filesystem::path& destination, std::uint64_t size, const std::string& expected,
                             const std::atomic<bool>* stop = nullptr);

// Moves the staging folder into place; returns an error text, empty on success.
std::string swapIntoPlace(const std::filesystem::path& staging, const std::filesystem::path& unpackFolder,
                          std::string& note);

DiscExtraction abandonUnpack(std::optional<core::LockFile>& lock, const std::filesystem::path& staging,
                             std::uint8_t kind, std::string text);

} // namespace varnel::host
