/*
 * Runs one whole tick and hands the result to the view. tickRace and tickDemo both go through
 * tickCore, which moves the sound on and then takes one of three ways: replay start, replay tick
 * or race step. They then build the car draw frames from the new state, and the cameras, the draw
 * selection and the scenery come after those. view.fade carries the demo's progress between ticks
 * through demoFade. queryRace stands apart: it rewrites the lap tables and the player's car in the
 * state, and only once its checks have passed.
 */
#include "sim/race/race_entries.hpp"

#include "sim/drivers/pad_driver.hpp"
#include "sim/facts/car_draw_frames.hpp"
#include "sim/race/race_rules.hpp"
#include "sim/race/race_sound.hpp"
#include "sim/race/race_step.hpp"
#include "sim/race/start_signal.hpp"
#include "sim/sound_driver/sound_driver.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/view/draw_select.hpp"
#include "sim/view/scenery_events.hpp"
#include "sim/view/scenery_lights.hpp"
#include "sim/view/view_stage.hpp"

#include <algorithm>

namespace varnel::sim {

namespace {

constexpr std::int32_t kFadeTicks = 120;
// Compared after the count is raised, so a count from 0 starts the fade-out on tick 7080, and the
// demo ends 120 ticks later, on tick 7200.
constexpr std::int32_t kDemoShownTicks = 7079;
constexpr std::int32_t kAverageLapFloor = 3600;

// A refusal of the finish request with its text's length.
template <std::size_t N> FinishRequestResult refusal(const char (&text)[N]) { return {text, N - 1, true}; }

std::int32_t signedWord(const RaceState& state, std::size_t index) {
    return static_cast<std::int32_t>(state.hub[index]);
}

// The tick's screen fade from the replay's fade colour; the flash group
// stays clear.
void replayScreenFade(RaceView& view, const ReplayRun* run) {
    view.screenFade = {};
    if (run == nullptr) return;
    view.screenFade[0].colour = run->fadeColour;
    view.screenFade[0].level = run->fadeAlpha;
}

} // namespace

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
    // An ask wins over a replay already playing; the tick returns before replayTick and raceStep.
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

void tickRace(RaceState& state, const SimData& simData, const ViewData& viewData, RaceView& view,
              const std::array<ControllerSetUp, 2>& controls, const TickInput& input, Events& events) {
    ReplayRun* run = input.replayRun;
    // Settled before tickCore, which may change the run: the view below then stays on the same
    // path even if the replay stops within this tick.
    const bool playsReplay = run != nullptr && run->playing != 0 && input.replayAsked == 0;
    // Kept because the race step can change the pause: a tick that begins one has 0 here and still
    // goes on to its cameras.
    const std::uint32_t pausedBefore = state.hub[hub::paused];

    // The listener is the first view's camera; a replay's two listener bytes
    // live in the demo camera's record and pass through the driver.
    const ViewCamera& camera = view.first.camera;
    // Taken before a camera moves, so the sound hears from where the camera stood when the tick
    // began.
    const SoundListenerPart listener = tickInputPart(camera.listener, camera.mode, camera.viewScale);
    if (playsReplay) saveListenerFlags(state, view.demoCameraState.listenerFlags);
    tickCore(state, simData, controls, input, listener, events);
    if (playsReplay) restoreListenerFlags(view.demoCameraState.listenerFlags, state);
    buildCarDrawFrames(state, simData, view.carDrawFrames.serial, view.carDrawFrames);

    if (input.replayAsked != 0) {
        resetReplayView(view);
        replayScreenFade(view, run);
        return;
    }
    if (playsReplay) {
        viewStage(state, simData, viewData, view, controls[0], startSignalInputOf(run->signalFacts), events);
        replayScreenFade(view, run);
        return;
    }
    const bool playback = state.hub[hub::playbackFlag] != 0;
    if (pausedBefore != 0) {
        // A paused tick: the scenery events only; no start signal, camera,
        // draw select, trails or ring. The tick that ends the pause goes on
        // without the start signal.
        if (state.hub[hub::paused] != 0) {
            if (playback) return;
            runScenerySounds(view.scenery, viewData.scenery, sceneryEventFacts(state), state, simData,
                             view.first.camera.listener);
            return;
        }
    } else if (!playback) {
        view.first.startSignal.step(startSignalInput(state, simData));
    }
    const ClockStep clockStep = clockStepOf(events);
    if (playback) return;

    // Each view's camera, what it draws and its trails; the second view in
    // the two-player race past the flyover, else the rear mirror.
    const std::uint8_t option = cameraOption(view);
    const std::int32_t mode = raceModeFromHub(state);
    flyoverCamera(state, simData, view.carDrawFrames, viewData, 0, view.first.camera, view.first.carry,
                  view.first.select, view.first.trails, view.flyoverShake, clockStep, option);
    if (mode == 6 && state.hub[hub::phase] != 0) {
        flyoverCamera(state, simData, view.carDrawFrames, viewData, 1, view.second.camera, view.second.carry,
                      view.second.select, view.second.trails, view.flyoverShake, clockStep, option);
    }
    // The mirror borrows view.second, which the two-player race fills for its second player, so
    // the mode test keeps the two from writing over each other.
    if (view.rearMirror != 0 && mode != 6 && state.hub[hub::playerCount] == 1 && state.hub[hub::phase] != 0 &&
        view.first.camera.mode == 0) {
        rearMirrorCamera(view.second.camera, view.first.camera, viewData, state, simData);
        selectRearMirror(view.second.select, state, simData, view.carDrawFrames, viewData, view.second.camera);
    }

    // The ring of effect records, the scenery events with their sounds and
    // the course's light nodes.
    advanceEventRing(view, events);
    runScenerySounds(view.scenery, viewData.scenery, sceneryEventFacts(state), state, simData,
                     view.first.camera.listener);
    updateLightNodes(view.scenery, viewData.drawData.light);
}

// The kinds run in order: 0 fades in, 1 shows the demo, 2 fades out and 3 is over.
DemoFadeResult demoFade(DemoFade& fade, bool pressed, bool hold) {
    DemoFadeResult result{};
    if (fade.kind == 0) {
        result.colour = {255, 255, 255};
        // The white runs out with the ticks left: 120 gives 127, 60 gives 63 and 1 gives 1.
        result.alpha = fade.ticksLeft * 127 / kFadeTicks;
    } else if (fade.kind == 2) {
        // The same ramp turned round: 120 ticks left gives 0, 60 gives 64 and 1 gives 126.
        result.alpha = 127 - fade.ticksLeft * 127 / kFadeTicks;
    }
    fade.ticksShown += 1;
    if (fade.kind == 0) {
        fade.ticksLeft -= 1;
        // The end is a test for exactly 0, so a fade has to start with at least 1 tick left.
        if (fade.ticksLeft == 0) fade.kind = 1;
    } else if (fade.kind == 2) {
        fade.ticksLeft -= 1;
        if (fade.ticksLeft == 0) fade.kind = 3;
    }
    bool ended = false;
    if (!hold) {
        // Kinds 2 and 3 are left out, or the passed time-out would set the fade-out back to 120
        // ticks on each tick and it would never end.
        if (fade.kind != 2 && fade.kind != 3 && fade.ticksShown > kDemoShownTicks) {
            fade.kind = 2;
            fade.ticksLeft = kFadeTicks;
        }
        ended = pressed;
    }
    // Outside the hold test: a fade-out already running still ends the demo while hold is set.
    if (!ended) ended = fade.kind == 3;
    result.ended = ended ? 1 : 0;
    return result;
}

bool tickDemo(RaceState& state, const SimData& simData, const ViewData& viewData, RaceView& view,
              const std::array<ControllerSetUp, 2>& controls, const TickInput& input, Events& events, bool pressed,
              bool hold) {
    if (raceModeFromHub(state) != 8) throw SimFault("demo run: the race is not the demo (mode 8)");
    const ViewCamera& camera = view.first.camera;
    saveListenerFlags(state, view.demoCameraState.listenerFlags);
    tickCore(state, simData, controls, input, tickInputPart(camera.listener, camera.mode, camera.viewScale), events);
    restoreListenerFlags(view.demoCameraState.listenerFlags, state);
    buildCarDrawFrames(state, simData, view.carDrawFrames.serial, view.carDrawFrames);

    // Kept from before the step, so the change from showing (1) to fading out (2) is seen on one
    // tick alone.
    const std::uint8_t kindBefore = view.fade.kind;
    const DemoFadeResult fade = demoFade(view.fade, pressed, hold);
    view.screenFade[0].colour = fade.colour;
    view.screenFade[0].flag = 0;
    view.screenFade[0].level = fade.alpha;
    if (simData.sound.present != 0) {
        const bool fadeStarts = kindBefore == 1 && view.fade.kind == 2;
        // True on one tick, the 110th step of the fade-out, with 10 of its 120 ticks left.
        const bool stops = kindBefore == 2 && view.fade.kind == 2 && view.fade.ticksLeft == 10;
        SoundDriver(state.soundDriver, simData.sound).fadeOut(fadeStarts, stops, input.voiceStates, events);
    }

    // The demo camera with no pad, the listener from it, then what the
    // first view draws of the followed car (hub word 23 + the camera's
    // index) and its trails.
    const std::int32_t cutCount = view.first.camera.cutCount;
    demoCameraStep(state, simData, viewData, view, DemoCameraInput{});
    const std::int32_t index = view.demoCameraState.followed;
    // The index is tested before it is used to read the hub. Less 1 as unsigned, a car word of 0
    // wraps to a huge value, so only 1 to 14 pass.
    if (index < 0 || index > 13 || state.hub[hub::raceCars + static_cast<std::size_t>(index)] - 1u >= 14u)
        throw SimFault("demo run: the followed car is not a car of the pool");
    demoViewSelect(state, simData, viewData, view, state.hub[hub::raceCars + static_cast<std::size_t>(index)],
                   view.first.camera.cutCount != cutCount);

    // The ring, the scenery events at the demo camera's course node and the
    // light nodes.
    advanceEventRing(view, events);
    SceneryEventFacts facts = sceneryEventFacts(state);
    facts.leaderNode = static_cast<std::uint32_t>(view.demoCameraState.courseNode);
    runScenerySounds(view.scenery, viewData.scenery, facts, state, simData, view.first.camera.listener);
    updateLightNodes(view.scenery, viewData.drawData.light);
    return fade.ended != 0;
}

FinishRequestResult queryRace(RaceState& state, const SimData& simData) {
    if (state.endFlag != 0) return refusal("the race has ended");
    if (state.hub[hub::paused] != 0) return refusal("the race is paused");
    // Both words have to be 3: a change of phase that has been asked for but not yet made refuses
    // as well.
    if (state.hub[hub::phase] != 3 || state.hub[hub::askedPhase] != 3)
        return refusal("the race is not running (the flyover, the countdown or the finish)");
    switch (raceModeFromHub(state)) {
        case 3:
        case 4:
        case 5:
        case 6:
        case 8:
            return refusal("this mode has no finish by laps to win (Free Run, the 99 trial, the two-player race, "
                           "Chomper)");
        default:
            break;
    }
    if (state.hub[hub::playerCount] != 1) return refusal("the race has no single first player");
    const std::uint32_t playerRef = state.hub[hub::playerCars];
    CarRecord& car = carRef(state, playerRef);
    const std::int32_t lap = car.lapCount;
    const std::int32_t end = signedWord(state, hub::lapThreshold);
    const std::int64_t capacity = 100; // one player's lap tables
    if (end <= 0) return refusal("the race has no laps to finish");
    if (lap > end) return refusal("the car has finished its laps");
    if (std::int64_t{end} + 1 > capacity) return refusal("the race has more laps than the tables hold");
    const std::int32_t ring = simData.course.ringLength;
    if (ring <= 0) return refusal("the course has no key ring");

    // Every car the list names is checked before anything is written.
    carCountGuard(state, "the finish request");
    const std::uint32_t cars = state.hub[hub::carCount];
    for (std::uint32_t i = 0; i < cars; ++i) carRef(state, state.hub[hub::raceCars + i]);

    // Lap l sits at entry l - 1, and the added 99 keeps the dividend from going negative: lap 1
    // gives 0, lap 99 gives 98.
    auto entry = [](std::int32_t l) { return static_cast<std::size_t>((l + 99) % 100); };
    const std::int32_t last = std::max(lap, 1);
    std::int64_t average = kAverageLapFloor;
    if (last > 1) {
        std::int64_t sum = 0;
        for (std::int32_t l = 1; l < last; ++l) sum += signedWord(state, hub::lapTicks + entry(l));
        // Finished laps of 4000, 4200 and 4100 ticks give 12300 / 3 = 4100; an average under 3600
        // is raised to it, and on the first lap 3600 stands.
        average = std::max<std::int64_t>(sum / (last - 1), kAverageLapFloor);
    }
    const float tickLength = simData.constantF32(constants::timeStep);
    // The running lap keeps its own ticks if they are already above the average. With average
    // 4100, lap 4 at 900 ticks and end 6, laps 4 and 5 get 4100 and lap 6 gets 4099.
    for (std::int32_t l = last; l <= end; ++l) {
        std::int64_t time =
            l == last ? std::max<std::int64_t>(signedWord(state, hub::lapTicks + entry(l)), average) : average;
        if (l == end) time -= 1;
        const auto ticks = static_cast<std::int32_t>(time);
        state.hub[hub::lapTicks + entry(l)] = static_cast<std::uint32_t>(ticks);
        state.hub[hub::lapTable + entry(l)] = static_cast<std::uint32_t>(lapTimeFromTicks(ticks, tickLength, 0));
    }

    const std::int64_t d = ring;
    std::int64_t reach = std::int64_t{end} * d;
    for (std::uint32_t i = 0; i < cars; ++i) {
        const std::uint32_t reference = state.hub[hub::raceCars + i];
        // Counting the player's own car would set the goal a ring ahead of itself.
        if (reference == playerRef) continue;
        // One ring beyond the rival, so the player ends at least a full ring ahead of every other
        // car in the list.
        reach = std::max(reach, d + carRef(state, reference).rankKey);
    }
    // The lower of the two counts, so that both reach the goal after the same gain.
    const std::int64_t behind = std::min(car.rankKey, car.ringDistance);
    // Rounded up to whole rings, which keeps the car at the same place on the course. With d =
    // 1000, reach 6000 and behind 3250, (6000 + 1000 - 3250 - 1) / 1000 = 3, and 3250 + 3000
    // passes 6000.
    const std::int64_t laps = reach > behind ? (reach + d - behind - 1) / d : 0;
    const auto gain = static_cast<std::uint32_t>(laps * d);
    car.ringDistance = static_cast<std::int32_t>(static_cast<std::uint32_t>(car.ringDistance) + gain);
    car.rankKey = static_cast<std::int32_t>(static_cast<std::uint32_t>(car.rankKey) + gain);
    car.lapCount = end;
    return {};
}

} // namespace varnel::sim
