/*
 * Carries a race from tick to tick: raceStep runs either a paused tick or a moving one, and a
 * moving tick arms the clock and recording, then runs the particles, the cars and the rules. The
 * rules reach back here through the table of raceStepCalls. Control runs through the hub's phase
 * word: a step that wants a new phase writes askedPhase, and phaseStep takes it over on its next
 * run. The shared timer word is counted down before the cars' tick and read by the later steps. A
 * replay starts from the cars saved when recording began and is driven by replayTick in place of
 * raceStep.
 */
#include "sim/race/race_step.hpp"

#include "sim/drivers/pad_source.hpp"
#include "sim/race/hud_driver.hpp"
#include "sim/race/race_music.hpp"
#include "sim/race/race_rules.hpp"
#include "sim/race/race_sound.hpp"
#include "sim/race/race_tick.hpp"
#include "sim/race/start_signal.hpp"
#include "sim/sound_driver/sound_driver.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/state/tick_input.hpp"

#include <algorithm>
#include <array>

namespace varnel::sim {

namespace {

// Both the length of the flyover's closing fade and the shortest flyover: flyoverTicks and
// flyoverStep rest on the same number.
constexpr std::int32_t kFlyoverFadeTicks = 120;
constexpr std::int32_t kReplayFadeTicks = 120;
constexpr std::int32_t kFlyoverStream = 38;
// Measured on phaseTicks, which the flyover's end sets to 180, so phase 1 lasts about 240 ticks.
// The last countdown call falls on the same count, 180 + 240.
constexpr std::int32_t kStartClock = 420;
constexpr std::int32_t kFinishTimer = 240;
// 16 below 2^31: the pause clock goes back to 1 past it, so its value read as signed cannot turn
// negative.
constexpr std::int32_t kPauseCounterLimit = 2147483632;
constexpr std::int32_t kQuitEnd = 0x20000;
constexpr std::int32_t kRestartEnd = 0x50001;
constexpr std::int32_t kTimeOutEnd = 0x20002;
constexpr std::int32_t kReplayFadeSteps = 111;
constexpr std::int32_t kBeepGroup = 7;
constexpr std::uint16_t kBeepRate = 48000;
constexpr std::int16_t kBeepLevel = 32;

// Hub words are unsigned; tests such as "timer > 0" need the signed reading, where 0xFFFFFFFF is
// -1 and not a huge count.
std::int32_t stepSignedWord(const RaceState& state, std::size_t index) {
    return static_cast<std::int32_t>(state.hub[index]);
}

bool startPressed(const PadDriverRecord& pad) { return (pad.pressed & pad::kStart) != 0; }

// Leaves the feedback and motor-request fields alone: pauseStep and endRace write those
// themselves, with different values.
void stopVibration(PadDriverRecord& pad) {
    pad.firstMotor = 0;
    pad.motorLevel = 0;
    pad.vibrationPattern = 0;
    pad.patternTicks = 0;
    pad.patternStep = 0;
}

// Keeps the low 32 bits, so -1 is stored as 0xFFFFFFFF and stepSignedWord reads it back as -1.
void stepSetWord(RaceState& state, std::size_t index, std::int64_t value) {
    state.hub[index] = static_cast<std::uint32_t>(value);
}

// The flags are matched by position alone, so a change of order here must also be made wherever
// the six are filled.
MusicFlags musicFlagsOf(const std::array<bool, 6>& flags) {
    MusicFlags music;
    music.countdown = flags[0];
    music.playStream = flags[1];
    music.raceStart = flags[2];
    music.finishFade = flags[3];
    music.finishFadeAll = flags[4];
    music.finishStop = flags[5];
    return music;
}

// The beep of a time extension: a voice of the beep's group at level 32.
void extensionBeep(RulesContext& context) {
    groupVoice(context.state, context.simData, kBeepGroup, kBeepRate, kBeepLevel);
}

RulesContext rulesContextOf(RaceState& state, const SimData& simData, Events& events) {
    return RulesContext{state,
                        simData,
                        events,
                        TickFrame{state, simData, events, simData.course, nullptr},
                        makeLapContext(state, simData),
                        raceStepCalls()};
}

} // namespace

// Built on the first call and kept for the program's life, so the reference can be held. The
// lambdas without captures turn into plain function pointers and fit steps with other parameters
// to the table's signatures.
const RaceStepCalls& raceStepCalls() {
    static const RaceStepCalls calls = [] {
        RaceStepCalls c;
        c.finishPlayers = &finishPlayers;
        c.raceClockStep = [](RulesContext& context) { raceClockStep(context.state); };
        c.raceMusicStep = [](RulesContext& context, const std::array<bool, 6>& flags) {
            raceMusicStep(context.state, context.simData, musicFlagsOf(flags), context.events);
        };
        c.phaseStep = &phaseStep;
        c.endChecks = &endChecks;
        // The step's result, whether the race was still in phase 0, is dropped here.
        c.flyoverStep = [](RulesContext& context) { flyoverStep(context.state, context.simData, context.events); };
        c.lapFlag = [](RulesContext& context, std::int32_t) { driverLapFlag(context.state) = 1; };
        c.extensionBeep = &extensionBeep;
        return c;
    }();
    return calls;
}

// The end flag is tested before the pause word, so even a paused tick is refused once the race has
// ended.
void raceStep(RaceState& state, const SimData& simData, Events& events, const PauseInput& pause, ReplayRun* run) {
    if (state.endFlag != 0)
        raiseSimFault("the race", "it has left (race_end.h): a restart is a fresh state from the load, never a "
                                  "reset in place");
    // A paused tick runs nothing of the moving race: cars, particles, phase counters and the
    // shared timer all stand still.
    if (state.hub[hub::paused] != 0) {
        pauseStep(state, simData, events, pause);
        return;
    }
    // Must come before the cars' tick: the snapshot has to hold the cars as they stand before the
    // first recorded tick moves them.
    armRaceStep(state, run);
    runParticles(state, simData);
    runTickFrame(state, simData, events, run);
    rules(state, simData, events, raceStepCalls());
}

// Choices 0 and 4 keep the pause, 1 resumes, 2 quits and 3 restarts. Whatever the choice, the
// pause clock, the music and endChecks still run afterwards, also in the tick that resumes or ends
// the race.
void pauseStep(RaceState& state, const SimData& simData, Events& events, const PauseInput& pause) {
    RulesContext context = rulesContextOf(state, simData, events);
    switch (pause.choice()) {
        case 0:
        case 4: {
            for (PadDriverRecord& pad : state.pads) stopVibration(pad);
            const std::uint32_t players = std::min<std::uint32_t>(state.hub[hub::playerCount], 2);
            for (std::uint32_t p = 0; p < players; ++p) {
                // The motor-request word becomes 1: its low half 1, its high half 0.
                state.pads[p].feedbackDirection = 1;
                state.pads[p].motorRequestHigh = 0;
                state.pads[p].feedbackStrength = 15;
            }
            break;
        }
        case 1:
            state.hub[stepword::timer] = 30;
            state.hub[hub::paused] = 0;
            // Releases ramps 0 to 2; ramp 3, the one the flyover's fade moves, is not touched.
            for (std::size_t r = 0; r < 3; ++r) state.soundDriver.ramps[r].pause = 0;
            break;
        case 2:
            state.endReason = kQuitEnd;
            finishPlayers(context);
            endRace(state);
            break;
        case 3:
            // The pause word goes from 1 to 2 so that the finish facts are taken once, however
            // often the restart choice is seen.
            if (state.hub[hub::paused] == 1) {
                finishPlayers(context);
                state.hub[hub::paused] = 2;
            }
            state.endReason = kRestartEnd;
            endRace(state);
            break;
        default:
            break;
    }
    // The sum is made unsigned and then read as signed. At 2147483632 the next count is beyond the
    // limit and becomes 1, not 0.
    const std::int32_t counter = static_cast<std::int32_t>(state.hub[hub::pauseClock] + 1u);
    stepSetWord(state, hub::pauseClock, counter > kPauseCounterLimit ? 1 : counter);
    pauseMusic(state, simData, events, pause);
    endChecks(context);
}

// Asks for phase 4 and keeps each player's place, laps and rank key as they are at this moment.
// While phase 4 is already asked for it returns at once, so a second call in the same tick cannot
// overwrite them or restart the timer.
void finishPlayers(RulesContext& context) {
    RaceState& state = context.state;
    if (state.hub[stepword::askedPhase] == 4) return;
    state.hub[stepword::askedPhase] = 4;
    // Phase 5 waits for this timer to run out before phase 6, on which endChecks ends the race.
    state.hub[stepword::timer] = kFinishTimer;
    const std::uint32_t players = std::min<std::uint32_t>(state.hub[hub::playerCount], 2);
    for (std::uint32_t p = 0; p < players; ++p) {
        const CarRecord& car = carRef(state, state.hub[hub::playerCars + p]);
        stepSetWord(state, hub::finishPlaces + p, car.place);
        stepSetWord(state, hub::finishLaps + p, car.lapCount);
        stepSetWord(state, hub::finishRankKeys + p, car.rankKey);
    }
    for (std::size_t w = 588; w <= 591; ++w) state.hub[w] = 0;
    for (std::uint32_t p = 0; p < players; ++p) {
        const std::uint32_t word = padWord(context.frame, p);
        // Multiplying by 65537 (0x10001) copies a 16-bit word into both halves: 0x0012 becomes
        // 0x00120012.
        carRef(state, state.hub[hub::playerCars + p]).laneStarted = static_cast<std::int32_t>(word * 65537u);
    }
}

// When the asked phase equals the current one, the phase moves by its own rules; when it differs,
// the asked phase is taken and those rules wait a tick. Phase 0 has no rule of its own and is left
// when flyoverStep asks for phase 1.
void phaseStep(RulesContext& context) {
    RaceState& state = context.state;
    auto& words = state.hub;
    if (words[hub::paused] != 0) return;
    if (words[stepword::askedPhase] == words[hub::phase]) {
        switch (stepSignedWord(state, hub::phase)) {
            case 1:
                if (stepSignedWord(state, hub::phaseTicks) >= kStartClock) {
                    words[hub::phase] = 2;
                    // The hub's list has room for 14 cars; a larger count would make the loop
                    // below read other words as car numbers.
                    if (words[hub::carCount] > 14)
                        raiseSimFault("the rules", "the count of cars is beyond the list of the hub");
                    for (std::uint32_t i = 0; i < words[hub::carCount]; ++i)
                        carRef(state, words[hub::raceCars + i]).clutch = 1.0f;
                    words[stepword::timer] = 4;
                }
                break;
            case 2:
                // Phase 2 lasts until the next run of this step. armRaceStep, which runs earlier
                // in the tick, sees it in between and starts the recording once.
                words[hub::phase] = 3;
                break;
            case 3:
                // endTicks restarts at each change of phase, so this is the 240th tick of phase 3;
                // the equality makes the call once, and a replay stays silent.
                if (words[hub::playbackFlag] == 0 && stepSignedWord(state, hub::endTicks) == 240)
                    requestRulesSound(context, raceModeFromHub(state) == 0 ? 8008 : 270);
                break;
            case 4:
                words[hub::phase] = 5;
                break;
            case 5:
                if (stepSignedWord(state, stepword::timer) <= 0) words[hub::phase] = 6;
                break;
            default:
                break;
        }
    } else {
        words[hub::phase] = words[stepword::askedPhase];
    }
    words[hub::phaseTicks] += 1;
    words[hub::rulesClock] += 1;
    words[hub::endTicks] += 1;
    // Without this a phase that moved by its own rule, say 1 to 2, would be pulled back to the old
    // asked 1 on the next tick.
    words[stepword::askedPhase] = words[hub::phase];
    const std::int32_t phase = stepSignedWord(state, hub::phase);
    if (phase >= 2 && phase <= 4) {
        const std::int32_t remaining = stepSignedWord(state, hub::remainingTime);
        // At 0 the word stays 0, which endChecks takes as time run out. A negative word shows 0,
        // is not counted down and does not meet that test.
        if (remaining >= 1) {
            stepSetWord(state, hub::remainingTime, remaining - 1);
            stepSetWord(state, hub::remainingTimeShown,
                        lapTimeFromTicks(remaining - 1, context.laps.remainingTimeScale, nextRulesRandom(state)));
        } else {
            words[hub::remainingTimeShown] = 0;
        }
    }
    if (words[hub::phase] != words[hub::lastPhase]) {
        words[hub::endTicks] = 0;
        words[hub::lastPhase] = words[hub::phase];
    }
}

// The countdown calls and the display facts come before the end-flag test, so they still run in
// the paused tick that quits or restarts. The tests after it must not run then, or they could
// replace the end reason just set.
void endChecks(RulesContext& context) {
    RaceState& state = context.state;
    // The index is kept unsigned but countdownCalls changes a signed one, so it is copied out and
    // written back.
    auto index = static_cast<std::int32_t>(countdownCallIndex(state));
    countdownCalls(state, context.simData, context.events, index);
    countdownCallIndex(state) = static_cast<std::uint32_t>(index);
    hudDriverFacts(state, context.simData, context.events);
    if (state.endFlag != 0) return;
    const std::int32_t phase = stepSignedWord(state, hub::phase);
    // After finishPlayers the phase stays below 4 until the next phaseStep; the test of the asked
    // phase keeps the time-out from being taken again meanwhile.
    if (state.hub[hub::remainingTime] == 0 && phase < 4 && state.hub[stepword::askedPhase] != 4) {
        state.hub[hub::timeOutEnd] = 1;
        finishPlayers(context);
        state.endReason = kTimeOutEnd;
    }
    // Mode 2 ends on player 0's car before its first lap is counted, when both facing flags agree
    // and differ from the reverse word. With reverse 0, flags 1 and 1 end it; 0 and 0, or 1 and 0,
    // do not.
    if (raceModeFromHub(state) == 2 && state.hub[hub::playerCount] != 0) {
        const CarRecord& car = carRef(state, state.hub[hub::playerCars]);
        const std::int32_t facing = car.forwardOnRing;
        if (car.lapCount == 0 && stepSignedWord(state, hub::phase) < 4 && facing == car.courseFacing &&
            facing != stepSignedWord(state, hub::reverse)) {
            state.hub[hub::timeOutEnd] = 1;
            finishPlayers(context);
            state.endReason = kTimeOutEnd;
        }
    }
    if (stepSignedWord(state, hub::phase) == 6) endRace(state);
}

// The ticks flyoverStep takes when nobody skips. For 300 the fade starts at tick 180 and is done
// at tick 300, which makes 301 ticks counted from 0; for 30 it starts at tick 0 and takes 121.
// Below 30 no fade starts, hence 0.
std::uint64_t flyoverTicks(std::uint32_t introShotsEnd) {
    if (introShotsEnd < 30) return 0;
    return std::max<std::uint64_t>(introShotsEnd, kFlyoverFadeTicks) + 1;
}

// Returns false without effect outside phase 0. The fade counter is 0 before the fade, 1 on its
// first tick and up to 120 while it runs; the count to 121 resets both counters and asks for phase
// 1.
bool flyoverStep(RaceState& state, const SimData& simData, Events& events) {
    if (state.hub[hub::phase] != 0) return false;
    const bool skip = startPressed(state.pads[0]) || (raceModeFromHub(state) == 6 && startPressed(state.pads[1]));
    const std::int64_t length = simData.introShotsEnd;
    const std::int32_t t = state.flyoverTickCounter;
    // Added as unsigned because signed overflow would be undefined; the test below widens to 64
    // bits for the same reason.
    state.flyoverTickCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + 1u);
    FlyoverKind kind = FlyoverKind::running;
    if (state.flyoverFadeCounter == 0) {
        if (length >= 30 && (length - kFlyoverFadeTicks < std::int64_t{t} + 1 || skip)) {
            state.flyoverFadeCounter = 1;
            kind = FlyoverKind::fadeStarts;
        }
    } else {
        state.flyoverFadeCounter += 1;
        if (state.flyoverFadeCounter <= kFlyoverFadeTicks) {
            kind = FlyoverKind::fading;
        } else {
            state.flyoverFadeCounter = 0;
            state.flyoverTickCounter = 0;
            kind = FlyoverKind::done;
        }
    }
    // Uses the tick number taken before the counters were reset, so the closing event still
    // carries the last tick and not 0.
    events.leadIn.push_back(LeadInEvent{static_cast<std::uint8_t>(kind), t});

