#pragma once
// A folder of the host served as a file system: the unpacked disc, a folder
// the player names as the disc, and each mod folder.

#include "assets/disc/file_system.hpp"

#include <filesystem>

namespace varnel::assets {

// Fails with the path and ": not a directory" unless a directory is there
// (links followed).
core::Outcome<std::unique_ptr<FileSystem>> openFolder(const std::filesystem::path& path);

} // namespace varnel::assets
