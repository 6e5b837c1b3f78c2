/*
 * Steps the race's phases around the cars' tick, mostly through hub words. The flyover runs in
 * phase 0 and ends by asking for phase 1 with the phase clock at 180, from which countdownCalls
 * times its sounds. armRaceStep takes the replay's snapshot and arms the clock in phase 2, then
 * asks for the stop in phase 4; raceClockStep does the counting and freezes the final tick.
 * replayStart needs that snapshot, puts it back and sets the clock to replaying, and
 * replayFadeStep then fades the picture in and out.
 */
#include "sim/race_step.hpp"

#include "sim/race_music.hpp"
#include "sim/race_records.hpp"
#include "sim/race_sound.hpp"
#include "sim/sim_fault.hpp"
#include "sim/tick_input.hpp"

#include <array>

namespace varnel::sim {

namespace {

constexpr std::int32_t kFlyoverFadeTicks = 120;
constexpr std::int32_t kReplayFadeTicks = 120;
constexpr std::int32_t kFlyoverStream = 38;

std::int32_t signedWord(const RaceState& state, std::size_t index) {
    return static_cast<std::int32_t>(state.hub[index]);
}

bool startPressed(const PadDriverRecord& pad) { return (pad.pressed & pad::kStart) != 0; }

// Leaves the force feedback fields alone; endRace clears those itself.
void stopVibration(PadDriverRecord& pad) {
    pad.firstMotor = 0;
    pad.motorLevel = 0;
    pad.vibrationPattern = 0;
    pad.patternTicks = 0;
    pad.patternStep = 0;
}

} // namespace

bool flyoverStep(RaceState& state, const SimData& simData, Events& events) {
    if (state.hub[hub::phase] != 0) return false;
    // The second pad's start button counts only in mode 6.
    const bool skip = startPressed(state.pads[0]) || (raceModeFromHub(state) == 6 && startPressed(state.pads[1]));
    const std::int64_t length = simData.introShotsEnd;
    const std::int32_t t = state.flyoverTickCounter;
    // Adding as unsigned wraps instead of overflowing a signed value; t keeps the tick before the
    // step, which the event reports.
    state.flyoverTickCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + 1u);
    FlyoverKind kind = FlyoverKind::running;
    if (state.flyoverFadeCounter == 0) {
        // The fade is timed to end with the shots: length 600 starts it at t = 480 and reaches
        // done at t = 600. A length below 30 holds back both the timed start and the skip.
        if (length >= 30 && (length - kFlyoverFadeTicks < std::int64_t{t} + 1 || skip)) {
            state.flyoverFadeCounter = 1;
            kind = FlyoverKind::fadeStarts;
        }
    } else {
        state.flyoverFadeCounter += 1;
        if (state.flyoverFadeCounter <= kFlyoverFadeTicks) {
            kind = FlyoverKind::fading;
        } else {
            // Both counters return to 0, so a later flyover starts from its first tick.
            state.flyoverFadeCounter = 0;
            state.flyoverTickCounter = 0;
            kind = FlyoverKind::done;
        }
    }
    events.leadIn.push_back(LeadInEvent{static_cast<std::uint8_t>(kind), t});

    if (kind == FlyoverKind::fadeStarts) {
        RampRecord& ramp = state.soundDriver.ramps[3];
        ramp.moving = 1;
        ramp.target = 0;
        ramp.ticksLeft = 101;
        ramp.step = static_cast<std::int16_t>(-static_cast<std::int32_t>(ramp.level / 101u));
        // Counted down by armRaceStep, one a call, the timer reaches 1 after 109 steps: past the
        // 101-tick ramp, but before the 120-tick fade is done.
        state.hub[stepword::timer] = 110;
    }
    // Testing for exactly 1 starts the stream once, provided the timer keeps counting down between
    // calls.
    if (state.hub[stepword::timer] == 1 && simData.sound.present != 0) {
        SoundDriver driver(state.soundDriver, simData.sound);
        startRaceStream(driver, kFlyoverStream, false, events);
    }
    if (kind == FlyoverKind::done) {
        state.hub[stepword::askedPhase] = 1;
        state.hub[hub::phaseTicks] = 180;
        state.hub[stepword::timer] = 30;
    }
    return true;
}

