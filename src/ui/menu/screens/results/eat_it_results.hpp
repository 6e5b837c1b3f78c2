#pragma once
// The results of the eat-it race (three laps). A won race (complete and
// first) saves, is noted and celebrated with a banner; a lost one offers
// retry; both end with the closing question. Taking the results on a
// complete race keeps the race's bests in the career.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>

namespace varnel::ui::menu::screens {

MenuResult eatItResults(kit::Kit& kit, std::size_t row);

} // namespace varnel::ui::menu::screens
