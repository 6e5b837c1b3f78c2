/*
 * Steps and draws the grand prix results, from the choice after a round to the save, banner and
 * closing question at the end of a class. Each call takes a fresh snapshot of the round from the
 * game's memory, runs the step for the state in work word 1, and then draws. Progress between
 * calls lives only in the work words: word 10 is the phase, 12 the selection, 15 the prompt, and 6
 * to 9 hold counters. A finished round writes its place to memory before the class's entries are
 * made, because those read all four places back. Steps return kKeepRunning until the screen is to
 * be left with another code.
 */
#include "ui/menu/screens/results/grand_prix_results.hpp"

#include "career/career_rules.hpp"
#include "ui/menu/screens/car_panels.hpp"
#include "ui/menu/screens/choice_panel.hpp"
#include "ui/menu/screens/results/results_steps.hpp"
#include "ui/menu/screens/results_dispatch.hpp"

#include <algorithm>
#include <cstdio>

namespace varnel::ui::menu::screens {

namespace grand_prix_parts {

using namespace results;

constexpr std::uint32_t kGpPanelSite = 0x2B2000;
constexpr std::uint32_t kGpFadeSite = 0x2B2008;
constexpr std::uint32_t kGpCursorSite = 0x2B2010;
constexpr std::uint32_t kGpDecideSite = 0x2B2018;
constexpr std::uint32_t kGpNoteSite = 0x2B2020;
constexpr std::uint32_t kGpEntrySite = 0x2B2028;
constexpr std::uint32_t kGpRankingSite = 0x2B2030;
constexpr std::uint32_t kGpScreenSite = 0x2B2038;
constexpr std::uint32_t kGpSoundSite = 0x2B2040;
constexpr std::uint32_t kGpOverSite = 0x2B2048;
constexpr std::uint32_t kGpSaveSite = 0x2B2050;
constexpr std::uint32_t kGpMessageSite = 0x2B2058;
constexpr std::uint32_t kGpTitleSite = 0x2B2060;
constexpr std::uint32_t kGpQuestionSite = 0x2B2068;
constexpr std::uint32_t kGpMarkSite = 0x2B2070;
constexpr std::uint32_t kGpBoardSite = 0x2B2078;
constexpr std::uint32_t kGpPlaceSite = 0x2B2080;
constexpr std::uint32_t kGpLapSite = 0x2B2088;
constexpr std::uint32_t kGpCaptionSite = 0x2B2090;
constexpr std::uint32_t kGpEndPanelSite = 0x2B2098;
constexpr std::array<std::uint32_t, 10> kGpBannerSites = {0x2B2100, 0x2B2108, 0x2B2110, 0x2B2118, 0x2B2120,
                                                          0x2B2128, 0x2B2130, 0x2B2138, 0x2B2140, 0x2B2148};

constexpr std::uint32_t kContinuesHalf = 0x1E2D140;
constexpr std::uint32_t kContinuedHalf = 0x1E2D142;
constexpr std::uint32_t kRoundHalf = 0x1E2D14E;
// One half per round, written as each round is passed: round 2 goes to 0x1E2D154.
constexpr std::uint32_t kPlacesHalf = 0x1E2D150;
constexpr std::uint32_t kQualifyingTable = 0x3054B8;
constexpr std::uint32_t kCourseLengths = 0x30527E;
constexpr std::uint32_t kCourseNames = 0x305268;
constexpr std::uint32_t kDigitWidths = 0x3090B0;
// Four pairs of 8 bytes, one per round, fill 528 to 559 and end exactly where the course pairs
// begin; a round of 4 would already land in the first course's pair.
constexpr std::size_t kClassBestTimes = 528;
constexpr std::size_t kCourseBestTimes = 560;
constexpr std::size_t kBannerShownByte = 8636;
// Index of the work word that holds the save's current step, not a step number.
constexpr std::size_t kSaveStep = 132;
constexpr std::uint32_t kNotRunText = 0x87F33F58;

// Lives for one call. The snapshot r is not refreshed when a step writes the round, place or
// continues back to memory, so the rest of the call, drawing included, still works with the round
// that was just run.
struct GrandPrix {
    kit::Kit& kit;
    GrandPrixRound r;

