#pragma once
// Whole-file readers, atomic writes, lock files and path text.
//
// Every write goes to a temporary sibling, is flushed, and is moved over the
// target, so a crash or a second copy of the program never leaves a
// half-written file under the target's name.

#include "core/outcome.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::core {

// ---- path text -------------------------------------------------------------

// The path as UTF-8 text, as every message quotes it.
std::string pathText(const std::filesystem::path& path);
// The path named by the text, byte for byte (text that is not UTF-8 included);
// never fails.
std::filesystem::path pathFromUtf8(std::string_view text);
// The path in the process's narrow encoding, or nothing when it does not
// convert there and back to the same path.
std::optional<std::string> narrowPathText(const std::filesystem::path& path);
// A copy with only the ASCII capitals lowered.
std::string lowerAscii(std::string_view text);

// ---- reading ---------------------------------------------------------------

// How much a reader takes of a file: a file of more bytes is refused, the
// refusal naming the kind of file ("a career file").
struct ReadLimit {
    std::uint64_t mostBytes = UINT64_MAX;
    const char* fileKind = "a file";
};

// The whole of a regular file. Anything else under the name (a FIFO, a
// device, a folder, a link to one) is refused without waiting, by what it
// is; so is a file past the limit, or one that grows past it while read.
// The messages quote the path as shownText shows it.
Outcome<std::vector<std::uint8_t>> readFileBytes(const std::string& path, const ReadLimit& limit = {});
Outcome<std::string> readTextFile(const std::filesystem::path& path, const ReadLimit& limit = {});

// ---- writing ---------------------------------------------------------------

// Writes every byte to the descriptor, going on after interruptions and
// short writes; false on the first error.
bool writeAll(int fd, std::span<const std::uint8_t> bytes);

// Points of an atomic write at which an optional callback may stop it (tests).
enum class WriteStage : std::uint8_t { PartlyWritten = 0, Flushed = 1, Renamed = 2 };
using StageCallback = std::function<bool(WriteStage)>;

// Target + ".tmp-" + a random 64-bit decimal number.
std::filesystem::path randomTempSibling(const std::filesystem::path& target);

Outcome<Done> writeFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                                  const StageCallback& stage = {});
// The byte-vector form used for the career, replays, recordings and sound output.
Outcome<Done> writeBytesAtomically(const std::string& target, const std::vector<std::uint8_t>& bytes);
// Tests only: a stage callback that every writeBytesAtomically of this
// process then passes on (a test kills its child process at a stage). Set it
// before any thread that writes starts.
void setWriteStageSeam(StageCallback seam);
// Makes the file only if nothing of that name exists: true when this call made it.
Outcome<bool> createFileIfAbsent(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
Outcome<Done> flushFileToDisk(const std::filesystem::path& path);
// Checks, before a run starts, that its output path can be written.
Outcome<Done> probeWritable(const std::string& path);
bool canWriteFolder(const std::filesystem::path& folder);

// The steps the writes are made of.
Outcome<Done> makeParentFolder(const std::filesystem::path& path);
Outcome<Done> writeTempFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, bool flushToDisk,
                            const StageCallback& stage = {});
Outcome<Done> replaceWithRetries(const std::filesystem::path& temporary, const std::filesystem::path& target);
Outcome<Done> writeFlushReplace(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                                const std::filesystem::path& temporary, const StageCallback& stage = {});
Outcome<Done> dropTempOnFailure(Outcome<Done> result, const std::filesystem::path& temporary);
// verb + " " + path + ": " + the system's text for the error number.
std::string fileErrorText(std::string_view verb, const std::filesystem::path& path, int errorNumber);

// ---- lock files ------------------------------------------------------------

// An open lock file held with an advisory exclusive lock. The file stays on
// the disk when the lock is released.
class LockFile {
public:
    enum State : std::uint8_t { Held = 0, Busy = 1, Error = 2 };

    LockFile() = default;
    LockFile(int fd, State state, std::string error);
    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile();

    State state() const { return state_; }
    const std::string& error() const { return error_; }
    int descriptor() const { return fd_; }
    // Releases the lock and closes the file now.
    void release();

private:
    int fd_ = -1;
    State state_ = Error;
    std::string error_;
};

LockFile openLockFile(const std::filesystem::path& path);

struct DeleteResult {
    enum State : std::uint8_t { Deleted = 0, InUse = 1, Error = 2 };
    State state = Deleted;
    std::string error;
};
// Removes the file unless another process holds its lock.
DeleteResult deleteFileUnlessInUse(const std::filesystem::path& path);

} // namespace varnel::core
