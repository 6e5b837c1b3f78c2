/*
 * Runs the time attack results as a small state machine in work word 1, with word 10 as the phase
 * inside a state. State 11 is the choice menu, 12 the name entry, 13 the records tables with the
 * retry menu, and 15 the closing question. Leaving 11 by its last line looks up the run's places
 * in the tables: a place leads through 12, where the records are stored once the name is finished,
 * and no place leads straight to 13. Each frame runs one step and then draws the board for the
 * state that step left behind. A step returns 1 to keep running; another code ends the menus.
 */
#include "ui/menu/screens/results/time_attack_results.hpp"

#include "career/career_rules.hpp"
#include "ui/menu/screens/choice_panel.hpp"
#include "ui/menu/screens/option_routines.hpp"
#include "ui/menu/screens/result_notes.hpp"
#include "ui/menu/screens/results/closing_question.hpp"
#include "ui/menu/screens/results/record_name.hpp"
#include "ui/menu/screens/results/results_career.hpp"
#include "ui/menu/screens/results/results_menu.hpp"
#include "ui/menu/screens/results/results_steps.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>
#include <array>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kAttackFadeInSite = 0x2BB800;
constexpr std::uint32_t kAttackCursorSite = 0x2BB820;
constexpr std::uint32_t kAttackPageSite = 0x2BB840;
constexpr std::uint32_t kAttackDecideSite = 0x2BB860;
constexpr std::uint32_t kAttackFadeOutSite = 0x2BB880;
constexpr std::uint32_t kAttackNoteSite = 0x2BB8A0;
constexpr std::uint32_t kAttackLapSite = 0x2BB8C0;
constexpr std::uint32_t kAttackPasswordSite = 0x2BB8E0;
constexpr std::uint32_t kAttackPanelSite = 0x2BB900;
constexpr std::uint32_t kAttackMessageSite = 0x2BB920;
constexpr std::uint32_t kAttackTitleSite = 0x2BB940;
constexpr std::uint32_t kAttackQuestionSite = 0x2BB960;
constexpr std::uint32_t kAttackRuleSite = 0x2BB980;
constexpr std::uint32_t kAttackSpriteSite = 0x2BB9A0;
constexpr std::uint32_t kAttackPictureSite = 0x2BB9C0;
constexpr std::uint32_t kAttackTextSite = 0x2BB9E0;
constexpr std::uint32_t kAttackTimeSite = 0x2BBA00;
constexpr std::uint32_t kAttackRowSite = 0x2BBA20;
constexpr std::uint32_t kAttackButtonSite = 0x2BBA40;
constexpr std::uint32_t kAttackDimSite = 0x2BBA60;
constexpr std::array<std::uint32_t, 4> kAttackNameSites = {0x2BBA80, 0x2BBAA0, 0x2BBAC0, 0x2BBAE0};

constexpr std::uint32_t kDifficultyHalf = 0x1E2D14C;
constexpr std::uint32_t kCourseLength = 0x30527E;
constexpr std::uint32_t kCarValues = 0x304A4E;
constexpr std::uint32_t kPasswordAlphabet = 0x30C1B0;
constexpr std::uint32_t kPasswordOffsets = 0x30C1D8;
constexpr std::uint32_t kNoTimeText = 0x32C960;
constexpr std::uint32_t kNoSpeedText = 0x32C970;
// The course's tables in the career's blocks: the five best races first,
// then the five best laps, as the rankings read them.
constexpr std::int32_t kTimeTable = 0;
constexpr std::int32_t kLapTable = 1;

