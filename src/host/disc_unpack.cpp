#include "host/disc_unpack.hpp"

#include "assets/game/game_files.hpp"
#include "core/job_thread.hpp"
#include "core/sha256.hpp"
#include "host/disc_manifest.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace varnel::host {

namespace fs = std::filesystem;
using core::Done;
using core::Outcome;
using core::pathText;

namespace {

constexpr std::size_t kChunk = 1u << 20;

// A name the unpack may write as one component of a host path: no
// separators, no ':', not "." or "..", and no control bytes (a NUL would cut
// the host path short, a line feed would break the manifest).
bool writableName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || b < 0x20 || b == 0x7F) return false;
    }
    return true;
}

// Closes the descriptor when it goes out of scope.
struct FdGuard {
    int fd = -1;
    ~FdGuard() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        const int closed = ::close(fd);
        fd = -1;
        return closed;
    }
};

std::string failureText(const EarlierUnpack state, const fs::path& staging) {
    switch (state) {
        case EarlierUnpack::running:
            return "another start of Varnel is unpacking the disc into " + pathText(staging) + " now";
        case EarlierUnpack::inTheWay:
            return pathText(staging) +
                   " is in the way and is not an unpack of Varnel's: move or delete it, then start again";
        case EarlierUnpack::stuck:
            return "an earlier unfinished unpack, " + pathText(staging) + ", cannot be removed";
        default:
            return {};
    }
}

// Checks written files on a thread of its own (flush, read-back, SHA-256)
// while the unpack writes the next file: one file at a time, each check
// taken before the next one starts.
class FileChecker {
public:
    ~FileChecker() { stop(); }

    void start(const fs::path& destination, std::uint64_t size, const std::string& expected) {
        stop_ = false;
        error_.clear();
        // An exception of the check reaches the unpack at take().
        std::function<void()> job = [this, destination, size, expected] {
            error_ = checkWrittenFile(destination, size, expected, &stop_);
        };
        try {
            thread_.post(job);
        } catch (const std::system_error&) {
            job(); // no thread to be had: the check runs here
        }
    }

    // Waits for the check in hand; its failure text, empty when it passed or
    // when there was none.
    std::string take() {
        thread_.waitIdle();
        return std::exchange(error_, std::string());
    }

    // Ends the check in hand at its next chunk and waits for it (when the
    // unpack is left by an exception).
    void stop() noexcept {
        stop_ = true;
        try {
            thread_.waitIdle();
        } catch (...) {
            // the unpack is being left by an exception of its own already
        }
    }

private:
    core::JobThread thread_;
    std::atomic<bool> stop_{false};
    std::string error_;
};

} // namespace

fs::path stagingFolderOf(const fs::path& unpackFolder) {
    fs::path staging = unpackFolder;
    staging += ".part";
    return staging;
}

Outcome<std::vector<DiscFile>> listDiscFiles(assets::FileSystem& disc, const std::string& folder) {
    auto entries = disc.list(folder);
    if (!entries.ok) return Outcome<std::vector<DiscFile>>::passOn(entries);
    std::vector<DiscFile> files;
    for (const assets::DirEntry& entry : entries.value) {
        if (!writableName(entry.name))
            return Outcome<std::vector<DiscFile>>::failure("the disc names a file Varnel will not write: '" +
                                                           entry.name + "'");
        std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
        if (entry.isDirectory) {
            auto inner = listDiscFiles(disc, path);
            if (!inner.ok) return inner;
            files.insert(files.end(), std::make_move_iterator(inner.value.begin()),
                         std::make_move_iterator(inner.value.end()));
        } else {
            files.push_back(DiscFile{std::move(path), entry.size});
        }
    }
    return files;
}

EarlierUnpack clearEarlierUnpack(const fs::path& unpackFolder) {
    const fs::path staging = stagingFolderOf(unpackFolder);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(staging, ec);
    if (ec || status.type() == fs::file_type::not_found) return EarlierUnpack::nothing;
    if (status.type() != fs::file_type::directory) return EarlierUnpack::inTheWay;
    const fs::path lock = staging / kUnpackLockName;
    if (fs::symlink_status(lock, ec).type() != fs::file_type::regular) return EarlierUnpack::inTheWay;

    const core::DeleteResult deleted = core::deleteFileUnlessInUse(lock);
    if (deleted.state == core::DeleteResult::InUse) return EarlierUnpack::running;
    if (deleted.state == core::DeleteResult::Error) return EarlierUnpack::stuck;
    fs::remove_all(staging, ec);
    return ec ? EarlierUnpack::stuck : EarlierUnpack::removed;
}

