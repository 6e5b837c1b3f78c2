#pragma once
// The opened game: the layered file system of the disc and the mod folders,
// the identified release and the archive's entry table, for one load.

#include "assets/disc/file_system.hpp"
#include "assets/game/release_row.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::assets {

class Archive;

struct GameSource {
    std::filesystem::path disc;
    std::vector<std::filesystem::path> modFolders;
};

// Threads: once opened, the game's files may be shared between threads that
// read them: the file system and the archive allow reads from several at
// once. The members are not reassigned while the object is shared.
class GameFiles {
public:
    // The constructing step: takes the file system, keeps the row and loads
    // the archive's table; a failure passes the table's text on unchanged.
    static core::Outcome<std::unique_ptr<GameFiles>> create(std::unique_ptr<FileSystem> files,
                                                            const ReleaseRow& release);
    ~GameFiles();
    GameFiles(const GameFiles&) = delete;
    GameFiles& operator=(const GameFiles&) = delete;

    std::optional<GameSource> source; // empty until openGame has finished
    std::unique_ptr<FileSystem> files;
    const ReleaseRow* release = nullptr;
    std::unique_ptr<Archive> archive; // points into files: declared after it, destroyed first

private:
    GameFiles() = default;
};

core::Outcome<const ReleaseRow*> identifyRelease(FileSystem& files);
core::Outcome<const ReleaseRow*> findReleaseRow(std::string_view systemCnf);
// The boot executable's name from the BOOT2 line of SYSTEM.CNF.
core::Outcome<std::string> parseBootLine(std::string_view systemCnf);

core::Outcome<std::uint64_t> statGameFile(FileSystem& files, std::string_view path);
// Fills the destination completely or fails.
core::Outcome<core::Done> readGameFileAt(FileSystem& files, std::string_view path, std::uint64_t offset,
                                         std::span<std::uint8_t> out);
core::Outcome<std::vector<std::uint8_t>> readGameFile(FileSystem& files, std::string_view path);

// The course number of a course group and sub: the position of its course
// file in the row's course file list.
core::Outcome<std::uint64_t> courseEntryOf(const ReleaseRow& row, int group, int sub);

} // namespace varnel::assets