    std::int32_t selection() const { return wordOf(kit, 12); }
    void prompt(std::int32_t id) { setWord(kit, 15, id); }
    void phase(std::int32_t p) { setWord(kit, 10, p); }
    void state(std::int32_t s) { setWord(kit, 1, s); }
    const career::CareerRecord* record() const { return kit.services != nullptr ? kit.services->career : nullptr; }
    // The career's difficulty and the class it is due to finish next (the
    // record's bytes 26 and 27); 0 without a career.
    std::int32_t difficulty() const { return record() != nullptr ? record()->difficulty : 0; }
    std::int32_t progress() const { return record() != nullptr ? record()->progress : 0; }
    // Numbers the classes through the difficulties, five apart: class 2 at difficulty 1 gives 7.
    // Class 5 at difficulty 0 and class 0 at difficulty 1 both give 5, and classKind tells those
    // two apart.
    std::int32_t classValue() const { return wrapAdd(r.cls, 5 * difficulty()); }
    // The class's kind in its entries: 2 the last class, 1 any but the first.
    std::int32_t classKind() const { return r.cls == 5 ? 2 : r.cls != 0 ? 1 : 0; }
    bool continueLeft() const { return r.continues > 0; }

    void noteRound(std::int32_t round) { noteRaceResult(kit, kGpNoteSite, 0, classValue(), r.place, round); }

    // The byte of the round's best-times pair in the career.
    std::size_t bestTimesByte() const {
        // The first class keeps its bests by round, the others by course, so two classes that run
        // the same course share one pair.
        if (r.cls == 0) return kClassBestTimes + 8 * static_cast<std::size_t>(r.round);
        // A course outside the table's fourteen rows wraps into it.
        const std::int32_t course = wrapAdd(wrapMul(fact(kit, 3), 7), fact(kit, 4)) % 14;
        // The remainder takes the sign of the course, so a negative one is lifted by 14: -3
        // becomes row 11.
        return kCourseBestTimes + 8 * static_cast<std::size_t>(course < 0 ? course + 14 : course);
    }

    // Each pair holds the best lap first and the race time 4 bytes on. Lower is better, and an
    // equal time changes nothing. Only a new best lap is also noted as a game call.
    void keepBestTimes() {
        const std::size_t at = bestTimesByte();
        if (fact(kit, 5) < careerWordAt(kit, at + 4)) setCareerWordAt(kit, at + 4, fact(kit, 5));
        const std::int32_t best = bestLapTime(kit, kGpNoteSite);
        if (best < careerWordAt(kit, at)) {
            kit.recordGameCall(kGpNoteSite, kBestLapNote, {});
            setCareerWordAt(kit, at, best);
        }
    }

    // The number of rows the cursor can reach, which must agree with the ids grandPrixMenuItems
    // hands out. A failed but complete race with a continue left has 3; the same race incomplete
    // has 2; incomplete with no continue left has 1.
    std::int32_t itemCount() const {
        std::int32_t n = r.passed() || continueLeft() ? 3 : 2;
        if (!r.complete) --n;
        if (r.place == 0 && (r.round == 3 || r.cls == 4)) --n;
        return n;
    }

    // Picks the prompt for the selected row. Row 0 has its own text for each outcome: 55 passed,
    // 84 without a continue, 56 with one. An incomplete race lacks the middle row, so its row 1 is
    // the quit row and doubles to 56 + 2 = 58, the prompt that row 2 has after a complete race.
    void choicePrompt() {
        const std::int32_t s = selection();
        if (r.passed())
            prompt(s != 0 ? 56 + s : 55);
        else if (!continueLeft())
            prompt(s != 0 ? 56 + s : 84);
        else
            prompt(56 + (r.complete ? s : 2 * s));
    }

