#pragma once
// What a finished or left race writes into the career: the status entries
// and the race history note.
// Least version for the pause menu: the note is recorded only.

#include "ui/menu/kit/kit.hpp"

#include <cstdint>

namespace varnel::ui::menu::screens {

// Records the game's entry routine with the four words, then keeps the
// entry in the career record's list.
void storeRecordEntry(kit::Kit& kit, std::uint32_t site, std::int32_t kind, std::int32_t a, std::int32_t b,
                      std::int32_t c);
// The race history note of the given race mode.
void noteRaceResultForMode(kit::Kit& kit, std::uint32_t site, std::int32_t mode, std::int32_t kind, std::int32_t a1,
                           std::int32_t a2, std::int32_t a3);

} // namespace varnel::ui::menu::screens
