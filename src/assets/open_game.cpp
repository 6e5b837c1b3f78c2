/*
 * Builds a game from a disc and its mod folders: the disc becomes the base, the folders are
 * stacked with it in the order given, and the release is identified from the stack before the game
 * is created. The first step that fails ends the opening and passes its cause up.
 */
#include "assets/game_files.hpp"

#include "core/files.hpp"

namespace varnel::assets {

// The disc, folder and layered file systems (disc.hpp, directory_file_system.hpp
// and layered_file_system.hpp once they are in the tree).
core::Outcome<std::unique_ptr<FileSystem>> openDisc(const std::filesystem::path& disc);
core::Outcome<std::unique_ptr<FileSystem>> openFolder(const std::filesystem::path& folder);
std::unique_ptr<FileSystem> layerFileSystems(std::unique_ptr<FileSystem> base,
                                             std::vector<std::unique_ptr<FileSystem>> overlays);

using core::Outcome;
using Opened = Outcome<std::unique_ptr<GameFiles>>;

Opened openGame(const std::filesystem::path& disc, std::span<const std::filesystem::path> modFolders) {
    auto base = openDisc(disc);
    if (!base.ok) return Opened::passOn(base);
    std::vector<std::unique_ptr<FileSystem>> layers;
    layers.reserve(modFolders.size());
    for (const auto& folder : modFolders) {
        auto layer = openFolder(folder);
        if (!layer.ok) return Opened::wrap("mod folder", layer);
        layers.push_back(std::move(layer.value));
    }
    auto files = layerFileSystems(std::move(base.value), std::move(layers));

    // Identification looks at the layered files, so the mod folders take part in it. It has to
    // come before create, which takes files over by move.
    auto release = identifyRelease(*files);
    if (!release.ok) return Opened::wrap(core::pathText(disc), release);
    auto game = GameFiles::create(std::move(files), *release.value);
    if (!game.ok) return Opened::wrap(core::pathText(disc), game);
    // The paths are copied, so the game's record of its source does not depend on the caller's
    // span.
    game.value->source = GameSource{disc, {modFolders.begin(), modFolders.end()}};
    return game;
}

} // namespace varnel::assets
