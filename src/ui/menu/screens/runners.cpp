/*
 * Runs the race modes' menus from their first page to the race choice, and again after the race.
 * The public runners share one frame function, which loads the runner's pool words, steps the
 * state in work word 1, stores the pool and, while that state lies in the runner's race window,
 * answers with the eight words of the race choice. The states lead through the mode's own pages,
 * the car choice and the course card, whose end moves the state into the window. An exit state
 * beyond the window is reached after the race, where the runner goes back to its menus, the status
 * report or the memory card. Car choice, course card and some pages are separate screens, found by
 * name and run inside the runner's state.
 */
#include "ui/menu/screens/runners.hpp"

#include "ui/menu/screens/choice_panel.hpp"
#include "ui/menu/screens/course_card.hpp"
#include "ui/menu/screens/course_list.hpp"
#include "ui/menu/screens/duel_pairing.hpp"
#include "ui/menu/screens/runner_menus.hpp"
#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <array>

namespace varnel::ui::menu::screens {

namespace {

// Set to 1 by runnerStays. From then on, cancelling out of the time attack's or the free run's
// first page leads to the status report.
constexpr std::uint32_t kRunnerStatusReturn = 0x1E2D144; // back to the status report instead of the mode list
// The 99 trial writes 0 here when it starts.
constexpr std::uint32_t kRunnerRival = 0x1E2D14A;
// The same address the runner menu writes its chosen line to; it ends up as the last word of the
// race choice in all the modes here.
constexpr std::uint32_t kRunnerVariant = 0x1E2D14C;
constexpr std::uint32_t kRunnerDuelOpen = 0x1E2D1A1;
constexpr std::uint32_t kRunnerTrialOpen = 0x1E2D1A5;
constexpr std::uint32_t kRunnerEatItMark = 0x1E2D19F;

// The runners' own sites.
constexpr std::uint32_t kRunnerVoiceStopSite = 0x27E000;
constexpr std::uint32_t kRunnerVoiceSite = 0x27E020;
constexpr std::uint32_t kRunnerAfterCarSite = 0x27E040;
constexpr std::uint32_t kRunnerSkipSoundSite = 0x27E060;
constexpr std::uint32_t kRunnerMusicQuerySite = 0x27E080;
constexpr std::uint32_t kRunnerMusicStartSite = 0x27E0A0;
constexpr std::uint32_t kRunnerScreenSite = 0x27E0C0;
constexpr std::uint32_t kRunnerMessageSite = 0x27E0E0;
constexpr std::uint32_t kTypeStripSite = 0x27E100;
constexpr std::uint32_t kTypeFadeInSite = 0x27E120;
constexpr std::uint32_t kTypeCursorSite = 0x27E140;
constexpr std::uint32_t kTypeDecideSite = 0x27E160;
constexpr std::uint32_t kTypeCancelSite = 0x27E180;
constexpr std::uint32_t kTypeFadeOutSite = 0x27E1A0;
constexpr std::uint32_t kEatItStripSite = 0x27E200;
constexpr std::uint32_t kEatItFadeInSite = 0x27E220;
constexpr std::uint32_t kEatItDecideSite = 0x27E240;
constexpr std::uint32_t kEatItCancelSite = 0x27E260;
constexpr std::uint32_t kEatItFadeOutSite = 0x27E280;
constexpr std::uint32_t kEatItRuleSite = 0x27E2A0;
constexpr std::uint32_t kEatItTitleSite = 0x27E2C0;
constexpr std::uint32_t kEatItTextSite = 0x27E2E0;
constexpr std::uint32_t kEatItSpriteSite = 0x27E300;
constexpr std::uint32_t kEatItEaseSite = 0x27E320;
constexpr std::uint32_t kEatItBarSite = 0x27E340;
constexpr std::uint32_t kSlotCancelSite = 0x27E380;
constexpr std::uint32_t kSlotScreenSite = 0x27E3A0;
constexpr std::uint32_t kSlotTextSite = 0x27E3C0;

// Work words 64 + N hold the modes' message ids; 69 the race-mode list's.
constexpr std::int32_t kRunnerDuelMessage = 50;
constexpr std::int32_t kRunnerTimeAttackMessage = 51;
constexpr std::int32_t kRunnerFreeRunMessage = 52;
constexpr std::int32_t kRunnerTrialMessage = 53;
constexpr std::int32_t kRunnerEatItMessage = 54;
constexpr std::size_t kRunnerListMessageWord = 69;

// What differs between the runners' frames.
struct Runner {
    // The states in which pool words 0 and 1 may stay set. In any other state runnerFrame clears
    // them, so the car choice and the course card are set up afresh on the next entry.
    std::uint32_t carState;
    std::uint32_t courseState;
    // Both ends belong to the window. It starts right after the course state, so finishing the
    // course card is what brings the race choice.
    std::uint32_t windowFirst;
    std::uint32_t windowLast;
    // These three go to the kit's intro voice call unchanged.
    std::int32_t voice;
    std::uint32_t voiceFrame;
    std::uint32_t voiceBelow;
};
constexpr Runner kRunnerDuel = {3, 4, 5, 14, 553, 30, 3};
constexpr Runner kRunnerTimeAttack = {3, 4, 5, 10, 555, 30, 2};
// The runner menu takes state 3 here, so the car choice, the course card and the window start one
// state later than in the other modes.
constexpr Runner kRunnerFreeRun = {4, 5, 6, 10, 559, 60, 3};
constexpr Runner kRunnerTrial = {3, 4, 5, 10, 561, 60, 3};
constexpr Runner kRunnerEatIt = {3, 4, 5, 10, 563, 20, 3};

// The runner's pool words: 0 car choice set up, 1 course card set up, and
// for the time attack and the free run 2 the reverse flag, 3 the course
// group and 4 the time-of-day value.
using RunnerPool = std::array<std::uint32_t, 5>;

// n is one of the message constants above, not a work word: 51 reads word 115.
void runnerModeMessage(kit::Kit& kit, std::int32_t n) {
    kit.startMessage(kRunnerMessageSite, static_cast<std::int32_t>(kit.work->word(static_cast<std::size_t>(64 + n))));
}
void runnerListMessage(kit::Kit& kit) {
    kit.startMessage(kRunnerMessageSite, static_cast<std::int32_t>(kit.work->word(kRunnerListMessageWord)));
}
std::uint32_t runnerVariant(kit::Kit& kit) { return kit.readHalfAt(kRunnerVariant); }

void runnerToStatusReport(kit::Kit& kit) {
    kit.setScreen(kRunnerScreenSite, 20, 3, 1);
    // Written after setScreen so that the 2 stands, whatever the screen change leaves in word 3.
    kit.work->word(3) = 2;
}
void runnerToMemoryCard(kit::Kit& kit) {
    kit.setScreen(kRunnerScreenSite, 25, 3, 1);
    kit.work->word(3) = 2;
}
// Back to the race-mode list with its cursor on the given line: the list's
// message first, then the screen change (the time attack's type menu
// changes the screen first, see timeAttackTypeMenu).
void runnerToModeList(kit::Kit& kit, std::uint32_t line) {
    kit.work->word(10) = 0;
    runnerListMessage(kit);
    kit.setScreen(kRunnerScreenSite, 26, 4, 1);
    // Set after the screen change, so the cursor line is the last thing written for the list.
    kit.work->word(11) = line;
}
// The mode list's line of a mode that has the duel's line above it.
std::uint32_t runnerLineAfterDuel(kit::Kit& kit, std::uint32_t line) {
    // The duel has a line in the list only once it is open, and the lines below it then move down
    // by one: the time attack from 1 to 2, the free run from 2 to 3.
    return kit.careerByte(kRunnerDuelOpen) != 0 ? line + 1 : line;
}
// Staying in the mode after its race.
void runnerStays(kit::Kit& kit, std::uint32_t state) {
    MenuWork& work = *kit.work;
    work.word(3) = 4;
    // Changes where a later cancel leads: the time attack and the free run test this value and
    // then go to the status report rather than the mode list.
    kit.writeHalfAt(kRunnerStatusReturn, 1);
    // The state is the caller's because the modes resume at different pages: the duel and the free
    // run at 0, the time attack at 1, past its type menu.
    work.word(1) = state;
    work.word(12) = 0;
}

// Uses the row as an index without a test, so callers must have ruled out kNoScreenRow, as the
// three below do.
MenuResult runnerSubScreen(kit::Kit& kit, unsigned row) { return screenRows()[row].handler(kit, row); }

MenuResult runnerNamed(kit::Kit& kit, const char* name) {
    const unsigned row = findScreenRowByName(name);
    return row == kNoScreenRow ? runnerMissingRow(kit) : runnerSubScreen(kit, row);
}

// The car choice's state: set up once, run, and after a chosen car the
// runner's message and cursor words.
MenuResult runnerCarChoice(kit::Kit& kit, RunnerPool& pool, const std::array<std::int32_t, 3>& setUp, std::int32_t n) {
    const unsigned row = findScreenRowByName("select_car");
    if (row == kNoScreenRow) return runnerMissingRow(kit);
    // The set-up must run once per visit, or it would undo the player's cursor on each frame. The
    // flag lasts between frames because runnerFrame stores the pool.
    if (pool[0] == 0) {
        kit.setUpCarChoice(row, setUp);
        pool[0] = 1;
    }
    const MenuResult result = runnerSubScreen(kit, row);
    // An answer other than kind 0 is handed up as it is, ahead of the check for a chosen car.
    if (result.kind != 0) return result;
    // Word 2 at 11 is the car screen's sign that a car was chosen.
    if (kit.work->word(2) == 11) kit.afterCarChoice(kRunnerAfterCarSite, n);
    return {};
}

// The course card's state: set up once, run, and the next state once it is done.
MenuResult runnerCourseCard(kit::Kit& kit, RunnerPool& pool, const std::array<std::int32_t, 5>& setUp) {
    const unsigned row = findScreenRowByName("select_course");
    if (row == kNoScreenRow) return runnerMissingRow(kit);
    if (pool[1] == 0) {
        setUpCourseChoice(kit, row, setUp[0], setUp[1], setUp[2], setUp[3], setUp[4], kRunnerSkipSoundSite);
        pool[1] = 1;
    }
    const MenuResult result = runnerSubScreen(kit, row);
    if (result.kind != 0) return result;
    // The step into the race window: from 4 to 5, or from 5 to 6 in the free run. runnerFrame
    // reads the state after this, so the race choice is built in the same frame.
    if (courseChoiceDone(*kit.work, row)) kit.work->word(1) += 1;
    return {};
}

// The course list of the time attack (mode 2) and the free run (mode 3):
// the choice lands in pool words 2 (reverse) and 3 (group).
void runnerCourseList(kit::Kit& kit, std::int32_t mode, RunnerPool& pool) {
    // The step works on a CourseChoice of its own, so both words are copied in and back out;
    // without the copy back the selection would be lost by the next frame.
    CourseChoice choice{pool[2], pool[3]};
    timeAttackStep(kit, mode, choice);
    pool[2] = choice.reverse;
    pool[3] = choice.group;
}

void runnerTimeOfDay(kit::Kit& kit, std::int32_t mode, RunnerPool& pool) {
    // The same order of words as the pool from 2 on: reverse, group, time of day. The board is
    // drawn from the values the step has just changed, before they go back.
    std::array<std::uint32_t, 3> course = {pool[2], pool[3], pool[4]};
    timeOfDayStep(kit, mode, course);
    drawTimeOfDayBoard(kit, course);
    pool[2] = course[0];
    pool[3] = course[1];
    pool[4] = course[2];
}

using StateStep = MenuResult (*)(kit::Kit& kit, RunnerPool& pool);
using ChoiceWords = std::array<std::uint32_t, 8> (*)(kit::Kit& kit, const RunnerPool& pool);

// One frame of a runner: its pool in, the intro voice, its state, its pool
// back, and its race choice while the state lies in its race window.
MenuResult runnerFrame(kit::Kit& kit, std::size_t row, const Runner& runner, StateStep step, ChoiceWords choice) {
    // The step and choice functions are all that a mode adds to the shared frame. They get the
    // pool as a local copy, so a step must change that copy and not the row's words in the work
    // area, which are overwritten afterwards.
    MenuWork& work = *kit.work;
    const int r = static_cast<int>(row);
    RunnerPool pool{};
    for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = work.pool(r, i);
    // Cleared before the step, by the state the frame starts with. Going from the car choice back
    // a page and in again therefore sets the car choice up anew.
    if (work.word(1) != runner.carState) pool[0] = 0;
    if (work.word(1) != runner.courseState) pool[1] = 0;
    kit.introVoice({kRunnerVoiceStopSite, kRunnerVoiceSite}, runner.voice, runner.voiceFrame, runner.voiceBelow);
    const MenuResult result = step(kit, pool);
    // Stored before the kind is looked at, so flags and choices survive a frame that ends with
    // another answer.
    for (std::size_t i = 0; i < pool.size(); ++i) work.pool(r, i) = pool[i];
    if (result.kind != 0) return result;
    // Read again because the step may have moved it. In the duel a course card finished in state 4
    // leaves 5 here, inside the window 5 to 14, while the exit state 15 lies outside it.
    const std::uint32_t state = work.word(1);
    if (state >= runner.windowFirst && state <= runner.windowLast) return kit::buildRaceChoice(kit, choice(kit, pool));
    return result;
}

// ---- the duel

std::uint32_t duelPool(kit::Kit& kit, std::size_t index) {
    // The duel's course and rival are chosen on the pairing screen and stay in that screen's pool
    // words, so they are read from its row. Without such a row the answer is 0.
    const unsigned row = findScreenRowByName("duel_pairing");
    return row == kNoScreenRow ? 0u : kit.work->pool(static_cast<int>(row), index);
}

MenuResult duelState(kit::Kit& kit, RunnerPool& pool) {
    MenuWork& work = *kit.work;
    // A fresh start clears the cursor words and goes on into state 1 below in the same frame.
    if (work.word(1) == 0) {
        work.word(1) = 1;
        work.word(12) = 0;
        work.word(14) = 0;
    }
    switch (work.word(1)) {
        case 1:
            return runnerNamed(kit, "duel_pairing");
        case 2: {
            // With variant 2 there is no runner to pick, since the menu's two lines are 0 and 1.
            // Coming back to this state then leads on to the pairing, and nothing is drawn for
            // this frame.
            if (runnerVariant(kit) == 2) {
                work.word(1) = 1;
                return {};
            }
            runnerMenuStep(kit, 2);
            // Message 9 introduces the menu. After 120 frames without a cursor move it becomes 10
            // or 11 for the selected line, and from then on the >= 10 test makes it follow the
            // cursor at once.
            if (work.word(10) == 0)
                work.word(15) = 9;
            else if (work.word(7) == 120 || work.word(15) >= 10)
                work.word(15) = 10 + work.word(12);
            drawRunnerList(kit, 2);
            return {};
        }
        case 3: {
            const MenuResult result =
                runnerCarChoice(kit, pool, {1, asInt(duelPool(kit, duel_pool::group)), 0}, kRunnerDuelMessage);
            // The car choice can step the state back to 2; the runner menu then opens on its
            // second line.
            if (result.kind == 0 && work.word(1) == 2) work.word(12) = 1;
            return result;
        }
        case 4:
            // Fixed for as long as the card is up, since it is set up once: mode 1, then the
            // pairing's group, time of day and rival, with 0 last.
            return runnerCourseCard(kit, pool,
                                    {1, asInt(duelPool(kit, duel_pool::group)),
                                     asInt(duelPool(kit, duel_pool::timeOfDay)), asInt(duelPool(kit, duel_pool::rival)),
                                     0});
        case 15:
            kit.ensureMenuMusic(kRunnerMusicQuerySite, kRunnerMusicStartSite);
            // Word 28 holds the way out picked after the race: 1 starts the duel over at state 0,
            // 0 goes to the status report, 2 to the memory card. Another value leaves the runner
            // waiting in this state.
            switch (work.word(28)) {
                case 1:
                    runnerStays(kit, 0);
                    break;
                case 0:
                    runnerToStatusReport(kit);
                    break;
                case 2:
                    runnerToMemoryCard(kit);
                    break;
                default:
                    break;
            }
            return {};
        default:
            return {};
    }
}

std::array<std::uint32_t, 8> duelChoice(kit::Kit& kit, const RunnerPool& /*pool*/) {
    // The order all the choice functions follow: group, time of day, a third word that is the
    // rival here, 0, laps, reverse, mode, variant. This is a race of 3 laps in mode 1.
    return {duelPool(kit, duel_pool::group),
            duelPool(kit, duel_pool::timeOfDay),
            duelPool(kit, duel_pool::rival),
            0,
            3,
            duelPool(kit, duel_pool::reverse),
            1,
            runnerVariant(kit)};
}

// ---- the time attack

MenuResult timeAttackState(kit::Kit& kit, RunnerPool& pool) {
    MenuWork& work = *kit.work;
    switch (work.word(1)) {
        case 0:
            // The type menu moves on to state 1 by itself, after storing its line as the variant.
            timeAttackTypeMenu(kit, kit.careerTypeCount());
            return {};
        case 1: {
            // The list steps first, so the rankings and the board that follow in this frame see
            // the new selection.
            runnerCourseList(kit, 2, pool);
            const MenuResult result = runnerNamed(kit, "rankings");
            if (result.kind != 0) return result;
            drawCourseBoard(kit);
            return {};
        }
        case 2:
            runnerTimeOfDay(kit, 2, pool);
            return {};
        case 3:
            return runnerCarChoice(kit, pool, {2, asInt(pool[3]), asInt(pool[2])}, kRunnerTimeAttackMessage);
        case 4:
            return runnerCourseCard(kit, pool,
                                    {2, asInt(pool[3]), asInt(pool[4]), asInt(runnerVariant(kit)), asInt(pool[2])});
        case 14:
            kit.ensureMenuMusic(kRunnerMusicQuerySite, kRunnerMusicStartSite);
            // Back to the course list rather than the type menu, so the type picked before the
            // race is kept.
            runnerStays(kit, 1);
            work.word(25) = 0;
            runnerModeMessage(kit, kRunnerTimeAttackMessage);
            return {};
        case 16:
            kit.ensureMenuMusic(kRunnerMusicQuerySite, kRunnerMusicStartSite);
            // There is no staying from this state: 0 goes to the status report and any other value
            // to the memory card. Another race of the mode comes through state 14.
            if (work.word(28) == 0)
                runnerToStatusReport(kit);
            else
                runnerToMemoryCard(kit);
            return {};
        default:
            return {};
    }
}

std::array<std::uint32_t, 8> courseRaceChoice(kit::Kit& kit, const RunnerPool& pool, std::uint32_t third,
                                              std::uint32_t laps, std::uint32_t mode) {
    // For the modes whose course comes from the course list: pool words 3, 4 and 2 fill the places
    // of group, time of day and reverse.
    return {pool[3], pool[4], third, 0, laps, pool[2], mode, runnerVariant(kit)};
}

std::array<std::uint32_t, 8> timeAttackChoice(kit::Kit& kit, const RunnerPool& pool) {
    return courseRaceChoice(kit, pool, runnerVariant(kit), 3, 2);
}

// ---- the free run

MenuResult freeRunState(kit::Kit& kit, RunnerPool& pool) {
    MenuWork& work = *kit.work;
    // Reached on entry and again after a race through runnerStays. It starts the mode's message
    // once and goes on into state 1 in the same frame.
    if (work.word(1) == 0) {
        runnerModeMessage(kit, kRunnerFreeRunMessage);
        work.word(1) = 1;
    }
    switch (work.word(1)) {
        case 1:
            runnerCourseList(kit, 3, pool);
            freeRunLengthLine(kit);
            drawCourseBoard(kit);
            // State 0 at this point means the course list was cancelled, as the block above has
            // already turned an initial 0 into 1. The check has to come in this frame, or the next
            // one would simply open the list again.
            if (work.word(1) == 0) {
                if (kit.readWordAt(kRunnerStatusReturn) == 0)
                    runnerToModeList(kit, runnerLineAfterDuel(kit, 2));
                else
                    runnerToStatusReport(kit);
            }
            return {};
        case 2:
            runnerTimeOfDay(kit, 3, pool);
            return {};
        case 3: {
            // The runner menu has as many lines as the career has types, so the count is asked for
            // on each frame and given to both the step and the drawing.
            const std::int32_t count = kit.careerTypeCount();
            runnerMenuStep(kit, count);
            if (work.word(10) == 0)
                work.word(15) = 20;
            else if (work.word(7) == 120 || work.word(12) != 0 || work.word(15) >= 21)
                work.word(15) = 21 + work.word(12);
            drawRunnerList(kit, count);
            return {};
        }
        case 4:
            return runnerCarChoice(kit, pool, {3, asInt(pool[3]), asInt(pool[2])}, kRunnerFreeRunMessage);
        case 5:
            return runnerCourseCard(kit, pool, {3, asInt(pool[3]), asInt(pool[4]), 0, asInt(pool[2])});
        case 14:
            kit.ensureMenuMusic(kRunnerMusicQuerySite, kRunnerMusicStartSite);
            if (work.word(28) == 1)
                runnerStays(kit, 0);
            else if (work.word(28) == 0)
                runnerToStatusReport(kit);
            else
                runnerToMemoryCard(kit);
            return {};
        default:
            return {};
    }
}

std::array<std::uint32_t, 8> freeRunChoice(kit::Kit& kit, const RunnerPool& pool) {
    // The free run passes 0 laps where the other modes here pass 3 or 99.
    return courseRaceChoice(kit, pool, 0, 0, 3);
}

// ---- the 99 trial and the eat-it mode

// The exit of the 99 trial and the eat-it mode: only word 28 = 2 goes to the
// memory card.
void runnerLeaves(kit::Kit& kit) {
    kit.ensureMenuMusic(kRunnerMusicQuerySite, kRunnerMusicStartSite);
    if (kit.work->word(28) == 2)
        runnerToMemoryCard(kit);
    else
        runnerToStatusReport(kit);
}

// States 3 on of the 99 trial and the eat-it mode, both on a fixed course:
// the car choice, the course card and the exit state.
MenuResult fixedCourseState(kit::Kit& kit, RunnerPool& pool, std::int32_t type, std::int32_t group, std::int32_t n,
                            std::uint32_t exitState) {
    // Read once, before the sub-screens can move it, so one frame runs one state.
    const std::uint32_t state = kit.work->word(1);
    if (state == 3) return runnerCarChoice(kit, pool, {type, group, 0}, n);
    // The type is the race mode's number, 4 or 5, and the group is the same fixed one the mode's
    // choice function returns: 0 for the trial, 2 for the eat-it race. The two places must agree,
    // or the card would show another course than the one raced.
    if (state == 4) return runnerCourseCard(kit, pool, {type, group, 0, 4, 0});
    if (state == exitState) runnerLeaves(kit);
    // States inside the race window end up here with nothing to do; runnerFrame then answers with
    // the race choice.
    return {};
}

MenuResult trialState(kit::Kit& kit, RunnerPool& pool) {
    MenuWork& work = *kit.work;
    if (work.word(1) == 0) work.word(1) = 1;
    if (work.word(1) == 1) {
        runnerModeMessage(kit, kRunnerTrialMessage);
        // The trial has no runner menu, so the variant is set to 1 here and reaches the race
        // through trialChoice. The car choice and the champion screen come later and find it in
        // place.
        kit.writeHalfAt(kRunnerVariant, 1);
        work.word(1) = 2;
        kit.writeHalfAt(kRunnerRival, 0);
        // Ends the frame, so the champion screen starts in state 2 on the next one and the message
        // is started once.
        return {};
    }
    if (work.word(1) == 2) return runnerNamed(kit, "trial99_champion");
    return fixedCourseState(kit, pool, 4, 0, kRunnerTrialMessage, 17);
}

std::array<std::uint32_t, 8> trialChoice(kit::Kit& kit, const RunnerPool& /*pool*/) {
    // Fixed but for the variant: group 0, 99 laps, mode 4.
    return {0, 0, 4, 0, 99, 0, 4, runnerVariant(kit)};
}

MenuResult eatItState(kit::Kit& kit, RunnerPool& pool) {
    MenuWork& work = *kit.work;
    // An entry state of 0 is handled as 1 at once. State 1 starts the message and ends the frame,
    // so the page first runs on the next one.
    if (work.word(1) == 0) work.word(1) = 1;
    if (work.word(1) == 1) {
        runnerModeMessage(kit, kRunnerEatItMessage);
        work.word(1) = 2;
        return {};
    }
    if (work.word(1) == 2) {
        eatItPageStep(kit);
        drawEatItPage(kit);
        return {};
    }
    return fixedCourseState(kit, pool, 5, 2, kRunnerEatItMessage, 16);
}

std::array<std::uint32_t, 8> eatItChoice(kit::Kit& kit, const RunnerPool& /*pool*/) {
    // Group 2, 3 laps and mode 5. The variant is read as it stands, since none of this mode's own
    // steps here writes it.
    return {2, 0, 4, 0, 3, 0, 5, runnerVariant(kit)};
}

} // namespace

// The answer when a sub-screen's name has no row: kind 3 with work words 0, 4 and 3, which tell
// where the menus were. Handing it up ends the frame before a race choice can be built.
MenuResult runnerMissingRow(kit::Kit& kit) {
    MenuResult result;
    result.kind = 3;
    result.word(1) = kit.work->word(0);
    result.word(2) = kit.work->word(4);
    result.word(3) = kit.work->word(3);
    return result;
}

MenuResult runnerDuel(kit::Kit& kit, std::size_t row) {
    return runnerFrame(kit, row, kRunnerDuel, duelState, duelChoice);
}
MenuResult runnerTimeAttack(kit::Kit& kit, std::size_t row) {
    return runnerFrame(kit, row, kRunnerTimeAttack, timeAttackState, timeAttackChoice);
}
MenuResult runnerFreeRun(kit::Kit& kit, std::size_t row) {
    return runnerFrame(kit, row, kRunnerFreeRun, freeRunState, freeRunChoice);
}
MenuResult runnerTrial99(kit::Kit& kit, std::size_t row) {
    return runnerFrame(kit, row, kRunnerTrial, trialState, trialChoice);
}
MenuResult runnerEatIt(kit::Kit& kit, std::size_t row) {
    return runnerFrame(kit, row, kRunnerEatIt, eatItState, eatItChoice);
}

void timeAttackTypeMenu(kit::Kit& kit, std::int32_t count) {
    MenuWork& work = *kit.work;
    if (work.word(10) == 0) {
        const std::int32_t step = kit.fadeInStep(kTypeFadeInSite);
        if (step == 2) {
            kit.selectHintStrip(kTypeStripSite, 2);
            runnerModeMessage(kit, kRunnerTimeAttackMessage);
            work.word(9) = 0;
            work.word(12) = 0;
            work.word(15) = 2;
        }
        if (step == 1) work.word(10) = 1;
    }
    if (work.word(10) == 1) {
        // Word 9 is raised by drawTypeMenu. A cursor move starts the bar over, and so do 120
        // frames without one, so the bar of an idle menu slides in again and again.
        if (kit.moveCursor(kTypeCursorSite, count, 0, 0, 0) || work.word(9) == 120) {
            work.word(9) = 0;
            work.word(15) = 2 + work.word(12);
        }
    }
    const std::uint32_t phase = work.word(10);
    if (phase == 2 || (phase == 1 && kit.decidePressed(kTypeDecideSite, 0) != 0)) {
        if (fadedOut(kit, kTypeFadeOutSite, 2)) {
            runnerModeMessage(kit, kRunnerTimeAttackMessage);
            // Stored before the loop below clears word 12, which held the chosen line.
            kit.writeHalfAt(kRunnerVariant, work.word(12));
            work.word(1) = 1;
            for (const std::size_t w : {12, 10, 7, 9}) work.word(w) = 0;
        }
    } else if (phase == 1 && kit.cancelPressed(kTypeCancelSite, 0) != 0) {
        if (kit.readWordAt(kRunnerStatusReturn) != 0) {
            runnerToStatusReport(kit);
        } else {
            work.word(10) = 0;
            kit.setScreen(kRunnerScreenSite, 26, 4, 1);
            runnerListMessage(kit);
            work.word(11) = runnerLineAfterDuel(kit, 1);
        }
    }
    // Drawn whatever happened above, so the frame that leaves the menu still shows it.
    drawTypeMenu(kit, count);
}

void eatItPageStep(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    if (work.word(10) == 0) {
        kit.selectHintStrip(kEatItStripSite, 12);
        work.word(15) = 1;
        // The bar's ease takes 18 frames, so starting the counter at 18 shows the bar at full
        // length from the first frame instead of sliding it in.
        work.word(8) = 18;
        work.word(7) = 18;
        if (kit.fadeInStep(kEatItFadeInSite) == 1) work.word(10) = 1;
        // No button is read during the fade-in, nor in the frame that completes it.
        return;
    }
    const std::uint32_t phase = work.word(10);
    if (phase == 2 || (phase == 1 && kit.decidePressed(kEatItDecideSite, 0) != 0)) {
        // The fade-out keeps the page in phase 2, or in phase 3 after a cancel, until it is done;
        // the state changes after that, with the page still drawn meanwhile.
        if (!fadedOut(kit, kEatItFadeOutSite, 2)) return;
        work.word(10) = 0;
        work.word(1) = 3;
        // The car choice comes next and must not meet old values: word 2, for one, is what
        // runnerCarChoice compares with 11 to see a chosen car.
        for (const std::size_t w : {2, 14, 11, 12, 13}) work.word(w) = 0;
        return;
    }
    if (phase == 3 || (phase == 1 && kit.cancelPressed(kEatItCancelSite, 0) != 0)) {
        if (!fadedOut(kit, kEatItFadeOutSite, 3)) return;
        // Back to the entry state, so that opening the mode again starts its message anew.
        work.word(1) = 0;
        // The line depends on which modes above it are open: 3 with neither, 5 with both the duel
        // and the trial. The bytes are added as numbers, so they have to be 0 or 1.
        runnerToModeList(kit, 3u + kit.careerByte(kRunnerDuelOpen) + kit.careerByte(kRunnerTrialOpen));
    }
}

void drawEatItPage(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    // Raised before it is read, so after the fade-in's 18 the first frame draws with 19.
    work.word(7) += 1;
    work.word(8) += 1;
    const std::int32_t t = wordOf(kit, 7);
    kit.drawLine(kEatItRuleSite, 200, 98, 600, 98, colourOf(kit, 243), colourOf(kit, 243), kMask);
    kit.drawLine(kEatItRuleSite, 200, 136, 600, 136, colourOf(kit, 243), colourOf(kit, 243), kMask);
    kit.drawLettersAt(kEatItTitleSite, 0x334190, 0xB300, 290.0f, 131.0f, kit.exeFloat(0x333800));
    const std::uint32_t title = formatAlone(kit, 0x32E300);
    kit.drawText(kEatItTextSite, 6, centredOn(100, kit.textWidth(kEatItTextSite, 6, title)), 144, title,
                 colourOf(kit, 248));
    // The extra sprite beside the title appears once the career's mark for this mode is set.
    if (kit.careerByte(kRunnerEatItMark) != 0)
        kit.drawSprite(kEatItSpriteSite, 69, 166, 140, kMask, 1, colourOf(kit, 251));
    kit.drawSprite(kEatItSpriteSite, 95, 28, 142, kMask, 1, colourOf(kit, 251));

    // Colour word 251 is faded for the bar and must be restored before the text lines below, which
    // use the same word.
    kit.saveWord(kEatItBarSite, 0, 251);
    kit.fadeWord(kEatItBarSite, 251, wrapSub(127, whole(kit.ease(kEatItEaseSite, t, 18, 127))));
    const std::int32_t half = kit.textWidth(kEatItBarSite, 6, 0x32E310) / 2;
    const std::int32_t x = whole(kit.ease(kEatItEaseSite, t, 18, half));
    // The bar grows both ways from the middle: with x at 40 it starts at 50, is 92 long and ends
    // at 142, where the end piece is drawn.
    kit.drawSpriteVariant(kEatItBarSite, 82, wrapSub(90, x), 140, wrapAdd(wrapMul(2, x), 12), colourOf(kit, 251));
    kit.drawSprite(kEatItBarSite, 86, wrapAdd(x, 102), 140, kMask, 1, colourOf(kit, 251));
    kit.restoreWord(kEatItBarSite, 0, 251);

    constexpr std::array<std::uint32_t, 6> kLines = {0x334198, 0x32E320, 0x32E330, 0x32E340, 0x3341A0, 0x3341A8};
    for (std::size_t i = 0; i < kLines.size(); ++i) {
        const std::int32_t x0 = i % 2 == 0 ? 264 : 404;
        const std::int32_t y0 = 179 + 18 * static_cast<std::int32_t>(i / 2);
        kit.drawText(kEatItTextSite, 6, x0, y0, kLines[i], colourOf(kit, 251));
    }
    drawChoicePanel(kit, 2, -1, -1, -1, 0);
}

MenuResult modeSlotEmpty(kit::Kit& kit, std::size_t /*row*/) {
    const std::uint32_t screen = kit.work->word(4);
    // The button is asked for ahead of the range test, so it is read on each frame, but it leads
    // to the status report only from screens 3 to 253, both ends included.
    if (kit.cancelPressed(kSlotCancelSite, 0) != 0 && screen >= 3 && screen <= 253)
        kit.setScreen(kSlotScreenSite, 20, 3, 1);
    kit.drawText(kSlotTextSite, 5, 100, 180, 0x333D38, 0x80E0E0E0u);
    return {};
}

} // namespace varnel::ui::menu::screens