    // Phase 0 fades in, phase 1 takes input, and phase 2 carries out a decision that needs several
    // calls. The selection is left alone during phase 2, since each of those calls reads it again
    // to find its branch.
    std::int32_t choiceStep() {
        choicePrompt();
        const std::int32_t p = wordOf(kit, 10);
        if (p == 0) {
            const std::int32_t step = kit.fadeInStep(kGpFadeSite);
            if (step == 2) {
                setWord(kit, 12, 0);
                setWord(kit, 8, 0);
                setWord(kit, 11, 0);
            } else if (step == 1) {
                // Reached once per fade-in, so the bests are compared a single time. Coming back
                // from the quit question keeps phase 1 and does not pass here.
                setWord(kit, 7, 20);
                phase(1);
                keepBestTimes();
            }
            return kKeepRunning;
        }
        const std::int32_t n = itemCount();
        if (p == 1) {
            // Word 6 is kept at zero while the choice is open because two later users count up
            // from it: the panel fade below and the banner in drawEnd.
            setWord(kit, 6, 0);
            setWord(kit, 8, 0);
            if (kit.moveCursor(kGpCursorSite, n, 0, 0, 0)) setWord(kit, 7, 0);
            if (kit.decidePressed(kGpDecideSite, 0) == 0) return kKeepRunning;
        }
        const std::int32_t s = selection();
        // Row 1 of a complete race darkens the screen over 60 calls and then leaves with code 3.
        // The fourth panel value follows the count: 0 at first, 30 * 127 / 60 = 63 halfway, 124 on
        // the last call. This test has to come before the quit test, since with two rows row 1 is
        // also the last one.
        if (s == 1 && r.complete) {
            phase(2);
            const std::int32_t t = wordOf(kit, 6);
            kit.recordGameCall(kGpPanelSite, kGamePanel,
                               std::array<std::int32_t, 4>{255, 255, 255, wrapMul(t, 127) / 60});
            setWord(kit, 6, wrapAdd(t, 1));
            if (wordOf(kit, 6) != 60) return kKeepRunning;
            setWord(kit, 6, 0);
            setWord(kit, 12, 0);
            return 3;
        }
        // Failed with no continue left, so row 0 ends the grand prix. It must be tested before the
        // last-row check: an incomplete race has one row here, and row 0 would otherwise open the
        // quit question.
        if (!r.passed() && s == 0 && !continueLeft()) {
            state(13);
            // Word 9 is overStep's clock and has to start from zero. Phase 0 also matters there:
            // the notice cannot be cut short from it.
            setWord(kit, 9, 0);
            phase(0);
            storeRecordEntry(kit, kGpEntrySite, 10, classKind(), classValue(), 0);
            noteRound(r.round);
            return kKeepRunning;
        }
        // The last row asks before quitting; phase 0 lets quitStep set up its prompt and
        // selection.
        if (s == n - 1) {
            phase(0);
            state(12);
            return kKeepRunning;
        }
        if (!kit.fadeOutStep(kGpFadeSite)) {
            // From now on the input block is skipped, so the cursor cannot change the decision
            // while the fade runs.
            phase(2);
            return kKeepRunning;
        }
        phase(0);
        if (s != 0) return kKeepRunning;
        if (!r.passed()) {
            // Continuing uses up one continue and leaves a mark that finishEntries later passes to
            // the career with the class's places.
            kit.writeHalfAt(kContinuedHalf, 1);
            kit.writeHalfAt(kContinuesHalf, static_cast<std::uint32_t>(r.continues - 1));
            noteRound(r.round);
            return 2;
        }
        noteRound(r.round);
        kit.writeHalfAt(kPlacesHalf + 2 * static_cast<std::uint32_t>(r.round), static_cast<std::uint32_t>(r.place));
        // Another round follows unless this was round 3 or the only round of class 4. The next
        // round is written to memory only, after the finished one has been noted under its own
        // number.
        if (!(r.round == 3 || (r.cls == 4 && r.round == 0))) {
            kit.setScreen(kGpScreenSite, 27, 5, 1);
            state(-3);
            kit.writeHalfAt(kRoundHalf, static_cast<std::uint32_t>(r.round + 1));
            phase(0);
            return 5;
        }
        // The entries come first because they hand the live career record to careerRaceEntry, and
        // progress() on the next lines reads what that call has left in it.
        finishEntries();
        state(14);
        // Tells endStep how to leave: 1 skips the closing question and exits straight away.
        setWord(kit, 20, progress() > 4 && r.cls != 0 ? 1 : 0);
        // The save must begin at step 0, whatever an earlier save left in the word.
        setWord(kit, 132, 0);
        setWord(kit, 133, 0);
        return kKeepRunning;
    }

    // Asks whether to quit. Phase 0 is a single set-up call with no fade, and it preselects row 1,
    // the way back, so confirming without moving gives nothing up.
    void quitStep() {
        const std::int32_t p = wordOf(kit, 10);
        if (p == 0) {
            prompt(59);
            phase(1);
            setWord(kit, 7, 0);
            setWord(kit, 9, 0);
            setWord(kit, 11, 0);
            setWord(kit, 12, 1);
            return;
        }
        if (p != 1) return;
        // 18 selects the second list of rows in drawBoard and shifts the lap rows and the caption
        // to the other end of their fade; choiceStep sets it back to 0.
        setWord(kit, 8, 18);
        if (kit.moveCursor(kGpCursorSite, 2, 0, 0, 0)) {
            setWord(kit, 7, 0);
            prompt(60 + selection());
        }
        // The question 59 stays until word 7 reaches 120 and then gives way to the row's prompt,
        // 60 or 61; moving the cursor brings that forward.
        if (wordOf(kit, 7) == 120) prompt(60 + selection());
        if (kit.decidePressed(kGpDecideSite, 0) == 0) return;
        // Quitting leaves phase 1 in place, and that lets overStep accept a press to cut its
        // notice short. Word 9 was already cleared in phase 0.
        if (selection() == 0) {
            noteRound(signedHalf(kit, kRoundHalf));
            state(13);
        } else {
            setWord(kit, 7, 0);
            setWord(kit, 12, 0);
            // The phase is still 1, so choiceStep resumes with input at once, without a second
            // fade-in or another look at the bests.
            state(11);
        }
    }

