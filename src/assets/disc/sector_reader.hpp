#pragma once
// Sectors of a disc image's first data track: 2048 user bytes each.

#include "core/outcome.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace varnel::assets {

class SectorReader {
public:
    virtual ~SectorReader() = default;
    virtual std::uint32_t sectorCount() = 0;
    // Copies the sector's 2048 user bytes into out, which is exactly 2048 bytes long.
    virtual core::Outcome<core::Done> readSector(std::uint32_t sector, std::span<std::uint8_t> out) = 0;
};

// Opens a CHD image of a CD whose first track is a data track. Sequential
// reads are decoded ahead on defaultReadAheadWorkers() threads.
core::Outcome<std::unique_ptr<SectorReader>> openChd(const std::filesystem::path& path);
// The same with a chosen number of read-ahead threads; 0 decodes every hunk
// on the reading thread.
core::Outcome<std::unique_ptr<SectorReader>> openChd(const std::filesystem::path& path, unsigned readAheadWorkers);
// As many threads as the machine has, at most 8.
unsigned defaultReadAheadWorkers();

} // namespace varnel::assets
