#pragma once
// The HUD driver: what the HUD shows this tick, as HudEvent records in the
// Events' fourth list (speed, place, times, lap rows, the sector displays
// and the remaining-time warning), and the HUD's own beeps.

#include "sim/events/events.hpp"
#include "sim/state/race_state.hpp"

#include <cstdint>

namespace varnel::sim {

struct SimData;

// An int clamped to 0..5: the count of lap rows.
std::int32_t clampRows(std::int32_t value);

// The HUD records of this tick, after the phase machine.
void hudDriverFacts(RaceState& state, const SimData& simData, Events& events);

// Player p's lap rows: up to five type-2 records of the last laps' times;
// returns their count.
std::int32_t hudLapRow(const RaceState& state, const CarRecord& car, std::int32_t player, Events& events);

// The remaining-time warning on `counter`: true when the HUD's display slot
// is taken afterwards.
bool timeWarning(RaceState& state, const SimData& simData, std::uint32_t& counter, bool slotTaken, bool noExtension,
                 Events& events);

// A voice of sound group `group` at `rate` and `level`, when the group has a
// voice free; nothing without sound tables.
void groupVoice(RaceState& state, const SimData& simData, std::int32_t group, std::uint16_t rate, std::int16_t level);
// A HUD beep at `level`; nothing without sound tables.
void hudVoice(RaceState& state, const SimData& simData, std::int16_t level);

// Hub word 8's car.
const CarRecord& firstPlayerCar(const RaceState& state);

} // namespace varnel::sim
