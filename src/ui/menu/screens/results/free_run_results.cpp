/*
 * Runs the free run's result screen as a small state machine over the menu's work words: word 1 is
 * the state, word 10 the phase inside it, word 12 the selected row and word 15 the prompt. State
 * 11 fades out without drawing, 12 shows the distance and takes a choice, and 13 asks the closing
 * question. The step runs before the board is drawn, so a state it has just set already decides
 * what the same call draws.
 */
#include "ui/menu/screens/results/free_run_results.hpp"

#include "ui/menu/screens/choice_panel.hpp"
#include "ui/menu/screens/result_notes.hpp"
#include "ui/menu/screens/results/closing_question.hpp"
#include "ui/menu/screens/results/results_career.hpp"
#include "ui/menu/screens/results/results_menu.hpp"
#include "ui/menu/screens/results/results_steps.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <array>
#include <cmath>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kFreeFadeInSite = 0x2BBC00;
constexpr std::uint32_t kFreeCursorSite = 0x2BBC20;
constexpr std::uint32_t kFreeDecideSite = 0x2BBC40;
constexpr std::uint32_t kFreeFadeOutSite = 0x2BBC60;
constexpr std::uint32_t kFreeNoteSite = 0x2BBC80;
constexpr std::uint32_t kFreeMessageSite = 0x2BBCA0;
constexpr std::uint32_t kFreeTitleSite = 0x2BBCC0;
constexpr std::uint32_t kFreeQuestionSite = 0x2BBCE0;
constexpr std::uint32_t kFreeTextSite = 0x2BBD00;
constexpr std::uint32_t kFreePictureSite = 0x2BBD20;
constexpr std::uint32_t kFreeDimSite = 0x2BBD40;

constexpr std::uint32_t kRunValue = 0x1E2D14C;

// The distance count scaled by the executable's factor, as a whole number:
// NaN counts as 0, magnitudes of 2^31 and above as the largest word of
// their sign.
std::int32_t scaledDistance(kit::Kit& kit, std::uint32_t factor) {
    const float v = kit.exeFloat(factor) * static_cast<float>(results::fact(kit, 73));
    return std::isnan(v) ? 0 : whole(v);
}

// Returns 1 while the screen goes on, 2 when row 0 is taken and 4 for row 1. The result is noted
// and stored only after both the decision and the fade-out are through, so the waiting calls store
// nothing.
std::int32_t freeDistanceStep(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    if (work.word(10) == 0) {
        const std::int32_t step = kit.fadeInStep(kFreeFadeInSite);
        if (step == 2) {
            // Row 2 is preselected, so confirming without moving leads on to state 13.
            work.word(12) = 2;
            work.word(11) = 0;
        }
        if (step == 1) work.word(10) = 1;
    }
    // The selected row's prompt, 32 to 34, waits until word 7 has passed 90; a cursor move shows
    // it at once and restarts the wait.
    if (wordOf(kit, 7) > 90) results::setWord(kit, 15, wrapAdd(32, wordOf(kit, 12)));
    if (work.word(10) == 1 && kit.moveCursor(kFreeCursorSite, 3, 0, 0, 0)) {
        work.word(7) = 0;
        results::setWord(kit, 15, wrapAdd(32, wordOf(kit, 12)));
    }
    if (!decidedOrLeaving(kit, kFreeDecideSite, 1)) return 1;
    if (!fadedOut(kit, kFreeFadeOutSite, 2)) return 1;

    // Every way out counts the run's distance, retry too.
    noteRaceResult(kit, kFreeNoteSite, 3, static_cast<std::int32_t>(kit.readWordAt(kRunValue)), 0,
                   wrapMul(results::fact(kit, 73), 621) / 100000);
    // The entry is keyed by course, seven to each step of fact 3, and takes only the remainder of
    // the distance: 1000 gives 1000 % 256 = 232.
    const std::int32_t v = scaledDistance(kit, 0x3336AC);
    storeRecordEntry(kit, kFreeNoteSite, 21, wrapAdd(wrapMul(results::fact(kit, 3), 7), results::fact(kit, 4)), v % 256,
                     0);
    // Phase 0 again, so that coming back to state 12 by way of 11 fades in and resets the
    // selection.
    work.word(10) = 0;
    switch (work.word(12)) {
        case 0:
            work.word(1) = 11;
            return 2;
        case 1:
            work.word(28) = 1;
            work.word(1) = 14;
            return 4;
        default:
            work.word(1) = 13;
            return 1;
    }
}

} // namespace

void drawFreeRunBoard(kit::Kit& kit) {
    kit.showMessage(kFreeMessageSite, wordOf(kit, 15));
    kit.drawPreludeOverlay();
    if (kit.work->word(1) == 13) {
        drawRetryQuestion(kit, kFreeQuestionSite);
    } else {
        drawResultsTitle(kit, results_title::kFreeRun, kFreeTitleSite);
        drawResultsMenu(kit, {{0, 1, -1, 2}, {0x8032CA78, 0x8032CA82, 0x8032CA8C, 0x8032CA96}});
        const std::int32_t d = scaledDistance(kit, 0x3336A8);
        // Thousands, then hundredths of a thousand, cut and not rounded: 12345 gives 12 and 34.
        const std::uint32_t text = formatWithNumbers(kit, 0x32CAA0, d / 1000, d % 1000 / 10);
        kit.drawText(kFreeTextSite, 19, centredOn(400, kit.textWidth(kFreeTextSite, 19, text)), 200, text,
                     colourOf(kit, 251));
        kit.drawPictureCall(kFreePictureSite, 0x1E30AF4, 0);
        drawBlankPanel(kit, results::fact(kit, 4));
    }
    results::drawGivenUpDim(kit, kFreeDimSite);
}

MenuResult freeRunResults(kit::Kit& kit, std::size_t /*row*/) {
    MenuWork& work = *kit.work;
    std::int32_t exit = 1;
    switch (work.word(1)) {
        case 11:
            work.word(15) = 29;
            if (kit.fadeOutStep(kFreeFadeOutSite)) work.word(1) = 12;
            return {};
        case 12:
            exit = freeDistanceStep(kit);
            break;
        case 13:
            exit = closingQuestionStep(
                kit, {kFreeFadeInSite, kFreeCursorSite, kFreeDecideSite, kFreeFadeOutSite, 37, 38, 14});
            break;
        // State 14, set when row 1 leaves, lands here: nothing more is stepped or drawn.
        default:
            return {};
    }
    drawFreeRunBoard(kit);
    return results::exitWith(exit);
}

} // namespace varnel::ui::menu::screens