void raceClockStep(RaceState& state) {
    auto& words = state.hub;
    switch (words[hub::tapeMode]) {
        case clockstate::counting:
            words[hub::recordFrame] += 1;
            // Reaching the limit falls through, so the clock is frozen in the same tick without a
            // separate stop request.
            if (words[hub::recordFrame] != words[hub::recordLimit]) break;
            [[fallthrough]];
        case clockstate::stopped:
            words[stepword::finalTicks] = words[hub::recordFrame];
            words[hub::replayFrame] = words[stepword::clockSeconds];
            words[hub::tapeMode] = clockstate::held;
            break;
        case clockstate::replaying:
            words[hub::replayFrame] += 1;
            words[stepword::replayTicks] += 1;
            // Ends on equality, so the replay frame has to start below the final tick and advance
            // by one.
            if (words[hub::replayFrame] == words[stepword::finalTicks]) words[hub::tapeMode] = clockstate::replayDone;
            break;
        default:
            break;
    }
}

// Mode 8 returns at once, so there the timer does not count down here either.
void armRaceStep(RaceState& state, ReplayRun* run) {
    if (raceModeFromHub(state) == 8) return;
    auto& words = state.hub;
    if (words[hub::phase] == 2) {
        if (run != nullptr) {
            // Snapshot and tapes restart together, because the tapes only fit the car records they
            // were begun from. Each call in phase 2 begins the recording again.
            run->snapshot = state.cars;
            run->tapes[0].clear();
            run->tapes[1].clear();
            run->recordingKept = 1;
        }
        words[hub::tapeMode] = clockstate::counting;
        words[stepword::clockPlayers] = words[hub::playerCount] - 1u;
        words[hub::recordFrame] = 0;
        words[stepword::clockSeconds] = 0;
        words[stepword::finalTicks] = 0;
        words[hub::playbackFlag] = 0;
        words[hub::recordLimit] = words[hub::playerCount] == 1 ? 35999u : 17999u;
    } else if (words[hub::phase] == 4) {
        // Requested on each call in phase 4; the clock then stores the same frame again, since it
        // no longer counts.
        words[hub::tapeMode] = clockstate::stopped;
    }
    if (signedWord(state, stepword::timer) > 0) words[stepword::timer] -= 1;
}

std::int32_t countdownCalls(RaceState& state, const SimData& simData, Events& events, std::int32_t& callIndex) {
    struct Call {
        std::int32_t tick;
        std::int32_t sound;
    };
    // Ticks are relative to phase clock 180, so 40 means 220 and 240 means 420.
    static constexpr std::array<Call, 4> kCalls{{{40, 300}, {110, 301}, {170, 302}, {240, 303}}};
    const std::int32_t clock = signedWord(state, hub::phaseTicks);
    if (signedWord(state, hub::phase) <= 0 || clock >= 600) return 0;
    const std::int32_t k = clock - 180;
    if (k < 1 || k > 282) return 0;
    if (k == 1) callIndex = 0;
    // Only the call whose turn it is can match, so a skipped tick silences the later calls as well
    // until k is 1 again.
    if (callIndex < 0 || callIndex >= 4 || k != kCalls[static_cast<std::size_t>(callIndex)].tick) return 0;
    const std::int32_t sound = kCalls[static_cast<std::size_t>(callIndex)].sound;
    RaceSoundContext context{state, simData, events, &state.libraryRandom, 0};
    requestRaceSound(context, sound);
    // Advances even when the race has no sound, so the index and the returned value do not depend
    // on the sound tables.
    callIndex += 1;
    return sound;
}