    if (kind == FlyoverKind::fadeStarts) {
        RampRecord& ramp = state.soundDriver.ramps[3];
        ramp.moving = 1;
        ramp.target = 0;
        ramp.ticksLeft = 101;
        // The division rounds down: a level of 65535 gives a step of -648, and 101 such steps take
        // off 65448.
        ramp.step = static_cast<std::int16_t>(-static_cast<std::int32_t>(ramp.level / 101u));
        state.hub[stepword::timer] = 110;
    }
    // The timer set to 110 at the fade's start reads 1 after 109 ticks: past the 101-tick ramp and
    // before the fade is done at 120. It holds 1 for a single tick, so the stream starts once.
    if (state.hub[stepword::timer] == 1 && simData.sound.present != 0) {
        SoundDriver driver(state.soundDriver, simData.sound);
        startRaceStream(driver, kFlyoverStream, false, events);
    }
    if (kind == FlyoverKind::done) {
        state.hub[stepword::askedPhase] = 1;
        // 180 is the zero point of countdownCalls, whose first call comes 40 ticks later.
        state.hub[hub::phaseTicks] = 180;
        state.hub[stepword::timer] = 30;
    }
    return true;
}

// Moves the tape's clock by one tick. The ends are found by equality, so the frame words must
// advance in steps of one.
void raceClockStep(RaceState& state) {
    auto& words = state.hub;
    switch (words[hub::tapeMode]) {
        case clockstate::counting:
            words[hub::recordFrame] += 1;
            if (words[hub::recordFrame] != words[hub::recordLimit]) break;
            // Reaching the record limit closes the recording in the same tick, just as a stop
            // does: the length is kept and the replay frame goes back to its start.
            [[fallthrough]];
        case clockstate::stopped:
            words[stepword::finalTicks] = words[hub::recordFrame];
            words[hub::replayFrame] = words[stepword::clockSeconds];
            words[hub::tapeMode] = clockstate::held;
            break;
        case clockstate::replaying:
            words[hub::replayFrame] += 1;
            words[stepword::replayTicks] += 1;
            if (words[hub::replayFrame] == words[stepword::finalTicks]) words[hub::tapeMode] = clockstate::replayDone;
            break;
        default:
            break;
    }
}

