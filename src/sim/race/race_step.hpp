#pragma once
// The race's own steps around the cars' tick: the race step of a live tick
// (the pause, the start's arming, the cars, the rules), the phase machine,
// the flyover's fade and the countdown's start, the race clock, the end
// checks and end of the race, and the replay's start, tick and fade.

#include "sim/events/events.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/tick_input.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

struct SimData;
struct ReplayRun;
struct RulesContext;
struct RaceStepCalls;

// The race step of a tick with no replay playing: refuses a state that has
// left the race, runs the pause while the race is paused, and otherwise
// arms the start, ages the particles, runs the cars' tick (with `run` as
// its tape, which may be null) and the rules.
void raceStep(RaceState& state, const SimData& simData, Events& events, const PauseInput& pause, ReplayRun* run);

// One tick of the pause with the menu's choice: 0 or 4 showing (the pads
// stop and the players' pads feel a steady pull), 1 resume, 2 quit, 3
// restart; then the pause's counter, its music and the end checks.
void pauseStep(RaceState& state, const SimData& simData, Events& events, const PauseInput& pause);

// Ends the players' race (once): the finish snapshot of each player and
// the car's own pad word from this tick's.
void finishPlayers(RulesContext& context);

// The phase machine of one tick (nothing while paused), the clocks and the
// remaining time.
void phaseStep(RulesContext& context);

// The countdown's calls, the HUD, the time-out, the time-attack rule and
// the race's end in phase 6.
void endChecks(RulesContext& context);

// One tick of a playing replay: the cars from the tape, their laps, the
// clock, the start signal's facts, the fade and its sound, the phases.
void replayTick(RaceState& state, const SimData& simData, Events& events, ReplayRun& run,
                const std::array<std::uint8_t, 48>& voiceStates);

// The race step's own steps as the rules call them.
const RaceStepCalls& raceStepCalls();

// The race clock's states (hub word 666).
namespace clockstate {
inline constexpr std::uint32_t counting = 2;
inline constexpr std::uint32_t stopped = 3;
inline constexpr std::uint32_t held = 4;
inline constexpr std::uint32_t replaying = 7;
inline constexpr std::uint32_t replayDone = 8;
} // namespace clockstate

// The flyover's fade of a tick, as the view's flyover camera reads it.
enum class FlyoverKind : std::uint8_t { running = 0, fadeStarts = 1, fading = 2, done = 3 };

// One tick of the flyover (phase 0 only; any other phase does nothing and
// answers false). Appends the tick's lead-in record and, when the fade is
// done, asks for the countdown.
bool flyoverStep(RaceState& state, const SimData& simData, Events& events);
// The ticks the race-start flyover lasts when Start does not skip it, from
// the tick its intro shots end at: its 120-tick fade starts where the end
// leaves room for it (at once for an end before tick 120), and the race's
// next phase comes at the tick after the fade's last. Intro shots that end
// before tick 30 never fade by themselves: 0.
std::uint64_t flyoverTicks(std::uint32_t introShotsEnd);

// One tick of the race clock.
void raceClockStep(RaceState& state);

// The race step's start-of-tick work outside the demo: on the start tick
// the car records go into the replay's snapshot (when a replay run is
// given) and the clock is armed; the finish stops it; the timer counts down.
void armRaceStep(RaceState& state, ReplayRun* run);

// The countdown's calls at phase clock 220, 290, 350 and 420: the race
// sounds 300 to 303, each once, requested through the race's sound requests.
// `callIndex` is the index of the next call (0 to 4), which starts over at
// phase clock 181. Returns the sound requested this tick, or 0.
std::int32_t countdownCalls(RaceState& state, const SimData& simData, Events& events, std::int32_t& callIndex);

// Stops the pads' vibration and force feedback; the state has left the race.
void endRace(RaceState& state);

// Puts the recorded start back into the state and starts playing it.
void replayStart(RaceState& state, const SimData& simData, Events& events, ReplayRun& run, std::uint8_t option);

// The replay's fade of one tick: the fade colour from the kind before the
// step, then the step; true on the tick the fade-out begins.
bool replayFadeStep(ReplayRun& run, const RaceState& state);

} // namespace varnel::sim
