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

// Opens a CHD image of a CD whose first track is a data track.
core::Outcome<std::unique_ptr<SectorReader>> openChd(const std::filesystem::path& path);

} // namespace varnel::assets
