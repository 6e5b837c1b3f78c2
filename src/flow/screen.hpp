#pragma once
// The base of every flow screen, the kinds of screen and what a screen sees
// on each tick.

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::flow {

enum class ScreenKind : std::uint8_t {
    logo = 0,
    title = 1,
    loadingWait = 2,
    demo = 3,
    cinematic = 4,
    results = 5,
    race = 6,
    replay = 7,
    menus = 8,
    ending = 9,
    musicPlayer = 10,
};
inline constexpr std::size_t kScreenKinds = 11;

// The name the windowed run's summary gives the kind ("the logo", ...).
const char* summaryName(ScreenKind kind);

// The input of one flow tick.
struct ScreenInput {
    // Start is down on this tick (held, not only newly pressed).
    std::uint8_t start = 0;
    // Bytes 12 and 13 of the tick's controls.
    std::uint8_t keyA = 0;
    std::uint8_t keyB = 0;
};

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
};

class Screen {
public:
    virtual ~Screen() = default;
    // 1 when the screen is done, 0 while it goes on.
    virtual std::uint8_t tick(const ScreenInput& input, ScreenContext& context) = 0;
    // Read once, right after tick returned 1: where the flow goes next.
    virtual std::uint8_t exitWord() = 0;
};

} // namespace varnel::flow
