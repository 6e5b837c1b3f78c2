#include "host/disc_unpack.hpp"

#include "assets/game/game_files.hpp"
#include "core/job_thread.hpp"
#include "core/sha256.hpp"
#include "core/text.hpp"
#include "host/disc_manifest.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <set>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/statvfs.h>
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

// A name at the disc's root that the manifest could not carry back: leading
// spaces are lost when a manifest line is read, and the unpack's own lock and
// manifest would be overwritten.
bool rootNameTheManifestCannotCarry(const std::string& name) {
    return name.front() == ' ' || name == kUnpackLockName || name == kManifestName;
}

// What the listing may hold before it stops: every byte the unpack would
// write, the files and their manifest lines. An image holds at least that
// much data unless its files share their bytes.
struct ListBudget {
    std::uint64_t mostBytes = 0; // 0: no limit
    std::uint64_t bytes = 0;
};

UnpackSeam& unpackSeam() {
    static UnpackSeam seam;
    return seam;
}

void passSeam(std::string_view point) {
    if (unpackSeam()) unpackSeam()(point);
}

// A file the unpack writes, in a message: its name is the disc's, so bytes
// that are not UTF-8 are written out as well as control bytes.
std::string destinationText(const fs::path& destination) {
    return core::shownText(pathText(destination), std::string::npos);
}

std::string tooMuchText(std::uint64_t mostBytes) {
    return "the disc's files add up to more than the " + std::to_string(mostBytes) +
           " bytes of data the image holds (its files share their bytes: the image is damaged or made to "
           "mislead)";
}

Outcome<Done> collectDiscFiles(assets::FileSystem& disc, const std::string& folder, std::vector<DiscFile>& files,
                               ListBudget& budget) {
    auto entries = disc.list(folder);
    if (!entries.ok) return Outcome<Done>::passOn(entries);
    std::set<std::string> seen;
    for (const assets::DirEntry& entry : entries.value) {
        if (!writableName(entry.name) || (folder.empty() && rootNameTheManifestCannotCarry(entry.name)) ||
            !seen.insert(entry.name).second)
            return Outcome<Done>::failure("the disc names a file Varnel will not write: '" +
                                          core::shownText(entry.name) + "'");
        std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
        if (entry.isDirectory) {
            if (auto inner = collectDiscFiles(disc, path, files, budget); !inner.ok) return inner;
        } else {
            // The file, and its manifest line: digest, size, path and separators.
            budget.bytes += entry.size + 64 + 22 + path.size() + 3;
            if (budget.mostBytes != 0 && budget.bytes > budget.mostBytes)
                return Outcome<Done>::failure(tooMuchText(budget.mostBytes));
            files.push_back(DiscFile{std::move(path), entry.size});
        }
    }
    return Done{};
}

// Refuses, before anything is written, a disc that needs more room than the
// file system of the unpack folder has free.
std::string roomText(const fs::path& unpackFolder, std::uint64_t neededBytes) {
    fs::path parent = unpackFolder.parent_path();
    if (parent.empty()) parent = ".";
    struct statvfs space {};
    if (::statvfs(parent.c_str(), &space) != 0) return {};
    const std::uint64_t freeBytes = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
    if (neededBytes <= freeBytes) return {};
    return "the disc's files need " + std::to_string(neededBytes) + " bytes and " + pathText(parent) + " has " +
           std::to_string(freeBytes) + " bytes free (is the disk full?)";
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

void setUnpackSeam(UnpackSeam seam) { unpackSeam() = std::move(seam); }

Outcome<std::vector<DiscFile>> listDiscFiles(assets::FileSystem& disc, const std::string& folder,
                                             std::uint64_t mostBytes) {
    std::vector<DiscFile> files;
    ListBudget budget{mostBytes, 0};
    if (auto collected = collectDiscFiles(disc, folder, files, budget); !collected.ok)
        return Outcome<std::vector<DiscFile>>::passOn(collected);
    return files;
}

EarlierUnpack clearEarlierUnpack(const fs::path& unpackFolder) {
    const fs::path staging = stagingFolderOf(unpackFolder);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(staging, ec);
    if (ec || status.type() == fs::file_type::not_found) return EarlierUnpack::nothing;
    if (status.type() != fs::file_type::directory) return EarlierUnpack::inTheWay;
    const fs::path lock = staging / kUnpackLockName;
    if (fs::symlink_status(lock, ec).type() != fs::file_type::regular) {
        // A start killed between making the folder and its lock leaves it
        // empty: nothing to lose. Removing an empty folder fails once another
        // start has put its lock in, which is then judged below.
        if (!fs::is_empty(staging, ec) || ec) return EarlierUnpack::inTheWay;
        if (::rmdir(staging.c_str()) == 0) return EarlierUnpack::removed;
        if (fs::symlink_status(lock, ec).type() != fs::file_type::regular) return EarlierUnpack::inTheWay;
    }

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
        result.error = "cannot make " + destinationText(destination) + ": " + core::systemErrorText(errno);
        return result;
    }
    // A lack of space keeps the plain question; another error is named.
    const auto writeFailure = [&destination](int error) {
        if (error == 0 || error == ENOSPC || error == EDQUOT || error == EFBIG)
            return "cannot write " + destinationText(destination) + " (is the disk full?)";
        return "cannot write " + destinationText(destination) + ": " + core::systemErrorText(error);
    };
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
            result.error = writeFailure(errno);
            return result;
        }
        state.doneBytes += chunk;
        if (progress && !progress(state)) {
            result.cancelled = true;
            return result;
        }
    }
    if (out.release() != 0) {
        result.error = writeFailure(errno);
        return result;
    }
    result.sha256Hex = core::sha256Hex(written.final());
    return result;
}

