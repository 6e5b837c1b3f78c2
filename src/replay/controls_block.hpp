#pragma once
// The controls block: the two players' 64-byte controller set-up records in
// the game's own layout of 92 bytes each, player one first, as the menus hand
// a race's controls over and as a replay file stores them.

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
// The two records back from a block; none unless it is exactly 184 bytes.
// The block's zero bytes are not read; bytes 54 and 55 of a record stay 0.
std::optional<std::array<SetUpRecordBytes, 2>> controlsBlockFrom(std::span<const std::uint8_t> block);

} // namespace varnel::host
