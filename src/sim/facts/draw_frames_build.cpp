/*
 * Assembles one tick's frame facts from the race state, the view record, the events and the
 * snapshot. View 0 is completed first, because the split screen and the rear mirror both start
 * view 1 as a copy of it. Steps that can fail hand back an outcome, and the first failure ends the
 * build. The snapshot carries what the next tick compares with or continues from: the serial, the
 * cars' memories and the HUD records.
 */
#include "sim/facts/draw_frames_build.hpp"

#include "sim/facts/effect_facts.hpp"
#include "sim/facts/hud_facts.hpp"
#include "sim/facts/object_facts.hpp"

namespace varnel::sim {

namespace {

using Result = core::Outcome<core::Done>;

const ViewFacts kDefaultView{};

std::int32_t signedHub(const RaceState& state, std::size_t word) { return static_cast<std::int32_t>(state.hub[word]); }

void startSignalFacts(const RaceState& state, const StartSignal& signal, StartSignalFacts& facts) {
    facts.fadeIn = signal.fadeIn;
    facts.fadeOut = signal.fadeOut;
    facts.blink = signal.blink;
    facts.sign = signal.sign;
    facts.message = signal.message;
    facts.reverse = state.hub[hub::reverse] != 0 ? 1 : 0;
    const std::int32_t mode = signedHub(state, hub::modeWord);
    const bool signalMode = (mode >= 0 && mode <= 2) || (mode >= 4 && mode <= 6);
    const std::uint32_t car = state.hub[hub::trackChoice]; // the start signal's car index, 0 to 13
    if (signalMode && state.hub[hub::playbackFlag] == 0 && car <= 13) {
        // A phase lasts 8 ticks and the cycle 64: tick 20 gives 20 / 8 = 2 and so phase 3, tick 64
        // phase 1 again. Phase and car are stored one up, so 0 can mean no signal.
        facts.signalPhase = static_cast<std::uint32_t>(((signal.ticks / 8) & 7) + 1);
        facts.signalCar = car + 1;
    } else {
        facts.signalPhase = 0;
        facts.signalCar = 0;
    }
}

void flyoverFacts(const ViewCamera& camera, FlyoverFacts& facts) {
    facts.first = static_cast<std::uint8_t>(camera.flyoverState[0]);
    for (std::size_t w = 0; w < facts.words.size(); ++w) facts.words[w] = camera.flyoverState[w + 1];
}

} // namespace

Result buildDrawFrames(ViewSnapshot& snapshot, const RaceState& state, const RaceView& view, const Events& events,
                       FrameFacts& building, bool replaying) {
    // The tick's draw frames must be new, and the race's cars must fit.
    Result checked = checkDrawFrames(snapshot, state, view.carDrawFrames);
    if (!checked.ok) return checked;
    building.viewCount = 1;
    ViewFacts& v = building.views[0];
    ViewFacts& w = building.views[1];
    // Both views are reset, so view 1 holds nothing of an earlier tick when only one view is
    // shown.
    w = kDefaultView;
    v = kDefaultView;

    v.raceWord = snapshot.raceWord;
    v.drawsScene = 1;
    v.raceClock = state.hub[hub::rulesClock];
    startSignalFacts(state, view.first.startSignal, v.startSignal);
    // Sets the car count that buildViewFacts loops over, so it has to run first.
    Result step = fillCarFacts(v, snapshot, state, view.carDrawFrames);
    if (!step.ok) return step;
    step = buildViewFacts(v, state, view.carDrawFrames, view.first.camera, view.first.select, view.first.trails, 0,
                          kWholeHalfHeight, snapshot);
    if (!step.ok) return step;

    const std::int32_t mode = signedHub(state, hub::modeWord);
    const std::int32_t phase = signedHub(state, hub::phase);
    v.hud = buildHudFacts(snapshot.firstHud, state, events, 0, snapshot.hudArg);
    v.hud.shown = !replaying && phase != 0 && mode != 8 ? 1 : 0;
    flyoverFacts(view.first.camera, v.flyoverState);
    fadeAndFlash(v, events, view, state);
    v.particleCount = collectParticles(state, v.particles);
    v.ringCount = collectRing(view.ring, v.ring);
    Result objects = buildObjectFacts(snapshot, view.scenery, v);
    if (!objects.ok) return objects;
    // Set only once the cars' memories are filled; while it is 0, wheel steps are 0 and no jump is
    // counted.
    snapshot.haveLast = 1;

    if (mode == 6 && phase != 0) {
        // The second HUD record is seeded from the first one while this flag is 0, and kept for
        // later ticks.
        if (snapshot.secondHudReady == 0) {
            snapshot.secondHud = snapshot.firstHud;
            snapshot.secondHud.playerWordA = snapshot.playerWords[2];
            snapshot.secondHud.playerWordB = snapshot.playerWords[3];
            snapshot.secondHud.event2Words[1] = 0;
            snapshot.secondHudReady = 1;
        }
        const HudFacts secondHud = buildHudFacts(snapshot.secondHud, state, events, 1, snapshot.hudArg);
        step = splitViews(building, state, view, snapshot);
        if (!step.ok) return step;
        // Assigned after splitViews, which overwrites view 1 with a copy of view 0, HUD included.
        w.hud = secondHud;
        w.hud.shown = v.hud.shown;
    } else if (showsRearMirror(state, view, replaying)) {
        return rearMirrorView(building, state, view, snapshot);
    }
    return core::Done{};
}

} // namespace varnel::sim
