#pragma once
// Three small per-tick effects: a player's pad rumble (hard landings, wall
// and car contacts), the sparks a car throws when it bottoms out at speed
// near one of the course's spark zones, and the fading of the light trails.

#include "sim/state/race_state.hpp"

#include <cstdint>

namespace varnel::sim {

struct TickFrame;

// jolt threshold, offset and range
struct RumbleTuning {
    float joltThreshold;
    float joltOffset;
    float joltRange;
};

// The rumble of car `car` on player `player`'s pad (0 or 1).
void rumble(TickFrame& frame, std::uint32_t car, std::uint32_t player);
void rumbleStep(const CarRecord& car, PadDriverRecord& pad, const RumbleTuning& tuning, std::int32_t phase,
                std::int32_t tapeMode, std::uint32_t playbackFlag);

// A car's sparks: the spark event into the tick's fifth list.
void runSparks(TickFrame& frame, std::uint32_t car);

// The light trails' fading, once a tick, over the status slots in use.
void fadeTrails(RaceState& state);
// Fades the first `count` entries of both blocks and advances the counter;
// false (and nothing changed) for a count outside 0 to 16.
bool fadeTrailTable(std::uint32_t& counter, std::int32_t count, TrailFades& table);

} // namespace varnel::sim