    // Plays the closing notice of a lost or abandoned grand prix over the board. It ends when its
    // clock passes 460, or earlier on a press in phase 1, which is the phase after quitting; after
    // running out of continues the phase is 0 and the notice runs its full length.
    std::int32_t overStep() {
        std::int32_t code = kKeepRunning;
        const std::int32_t p = wordOf(kit, 10);
        const bool cut = p == 1 && kit.decidePressed(kGpDecideSite, 0) != 0;
        if (wordOf(kit, 9) > 460 || p == 2 || cut) {
            if (!kit.fadeOutStep(kGpFadeSite)) {
                // Holds the ending once begun: the press is seen in one call only, while the fade
                // needs several.
                phase(2);
            } else {
                storeRecordEntry(kit, kGpEntrySite, 9, classKind(), classValue(), 0);
                state(17);
                setWord(kit, 28, 1);
                kit.writeHalfAt(kRoundHalf, 0);
                for (const std::size_t w : {7, 10, 3, 20}) setWord(kit, w, 0);
                // Kept in a variable instead of returned, so that the notice is still drawn on the
                // call that leaves.
                code = 4;
            }
        }
        const std::int32_t c = wrapAdd(wordOf(kit, 9), 1);
        setWord(kit, 9, c);
        drawQuitNotice(kit, kGpOverSite, c, wordOf(kit, 109), 0x1FFFDD0);
        const auto a = static_cast<std::uint32_t>(whole(kit.ease(kGpOverSite, c, 60, 128)));
        // Two bars from the top and bottom edges. At 164 each they leave 448 - 328 = 120 lines
        // open between them; the lower one starts at 448 and has a negative height so that it
        // grows upwards.
        kit.drawQuad(kGpOverSite, kVeilPicture, 0, 0, 640, whole(kit.ease(kGpOverSite, c, 120, 164)), a << 24, kMask,
                     0);
        kit.drawQuad(kGpOverSite, kVeilPicture, 0, 448, 640, whole(kit.ease(kGpOverSite, c, 120, -164)), a << 24, kMask,
                     0);
        const auto red = static_cast<std::uint32_t>(whole(kit.ease(kGpOverSite, c, 180, 128)));
        const auto blue = static_cast<std::uint32_t>(whole(kit.ease(kGpOverSite, c, 180, 32)));
        // A last quad over the whole screen, in another mode; at the full 128 and 32 its colour is
        // 0x80200000.
        kit.drawQuad(kGpOverSite, kVeilPicture, 0, 0, 640, 448, red << 24 | blue << 16, kMask, 1);
        return code;
    }

    // Saves the career after a finished class, one step per stage: two messages that must each
    // answer 1, then the start of the write, then polling until it reports 1. Any other answer
    // repeats the step on the next call.
    void saveStep() {
        // A reference into the work words, so that an assignment to it survives until the next
        // call.
        std::uint32_t& step = kit.work->word(kSaveStep);
        switch (step) {
            case 0:
                step = 1;
                break;
            case 1:
                // Each class has its own message, two apart by banner index: class 0 has index 14
                // and asks 668, class 1 has 10 and asks 660.
                if (kit.queryAndRecord(kGpSaveSite, 640 + 2 * classBannerIndex(r.cls), 2, 1) == 1) step = 2;
                break;
            case 2:
                if (kit.queryAndRecord(kGpSaveSite, 748, 1, 1) == 1) {
                    step = 3;
                    startCardSave(kit, kGpSaveSite);
                }
                break;
            case 3:
                if (cardWriteStep(kit) == 1) {
                    // Clears the step for the next save, and the phase so that endStep starts with
                    // its fade-in.
                    step = 0;
                    phase(0);
                    state(15);
                    setWord(kit, 7, 0);
                }
                break;
            default:
                break;
        }
        drawBlackPanel(kit, kGpPanelSite);
    }