// Guards the indexing of the career's blocks and course arrays: three difficulties and fourteen
// courses, 0 to 13.
bool attackOnCareerTables(const TimeAttackRun& run) {
    return run.difficulty >= 0 && run.difficulty <= 2 && run.course >= 0 && run.course <= 13;
}
// Entry k of one of the course's tables; an empty entry for a run outside them.
career::TimeEntry attackTableEntry(kit::Kit& kit, const TimeAttackRun& run, std::int32_t table, std::int32_t k) {
    const career::CareerRecord* record = resultsCareer(kit);
    if (record == nullptr || !attackOnCareerTables(run)) return {};
    return record->blocks[static_cast<std::size_t>(run.difficulty)].recordTables[static_cast<std::size_t>(
        table)][static_cast<std::size_t>(run.course)][static_cast<std::size_t>(k)];
}
// The row a time would take in the table, or -1 for none; without a career it is -1 too, so
// nothing gets stored or highlighted.
std::int32_t attackTier(kit::Kit& kit, const TimeAttackRun& run, std::int32_t table, std::int32_t time) {
    const career::CareerRecord* record = resultsCareer(kit);
    return record != nullptr ? career::timeTier(*record, run.difficulty, run.course, table, time) : -1;
}
// The course's length as the speeds use it.
float attackCourseLength(kit::Kit& kit) {
    return static_cast<float>(kit.exeHalf(kCourseLength + 36 * static_cast<std::uint32_t>(results::fact(kit, 4))));
}

// Decides where the results go after the choice menu. It notes the race and looks up its places,
// but leaves the time tables as they are, because the entry waits until the name has been typed.
// The return value is 1 in each case, as the move happens through work word 1.
std::int32_t attackRecordsStep(kit::Kit& kit, const TimeAttackRun& run) {
    MenuWork& work = *kit.work;
    // Words 21 and 22 hold the highlighted rows of the time and lap tables. Both are cleared
    // first, since -1 matches no row and an earlier place would otherwise stay lit.
    results::setWord(kit, 21, -1);
    results::setWord(kit, 22, -1);
    if (run.complete) {
        const std::int32_t lap = bestLapTime(kit, kAttackLapSite);
        const std::int32_t p = attackTier(kit, run, kTimeTable, results::fact(kit, 5));
        // A place in either table is enough to ask for the name. Word 10 is cleared so that the
        // entry starts afresh.
        if (p != -1) {
            work.word(1) = 12;
            work.word(10) = 0;
            results::setWord(kit, 21, p);
        }
        // The places are 0 to 4, so 5 stands for a race outside the table.
        noteRaceResult(kit, kAttackNoteSite, 2, run.difficulty, p == -1 ? 5 : p, lap);
        const std::int32_t q = attackTier(kit, run, kLapTable, lap);
        if (q != -1) {
            work.word(1) = 12;
            work.word(10) = 0;
            results::setWord(kit, 22, q);
        }
        career::CareerRecord* record = resultsCareer(kit);
        if (record != nullptr && attackOnCareerTables(run)) {
            auto& triple = record->blocks[static_cast<std::size_t>(run.difficulty)]
                               .courseTriples[static_cast<std::size_t>(run.course)];
            // The course's stored triple is replaced by facts 79 to 81 after a complete run,
            // whether or not it earned a place. The comparison page shows the old triple until
            // then and is no longer drawn once the state leaves 11.
            triple = {results::fact(kit, 79), results::fact(kit, 80), results::fact(kit, 81)};
        }
        if (p != -1 || q != -1) return 1;
    } else {
        // An unfinished run is noted as outside the table with a lap of 0, and goes on to the
        // records without a name.
        noteRaceResult(kit, kAttackNoteSite, 2, run.difficulty, 5, 0);
    }
    work.word(10) = 0;
    work.word(1) = 13;
    return 1;
}

// The lap table's speeds and the time table's use the same row.
void drawTimeAttackRecordRow(kit::Kit& kit, std::int32_t k, std::int32_t highlight, const career::TimeEntry& entry,
                             float factor) {
    const std::int32_t y = 190 + 16 * k;
    const std::uint32_t colour = colourOf(kit, k == highlight ? 252 : 251);
    kit.drawText(kAttackRowSite, 18, 209, y, formatWithNumber(kit, 0x334020, k + 1), colour);
    const std::uint32_t name = nameFieldText(kit, entry.name);
    kit.drawText(kAttackRowSite, 18, centredOn(303, kit.textWidth(kAttackRowSite, 18, name)), y, name, colour);
    kit.drawText(kAttackRowSite, 18, 377, y, kit.splitTime(kAttackTimeSite, entry.time), colour);
    kit.drawText(kAttackRowSite, 18, 475, y, speedText(kit, attackCourseLength(kit) * factor, entry.time), colour);
}

} // namespace

