#include "assets/disc/directory_file_system.hpp"

#include "assets/disc/file_system_internal.hpp"
#include "core/files.hpp"

#include <cerrno>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::assets {

namespace fs = std::filesystem;
using core::Outcome;

namespace {

// What a status query (links followed) found.
struct HostStatus {
    enum class Found : std::uint8_t { Exists, Absent, Failed };
    Found found = Found::Failed;
    bool isDirectory = false;
    std::uint64_t size = 0;
    int error = 0; // errno when the query failed or found nothing
};

HostStatus statusOf(const fs::path& path) {
    HostStatus status;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        status.error = errno;
        status.found =
            (status.error == ENOENT || status.error == ENOTDIR) ? HostStatus::Found::Absent : HostStatus::Found::Failed;
        return status;
    }
    status.found = HostStatus::Found::Exists;
    status.isDirectory = S_ISDIR(info.st_mode);
    status.size = static_cast<std::uint64_t>(info.st_size);
    return status;
}

std::string hostErrorText(const fs::path& path, int error) {
    return core::pathText(path) + ": " + std::generic_category().message(error);
}

// A host file held open; each read is a pread at the offset, so readers on
// several handles share no position.
class HostFile final : public OpenFile {
public:
    HostFile(int descriptor, fs::path hostPath, std::string discPath, std::uint64_t size)
        : fd(descriptor), host(std::move(hostPath)), path(std::move(discPath)), bytes(size) {}
    ~HostFile() override { ::close(fd); }
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    Outcome<std::size_t> read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        using Result = Outcome<std::size_t>;
        if (offset > bytes) return Result::failure(beyondEndText(path, offset, bytes));
        const std::uint64_t left = bytes - offset;
        const std::size_t count = left < out.size() ? static_cast<std::size_t>(left) : out.size();
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(fd, out.data() + done, count - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break; // an error, or the file became shorter since it was opened
            done += static_cast<std::size_t>(got);
        }
        if (done != count)
            return Result::failure(core::pathText(host) + ": cannot read " + std::to_string(count) +
                                   " bytes at offset " + std::to_string(offset));
        return count;
    }

private:
    int fd;
    fs::path host;
    std::string path;
    std::uint64_t bytes;
};

class DirectoryFileSystem final : public FileSystem {
public:
    explicit DirectoryFileSystem(fs::path rootPath) : root(std::move(rootPath)) {}

    Outcome<std::optional<FileStat>> stat(std::string_view path) override {
        using Result = Outcome<std::optional<FileStat>>;
        auto resolved = resolve(path);
        if (!resolved.ok) return Result::passOn(resolved);
        if (!resolved.value) return std::optional<FileStat>{};
        const HostStatus status = statusOf(*resolved.value);
        if (status.found != HostStatus::Found::Exists)
            return Result::failure(hostErrorText(*resolved.value, status.error));
        FileStat result;
        result.isDirectory = status.isDirectory;
        result.size = status.isDirectory ? 0 : status.size;
        return std::optional<FileStat>(result);
    }

