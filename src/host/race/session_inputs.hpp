#pragma once
// What a race's session is made from once the race is assembled: the
// race's configuration out of its set-up, its HUD choice, its sound tables
// and the cars' models, with the view's options behind it.

#include "core/outcome.hpp"
#include "host/race/race_set_up.hpp"
#include "sim/race_records.hpp"
#include "sim/sound/sound_tables.hpp"

#include <array>
#include <cstdint>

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

} // namespace varnel::host
