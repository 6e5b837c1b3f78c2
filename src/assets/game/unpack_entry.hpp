#pragma once
// The archive's LZ packing, undone.

#include "core/outcome.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets {

// The most bytes an archive entry may unpack to. The size comes from the
// disc, so a damaged table must not make the program allocate without bound.
inline constexpr std::uint32_t kMaxUnpackedEntryBytes = 256u << 20;

// Undoes the archive's LZ packing; the result holds exactly unpackedSize bytes.
core::Outcome<std::vector<std::uint8_t>> unpackEntry(std::span<const std::uint8_t> stored, std::uint32_t unpackedSize);

} // namespace varnel::assets
