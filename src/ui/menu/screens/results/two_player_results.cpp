/*
 * Runs the two-player results as a small state machine on work word 1: state 11 fades the race
 * out, state 12 steps the menu and then draws the board. Inside state 12, work word 10 holds the
 * menu's phase: 0 fading in, 1 taking input, 2 fading out. The menu step answers the keep-running
 * code or an exit code, and with an exit code it has already set word 1 to the state that comes
 * next. Whether the laps are complete decides the number of items, the help shown and the winner
 * text.
 */
#include "ui/menu/screens/results/two_player_results.hpp"

#include "ui/menu/screens/choice_panel.hpp"
#include "ui/menu/screens/results/results_menu.hpp"
#include "ui/menu/screens/results/results_steps.hpp"

namespace varnel::ui::menu::screens {

namespace two_player_parts {

using namespace results;

constexpr std::uint32_t kTwoFadeSite = 0x2B5000;
constexpr std::uint32_t kTwoCursorSite = 0x2B5008;
constexpr std::uint32_t kTwoDecideSite = 0x2B5010;
constexpr std::uint32_t kTwoMessageSite = 0x2B5018;
constexpr std::uint32_t kTwoTitleSite = 0x2B5020;
constexpr std::uint32_t kTwoBoardSite = 0x2B5028;
constexpr std::uint32_t kTwoWinnerSite = 0x2B5030;
constexpr std::uint32_t kTwoDimSite = 0x2B5038;

constexpr ResultsMenuLines kFinishedMenu = {{0, 1, 2, 3}, {0x8032CCC8, 0x8032CCD2, 0x8032CCDC, 0x8032CCE6}};
// The replay's row holds -1 and quit takes item 2, so the three items stay consecutive for the
// cursor. helpPrompt and menuStep turn that 2 back into quit's usual number.
constexpr ResultsMenuLines kUnfinishedMenu = {{0, 1, -1, 2}, {0x8072CCC8, 0x82F2CCD2, 0x85733F58, 0x87F2CCE6}};

// Holds nothing but the kit: twoPlayerResults builds a new one per call, so what must last between
// frames lives in the work words.
struct TwoPlayers {
    kit::Kit& kit;

    // Laps done by the player the board shows.
    std::int32_t lapsDone() const { return wrapSub(fact(kit, fact(kit, 78) == 1 ? 77 : 6), 1); }
    // The lap counter runs one ahead of the laps done: in a race of 3 laps a counter of 4 means 3
    // done and finished, a counter of 3 means 2 done and unfinished.
    bool finished() const { return lapsDone() >= fact(kit, 0); }
    bool finishedExactly() const { return lapsDone() == fact(kit, 0); }
    std::int32_t selection() const { return wordOf(kit, 12); }
    // The help of the selected item; an unfinished race's quit is item 2.
    std::int32_t helpPrompt() const {
        // Items 0 to 3 take prompts 40 to 43. With the race unfinished, selection 2 gives 42, the
        // replay's help, so 43 is used instead.
        const std::int32_t p = wrapAdd(40, selection());
        return !finished() && p == 42 ? 43 : p;
    }

    std::int32_t menuStep() {
        if (wordOf(kit, 10) == 0) {
            const std::int32_t step = kit.fadeInStep(kTwoFadeSite);
            if (step == 2) {
                setWord(kit, 11, 0);
                setWord(kit, 12, 0);
                // Fact 78 at 0 or 1 gives message 37 or 38, matching the player number 1 or 2
                // drawn on the board; 39 is for a race without a winner.
                setWord(kit, 15, finishedExactly() ? wrapAdd(37, fact(kit, 78)) : 39);
            }
            if (step != 1) return kKeepRunning;
            setWord(kit, 10, 1);
        }
        if (wordOf(kit, 10) == 1) {
            // The result message stays until word 7 reaches 150 or the cursor moves; after that
            // the selected item's help takes its place.
            if (wordOf(kit, 7) == 150) setWord(kit, 15, helpPrompt());
            if (kit.moveCursor(kTwoCursorSite, finished() ? 4 : 3, 0, 0, 0)) {
                setWord(kit, 7, 0);
                setWord(kit, 15, helpPrompt());
            }
            if (kit.decidePressed(kTwoDecideSite, 0) == 0) return kKeepRunning;
        }
        // Phase 2 skips the input above on the following frames, so the selection can't change
        // while the fade runs.
        if (!kit.fadeOutStep(kTwoFadeSite)) {
            setWord(kit, 10, 2);
            return kKeepRunning;
        }
        setWord(kit, 10, 0);
        std::int32_t item = selection();
        if (!finished() && item == 2) item = 3;
        switch (item) {
            case 0:
                setWord(kit, 1, 11);
                return 2;
            case 1:
                setWord(kit, 28, 1);
                setWord(kit, 1, 14);
                return 4;
            case 2:
                setWord(kit, 1, 11);
                return 3;
            case 3:
                // Back to the mode's menu and quit share state 14 and code 4; word 28 tells them
                // apart, 1 for the first and 0 here.
                setWord(kit, 28, 0);
                setWord(kit, 1, 14);
                setWord(kit, 12, 0);
                return 4;
            default:
                return kKeepRunning;
        }
    }