std::string checkWrittenFile(const fs::path& destination, std::uint64_t size, const std::string& expected,
                             const std::atomic<bool>* stop) {
    if (auto flushed = core::flushFileToDisk(destination); !flushed.ok)
        return core::shownText(flushed.error, std::string::npos);

    const std::string mismatch = destinationText(destination) + " does not read back as it was written";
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
        // Only a folder that holds nothing but an unpack's files is replaced;
        // one that also holds the player's own (a note, the disc image being
        // read now) is kept aside whole.
        earlierUnpack = holdsOnlyUnpackedFiles(unpackFolder);
        const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
        const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
        aside = unpackFolder;
        aside += (earlierUnpack ? ".replaced-" : ".old-") + std::to_string(ticks);
        fs::rename(unpackFolder, aside, ec);
        if (ec) return "cannot move the old " + pathText(unpackFolder) + " aside: " + core::systemErrorText(ec);
        passSeam("moved aside");
    }
    fs::rename(staging, unpackFolder, ec);
    if (ec) {
        std::string text =
            "cannot rename " + pathText(staging) + " to " + pathText(unpackFolder) + ": " + core::systemErrorText(ec);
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
        text += " (" + pathText(staging) + " could not be removed: " + core::systemErrorText(ec) +
                "; it has no manifest and is removed by the next unpack)";
    return {kind, std::move(text)};
}

DiscExtraction unpackDisc(assets::FileSystem& disc, const fs::path& unpackFolder, const ProgressCallback& progress,
                          std::uint64_t imageBytes) {
    auto listed = listDiscFiles(disc, "", imageBytes);
    if (!listed.ok) return {DiscExtraction::Failed, "the disc cannot be listed: " + listed.error};
    const std::vector<DiscFile>& files = listed.value;
    ExtractProgress state;
    std::uint64_t neededBytes = std::string_view(kManifestVersionLine).size() + 1;
    for (const DiscFile& file : files) {
        state.totalBytes += file.size;
        neededBytes += file.size + 64 + 22 + file.path.size() + 3;
    }
    if (std::string room = roomText(unpackFolder, neededBytes); !room.empty())
        return {DiscExtraction::Failed, std::move(room) + ": nothing was written"};

    const fs::path staging = stagingFolderOf(unpackFolder);
    const EarlierUnpack earlier = clearEarlierUnpack(unpackFolder);
    if (earlier != EarlierUnpack::nothing && earlier != EarlierUnpack::removed)
        return {DiscExtraction::Failed, failureText(earlier, staging)};

    std::error_code ec;
    std::optional<core::LockFile> lock;
    // Another start may take the empty folder for a dead one's and remove it
    // before the lock is in: then the folder is made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const bool madeStaging = fs::create_directories(staging, ec);
        if (ec) return {DiscExtraction::Failed, "cannot make " + pathText(staging) + ": " + core::systemErrorText(ec)};
        passSeam("staging made");
        lock.emplace(core::openLockFile(staging / kUnpackLockName));
        if (lock->state() == core::LockFile::Held) break;
        if (lock->state() == core::LockFile::Busy)
            return {DiscExtraction::Failed, failureText(EarlierUnpack::running, staging)};
        if (!fs::exists(staging, ec) && attempt < 2) continue;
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
        passSeam("file written");
    }
    if (std::string error = takeCheck(); !error.empty())
        return abandonUnpack(lock, staging, DiscExtraction::Failed, std::move(error));
    const auto manifestBytes = std::span(reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size());
    if (auto saved = core::writeFileAtomically(staging / kManifestName, manifestBytes); !saved.ok)
        return abandonUnpack(lock, staging, DiscExtraction::Failed, std::move(saved.error));
    passSeam("manifest written");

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
