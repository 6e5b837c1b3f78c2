#include "ui/menu/screens/results_dispatch.hpp"

#include "ui/menu/screens/results/duel_results.hpp"
#include "ui/menu/screens/results/eat_it_results.hpp"
#include "ui/menu/screens/results/free_run_results.hpp"
#include "ui/menu/screens/results/grand_prix_results.hpp"
#include "ui/menu/screens/results/time_attack_results.hpp"
#include "ui/menu/screens/results/trial99_results.hpp"
#include "ui/menu/screens/results/two_player_results.hpp"

#include <array>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kResultsStartSite = 0x2B9E40;
constexpr std::uint32_t kResultsEndSite = 0x2B9F10;
constexpr std::array<std::int32_t, 8> kResultsOpens = {1, 6, 64, 1, 0, 0, 1, 2};
constexpr std::array<std::int32_t, 8> kResultsCloses = {1, 6, 64, 1, 0, 0, 0, 2};

// The results screen of each race mode: grand prix, duel, time attack, free
// run, 99 trial, eat-it race and two players.
constexpr std::array<MenuResult (*)(kit::Kit&, std::size_t), 7> kResultsScreens = {
    grandPrixStandings, duelResults, timeAttackResults, freeRunResults, resultsTrial99, eatItResults, twoPlayerResults,
};

} // namespace

MenuResult resultsNotPorted(const kit::Kit& kit, std::uint32_t reason) {
    MenuResult result;
    result.kind = 3;
    result.word(1) = 255;
    result.word(2) = 255;
    result.word(3) = reason;
    result.word(4) = kit.work->word(1);
    return result;
}

MenuResult resultsForMode(kit::Kit& kit, std::size_t row, std::uint32_t mode) {
    if (mode >= kResultsScreens.size()) return {};
    return kResultsScreens[mode](kit, row);
}

MenuResult resultsDispatch(kit::Kit& kit, std::size_t row) {
    const std::size_t before = kit.trace().calls.size();
    kit.recordMarker(kResultsStartSite, kResultsOpens);
    const MenuResult result = resultsForMode(kit, row, kit.work->word(106));
    if (result.kind == 3) {
        // The frame's start marker and all the screen recorded go; its
        // commands and texts stay.
        kit.trace().calls.resize(before);
    } else {
        kit.recordMarker(kResultsEndSite, kResultsCloses);
    }
    return result;
}

} // namespace varnel::ui::menu::screens
