#pragma once
// The constants of the game's new-record routine, which fills a fresh career
// record for each difficulty; read out of the executable with the menus' data.

#include <array>
#include <cstdint>
#include <string>

namespace varnel::assets {

struct NewRecordConstants {
    std::uint32_t stage = 0;
    std::uint32_t countdown = 0;
    std::uint32_t carWon = 0;
    std::array<std::uint32_t, 4> rivalCourse{};
    std::int32_t stepA = 0;
    std::int32_t stepB = 0;
    std::int32_t stepCD = 0;
    std::int32_t baseC = 0;
    std::int32_t baseD = 0;
    std::array<std::int32_t, 3> triple{};
    std::int32_t baseR = 0;
    std::int32_t stepR = 0;
    std::int32_t baseP = 0;
    std::int32_t stepP = 0;
    std::int32_t multiplier = 0;
    std::uint32_t wordC = 0;
    std::uint32_t wordD = 0;
    std::array<std::array<char, 9>, 9> names{};
    std::string playerName;
    std::array<std::string, 3> blockTexts;
    std::array<std::uint8_t, 36> colours{};
    std::array<std::int32_t, 4> pairA0{};
    std::array<std::int32_t, 4> pairA1{};
    std::array<std::int32_t, 7> pairB0{};
    std::array<std::int32_t, 7> pairB1{};
    std::array<std::int32_t, 126> timesA{};
    std::array<std::int32_t, 126> timesB{};
    std::array<std::int32_t, 378> triples{};
    std::array<std::int32_t, 15> bestA{};
    std::array<std::int32_t, 15> bestB{};
};

} // namespace varnel::assets
