/*
 * Builds one layered file system from the disc and the mod folders, then creates the game on top
 * of it; the first step that fails ends the opening.
 */
#include "assets/game/open_game.hpp"

#include "assets/disc/directory_file_system.hpp"
#include "assets/disc/disc.hpp"
#include "assets/disc/layered_file_system.hpp"
#include "core/files.hpp"

namespace varnel::assets {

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
    // `layers` must keep the caller's order, because it decides which folder wins.
    auto files = layerFileSystems(std::move(base.value), std::move(layers));

    // Looks at the layered files, mods included, and has to come before `create`, which takes
    // `files` over.
    auto release = identifyRelease(*files);
    if (!release.ok) return Opened::wrap(core::pathText(disc), release);
    auto game = GameFiles::create(std::move(files), *release.value);
    if (!game.ok) return Opened::wrap(core::pathText(disc), game);
    game.value->source = GameSource{disc, {modFolders.begin(), modFolders.end()}};
    return game;
}

} // namespace varnel::assets
