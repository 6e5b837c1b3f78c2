#pragma once
// The reader of the game's archive for the music streams: it opens the game
// from the disc itself (lazily, at most once) so that the mixing thread never
// shares the load's opened game, keeps the archive's file open so that a
// page's read allocates nothing, and says once on standard error when the
// music cannot be read.

#include "assets/game/game_files.hpp"
#include "audio/sources.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace varnel::audio {

class ArchiveStreamReader final : public StreamEntryReader {
public:
    ArchiveStreamReader(std::filesystem::path disc, std::vector<std::filesystem::path> modFolders);
    ~ArchiveStreamReader() override;

    // Opens the game now rather than at the first stream, with the warning
    // when it does not open.
    void openNow();

    // Fails for a compressed entry: its ranges cannot be read from the disc.
    core::Outcome<std::uint32_t> entrySize(std::uint32_t entry) override;
    core::Outcome<core::Done> readRange(std::uint32_t entry, std::uint64_t offset,
                                        std::span<std::uint8_t> bytes) override;

private:
    // The open status: success once the game is open; the kept failure after.
    const core::Outcome<core::Done>& open();
    void warn(const std::string& text);

    std::filesystem::path disc_;
    std::vector<std::filesystem::path> modFolders_;
    std::unique_ptr<assets::GameFiles> game_;
    std::unique_ptr<assets::OpenFile> archiveFile_; // the archive's, open; closed before game_ goes
    core::Outcome<core::Done> status_ = core::Done{};
    bool tried_ = false;
    bool warned_ = false;
};

// The warning, with the failure's text in place of %s.
inline constexpr char kStreamWarningFormat[] =
    "sound: a music stream cannot be read from the disc (%s); the music stays silent\n";

} // namespace varnel::audio