// Rebuilt from the race's facts on each call, so the step and the drawing agree without storing
// it. The course number is seven times facts word 3 plus word 4: words 1 and 2 give course 9.
TimeAttackRun timeAttackCourse(kit::Kit& kit) {
    TimeAttackRun run;
    run.difficulty = static_cast<std::int32_t>(kit.readHalfAt(kDifficultyHalf));
    run.course = wrapAdd(wrapMul(results::fact(kit, 3), 7), results::fact(kit, 4));
    run.complete = results::fact(kit, 6) == 4;
    return run;
}

// `x` is a distance already scaled by the caller. Example: 528,000,000 over 50,000 ms is 10,560,
// and over 5280 gives 2. A time of 0 does not give infinity but the largest float, which is then
// divided as usual.
std::uint32_t speedText(kit::Kit& kit, float x, std::int32_t milliseconds) {
    float speed = results::consoleQuotient(x, static_cast<float>(milliseconds));
    speed = speed / 5280.0f;
    const kit::FormatArgument argument{0, static_cast<std::uint32_t>(floatBits(speed)), 1};
    return kit.trace().appendFormat(0x32C950, std::span<const kit::FormatArgument>(&argument, 1));
}

// Builds the password of a complete run and packs it into work words 120 to 122 for passwordText.
// Word 119 says whether the panel stays hidden: it is set to 1 before the checks that can return
// early and goes back to 0 at the very end, so a failure never shows old characters.
void makeRecordPassword(kit::Kit& kit, const TimeAttackRun& run) {
    MenuWork& work = *kit.work;
    const career::CareerRecord* record = resultsCareer(kit);
    career::RecordPasswordFields fields;
    fields.course = static_cast<std::uint32_t>(run.course);
    const std::uint32_t car = record != nullptr ? record->lastCar : 0;
    // Car values are 12 bytes apart; without a career, car 0 is used.
    fields.car = kit.exeHalf(kCarValues + 12 * car);
    fields.secondTime = static_cast<std::uint32_t>(bestLapTime(kit, kAttackPasswordSite));
    fields.time = static_cast<std::uint32_t>(results::fact(kit, 5));
    const std::uint32_t padKind = kit.pads != nullptr ? (*kit.pads)[0].kind : 0;
    // This field is taken from the first pad's kind, not from the run's difficulty: kind 3 gives
    // 1, kind 4 gives 2, anything else or no pad gives 0.
    fields.difficulty = padKind == 3 ? 1 : padKind == 4 ? 2 : 0;
    kit.recordGameCall(kAttackPasswordSite, 0x290750, std::array<std::int32_t, 2>{0x1FFFEA0, 0x1D6AC60});
    // The encoder takes both tables joined: 32 alphabet bytes, then 11 offsets from index 32.
    std::array<std::uint8_t, 43> table{};
    for (std::uint32_t i = 0; i < 32; ++i) table[i] = static_cast<std::uint8_t>(kit.exeByte(kPasswordAlphabet + i));
    for (std::uint32_t i = 0; i < 11; ++i) table[32 + i] = static_cast<std::uint8_t>(kit.exeByte(kPasswordOffsets + i));
    work.word(119) = 1;
    if (!career::recordFieldsInRange(fields)) return;
    // Drawn after the range check, so a run that cannot have a password uses up no random number.
    const std::int32_t extra =
        kit.services != nullptr && kit.services->services != nullptr ? kit.services->services->nextRandom() : 0;
    const core::Outcome<std::string> password =
        career::recordPassword(fields, table, static_cast<std::uint32_t>(extra));
    if (!password.ok) return; // the panel stays hidden
    // Cleared first because the characters are ORed in, and so that a shorter password ends in a
    // 0.
    for (std::size_t w = 0; w < 3; ++w) work.word(120 + w) = 0;
    for (std::size_t i = 0; i < password.value.size() && i < 12; ++i)
        work.word(120 + i / 4) |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(password.value[i]))
                                  << (8 * (i % 4));
    work.word(119) = 0;
}

