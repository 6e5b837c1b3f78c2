/*
 * Runs the view steps of a tick for a live race and for a replay. A live view goes through
 * flyoverCamera with the camera and trail state its caller passes in; a replay goes through
 * viewStage, which drives the demo camera on the first view and then the event ring, the scenery
 * sounds and the scenery lights. Both paths settle the camera first, select what is drawn from it,
 * and write light and draw marks back into the race state's cars. The light trails follow, told of
 * a camera cut by a changed cutCount.
 */
#include "sim/view/view_stage.hpp"

#include "sim/race/race_sound.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/view/draw_select.hpp"
#include "sim/view/flyover_camera.hpp"
#include "sim/view/light_trails.hpp"
#include "sim/view/scenery_events.hpp"
#include "sim/view/scenery_lights.hpp"

#include <cstring>

namespace varnel::sim {

namespace {

// The view steps' hub words beyond the layout header's.
constexpr std::size_t kFirstPlaces = 594; // two words, compared in the two-player replay
constexpr std::int32_t kRingTicks = 60;

} // namespace

// An empty list leaves present at 0, which flyoverCamera turns into a fault only when it needs the
// clock.
ClockStep clockStepOf(const Events& events) {
    ClockStep step;
    if (!events.leadIn.empty()) {
        step.record = events.leadIn.back();
        step.present = 1;
    }
    return step;
}

std::uint8_t cameraOption(const RaceView& view) {
    if (view.cameraCycle != 0) return 1;
    if (view.extraChaseCamera != 0) return 2;
    return 0;
}

ControlInput controlInputOf(const RaceState& state, std::int32_t view) {
    const std::uint32_t word = state.hub[hub::viewControls];
    // View 1 reads bytes 2 and 3, bits 16 to 31 of the word. A view above 1 would shift by 32 or
    // more, which is undefined, so view must be 0 or 1.
    const auto byte = [&](std::int32_t index) { return static_cast<std::uint8_t>((word >> (8 * index)) & 0xFFu); };
    ControlInput controls;
    controls.viewChange = byte(2 * view) != 0 ? 1 : 0;
    controls.lookBack = byte(2 * view + 1) != 0 ? 1 : 0;
    controls.buttons = view == 0 ? state.pads[0].held : 0;
    return controls;
}

void flyoverCamera(RaceState& state, const SimData& simData, const CarDrawFrames& frames, const ViewData& viewData,
                   std::int32_t view, ViewCamera& camera, CameraCarry& carry, DrawSelect& select,
                   LightTrailBank& trails, std::array<float, 2>& flyoverShake, const ClockStep& clockStep,
                   std::uint8_t option) {
    const ControlInput controls = controlInputOf(state, view);
    // Read before the camera steps, so that the trail update at the end can tell whether one of
    // them changed the count.
    const std::int32_t cutCount = camera.cutCount;
    selectCamera(camera, viewData, state, simData, controls, view, carry, option);
    if (view == 0 && state.hub[hub::phase] == 0) {
        if (clockStep.present == 0) {
            raiseSimFault("flyover camera",
                          "the tick's clock step is missing (the view of a race before its countdown needs it)");
        }
        flyoverFromState(camera, viewData.introShots, simData.course, viewData, state, clockStep.clock(), flyoverShake);
    }
    finishCamera(state, view);
    // selectView needs the finished camera and fills the select that the two write-backs and the
    // trails read, so it cannot move below them.
    selectView(select, state, simData, frames, viewData, camera, view);
    copyCarLight(state, select);
    markDrawnCars(state, select);
    updateLightTrails(trails, state, simData, frames, viewData.drawData, select, camera, camera.cutCount != cutCount,
                      view);
}

std::uint32_t replayShownCar(const RaceState& state) {
    // The second car is taken only in mode 6, and a tie selects it too. The words are compared as
    // signed, so 0xFFFFFFFF counts as -1.
    std::uint32_t car = state.hub[hub::raceCars];
    if (raceModeFromHub(state) == 6 &&
        static_cast<std::int32_t>(state.hub[kFirstPlaces + 1]) <= static_cast<std::int32_t>(state.hub[kFirstPlaces]))
        car = state.hub[hub::raceCars + 1];
    // One unsigned comparison covers both ends: car 0 wraps to 4294967295 and fails just as car 15
    // does.
    if (car - 1u >= 14u) raiseSimFault("replay", "the shown car is not a car of the pool");
    return car;
}

DemoCameraInput replayCameraInput(const RaceState& state, const ControllerSetUp& firstPad) {
    const PadDriverRecord& pad = state.pads[0];
    DemoCameraInput input;
    // The buttons are single bits: pressed = 0x12 sets nextView and nextCar and leaves previousCar
    // at 0.
    input.nextView = (pad.pressed >> 4) & 1u;
    input.previousCar = pad.pressed & 1u;
    input.nextCar = (pad.pressed >> 1) & 1u;
    input.scheme = pad.type;
    input.present = pad.secondWord == 4 ? 1 : 0;
    input.buttons = pad.held;
    input.wheel = pad.wheel;
    input.analogue = pad.analogue;
    input.stickCentre = firstPad.steeringCentre;
    input.deadZone = firstPad.steeringLimits[0];
    input.fullRange = firstPad.steeringLimits[1];
    return input;
}

void demoCameraStep(RaceState& state, const SimData& simData, const ViewData& viewData, RaceView& view,
                    const DemoCameraInput& input) {
    DemoCameraState& demo = view.demoCameraState;
    ViewCamera& camera = view.first.camera;
    // Runs before the listener steps because they use the camera pose and demo state it works on.
    // In viewStage the ring's ticks advance only later, so this call gets the count from before
    // this tick's step.
    demoCamera(demo, camera, viewData, state, simData, input, view.ring.ticks);
    // One answer serves both listener calls, so the level and the pose follow the same choice of
    // free view or race.
    const bool free = maskAllows(demo);
    silentListenerLevel(state, free, static_cast<std::uint32_t>(demo.courseNode));
    camera.listener = silentListenerPose(state, camera.position, camera.direction, free);
}

void demoViewSelect(RaceState& state, const SimData& simData, const ViewData& viewData, RaceView& view,
                    std::uint32_t shownCar, bool cut) {
    FirstView& first = view.first;
    // The select takes a car index from 0, while shownCar counts from 1.
    selectDemoView(first.select, state, simData, view.carDrawFrames, viewData, first.camera,
                   static_cast<std::int32_t>(shownCar) - 1, maskAllows(view.demoCameraState));
    copyCarLight(state, first.select);
    markDrawnCars(state, first.select);
    updateLightTrails(first.trails, state, simData, view.carDrawFrames, viewData.drawData, first.select, first.camera,
                      cut, 0);
}

void viewStage(RaceState& state, const SimData& simData, const ViewData& viewData, RaceView& view,
               const ControllerSetUp& firstPad, const StartSignalInput& recorded, const Events& events) {
    // Kept from before the demo camera moves; the comparison below yields the cut flag for the
    // trails.
    const std::int32_t cutCount = view.first.camera.cutCount;
    view.first.startSignal.step(recorded);
    demoCameraStep(state, simData, viewData, view, replayCameraInput(state, firstPad));
    const std::uint32_t shown = replayShownCar(state);
    demoViewSelect(state, simData, viewData, view, shown, view.first.camera.cutCount != cutCount);
    advanceEventRing(view, events);
    // Needs the listener that demoCameraStep has just placed. The lights come after it, so they
    // use the slots as the scenery step leaves them.
    runScenerySounds(view.scenery, viewData.scenery, sceneryEventFacts(state), state, simData,
                     view.first.camera.listener);
    updateLightNodes(view.scenery, viewData.drawData.light);
}

void resetReplayView(RaceView& view) {
    // A replay keeps the followed car with its timing and flags, the seed,
    // free view 2's state and the view constant.
    constexpr std::size_t kKeptFrom = offsetof(DemoCameraState, followed);
    // The kept fields are copied as one block of bytes, so their order in DemoCameraState matters.
    // The assertion stops the build if the block is no longer 40 bytes long.
    constexpr std::size_t kKeptTo = offsetof(DemoCameraState, freeView2) + sizeof(FreeView2State);
    static_assert(kKeptTo - kKeptFrom == 16 + 8 + 16);
    DemoCameraState& demo = view.demoCameraState;
    DemoCameraState fresh;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&fresh) + kKeptFrom,
                reinterpret_cast<const std::uint8_t*>(&demo) + kKeptFrom, kKeptTo - kKeptFrom);
    fresh.viewConstant = demo.viewConstant;
    demo = fresh;
    resetLightTrails(view.first.trails);
}