    // Shows the class's end until a press, then leaves for the closing question, or exits at once
    // when choiceStep set word 20 to 1. The fanfare belongs to the fade-in's answer 2 and the
    // music to its answer 1, which also opens phase 1.
    std::int32_t endStep() {
        const std::int32_t p = wordOf(kit, 10);
        if (p == 0) {
            const std::int32_t step = kit.fadeInStep(kGpFadeSite);
            if (step == 2) {
                playFanfare(kit, kGpSoundSite);
                setWord(kit, 7, 0);
            } else if (step == 1) {
                phase(1);
                startWinMusic(kit, kGpSoundSite);
            }
            return kKeepRunning;
        }
        if (p == 1 && kit.decidePressed(kGpDecideSite, 0) == 0) return kKeepRunning;
        if (!kit.fadeOutStep(kGpFadeSite)) {
            // Only in phase 1, so the music's fade is started once and not again on every call of
            // the screen's fade.
            if (p == 1) fadeMusic(kit, kGpSoundSite);
            phase(2);
            return kKeepRunning;
        }
        // One byte per class, set only after the fade-out has finished.
        setCareerByteAt(kit, kBannerShownByte + static_cast<std::size_t>(r.cls), 1);
        phase(0);
        stopSounds(kit, kGpSoundSite);
        if (wordOf(kit, 20) != 1) {
            // The phase is already 0 here, as questionStep needs for its fade-in.
            state(16);
            return kKeepRunning;
        }
        kit.callGame(kGpSoundSite, 0x2A13A0);
        kit.recordGameCall(kGpSoundSite, 0x299438, std::array<std::int32_t, 2>{2, 1});
        setWord(kit, 28, 0);
        state(17);
        setWord(kit, 12, 0);
        return 4;
    }

    // The closing question. Prompt 63 gives way to 64 or 65 for the selected row, on a cursor move
    // or when word 7 reaches 120. It always leaves with code 4; the answer travels in word 28.
    std::int32_t questionStep() {
        if (wordOf(kit, 10) == 0) {
            const std::int32_t step = kit.fadeInStep(kGpFadeSite);
            if (step == 2) {
                setWord(kit, 12, 0);
                prompt(63);
                setWord(kit, 7, 0);
            } else if (step == 1) {
                phase(1);
            }
            return kKeepRunning;
        }
        if (wordOf(kit, 10) == 1) {
            if (kit.moveCursor(kGpCursorSite, 2, 0, 0, 0)) {
                setWord(kit, 7, 0);
                prompt(64 + selection());
            }
            if (wordOf(kit, 7) == 120) prompt(64 + selection());
            if (kit.decidePressed(kGpDecideSite, 0) == 0) return kKeepRunning;
        }
        if (!kit.fadeOutStep(kGpFadeSite)) {
            phase(2);
            return kKeepRunning;
        }
        kit.callGame(kGpSoundSite, 0x2A13A0);
        kit.recordGameCall(kGpSoundSite, 0x299438, std::array<std::int32_t, 2>{2, 1});
        // Has to read the selection before it is cleared below: row 0 leaves 2, the other row 0.
        // Quitting the grand prix leaves 1 in the same word.
        setWord(kit, 28, selection() == 0 ? 2 : 0);
        state(17);
        setWord(kit, 12, 0);
        phase(0);
        return 4;
    }

    // Enters the finished class in the career and stores what came of it as record entries: the
    // class itself, a car, then progress and ranking points. Without a career the class entry is
    // still stored, while e keeps its initial value.
    void finishEntries() {
        career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
        std::array<std::int16_t, 4> places{};
        for (std::uint32_t i = 0; i < 4; ++i)
            places[i] = static_cast<std::int16_t>(kit.readHalfAt(kPlacesHalf + 2 * i));
        // One flag for the whole class: a single continue in any of its rounds sets it.
        const bool continued = kit.readHalfAt(kContinuedHalf) != 0;
        career::RaceEntryResult e{};
        if (record != nullptr) e = career::careerRaceEntry(*record, r.cls, places, continued ? 1 : 0);
        // The last class has a kind of its own and no class value, which at difficulty 0 would be
        // the same 5 as class 0 at difficulty 1.
        if (r.cls == 5)
            storeRecordEntry(kit, kGpEntrySite, 8, 0, 0, 0);
        else
            storeRecordEntry(kit, kGpEntrySite, 7, r.cls != 0 ? 1 : 0, classValue(), 0);
        if (e.carResult == 2) storeRecordEntry(kit, kGpEntrySite, 51, 0, 0, 0);
        if (e.carResult == 1) storeRecordEntry(kit, kGpEntrySite, 50, 0, 0, 0);
        if (!e.isProgress) return;
        // Read after careerRaceEntry, so this is the difficulty as that call left it.
        const std::int32_t d = difficulty();
        switch (e.progressKind) {
            case 1:
                // 5 * d + 1 is the class value of class 1 at this difficulty, for example 6 at
                // difficulty 1.
                storeRecordEntry(kit, kGpEntrySite, 28, 5 * d + 1, 0, 0);
                storeRecordEntry(kit, kGpEntrySite, 29, 0, 0, 0);
                storeRecordEntry(kit, kGpEntrySite, 54, 0, 0, 0);
                break;
            case 2:
                // The kinds go in pairs by class, 31 and 32 for class 1, 35 and 36 for class 3.
                // The value is that of the class after this one: class 2 at difficulty 1 gives 2 +
                // 5 + 1 = 8.
                storeRecordEntry(kit, kGpEntrySite, 2 * r.cls + 29, r.cls + 5 * d + 1, 0, 0);
                storeRecordEntry(kit, kGpEntrySite, 2 * r.cls + 30, 0, 0, 0);
                break;
            case 3:
                for (const std::int32_t kind : {37, 38, 39}) storeRecordEntry(kit, kGpEntrySite, kind, 0, 0, 0);
                if (d == 2) storeRecordEntry(kit, kGpEntrySite, 40, 0, 0, 0);
                break;
            default:
                break;
        }
        // The bonus is noted as a second ranking of its own, after the points and only when its
        // flag is set.
        noteRanking(kit, kGpRankingSite, e.points);
        if (e.bonusFlag != 0) noteRanking(kit, kGpRankingSite, e.bonus);
    }

