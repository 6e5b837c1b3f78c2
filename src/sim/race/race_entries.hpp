#pragma once
// The simulation's entries: one tick of a race (live or played back), one
// tick of the attract-mode demo, the simulation half both share, and the
// host's request to finish the first player's race at once.

#include "sim/events/events.hpp"
#include "sim/race/race_sound.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/tick_input.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace varnel::sim {

// The simulation half of a tick: the tick word, the pads, the sound's
// progress, the cars' sound for the listener and the flush, then the
// replay's start, a replay tick or the race step. A replay asked for with no
// ReplayRun throws after the sound steps.
void tickCore(RaceState& state, const SimData& simData, const std::array<ControllerSetUp, 2>& controls,
              const TickInput& input, const SoundListenerPart& listener, Events& events);

// One tick of a race, live or played back: the tick core, the cars' draw
// frames, then the view's steps of the live race or of the replay.
void tickRace(RaceState& state, const SimData& simData, const ViewData& viewData, RaceView& view,
              const std::array<ControllerSetUp, 2>& controls, const TickInput& input, Events& events);

// One tick of the attract-mode demo: `pressed` asks the demo to end, `hold`
// ignores the time-out and the button. True when the demo has ended.
bool tickDemo(RaceState& state, const SimData& simData, const ViewData& viewData, RaceView& view,
              const std::array<ControllerSetUp, 2>& controls, const TickInput& input, Events& events, bool pressed,
              bool hold);

// The demo's fade of one tick: the colour from the kind before the step,
// then the step; ended when the demo is over.
DemoFadeResult demoFade(DemoFade& fade, bool pressed, bool hold);

// The answer to the host's finish request: a refusal's text (a constant
// string and its length) or none.
struct FinishRequestResult {
    const char* text = nullptr;
    std::size_t length = 0;
    bool refused = false;

    std::string_view message() const { return {text == nullptr ? "" : text, length}; }
};

// Finishes the first player's laps at once (the lap tables filled with the
// average lap, the car moved on to its last lap), or refuses with a text and
// leaves the state as it was.
FinishRequestResult queryRace(RaceState& state, const SimData& simData);

} // namespace varnel::sim
