#pragma once
// One player's pad input of a tick as the ported game reads it: the race's
// controls and the menus' kit read the same words.

#include <array>
#include <cstdint>

namespace varnel::flow {

// Button bits are the DualShock's: up 0x1000, right 0x2000, down 0x4000,
// left 0x8000, start 0x0800, cross 0x0040, circle 0x0020, triangle 0x0010,
// square 0x0080. `repeat` is the direction word with the game's auto-repeat;
// `mode` is the pad kind.
//
// The kit's own record of a pad adds what its screens read past the tick's
// words: `rawMode` the pad's own mode as the host reported it (the tick's
// `mode` before the kit puts the pad kind there), `setUpWord` 110 when the
// pad can be set up, and the three pressure bytes. The race leaves them 0.
struct PadWords {
    std::uint16_t now = 0;
    std::uint16_t previous = 0;
    std::uint16_t pressed = 0;
    std::uint16_t released = 0;
    std::uint16_t repeat = 0;
    std::uint16_t repeatCounter = 0;
    std::uint16_t decide = 0; // pressed & 0x0840
    std::uint16_t cancel = 0; // pressed & 0x0010
    std::uint16_t cross = 0;  // pressed & 0x0040
    std::uint16_t cancelAgain = 0;
    std::uint32_t mode = 0;
    std::uint32_t rawMode = 0;
    std::int32_t setUpWord = 0;
    std::array<std::uint8_t, 3> pressure{};
    bool operator==(const PadWords&) const = default;
};

} // namespace varnel::flow
