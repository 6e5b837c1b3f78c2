#pragma once
// Bit fields of register values and little-endian loads from byte streams.

#include <cstdint>
#include <cstring>

namespace varnel::assets::gs {

// Bits first .. first + count - 1 of the value.
constexpr std::uint64_t bitField(std::uint64_t value, unsigned first, unsigned count) {
    return (value >> first) & ((std::uint64_t{1} << count) - 1);
}
constexpr std::uint32_t field32(std::uint64_t value, unsigned first, unsigned count) {
    return static_cast<std::uint32_t>(bitField(value, first, count));
}

inline std::uint32_t loadLe32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline std::uint64_t loadLe64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

} // namespace varnel::assets::gs
