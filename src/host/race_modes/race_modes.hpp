#pragma once
// The ten race modes the host knows by name: the game's mode word, the
// course, what may be chosen of it, the laps and who takes part.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace varnel::host {

struct RaceModeRow {
    std::string_view name; // as --mode and the menus' request spell it
    std::uint32_t mode;    // 0 Grand Prix, 1 Duel, 2 Time Attack, 3 Free Run, 4 99 Trial, 5 Chomper, 6 VS
    std::uint32_t classWord;
    std::uint32_t group;     // course group, 0 to 6
    std::uint32_t courseSub; // used when the time of day cannot be chosen
    bool reverseAllowed;
    bool timeOfDayAllowed;
    std::int32_t lapsMin;
    std::int32_t lapsMax;
    std::uint32_t carCount;
    std::uint32_t computerCars;
    std::uint32_t playerCount;
    std::uint32_t checkpointRace;
};

inline constexpr std::array<RaceModeRow, 10> kRaceModeRows{{
    {"grand-prix", 0, 0, 2, 0, true, true, 1, 9, 14, 13, 1, 0},
    {"oval", 0, 2, 5, 1, false, false, 3, 3, 14, 13, 1, 1},
    {"duel", 1, 0, 4, 0, false, false, 1, 9, 2, 1, 1, 0},
    {"battle-royal", 1, 4, 3, 1, false, false, 1, 9, 5, 4, 1, 0},
    {"time-attack", 2, 0, 2, 0, true, true, 1, 9, 1, 0, 1, 0},
    {"free-run", 3, 0, 2, 0, true, true, 3, 3, 1, 0, 1, 0},
    {"trial-99", 4, 4, 0, 0, false, false, 99, 99, 14, 13, 1, 1},
    {"chomper", 5, 4, 2, 0, false, false, 1, 9, 5, 4, 1, 0},
    {"two-players", 6, 0, 2, 0, false, false, 1, 9, 2, 0, 2, 0},
    {"two-players-cars", 6, 1, 2, 0, false, false, 1, 9, 6, 4, 2, 0},
}};

inline std::span<const RaceModeRow> raceModeTable() { return kRaceModeRows; }

// The first row whose name equals the text exactly (case counts).
inline std::optional<std::size_t> raceModeIndex(std::string_view name) {
    for (std::size_t i = 0; i < kRaceModeRows.size(); ++i)
        if (kRaceModeRows[i].name == name) return i;
    return std::nullopt;
}

} // namespace varnel::host