// Under mode word 8 nothing is done, not even the timer's countdown. Without a replay run the
// clock is still armed, but no snapshot or tape is kept.
void armRaceStep(RaceState& state, ReplayRun* run) {
    // Only the demo's word is asked for here; the cars' tick refuses a word
    // that no writer produces.
    if (state.hub[hub::modeWord] == 8) return;
    auto& words = state.hub;
    if (words[hub::phase] == 2) {
        if (run != nullptr) {
            run->snapshot = state.cars;
            run->tapes[0].clear();
            run->tapes[1].clear();
            // replayStart refuses to play until this is set.
            run->recordingKept = 1;
        }
        words[hub::tapeMode] = clockstate::counting;
        words[stepword::clockPlayers] = words[hub::playerCount] - 1u;
        words[hub::recordFrame] = 0;
        words[stepword::clockSeconds] = 0;
        words[stepword::finalTicks] = 0;
        words[hub::playbackFlag] = 0;
        // One player may record twice as long as two; 35999 is reached after as many counted
        // ticks.
        words[hub::recordLimit] = words[hub::playerCount] == 1 ? 35999u : 17999u;
    } else if (words[hub::phase] == 4) {
        words[hub::tapeMode] = clockstate::stopped;
    }
    if (stepSignedWord(state, stepword::timer) > 0) words[stepword::timer] -= 1;
}

