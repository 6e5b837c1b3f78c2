/*
 * Answers each request to open a CHD image with a failure that starts with the path, never a
 * reader.
 */
#include "assets/sector_reader.hpp"

#include "core/files.hpp"

namespace varnel::assets {

core::Outcome<std::unique_ptr<SectorReader>> openChd(const std::filesystem::path& path) {
    return core::Outcome<std::unique_ptr<SectorReader>>::failure(core::pathText(path) +
                                                                 ": CHD images are not built yet");
}

} // namespace varnel::assets