    // The width of a character in the board's letters.
    std::int32_t letterWidth(std::uint32_t c) { return whole(kit.exeFloat(kDigitWidths + 4 * c)); }

    // Draws the place in one of three ways: a fixed text without a number, a qualifying place, or
    // a place that missed, with separate formats for the first three. Places count from 0 and are
    // shown from 1.
    void drawPlace() {
        if (r.fixedPlace) {
            kit.drawLetters(kGpPlaceSite, formatAlone(kit, 0x333F78), 0xB300, 368.0f, 131.0f, kit.exeFloat(0x33365C),
                            0);
            return;
        }
        const std::int32_t shown = wrapAdd(r.place, 1);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", shown);
        // Only the first digit is measured; the text's left edge is 360 plus a multiple of that
        // width. The cast keeps the table index from going negative.
        const auto width = static_cast<float>(letterWidth(static_cast<std::uint8_t>(digits[0])));
        if (r.place < r.qualifying)
            kit.drawLetters(kGpPlaceSite, formatWithNumber(kit, 0x333F80, shown), 0xB000,
                            kit.exeFloat(0x333660) * width + 360.0f, 131.0f, kit.exeFloat(0x333664), 0);
        constexpr std::array<std::uint32_t, 3> kOrdinals = {0x333FA0, 0x333F98, 0x333F88};
        const std::uint32_t ordinal =
            r.place >= 0 && r.place < 3 ? kOrdinals[static_cast<std::size_t>(r.place)] : 0x333F90;
        kit.drawLetters(kGpPlaceSite, formatWithNumber(kit, ordinal, shown), 0xB300,
                        kit.exeFloat(0x333668) * width + 360.0f, 131.0f, kit.exeFloat(0x33366C), 0);
    }

    // Lists the laps and the total, closing up around the lap count n. With 3 laps the rows are at
    // 178, 193 and 208 and the total at 232; the total is 24 below the last row for any n.
    void drawLapRows() {
        // The fade alters the shared colour word 243 itself, so it is saved here and put back at
        // the end; the colour has to be fetched after the fade to carry it.
        kit.saveWord(kGpLapSite, 1, 243);
        kit.fadeWord(kGpLapSite, 243, whole(kit.ease(kGpLapSite, wordOf(kit, 8), 18, 127)));
        const std::uint32_t colour = colourOf(kit, 243);
        const std::int32_t n = r.laps;
        const auto length =
            static_cast<float>(kit.exeHalf(kCourseLengths + 36 * static_cast<std::uint32_t>(fact(kit, 4))));
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t number = i + 1;
            std::uint32_t text = 0;
            if (r.lapsDone > i) {
                // Lap times occupy facts 9 to 72. The clamp keeps a longer race from reading fact
                // 73, which is not a lap time; laps past the 64th repeat the last one.
                const std::int32_t t = fact(kit, 9 + static_cast<std::size_t>(std::min(i, 63)));
                const float speed = consoleQuotient(kit.exeFloat(0x3336F0) * length, static_cast<float>(t)) / 5280.0f;
                text = formatTimedRow(kit, 0x32C7A0, &number, t, speed);
            } else {
                text = formatWithNumber(kit, 0x32C7D0, number);
            }
            kit.drawText(kGpLapSite, 18, 243, wrapSub(187 + 15 * i, wrapMul(3, n)), text, colour);
        }
        std::uint32_t total = 0x32C820;
        // An incomplete race has no total time, so it keeps the plain text chosen above.
        if (r.complete) {
            const std::int32_t race = fact(kit, 5);
            const float speed =
                consoleQuotient(kit.exeFloat(0x3336F4) * static_cast<float>(n) * length, static_cast<float>(race)) /
                5280.0f;
            total = formatTimedRow(kit, 0x32C7F8, nullptr, race, speed);
        }
        kit.drawText(kGpLapSite, 18, 246, wrapAdd(196, wrapMul(12, n)), total, colour);
        kit.restoreWord(kGpLapSite, 1, 243);
    }