    Outcome<std::size_t> read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) override {
        using Result = Outcome<std::size_t>;
        auto resolved = resolve(path);
        if (!resolved.ok) return Result::passOn(resolved);
        if (!resolved.value) return Result::failure(quotedPath(path, "' is not there"));
        const fs::path& host = *resolved.value;
        const HostStatus status = statusOf(host);
        if (status.found != HostStatus::Found::Exists) return Result::failure(hostErrorText(host, status.error));
        if (status.isDirectory) return Result::failure(quotedPath(path, "' is a directory"));
        if (offset > status.size) return Result::failure(beyondEndText(path, offset, status.size));
        const std::uint64_t left = status.size - offset;
        const std::size_t count = left < out.size() ? static_cast<std::size_t>(left) : out.size();
        if (count == 0) return std::size_t{0};

        std::ifstream stream(host, std::ios::binary);
        bool good = stream.is_open();
        if (good) good = static_cast<bool>(stream.seekg(static_cast<std::streamoff>(offset)));
        if (good) {
            stream.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(count));
            good = stream.gcount() == static_cast<std::streamsize>(count);
        }
        if (!good)
            return Result::failure(core::pathText(host) + ": cannot read " + std::to_string(count) +
                                   " bytes at offset " + std::to_string(offset));
        return count;
    }

    Outcome<std::unique_ptr<OpenFile>> openFile(std::string_view path) override {
        using Result = Outcome<std::unique_ptr<OpenFile>>;
        auto resolved = resolve(path);
        if (!resolved.ok) return Result::passOn(resolved);
        if (!resolved.value) return Result::failure(quotedPath(path, "' is not there"));
        const fs::path& host = *resolved.value;
        const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return Result::failure(hostErrorText(host, errno));
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            const int error = errno;
            ::close(fd);
            return Result::failure(hostErrorText(host, error));
        }
        if (S_ISDIR(info.st_mode)) {
            ::close(fd);
            return Result::failure(quotedPath(path, "' is a directory"));
        }
        return std::unique_ptr<OpenFile>(
            std::make_unique<HostFile>(fd, host, std::string(path), static_cast<std::uint64_t>(info.st_size)));
    }

    Outcome<std::vector<DirEntry>> list(std::string_view path) override {
        using Result = Outcome<std::vector<DirEntry>>;
        auto resolved = resolve(path);
        if (!resolved.ok) return Result::passOn(resolved);
        if (!resolved.value || !statusOf(*resolved.value).isDirectory)
            return Result::failure(quotedPath(path, "' is not a directory"));
        const fs::path& host = *resolved.value;

        std::vector<DirEntry> entries;
        std::error_code ec;
        fs::directory_iterator it(host, ec);
        const fs::directory_iterator end;
        for (; !ec && it != end; it.increment(ec)) {
            const HostStatus status = statusOf(it->path());
            if (status.found != HostStatus::Found::Exists) return Result::failure(hostErrorText(host, status.error));
            DirEntry entry;
            entry.name = core::pathText(it->path().filename());
            entry.isDirectory = status.isDirectory;
            entry.size = status.isDirectory ? 0 : status.size;
            entries.push_back(std::move(entry));
        }
        if (ec) return Result::failure(core::pathText(host) + ": " + ec.message());
        sortListing(entries);
        return entries;
    }

private:
    // The host path of the thing at a disc path, nothing when none is there.
    Outcome<std::optional<fs::path>> resolve(std::string_view path) const {
        using Result = Outcome<std::optional<fs::path>>;
        auto components = checkPath(path);
        if (!components.ok) return Result::passOn(components);

        fs::path current = root;
        for (const std::string& component : components.value) {
            fs::path candidate = current / core::pathFromUtf8(component);
            const HostStatus found = statusOf(candidate);
            if (found.found == HostStatus::Found::Exists) {
                current = std::move(candidate);
                continue;
            }
            if (found.found == HostStatus::Found::Failed) return Result::failure(hostErrorText(candidate, found.error));

            // Not there as spelled: look for the name in another ASCII case.
            const HostStatus here = statusOf(current);
            if (here.found != HostStatus::Found::Exists) return Result::failure(hostErrorText(current, here.error));
            if (!here.isDirectory) return std::optional<fs::path>{};

            auto match = matchIgnoringCase(current, component);
            if (!match.ok) return Result::passOn(match);
            if (!match.value) return std::optional<fs::path>{};
            current = std::move(*match.value);
        }
        return std::optional<fs::path>(std::move(current));
    }

    // The entry of the folder whose name equals the component after ASCII
    // lowering; of several, the smallest name. The names compared differ in
    // ASCII letters only, where byte order and UTF-16 order agree.
    static Outcome<std::optional<fs::path>> matchIgnoringCase(const fs::path& folder, const std::string& component) {
        using Result = Outcome<std::optional<fs::path>>;
        const std::string wanted = core::lowerAscii(component);
        std::optional<fs::path> best;
        std::string bestName;
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        const fs::directory_iterator end;
        for (; !ec && it != end; it.increment(ec)) {
            std::string name = core::pathText(it->path().filename());
            if (core::lowerAscii(name) != wanted) continue;
            if (!best || name < bestName) {
                best = it->path();
                bestName = std::move(name);
            }
        }
        if (ec) return Result::failure(core::pathText(folder) + ": " + ec.message());
        return best;
    }

    fs::path root;
};

} // namespace

Outcome<std::unique_ptr<FileSystem>> openFolder(const fs::path& path) {
    using Result = Outcome<std::unique_ptr<FileSystem>>;
    const HostStatus status = statusOf(path);
    if (status.found != HostStatus::Found::Exists || !status.isDirectory)
        return Result::failure(core::pathText(path) + ": not a directory");
    return std::unique_ptr<FileSystem>(std::make_unique<DirectoryFileSystem>(path));
}

} // namespace varnel::assets
