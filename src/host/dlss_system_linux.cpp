// The DLSS installer's ties to this system: no code signatures of NVIDIA's
// are checked here and no adapter is asked for its vendor, so both answer
// no; file moves are renames made durable by flushing their folder.
#include "host/dlss_install.hpp"
#include "host/dlss_release.hpp"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace varnel::host::dlss {

namespace fs = std::filesystem;

bool checkSigner(const fs::path& file, std::string& error) {
    error = asciiText(file.filename()) + ": no signature check on this system";
    return false;
}

bool hasNvidiaAdapter() { return false; }

namespace {

class RealFileOps final : public FileOps {
public:
    bool moveFile(const fs::path& from, const fs::path& to, std::uint8_t flags, std::string& error) const override {
        const unsigned how = (flags & kMoveReplaceExisting) != 0 ? 0u : RENAME_NOREPLACE;
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), how) != 0) {
            error = std::to_string(errno);
            return false;
        }
        // The rename lasts only once the folder that now names the file is on
        // the disk. When that fails the move is undone, so an answer of false
        // always leaves the file where it was.
        fs::path parent = to.parent_path();
        if (parent.empty()) parent = ".";
        const int folder = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || ::fsync(folder) != 0) {
            const int flushError = errno;
            if (folder >= 0) ::close(folder);
            if (::renameat2(AT_FDCWD, to.c_str(), AT_FDCWD, from.c_str(), RENAME_NOREPLACE) != 0) return true;
            error = std::to_string(flushError);
            return false;
        }
        ::close(folder);
        return true;
    }
};

} // namespace

FileOps& realFileOps() {
    static RealFileOps ops;
    return ops;
}

} // namespace varnel::host::dlss
