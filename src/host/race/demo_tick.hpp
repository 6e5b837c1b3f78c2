#pragma once
// One tick of an attract-mode demo race, as the flow's demo screens and the
// music player step it.

#include "audio/tick_mixer.hpp"
#include "core/outcome.hpp"
#include "host/race/race_session.hpp"

#include <cstdint>

namespace varnel::host {

// One tick of an attract-mode demo race: neutral pads, the tick word
// `first + second`, the mixer's last report (zeros without a mixer); the
// tick's sound is mixed at once. True when the demo is over.
core::Outcome<bool> runDemoTick(RaceSession& session, audio::TickMixer* mixer, std::uint32_t first,
                                std::uint32_t second, bool skip);

} // namespace varnel::host
