/*
 * Keeps whole files in a sorted map and answers stat, read and list from it. Paths are normalised
 * on the way in and on each lookup, so both separators reach the same key. Folders are not stored
 * but found from the keys' prefixes, so a folder goes when its last file is removed. Set failures
 * live in a map of their own, which stat and read search before the files.
 */
#include "support/memory_file_system.hpp"

#include "support/temp_dir.hpp"

#include <algorithm>
#include <cstring>
#include <set>

namespace varnel::test {

using core::Outcome;

std::string MemoryFileSystem::normalise(std::string_view path) {
    std::string text(path);
    // Separators are unified before the front is tested, so a leading '\' is dropped too:
    // "\data\a.bin" becomes "data/a.bin", and "/" becomes the empty name of the root.
    std::replace(text.begin(), text.end(), '\\', '/');
    if (!text.empty() && text.front() == '/') text.erase(0, 1);
    return text;
}

std::unique_ptr<MemoryFileSystem> MemoryFileSystem::fromFolder(const std::filesystem::path& folder) {
    auto files = std::make_unique<MemoryFileSystem>();
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        // Folders are skipped, so an empty one leaves no trace in the result.
        if (!item.is_regular_file()) continue;
        const std::string text = readFile(item.path());
        files->addFile(std::filesystem::relative(item.path(), folder).generic_string(), text);
    }
    return files;
}

void MemoryFileSystem::addFile(std::string_view path, std::vector<std::uint8_t> bytes) {
    // A file already at the path is replaced.
    files_[normalise(path)] = std::move(bytes);
}

void MemoryFileSystem::addFile(std::string_view path, std::string_view text) {
    addFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void MemoryFileSystem::removeFile(std::string_view path) { files_.erase(normalise(path)); }

// The path need not have a file, and the failure stays when the file is removed or added again.
void MemoryFileSystem::failPath(std::string_view path, std::string text) {
    failures_[normalise(path)] = std::move(text);
}

bool MemoryFileSystem::isFolder(const std::string& path) const {
    if (path.empty()) return true;
    const std::string prefix = path + "/";
    // Keys that share a prefix are neighbours in the map, so the first key not below it settles
    // the question. The added slash keeps "data" from matching "database.bin".
    auto it = files_.lower_bound(prefix);
    return it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

Outcome<std::optional<assets::FileStat>> MemoryFileSystem::stat(std::string_view path) {
    using Result = Outcome<std::optional<assets::FileStat>>;
    const std::string name = normalise(path);
    if (auto failure = failures_.find(name); failure != failures_.end())
        return Result::failure(std::string(failure->second));
    if (auto it = files_.find(name); it != files_.end())
        return std::optional<assets::FileStat>(assets::FileStat{false, it->second.size()});
    if (isFolder(name)) return std::optional<assets::FileStat>(assets::FileStat{true, 0});
    // A missing path is a success with an empty value, not a failure.
    return std::optional<assets::FileStat>();
}

Outcome<std::size_t> MemoryFileSystem::read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) {
    // Counted before any check, so failed reads count as well.
    ++readCalls_;
    const std::string name = normalise(path);
    if (auto failure = failures_.find(name); failure != failures_.end()) {
        return Outcome<std::size_t>::failure(std::string(failure->second));
    }
    auto it = files_.find(name);
    if (it == files_.end()) {
        if (isFolder(name)) return Outcome<std::size_t>::failure("'" + name + "' is a folder");
        return Outcome<std::size_t>::failure("no file '" + name + "' in memory");
    }
    const auto& bytes = it->second;
    // An offset equal to the size passes and reads 0 bytes. This check also keeps the subtraction
    // below from wrapping.
    if (offset > bytes.size()) {
        return Outcome<std::size_t>::failure("offset " + std::to_string(offset) + " is past the end of '" + name + "'");
    }
    // A read across the end is cut short: 8 bytes asked at offset 6 of a 10-byte file give 4.
    const std::size_t count = std::min<std::uint64_t>(out.size(), bytes.size() - offset);
    // An empty file or span may have a null pointer, which memcpy must not get even for 0 bytes.
    if (count > 0) std::memcpy(out.data(), bytes.data() + offset, count);
    return count;
}

Outcome<std::vector<assets::DirEntry>> MemoryFileSystem::list(std::string_view path) {
    using Result = Outcome<std::vector<assets::DirEntry>>;
    const std::string name = normalise(path);
    if (!isFolder(name)) return Result::failure("'" + name + "' is not a folder");
    const std::string prefix = name.empty() ? "" : name + "/";
    // Keyed by name, so a folder met once per file below it is listed once, and the entries come
    // out sorted. With "a/b.bin", "a/c/d.bin" and "a/c/e.bin", listing "a" gives the file "b.bin"
    // and the folder "c".
    std::map<std::string, assets::DirEntry> found;
    for (const auto& [file, bytes] : files_) {
        if (file.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = file.substr(prefix.size());
        const std::size_t slash = rest.find('/');
        if (slash == std::string::npos) {
            found[rest] = assets::DirEntry{rest, false, bytes.size()};
        } else {
            const std::string folder = rest.substr(0, slash);
            found[folder] = assets::DirEntry{folder, true, 0};
        }
    }
    std::vector<assets::DirEntry> entries;
    for (auto& [key, entry] : found) entries.push_back(std::move(entry));
    return entries;
}

} // namespace varnel::test
