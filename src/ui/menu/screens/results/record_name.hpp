#pragma once
// The record holder's name, typed when a run enters a records table: edited
// in place in the career's second name (eight characters, codes 32..126),
// one column at a time with an end mark after the eighth, and drawn large
// by the game's letter routine.
//
// Work words: 11 the column (0..7 a character, 8 the end mark), 12 the
// column's character as code - 32, 14 its value before the last move, 7 the
// underline's counter; 32 and 109 go to the letter routine.

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstdint>

namespace varnel::ui::menu::screens {

// One frame of the entry: true on the frame the name is finished. The
// sites are the hint strip's, the column move's, the character move's and
// the decide's.
bool recordNameStep(kit::Kit& kit, std::int32_t prompt, const std::array<std::uint32_t, 4>& sites);
// The entry's caption, end mark, name, column underline or cursor, the two
// arrows and the column's letter.
void drawRecordNameEntry(kit::Kit& kit);
// A place among the records (0 first) in its own format: first, second and
// third have theirs, the others share one with the place's number.
std::uint32_t rankText(kit::Kit& kit, std::int32_t rank);

} // namespace varnel::ui::menu::screens