// Returns the sound called, or 0. At phaseTicks 220, k is 40 and sound 300 is called. The index
// then waits for 110, so a pause that holds the clock at 220 does not repeat the call. A clock
// that jumped over a call's tick would silence the later ones too.
std::int32_t countdownCalls(RaceState& state, const SimData& simData, Events& events, std::int32_t& callIndex) {
    struct Call {
        std::int32_t tick;
        std::int32_t sound;
    };
    static constexpr std::array<Call, 4> kCalls{{{40, 300}, {110, 301}, {170, 302}, {240, 303}}};
    const std::int32_t clock = stepSignedWord(state, hub::phaseTicks);
    if (stepSignedWord(state, hub::phase) <= 0 || clock >= 600) return 0;
    const std::int32_t k = clock - 180;
    if (k < 1 || k > 282) return 0;
    if (k == 1) callIndex = 0;
    if (callIndex < 0 || callIndex >= 4 || k != kCalls[static_cast<std::size_t>(callIndex)].tick) return 0;
    const std::int32_t sound = kCalls[static_cast<std::size_t>(callIndex)].sound;
    RaceSoundContext context{state, simData, events, &state.libraryRandom, 0};
    requestRaceSound(context, sound);
    callIndex += 1;
    return sound;
}

// Stops both pads whatever the player count, then sets the flag that makes raceStep refuse further
// ticks.
void endRace(RaceState& state) {
    for (PadDriverRecord& pad : state.pads) {
        stopVibration(pad);
        pad.feedbackDirection = 0;
        pad.motorRequestHigh = 0;
        pad.feedbackStrength = 0;
    }
    state.endFlag = 1;
}

