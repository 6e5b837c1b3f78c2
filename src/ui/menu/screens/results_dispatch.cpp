#include "ui/menu/screens/results_dispatch.hpp"

namespace varnel::ui::menu::screens {

// Least version: every mode's results screen answers not ported.
MenuResult resultsForMode(kit::Kit& kit, std::size_t, std::uint32_t mode) {
    MenuResult result;
    if (mode > 6) return result;
    result.kind = 3;
    result.word(1) = 255;
    result.word(2) = 255;
    result.word(3) = kit.work->word(3);
    result.word(4) = mode;
    return result;
}

} // namespace varnel::ui::menu::screens