    // Draws the board for whatever state the step has just left, so a change of state shows in the
    // same call. The closing question replaces everything below the title; the saving mark is
    // drawn in addition to the board.
    void drawBoard() {
        const std::array<ResultsMenuLines, 2> items = grandPrixMenuItems(kit, r);
        drawResultsTitle(kit, r.cls, kGpTitleSite);
        kit.showMessage(kGpMessageSite, wordOf(kit, 15));
        kit.drawPreludeOverlay();
        const std::int32_t s = wordOf(kit, 1);
        if (s == 16) {
            drawRetryQuestion(kit, kGpQuestionSite);
            return;
        }
        if (s == 14) {
            // Picks one of four bytes, each held for four counts of word 5: counts 0 to 3 give the
            // first, 13 gives 13 / 4 = 3, the last, and 16 starts over.
            const std::uint32_t dots = kit.exeByte(0x333F68 + static_cast<std::uint32_t>((wordOf(kit, 5) / 4) % 4));
            kit.drawText(kGpMarkSite, 13, 420, 317, formatWithNumber(kit, 0x32C778, asInt(dots)), colourOf(kit, 251));
            kit.drawPictureCall(kGpMarkSite, kSmallTextPictures, 0);
            drawBlackPanel(kit, kGpMarkSite);
        }
        // The rows appear only at the two ends of the change-over; while word 8 is between 0 and
        // 18 neither list is drawn.
        if (wordOf(kit, 8) == 0) drawResultsMenu(kit, items[0]);
        if (wordOf(kit, 8) == 18) drawResultsMenu(kit, items[1]);
        drawBoardHeading(kit, kGpBoardSite);
        drawPlace();
        const kit::FormatArgument roundArguments[2] = {
            {0, static_cast<std::uint32_t>(r.round + 1), 0},
            {1, kCourseNames + 36 * static_cast<std::uint32_t>(fact(kit, 4)), 0}};
        kit.drawText(kGpBoardSite, 15, 201, 84, kit.trace().appendFormat(0x32C790, roundArguments), 0x80E0E0E0u);
        kit.drawPictureCall(kGpBoardSite, kSmallTextPictures, 0);
        drawLapRows();
        kit.saveWord(kGpCaptionSite, 1, 243);
        // The complement of the amount used for the lap rows: where they get x, the caption gets
        // 127 - x, so the two trade places as word 8 runs.
        kit.fadeWord(kGpCaptionSite, 243, wrapSub(127, whole(kit.ease(kGpCaptionSite, wordOf(kit, 8), 18, 127))));
        kit.drawText(kGpCaptionSite, 20, 339, 200, 0x32C848, colourOf(kit, 243));
        kit.restoreWord(kGpCaptionSite, 1, 243);
        kit.drawPictureCall(kGpCaptionSite, kTextPictures, 0);
        drawBlankPanel(kit, fact(kit, 4));
    }

    // The end of the class: its title, the fade from black and the banner.
    void drawEnd() {
        kit.showMessage(kGpMessageSite, wordOf(kit, 15));
        kit.drawPreludeOverlay();
        drawResultsTitle(kit, r.cls, kGpTitleSite);
        // The banner's clock. It starts at 0 because choiceStep clears the word while its choice
        // is open, and it advances here, once per drawn call.
        const std::int32_t t = wordOf(kit, 6);
        drawFadePanel(kit, kGpEndPanelSite, t);
        drawResultBanner(kit, {0x333644, 0, classBannerIndex(r.cls)}, kGpBannerSites, {210, 150, -180}, t);
        setWord(kit, 6, wrapAdd(t, 1));
    }
};

} // namespace grand_prix_parts

// Class 0 gives 14, class 1 gives 10 and class 5 gives 15. A class outside 0 to 5 throws, a
// negative one too since it becomes a huge index, so callers check the range first.
std::int32_t classBannerIndex(std::int32_t cls) {
    constexpr std::array<std::int32_t, 6> kBanners = {4, 0, 1, 2, 3, 5};
    return kBanners.at(static_cast<std::size_t>(cls)) + 10;
}

// Gathers the round from the race facts and the game's halves. The lap counter is one ahead of the
// laps done: a counter of 4 in a race of 3 laps means 3 done, hence complete.
GrandPrixRound grandPrixRoundOf(kit::Kit& kit) {
    using results::fact;
    using results::signedHalf;
    GrandPrixRound r;
    r.lapsDone = wrapSub(fact(kit, 6), 1);
    r.laps = fact(kit, 0);
    r.complete = r.laps == r.lapsDone;
    // A complete race takes its place from fact 8 and an incomplete one from fact 7. The place
    // counts as fixed when the race is incomplete or both facts agree.
    r.place = r.complete ? fact(kit, 8) : fact(kit, 7);
    r.fixedPlace = !r.complete || r.place == fact(kit, 7);
    r.round = signedHalf(kit, grand_prix_parts::kRoundHalf);
    r.cls = signedHalf(kit, results::kClassHalf);
    r.continues = signedHalf(kit, grand_prix_parts::kContinuesHalf);
    // Four words per class, one per round: class 2, round 1 is 2 * 16 + 4 = 36 bytes in.
    r.qualifying = asInt(kit.exeWord(grand_prix_parts::kQualifyingTable + 16 * static_cast<std::uint32_t>(r.cls) +
                                     4 * static_cast<std::uint32_t>(r.round)));
    return r;
}

