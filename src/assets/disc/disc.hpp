#pragma once
// Opens the player's disc: a folder of its files, or a CHD image holding its
// ISO 9660 file system.

#include "assets/disc/file_system.hpp"

#include <filesystem>

namespace varnel::assets {

// A folder (links followed) is served as it is; anything else is opened as a
// CHD image. Failures name the path.
core::Outcome<std::unique_ptr<FileSystem>> openDisc(const std::filesystem::path& path);

} // namespace varnel::assets
