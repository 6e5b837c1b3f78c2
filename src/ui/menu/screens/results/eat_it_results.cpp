/*
 * Carries a finished race through its menus, the save of a win and the closing question, one step
 * a frame. Work word 1 holds the state: 11 the first menu, 12 the save, 13 the won screen, 14 the
 * lost menu, 15 the question, 16 the end. A win goes 11, 12, 13, 15 and any other race 11, 14, 15,
 * unless a replay or a retry leaves early. The menus share phase word 10, cursor word 12 and
 * prompt word 15, and have to be entered with word 10 at 0 so that their fade-in runs.
 */
#include "ui/menu/screens/results/eat_it_results.hpp"

#include "career/career_rules.hpp"
#include "ui/menu/screens/choice_panel.hpp"
#include "ui/menu/screens/results/results_menu.hpp"
#include "ui/menu/screens/results/results_steps.hpp"

namespace varnel::ui::menu::screens {

namespace eat_it_parts {

using namespace results;

constexpr std::uint32_t kEatPanelSite = 0x2B4000;
constexpr std::uint32_t kEatFadeSite = 0x2B4008;
constexpr std::uint32_t kEatCursorSite = 0x2B4010;
constexpr std::uint32_t kEatDecideSite = 0x2B4018;
constexpr std::uint32_t kEatSoundSite = 0x2B4020;
constexpr std::uint32_t kEatNoteSite = 0x2B4028;
constexpr std::uint32_t kEatEntrySite = 0x2B4030;
constexpr std::uint32_t kEatPictureSite = 0x2B4038;
constexpr std::uint32_t kEatMessageSite = 0x2B4040;
constexpr std::uint32_t kEatTitleSite = 0x2B4048;
constexpr std::uint32_t kEatQuestionSite = 0x2B4050;
constexpr std::uint32_t kEatStampSite = 0x2B4058;
constexpr std::uint32_t kEatBannerSite = 0x2B4060;
constexpr std::uint32_t kEatBannerEaseSite = 0x2B4068;
constexpr std::uint32_t kEatSlideSiteA = 0x2B4070;
constexpr std::uint32_t kEatSlideSiteB = 0x2B4078;
constexpr std::uint32_t kEatDimSite = 0x2B4080;
constexpr std::uint32_t kEatSummarySite = 0x2B4088;
constexpr std::uint32_t kEatLettersSite = 0x2B4090;

constexpr std::size_t kBestLapByte = 8628;
constexpr std::size_t kBestRaceByte = 8632;
// Word 135 counts the save's stages 0 to 3 and goes back to 0 once the card is written, ready for
// the next win.
constexpr std::size_t kSaveStep = 135;
constexpr std::uint32_t kCourseLengths = 0x30527E;
constexpr std::uint32_t kLetterWidths = 0x3090B0;
constexpr ResultBanner kWonBanner = {0x3336F4, 9, 0};

struct EatIt {
    kit::Kit& kit;

    // Word 6 is one above the laps done, so 4 means three laps: the length is fixed here, where
    // duelWon compares with word 0.
    bool complete() const { return fact(kit, 6) == 4; }
    bool won() const { return complete() && fact(kit, 8) == 0; }
    std::int32_t selection() const { return wordOf(kit, 12); }
    void prompt(std::int32_t id) { setWord(kit, 15, id); }
    void phase(std::int32_t p) { setWord(kit, 10, p); }
    void state(std::int32_t s) { setWord(kit, 1, s); }

    // Phase 1's cursor over two items with the prompts from `base`, run
    // only when `moves`; true on decide, or while the fade out runs.
    bool choose(bool moves, std::int32_t base, bool promptAt120) {
        const std::int32_t p = wordOf(kit, 10);
        if (p == 2) return true;
        if (p != 1) return false;
        if (moves) {
            if (kit.moveCursor(kEatCursorSite, 2, 0, 0, 0)) {
                setWord(kit, 7, 0);
                prompt(base + selection());
            } else if (promptAt120 && wordOf(kit, 7) == 120) {
                prompt(base + selection());
            }
        }
        return kit.decidePressed(kEatDecideSite, 0) != 0;
    }

    // The fade-in of a menu: first step and last step; false while it runs.
    template <typename First> bool fadedIn(First first) {
        if (wordOf(kit, 10) != 0) return true;
        const std::int32_t step = kit.fadeInStep(kEatFadeSite);
        if (step == 2) first();
        return step == 1;
    }

