#include "assets/game/game_files.hpp"

#include "assets/game/archive.hpp"
#include "core/files.hpp"
#include "core/text.hpp"

namespace varnel::assets {

using core::Done;
using core::Outcome;

GameFiles::~GameFiles() = default;

Outcome<std::unique_ptr<GameFiles>> GameFiles::create(std::unique_ptr<FileSystem> files, const ReleaseRow& release) {
    std::unique_ptr<GameFiles> game(new GameFiles());
    game->files = std::move(files);
    game->release = &release;
    auto archive = loadArchiveTable(*game->files, release);
    if (!archive.ok) return Outcome<std::unique_ptr<GameFiles>>::passOn(archive);
    game->archive = std::move(archive.value);
    return game;
}

Outcome<const ReleaseRow*> identifyRelease(FileSystem& files) {
    auto size = statGameFile(files, "SYSTEM.CNF");
    if (!size.ok) return Outcome<const ReleaseRow*>::passOn(size);
    if (size.value > 65536) {
        return Outcome<const ReleaseRow*>::failure("SYSTEM.CNF is " + std::to_string(size.value) +
                                                   " bytes, not a boot file");
    }
    auto bytes = readGameFile(files, "SYSTEM.CNF");
    if (!bytes.ok) return Outcome<const ReleaseRow*>::passOn(bytes);
    return findReleaseRow(std::string_view(reinterpret_cast<const char*>(bytes.value.data()), bytes.value.size()));
}

Outcome<std::string> parseBootLine(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string key;
        for (char c : core::lowerAscii(line.substr(0, equals))) {
            if (c != ' ') key.push_back(c);
        }
        if (key != "boot2") continue;

        std::string_view value = line.substr(equals + 1);
        if (const std::size_t colon = value.find(':'); colon != std::string_view::npos) {
            value = value.substr(colon + 1);
        }
        while (!value.empty() && (value.front() == ' ' || value.front() == '\\' || value.front() == '/')) {
            value.remove_prefix(1);
        }
        if (const std::size_t semicolon = value.find(';'); semicolon != std::string_view::npos) {
            value = value.substr(0, semicolon);
        }
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
        if (value.empty()) return Outcome<std::string>::failure("SYSTEM.CNF: the BOOT2 line names no executable");
        return std::string(value);
    }
    return Outcome<std::string>::failure("SYSTEM.CNF has no BOOT2 line");
}

Outcome<const ReleaseRow*> findReleaseRow(std::string_view systemCnf) {
    auto name = parseBootLine(systemCnf);
    if (!name.ok) return Outcome<const ReleaseRow*>::passOn(name);
    const std::string lowered = core::lowerAscii(name.value);
    for (const ReleaseRow& row : kReleaseTable) {
        if (core::lowerAscii(row.bootFile) == lowered) return &row;
    }
    return Outcome<const ReleaseRow*>::failure("the disc boots '" + core::shownText(name.value) +
                                               "', which is not a release this program knows");
}

Outcome<std::uint64_t> statGameFile(FileSystem& files, std::string_view path) {
    auto found = files.stat(path);
    if (!found.ok) return Outcome<std::uint64_t>::passOn(found);
    // The path may be a name read from the disc.
    if (!found.value) return Outcome<std::uint64_t>::failure("'" + core::shownText(path) + "' is not there");
    if (found.value->isDirectory)
        return Outcome<std::uint64_t>::failure("'" + core::shownText(path) + "' is a directory");
    return found.value->size;
}

Outcome<Done> readGameFileAt(FileSystem& files, std::string_view path, std::uint64_t offset,
                             std::span<std::uint8_t> out) {
    auto read = files.read(path, offset, out);
    if (!read.ok) return Outcome<Done>::passOn(read);
    if (read.value < out.size()) {
        return Outcome<Done>::failure("'" + core::shownText(path) + "' ends " +
                                      std::to_string(out.size() - read.value) + " byte(s) short of a read of " +
                                      std::to_string(out.size()) + " at offset " + std::to_string(offset));
    }
    return Done{};
}

Outcome<std::vector<std::uint8_t>> readGameFile(FileSystem& files, std::string_view path) {
    auto size = statGameFile(files, path);
    if (!size.ok) return Outcome<std::vector<std::uint8_t>>::passOn(size);
    std::vector<std::uint8_t> bytes(size.value);
    auto read = readGameFileAt(files, path, 0, bytes);
    if (!read.ok) return Outcome<std::vector<std::uint8_t>>::passOn(read);
    return bytes;
}

Outcome<std::uint64_t> courseEntryOf(const ReleaseRow& row, int group, int sub) {
    const std::string context = "the course group " + std::to_string(group) + " and sub " + std::to_string(sub);
    if (group < 0 || sub < 0 || static_cast<std::uint32_t>(sub) >= row.coursesPerGroup) {
        return Outcome<std::uint64_t>::failure(context + " name no course");
    }
    const std::uint32_t entry =
        static_cast<std::uint32_t>(sub) + row.courseBaseEntry + static_cast<std::uint32_t>(group) * row.coursesPerGroup;
    const auto list = row.courseFileList();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (entry <= 0xFFFF && list[i] == entry) return static_cast<std::uint64_t>(i);
    }
    return Outcome<std::uint64_t>::failure(context + " name the file " + std::to_string(entry) +
                                           ", which the game never reads");
}

} // namespace varnel::assets
