#pragma once
// The ISO 9660 file system of a disc image, read sector by sector.

#include "assets/disc/file_system.hpp"
#include "assets/disc/sector_reader.hpp"

namespace varnel::assets {

// Takes the reader and walks the whole directory tree into an index; an image
// that breaks one of the walk's limits is refused with the reason. Reads may
// come from several threads: each read holds the file system's lock.
core::Outcome<std::unique_ptr<FileSystem>> openIso9660(std::unique_ptr<SectorReader> reader);

} // namespace varnel::assets
