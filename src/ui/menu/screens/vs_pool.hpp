#pragma once
// The two-player menu's game words, kept in the vs_entry row's pool as a
// fixed list of 243 words each standing for one game address; the two
// players' car entries and the race words the VS race is asked with; and
// the command telling the menus' 3D scene the colours of the player's car.

#include "ui/menu/kit/kit.hpp"

#include "core/outcome.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace varnel::ui::menu::screens {

inline constexpr std::size_t kVsPoolWords = 243;
// Bytes of one player's page in the pool; player 1's begins after player 0's.
inline constexpr std::size_t kVsPageBytes = 272;
inline constexpr std::int32_t kVsCarRows = 32;

// The executable's car table as the entries read it: 32 rows of 12 bytes.
struct VsCarTable {
    std::array<std::uint8_t, 32 * 12> bytes{};
    std::uint32_t half(std::int32_t row, std::uint32_t at) const;
};
VsCarTable vsCarTableOf(kit::Kit& kit);

struct VsCarEntry {
    std::uint32_t model = 0;
    std::uint32_t variant = 0;
    std::int32_t option55 = 0;
    std::int32_t option51 = 0;
    std::int32_t option50 = 0;
    std::int32_t paint = 0; // -1 for cars 0..17, else 0
    std::int32_t option48 = 0;
    std::uint8_t car = 0;
    std::array<std::array<std::uint32_t, 3>, 4> colours{};
};

struct VsRaceEntries {
    std::int32_t laps = 0;
    std::int32_t group = 0;
    std::int32_t course = 0;
    std::int32_t optionA = 0;
    std::int32_t optionB = 0;
    std::int32_t mode = 0;
    std::array<VsCarEntry, 2> players{};
    std::int32_t ok = 0;
    std::string failure;
};

// The game address pool word i stands for.
std::uint32_t vsPoolAddress(std::size_t i);
// The vs_entry row's pool; a registry without that row breaks the contract.
std::uint32_t* vsPool(MenuWork& work);
// The pool word standing for the address; an address not in the list breaks the contract.
std::uint32_t* vsPoolWord(std::uint32_t* pool, std::uint32_t address);
core::Outcome<VsCarEntry> vsCarEntry(const std::uint32_t* pool, std::int32_t player, const VsCarTable& table);
VsRaceEntries vsRaceEntries(const std::uint32_t* pool, const VsCarTable& table);
// Command 0x707 with the value and the current career's four car colours
// of its colour set.
void carColourCommand(kit::Kit& kit, std::int32_t value);

} // namespace varnel::ui::menu::screens
