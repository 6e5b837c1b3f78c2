#include "sim/race_entries.hpp"

#include "sim/pad_driver.hpp"
#include "sim/race_sound.hpp"
#include "sim/race_step.hpp"
#include "sim/sim_fault.hpp"

namespace varnel::sim {

void tickCore(RaceState& state, const SimData& simData, const std::array<ControllerSetUp, 2>& controls,
              const TickInput& input, const SoundListenerPart& listener, Events& events) {
    state.hub[hub::tickWord] = input.tickWord;
    padVibration(state, simData.pad, controls, input.pads);
    // The sound: the streams' progress of the mixer's last report, the cars'
    // sound for the first view's listener, then the flush against the
    // report's voice states (nothing when the race has no sound).
    streamProgressTick(state, simData, input, events);
    soundTick(state, simData, listener, events);
    soundFlush(state, simData, input, events);
    if (input.replayAsked != 0) {
        if (input.replayRun == nullptr)
            throw SimFault("the replay was asked for and the tick has no ReplayRun to play it from");
        replayStart(state, simData, events, *input.replayRun, input.replayOption);
        return;
    }
    if (input.replayRun != nullptr && input.replayRun->playing != 0) {
        replayTick(state, simData, events, *input.replayRun, input.voiceStates);
        return;
    }
    raceStep(state, simData, events, input.pauseInput, input.replayRun);
}

void tickRace(RaceState& state, const SimData& simData, const ViewData&, RaceView& view,
              const std::array<ControllerSetUp, 2>& controls, const TickInput& input, Events& events) {
    const bool replaying = input.replayRun != nullptr && input.replayRun->playing != 0 && input.replayAsked == 0;
    // The listener is the first view's camera; a replay's two listener bytes
    // live in the demo camera's record and pass through the driver.
    const ViewCamera& camera = view.first.camera;
    const SoundListenerPart listener = tickInputPart(camera.listener, camera.mode, camera.viewScale);
    if (replaying) saveListenerFlags(state, view.demoCameraState.listenerFlags);
    tickCore(state, simData, controls, input, listener, events);
    if (replaying) restoreListenerFlags(view.demoCameraState.listenerFlags, state);
}

bool tickDemo(RaceState& state, const SimData& simData, const ViewData& viewData, RaceView& view,
              const std::array<ControllerSetUp, 2>& controls, const TickInput& input, Events& events, bool skip,
              bool demoRun) {
    TickInput demoInput = input;
    demoInput.replayRun = nullptr;
    tickRace(state, simData, viewData, view, controls, demoInput, events);
    if (skip && !demoRun) return true;
    return view.fade.kind == 3;
}

std::optional<std::string> queryRace(RaceState& state, const SimData&, RaceQuery query) {
    if (query != RaceQuery::endAsWin) return std::string("the race knows no such query");
    if (state.endFlag != 0) return std::string("the race has already ended");
    const std::uint32_t first = state.hub[hub::playerCars];
    if (first - 1u >= 14u) return std::string("the race has no first player's car");
    state.cars[first - 1].place = 0;
    state.endReason = 0x20003;
    state.endFlag = 1;
    return std::nullopt;
}

} // namespace varnel::sim