// Unpacks what makeRecordPassword packed, ending at the first 0 or after twelve characters.
std::uint32_t passwordText(kit::Kit& kit) {
    std::array<char, 12> characters{};
    std::size_t n = 0;
    while (n < 12) {
        const auto c = static_cast<char>(kit.work->word(120 + n / 4) >> (8 * (n % 4)));
        if (c == 0) break;
        characters[n++] = c;
    }
    return kit.trace().appendText(std::span<const char>(characters.data(), n));
}

// Opens the password panel while both buttons of mask 0x88 are held on the first pad and closes it
// again once either is released. Word 9 is the opening, kept within 0 to 29 and moved by one a
// call, so a release halfway closes from where it stood. The choice step calls this, which puts
// the panel's calls ahead of the board's.
void drawPasswordPanel(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    const std::uint16_t held = kit.pads != nullptr ? (*kit.pads)[0].now : 0;
    const std::int32_t opening = wordOf(kit, 9);
    results::setWord(kit, 9,
                     (held & 0x88) == 0x88 ? std::min(wrapAdd(opening, 1), 29) : std::max(wrapSub(opening, 1), 0));
    // Both values ease on the opening: `b` is the half-width of the two rules, `f` the fade, which
    // weakens as the panel opens.
    const std::int32_t b = whole(kit.ease(kAttackPanelSite, wordOf(kit, 9), 30, 280));
    const std::int32_t f = wrapSub(127, whole(kit.ease(kAttackPanelSite, wordOf(kit, 9), 30, 127)));

    // The board's own rules use colour word 243 later in the frame, so the fade must not outlast
    // this panel.
    kit.saveWord(kAttackPanelSite, 0, 243);
    kit.fadeWord(kAttackPanelSite, 243, f);
    const std::uint32_t rule = colourOf(kit, 243);
    // Two halves meet at x 320, with the rule's colour in the middle and 0 at the outer ends.
    for (const std::int32_t y : {314, 332}) {
        kit.drawLine(kAttackPanelSite, wrapSub(320, b), y, 320, y, 0, rule, kMask);
        kit.drawLine(kAttackPanelSite, 320, y, wrapAdd(320, b), y, rule, 0, kMask);
    }
    kit.restoreWord(kAttackPanelSite, 0, 243);

    const std::uint32_t caption = formatAlone(kit, 0x32CA68);
    drawFadedText(kit, kAttackPanelSite, 19, centredOn(320, kit.textWidth(kAttackPanelSite, 19, caption)), 318, caption,
                  248, f);
    kit.drawPictureCall(kAttackPictureSite, 0x1E30AF4, 0);
    const std::uint32_t password = formatWithText(kit, 0x334038, passwordText(kit));
    drawFadedText(kit, kAttackPanelSite, 16, centredOn(320, kit.textWidth(kAttackPanelSite, 16, password)), 343,
                  password, 251, f);
    kit.drawPictureCall(kAttackPictureSite, 0x1E30AEC, 0);
    (void)work;
}