// Builds the choice rows and the quit rows. An id is the selection value of its row, and -1 takes
// the row out of the selection; the ids left must run from 0 without a gap, to match itemCount and
// the tests in choiceStep.
std::array<ResultsMenuLines, 2> grandPrixMenuItems(kit::Kit& kit, const GrandPrixRound& r) {
    std::array<ResultsMenuLines, 2> lists = {ResultsMenuLines{{}, {0x8072C718, 0x82F2C722, 0x8572C72C, 0x87F2C736}},
                                             ResultsMenuLines{{}, {0x8072C740, 0x82F2C74A, 0x8572C754, 0x87F2C75E}}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        lists[0].ids[i] = asInt(kit.exeWord(0x32C6F8 + 4 * i));
        lists[1].ids[i] = asInt(kit.exeWord(0x32C708 + 4 * i));
    }
    ResultsMenuLines& a = lists[0];
    if (!r.passed()) {
        if (r.continues <= 0) {
            a.texts[3] = grand_prix_parts::kNotRunText;
            a.ids[3] = -1;
        } else {
            a.texts[0] = 0x80733F60;
        }
        if (!r.complete) {
            a.texts[2] = 0x85733F58;
            a.ids[2] = -1;
            // With the middle row gone the quit row moves up from 2 to 1. The test leaves it at -1
            // when it was taken out above.
            if (a.ids[3] == 2) a.ids[3] = 1;
        }
    } else if (r.round < 3) {
        if (r.cls == 4) {
            a.texts[3] = grand_prix_parts::kNotRunText;
            a.ids[3] = -1;
        } else {
            a.texts[0] = 0x8072C768;
        }
    } else if (r.round == 3 || r.cls == 4) {
        a.texts[3] = grand_prix_parts::kNotRunText;
        a.ids[3] = -1;
    }
    // Only the list that is fully in place keeps its ids: the first at 0, the second from 18 on.
    // Halfway, at 9, both are blanked.
    if (wordOf(kit, 8) > 0) a.ids.fill(-1);
    if (wordOf(kit, 8) < 18) lists[1].ids.fill(-1);
    return lists;
}

namespace {

// The class and round the board can show: classes 0..5 and rounds 0..3 (a
// round outside them would place the round's bests and place outside their
// tables).
bool grandPrixInRange(const GrandPrixRound& r) { return r.cls >= 0 && r.cls <= 5 && r.round >= 0 && r.round <= 3; }

} // namespace

// Entry point that advances the screen. The save draws only its own panel, the end of the class
// has its own picture, and state 17 does nothing more; the remaining states share the board, drawn
// after their step.
MenuResult grandPrixStandings(kit::Kit& kit, std::size_t) {
    grand_prix_parts::GrandPrix gp{kit, grandPrixRoundOf(kit)};
    // Has to come before any step or drawing: a class of 6, for instance, would make
    // classBannerIndex throw.
    if (!grandPrixInRange(gp.r)) return resultsNotPorted(kit, kGrandPrixClassOutside);
    std::int32_t code = results::kKeepRunning;
    switch (wordOf(kit, 1)) {
        case 11:
            code = gp.choiceStep();
            break;
        case 12:
            gp.quitStep();
            break;
        case 13:
            code = gp.overStep();
            break;
        case 14:
            gp.saveStep();
            return {};
        case 15:
            code = gp.endStep();
            gp.drawEnd();
            return results::exitWith(code);
        case 16:
            code = gp.questionStep();
            break;
        case 17:
            return {};
        default:
            return resultsNotPorted(kit, kGrandPrixStateNotPorted);
    }
    gp.drawBoard();
    return results::exitWith(code);
}

// Draws the board for the current words without running a step, so no input is taken and nothing
// is stored.
MenuResult grandPrixRound(kit::Kit& kit, std::size_t) {
    grand_prix_parts::GrandPrix gp{kit, grandPrixRoundOf(kit)};
    if (!grandPrixInRange(gp.r)) return resultsNotPorted(kit, kGrandPrixClassOutside);
    gp.drawBoard();
    return {};
}

} // namespace varnel::ui::menu::screens
