#pragma once
// Where a player's pad word comes from each tick (the live pad, the replay
// tape or the car's own word), the tape's buffers, and the player input
// step that turns the word into pedals, steering, yaw and the pad's force
// feedback.

#include "sim/race/race_tick.hpp"
#include "sim/state/race_records.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

// The pad word's fields.
inline constexpr std::uint16_t kPadSteerBits = 0x00FF;
inline constexpr std::uint16_t kPadAcceleratorBits = 0x0700;
inline constexpr std::uint16_t kPadBrakeBits = 0x3800;
inline constexpr std::uint16_t kPadShiftUp = 0x4000;
inline constexpr std::uint16_t kPadShiftDown = 0x8000;

// A pad slot's kinds (the low two bits; the index above them).
inline constexpr std::uint32_t kSlotNone = 0;
inline constexpr std::uint32_t kSlotLive = 1;
inline constexpr std::uint32_t kSlotTape = 2;
inline constexpr std::uint32_t kSlotOwnWord = 3;

// A player's tape holds frames 0 to 35,998.
inline constexpr std::int32_t kLastTapeFrame = 35998;

// The live pad word of player 0 or 1 (the halves of hub word 683).
std::uint16_t livePadWord(const RaceState& state, std::uint32_t player);
void setLivePadWord(RaceState& state, std::uint32_t player, std::uint16_t word);
// A car's own pad word: the upper half of its `laneStarted` word.
std::uint16_t ownPadWord(const CarRecord& car);
void setOwnPadWord(CarRecord& car, std::uint16_t word);

// The player's pad word of this tick, as the player's slot names it.
std::uint16_t padWord(TickFrame& frame, std::uint32_t player);
// The recorded word of a player at a frame.
std::uint16_t& tapeWord(ReplayRun& tape, std::uint32_t player, std::int32_t frame);
// Appends the pad-word record to the tick's Events and, with a tape, writes
// the word into it (appending at its end or overwriting).
void storePadWord(RaceState& state, Events& events, ReplayRun* tape, std::uint32_t player, std::int32_t frame,
                  std::uint16_t word);

struct PadSourceFacts {
    std::int32_t phase = 0;
    std::uint8_t playback = 0;
    std::uint8_t autodrive = 0;
};

// Runs the player input step of player `player`'s car `car`.
// The brake of one car from its pad word's three brake bits: the level
// rises toward bits / 7 by the time step over the rise time, and a car with
// a wheel down is pushed against its travel.
void brakeStep(CarRecord& car, const SimData& simData, float brakeFactor, std::uint32_t bits, float timeStep);

void runPadSource(TickFrame& frame, std::uint32_t car, std::uint32_t player);
void padSource(CarRecord& car, std::uint32_t player, const PadSourceFacts& facts, const CarStepRef& ref);

// The yaw response of grip mode (0) or drift mode (1); the result is the
// slide latch.
bool yawResponse(TickFrame& frame, std::uint32_t car, std::int32_t slideMode);
void driftYaw(TickFrame& frame, std::uint32_t car);

// The steering feedback written to the player's pad record.
void padFeedback(PadDriverRecord& pad, CarRecord& car, const std::array<float, 3>& tuning, std::int32_t phase,
                 bool playback, const CarStepRef& ref);

} // namespace varnel::sim
