#pragma once
// Sectors of a disc image's first data track: 2048 user bytes each.

#include "core/outcome.hpp"

#include <cstdint>
#include <span>

namespace varnel::assets {

// Threads: a reader may be shared between threads. The CHD reader (openChd)
// holds its lock for each read, its cached hunk being the one state reads
// share; a reader that cannot promise the same must be used by one thread
// at a time.
class SectorReader {
public:
    virtual ~SectorReader() = default;
    virtual std::uint32_t sectorCount() = 0;
    // Copies the sector's 2048 user bytes into out, which is exactly 2048 bytes long.
    virtual core::Outcome<core::Done> readSector(std::uint32_t sector, std::span<std::uint8_t> out) = 0;
};

} // namespace varnel::assets
