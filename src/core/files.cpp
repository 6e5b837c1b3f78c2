#include "core/files.hpp"

#include "core/text.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::core {

namespace fs = std::filesystem;

namespace {

// Bytes 0x80 and above must form valid UTF-8 sequences (no overlongs, no
// surrogates, nothing above U+10FFFF).
bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= text.size()) return false;
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static constexpr std::uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

std::uint64_t randomNumber() {
    std::random_device device;
    const std::uint64_t high = device();
    const std::uint64_t low = device();
    return (high << 32) | (low & 0xFFFFFFFFu);
}

// Commits the folder entry of a rename or link to the disk (best effort).
void syncFolderOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string systemText(int errorNumber) { return systemErrorText(errorNumber); }

// Waits out a transient failure the same way for opens and moves: sleeps of
// 10, 20, 30, 40 and then 50 ms, at most 40 retries.
template <class Attempt> int withRetries(Attempt attempt) {
    int error = attempt();
    for (int delay = 10; error != 0 && delay < 410; delay += 10) {
        if (error != EINTR && error != EBUSY && error != ETXTBSY && error != EAGAIN) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(delay, 50)));
        error = attempt();
    }
    return error;
}

} // namespace

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC; // no byte taken: no room left
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// ---- path text -------------------------------------------------------------

std::string pathText(const fs::path& path) { return escapeControls(path.native()); }

fs::path pathFromUtf8(std::string_view text) {
    // Paths are bytes here: text that is not UTF-8 still names the file it
    // spells, so nothing is converted and nothing can fail.
    return fs::path(std::string(text));
}

std::optional<std::string> narrowPathText(const fs::path& path) {
    std::string text = path.string();
    if (!validUtf8(text)) return std::nullopt;
    return text;
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// ---- reading ---------------------------------------------------------------

namespace {

const char* fileKindText(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file that can be read";
}

template <class Container> Outcome<Container> notRegular(const std::string& quoted, mode_t mode) {
    return Outcome<Container>::failure(quoted + " is " + fileKindText(mode) + ", not a regular file");
}

// Only a regular file is read, opened without blocking (a FIFO under the name
// would wait for a writer) and never past the limit (a device or a file that
// grows would fill the memory).
template <class Container>
Outcome<Container> readWhole(const fs::path& path, const std::string& quoted, const ReadLimit& limit) {
    using Result = Outcome<Container>;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Result::failure("cannot open " + quoted);
    if (!S_ISREG(st.st_mode)) return notRegular<Container>(quoted, st.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Result::failure("cannot open " + quoted);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular<Container>(quoted, st.st_mode);
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > limit.mostBytes) {
        ::close(fd);
        return Result::failure(quoted + " has " + std::to_string(size) + " bytes, more than " + limit.fileKind +
                               " can have (" + std::to_string(limit.mostBytes) + ")");
    }
    Container bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return Result::failure("cannot read " + quoted);
        }
        if (n == 0) break;
        if (static_cast<std::uint64_t>(n) > limit.mostBytes - bytes.size()) {
            ::close(fd);
            return Result::failure(quoted + " grew while it was read");
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return Result(std::move(bytes));
}

} // namespace

Outcome<std::vector<std::uint8_t>> readFileBytes(const std::string& path, const ReadLimit& limit) {
    return readWhole<std::vector<std::uint8_t>>(fs::path(path), shownText(path, std::string::npos), limit);
}

Outcome<std::string> readTextFile(const fs::path& path, const ReadLimit& limit) {
    return readWhole<std::string>(path, shownText(path.native(), std::string::npos), limit);
}

// ---- writing ---------------------------------------------------------------

fs::path randomTempSibling(const fs::path& target) {
    fs::path temp = target;
    temp += ".tmp-" + std::to_string(randomNumber());
    return temp;
}

std::string fileErrorText(std::string_view verb, const fs::path& path, int errorNumber) {
    std::string text(verb);
    text += " " + pathText(path) + ": " + systemText(errorNumber);
    return text;
}

Outcome<Done> makeParentFolder(const fs::path& path) {
    const fs::path parent = path.parent_path();
    if (parent.empty()) return Done{};
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return Outcome<Done>::failure("cannot make the folder of " + pathText(path) + ": " + systemErrorText(ec));
    return Done{};
}

namespace {

// Opens the temporary file exclusively: a temporary name never clobbers a
// file that is already there.
Outcome<int> openExclusive(const fs::path& path) {
    int fd = -1;
    const int error = withRetries([&] {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        return fd < 0 ? errno : 0;
    });
    if (fd < 0) return Outcome<int>::failure("cannot open " + pathText(path) + " to write: " + systemText(error));
    return fd;
}

} // namespace

Outcome<Done> writeTempFile(const fs::path& path, std::span<const std::uint8_t> bytes, bool flushToDisk,
                            const StageCallback& stage) {
    auto opened = openExclusive(path);
    if (!opened.ok) return Outcome<Done>::passOn(opened);
    const int fd = opened.value;
    const std::size_t half = bytes.size() / 2;
    if (!writeAll(fd, bytes.first(half))) {
        const int error = errno;
        ::close(fd);
        return Outcome<Done>::failure(fileErrorText("cannot write", path, error));
    }
    if (stage && !stage(WriteStage::PartlyWritten)) {
        ::close(fd);
        return Outcome<Done>::failure("interrupted after PartlyWritten");
    }
    int error = 0;
    if (!writeAll(fd, bytes.subspan(half)) || (flushToDisk && ::fsync(fd) != 0)) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) return Outcome<Done>::failure(fileErrorText("cannot write", path, error));
    return Done{};
}