void advanceEventRing(RaceView& view, const Events& events) {
    EventRing& ring = view.ring;
    ring.ticks += 1;
    for (const SparkEvent& record : events.sparks) {
        // A full ring gives up its oldest entry: with head 3 and count 8, head becomes 4 and count
        // 7, and the new record goes to (4 + 7) & 7 = 3, the place just freed.
        if (ring.count == 8) {
            ring.head = (ring.head + 1) & 7u;
            ring.count = 7;
        }
        EventRingEntry& entry = ring.entries[(ring.head + static_cast<std::uint32_t>(ring.count)) & 7u];
        entry.stamp = ring.ticks;
        entry.record = record;
        ring.count += 1;
    }
    // Entries lie in stamp order from the head, so the loop may stop at the first young one. A
    // record stamped 100 is dropped when ticks reaches 160.
    while (ring.count > 0 && ring.ticks - ring.entries[ring.head].stamp >= static_cast<std::uint32_t>(kRingTicks)) {
        ring.head = (ring.head + 1) & 7u;
        ring.count -= 1;
    }
}

// The mark is only set here: a car that is not handed over keeps the value it had.
void markDrawnCars(RaceState& state, const DrawSelect& select) {
    for (std::size_t car = 0; car < 14; ++car)
        if (select.handedOver[car] != 0) state.cars[car].dumpMark = 1;
}

void copyCarLight(RaceState& state, const DrawSelect& select) {
    for (std::size_t car = 0; car < 14; ++car) {
        // An unlit car keeps its earlier tint levels.
        if (select.lit[car] == 0) continue;
        for (std::size_t i = 0; i < 3; ++i) state.cars[car].tintLevel[i] = select.light[car].colours[i];
    }
}

} // namespace varnel::sim
