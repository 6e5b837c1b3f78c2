#pragma once
// The keyboard and up to two gamepads: the event pump once per pass of the
// main loop, and the controls of one tick as a ControlState.

#include "host/live/window/sdl_host.hpp"
#include "replay/control_state.hpp"

#include <cstdint>

namespace varnel::host {

// The bytes of a ControlState.
namespace control {
inline constexpr std::size_t left = 0, right = 1, up = 2, down = 3, crossPressure = 4, squarePressure = 5, stickX = 6,
                             stickY = 7, start = 8, confirm = 9, back = 10, escape = 11, l1 = 12, r1 = 13, view = 14,
                             square = 15, circle = 16, lookBack = 17, select = 18, developerF9 = 19, browseKeys = 20,
                             p2Left = 25, p2Right = 26, p2Up = 27, p2Down = 28, p2Cross = 29, p2Square = 30,
                             p2Start = 31, p2Confirm = 32, p2Back = 33, p2L1 = 34, p2R1 = 35, p2L2 = 36, secondPad = 37,
                             firstPad = 38;
} // namespace control

// The settings menu's keys.
enum class MenuKey : std::uint8_t {
    settings = 0,
    up = 1,
    down = 2,
    left = 3,
    right = 4,
    confirm = 5,
    back = 6,
    previousPage = 7,
    nextPage = 8
};

namespace live {

// One gamepad's sample.
struct GamepadRead {
    std::uint8_t dpadLeft = 0, dpadRight = 0, dpadUp = 0, dpadDown = 0;
    std::uint8_t south = 0, east = 0, west = 0, north = 0;
    std::uint8_t startButton = 0, leftShoulder = 0, rightShoulder = 0, backButton = 0;
    std::int16_t leftX = 0, leftY = 0, leftTrigger = 0, rightTrigger = 0;
};

// A trigger's level: the axis shifted right by 7 (sign kept), within 0 to 255.
std::uint8_t triggerLevel(std::int16_t axis);

// Drains SDL's events; false when the run is to end (the window closed, or
// Escape when `escapeEnds`).
bool pumpEvents(SdlHost& host, bool escapeEnds);
ControlState readControls(SdlHost& host);
// Opens the pad of that device index (-1 for none) and every other pad no
// slot holds into the empty slots, and binds the motors to slot 0's pad.
void scanGamepads(SdlHost& host, int deviceIndex);

GamepadRead readGamepad(_SDL_GameController* pad);
void addFirstPad(const GamepadRead& pad, PadLayout layout, ControlState& state);
void addSecondPad(const GamepadRead& pad, PadLayout layout, ControlState& state);
bool lookBackPressed(const GamepadRead& pad, PadLayout layout);

} // namespace live
} // namespace varnel::host