void endRace(RaceState& state) {
    for (PadDriverRecord& pad : state.pads) {
        stopVibration(pad);
        pad.feedbackDirection = 0;
        pad.motorRequestHigh = 0;
        pad.feedbackStrength = 0;
    }
    state.endFlag = 1;
}

void replayStart(RaceState& state, const SimData& simData, Events& events, ReplayRun& run, std::uint8_t option) {
    // Both checks come before the first write, so a refused start leaves state and run as they
    // were.
    if (run.playing != 0)
        throw SimFault("the replay: it is playing already (a second request is the results' choice made twice)");
    if (run.recordingKept == 0)
        throw SimFault("the replay: the tape holds no recording (the race never reached its start)");
    state.cars = run.snapshot;
    auto& words = state.hub;
    words[hub::replayFrame] = words[stepword::clockSeconds];
    words[stepword::replayTicks] = 0;
    words[hub::tapeMode] = clockstate::replaying;
    words[hub::playbackFlag] = 1;
    words[hub::phase] = 2;
    // Set together with the phase, so that an older request does not pull the race out of the
    // replay's start.
    words[stepword::askedPhase] = 2;
    // One past the last countdown call at 420, so a replay does not repeat the calls.
    words[hub::phaseTicks] = 421;
    state.particlesA = {};
    state.particlesB = {};
    state.flyoverTickCounter = 0;
    state.flyoverFadeCounter = 0;
    if (simData.sound.present != 0) replaySoundStart(state, simData, option, events);
    state.endFlag = 0;
    const bool black = option != 0 && state.hub[hub::modeWord] != 0;
    run.fade = ReplayFade{0, kReplayFadeTicks, static_cast<std::uint8_t>(black ? 1 : 0)};
    const std::uint8_t shade = black ? 0 : 255;
    run.fadeColour = {shade, shade, shade};
    run.fadeAlpha = 128;
    run.playing = 1;
}

bool replayFadeStep(ReplayRun& run, const RaceState& state) {
    ReplayFade& fade = run.fade;
    // Scales the ticks left to 0 to 127: 120 gives 127, 60 gives 63, 1 gives 1.
    const std::int32_t fraction = fade.ticksLeft * 127 / kReplayFadeTicks;
    if (fade.kind == 0) {
        const std::uint8_t shade = fade.black != 0 ? 0 : 255;
        run.fadeColour = {shade, shade, shade};
        run.fadeAlpha = fraction;
    } else if (fade.kind == 2) {
        run.fadeColour = {0, 0, 0};
        run.fadeAlpha = 127 - fraction;
    } else {
        run.fadeColour = {0, 0, 0};
        run.fadeAlpha = 0;
    }
    // The colour above uses the count before this step, so the first fade-in tick has alpha 127
    // and the first fade-out tick 0.
    if (fade.ticksLeft > 0) fade.ticksLeft -= 1;
    bool fadeOutBegins = false;
    if (fade.kind == 0) {
        if (fade.ticksLeft == 0) fade.kind = 1;
    } else if (fade.kind == 1) {
        // Widened to 64 bits so the subtraction cannot overflow. With a limit of 35999 the
        // fade-out begins at frame 35879 at the latest, leaving room for its 120 ticks.
        const std::int64_t toLimit =
            std::int64_t{signedWord(state, hub::recordLimit)} - signedWord(state, hub::replayFrame);
        if (signedWord(state, hub::phase) > 3 || startPressed(state.pads[0]) || toLimit <= kReplayFadeTicks) {
            fade.kind = 2;
            // Set after this tick's decrement, so the fade-out gets its full 120 ticks from the
            // next call on.
            fade.ticksLeft = kReplayFadeTicks;
            fadeOutBegins = true;
        }
    } else if (fade.kind == 2) {
        if (fade.ticksLeft == 0) fade.kind = 3;
    }
    return fadeOutBegins;
}

} // namespace varnel::sim
