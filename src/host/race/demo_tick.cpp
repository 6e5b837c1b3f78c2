// One tick of an attract-mode demo race.

#include "host/race/demo_tick.hpp"

#include "host/race/pad_words.hpp"
#include "host/race/race_stage.hpp"

namespace varnel::host {

// The mixer's report is read before the step and its tick is run after it, so a step sees the
// sound as earlier ticks left it. A failed step mixes nothing.
core::Outcome<bool> runDemoTick(RaceSession& session, audio::TickMixer* mixer, std::uint32_t first,
                                std::uint32_t second, bool skip) {
    sim::TickInput input = sim::TickInput::make(first, neutralPads(false), second);
    if (mixer != nullptr) fillMixerReport(input, mixer->report());
    auto result = session.stepDemo(input, skip);
    if (result.ok && mixer != nullptr) mixer->runTick(session.tickEvents());
    return result;
}

} // namespace varnel::host
