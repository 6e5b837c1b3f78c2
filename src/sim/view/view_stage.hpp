#pragma once
// The view steps of a tick: each view's camera with the flyover before the
// countdown, what the view draws and its light trails, the replay's view
// steps through the demo camera, the reset a replay starts with, the ring
// of recent effect records and the two write-backs into the car records.

#include "sim/events/events.hpp"
#include "sim/race/start_signal.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/view_records.hpp"
#include "sim/view/demo_camera.hpp"
#include "sim/view/race_cameras.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

// The tick's clock step: the last record of the Events' sixth list, and
// whether there was one.
struct ClockStep {
    LeadInEvent record;
    std::uint8_t present = 0;
    std::uint32_t clock() const { return static_cast<std::uint32_t>(record.value); }
};
ClockStep clockStepOf(const Events& events);

// The camera option of the view record: 1 when the view change cycles all
// four modes, else 2 when the chase mode has its second stage, else 0.
std::uint8_t cameraOption(const RaceView& view);

// A view's controls: bytes 2 view and 2 view + 1 of hub word 684 as 0 or 1,
// and for view 0 the first pad's button word.
ControlInput controlInputOf(const RaceState& state, std::int32_t view);

// The view step of one view of the live race: the camera, the flyover of
// view 0 before the countdown, the view's node slot, what it draws and its
// light trails.
void flyoverCamera(RaceState& state, const SimData& simData, const CarDrawFrames& frames, const ViewData& viewData,
                   std::int32_t view, ViewCamera& camera, CameraCarry& carry, DrawSelect& select,
                   LightTrailBank& trails, std::array<float, 2>& flyoverShake, const ClockStep& clockStep,
                   std::uint8_t option);

// The car a replay shows: in the two-player race hub word 24's when hub word
// 595 is not above hub word 594, else hub word 23's (checked, 1 to 14).
std::uint32_t replayShownCar(const RaceState& state);

// The replay's camera input from the first pad: its newly pressed bits 4,
// 0 and 1 (next view, previous car, next car), its type as the control
// scheme, whether its second word is 4 (present), its buttons, wheel word
// and analogue bytes, and the first pad's type-3 steering centre, low and
// high bytes. The demo's input is all zero.
DemoCameraInput replayCameraInput(const RaceState& state, const ControllerSetUp& firstPad);

// The demo camera on the first view, then the silent listener: player 0's
// node and presence, and the first view camera's listener, from the demo
// camera's free view or else the race's first place.
void demoCameraStep(RaceState& state, const SimData& simData, const ViewData& viewData, RaceView& view,
                    const DemoCameraInput& input);

// What the first view of the demo or the replay draws, following car
// `shownCar` (1 to 14), the light written back, the drawn cars marked, and
// the first view's light trails (`cut`: the camera cut this tick).
void demoViewSelect(RaceState& state, const SimData& simData, const ViewData& viewData, RaceView& view,
                    std::uint32_t shownCar, bool cut);

// The replay's view steps.
void viewStage(RaceState& state, const SimData& simData, const ViewData& viewData, RaceView& view,
               const ControllerSetUp& firstPad, const StartSignalInput& recorded, const Events& events);

// The reset of a replay's start: the demo camera's state cleared but for
// the pieces a replay keeps, and the first view's light trails new.
void resetReplayView(RaceView& view);

// The ring of the last eight effect records, each dropped 60 view ticks
// after its stamp.
void advanceEventRing(RaceView& view, const Events& events);

// The cars handed over to the drawing are marked drawn (car word 722's low
// half); the lit cars take their light's first three colour words (car
// words 234 to 236).
void markDrawnCars(RaceState& state, const DrawSelect& select);
void copyCarLight(RaceState& state, const DrawSelect& select);

} // namespace varnel::sim
