#pragma once
// A car's five levels of detail: which upload chains each level replays,
// which parts it draws after how many of them, and the texture keys those
// parts sample.

#include "assets/gs/register_converter.hpp"
#include "assets/model/car_chains.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace varnel::assets {

class FileSystem;
struct ReleaseRow;
struct CarFile;

inline constexpr std::uint32_t kCarLevels = 5;

// Ten tables of eight bytes, one byte per level, as the executable file holds them.
using LodTables = std::array<std::uint8_t, 80>;

struct LodDraw {
    std::uint8_t set = 0; // 0 body, 1 wheels
    std::uint32_t part = 0;
    std::uint8_t kind = 0;
    std::uint32_t instance = 0;
    std::uint32_t slot = 0;
    std::uint8_t phase = 0;
    std::uint8_t late = 0;
    friend bool operator==(const LodDraw&, const LodDraw&) = default;
};

using LodTextureKeys = std::map<std::uint32_t, std::set<TextureKey>>;

core::Outcome<LodTables> readLodTables(FileSystem& files, const ReleaseRow& row);
// Levels 0 to 4.
std::vector<ChainRef> lodChains(const LodTables& tables, std::uint32_t level);
std::vector<LodDraw> lodDrawList(const LodTables& tables, std::uint32_t model, std::uint32_t level);
std::vector<LodDraw> fixedDrawList(std::uint32_t model);
core::Outcome<LodTextureKeys> lodDrawGroups(const LodTables& tables, const CarFile& file, std::int32_t model,
                                            std::uint32_t level);

} // namespace varnel::assets
