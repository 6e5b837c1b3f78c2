#pragma once
// Opening the game from the player's disc.

#include "assets/game/game_files.hpp"
#include "core/outcome.hpp"

#include <filesystem>
#include <memory>
#include <span>

namespace varnel::assets {

// Opens the disc (a folder or a CHD image), layers the mod folders over it
// (the first folder wins), identifies the release and loads the archive table.
core::Outcome<std::unique_ptr<GameFiles>> openGame(const std::filesystem::path& disc,
                                                   std::span<const std::filesystem::path> modFolders);

} // namespace varnel::assets