    void keepBests() {
        // The race time and the lap are judged apart, and an equal time replaces neither: a race
        // can better its total without a better lap. Only a better lap records the note call.
        if (fact(kit, 5) < careerWordAt(kit, kBestRaceByte)) setCareerWordAt(kit, kBestRaceByte, fact(kit, 5));
        const std::int32_t best = bestLapTime(kit, kEatNoteSite);
        if (best < careerWordAt(kit, kBestLapByte)) {
            kit.recordGameCall(kEatNoteSite, kBestLapNote, {});
            setCareerWordAt(kit, kBestLapByte, best);
        }
    }

    std::int32_t decide() {
        if (wordOf(kit, 10) == 0) {
            if (!fadedIn([&] {
                    setWord(kit, 12, 0);
                    prompt(6);
                    setWord(kit, 11, 0);
                }))
                return kKeepRunning;
            phase(1);
        }
        if (!choose(complete(), 6, false)) return kKeepRunning;
        if (!kit.fadeOutStep(kEatFadeSite)) {
            phase(2);
            return kKeepRunning;
        }
        // The replay answers 3 before any best is kept. The state stays 11 with phase 0, so this
        // menu fades in afresh when it is run again.
        if (complete() && selection() == 1) {
            phase(0);
            return 3;
        }
        // Hangs on completing, not on winning: three laps in second place still keep the bests and
        // then go to the lost menu.
        if (complete() && selection() == 0) keepBests();
        phase(0);
        if (won()) {
            state(12);
        } else {
            drawBlackPanel(kit, kEatPanelSite);
            prompt(14);
            state(14);
        }
        return kKeepRunning;
    }

    // From a fresh start the stages take at least six frames: one for stage 0, one for each of the
    // two picture queries and three for cardWriteStep.
    void save() {
        drawBlackPanel(kit, kEatPanelSite);
        std::uint32_t& step = kit.work->word(kSaveStep);
        switch (step) {
            case 0:
                step = 1;
                break;
            case 1:
                if (kit.queryAndRecord(kEatPictureSite, 658, 2, 1) == 1) step = 2;
                break;
            case 2:
                if (kit.queryAndRecord(kEatPictureSite, 748, 1, 1) == 1) {
                    setWord(kit, 6, 0);
                    step = 3;
                }
                break;
            case 3:
                if (cardWriteStep(kit) == 1) {
                    state(13);
                    step = 0;
                    phase(0);
                    setWord(kit, 7, 0);
                }
                break;
            default:
                break;
        }
        // Set even on the frame that moves to state 13, and wonStep sets no prompt, so prompt 10
        // stays up on the won screen.
        prompt(10);
    }

    void wonStep() {
        if (wordOf(kit, 10) == 0) {
            if (!fadedIn([&] {
                    playFanfare(kit, kEatSoundSite);
                    setWord(kit, 12, 0);
                    setWord(kit, 11, 0);
                }))
                return;
            // Reached once, on the last step of the fade-in, so a win is entered before any press,
            // where a won duel waits for the choice to go on. The return below keeps a press on
            // this same frame from counting.
            const std::int32_t best = bestLapTime(kit, kEatNoteSite);
            noteRaceResult(kit, kEatNoteSite, 5, 0, 0, best);
            storeRecordEntry(kit, kEatEntrySite, 24, 0, 0, 0);
            if (kit.services != nullptr && kit.services->career != nullptr)
                career::recordPasswordMark(*kit.services->career);
            storeRecordEntry(kit, kEatEntrySite, 49, 0, 0, 0);
            phase(1);
            startWinMusic(kit, kEatSoundSite);
            return;
        }
        // There is one choice, so no cursor is run, and no fade out either: the press goes
        // straight to the closing question.
        if (wordOf(kit, 10) != 1 || kit.decidePressed(kEatDecideSite, 0) == 0) return;
        phase(0);
        state(15);
        stopSounds(kit, kEatSoundSite);
        fadeMusic(kit, kEatSoundSite);
    }