// Runs the choice menu of state 11. A complete run has four lines and an unfinished one three, so
// selection 2 means different things: with four lines it fades out and ends the menus with code 3,
// with three it is the last line and goes to the records. The counts and ids have to match the
// lines that drawTimeAttackBoard builds.
std::int32_t timeAttackChoiceStep(kit::Kit& kit, const TimeAttackRun& run) {
    MenuWork& work = *kit.work;
    const std::uint32_t selection = work.word(12);
    if (run.complete)
        work.word(15) = selection == 1 ? 25 : selection == 2 ? 26 : 23;
    else
        work.word(15) = selection == 1 ? 25 : 24;
    if (work.word(10) == 0) {
        const std::int32_t step = kit.fadeInStep(kAttackFadeInSite);
        // On step 2 the selection, the panel's opening and the page are reset; the menu waits
        // until the step is 1.
        if (step == 2) {
            work.word(12) = 0;
            work.word(9) = 0;
            work.word(11) = 0;
        }
        if (step != 1) return 1;
        work.word(10) = 1;
        // Made once, as the fade-in ends; making it each frame would draw a new random number each
        // time.
        if (run.complete) makeRecordPassword(kit, run);
    }
    if (work.word(10) == 1) {
        // A moved cursor sets word 7 to 0, which starts the highlight bar of drawResultsMenu
        // again.
        if (kit.moveCursor(kAttackCursorSite, run.complete ? 4 : 3, 0, 0, 0)) work.word(7) = 0;
        if (run.complete && work.word(119) == 0) drawPasswordPanel(kit);
    }
    if (!decidedOrLeaving(kit, kAttackDecideSite, 1)) return 1;
    const std::uint32_t chosen = work.word(12);
    if (chosen == 2 && run.complete) {
        if (!fadedOut(kit, kAttackFadeOutSite, 2)) return 1;
        work.word(10) = 0;
        return 3;
    }
    // The last line goes on without a fade-out, so the board stays up while the state changes
    // under it.
    if (chosen == (run.complete ? 3u : 2u)) return attackRecordsStep(kit, run);
    return 1; // the first two lines only choose the page
}

// Stores the run once the name is finished. The marks come first because they compare the time
// with the table's best: after the store that best could be this very time, and the strict test
// would fail. The places are looked up again and still match the highlighted rows, as the tables
// have not changed since attackRecordsStep.
void timeAttackRecords(kit::Kit& kit, const TimeAttackRun& run) {
    career::CareerRecord* record = resultsCareer(kit);
    if (record == nullptr) return;
    const std::int32_t d = run.difficulty;
    const std::int32_t t = results::fact(kit, 5);
    if (attackOnCareerTables(run) && t < attackTableEntry(kit, run, kTimeTable, 0).time) {
        record->courseMarks[static_cast<std::size_t>(d)][static_cast<std::size_t>(run.course)] = 1;
        // Limited to difficulties 0 and 1 with facts word 3 at 0, that is, courses 0 to 6.
        if ((d == 0 || d == 1) && results::fact(kit, 3) == 0) {
            for (std::int32_t i = 0; i < 4; ++i) {
                if (!career::vsEntryMatches(*record, d, static_cast<std::uint32_t>(i),
                                            static_cast<std::uint8_t>(results::fact(kit, 4))))
                    continue;
                storeRecordEntry(kit, kAttackNoteSite, 15, d, i, 0);
                noteRanking(kit, kAttackNoteSite, 2);
                // Entry 41 is noted on top of the match's own entry, and just when the win count's
                // test holds for that opponent.
                if (career::vsWinCount(*record, static_cast<std::uint32_t>(i)))
                    storeRecordEntry(kit, kAttackNoteSite, 41, i, 0, 0);
            }
        }
    }
    const std::int32_t p = attackTier(kit, run, kTimeTable, t);
    if (p != -1) {
        storeRecordEntry(kit, kAttackNoteSite, 14, d, p, run.course);
        career::storeCourseRecord(*record, d, run.course, kTimeTable, p, t);
    }
    const std::int32_t lap = bestLapTime(kit, kAttackLapSite);
    const std::int32_t q = attackTier(kit, run, kLapTable, lap);
    if (q != -1) {
        storeRecordEntry(kit, kAttackNoteSite, 13, d, q, run.course);
        career::storeCourseRecord(*record, d, run.course, kLapTable, q, lap);
    }
}

