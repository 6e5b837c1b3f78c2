/*
 * Opens the game files for a load and hands out a reader for their archive. openDiscGame works in
 * three steps, each needing the one before: open the files, read the boot executable their release
 * names, and parse it.
 */
#include "load/disc_game.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/open_game.hpp"

namespace varnel::load {

using core::Outcome;

Outcome<std::unique_ptr<DiscGame>> openDiscGame(const std::filesystem::path& disc,
                                                std::span<const std::filesystem::path> modFolders) {
    using Result = Outcome<std::unique_ptr<DiscGame>>;
    auto opened = assets::openGame(disc, modFolders);
    if (!opened.ok) return Result::wrap("opening the disc", opened);
    // This pointer owns the opened files, so a failure in a later step releases them on return.
    std::unique_ptr<assets::GameFiles> files = std::move(opened.value);
    auto bytes = assets::readGameFile(*files->files, files->release->bootFile);
    if (!bytes.ok) return Result::wrap("reading the executable", bytes);
    auto image = assets::parseExecutable(std::move(bytes.value));
    if (!image.ok) return Result::wrap("parsing the executable", image);
    return std::make_unique<DiscGame>(std::move(files), std::move(image.value));
}

EntryReader archiveEntryReader(const assets::GameFiles& files) {
    return [&files](unsigned int entry) { return files.archive->readUnpacked(entry); };
}

} // namespace varnel::load
