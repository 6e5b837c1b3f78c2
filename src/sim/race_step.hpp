#pragma once
// The race's own steps around the cars' tick: the flyover's fade and the
// countdown's start, the race clock, the start-of-tick arming of the replay
// snapshot and the clock, the end of the race on the pads, and the replay's
// start and fade.

#include "sim/events/events.hpp"
#include "sim/race_state.hpp"

#include <cstdint>

namespace varnel::sim {

struct SimData;
struct ReplayRun;

// Hub words of the race clock and the phases besides those the layout names.
namespace stepword {
inline constexpr std::size_t timer = 48;         // counts down while above 0
inline constexpr std::size_t askedPhase = 45;    // the phase the machine follows
inline constexpr std::size_t clockPlayers = 667; // players - 1, set at the start
inline constexpr std::size_t clockSeconds = 670; // kept for the replay
inline constexpr std::size_t finalTicks = 671;   // when the clock stopped
inline constexpr std::size_t replayTicks = 674;  // ticks of the replay
} // namespace stepword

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
