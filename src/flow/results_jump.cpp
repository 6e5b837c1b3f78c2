/*
 * Shows a results page without a race by making up the mode and facts that a race would have left.
 * The constructor writes start values into the borrowed menu screen and enters its race side; each
 * step then runs the dispatcher row on the same facts and builds the layer from that frame's
 * trace. The factory looks the row up first.
 */
#include "flow/results_jump.hpp"

#include "render/menu/menu_art_set.hpp"
#include "ui/menu/screens/screen_registry.hpp"

namespace varnel::host {

namespace {

constexpr std::uint32_t kResultsLayerKey = 0xFF0026;

std::uint32_t modeOfKind(std::uint8_t kind) {
    switch (kind) {
        case 1:
        case 2:
        case 3:
            return 1;
        case 4:
            return 5;
        case 5:
            return 4;
        default:
            return 0;
    }
}

// Kinds 1 to 3 share the duel's words and differ in two places: kind 3 sets words 7 and 8, and
// kind 2 puts 4 in word 76. Kind 0 keeps only word 6 as 1.
ui::menu::RaceFacts factsOfKind(std::uint8_t kind) {
    ui::menu::RaceFacts facts;
    auto& w = facts.words;
    w[6] = 1;
    switch (kind) {
        case 1:
        case 2:
        case 3:
            if (kind == 3) {
                w[7] = 1;
                w[8] = 1;
            }
            w[4] = 4;
            w[5] = 19;
            w[76] = kind == 2 ? 4 : 0;
            break;
        case 4:
            w[6] = 4;
            w[4] = 2;
            w[5] = 30;
            break;
        case 5:
            w[6] = 100;
            w[4] = 0;
            w[5] = 27;
            break;
        default:
            break;
    }
    return facts;
}

} // namespace

ResultsJump::ResultsJump(MenuFlowScreen& screen, MenuArtSet* art, std::uint8_t kind, std::uint64_t row)
    : screen_(screen), art_(art), row_(row), mode_(modeOfKind(kind)), facts_(factsOfKind(kind)) {
    picture_.art = art_;
    if (kind == 0) {
        screen_.presetStandings();
    } else {
        // The same 4 that factsOfKind() puts in word 76, so the screen and the facts name one
        // opponent.
        if (kind == 2) screen_.setResultsOpponent(4);
        screen_.presetResults();
    }
    screen_.presetFadeIn();
    screen_.enterRaceSide();
}

ui::menu::MenuResult ResultsJump::step(const std::optional<ControlState>& controls, flow::ScreenContext& context) {
    // `pads_` persists between steps, so the pad words can depend on the previous tick's controls.
    const auto pads = padFrameFromControls(pads_, controls, false);
    const ui::menu::MenuResult result = screen_.stepRaceSide(static_cast<int>(row_), pads, mode_, facts_, context, 0);
    picture_.trace = screen_.callTrace();
    if (art_ != nullptr) art_->buildScreenLayer(*picture_.trace, kResultsLayerKey);
    return result;
}

std::uint32_t ResultsJump::state() const { return screen_.work().word(1); }

core::Outcome<std::unique_ptr<ResultsJump>> makeResultsJump(MenuFlowScreen& screen, MenuArtSet* art,
                                                            std::uint8_t kind) {
    const unsigned row = ui::menu::findScreenRowByName("results_dispatch");
    // Checked before construction, because the constructor already changes the screen.
    if (row == ui::menu::kNoScreenRow)
        return core::Outcome<std::unique_ptr<ResultsJump>>::failure(
            "the screens' registry has no results dispatcher (results_dispatch): the results' scenes cannot be "
            "reached");
    return std::make_unique<ResultsJump>(screen, art, kind, row);
}

} // namespace varnel::host
