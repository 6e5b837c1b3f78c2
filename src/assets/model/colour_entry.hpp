#pragma once
// One entry of a course pack's car colour table: four colours of three bytes
// R, G, B. The course pack reads the table; the cars paint with its entries.

#include <array>
#include <cstdint>

namespace varnel::assets {

struct ColourEntry {
    std::array<std::array<std::uint8_t, 3>, 4> colours{};
};

inline constexpr std::uint64_t kCourseColourEntries = 252;

using ColourTable = std::array<ColourEntry, kCourseColourEntries>;

} // namespace varnel::assets