    void drawBoard() {
        kit.showMessage(kTwoMessageSite, wordOf(kit, 15));
        kit.drawPreludeOverlay();
        drawResultsTitle(kit, results_title::kTwoPlayers, kTwoTitleSite);
        drawResultsMenu(kit, finished() ? kFinishedMenu : kUnfinishedMenu);
        const std::uint32_t rule = colourOf(kit, 243);
        kit.drawLine(kTwoBoardSite, 200, 98, 600, 98, rule, rule, kMask);
        kit.drawLine(kTwoBoardSite, 200, 136, 600, 136, rule, rule, kMask);
        kit.drawSprite(kTwoBoardSite, 47, 208, 107, kMask, 1, colourOf(kit, 251));
        kit.drawPictureCall(kTwoBoardSite, 0x1E307A0, 0);
        if (fact(kit, 3) == 1) {
            kit.drawText(kTwoBoardSite, 17, 547, 139, 0x333FD0, colourOf(kit, 250));
            kit.drawPictureCall(kTwoBoardSite, kTextPictures, 0);
        }
        if (finishedExactly()) {
            kit.recordGameCall(kTwoWinnerSite, kModePanel,
                               std::array<std::int32_t, 6>{268, 250, 190, 0, 0, asInt(colourOf(kit, 251))});
            kit.drawPictureCall(kTwoWinnerSite, kSpritePictures, 0);
            const std::uint32_t winner = formatWithNumber(kit, 0x32CCF0, wrapAdd(fact(kit, 78), 1));
            const std::int32_t width = kit.textWidth(kTwoWinnerSite, 20, winner);
            kit.drawText(kTwoWinnerSite, 20, centredOn(400, width), 226, winner, colourOf(kit, 251));
        } else {
            kit.drawTextTwice(kTwoWinnerSite, 14, 304, 187, 0x32CD00, colourOf(kit, 250), colourOf(kit, 246));
            kit.drawPictureCall(kTwoWinnerSite, kSmallTextPictures, 0);
            kit.drawTextTwice(kTwoWinnerSite, 20, 255, 215, 0x32CD10, colourOf(kit, 251), colourOf(kit, 246));
        }
        kit.drawPictureCall(kTwoBoardSite, kTextPictures, 0);
        drawBlankPanel(kit, fact(kit, 4));
        drawGivenUpDim(kit, kTwoDimSite);
    }
};

} // namespace two_player_parts

MenuResult twoPlayerResults(kit::Kit& kit, std::size_t) {
    two_player_parts::TwoPlayers two{kit};
    switch (wordOf(kit, 1)) {
        case 11:
            if (kit.fadeOutStep(two_player_parts::kTwoFadeSite)) {
                kit.work->word(1) = 12;
                kit.work->word(7) = 0;
                kit.work->word(10) = 0;
            }
            return {};
        case 12: {
            const std::int32_t code = two.menuStep();
            // Drawn after the step, so a cursor move shows in the same frame, and the frame that
            // exits still has its board.
            two.drawBoard();
            return results::exitWith(code);
        }
        default:
            return {};
    }
}

} // namespace varnel::ui::menu::screens