Outcome<Done> replaceWithRetries(const fs::path& temporary, const fs::path& target) {
    const int error = withRetries([&] { return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno; });
    if (error != 0) return Outcome<Done>::failure("cannot replace " + pathText(target) + ": " + systemText(error));
    syncFolderOf(target);
    return Done{};
}

Outcome<Done> writeFlushReplace(const fs::path& target, std::span<const std::uint8_t> bytes, const fs::path& temporary,
                                const StageCallback& stage) {
    if (auto made = makeParentFolder(target); !made.ok) return made;
    if (auto written = writeTempFile(temporary, bytes, true, stage); !written.ok) return written;
    if (stage && !stage(WriteStage::Flushed)) return Outcome<Done>::failure("interrupted after Flushed");
    if (auto replaced = replaceWithRetries(temporary, target); !replaced.ok) return replaced;
    if (stage && !stage(WriteStage::Renamed)) return Outcome<Done>::failure("interrupted after Renamed");
    return Done{};
}

Outcome<Done> dropTempOnFailure(Outcome<Done> result, const fs::path& temporary) {
    if (!result.ok) {
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(temporary, ec))) fs::remove(temporary, ec);
    }
    return result;
}

namespace {

// Writes through a fresh random sibling; a clash with an existing name picks
// another number. A target that is a symbolic link is written through to
// the file it names (the temporary beside that file), so the link stays a
// link and its file gets the new bytes; a dangling link makes its file.
Outcome<Done> writeThroughSibling(const fs::path& named, std::span<const std::uint8_t> bytes,
                                  const StageCallback& stage) {
    fs::path target = named;
    for (int hop = 0;; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec))) break;
        if (hop == 40) return Outcome<Done>::failure(fileErrorText("cannot write", named, ELOOP));
        const fs::path link = fs::read_symlink(target, ec);
        if (ec) return Outcome<Done>::failure(fileErrorText("cannot read the link", target, ec.value()));
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    for (int attempt = 0;; ++attempt) {
        const fs::path temporary = randomTempSibling(target);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(temporary, ec)) && attempt < 16) continue;
        return dropTempOnFailure(writeFlushReplace(target, bytes, temporary, stage), temporary);
    }
}

} // namespace

Outcome<Done> writeFileAtomically(const fs::path& target, std::span<const std::uint8_t> bytes,
                                  const StageCallback& stage) {
    return writeThroughSibling(target, bytes, stage);
}

namespace {
StageCallback& writeStageSeam() {
    static StageCallback seam;
    return seam;
}
} // namespace

void setWriteStageSeam(StageCallback seam) { writeStageSeam() = std::move(seam); }

Outcome<Done> writeBytesAtomically(const std::string& target, const std::vector<std::uint8_t>& bytes) {
    return writeThroughSibling(fs::path(target), bytes, writeStageSeam());
}

