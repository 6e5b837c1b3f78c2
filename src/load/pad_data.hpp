#pragma once
// The pad driver's tables and the pads' vibration patterns, read from fixed
// places of the game's executable.

#include "assets/game/executable.hpp"
#include "core/outcome.hpp"
#include "sim/drivers/pad_tables.hpp"

#include <cstdint>
#include <vector>

namespace varnel::load {

// The six driver rows (rows 0 to 2 pressure, 3 to 5 steering).
inline constexpr std::uint32_t kPadDriverRows = 0x2E27C8;
// The eleven wheel words: six upper, then five lower.
inline constexpr std::uint32_t kWheelWords = 0x2E27F8;
// The four patterns' addresses.
inline constexpr std::uint32_t kVibrationPatternTable = 0x2E2688;

core::Outcome<sim::PadTables> readPadTables(const assets::ExecutableImage& image);
// The steps from the address up to and including the first whose tick count
// is negative; more than 16 steps fail, naming the address.
core::Outcome<std::vector<sim::VibrationStep>> readVibrationPattern(assets::ExeCursor& cursor, std::uint32_t address);

} // namespace varnel::load
