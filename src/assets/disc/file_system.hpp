#pragma once
// The read-only interface through which every reader of game data reads the
// player's disc: a folder of its files, the ISO 9660 file system inside a CHD
// image, or layers of them.

#include "core/outcome.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::assets {

struct FileStat {
    bool isDirectory = false;
    std::uint64_t size = 0; // 0 for a directory
};

struct DirEntry {
    std::string name; // one component, UTF-8, spelled as stored
    bool isDirectory = false;
    std::uint64_t size = 0;
};

// A file found once and kept open for reads by offset: a read through it
// looks nothing up and allocates nothing (the music streams read their pages
// so on the mixing thread). Threads: one thread at a time.
class OpenFile {
public:
    virtual ~OpenFile() = default;
    // Reads up to out.size() bytes from the offset; short only at the end.
    virtual core::Outcome<std::size_t> read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

// Paths are UTF-8, components separated by '/' or '\', a single leading
// separator ignored; the empty path names the root.
//
// Threads: a file system may be shared between threads, and stat, read and
// list called from several at once. A folder opens a stream of its own for
// each read; an ISO 9660 file system keeps an index that does not change
// after opening and holds its lock for each read of its sectors; layers are
// as safe as the file systems under them. A new file system keeps this.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Ok and empty when nothing is at the path; a missing path is no failure.
    virtual core::Outcome<std::optional<FileStat>> stat(std::string_view path) = 0;
    // Reads up to out.size() bytes from the offset; short only at the end.
    virtual core::Outcome<std::size_t> read(std::string_view path, std::uint64_t offset,
                                            std::span<std::uint8_t> out) = 0;
    // The directory's entries in listing order (lowered names, byte order).
    virtual core::Outcome<std::vector<DirEntry>> list(std::string_view path) = 0;
    // The file at the path, kept open; fails as read does for a path that is
    // missing or a directory. This one reads by path through read each time.
    virtual core::Outcome<std::unique_ptr<OpenFile>> openFile(std::string_view path);
};

// Splits and checks a path: "path '<p>' has an empty component" and the like.
core::Outcome<std::vector<std::string>> checkPath(std::string_view path);
// The components joined with '/'.
std::string joinComponents(const std::vector<std::string>& components);

} // namespace varnel::assets
