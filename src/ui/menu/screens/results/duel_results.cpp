/*
 * Takes a finished duel from its outcome to an exit code, one step a frame. Work word 1 picks the
 * step: 11 sorts won from lost and saves a win, 12 is the won menu, 13 the lost menu, 14 the
 * closing question and 15 the end. Inside a menu word 10 is the phase: 0 fading in, 1 choosing, 2
 * fading out. It has to be back at 0 when a menu is entered, or that menu skips its fade-in. The
 * board is drawn after the step, from the state the step leaves.
 */
#include "ui/menu/screens/results/duel_results.hpp"

#include "career/career_rules.hpp"
#include "ui/menu/screens/choice_panel.hpp"
#include "ui/menu/screens/results/results_menu.hpp"
#include "ui/menu/screens/results/results_steps.hpp"
#include "ui/menu/screens/results_dispatch.hpp"

namespace varnel::ui::menu::screens {

namespace duel_parts {

using namespace results;

constexpr std::uint32_t kDuelPanelSite = 0x2B3000;
constexpr std::uint32_t kDuelSaveSite = 0x2B3008;
constexpr std::uint32_t kDuelFadeSite = 0x2B3010;
constexpr std::uint32_t kDuelCursorSite = 0x2B3018;
constexpr std::uint32_t kDuelDecideSite = 0x2B3020;
constexpr std::uint32_t kDuelSoundSite = 0x2B3028;
constexpr std::uint32_t kDuelNoteSite = 0x2B3030;
constexpr std::uint32_t kDuelEntrySite = 0x2B3038;
constexpr std::uint32_t kDuelRankingSite = 0x2B3040;
constexpr std::uint32_t kDuelMusicSite = 0x2B3048;
constexpr std::uint32_t kDuelMessageSite = 0x2B3050;
constexpr std::uint32_t kDuelTitleSite = 0x2B3058;
constexpr std::uint32_t kDuelQuestionSite = 0x2B3060;
constexpr std::uint32_t kDuelStampSite = 0x2B3068;
constexpr std::uint32_t kDuelFadePanelSite = 0x2B3070;
constexpr std::uint32_t kDuelDimSite = 0x2B3078;
constexpr std::array<std::uint32_t, 10> kDuelBannerSites = {0x2B3100, 0x2B3108, 0x2B3110, 0x2B3118, 0x2B3120,
                                                            0x2B3128, 0x2B3130, 0x2B3138, 0x2B3140, 0x2B3148};

constexpr ResultsMenuLines kLostMenu = {{0, 1, -1, 2}, {0x8032C8B8, 0x8032C8C2, 0x8032C8CC, 0x8032C8D6}};
constexpr ResultsMenuLines kWonMenu = {{0, 1, -1, -1}, {0x80733FB8, 0x82F33FC0, 0x85733F59, 0x87F33F59}};

// Work word 134 is 0 while the card save runs and 1 between its end and the next frame, which
// opens the won menu.
constexpr std::size_t kSaveStep = 134;

// Built anew each frame, so whatever has to last lives in the work words. o is 0..4, checked by
// duelResults; record is null without a career, so the direct career calls here test it first.
struct Duel {
    kit::Kit& kit;
    std::int32_t o;
    career::CareerRecord* record;

    std::int32_t selection() const { return wordOf(kit, 12); }
    void prompt(std::int32_t id) { setWord(kit, 15, id); }
    void phase(std::int32_t p) { setWord(kit, 10, p); }
    void state(std::int32_t s) { setWord(kit, 1, s); }

    // The best lap of the race, and the opponent's best times with it.
    void storeBestTimes(std::int32_t best) {
        if (record != nullptr && career::bestTimeUpdate(*record, o, best, fact(kit, 5)))
            kit.recordGameCall(kDuelNoteSite, kBestLapNote, {});
        kit.recordGameCall(kDuelNoteSite, kBestLapNote, {});
    }

    void decision() {
        drawBlackPanel(kit, kDuelPanelSite);
        if (!duelWon(kit)) {
            state(13);
            prompt(16);
            phase(0);
        } else if (wordOf(kit, kSaveStep) == 0) {
            // From a fresh start cardWriteStep answers 1 on its third call at the earliest, so a
            // won duel spends at least four frames in this state, the last one in the branch
            // below.
            if (cardWriteStep(kit) == 1) {
                setWord(kit, 7, 0);
                setWord(kit, kSaveStep, 1);
                phase(0);
            }
        } else {
            setWord(kit, kSaveStep, 0);
            state(12);
            prompt(23);
            phase(0);
            setWord(kit, 6, 0);
        }
    }

