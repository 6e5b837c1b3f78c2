#pragma once
// The last step of a race's set-up, once the race load (race_load.hpp) has
// the race assembled: the session's configuration out of the race's set-up,
// its HUD choice, its sound tables and the cars' models, with the view's
// options behind it, and the race session opened on it.

#include "core/outcome.hpp"
#include "host/race/race_session.hpp"
#include "host/race/setup/race_set_up.hpp"
#include "load/run_assembly.hpp"
#include "sim/sound/sound_tables.hpp"
#include "sim/state/race_records.hpp"

#include <array>
#include <cstdint>
#include <memory>

namespace varnel::host {

// The run options the view takes.
struct SessionViewOptions {
    std::uint32_t drawDistance = 0;
    std::uint8_t rearMirror = 0;
};

// The sixteen configuration words of the race start, the library random
// word (kind 0 is the fresh kind of load), the seed, both controller
// set-ups, the cars' models, the view's generation 1, the HUD choice as the
// view's words, then the draw distance, the rear mirror and three zero
// bytes, then the camera cycle and camera options bytes.
sim::RaceConfig sessionConfig(const RaceSetUp& setUp, std::uint8_t kind, const HudChoice& hud,
                              const sim::SoundTables& sound, const std::array<std::uint8_t, 14>& models,
                              const SessionViewOptions& view);

// The race's session from its assembly: the cars' model bytes of the
// line-up (their failure text as it is), the configuration above, then the
// session made from the assembly's race data, which it takes, and its view
// data.
core::Outcome<std::unique_ptr<RaceSession>> openRaceSession(const RaceSetUp& setUp, std::uint8_t kind,
                                                            const HudChoice& hud, load::AssembledRace& race,
                                                            const SessionViewOptions& view);

} // namespace varnel::host