// Runs the menu under the records tables: word 12 is the chosen line and word 11 the page, both
// movable on the same frame. Word 6 arbitrates the help text, since line and page share the one
// message in word 15.
std::int32_t timeAttackRetryStep(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    if (work.word(10) == 0) {
        // Starts on the last line, selection 2, and on the page of race times. Word 6 above 0 lets
        // the line's help show at once.
        work.word(6) = 1;
        work.word(12) = 2;
        work.word(11) = 0;
        work.word(10) = 1;
    }
    // The line's help is 29 for the first line, then 32 and 33. While word 6 is 0 or below, the
    // page's help is left alone.
    if (wordOf(kit, 6) > 0) results::setWord(kit, 15, work.word(12) == 0 ? 29 : wrapAdd(31, wordOf(kit, 12)));
    if (work.word(10) == 1) {
        if (kit.moveCursor(kAttackCursorSite, 3, 0, 0, 0)) work.word(7) = 0;
        if (kit.moveCursor(kAttackPageSite, 2, 1, 0, 10)) {
            // The page's help stays for 120 frames.
            results::setWord(kit, 6, -120);
            // Help 30 belongs to the race times and 31 to the laps. Word 6 then counts up by one a
            // frame until the line's help takes over again.
            results::setWord(kit, 15, wrapAdd(30, wordOf(kit, 11)));
        }
        work.word(6) += 1;
    }
    if (!decidedOrLeaving(kit, kAttackDecideSite, 1)) return 1;
    if (!fadedOut(kit, kAttackFadeOutSite, 2)) return 1;
    // Cleared for whichever state comes next, as each starts from phase 0.
    work.word(10) = 0;
    storeRecordEntry(kit, kAttackNoteSite, 16, 0, 0, 0);
    // The first two lines end the menus, with codes 2 and 4. The last keeps them running and asks
    // the closing question in state 15.
    switch (work.word(12)) {
        case 0:
            work.word(1) = 11;
            return 2;
        case 1:
            work.word(1) = 14;
            return 4;
        default:
            work.word(1) = 15;
            return 1;
    }
}

// The first page of the choice menu: the race's time and its three laps, with speeds. The race
// covers three course lengths and a lap one, each with its own factor from the executable.
void drawTimeAttackSummary(kit::Kit& kit, const TimeAttackRun& run) {
    const std::uint32_t white = colourOf(kit, 251);
    const float length = attackCourseLength(kit);
    kit.drawText(kAttackTextSite, 18, 240, 236, 0x333FD8, white);
    if (run.complete) {
        kit.drawText(kAttackTextSite, 18, 325, 236, kit.splitTime(kAttackTimeSite, results::fact(kit, 5)), white);
        kit.drawText(kAttackTextSite, 18, 428, 236,
                     speedText(kit, kit.exeFloat(0x333690) * (3.0f * length), results::fact(kit, 5)), white);
    } else {
        kit.drawText(kAttackTextSite, 18, 325, 236, kNoTimeText, white);
        kit.drawText(kAttackTextSite, 18, 428, 236, kNoSpeedText, white);
    }
    for (std::int32_t k = 1; k <= 3; ++k) {
        const std::int32_t y = 161 + 15 * k;
        kit.drawText(kAttackTextSite, 18, 246, y, formatWithNumber(kit, 0x32C980, k), white);
        // A complete race that was not given up shows all three laps. Otherwise facts word 1 less
        // one counts the laps to show: at 3, laps 1 and 2 have times and lap 3 gets the empty
        // texts.
        const bool shown = (results::fact(kit, 74) == 0 && run.complete) || wrapSub(results::fact(kit, 1), 1) >= k;
        if (shown) {
            const std::int32_t lap = results::fact(kit, static_cast<std::size_t>(8 + k));
            kit.drawText(kAttackTextSite, 18, 325, y, kit.splitTime(kAttackTimeSite, lap), white);
            kit.drawText(kAttackTextSite, 18, 428, y, speedText(kit, kit.exeFloat(0x333694) * length, lap), white);
        } else {
            kit.drawText(kAttackTextSite, 18, 325, y, kNoTimeText, white);
            kit.drawText(kAttackTextSite, 18, 428, y, kNoSpeedText, white);
        }
    }
}