    void lostIntro() {
        const std::int32_t step = kit.fadeInStep(kDuelFadeSite);
        if (step == 2) {
            setWord(kit, 12, 2);
            setWord(kit, 11, 0);
        }
        if (step != 1) return;
        // Only the frame that ends the fade-in gets here; phase 1, set at the end, keeps the
        // entries from being written twice.
        const std::int32_t best = bestLapTime(kit, kDuelNoteSite);
        // A race given up is noted with 2 instead of 1 and leaves the best times alone.
        if (fact(kit, 74) != 0) {
            noteRaceResult(kit, kDuelNoteSite, 1, o, 2, best);
        } else {
            noteRaceResult(kit, kDuelNoteSite, 1, o, 1, best);
            storeBestTimes(best);
        }
        // Opponent 4 has a kind of its own and passes no number: 4 stores kind 27, while 2 stores
        // kind 12 with 2.
        if (o > 3)
            storeRecordEntry(kit, kDuelEntrySite, 27, 0, 0, 0);
        else
            storeRecordEntry(kit, kDuelEntrySite, 12, o, 0, 0);
        phase(1);
    }

    // Phase 1's cursor over n items with the prompts from `base`; true on
    // decide, or while the fade out runs.
    bool choose(std::int32_t n, std::int32_t base, bool promptAt120) {
        const std::int32_t p = wordOf(kit, 10);
        // While the fade out runs the pad is not read, so the selection can't change under it.
        if (p == 2) return true;
        if (p != 1) return false;
        if (kit.moveCursor(kDuelCursorSite, n, 0, 0, 0)) {
            setWord(kit, 7, 0);
            prompt(base + selection());
        } else if (promptAt120 && wordOf(kit, 7) == 120) {
            prompt(base + selection());
        }
        return kit.decidePressed(kDuelDecideSite, 0) != 0;
    }

    std::int32_t lost() {
        if (wordOf(kit, 10) == 0) {
            lostIntro();
            return kKeepRunning;
        }
        if (!choose(3, 17, false)) return kKeepRunning;
        if (!kit.fadeOutStep(kDuelFadeSite)) {
            phase(2);
            return kKeepRunning;
        }
        phase(0);
        switch (selection()) {
            case 0:
                return 2;
            case 1:
                // Word 28 is 1 for this way out, next to the 2 and 0 of the closing question.
                setWord(kit, 28, 1);
                state(15);
                return 4;
            case 2:
                state(14);
                return kKeepRunning;
            default:
                return kKeepRunning;
        }
    }

    void winEntries() {
        const std::int32_t best = bestLapTime(kit, kDuelNoteSite);
        noteRaceResult(kit, kDuelNoteSite, 1, o, 0, best);
        if (o >= 4)
            storeRecordEntry(kit, kDuelEntrySite, 26, 0, 0, 0);
        else
            storeRecordEntry(kit, kDuelEntrySite, 11, o, 0, 0);
        if (record != nullptr) career::countCourseRun(*record, o);
        storeBestTimes(best);
        // The career keeps duel states for classes 0..4 only: any other
        // class has no course to mark done.
        const std::int32_t cls = signedHalf(kit, kClassHalf);
        // The tests run left to right, so courseDoneAt sees neither a null record nor a class
        // outside 0..4. On a false answer the duel moves no ranking and stores none of the entries
        // below.
        if (record == nullptr || cls < 0 || cls > 4 || !career::courseDoneAt(*record, cls, o)) return;
        noteRanking(kit, kDuelRankingSite, 5);
        if (career::allClassesDone(*record)) storeRecordEntry(kit, kDuelEntrySite, 42, 0, 0, 0);
        // Opponent 4 moves the ranking twice, by 5 above and by 15 here, and stores entry 43 only
        // when markOnce answers true; the others mark a car won instead.
        if (o == 4) {
            noteRanking(kit, kDuelRankingSite, 15);
            if (career::markOnce(*record)) storeRecordEntry(kit, kDuelEntrySite, 43, 0, 0, 0);
        } else {
            career::markCarWon(*record, o);
            storeRecordEntry(kit, kDuelEntrySite, 50, 0, 0, 0);
        }
    }

