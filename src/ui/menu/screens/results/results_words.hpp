#pragma once
// The words every results screen reads: the race's facts in the work
// image, a work word set to a signed value, and the current career.

#include "ui/menu/kit/kit.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// Facts word k of the race the results are of.
inline std::int32_t raceFact(const kit::Kit& kit, std::size_t k) { return wordOf(kit, MenuWork::kRaceFacts + k); }
inline void setSignedWord(kit::Kit& kit, std::size_t w, std::int32_t value) {
    kit.work->word(w) = static_cast<std::uint32_t>(value);
}
// The career the results write into (none in a frame without one).
inline career::CareerRecord* resultsCareer(kit::Kit& kit) {
    return kit.services != nullptr ? kit.services->career : nullptr;
}

// A screen step's exit code as the frame's result: 1 keeps the results
// running (kind 0), any other ends the menus with it (kind 2).
inline MenuResult resultsExit(std::int32_t code) {
    MenuResult result;
    if (code == 1) return result;
    result.kind = 2;
    result.word(1) = static_cast<std::uint32_t>(code);
    return result;
}
// The board of a race given up, dimmed: a black half-veil over the screen.
inline void drawDimQuad(kit::Kit& kit, std::uint32_t site) {
    kit.drawQuad(site, 0x1D6AC70, 0, 0, 640, 448, 0x80000000u, kMask, 0);
}

} // namespace varnel::ui::menu::screens
