#pragma once
// Bit fields of register values.

#include <cstdint>

namespace varnel::assets::gs {

// Bits first .. first + count - 1 of the value.
constexpr std::uint64_t bitField(std::uint64_t value, unsigned first, unsigned count) {
    return (value >> first) & ((std::uint64_t{1} << count) - 1);
}
constexpr std::uint32_t field32(std::uint64_t value, unsigned first, unsigned count) {
    return static_cast<std::uint32_t>(bitField(value, first, count));
}

} // namespace varnel::assets::gs
