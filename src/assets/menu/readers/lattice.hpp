#pragma once
// The menus' dot lattice: its texture register is a 64-bit constant the
// game's code builds in a register; one of the menus' picture uploads writes
// its texels. The reader checks the instructions that build the constant,
// replays the uploads one by one until one writes the lattice, and keeps the
// lattice's 128 x 154 corner.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <vector>

namespace varnel::assets {

class GameFiles;

inline constexpr std::uint32_t kLatticeWidth = 128;
inline constexpr std::uint32_t kLatticeHeight = 154;

struct LatticeTexture {
    std::uint32_t width = kLatticeWidth;
    std::uint32_t height = kLatticeHeight;
    std::vector<std::uint8_t> rgba;
    std::uint32_t word = 0;
    std::uint64_t tex0 = 0;
};

core::Outcome<std::uint64_t> readLatticeRegister(const ExecutableImage& image, const ReleaseRow& row);
core::Outcome<LatticeTexture> readLatticeTexture(const GameFiles& game, const ExecutableImage& image);

} // namespace varnel::assets
