/*
 * Assembles words byte by byte, so the pointer needs no alignment and the host's byte order does
 * not matter.
 */
#pragma once
// Little-endian words from bytes.

#include <cstdint>

namespace varnel::assets {

inline std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

} // namespace varnel::assets