// The second page: the stored triple and best lap on the left, this run on the right in colour
// word 252. Without a career, or for a run outside the tables, the stored side is made of zeros.
void drawRecordComparison(kit::Kit& kit, const TimeAttackRun& run) {
    const std::uint32_t white = colourOf(kit, 251);
    const std::uint32_t run2 = colourOf(kit, 252);
    kit.drawText(kAttackTextSite, 19, 216, 166, 0x32C990, colourOf(kit, 248));
    kit.drawText(kAttackTextSite, 18, 330, 188, 0x333FE0, white);
    kit.drawText(kAttackTextSite, 18, 450, 188, 0x32C9A8, run2);
    std::array<std::int32_t, 3> stored{};
    const career::CareerRecord* record = resultsCareer(kit);
    if (record != nullptr && attackOnCareerTables(run))
        stored = record->blocks[static_cast<std::size_t>(run.difficulty)]
                     .courseTriples[static_cast<std::size_t>(run.course)];
    for (std::int32_t k = 1; k <= 3; ++k) {
        const std::int32_t y = 189 + 15 * k;
        // The first row's label is a text of its own; the other two share a format that takes the
        // row's number.
        const std::uint32_t label = k == 1 ? formatAlone(kit, 0x32C9B8) : formatWithNumber(kit, 0x32C9C8, k);
        kit.drawText(kAttackTextSite, 18, 226, y, label, white);
        kit.drawText(kAttackTextSite, 18, 330, y,
                     kit.splitTime(kAttackTimeSite, stored[static_cast<std::size_t>(k - 1)]), white);
        // The run's side comes from facts 82 to 84, not from the 79 to 81 that attackRecordsStep
        // stores.
        kit.drawText(kAttackTextSite, 18, 476, y,
                     run.complete ? kit.splitTime(kAttackTimeSite, results::fact(kit, static_cast<std::size_t>(81 + k)))
                                  : kNoTimeText,
                     run2);
    }
    kit.drawText(kAttackTextSite, 18, 233, 266, 0x333FE8, white);
    kit.drawText(kAttackTextSite, 18, 330, 266,
                 kit.splitTime(kAttackTimeSite, attackTableEntry(kit, run, kLapTable, 0).time), white);
    kit.drawText(kAttackTextSite, 18, 476, 266,
                 run.complete ? kit.splitTime(kAttackTimeSite, bestLapTime(kit, kAttackLapSite)) : kNoTimeText, run2);
}

// Word 11 picks the page, and the table, highlight word, speed factor and caption all have to
// change together with it.
void drawTimeAttackRecords(kit::Kit& kit, const TimeAttackRun& run) {
    const bool laps = kit.work->word(11) == 1;
    const std::int32_t table = laps ? kLapTable : kTimeTable;
    const std::int32_t highlight = wordOf(kit, laps ? 22 : 21);
    const float factor = kit.exeFloat(laps ? 0x3336A4 : 0x3336A0);
    kit.drawText(kAttackTextSite, 19, 196, 166, laps ? 0x32CA40 : 0x32CA28, colourOf(kit, 248));
    for (std::int32_t k = 0; k < 5; ++k)
        drawTimeAttackRecordRow(kit, k, highlight, attackTableEntry(kit, run, table, k), factor);
    kit.drawText(kAttackTextSite, 17, 380, 293, 0x334028, colourOf(kit, 251));
    kit.drawPictureCall(kAttackPictureSite, 0x1E30AF4, 0);
    // The two page buttons stand at x 274 and 535; the same loop draws the rules above and below
    // them, at y 288 and 307.
    for (std::int32_t i = 0; i < 2; ++i) {
        const std::int32_t x = 274 + 261 * i;
        kit.drawSpriteVariant(kAttackButtonSite, 166, x - 12, 288, 12, colourOf(kit, 235));
        kit.drawSprite(kAttackButtonSite, 168, x, 288, kMask, 1, colourOf(kit, 235));
        kit.drawPictureCall(kAttackPictureSite, 0x1E30AE8, 0);
        const std::uint32_t rule = colourOf(kit, 243);
        kit.drawLine(kAttackRuleSite, 275, 288 + 19 * i, 536, 288 + 19 * i, rule, rule, kMask);
        kit.drawSprite(kAttackButtonSite, 71 + i, x - 8, 292, kMask, 1, colourOf(kit, 251));
        kit.recordGameCall(kAttackButtonSite, 0x2583A0, std::array<std::int32_t, 1>{7});
    }
}

