#pragma once
// The results of a duel. A won duel (complete, not given up, first place)
// saves at once, then offers going on or the replay; going on writes the
// duel's career entries and leads to the closing question. A lost duel
// offers retry, back to the mode's menu, or the closing question. An
// opponent outside the career's tables answers not ported with the opponent
// as its detail word, and no career routine sees it.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// The reason of the not-ported answer for an opponent outside 0..4.
inline constexpr std::uint32_t kDuelOpponentOutside = 18;

MenuResult duelResults(kit::Kit& kit, std::size_t row);
// Whether the race of the facts is a won duel.
bool duelWon(const kit::Kit& kit);

} // namespace varnel::ui::menu::screens
