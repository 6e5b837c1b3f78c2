#pragma once
// The results of a grand-prix round: the round's board (place, lap times,
// race time) with its menu (go on, retry with a continue, replay, quit), the
// round noted in the career, and at the end of the class its outcome, the
// save, the class banner and a last question. The round board alone is a
// screen of its own that draws the board of the current state.

#include "ui/menu/kit/kit.hpp"
#include "ui/menu/screens/results/results_menu.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// The reasons of the grand prix's not-ported answers.
inline constexpr std::uint32_t kGrandPrixStateNotPorted = 16;
inline constexpr std::uint32_t kGrandPrixClassOutside = 17;

MenuResult grandPrixStandings(kit::Kit& kit, std::size_t row);
MenuResult grandPrixRound(kit::Kit& kit, std::size_t row);

// The round as the results see it.
struct GrandPrixRound {
    std::int32_t lapsDone = 0;
    std::int32_t laps = 0;
    bool complete = false;
    std::int32_t place = 0;
    bool fixedPlace = false;
    std::int32_t round = 0;
    std::int32_t cls = 0;
    std::int32_t continues = 0;
    std::int32_t qualifying = 0;
    bool passed() const { return place < qualifying; }
};
GrandPrixRound grandPrixRoundOf(kit::Kit& kit);
// The results menu (first) and the quit question (second) of the round.
std::array<ResultsMenuLines, 2> grandPrixMenuItems(kit::Kit& kit, const GrandPrixRound& round);
// The picture index of a class's banner; classes 0..5 only.
std::int32_t classBannerIndex(std::int32_t cls);

} // namespace varnel::ui::menu::screens