// The refusals come first, so a rejected request changes nothing. After them the cars return to
// the snapshot and the clock, phase, particles and flyover counters are set as at the start of
// recording.
void replayStart(RaceState& state, const SimData& simData, Events& events, ReplayRun& run, std::uint8_t option) {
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
    // Set together with the phase: a leftover asked phase would be taken by the next phaseStep and
    // throw the replay out of phase 2.
    words[stepword::askedPhase] = 2;
    // One past the start clock and the last countdown call, so the replay does not call the
    // countdown again.
    words[hub::phaseTicks] = 421;
    driverLapFlag(state) = 0;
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

// Kind 0 fades in, 1 shows the clear picture, 2 fades out to black and 3 is done. Colour and alpha
// come from the count before it is lowered: 60 ticks left give 60 * 127 / 120 = 63 fading in and
// 64 fading out. True is returned just on the call that begins the fade-out.
bool replayFadeStep(ReplayRun& run, const RaceState& state) {
    ReplayFade& fade = run.fade;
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
    if (fade.ticksLeft > 0) fade.ticksLeft -= 1;
    bool fadeOutBegins = false;
    if (fade.kind == 0) {
        if (fade.ticksLeft == 0) fade.kind = 1;
    } else if (fade.kind == 1) {
        // Leaves room for the whole fade-out before the record limit: with 35999 it begins at
        // replay frame 35879 at the latest. The 64-bit difference cannot overflow.
        const std::int64_t toLimit =
            std::int64_t{stepSignedWord(state, hub::recordLimit)} - stepSignedWord(state, hub::replayFrame);
        if (stepSignedWord(state, hub::phase) > 3 || startPressed(state.pads[0]) || toLimit <= kReplayFadeTicks) {
            fade.kind = 2;
            fade.ticksLeft = kReplayFadeTicks;
            fadeOutBegins = true;
        }
    } else if (fade.kind == 2) {
        if (fade.ticksLeft == 0) fade.kind = 3;
    }
    return fadeOutBegins;
}

void replayTick(RaceState& state, const SimData& simData, Events& events, ReplayRun& run,
                const std::array<std::uint8_t, 48>& voiceStates) {
    if (run.playing == 0) throw SimFault("the replay: a tick of the handler with no replay playing");
    // armRaceStep is not run in a replay, since phase 2 would make it clear the tapes; the timer's
    // countdown is therefore done here.
    if (stepSignedWord(state, stepword::timer) > 0) state.hub[stepword::timer] -= 1;
    runParticles(state, simData);
    runTickFrame(state, simData, events, &run);
    if (simData.course.ringLength < 1 || simData.course.nodeCount() < 1)
        raiseSimFault("rules", "a course with no nodes or no key ring");
    RulesContext context = rulesContextOf(state, simData, events);
    replayLapCounts(context);
    raceClockStep(state);
    run.signalFacts = recordedStartSignal(startSignalInput(state, simData));

    // Comes before phaseStep, so the fade judges the phase the previous tick left.
    const bool fadeOutBegins = replayFadeStep(run, state);
    if (simData.sound.present != 0) {
        SoundDriver driver(state.soundDriver, simData.sound);
        if (fadeOutBegins)
            for (std::int32_t r : {2, 1, 0}) fadeRaceRamp(driver.ramp(r), kReplayFadeSteps);
        // Reached 110 ticks after the fade-out begins and true for one tick, so the stream is
        // stopped and the requests are reset once, while the picture is nearly black.
        if (run.fade.kind == 2 && run.fade.ticksLeft == 10) {
            stopRaceStream(driver, events);
            driver.resetRequests(voiceStates, events);
        }
        raceMusicStep(state, simData, musicFlagsOf(musicFlags(state)), events);
    }
    phaseStep(context);
    // The replay ends by its fade, not by phase 6, as endChecks is not called here. Clearing
    // playing lets replayStart accept another request.
    if (run.fade.kind == 3) {
        run.playing = 0;
        state.endFlag = 1;
    }
}

} // namespace varnel::sim
