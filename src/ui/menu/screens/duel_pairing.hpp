#pragma once
// The duel's first page (`duel_pairing`, a sub-screen reached by name): the
// list of the rivals the player has met, one of which is chosen. The duel
// runner reads the chosen rival and its course from the row's pool.

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// Pool words of the pairing's row.
namespace duel_pool {
inline constexpr std::size_t rival = 0;
inline constexpr std::size_t group = 1;
inline constexpr std::size_t timeOfDay = 2;
inline constexpr std::size_t reverse = 3;
} // namespace duel_pool

// The rivals 0..4 the player has met (state above 1) in rival order, the
// rest 0.
std::array<std::int32_t, 6> rivalList(kit::Kit& kit);

MenuResult duelPairing(kit::Kit& kit, std::size_t row);
void duelPairingStep(kit::Kit& kit, std::size_t row);
void drawDuelPairing(kit::Kit& kit);

} // namespace varnel::ui::menu::screens
