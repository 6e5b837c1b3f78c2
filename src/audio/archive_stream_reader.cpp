#include "audio/archive_stream_reader.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/open_game.hpp"

#include <cstdio>
#include <limits>
#include <string>

namespace varnel::audio {

using core::Done;
using core::Outcome;

ArchiveStreamReader::ArchiveStreamReader(std::filesystem::path disc, std::vector<std::filesystem::path> modFolders)
    : disc_(std::move(disc)), modFolders_(std::move(modFolders)) {}

ArchiveStreamReader::~ArchiveStreamReader() = default;

const Outcome<Done>& ArchiveStreamReader::open() {
    if (tried_) return status_;
    tried_ = true;
    auto opened = assets::openGame(disc_, modFolders_);
    if (opened.ok) {
        game_ = std::move(opened.value);
        auto file = game_->archive->openFile();
        if (file.ok) {
            archiveFile_ = std::move(file.value);
        } else {
            status_ = Outcome<Done>::wrap("the archive did not open", file);
        }
    } else {
        status_ = Outcome<Done>::wrap("the disc did not open", opened);
    }
    return status_;
}

void ArchiveStreamReader::warn(const std::string& text) {
    if (warned_) return;
    warned_ = true;
    std::fprintf(stderr, kStreamWarningFormat, text.c_str());
}

void ArchiveStreamReader::openNow() {
    const auto& status = open();
    if (!status.ok) warn(status.error);
}

Outcome<std::uint32_t> ArchiveStreamReader::entrySize(std::uint32_t entry) {
    const auto& status = open();
    if (!status.ok) {
        warn(status.error);
        return Outcome<std::uint32_t>::passOn(status);
    }
    auto found = game_->archive->entry(entry);
    if (!found.ok) return Outcome<std::uint32_t>::passOn(found);
    if (found.value.packed())
        return Outcome<std::uint32_t>::failure("entry " + std::to_string(entry) + " is compressed");
    return found.value.storedSize;
}

Outcome<Done> ArchiveStreamReader::readRange(std::uint32_t entry, std::uint64_t offset, std::span<std::uint8_t> bytes) {
    const auto& status = open();
    if (!status.ok) {
        warn(status.error);
        return status;
    }
    Outcome<Done> read = Done{};
    if (offset > std::numeric_limits<std::uint32_t>::max()) {
        // No entry stores this many bytes; the archive takes 32-bit offsets.
        read = Outcome<Done>::failure("entry " + std::to_string(entry) + ": a read of " + std::to_string(bytes.size()) +
                                      " bytes at " + std::to_string(offset) + " goes past its bytes");
    } else {
        read = game_->archive->readRange(*archiveFile_, entry, static_cast<std::uint32_t>(offset), bytes);
    }
    if (!read.ok) warn(read.error);
    return read;
}

} // namespace varnel::audio
