#pragma once
// The career the results read and write.

#include "ui/menu/kit/kit.hpp"

namespace varnel::ui::menu::screens {

// The career the results write into (none in a frame without one).
inline career::CareerRecord* resultsCareer(kit::Kit& kit) {
    return kit.services != nullptr ? kit.services->career : nullptr;
}

} // namespace varnel::ui::menu::screens
