#pragma once
// One player's pad record of a tick as the ported game reads it: the race's
// controls and the menus' kit read the same 40 bytes.

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::flow {

// Button bits are the DualShock's: up 0x1000, right 0x2000, down 0x4000,
// left 0x8000, start 0x0800, cross 0x0040, circle 0x0020, triangle 0x0010,
// square 0x0080. `repeat` is the direction word with the game's auto-repeat.
//
// Past the ten button words: `kind` (byte 20) is the pad kind the host
// reports (0 a digital pad, 0xFFFFFFFF a second pad that is not there);
// `presence` (byte 24) and `setUpWord` (byte 32) are the words the menus'
// flow screen adds for the kit's screens (see `kitPadOf`); `stick` (byte 28)
// and `pressure` (bytes 36..38) are the pad's analogue bytes, which the host
// leaves 0. The race reads only the button words and the kind.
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
    std::uint32_t kind = 0;
    std::int32_t presence = 0;
    std::uint8_t stick = 0;
    std::array<std::uint8_t, 3> unused28{};
    std::int32_t setUpWord = 0;
    std::array<std::uint8_t, 3> pressure{};
    std::uint8_t unused39 = 0;
    bool operator==(const PadWords&) const = default;
};

static_assert(sizeof(PadWords) == 40);
static_assert(offsetof(PadWords, pressed) == 4 && offsetof(PadWords, repeat) == 8);
static_assert(offsetof(PadWords, decide) == 12 && offsetof(PadWords, cancel) == 14);
static_assert(offsetof(PadWords, kind) == 20 && offsetof(PadWords, presence) == 24);
static_assert(offsetof(PadWords, stick) == 28 && offsetof(PadWords, setUpWord) == 32);
static_assert(offsetof(PadWords, pressure) == 36);

} // namespace varnel::flow