Outcome<bool> createFileIfAbsent(const fs::path& target, std::span<const std::uint8_t> bytes) {
    if (auto made = makeParentFolder(target); !made.ok) return Outcome<bool>::passOn(made);
    const fs::path temporary = randomTempSibling(target);
    auto written = writeTempFile(temporary, bytes, true);
    std::error_code ec;
    if (!written.ok) {
        if (fs::is_regular_file(fs::symlink_status(temporary, ec))) fs::remove(temporary, ec);
        return Outcome<bool>::failure(std::move(written.error));
    }
    // A hard link never replaces an existing name, so no check-then-act race.
    const int linked = ::link(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
    fs::remove(temporary, ec);
    if (linked == 0) {
        syncFolderOf(target);
        return true;
    }
    if (linked == EEXIST) return false;
    return Outcome<bool>::failure("cannot make " + pathText(target) + ": " + systemText(linked));
}

Outcome<Done> flushFileToDisk(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Outcome<Done>::failure(fileErrorText("cannot open", path, errno) + " to flush it");
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (error != 0) return Outcome<Done>::failure(fileErrorText("cannot flush", path, error) + " to the disk");
    return Done{};
}

Outcome<Done> probeWritable(const std::string& path) {
    const fs::path target(path);
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (fs::is_directory(status))
        return Outcome<Done>::failure("cannot write " + pathText(target) + ": it is a folder, not a file");
    if (auto made = makeParentFolder(target); !made.ok) return made;
    // The folder must take a new file (the atomic writers write a sibling
    // first), and a file that is there must open for writing as it stands
    // (nothing is cut). The refusal names the file the run would write.
    const fs::path sibling = randomTempSibling(target);
    int fd = -1;
    int error = withRetries([&] {
        fd = ::open(sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        return fd < 0 ? errno : 0;
    });
    if (fd < 0) {
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        return Outcome<Done>::failure("cannot write " + pathText(target) + ": no file can be made in " +
                                      pathText(folder) + " (" + systemText(error) + ")");
    }
    ::close(fd);
    fs::remove(sibling, ec);
    if (!fs::exists(status)) return Done{};
    error = withRetries([&] {
        fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return fd < 0 ? errno : 0;
    });
    if (fd < 0) return Outcome<Done>::failure(fileErrorText("cannot write", target, error));
    ::close(fd);
    return Done{};
}

bool canWriteFolder(const fs::path& folder) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return false;
    const fs::path probe = folder / (".varnel-write-" + std::to_string(randomNumber()));
    const auto written = writeTempFile(probe, {}, false);
    fs::remove(probe, ec);
    return written.ok;
}

// ---- lock files ------------------------------------------------------------

LockFile::LockFile(int fd, State state, std::string error) : fd_(fd), state_(state), error_(std::move(error)) {}

LockFile::LockFile(LockFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), state_(other.state_), error_(std::move(other.error_)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        state_ = other.state_;
        error_ = std::move(other.error_);
    }
    return *this;
}

LockFile::~LockFile() { release(); }

void LockFile::release() {
    if (fd_ >= 0) {
        ::close(fd_); // closing drops the advisory lock
        fd_ = -1;
    }
}

LockFile openLockFile(const fs::path& path) {
    // A holder that removes a dead lock file unlinks it while holding its
    // lock; whoever locked the old file in between holds a lock on a file no
    // longer at the path. So after taking the lock, check that the path still
    // names the locked file, and start again when it does not.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return LockFile(-1, LockFile::Error, fileErrorText("cannot make", path, errno));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) return LockFile(-1, LockFile::Busy, {});
            return LockFile(-1, LockFile::Error, fileErrorText("cannot make", path, error));
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return LockFile(fd, LockFile::Held, {});
        ::close(fd);
    }
    return LockFile(-1, LockFile::Busy, {});
}

DeleteResult deleteFileUnlessInUse(const fs::path& path) {
    // Linux unlinks open files, so "in use" means: another holder has its lock.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return {};
        if (error != ELOOP) return {DeleteResult::Error, fileErrorText("cannot remove", path, error)};
    } else {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) return {DeleteResult::InUse, {}};
            return {DeleteResult::Error, fileErrorText("cannot remove", path, error)};
        }
        // Unlink while we hold the lock, so nobody takes it in between.
        const int removed = ::unlink(path.c_str()) == 0 ? 0 : errno;
        ::close(fd);
        if (removed == 0 || removed == ENOENT) return {};
        return {DeleteResult::Error, fileErrorText("cannot remove", path, removed)};
    }
    const int removed = ::unlink(path.c_str()) == 0 ? 0 : errno;
    if (removed == 0 || removed == ENOENT) return {};
    return {DeleteResult::Error, fileErrorText("cannot remove", path, removed)};
}

} // namespace varnel::core
