// Stand-ins until the disc, folder and layered file systems are in the tree;
// this file goes when they arrive.
#include "assets/file_system.hpp"

#include <filesystem>

namespace varnel::assets {

core::Outcome<std::unique_ptr<FileSystem>> openDisc(const std::filesystem::path&) {
    return core::Outcome<std::unique_ptr<FileSystem>>::failure("opening a disc is not built yet");
}

core::Outcome<std::unique_ptr<FileSystem>> openFolder(const std::filesystem::path&) {
    return core::Outcome<std::unique_ptr<FileSystem>>::failure("opening a folder is not built yet");
}

std::unique_ptr<FileSystem> layerFileSystems(std::unique_ptr<FileSystem>, std::vector<std::unique_ptr<FileSystem>>) {
    core::contractViolated("layered file systems are not built yet");
}

} // namespace varnel::assets
