#pragma once
// Fixed tables of the game that the ported menus read: the layout pack's
// sections (for the menu text bank), twelve tables of the menu code copied
// into one flat record, and the race-side screens' three small tables.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::assets {

class GameFiles;

struct MenuLayoutEntries {
    std::vector<std::vector<std::uint8_t>> sections; // copies, in pack order
};

// Copied whole; every number as the executable stores it.
struct MenuTablesData {
    std::array<std::uint32_t, 20> gaugeSteps{};
    float gaugeDivisor = 0; // above 0
    std::array<std::array<std::uint32_t, 9>, 2> wordRows{};
    std::array<float, 256> letterAdvances{}; // entry i at the table + 4 x (i as a signed byte)
    float letterScale = 0;
    std::array<std::array<std::uint8_t, 96>, 12> glyphWidths{};
    std::array<std::uint16_t, 12> toggledWidths{};
    std::array<std::uint8_t, 112> byteTable{}; // the name entry's grid, 8 rows of 14
    std::array<std::uint8_t, 17> firstText{};  // up to and with the first 0; the rest 0
    std::array<std::uint8_t, 9> secondText{};
    std::array<std::array<std::uint8_t, 12>, 4> byteRows{};
    std::array<std::array<std::uint16_t, 6>, 32> halfRows{}; // the car table
    std::array<std::uint8_t, 4> lastBytes{};
};

core::Outcome<MenuLayoutEntries> readMenuLayoutEntries(const GameFiles& game);
core::Outcome<MenuTablesData> readMenuTables(const ExecutableImage& image, const ReleaseRow& row);

struct RaceSideTables {
    std::vector<std::uint32_t> words;
    std::vector<std::uint16_t> halves;
    float value = 0;
};

core::Outcome<RaceSideTables> readRaceSideTables(const ExecutableImage& image, const ReleaseRow& row);

} // namespace varnel::assets
