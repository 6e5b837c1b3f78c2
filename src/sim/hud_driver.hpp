#pragma once
// The HUD driver: what the HUD shows this tick, as HudEvent records in the
// Events' fourth list (speed, place, times, lap rows, the sector displays
// and the remaining-time warning), and the HUD's own beeps.

#include "sim/events/events.hpp"
#include "sim/race_state.hpp"

#include <cstdint>

namespace varnel::sim {

struct SimData;

// Hub words of the HUD.
namespace hudword {
inline constexpr std::size_t timeLimitRace = 2;
inline constexpr std::size_t sectorSplits = 258; // 3 a player
inline constexpr std::size_t totalTime = 574;    // a player's, 2 words
inline constexpr std::size_t bestLap = 576;
inline constexpr std::size_t sectorGap = 584;   // passed behind a car
inline constexpr std::size_t followedGap = 585; // a computer car passed behind the player
inline constexpr std::size_t sectorTimer = 588; // 360 when a sector display starts
inline constexpr std::size_t followedTimer = 589;
inline constexpr std::size_t remainingTime = 600; // ticks
inline constexpr std::size_t remainingShown = 601;
inline constexpr std::size_t warningCounters = 603; // a player's, 2 words
} // namespace hudword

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

// A HUD beep at `level`; nothing without sound tables.
void hudVoice(RaceState& state, const SimData& simData, std::int16_t level);

// Hub word 8's car.
const CarRecord& firstPlayerCar(const RaceState& state);

} // namespace varnel::sim
