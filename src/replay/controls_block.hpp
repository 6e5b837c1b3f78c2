#pragma once
// The controls block: the two players' 64-byte controller set-up records in
// the game's own layout of 92 bytes each, player one first, as the menus hand
// a race's controls over and as a replay file stores them.

#include "sim/drivers/controller_set_up.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace varnel::host {

using SetUpRecordBytes = std::array<std::uint8_t, 64>;

inline constexpr std::size_t kControlsBlockSize = 184;

// Bytes 54 and 55 of a record are not carried.
std::vector<std::uint8_t> controlsBlockOf(const std::array<SetUpRecordBytes, 2>& records);
// The two set-ups of a block; none unless the block is exactly 184 bytes.
// Bytes 40 to 63, 71, 73 and 80 to 83 of each pad's part are not read; the
// records' two zero bytes stay zero.
std::optional<std::array<sim::ControllerSetUp, 2>> controlsBlockFrom(std::span<const std::uint8_t> block);

} // namespace varnel::host
