#pragma once
// The overlay over a replay: two dark bands growing from the screen's top
// and bottom edges, then the lap counter, the title typed out, the place
// for the modes that have one and the caption at the foot. It reads no pad,
// changes no screen and always answers nothing. Its pool's word 0 counts
// the frames since it began, held at 80.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

MenuResult replayOffer(kit::Kit& kit, std::size_t row);
// The lap the overlay shows from the race's facts (words 0, 1, 2, 78 and
// 86) in that race mode: 1 before any lap, never above the race's laps.
std::int32_t replayLapShown(const MenuWork& work, std::uint32_t mode);

} // namespace varnel::ui::menu::screens