    std::int32_t won() {
        const std::int32_t p = wordOf(kit, 10);
        if (p == 0) {
            const std::int32_t step = kit.fadeInStep(kDuelFadeSite);
            if (step == 2) {
                playFanfare(kit, kDuelSoundSite);
                setWord(kit, 12, 0);
                setWord(kit, 11, 0);
            } else if (step == 1) {
                phase(1);
                startWinMusic(kit, kDuelMusicSite);
            }
            return kKeepRunning;
        }
        if (!choose(2, 23, false)) return kKeepRunning;
        if (!kit.fadeOutStep(kDuelFadeSite)) {
            // p still holds the phase this frame began with, so the music's fade is started once,
            // on the frame of the press.
            if (p == 1) fadeMusic(kit, kDuelSoundSite);
            phase(2);
            return kKeepRunning;
        }
        stopSounds(kit, kDuelSoundSite);
        phase(0);
        // The replay leaves with the state still at 12 and without winEntries, which waits until
        // going on is chosen.
        if (selection() == 1) {
            recordMusicEnd(kit, kDuelSoundSite);
            return 3;
        }
        state(14);
        winEntries();
        return kKeepRunning;
    }

    std::int32_t question() {
        if (wordOf(kit, 10) == 0) {
            const std::int32_t step = kit.fadeInStep(kDuelFadeSite);
            if (step == 2) {
                setWord(kit, 12, 0);
                prompt(26);
                setWord(kit, 7, 0);
            }
            // The end of the fade-in goes straight on to choose, so a press on that frame counts;
            // the lost and won menus first read the pad a frame later.
            if (step != 1) return kKeepRunning;
            phase(1);
        }
        if (!choose(2, 27, true)) return kKeepRunning;
        if (!kit.fadeOutStep(kDuelFadeSite)) {
            phase(2);
            return kKeepRunning;
        }
        setWord(kit, 28, selection() == 0 ? 2 : 0);
        recordMusicEnd(kit, kDuelSoundSite);
        state(15);
        setWord(kit, 12, 0);
        phase(0);
        return 4;
    }

    void drawBoard() {
        const std::int32_t s = wordOf(kit, 1);
        if (s == 11) return;
        kit.showMessage(kDuelMessageSite, wordOf(kit, 15));
        kit.drawPreludeOverlay();
        drawResultsTitle(kit, wrapAdd(o, results_title::kDuelFirst), kDuelTitleSite);
        if (s == 14) {
            drawRetryQuestion(kit, kDuelQuestionSite);
            return;
        }
        drawResultsMenu(kit, duelWon(kit) ? kWonMenu : kLostMenu);
        if (fact(kit, 6) < fact(kit, 0) || fact(kit, 74) == 1 || fact(kit, 8) != 0) drawStamp(kit, kDuelStampSite, 282);
        if (s == 12) {
            // Word 6 is the won board's clock: decision sets it to 0 and each frame drawn here
            // adds one, so the fade panel and the banner run on the same count.
            const std::int32_t t = wordOf(kit, 6);
            drawFadePanel(kit, kDuelFadePanelSite, t);
            const ResultBanner banner{0x333678, wrapAdd(signedHalf(kit, kClassHalf), 3), asInt(0xC2100000u)};
            drawResultBanner(kit, banner, kDuelBannerSites, {300, 130, 91}, t);
            setWord(kit, 6, wrapAdd(t, 1));
        } else {
            drawBlankPanel(kit, fact(kit, 4));
        }
        drawGivenUpDim(kit, kDuelDimSite);
    }
};

} // namespace duel_parts

// Word 6 stands one above the laps done: a race of 3 laps is complete with word 0 at 3 and word 6
// at 4. Word 74 at 0 means not given up, and word 8 at 0 is first place.
bool duelWon(const kit::Kit& kit) {
    using results::fact;
    return fact(kit, 0) == wrapSub(fact(kit, 6), 1) && fact(kit, 74) == 0 && fact(kit, 8) == 0;
}

MenuResult duelResults(kit::Kit& kit, std::size_t) {
    const std::int32_t o = results::fact(kit, 76);
    // Turned away before the Duel is built, as o goes to the career routines with no further check
    // of its range.
    if (o < 0 || o > 4) {
        MenuResult result = resultsNotPorted(kit, kDuelOpponentOutside);
        result.word(4) = static_cast<std::uint32_t>(o);
        return result;
    }
    duel_parts::Duel duel{kit, o, kit.services != nullptr ? kit.services->career : nullptr};
    std::int32_t code = results::kKeepRunning;
    switch (wordOf(kit, 1)) {
        case 11:
            duel.decision();
            break;
        case 12:
            code = duel.won();
            break;
        case 13:
            code = duel.lost();
            break;
        case 14:
            code = duel.question();
            break;
        default:
            break;
    }
    duel.drawBoard();
    return results::exitWith(code);
}

} // namespace varnel::ui::menu::screens
