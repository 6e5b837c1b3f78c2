/*
 * Takes a finished run from its summary to the last question, as a state machine on work word 1:
 * 11 summary, 12 save, 13 banner, 14 name entry, 15 records, 16 question. resultsTrial99 runs the
 * step of the current state and then draws the board. trialDecideStep is the fork: a full run goes
 * through 12 and 13 first, a shorter one straight to 14 when it ranks or 15 when it doesn't. The
 * steps share word 10 (phase within a step), 12 (chosen entry), 15 (message shown), 21 (rank, -1
 * for none) and 27 (1 once the save has been agreed).
 */
#include "ui/menu/screens/results/trial99_results.hpp"

#include "career/career_rules.hpp"
#include "ui/menu/screens/choice_panel.hpp"
#include "ui/menu/screens/result_notes.hpp"
#include "ui/menu/screens/results/closing_question.hpp"
#include "ui/menu/screens/results/record_name.hpp"
#include "ui/menu/screens/results/results_career.hpp"
#include "ui/menu/screens/results/results_menu.hpp"
#include "ui/menu/screens/results/results_steps.hpp"
#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/trial99_champion.hpp"

#include <algorithm>
#include <array>

namespace varnel::ui::menu::screens {

namespace {

// Site values passed along with the kit calls. Different steps may share one: the fade-in site
// serves both the summary and the closing question.
constexpr std::uint32_t kTrialFadeInSite = 0x2BB420;
constexpr std::uint32_t kTrialCursorSite = 0x2BB440;
constexpr std::uint32_t kTrialDecideSite = 0x2BB460;
constexpr std::uint32_t kTrialFadeOutSite = 0x2BB480;
constexpr std::uint32_t kTrialSaveSite = 0x2BB4A0;
constexpr std::uint32_t kTrialBannerSite = 0x2BB4C0;
constexpr std::uint32_t kTrialNoteSite = 0x2BB4E0;
constexpr std::uint32_t kTrialLeaveSite = 0x2BB500;
constexpr std::uint32_t kTrialTitleSite = 0x2BB520;
constexpr std::uint32_t kTrialRuleSite = 0x2BB540;
constexpr std::uint32_t kTrialSpriteSite = 0x2BB560;
constexpr std::uint32_t kTrialPictureSite = 0x2BB580;
constexpr std::uint32_t kTrialMessageSite = 0x2BB5A0;
constexpr std::uint32_t kTrialTextSite = 0x2BB5C0;
constexpr std::uint32_t kTrialTimeSite = 0x2BB5E0;
constexpr std::uint32_t kTrialQuestionSite = 0x2BB600;
constexpr std::uint32_t kTrialDimSite = 0x2BB620;
constexpr std::array<std::uint32_t, 4> kTrialNameSites = {0x2BB640, 0x2BB660, 0x2BB680, 0x2BB6A0};
constexpr std::array<std::uint32_t, 10> kTrialBannerSites = {0x2BB6C0, 0x2BB6C4, 0x2BB6C8, 0x2BB6CC, 0x2BB6D0,
                                                             0x2BB6D4, 0x2BB6D8, 0x2BB6DC, 0x2BB6E0, 0x2BB6E4};

// Compared with fact 6, which stands one above the count reached, so 100 here means a run that
// reached 99.
constexpr std::int32_t kFullTrial = 100;

bool trialFullTrial(const kit::Kit& kit) { return results::fact(kit, 6) == kFullTrial; }
bool trialGivenUp(const kit::Kit& kit) { return results::fact(kit, 74) != 0; }
// The count the run reached.
std::int32_t trialRunCount(const kit::Kit& kit) { return wrapSub(results::fact(kit, 6), 1); }

// Gives -1 both for a run outside the ranking and when there is no career record. trialNameStep
// relies on the second case before it dereferences the record.
std::int32_t trialRunRank(kit::Kit& kit) {
    const career::CareerRecord* record = resultsCareer(kit);
    return record != nullptr ? career::recordsRank(*record, trialRunCount(kit), results::fact(kit, 5)) : -1;
}

// Word 10 is 0 while the page fades in and 1 once it takes input. A return of 1 keeps the results
// running; 3 leaves them, which a full run alone can do from here, by its second entry.
std::int32_t trialSummaryStep(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    if (work.word(10) == 0) {
        const std::int32_t step = kit.fadeInStep(kTrialFadeInSite);
        // The entry, the page word and the message are reset at step 2, and input opens later, at
        // step 1. Any other step just waits.
        if (step == 2) {
            work.word(11) = 0;
            work.word(12) = 0;
            work.word(15) = 10;
        }
        if (step != 1) return 1;
        work.word(10) = 1;
    }
    if (work.word(10) == 1 && trialFullTrial(kit) && kit.moveCursor(kTrialCursorSite, 2, 0, 0, 0)) {
        work.word(7) = 0;
        // The message follows the entry: 10 for entry 0, 11 for entry 1.
        results::setWord(kit, 15, wrapAdd(10, wordOf(kit, 12)));
    }
    if (!decidedOrLeaving(kit, kTrialDecideSite, 1)) return 1;
    if (trialFullTrial(kit) && work.word(12) == 1) {
        // The fade takes several calls. Until it is over the step returns 1 and leaves word 10
        // alone, since 0 there would start the fade-in again.
        if (!fadedOut(kit, kTrialFadeOutSite, 2)) return 1;
        work.word(10) = 0;
        return 3;
    }
    trialDecideStep(kit);
    return 1;
}

// Word 136 walks through the save: 0 spends one call on the panel alone, 1 and 2 each wait for a
// query to answer 1, and 3 repeats the card write until it reports 1. It goes back to 0 at the end
// so that a later save starts from the beginning.
std::int32_t trialSaveStep(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    results::drawBlackPanel(kit, kTrialSaveSite);
    switch (work.word(136)) {
        case 0:
            work.word(136) = 1;
            break;
        case 1:
            if (kit.queryAndRecord(kTrialSaveSite, 656, 2, 1) == 1) work.word(136) = 2;
            break;
        case 2:
            if (kit.queryAndRecord(kTrialSaveSite, 748, 1, 1) == 1) {
                // Set before the write begins. From here on the records page offers a single way
                // on, to the closing question.
                work.word(27) = 1;
                work.word(136) = 3;
                work.word(6) = 0;
            }
            break;
        case 3:
            if (cardWriteStep(kit) == 1) {
                work.word(136) = 0;
                results::playFanfare(kit, kTrialSaveSite);
                work.word(10) = 0;
                work.word(1) = 13;
                work.word(7) = 0;
                results::startWinMusic(kit, kTrialSaveSite);
            }
            break;
        default:
            break;
    }
    return 1;
}

// Waits for the button, then uses the rank trialDecideStep left in word 21: a run with a place
// goes to the name entry, one without goes to the records with entry 0 chosen.
std::int32_t trialBannerStep(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    work.word(15) = 13;
    if (kit.decidePressed(kTrialDecideSite, 0) == 0) return 1;
    results::stopSounds(kit, kTrialBannerSite);
    results::fadeMusic(kit, kTrialBannerSite);
    if (wordOf(kit, 21) == -1) {
        work.word(12) = 0;
        work.word(1) = 15;
    } else {
        work.word(10) = 0;
        work.word(1) = 14;
    }
    return 1;
}

std::int32_t trialNameStep(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    if (!recordNameStep(kit, 16, kTrialNameSites)) return 1;
    work.word(1) = 15;
    work.word(10) = 0;
    work.word(12) = 0;
    // The place is worked out again before the insertion, because the new entry changes the table
    // it is ranked against. A value other than -1 also means that a career record exists.
    const std::int32_t r = trialRunRank(kit);
    if (r != -1)
        career::insertRecordTime(*resultsCareer(kit), r, trialRunCount(kit), results::fact(kit, 5),
                                 results::fact(kit, 75));
    // An unsaved run opens the records page on entry 1, which leads to the question. A saved one
    // gets 0, as it has no choice there.
    work.word(12) = work.word(27) != 1 ? 1 : 0;
    return 1;
}

// Unsaved, entry 0 ends the music and leaves with 2, and entry 1 goes on to state 16. Once saved,
// the cursor is not moved and both values lead to state 16.
std::int32_t trialRecordsStep(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    const bool saved = work.word(27) == 1;
    // Unsaved messages are 19 for entry 0 and 21 for entry 1. A saved run shows 21, the message of
    // the way it will take.
    results::setWord(kit, 15, saved ? 21 : wrapAdd(19, wrapMul(2, wordOf(kit, 12))));
    if (work.word(10) == 0 && !saved && kit.moveCursor(kTrialCursorSite, 2, 0, 0, 0)) work.word(7) = 0;
    if (!decidedOrLeaving(kit, kTrialDecideSite, 0)) return 1;
    if (!fadedOut(kit, kTrialFadeOutSite, 2)) return 1;
    work.word(10) = 0;
    if (work.word(12) == 0 && !saved) {
        results::recordMusicEnd(kit, kTrialLeaveSite);
        return 2;
    }
    work.word(1) = 16;
    return 1;
}

} // namespace

std::uint32_t hoursTimeText(kit::Kit& kit, std::int32_t milliseconds) {
    return formatHours(kit, 0x32CB28, milliseconds);
}

// Settles the run once, when the summary is left: stores the rank for the later states, picks the
// next state, clears the save mark and notes the result. Words 10 and 27 must be 0 here, or the
// next state would begin half way or count as saved.
void trialDecideStep(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    const std::int32_t r = trialRunRank(kit);
    results::setWord(kit, 21, r);
    const bool full = trialFullTrial(kit);
    if (full) {
        if (career::CareerRecord* record = resultsCareer(kit)) record->marksA[6] = 1; // the full trial was run
        work.word(1) = 12;
        noteRanking(kit, kTrialNoteSite, 20);
    } else if (r == -1) {
        work.word(1) = 15;
        // The name entry sets word 12 itself on its way to the records; this path skips it, so the
        // entry is chosen here.
        work.word(12) = 0;
    } else {
        work.word(1) = 14;
    }
    work.word(10) = 0;
    work.word(27) = 0;

    // The count to note. A full run gives 99. A run given up takes fact 2 less one, others fact 6
    // less one, so a fact 6 of 38 gives 37. A fact of 0 stays 0 instead of becoming -1.
    std::int32_t n = 0;
    if (full) {
        storeRecordEntry(kit, kTrialNoteSite, 23, 0, 0, 0);
        n = trialRunCount(kit);
    } else {
        if (trialGivenUp(kit))
            n = results::fact(kit, 2) == 0 ? 0 : wrapSub(results::fact(kit, 2), 1);
        else
            n = results::fact(kit, 6) == 0 ? 0 : trialRunCount(kit);
        storeRecordEntry(kit, kTrialNoteSite, 22, n, 0, 0);
    }
    noteRaceResult(kit, kTrialNoteSite, 4, 0, r, n);
}

// Whatever way the question is left, the music is ended before the exit is handed on. The save
// mark is dropped as soon as the question reports itself armed.
std::int32_t trialQuestionStep(kit::Kit& kit) {
    static constexpr ClosingQuestion kQuestion{
        kTrialFadeInSite, kTrialCursorSite, kTrialDecideSite, kTrialFadeOutSite, 24, 25, 17};
    bool armed = false;
    const std::int32_t exit = closingQuestionStep(kit, kQuestion, &armed);
    if (armed) kit.work->word(27) = 0;
    if (exit != results::kKeepRunning) results::recordMusicEnd(kit, kTrialLeaveSite);
    return exit;
}

void drawTrialSummary(kit::Kit& kit) {
    const std::uint32_t white = colourOf(kit, 251);
    kit.drawText(kTrialTextSite, 18, 257, 164, 0x333F70, white);
    // The same choice of fact as in trialDecideStep; the clamp below turns the -1 of a run that
    // counted nothing into 0.
    const std::int32_t shown = trialGivenUp(kit) ? wrapSub(results::fact(kit, 2), 1) : trialRunCount(kit);
    kit.drawText(kTrialTextSite, 20, 350, 190, formatWithNumber(kit, 0x334048, std::max(shown, 0)), white);
    kit.drawText(kTrialTextSite, 18, 262, 232, 0x32CAF0, white);
    const std::int32_t time = results::fact(kit, 5);
    if (time != 0) {
        kit.drawText(kTrialTextSite, 18, 300, 247, hoursTimeText(kit, time), white);
        // The division by 100 is a whole-number one and drops the remainder. With fact 75 at
        // 1000000 and a time of 600000, 10000 x 3600 / 600000 gives 60, which the constant at
        // 0x3336B0 then scales.
        float speed = static_cast<float>(results::fact(kit, 75) / 100) * 3600.0f;
        speed = speed / static_cast<float>(time);
        speed = speed / kit.exeFloat(0x3336B0);
        // The formatter takes the speed as the raw bits of the float, not as a converted integer.
        const kit::FormatArgument argument{0, static_cast<std::uint32_t>(floatBits(speed)), 1};
        kit.drawText(kTrialTextSite, 18, 443, 247,
                     kit.trace().appendFormat(0x32CB48, std::span<const kit::FormatArgument>(&argument, 1)), white);
    } else {
        // No time to show and no speed to work out from it.
        kit.drawText(kTrialTextSite, 18, 300, 247, formatAlone(kit, 0x32CB00), white);
        kit.drawText(kTrialTextSite, 18, 443, 247, 0x32CB18, white);
    }
    kit.drawText(kTrialTextSite, 18, 262, 265, 0x32CB58, white);
    const std::int32_t lap = bestLapTime(kit, kTrialTimeSite);
    kit.drawText(kTrialTextSite, 18, 300, 280, kit.splitTime(kTrialTimeSite, lap), white);
    kit.drawPictureCall(kTrialPictureSite, 0x1E30AF4, 0);
}

void drawTrialNameEntry(kit::Kit& kit, std::int32_t count, std::int32_t rank) {
    kit.drawText(kTrialTextSite, 20, 267, 160, 0x32C9F0, colourOf(kit, 252));
    kit.drawText(kTrialTextSite, 17, 294, 186, 0x32C9D8, colourOf(kit, 251));
    kit.drawText(kTrialTextSite, 20, 314, 206, formatWithNumber(kit, 0x32CB68, count), colourOf(kit, 251));
    // A run without a place has its rank drawn in colour 0.
    kit.drawText(kTrialTextSite, 20, 436, 206, rankText(kit, rank), rank == -1 ? 0u : colourOf(kit, 250));
    drawRecordNameEntry(kit);
}

// Draws five rows, 16 apart, from y 177 to 241. Without a career record they are filled from empty
// entries, so the table keeps its shape.
void drawTrialRecords(kit::Kit& kit) {
    kit.drawText(kTrialTextSite, 17, 194, 150, 0x32CB78, colourOf(kit, 248));
    const career::CareerRecord* record = resultsCareer(kit);
    const std::uint32_t white = colourOf(kit, 251);
    const float factor = kit.exeFloat(0x3336D4);
    for (std::int32_t k = 0; k < 5; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const std::int32_t y = 177 + 16 * k;
        const career::TimeEntry entry = record != nullptr ? record->ranking[i] : career::TimeEntry{};
        const career::WordPair pair = record != nullptr ? record->rankingPairs[i] : career::WordPair{};
        kit.drawText(kTrialTextSite, 18, 182, y, formatWithNumber(kit, 0x334020, k + 1), white);
        const std::uint32_t name = nameFieldText(kit, entry.name);
        kit.drawText(kTrialTextSite, 18, centredOn(280, kit.textWidth(kTrialTextSite, 18, name)), y, name, white);
        // The entry's time field is printed as a plain number here; the time shown in the next
        // column comes from the pair.
        kit.drawText(kTrialTextSite, 18, 360, y, formatWithNumber(kit, 0x334050, entry.time), white);
        kit.drawText(kTrialTextSite, 18, 422, y, hoursTimeText(kit, pair.first), white);
        // An entry without a time has an endless speed: the console's
        // conversion saturates it.
        float speed = factor * static_cast<float>(pair.second);
        speed = speed / static_cast<float>(pair.first);
        kit.drawText(kTrialTextSite, 18, 543, y, formatWithNumber(kit, 0x32CB90, whole(speed)), white);
    }
}

// Draws the state the step has just left in word 1, so a change of state shows in the same call.
// It also advances the banner's counter, so it must run once a frame.
void drawTrialBoard(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    const std::uint32_t state = work.word(1);
    const bool saved = work.word(27) == 1;
    drawResultsTitle(kit, results_title::kTrial99, kTrialTitleSite);
    if (state == 11 || state == 13 || state == 15) {
        // Entries 0 and 1 sit on the first two lines, and -1 marks a line without an entry. An
        // unsaved records page moves entry 1 down to the fourth line; a saved one, the banner and
        // a summary short of the full trial keep entry 0 alone.
        ResultsMenuLines lines{{0, 1, -1, -1}, {0x80734040, 0x82F33FC0, 0x85733F59, 0x87F33F58}};
        auto& ids = lines.ids;
        auto& texts = lines.texts;
        if (state == 15 && !saved) {
            ids[3] = 1;
            texts[0] = 0x80733F60;
            texts[3] = 0x87F2C8D6;
        }
        if (state == 13 || state == 15) {
            texts[1] = 0x82F33F59;
            ids[1] = -1;
        }
        if (state == 11 && results::fact(kit, 6) < kFullTrial) {
            texts[1] = 0x82F33F58;
            ids[1] = -1;
        }
        drawResultsMenu(kit, lines);
    }
    if (state == 11 || state == 14 || state == 15) {
        const std::uint32_t rule = colourOf(kit, 243);
        kit.drawLine(kTrialRuleSite, 200, 98, 600, 98, rule, rule, kMask);
        kit.drawLine(kTrialRuleSite, 200, 136, 600, 136, rule, rule, kMask);
        kit.drawSprite(kTrialSpriteSite, 47, 208, 107, kMask, 1, colourOf(kit, 251));
        kit.drawPictureCall(kTrialPictureSite, 0x1E307A0, 0);
    }
    kit.showMessage(kTrialMessageSite, wordOf(kit, 15));
    kit.drawPreludeOverlay();
    switch (state) {
        case 11:
            drawTrialSummary(kit);
            drawBlankPanel(kit, results::fact(kit, 4));
            break;
        case 14:
            drawTrialNameEntry(kit, trialRunCount(kit), wordOf(kit, 21));
            drawBlankPanel(kit, results::fact(kit, 4));
            break;
        case 15:
            drawTrialRecords(kit);
            drawBlankPanel(kit, results::fact(kit, 4));
            break;
        case 13:
            drawFadePanel(kit, kTrialBannerSite, wordOf(kit, 6));
            drawResultBanner(kit, {0x3336B4, 8, 0}, kTrialBannerSites, {210, 150, 91}, wordOf(kit, 6));
            // Counted after both draws, so the panel and the banner use the same value within a
            // frame.
            work.word(6) += 1;
            break;
        case 16:
            drawRetryQuestion(kit, kTrialQuestionSite);
            break;
        default:
            break;
    }
    // The save state has already put its black panel down in trialSaveStep, so the dimming is left
    // out there.
    if (state != 12) results::drawGivenUpDim(kit, kTrialDimSite);
}

// The step comes before the drawing, which lets the save's panel lie beneath the board. A state
// outside 11 to 16 returns an empty result and draws nothing.
MenuResult resultsTrial99(kit::Kit& kit, std::size_t /*row*/) {
    std::int32_t exit = 1;
    switch (kit.work->word(1)) {
        case 11:
            exit = trialSummaryStep(kit);
            break;
        case 12:
            exit = trialSaveStep(kit);
            break;
        case 13:
            exit = trialBannerStep(kit);
            break;
        case 14:
            exit = trialNameStep(kit);
            break;
        case 15:
            exit = trialRecordsStep(kit);
            break;
        case 16:
            exit = trialQuestionStep(kit);
            break;
        default:
            return {};
    }
    drawTrialBoard(kit);
    return results::exitWith(exit);
}

} // namespace varnel::ui::menu::screens
