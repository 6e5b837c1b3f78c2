#pragma once
// The simulation's entries: one tick of a race (live or played back), one
// tick of the attract-mode demo, the simulation half both share, and the
// host's request to finish the first player's race at once.

#include "sim/events/events.hpp"
#include "sim/race_records.hpp"
#include "sim/race_sound.hpp"
#include "sim/race_state.hpp"
#include "sim/tick_input.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace varnel::sim {

// The simulation half of a tick: the tick word, the pads, the sound's
// progress, the cars' sound for the listener and the flush, then the
// replay's start, a replay tick or the race step.
void tickCore(RaceState& state, const SimData& simData, const std::array<ControllerSetUp, 2>& controls,
              const TickInput& input, const SoundListenerPart& listener, Events& events);

// One tick of a race: the tick core, then the view's steps.
void tickRace(RaceState& state, const SimData& simData, const ViewData& viewData, RaceView& view,
              const std::array<ControllerSetUp, 2>& controls, const TickInput& input, Events& events);
// One tick of the attract-mode demo; true when it has faded out or was
// skipped (where the demo allows a skip).
bool tickDemo(RaceState& state, const SimData& simData, const ViewData& viewData, RaceView& view,
              const std::array<ControllerSetUp, 2>& controls, const TickInput& input, Events& events, bool skip,
              bool demoRun);
// What the host may ask of a running race.
enum class RaceQuery { endAsWin };
// Answers a query; a refusal is its text. Ending as a win puts the first
// player's car first and ends the race with the finish's end word.
std::optional<std::string> queryRace(RaceState& state, const SimData& simData, RaceQuery query);

} // namespace varnel::sim