WrittenFile writeAndVerify(assets::FileSystem& disc, const DiscFile& file, const fs::path& destination,
                           ExtractProgress& state, const ProgressCallback& progress) {
    WrittenFile result = writeFromDisc(disc, file, destination, state, progress);
    if (result.cancelled || !result.error.empty()) return result;
    result.error = checkWrittenFile(destination, file.size, result.sha256Hex);
    if (!result.error.empty()) result.sha256Hex.clear();
    return result;
}

WrittenFile writeFromDisc(assets::FileSystem& disc, const DiscFile& file, const fs::path& destination,
                          ExtractProgress& state, const ProgressCallback& progress) {
    WrittenFile result;
    FdGuard out{::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (out.fd < 0) {
        result.error = "cannot make " + pathText(destination);
        return result;
    }
    const std::string writeFailure = "cannot write " + pathText(destination) + " (is the disk full?)";
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, file.size)));
    core::Sha256 written;
    written.init();
    for (std::uint64_t offset = 0; offset < file.size; offset += kChunk) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, file.size - offset));
        const std::span<std::uint8_t> bytes(buffer.data(), chunk);
        auto read = assets::readGameFileAt(disc, file.path, offset, bytes);
        if (!read.ok) {
            result.error = std::move(read.error);
            return result;
        }
        written.update(bytes.data(), bytes.size());
        if (!core::writeAll(out.fd, bytes)) {
            result.error = writeFailure;
            return result;
        }
        state.doneBytes += chunk;
        if (progress && !progress(state)) {
            result.cancelled = true;
            return result;
        }
    }
    if (out.release() != 0) {
        result.error = writeFailure;
        return result;
    }
    result.sha256Hex = core::sha256Hex(written.final());
    return result;
}

std::string checkWrittenFile(const fs::path& destination, std::uint64_t size, const std::string& expected,
                             const std::atomic<bool>* stop) {
    if (auto flushed = core::flushFileToDisk(destination); !flushed.ok) return std::move(flushed.error);

    const std::string mismatch = pathText(destination) + " does not read back as it was written";
    FdGuard in{::open(destination.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return mismatch;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 4096, kChunk)));
    core::Sha256 readBack;
    readBack.init();
    std::uint64_t count = 0;
    for (;;) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return "the check was stopped";
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        readBack.update(buffer.data(), static_cast<std::size_t>(n));
        count += static_cast<std::uint64_t>(n);
    }
    if (count != size || core::sha256Hex(readBack.final()) != expected) return mismatch;
    return {};
}

std::string swapIntoPlace(const fs::path& staging, const fs::path& unpackFolder, std::string& note) {
    std::error_code ec;
    fs::path aside;
    bool earlierUnpack = false;
    const fs::file_status status = fs::symlink_status(unpackFolder, ec);
    if (!ec && status.type() != fs::file_type::not_found) {
        earlierUnpack = fs::is_regular_file(fs::symlink_status(unpackFolder / kManifestName, ec));
        const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
        const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
        aside = unpackFolder;
        aside += (earlierUnpack ? ".replaced-" : ".old-") + std::to_string(ticks);
        fs::rename(unpackFolder, aside, ec);
        if (ec) return "cannot move the old " + pathText(unpackFolder) + " aside: " + ec.message();
    }
    fs::rename(staging, unpackFolder, ec);
    if (ec) {
        std::string text = "cannot rename " + pathText(staging) + " to " + pathText(unpackFolder) + ": " + ec.message();
        if (!aside.empty()) {
            std::error_code ignored;
            fs::rename(aside, unpackFolder, ignored);
        }
        return text;
    }
    if (!aside.empty()) {
        if (earlierUnpack) {
            fs::remove_all(aside, ec);
            if (ec) note = " (the earlier unpack could not be removed: " + pathText(aside) + ")";
        } else {
            note = " (the folder that was there is kept as " + pathText(aside) + ")";
        }
    }
    return {};
}

