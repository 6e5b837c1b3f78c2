#pragma once
// The career panel of the career's current car. Only the look-up of the
// car's row is here so far; the panel's step and its command join it when
// the status report and the garage that play it are ported.

#include "ui/menu/kit/kit.hpp"

#include <cstdint>

namespace varnel::ui::menu::screens {

// Value i (0..5) of the car row of the career's current car: the menu
// tables' row (record car & 31); 0 without menu tables or a career, or for
// another i.
std::uint32_t carRowValue(const kit::Kit& kit, std::int32_t i);

} // namespace varnel::ui::menu::screens
