#pragma once
// The twenty scenery types: what the game's start function makes of each
// (its parts in the scenery pack, its skeleton, its motion and its sound).

#include <array>
#include <cstdint>

namespace varnel::sim {

struct SceneryTypeRow {
    std::uint8_t skeletonSlot = 0; // 0 to 4: the pack's entry 20 + 2 x slot
    std::uint8_t partCount = 0;    // 0: the start function has no case for the type
    std::uint8_t firstPart = 0;
    std::uint8_t typeWord = 0;
    std::uint8_t typeFlag = 0;
    std::uint8_t motionKind = 0; // 0 none, 1 rotors, 2 and 3 the bird kinds, 4 and 5 one type each
    std::int8_t soundKind = -1;  // the scenery sound kind, -1 for none
};

inline constexpr std::size_t kSceneryTypeCount = 20;
extern const std::array<SceneryTypeRow, kSceneryTypeCount> sceneryTypeTable;

} // namespace varnel::sim
