#pragma once
// Press scripts and the ported game's pad words. A script (--press,
// --race-press) holds each press's button for three ticks; the pad words
// turn one tick's controls into the two players' words with their edges,
// the decide and cancel bits and the game's auto-repeat, keeping the
// previous tick in a pad state of the caller's.

#include "config/race_options.hpp"
#include "replay/control_state.hpp"
#include "ui/menu/kit/pad_words.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace varnel::host {

// True while a press made at `pressTick` holds its button: that tick and
// the two after it.
constexpr bool pressHolds(std::uint64_t pressTick, std::uint64_t tick) {
    return tick >= pressTick && tick - pressTick < 3;
}

// The controls the script holds at `tick`: the neutral state with every
// held press's byte set (escape sets back and escape; codes above 10 set
// nothing); overlapping presses add up.
ControlState scriptedControlsAt(std::span<const Press> script, std::uint64_t tick);

// The game's pad record of one player, as the pad words keep it.
struct GamePadRecord {
    std::uint32_t word0 = 0; // 110
    std::uint32_t word1 = 0; // 4
    std::uint32_t mode = 0;
    std::uint16_t now = 0;
    std::uint16_t previous = 0;
    std::uint16_t pressed = 0;
    std::uint16_t one = 0; // 1
    std::array<std::uint8_t, 14> kept{};
    std::array<std::uint8_t, 16> analog{}; // written as zero
    std::array<std::uint8_t, 6> kept2{};
    bool operator==(const GamePadRecord&) const = default;
};

struct PadEdges {
    std::uint16_t pressed = 0;
    std::uint16_t released = 0;
    std::uint16_t repeat = 0;
    std::uint16_t repeatCounter = 0;
    std::uint16_t decide = 0;
    std::uint16_t cancel = 0;
    std::uint16_t cross = 0;
    std::uint16_t cancelAgain = 0;
    bool operator==(const PadEdges&) const = default;
};

// What padFrameFromControls keeps between ticks; a new one is all zero.
struct PadState {
    std::array<GamePadRecord, 2> pads{};
    std::array<PadEdges, 2> edges{};
    bool operator==(const PadState&) const = default;
};

// One tick's pad words of both players. An empty optional counts as the
// neutral controls. Player 2 is present only when the controls hold one of
// its buttons or a second gamepad; absent, its words are zero with mode
// 0xFFFFFFFF. Square reaches player 1's word only when `squareCounts`.
std::array<flow::PadWords, 2> padFrameFromControls(PadState& state, const std::optional<ControlState>& controls,
                                                   bool squareCounts);

} // namespace varnel::host
