#pragma once
// The checked references into the race's records, the mode word and the
// game's table arctangent.

#include "sim/events/fault.hpp"
#include "sim/state/race_state.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace varnel::sim {

// Runs `body`; a std::out_of_range escaping it is raised again as the fault
// "step: " and the exception's own text. Other exceptions pass through.
template <class Body> void outOfRangeAsFault(const char* step, Body&& body) {
    try {
        body();
    } catch (const std::out_of_range& error) {
        raiseSimFault(step, error.what());
    }
}

// The race's mode word when it is 0 to 6 or 8; empty for any other word.
std::optional<int> raceModeOf(std::int64_t word);
// Hub word 0 read as the mode; any other value throws its SimFault.
int raceModeFromHub(const RaceState& state);
// The text of the fault for a mode word no writer produces.
std::string modeWordText(std::int32_t word);

// Car record k (1 to 14); any other reference throws under "a ref".
CarRecord& carRef(RaceState& state, std::uint32_t reference);
const CarRecord& carRef(const RaceState& state, std::uint32_t reference);
// Body record k (1 to 14) of the race data's 14.
const BodyRecord& bodyRef(std::span<const BodyRecord> bodies, std::uint32_t reference);
// Index (0 to 16) of an engine data record: the whole word 0x201 to 0x211.
std::size_t engineDataIndex(std::uint32_t reference);
// Index (0 to 16) of a handling record: the whole word 0x101 to 0x111.
std::size_t handlingIndex(std::uint32_t reference);
// Index (0 to 16) of a car's spec record: the low byte 1 to 17. The fault
// text is the game's own wording.
std::size_t specRecordIndex(std::uint32_t reference);
// The race state when hub word 7 is at most 14 (unsigned); else the fault
// "more cars than the race's arrays hold" under the caller's step name.
RaceState& carCountGuard(RaceState& state, const char* step);

// The arctangent table's index of a ratio: r x 16383 in single precision,
// truncated, its magnitude, at most 16383; NaN or a product past 32 bits
// gives 16383.
std::uint32_t arctangentIndex(float ratio);
// Entry `index` of the table; past its end throws under "the arctangent table".
float arctangentEntry(std::span<const float> table, std::uint32_t index);
// The game's two-argument arctangent by table, -pi to pi.
float tableAtan2(std::span<const float> table, float y, float x);

// True when a car that moved from node a to node b this tick crossed node
// `reference` on a ring of `ringLength` nodes in the race's direction.
bool onRingBetween(std::int32_t reference, std::int32_t a, std::int32_t b, bool reverse, std::int32_t ringLength);

} // namespace varnel::sim
