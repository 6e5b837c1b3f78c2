#pragma once
// The base of every flow screen and what a screen sees on each tick besides
// its input (the kinds of screen and the tick's input are the lead-in's).

#include "host/race/lead_in.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::flow {

// The name the windowed run's summary gives the kind ("the logo", ...).
const char* summaryName(host::ScreenKind kind);

// Which frame a screen picture holds (the variant of its picture source's
// answer): the logo's, the title's, a loading picture, the cinematic's, the
// menus' scene.
inline constexpr std::uint32_t kLogoPicture = 0;
inline constexpr std::uint32_t kTitlePicture = 1;
inline constexpr std::uint32_t kLoadingPicture = 2;
inline constexpr std::uint32_t kCinematicPicture = 3;
inline constexpr std::uint32_t kMenuScenePicture = 4;

// The race cameras' state carried from one race to the next.
using CameraCarry = std::array<std::uint8_t, 8>;

struct ScreenContext {
    // The game's C library random state, carried from race to race.
    std::uint32_t* randomState = nullptr;
    // The exit word stored at the last change of screen.
    std::uint8_t lastExitWord = 0;
    // Flow ticks before this one: a screen that sees a number other than one
    // more than at its own last tick has been entered anew.
    std::uint64_t flowTick = 0;
    // May be null: the screen then neither hands it to its race nor takes it back.
    CameraCarry* cameraCarry = nullptr;
    // The live controls' last press came from the keyboard: the rows the
    // flow's screens run (the results, the replay offer, the music room, the
    // ending) name its keys in their help lines, as the menus' frames do.
    bool keysLast = false;
};

class Screen {
public:
    virtual ~Screen() = default;
    // 1 when the screen is done, 0 while it goes on.
    virtual std::uint8_t tick(const host::FlowTickInput& input, ScreenContext& context) = 0;
    // Read once, right after tick returned 1: where the flow goes next.
    virtual std::uint8_t exitWord() = 0;
};

} // namespace varnel::flow