    std::int32_t lost() {
        if (wordOf(kit, 10) == 0) {
            if (!fadedIn([&] {
                    setWord(kit, 12, 1);
                    prompt(14);
                    setWord(kit, 11, 0);
                }))
                return kKeepRunning;
            // Only the call is recorded; the bests of a completed race were already settled by
            // keepBests when the first menu was left.
            if (complete()) kit.recordGameCall(kEatNoteSite, kBestLapNote, {});
            noteRaceResult(kit, kEatNoteSite, 5, 0, 1, 0);
            storeRecordEntry(kit, kEatEntrySite, 25, 0, 0, 0);
            phase(1);
        }
        if (!choose(true, 15, false)) return kKeepRunning;
        if (!kit.fadeOutStep(kEatFadeSite)) {
            phase(2);
            return kKeepRunning;
        }
        phase(0);
        // A retry leaves with the state still at 14; the other choice opens the closing question,
        // whose fade-in relies on the phase just set to 0.
        if (selection() == 0) return 2;
        state(15);
        return kKeepRunning;
    }

    std::int32_t question() {
        if (wordOf(kit, 10) == 0) {
            if (!fadedIn([&] {
                    setWord(kit, 12, 0);
                    prompt(18);
                    setWord(kit, 7, 0);
                }))
                return kKeepRunning;
            phase(1);
        }
        if (!choose(true, 19, true)) return kKeepRunning;
        if (!kit.fadeOutStep(kEatFadeSite)) {
            phase(2);
            return kKeepRunning;
        }
        recordMusicEnd(kit, kEatSoundSite);
        // Taken from the cursor before word 12 is cleared: 2 for the first answer, 0 for the
        // second.
        setWord(kit, 28, selection() == 0 ? 2 : 0);
        state(16);
        setWord(kit, 12, 0);
        phase(0);
        return 4;
    }

    // A second line appears only where choose has a second item, and its place differs: three laps
    // in state 11 give the ids 0, -1, 1, -1, state 14 gives 0, -1, -1, 1, and an unfinished race
    // in state 11 keeps just the first.
    ResultsMenuLines menu(std::int32_t s) const {
        ResultsMenuLines lines = {{0, -1, -1, -1}, {0x80733F59, 0x82F33F59, 0x85733F59, 0x87F33F59}};
        if (s == 13) {
            lines.texts[0] = 0x80733FB8;
        } else if (s == 11 || s == 12) {
            lines.texts[0] = 0x80734040;
            if (complete()) {
                lines.texts[2] = 0x85733FC0;
                lines.ids[2] = 1;
            }
        } else if (s == 14) {
            lines.texts[0] = 0x80733F60;
            lines.texts[3] = 0x87F34060;
            lines.ids[3] = 1;
        }
        return lines;
    }

    void drawHeader(std::int32_t place) {
        if (place == fact(kit, 7) || !complete()) {
            kit.drawLetters(kEatLettersSite, formatAlone(kit, 0x333F78), 0xB300, 368.0f, 131.0f, kit.exeFloat(0x3336D8),
                            0);
            return;
        }
        // The first character of the text at 0x334068 picks a letter width, 4 bytes a letter, and
        // that width shifts the texts along from 360. Place 0 draws that text and then 0x334070;
        // the other places draw 0x334078 alone, moved by the same width.
        const std::uint32_t first = kit.exeByte(0x334068);
        const auto width = static_cast<float>(whole(kit.exeFloat(kLetterWidths + 4 * first)));
        if (place == 0)
            kit.drawLetters(kEatLettersSite, formatAlone(kit, 0x334068), 0xB000,
                            kit.exeFloat(0x3336DC) * width + 360.0f, 131.0f, kit.exeFloat(0x3336E0), 0);
        kit.drawLetters(kEatLettersSite, formatAlone(kit, place == 0 ? 0x334070 : 0x334078), 0xB300,
                        kit.exeFloat(0x3336E4) * width + 360.0f, 131.0f, kit.exeFloat(0x3336E8), 0);
    }

