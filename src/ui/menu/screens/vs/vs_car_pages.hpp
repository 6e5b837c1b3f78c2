#pragma once
// The VS player's car pages: the car carousel with its colour sets and the
// turning car, the variant page and the gearbox page. Each works on the
// player's block and answers 1 when it asks for the state in pool byte 9.

#include "ui/menu/kit/kit.hpp"
#include "ui/menu/screens/vs/vs_pages.hpp"

#include <cstdint>

namespace varnel::ui::menu::screens {

std::int32_t vsCarPage(kit::Kit& kit, VsBytes pool, std::int32_t p);
std::int32_t vsVariantPage(kit::Kit& kit, VsBytes pool, std::int32_t p);
std::int32_t vsGearboxPage(kit::Kit& kit, VsBytes pool, std::int32_t p);

// The carousel's neighbours of the car: owned by player p and not a
// second version.
std::int32_t nextCarouselCar(VsBytes pool, std::int32_t p, std::int32_t car);
std::int32_t previousCarouselCar(VsBytes pool, std::int32_t p, std::int32_t car);

} // namespace varnel::ui::menu::screens