// Reads the state after the step has run, so a state entered on this frame is already drawn on it.
void drawTimeAttackBoard(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    const TimeAttackRun run = timeAttackCourse(kit);
    const std::uint32_t state = work.word(1);
    kit.showMessage(kAttackMessageSite, wordOf(kit, 15));
    kit.drawPreludeOverlay();
    // Difficulties 0 to 2 give title entries 11 to 13; entry 14 already belongs to another results
    // screen.
    drawResultsTitle(kit, wrapAdd(results_title::kTimeAttackFirst, run.difficulty), kAttackTitleSite);
    // The question stands alone, without menu or board.
    if (state == 15) {
        drawRetryQuestion(kit, kAttackQuestionSite);
        return;
    }
    // The name entry has no menu, and word 12 holds a character there, not a selection.
    if (state != 12) {
        ResultsMenuLines lines{{0, 1, 2, 3}, {0x8072C900, 0x82F2C90A, 0x8572C914, 0x87F2C91E}};
        if (state == 13) {
            // The third line has no id, so the bottom line answers to selection 2, matching the
            // three stops of the retry step.
            lines = {{0, 1, -1, 2}, {0x8072C928, 0x82F2C932, 0x8572C93C, 0x87F2C946}};
        } else if (!run.complete) {
            lines.texts[2] = 0x85733F58;
            // An unfinished run keeps the third line's place with another text but cannot choose
            // it; the bottom line becomes selection 2.
            lines.ids[2] = -1;
            lines.ids[3] = 2;
        }
        drawResultsMenu(kit, lines);
    }
    const std::uint32_t rule = colourOf(kit, 243);
    kit.drawLine(kAttackRuleSite, 200, 98, 600, 98, rule, rule, kMask);
    kit.drawLine(kAttackRuleSite, 200, 136, 600, 136, rule, rule, kMask);
    kit.drawSprite(kAttackSpriteSite, 47, 208, 107, kMask, 1, colourOf(kit, 251));
    kit.drawPictureCall(kAttackPictureSite, 0x1E307A0, 0);
    if (results::fact(kit, 3) == 1) kit.drawText(kAttackTextSite, 17, 547, 139, 0x333FD0, colourOf(kit, 250));
    kit.drawText(kAttackTextSite, 17, 221, 152, 0x333F70, colourOf(kit, 251));
    kit.drawPictureCall(kAttackPictureSite, 0x1E30AF4, 0);
    if (state == 11) {
        if (work.word(12) == 1)
            drawRecordComparison(kit, run);
        else
            drawTimeAttackSummary(kit, run);
        kit.drawPictureCall(kAttackPictureSite, 0x1E30AF4, 0);
    } else if (state == 12) {
        drawRecordNameEntry(kit);
    } else if (state == 13) {
        drawTimeAttackRecords(kit, run);
    }
    drawBlankPanel(kit, results::fact(kit, 4));
    // Comes last so that the veil covers the finished board.
    results::drawGivenUpDim(kit, kAttackDimSite);
}

// The frame's entry point: one step by state, then the board, which is drawn even on the frame
// that ends the menus. A state without a case just draws the board and keeps running.
MenuResult timeAttackResults(kit::Kit& kit, std::size_t /*row*/) {
    MenuWork& work = *kit.work;
    const TimeAttackRun run = timeAttackCourse(kit);
    std::int32_t exit = 1;
    switch (work.word(1)) {
        case 11:
            exit = timeAttackChoiceStep(kit, run);
            break;
        case 12:
            if (recordNameStep(kit, 28, kAttackNameSites)) {
                // Word 12 still holds the last character's value; cleared, it selects the first
                // line of the menu the board draws on this same frame.
                work.word(12) = 0;
                work.word(10) = 0;
                work.word(1) = 13;
                // Runs before the drawing, so the tables already contain the new entries when
                // state 13 first appears.
                timeAttackRecords(kit, run);
            }
            break;
        case 13:
            exit = timeAttackRetryStep(kit);
            break;
        case 15:
            exit = closingQuestionStep(
                kit, {kAttackFadeInSite, kAttackCursorSite, kAttackDecideSite, kAttackFadeOutSite, 34, 35, 16});
            break;
        default:
            break;
    }
    drawTimeAttackBoard(kit);
    return results::exitWith(exit);
}

} // namespace varnel::ui::menu::screens