    void drawSummary() {
        drawBoardHeading(kit, kEatSummarySite);
        drawHeader(fact(kit, 8));
        const auto length =
            static_cast<float>(kit.exeHalf(kCourseLengths + 36 * static_cast<std::uint32_t>(fact(kit, 4))));
        const std::uint32_t colour = colourOf(kit, 243);
        const std::int32_t race = fact(kit, 5);
        std::uint32_t total = 0;
        // Without three laps a fixed line is shown, so an unfinished race's time is not used as a
        // divisor.
        if (complete()) {
            const float speed = consoleQuotient(kit.exeFloat(0x3336EC) * static_cast<float>(fact(kit, 0)) * length,
                                                static_cast<float>(race)) /
                                5280.0f;
            total = formatTimedRow(kit, 0x32CC00, nullptr, race, speed);
        } else {
            total = formatAlone(kit, 0x32CC30);
        }
        kit.drawText(kEatSummarySite, 18, 246, 226, total, colour);
        for (std::int32_t k = 1; k <= 3; ++k) {
            std::uint32_t line = 0;
            // Lap k is done when word 6 is above k, and its time is in word 8 + k: with word 6 at
            // 3, laps 1 and 2 show words 9 and 10 and lap 3 just its number. The rows stand at
            // 166, 181 and 196.
            if (fact(kit, 6) > k) {
                const std::int32_t lap = fact(kit, 8 + static_cast<std::size_t>(k));
                const float speed = consoleQuotient(kit.exeFloat(0x3336F0) * length, static_cast<float>(lap)) / 5280.0f;
                line = formatTimedRow(kit, 0x32CC58, &k, lap, speed);
            } else {
                line = formatWithNumber(kit, 0x32CC88, k);
            }
            kit.drawText(kEatSummarySite, 18, 243, 151 + 15 * k, line, colour);
            kit.drawPictureCall(kEatSummarySite, kTextPictures, 0);
        }
    }

    void drawWonBanner() {
        const std::int32_t t = wordOf(kit, 6);
        // Word 251 is saved, faded for this one panel and put back, so the later drawings find it
        // as it was. The envelope's own time reaches 0 at t = 210.
        kit.saveWord(kEatBannerSite, 0, 251);
        const float shown = kit.envelope(kEatBannerSite, wrapSub(t, 210), 60, 300, 360, 127);
        kit.fadeWord(kEatBannerSite, 251, whole(127.0f - shown));
        kit.recordGameCall(kEatBannerSite, kModePanel,
                           std::array<std::int32_t, 6>{268, 168, 190, 0, 0, asInt(colourOf(kit, 251))});
        kit.restoreWord(kEatBannerSite, 0, 251);
        kit.drawPictureCall(kEatBannerSite, kSpritePictures, 0);
        // The ease is given 120 at t = 0, 0 at t = 120 and negative times after that. The scroll
        // below takes t + 1, the count already stored for the next frame.
        const float x = kit.ease(kEatBannerEaseSite, wrapSub(120, t), 240, 150);
        drawFadePanel(kit, kEatPanelSite, t);
        setWord(kit, 6, wrapAdd(t, 1));
        drawBannerSlide(kit, kWonBanner, x, bannerScroll(kit, kWonBanner, wrapAdd(t, 1)), kEatSlideSiteA,
                        kEatSlideSiteB);
    }

    void drawBoard(std::int32_t s) {
        kit.showMessage(kEatMessageSite, wordOf(kit, 15));
        kit.drawPreludeOverlay();
        drawResultsTitle(kit, results_title::kEatIt, kEatTitleSite);
        if (s == 15) {
            drawRetryQuestion(kit, kEatQuestionSite);
        } else {
            drawResultsMenu(kit, menu(s));
            switch (s) {
                case 11:
                    drawSummary();
                    drawBlankPanel(kit, fact(kit, 4));
                    break;
                case 12:
                    drawBlankPanel(kit, fact(kit, 4));
                    break;
                case 13:
                    drawWonBanner();
                    break;
                case 14:
                    drawStamp(kit, kEatStampSite, 282);
                    drawBlankPanel(kit, fact(kit, 4));
                    break;
                default:
                    break;
            }
        }
        drawGivenUpDim(kit, kEatDimSite);
    }
};

} // namespace eat_it_parts

// A state outside 11..15, such as the 16 the question ends on, answers an empty result and draws
// nothing, where duelResults would still draw its board.
MenuResult eatItResults(kit::Kit& kit, std::size_t) {
    eat_it_parts::EatIt eat{kit};
    const std::int32_t s = wordOf(kit, 1);
    std::int32_t code = results::kKeepRunning;
    switch (s) {
        case 11:
            code = eat.decide();
            break;
        case 12:
            eat.save();
            break;
        case 13:
            eat.wonStep();
            break;
        case 14:
            code = eat.lost();
            break;
        case 15:
            code = eat.question();
            break;
        default:
            return {};
    }
    // The board of the state the step leaves.
    eat.drawBoard(wordOf(kit, 1));
    return results::exitWith(code);
}

} // namespace varnel::ui::menu::screens
