#pragma once
// What the menus make of a turntable path: its length in frames, and its
// switch track replayed up to a frame as ramped levels and the seven colour
// words the turntable's pictures are lit with.

#include "assets/menu/readers/turntable.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::assets {

class GameFiles;

struct TurntableSwitchState {
    std::int32_t timedLevel = 0; // switch 0, behind the timer
    std::int32_t firstLevel = 0; // switch 0
    std::int32_t mixedLevel = 0; // switch 1, held at 48 while switch 0 is on
    std::int32_t secondLevel = 0;
    std::int32_t thirdLevel = 0; // switch 2
    float timer = 0;             // 0 to the span
    std::array<std::uint8_t, 3> switches{};
};

// Every turntable path's frames: the cars' with their switch tracks, the engines' without.
struct TurntableCounts {
    std::vector<std::uint32_t> carPathFrames;
    std::vector<std::uint32_t> enginePathFrames;
};

// The path's frames: with its switch track the advances' sum, without it the shots' frames' sum.
core::Outcome<std::uint32_t> turntableFrameCount(const GameFiles& game, std::uint32_t entry, bool withSwitchTrack);

// The levels after `frames` frames (none when below 1), each frame ramping by
// 32 toward its switch's value; `span` is the timer's length.
// Counts every path of the release; the first path that does not read fails them all.
core::Outcome<TurntableCounts> loadTurntableCounts(const GameFiles& game);

TurntableSwitchState stepTurntableSwitches(const TurntablePath& path, std::int32_t frames, float span);

// The levels as colour words (bytes R, G, B, A): the timed, mixed, second,
// third and first levels as greys of alpha 0x80, then white of alpha 0 and
// black of alpha 0x80.
std::array<std::uint32_t, 7> turntableSwitchColours(const TurntablePath& path, std::int32_t frames, float span);

} // namespace varnel::assets
