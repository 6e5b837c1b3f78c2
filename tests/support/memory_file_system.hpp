#pragma once
// A file system held in memory, for tests of the readers of the game's files.
// Paths use '/' or '\', one leading separator ignored; names match exactly.
// Folders exist as the prefixes of the files' paths.

#include "assets/disc/file_system.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::test {

class MemoryFileSystem : public assets::FileSystem {
public:
    // Every file under a real folder, by its path relative to the folder.
    static std::unique_ptr<MemoryFileSystem> fromFolder(const std::filesystem::path& folder);

    void addFile(std::string_view path, std::vector<std::uint8_t> bytes);
    void addFile(std::string_view path, std::string_view text);
    void removeFile(std::string_view path);
    // Every later call on the path fails with the text, as a broken disc would.
    void failPath(std::string_view path, std::string text);

    core::Outcome<std::optional<assets::FileStat>> stat(std::string_view path) override;
    core::Outcome<std::size_t> read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) override;
    core::Outcome<std::vector<assets::DirEntry>> list(std::string_view path) override;

    // How many read calls reached the file system.
    std::size_t readCalls() const { return readCalls_; }

private:
    static std::string normalise(std::string_view path);
    bool isFolder(const std::string& path) const;

    std::map<std::string, std::vector<std::uint8_t>> files_;
    std::map<std::string, std::string> failures_;
    std::size_t readCalls_ = 0;
};

} // namespace varnel::test
