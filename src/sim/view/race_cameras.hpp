#pragma once
// The race camera of each view: mode 0 behind the car, the chase mode, the
// low mode and the rear-facing mode, the view change and the look-back, the
// rear mirror, and the view matrix every camera ends with. Single precision
// in the game's order, sines and cosines from the console-exact sinCos.

#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/view_records.hpp"
#include "sim/view/chase_camera.hpp"

#include <cstdint>

namespace varnel::sim {

// The camera constants the race camera reads by index.
namespace cameraconst {
inline constexpr std::size_t projection = 0;
inline constexpr std::size_t twoPlayerProjection = 1;
inline constexpr std::size_t heightFactor = 2;
inline constexpr std::size_t lookBackHeight = 3;
inline constexpr std::size_t lookBackTop = 4; // then its wrap, low test and add
inline constexpr std::size_t viewScale = 9;
inline constexpr std::size_t chaseProjection = 22;
inline constexpr std::size_t lowProjection = 49;
inline constexpr std::size_t rearProjection = 60;
} // namespace cameraconst

// A view's controls of the tick: the view change and the look-back (0 or
// 1) and the first pad's button word (0 for the second view).
struct ControlInput {
    std::uint8_t viewChange = 0;
    std::uint8_t lookBack = 0;
    std::uint16_t buttons = 0;
};

// What the camera reads of the race for one view, built each step. The
// four vectors are the followed car's words 0 to 3 (its position), 4 to 7,
// 8 to 11 (its angles) and 20 to 23; `bodyA` and `bodyB` are its body's
// words 2 and 10.
struct CameraInput {
    std::int32_t view = 0;
    std::int32_t phase = 0;
    std::int32_t mode = 0;
    std::uint32_t playerCount = 0;
    bool playback = false;
    float k = 0.0f; // the race constants' word 0
    Vec4 position{};
    Vec4 second{};
    Vec4 angles{};
    Vec4 sixth{};
    float bodyA = 0.0f;
    float bodyB = 0.0f;
    std::int32_t node = 0;
    float lateral = 0.0f; // car word 77
    ControlInput controls;
    std::int32_t paused = 0;     // hub word 47
    std::int32_t pauseClock = 0; // hub word 49
};

// The view's car reference less one (0 to 13): hub word 23 for view 0, 24
// for view 1.
std::int32_t viewCar(const RaceState& state, std::int32_t view);

// The camera's input for `view` (the mode fault for a mode word no writer
// produces).
CameraInput cameraInput(const RaceState& state, const SimData& simData, std::int32_t view,
                        const ControlInput& controls);

// The camera step of one view: the view change, the look-back and, past the
// race's flyover, the placement by the camera's mode. The camera and the
// carry are written only when the step succeeds.
void selectCamera(ViewCamera& camera, const ViewData& viewData, const RaceState& state, const SimData& simData,
                  const ControlInput& controls, std::int32_t view, CameraCarry& carry, std::uint8_t option);

// After the flyover: the view's node slot takes the view car's course node.
void finishCamera(RaceState& state, std::int32_t view);

// The rear mirror of the one-player race: the first view's camera turned
// to the rear mode.
void rearMirrorCamera(ViewCamera& mirror, const ViewCamera& first, const ViewData& viewData, const RaceState& state,
                      const SimData& simData);

// The view matrix of a camera at `position` turned by `angles`: the
// rotation about Y, then X, then Z (from the negated angles) and the
// translation row -position times it.
Mat4 viewMatrix(const Vec4& angles, const Vec4& position);

// The point (0, 0, a x k, 1) turned by the negated angles, Z first, then X,
// then Y.
Vec4 offsetPoint(const Vec4& angles, float a, float k);

// Mode 0 (and its look-back): sets the camera's projection and
// look-back flag and answers the position and direction.
CameraPlacement cameraModeZero(ViewCamera& camera, const CameraInput& input, const ViewData& viewData);

// The follow placement as the demo camera calls it: mode 0 on a follow
// record.
inline CameraPlacement followPlacement(ViewCamera& camera, const CameraInput& input, const ViewData& viewData) {
    return cameraModeZero(camera, input, viewData);
}

// The rotation made of two angles: about X by `a`, then about Y by `b`.
Mat4 twoAngleRotation(float a, float b);

} // namespace varnel::sim
