#pragma once
// Mod folders over the disc: the first layer that holds a path answers.

#include "assets/disc/file_system.hpp"

namespace varnel::assets {

// The overlays in priority order, then the base; cannot fail.
std::unique_ptr<FileSystem> layerFileSystems(std::unique_ptr<FileSystem> base,
                                             std::vector<std::unique_ptr<FileSystem>> overlays);

} // namespace varnel::assets