DiscExtraction abandonUnpack(std::optional<core::LockFile>& lock, const fs::path& staging, std::uint8_t kind,
                             std::string text) {
    // The folder is removed while the lock is still held: a released lock
    // would let another start take the folder for a dead unpack's, remove it
    // with us and start its own in its place while our removal still runs.
    std::error_code ec;
    fs::remove_all(staging, ec);
    if (lock) lock->release();
    if (ec)
        text += " (" + pathText(staging) + " could not be removed: " + ec.message() +
                "; it has no manifest and is removed by the next unpack)";
    return {kind, std::move(text)};
}

DiscExtraction unpackDisc(assets::FileSystem& disc, const fs::path& unpackFolder, const ProgressCallback& progress) {
    auto listed = listDiscFiles(disc, "");
    if (!listed.ok) return {DiscExtraction::Failed, "the disc cannot be listed: " + listed.error};
    const std::vector<DiscFile>& files = listed.value;
    ExtractProgress state;
    for (const DiscFile& file : files) state.totalBytes += file.size;

    const fs::path staging = stagingFolderOf(unpackFolder);
    const EarlierUnpack earlier = clearEarlierUnpack(unpackFolder);
    if (earlier != EarlierUnpack::nothing && earlier != EarlierUnpack::removed)
        return {DiscExtraction::Failed, failureText(earlier, staging)};

    std::error_code ec;
    const bool madeStaging = fs::create_directories(staging, ec);
    if (ec) return {DiscExtraction::Failed, "cannot make " + pathText(staging) + ": " + ec.message()};

    std::optional<core::LockFile> lock(core::openLockFile(staging / kUnpackLockName));
    if (lock->state() != core::LockFile::Held) {
        if (lock->state() == core::LockFile::Busy)
            return {DiscExtraction::Failed, failureText(EarlierUnpack::running, staging)};
        // Remove the empty folder this start just made, so a later start is
        // not told that something is in the way.
        if (madeStaging) fs::remove(staging, ec);
        return {DiscExtraction::Failed, lock->error()};
    }

    std::string manifest = std::string(kManifestVersionLine) + "\n";
    // Each file is written, then checked (flushed, read back and compared)
    // while the next one is written. A file's check is taken before anything
    // of the next file counts, so the first file that fails is the one
    // reported, as if each had been checked before the next began.
    FileChecker checker;
    const DiscFile* checking = nullptr;
    std::string checkingSha;
    const auto takeCheck = [&] {
        if (checking == nullptr) return std::string();
        std::string error = checker.take();
        if (error.empty()) manifest += checkingSha + " " + std::to_string(checking->size) + " " + checking->path + "\n";
        checking = nullptr;
        return error;
    };
    for (const DiscFile& file : files) {
        const fs::path destination = staging / fs::path(file.path);
        fs::create_directories(destination.parent_path(), ec);
        WrittenFile written = writeFromDisc(disc, file, destination, state, progress);
        if (std::string error = takeCheck(); !error.empty())
            return abandonUnpack(lock, staging, DiscExtraction::Failed, std::move(error));
        if (written.cancelled)
            return abandonUnpack(lock, staging, DiscExtraction::Cancelled, "cancelled: nothing was kept");
        if (!written.error.empty())
            return abandonUnpack(lock, staging, DiscExtraction::Failed, std::move(written.error));
        checking = &file;
        checkingSha = written.sha256Hex;
        checker.start(destination, file.size, written.sha256Hex);
    }
    if (std::string error = takeCheck(); !error.empty())
        return abandonUnpack(lock, staging, DiscExtraction::Failed, std::move(error));
    const auto manifestBytes = std::span(reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size());
    if (auto saved = core::writeFileAtomically(staging / kManifestName, manifestBytes); !saved.ok)
        return abandonUnpack(lock, staging, DiscExtraction::Failed, std::move(saved.error));

    // The lock stays held through the swap: on this system a lock file can be
    // deleted while open, so a released lock would let another start take the
    // staging folder for a dead unpack's and remove it under us.
    std::string note;
    if (std::string error = swapIntoPlace(staging, unpackFolder, note); !error.empty())
        return abandonUnpack(lock, staging, DiscExtraction::Failed, std::move(error));
    fs::remove(unpackFolder / kUnpackLockName, ec);
    lock->release();
    return {DiscExtraction::Done, std::to_string(files.size()) + " files, " + std::to_string(state.totalBytes) +
                                      " bytes, into " + pathText(unpackFolder) + note};
}

} // namespace varnel::host
