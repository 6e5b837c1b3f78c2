#pragma once
// A car's box: a centre and four corner blocks made from the 26 measure
// words of its body file, in single precision exactly as the game does it.

#include <array>
#include <cstdint>

namespace varnel::host {

// The measure words 0 to 5 and 8 to 27 of a car body file, unchanged.
struct CarBody {
    std::array<std::uint32_t, 26> words{};
    float at(std::size_t word) const;
};

// Centre height, side threshold and the inset of the anchors of corners 2 and 3.
struct BoxConstants {
    float centreHeight = -0.3f;
    float sideThreshold = 0.1f;
    float rearInset = 0.35f;
};
inline constexpr BoxConstants kBoxConstants{};

struct CarBoxMeasures {
    std::int32_t tag = 0;
    float scale = 0;
    std::array<float, 4> centre{};
    std::array<std::array<float, 26>, 4> corners{};
};
static_assert(sizeof(CarBoxMeasures) == 4 * (6 + 4 * 26), "the measures are read as 32-bit words");

CarBoxMeasures measureModelBox(const CarBody& body, const BoxConstants& constants, std::int32_t tag);

} // namespace varnel::host
