/*
 * Lets the player pick an open course from a scrolling list and then one of its times of day, with
 * separate functions for acting on input and for drawing. The two sides meet in the shared work
 * words: word 10 is the phase (0 fading in, 1 open, 2 leaving by decide, 3 leaving by cancel),
 * word 7 counts frames since the last move, and words 12 and 11 are the cursors of the list and
 * the times. A step function clears word 7 on a move and the matching board function counts it up
 * again, so the board must keep being drawn for input to reopen. The decided course index is split
 * into reverse and group, and the group selects the row that holds the times.
 */
#include "ui/menu/screens/course_list.hpp"

#include "ui/menu/screens/choice_panel.hpp"
#include "ui/menu/screens/option_routines.hpp"
#include "ui/menu/screens/runner_menus.hpp"
#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/select_backdrop.hpp"

#include <algorithm>
#include <bit>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kListOpenFlags = 0x1E2D1A8;
// This byte directly follows the 14 open flags (0x1E2D1A8 + 14). It is read as the list's length
// on its own, not counted from the flags, so the two have to agree for the cursor to stay on
// filled entries.
constexpr std::uint32_t kListLineCount = 0x1E2D1B6;
// Seven rows of 36 bytes, one per group: the name text at offset 0, the number of times of day at
// 18, up to three signed time values from 19, and the length as a signed half-word at 22.
constexpr std::uint32_t kListCourseRows = 0x305268;
constexpr std::uint32_t kListCourseRowBytes = 36;
constexpr std::uint32_t kListHeading = 0x32D960;
constexpr std::uint32_t kListRowFormat = 0x3340C0;
constexpr std::uint32_t kListLengthFormat = 0x32D970;
constexpr std::uint32_t kListBoardTitle = 0x32DA48;
constexpr std::uint32_t kListBoardRoutine = 0x277778;
constexpr std::int32_t kListCourseBlocks = 0x1E30798;
constexpr std::int32_t kListTimeBlocks = 0x1E307EC;
constexpr std::uint32_t kListSlotScaleB = 0x33373C;
constexpr std::uint32_t kListSlotScaleC = 0x333740;

// The list's own sites.
constexpr std::uint32_t kListStepStripSite = 0x277000;
constexpr std::uint32_t kListStepFadeInSite = 0x277020;
constexpr std::uint32_t kListStepCursorSite = 0x277040;
constexpr std::uint32_t kListStepPageSite = 0x277060;
constexpr std::uint32_t kListStepDecideSite = 0x277080;
constexpr std::uint32_t kListStepCancelSite = 0x2770A0;
constexpr std::uint32_t kListStepFadeOutSite = 0x2770C0;
constexpr std::uint32_t kListBoardEaseSite = 0x277100;
constexpr std::uint32_t kListBoardRuleSite = 0x277120;
constexpr std::uint32_t kListBoardPictureSite = 0x277140;
constexpr std::uint32_t kListBoardMarkSite = 0x277160;
constexpr std::uint32_t kListBoardTextSite = 0x277180;
constexpr std::uint32_t kListBoardCallSite = 0x2771A0;
constexpr std::uint32_t kListRowWidthSite = 0x2771C0;
constexpr std::uint32_t kListRowWordSite = 0x2771E0;
constexpr std::uint32_t kListRowMarkSite = 0x277200;
constexpr std::uint32_t kListRowTextSite = 0x277220;
constexpr std::uint32_t kListLengthSite = 0x277240;
// The time-of-day board's.
constexpr std::uint32_t kListDayStripSite = 0x277400;
constexpr std::uint32_t kListDayFadeInSite = 0x277420;
constexpr std::uint32_t kListDayCursorSite = 0x277440;
constexpr std::uint32_t kListDayDecideSite = 0x277460;
constexpr std::uint32_t kListDayCancelSite = 0x277480;
constexpr std::uint32_t kListDayFadeOutSite = 0x2774A0;
constexpr std::uint32_t kListDayEaseSite = 0x277500;
constexpr std::uint32_t kListDayTitleSite = 0x277520;
constexpr std::uint32_t kListDayLineSite = 0x277540;
constexpr std::uint32_t kListDayPictureSite = 0x277560;
constexpr std::uint32_t kListSlotWordSite = 0x277580;
constexpr std::uint32_t kListSlotSpriteSite = 0x2775A0;

// Expects a group of 0 to 6, not a course index, so callers reduce with % 7 first. Group 2 gives
// 0x305268 + 72 = 0x3052B0.
std::uint32_t listCourseRow(std::uint32_t group) { return kListCourseRows + kListCourseRowBytes * group; }

// Entry i of the open courses; a cursor past the list's 16 entries reads
// entry 0.
std::int32_t listCourseAt(const std::array<std::int32_t, 16>& list, std::int64_t i) {
    return list[i >= 0 && i < 16 ? static_cast<std::size_t>(i) : 0];
}

} // namespace

// Packs the indices of the set flags to the front in rising order: flags 0, 3 and 8 give {0, 3, 8,
// 0, ...}. The unused tail stays 0, which is also the index of a real course, so the array alone
// doesn't tell where the list ends.
std::array<std::int32_t, 16> openCourses(kit::Kit& kit) {
    std::array<std::int32_t, 16> list{};
    const career::SaveImage image = kit.careerImage();
    std::size_t n = 0;
    for (std::int32_t index = 0; index < 14 && n < list.size(); ++index)
        if (kit::careerImageByte(image, kListOpenFlags + static_cast<std::uint32_t>(index)) != 0) list[n++] = index;
    return list;
}

CourseVariants courseVariants(kit::Kit& kit, std::uint32_t group) {
    CourseVariants v;
    const std::uint32_t count = kit.exeByte(listCourseRow(group) + 18);
    if (count == 0) return v; // one slot, time of day 0
    // The cap keeps the loop inside the three stored values, whatever the byte holds.
    v.count = static_cast<std::int32_t>(std::min<std::uint32_t>(count, 3));
    // The bytes are signed: the cast through int8 turns 0xFF into -1 rather than 255.
    for (std::int32_t i = 0; i < v.count; ++i)
        v.values[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(
            static_cast<std::uint8_t>(kit.exeByte(listCourseRow(group) + 19 + static_cast<std::uint32_t>(i))));
    return v;
}

// Runs one frame of input for the course list. It writes to out only when a decision has finished
// fading out; until then the caller's choice is untouched.
void timeAttackStep(kit::Kit& kit, std::int32_t mode, CourseChoice& out) {
    MenuWork& work = *kit.work;
    const std::array<std::int32_t, 16> list = openCourses(kit);
    const std::int32_t n = kit.careerByte(kListLineCount);
    kit.selectHintStrip(kListStepStripSite, 2);
    work.word(15) = static_cast<std::uint32_t>(listCourseAt(list, work.word(12)) + 2);
    // Both counters start at 18, the length of the slide, so the board appears at rest and input
    // is accepted as soon as the fade-in ends, even within the same frame.
    if (work.word(10) == 0) {
        work.word(8) = 18;
        work.word(7) = 18;
        if (kit.fadeInStep(kListStepFadeInSite) == 1) work.word(10) = 1;
    }
    if (work.word(10) == 1) {
        // The counter is tested before moveCursor, so a move is not even asked for while the last
        // slide is running. The page move of mode 2 has its own counter, word 8, and is tried only
        // in a frame without a cursor move.
        if (wordOf(kit, 7) >= 18 && kit.moveCursor(kListStepCursorSite, n, 0, 0, 0)) {
            work.word(7) = 0;
            work.word(25) = work.word(25) == 0 ? 1 : 0;
        } else if (wordOf(kit, 8) > 17 && mode == 2 && kit.moveCursor(kListStepPageSite, 4, 1, 0, 10)) {
            work.word(8) = 0;
        }
    }
    // Taken after the cursor code on purpose: a move in this frame has just cleared word 7, so
    // decide and cancel are not read until the slide to the new course is over.
    const bool open = work.word(10) == 1 && wordOf(kit, 7) > 17;
    // Phase 2 re-enters this branch on later frames without a new press, until the fade-out is
    // done. Both ways out return, so decide wins over a cancel pressed in the same frame.
    if (work.word(10) == 2 || (open && kit.decidePressed(kListStepDecideSite, 0) != 0)) {
        if (!fadedOut(kit, kListStepFadeOutSite, 2)) return;
        const std::int32_t c = listCourseAt(list, work.word(12));
        // Indices 0 to 6 are the forward courses and 7 to 13 the same groups reversed: index 9
        // gives reverse 1, group 2.
        out.reverse = static_cast<std::uint32_t>(c / 7);
        out.group = static_cast<std::uint32_t>(c % 7);
        work.word(1) = 2;
        // Words 12 and 14 are left out, so the list cursor outlives this step; freeRunLengthLine,
        // for one, looks up its course through word 12.
        for (const std::size_t w : {13, 2, 10, 7, 8, 9, 11}) work.word(w) = 0;
        return;
    }
    if (work.word(10) == 3 || (open && kit.cancelPressed(kListStepCancelSite, 0) != 0)) {
        if (!fadedOut(kit, kListStepFadeOutSite, 3)) return;
        for (const std::size_t w : {10, 7, 8, 9}) work.word(w) = 0;
        work.word(1) = 0;
        work.word(2) = 0;
    }
}

namespace {

// The rows of the course list around the cursor.
struct ListRows {
    kit::Kit& kit;
    std::int32_t t;
    std::int32_t s;
    bool down;
    bool up;

    std::int32_t ease(std::int32_t time, std::int32_t duration, std::int32_t scale) {
        return whole(kit.ease(kListBoardEaseSite, time, duration, scale));
    }
    // Must be paired with restore: word 251 is the colour of the other rows' text as well, and
    // would stay faded for them. A larger step is a fainter colour.
    void fade(std::int32_t step) {
        kit.saveWord(kListRowWordSite, 0, 251);
        kit.fadeWord(kListRowWordSite, 251, step);
    }
    void restore() { kit.restoreWord(kListRowWordSite, 0, 251); }
    // The marks at y' of half opening w, in pair (first, second).
    void marks(std::int32_t y, std::int32_t w, std::int32_t first = 83, std::int32_t second = 87) {
        kit.drawSpriteVariant(kListRowMarkSite, first, wrapSub(100, w), y, wrapAdd(wrapMul(2, w), 12),
                              colourOf(kit, 251));
        kit.drawSprite(kListRowMarkSite, second, wrapAdd(w, 112), y, kMask, 1, colourOf(kit, 251));
    }
    void fadedMarks(std::int32_t step, std::int32_t y, std::int32_t w, std::int32_t first = 83,
                    std::int32_t second = 87) {
        fade(step);
        marks(y, w, first, second);
        restore();
    }

    // half is half the text's width, which centres the name on x = 112 and is also how far the
    // marks open to enclose it.
    void row(std::int32_t i, std::uint32_t text, std::int32_t half) {
        const std::int32_t x = wrapSub(112, half);
        const auto plain = [&](std::int32_t y, std::int32_t word) {
            kit.drawText(kListRowTextSite, 6, x, wrapAdd(s, y), text, colourOf(kit, word));
        };
        const auto faded = [&](std::int32_t y, std::int32_t step) {
            drawFadedText(kit, kListRowTextSite, 6, x, wrapAdd(s, y), text, 251, step);
        };
        switch (i) {
            case 0:
                // Moving down pushes this name off the top: the marks fade in over six frames,
                // then close over the next twelve while the name vanishes. Otherwise the row has
                // no name to show, only closed marks.
                if (down) {
                    fadedMarks(wrapSub(127, ease(t, 6, 127)), wrapAdd(s, 116), wrapSub(half, ease(t - 6, 12, half)));
                    faded(120, ease(t - 6, 1, 127));
                    fadedMarks(ease(t, 18, 127), wrapAdd(s, 88), 0);
                } else {
                    fadedMarks(wrapSub(127, ease(t, 18, 127)), wrapAdd(s, 116), 0);
                }
                break;
            case 1:
                // Moving up brings this name in at the top, so the marks open first and fade away
                // while the name appears from frame 6.
                if (up) {
                    fadedMarks(ease(t - 6, 12, 127), wrapAdd(s, 144), ease(t, 6, half));
                    faded(148, wrapSub(127, ease(t - 6, 12, 127)));
                } else {
                    plain(148, 251);
                }
                break;
            case 2:
                // The cursor's marks open around this row while a second pair closes at the row
                // just left: one step below (200) after a move up, one step above (144) after a
                // move down.
                fadedMarks(wrapSub(127, ease(t, 18, 127)), wrapAdd(s, 172), ease(t, 18, half), 82, 86);
                fadedMarks(ease(t, 18, 127), wrapAdd(s, up ? 200 : 144), wrapSub(half, ease(t, 18, half)), 82, 86);
                plain(176, 248);
                break;
            case 3:
                plain(204, 251);
                break;
            case 4:
                // The mirror of row 1: after a move down this name is the new one at the bottom.
                if (down) {
                    fadedMarks(ease(t - 6, 12, 127), wrapAdd(s, 228), ease(t, 6, half));
                    fade(wrapSub(127, ease(t - 6, 12, 127)));
                    plain(232, 251);
                    restore();
                } else {
                    plain(232, 251);
                }
                break;
            case 5:
                // The mirror of row 0 for a move up, with its own timing: the marks fade in over
                // twelve frames and close in the last six.
                if (up) {
                    fadedMarks(wrapSub(127, ease(t, 12, 127)), wrapAdd(s, 256), wrapSub(half, ease(t - 12, 6, half)));
                    faded(260, ease(t - 6, 1, 127));
                } else {
                    marks(wrapAdd(s, 256), 0);
                }
                break;
            default:
                if (down) {
                    fadedMarks(wrapSub(127, ease(t, 18, 127)), wrapAdd(s, 288), 0);
                } else {
                    marks(wrapAdd(s, 288), 0);
                    fadedMarks(ease(t, 18, 127), wrapAdd(s, 316), 0);
                }
                break;
        }
    }
};

} // namespace

// Advances the animation as well as drawing it: words 7 and 8 go up once per call, so a second
// call in one frame would double the speed of the slide and reopen input early.
void drawCourseBoard(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    const std::array<std::int32_t, 16> list = openCourses(kit);
    const std::int32_t n = kit.careerByte(kListLineCount);
    work.word(7) += 1;
    work.word(8) += 1;
    const std::int32_t d = wordOf(kit, 7);
    const std::int32_t f = listCourseAt(list, work.word(12));
    const std::int32_t g = listCourseAt(list, work.word(14));

    for (const std::int32_t y : {98, 136})
        kit.drawLine(kListBoardRuleSite, 200, y, 600, y, colourOf(kit, 243), colourOf(kit, 243), kMask);
    // Cross-fades the old course g into the new course f: the two fade steps add up to 127, so at
    // in = 40 f is faded by 87 and g by 40. Pictures are chosen by % 7, which gives a course and
    // its reverse the same one.
    const std::int32_t in = whole(kit.ease(kListBoardEaseSite, d, 18, 127));
    drawFadedSprite(kit, kListBoardPictureSite, 47, 208, 107, kMask, 1, 251, wrapSub(127, in));
    kit.drawPictureCall(kListBoardPictureSite, kListCourseBlocks + 4 * (f % 7), 0);
    drawFadedSprite(kit, kListBoardPictureSite, 47, 208, 107, kMask, 1, 251, in);
    kit.drawPictureCall(kListBoardPictureSite, kListCourseBlocks + 4 * (g % 7), 0);
    const auto reverseMark = [&](std::int32_t fade) {
        kit.saveWord(kListBoardMarkSite, 0, 250);
        kit.fadeWord(kListBoardMarkSite, 250, fade);
        kit.drawSprite(kListBoardMarkSite, 94, 500, 139, kMask, 1, colourOf(kit, 250));
        kit.restoreWord(kListBoardMarkSite, 0, 250);
    };
    // Tested separately for each course, so the mark fades in, fades out, or cross-fades with
    // itself when both are reversed.
    if (f > 6) reverseMark(wrapSub(127, in));
    if (g > 6) reverseMark(in);
    kit.drawText(kListBoardTextSite, 0, 10, 70, kListHeading, colourOf(kit, 251));
    kit.recordGameCall(kListBoardCallSite, kListBoardRoutine, {});

    // An empty list must skip this block, since the row lookup divides by n.
    if (n > 0) {
        const std::int32_t e = wordOf(kit, 12);
        const std::int32_t previous = wordOf(kit, 14);
        const std::int32_t t = wordOf(kit, 7);
        // Wrapping from the last entry to the first counts as down, and the opposite as up. With
        // two courses every move fits both tests, and down wins because it is tested first.
        const bool down = e == wrapAdd(previous, 1) || (previous == n - 1 && e == 0);
        const bool up = !down && (wrapAdd(e, 1) == previous || (previous == 0 && e == n - 1));
        const std::int32_t slide = whole(kit.ease(kListBoardEaseSite, t, 18, 28));
        // Moving down, the offset goes from 28 to 0 as slide grows from 0 to 28; moving up, from
        // -28 to 0. The rows therefore start where they stood before the move and settle in place.
        ListRows rows{kit, t, down ? wrapSub(28, slide) : wrapSub(slide, 28), down, up};
        for (std::int32_t i = 0; i < 7; ++i) {
            // The added n keeps the remainder from being negative: with e = 0, i = 0 and n = 5, -2
            // becomes 3. A list shorter than seven repeats its courses around the cursor.
            const std::int64_t at = ((static_cast<std::int64_t>(e) - 2 + i) % n + n) % n;
            const std::int32_t course = listCourseAt(list, at);
            const std::uint32_t name = listCourseRow(static_cast<std::uint32_t>(course % 7)); // the row's name
            const std::uint32_t text = formatWithText(kit, kListRowFormat, name);
            rows.row(i, text, kit.textWidth(kListRowWidthSite, 6, text) / 2);
        }
    }
    drawChoicePanel(kit, f, g, f, g, 0);
}

void freeRunLengthLine(kit::Kit& kit) {
    const std::array<std::int32_t, 16> list = openCourses(kit);
    const auto group = static_cast<std::uint32_t>(listCourseAt(list, kit.work->word(12)) % 7);
    const std::int32_t length = exeHalfSigned(kit, listCourseRow(group) + 22);
    // Splits the length into thousands and remainder for the format: 3450 is passed as 3 and 450.
    const std::uint32_t text = formatWithNumbers(kit, kListLengthFormat, length / 1000, length % 1000);
    kit.drawText(kListLengthSite, 7, 265, 202, text, colourOf(kit, 251));
}

// Runs one frame of input for the time-of-day board. It reads the group from course[1] and writes
// the chosen time to course[2] once the fade-out after a decision is complete.
void timeOfDayStep(kit::Kit& kit, std::int32_t mode, std::array<std::uint32_t, 3>& course) {
    MenuWork& work = *kit.work;
    const CourseVariants variants = courseVariants(kit, course[1]);
    work.word(15) = mode == 2 ? 22u : 26u;
    kit.selectHintStrip(kListDayStripSite, 1);
    if (work.word(10) == 0 && kit.fadeInStep(kListDayFadeInSite) == 1) work.word(10) = 1;
    // The limit matches the board's 20-frame ease, so a change of time has to finish before the
    // next input. Unlike the course list, the fade-in doesn't preset word 7, so the first opening
    // waits for the count too.
    const bool open = work.word(10) == 1 && wordOf(kit, 7) > 19;
    if (open && kit.moveCursor(kListDayCursorSite, variants.count, 1, 0, 0)) work.word(7) = 0;
    if (work.word(10) == 2 || (open && kit.decidePressed(kListDayDecideSite, 0) != 0)) {
        if (!fadedOut(kit, kListDayFadeOutSite, 2)) return;
        const std::uint32_t at = work.word(11);
        // Stores the row's value, not the cursor position: with values {0, 2} and the cursor at 1,
        // the time is 2.
        course[2] = static_cast<std::uint32_t>(at < 3 ? variants.values[at] : 0);
        for (const std::size_t w : {14, 11, 12, 13}) work.word(w) = 0;
        work.word(10) = 0;
        // The stage in word 1 moves relative to its current value, one on for decide and one back
        // for cancel.
        work.word(1) += 1;
        work.word(2) = 0;
        return;
    }
    if (work.word(10) == 3 || (open && kit.cancelPressed(kListDayCancelSite, 0) != 0)) {
        if (!fadedOut(kit, kListDayFadeOutSite, 3)) return;
        work.word(10) = 0;
        work.word(1) -= 1;
        work.word(11) = 0;
        work.word(12) = 0;
    }
}

// Counts word 7 up, which timeOfDayStep waits for, and draws the slots with the pictures of the
// current and previous times.
void drawTimeOfDayBoard(kit::Kit& kit, const std::array<std::uint32_t, 3>& course) {
    MenuWork& work = *kit.work;
    work.word(7) += 1;
    const std::int32_t a = wordOf(kit, 7);
    const CourseVariants variants = courseVariants(kit, course[1]);
    const auto valueAt = [&](std::uint32_t i) { return i < 3 ? variants.values[i] : 0; };
    const std::int32_t cur = valueAt(work.word(11));
    const std::int32_t prev = valueAt(work.word(13));
    kit.drawText(kListDayTitleSite, 1, 174, 86, kListBoardTitle, colourOf(kit, 251));
    // Spreads the slots evenly about the middle one: one time takes slot 2, two take 1 and 3,
    // three take 0, 2 and 4. With three, the loop index itself is the value, and the row's values
    // are not read here.
    switch (variants.count) {
        case 1:
            drawTimeOfDaySlot(kit, a, variants.values[0], 2, cur, prev);
            break;
        case 2:
            drawTimeOfDaySlot(kit, a, variants.values[0], 1, cur, prev);
            drawTimeOfDaySlot(kit, a, variants.values[1], 3, cur, prev);
            break;
        default:
            for (std::int32_t i = 0; i < 3; ++i) drawTimeOfDaySlot(kit, a, i, 2 * i, cur, prev);
            break;
    }
    for (std::int32_t y = 0; y < 448; y += 4)
        kit.drawLine(kListDayLineSite, 0, y, 640, y, colourOf(kit, 128), colourOf(kit, 128), kMask);
    // The two alphas add up to 80 throughout, the current time's rising as the previous one's
    // falls.
    const std::int32_t in = whole(kit.ease(kListDayEaseSite, a, 20, 80));
    kit.drawSprite(kListDayPictureSite, 43, 0, 0, kMask, 1, withAlpha(in, 0x808080u));
    kit.drawPictureCall(kListDayPictureSite, wrapAdd(kListTimeBlocks, wrapMul(4, cur)), 0);
    kit.drawSprite(kListDayPictureSite, 43, 0, 0, kMask, 1, withAlpha(wrapSub(80, in), 0x808080u));
    kit.drawPictureCall(kListDayPictureSite, wrapAdd(kListTimeBlocks, wrapMul(4, prev)), 0);
}

// Draws one time's label and picture, with the highlight moving from prev to cur. cur is tested
// first, so when both are the same value the slot counts as the current one.
void drawTimeOfDaySlot(kit::Kit& kit, std::int32_t a, std::int32_t value, std::int32_t slot, std::int32_t cur,
                       std::int32_t prev) {
    constexpr std::int32_t kListSlotX[5] = {0, 86, 212, 338, 424};
    const std::int32_t x = slot >= 0 && slot <= 4 ? kListSlotX[slot] : kListSlotX[0];
    kit.saveWord(kListSlotWordSite, 0, 243);
    std::uint32_t colour = 0x20808080u;
    if (value == cur) {
        const std::int32_t in = whole(kit.ease(kListDayEaseSite, a, 20, 96));
        kit.fadeWord(kListSlotWordSite, 243, wrapSub(96, in));
        // Alpha climbs from the resting 0x20 to 0x20 + 96 = 0x80.
        colour = withAlpha(in, 0) + 0x20808080u;
    } else if (value == prev) {
        kit.fadeWord(kListSlotWordSite, 243, whole(kit.ease(kListDayEaseSite, a, 20, 96)));
        // The negative ease relies on unsigned wrap-around: at -96 the alpha byte is 0xA0, and
        // 0xA0 + 0x80 drops its carry to leave the resting 0x20.
        colour = withAlpha(whole(kit.ease(kListDayEaseSite, a, 20, -96)), 0) + 0x80808080u;
    } else {
        kit.fadeWord(kListSlotWordSite, 243, 96);
    }
    // Floats travel as their bit patterns in integer words. Slot 2 gives 212 + 107 = 319, about
    // the middle of the 640-wide screen.
    std::array<std::int32_t, 6> words = {3,
                                         0xB300,
                                         floatBits(static_cast<float>(x) + 107.0f),
                                         floatBits(204.0f),
                                         floatBits(1.0f),
                                         static_cast<std::int32_t>(colourOf(kit, 243))};
    kit.commandFloats(0x501, 0, words);
    // This fade comes on top of the one above, so the two further passes are fainter than the
    // first. They reuse the same words with only word 4 and the colour replaced; exeWord's result
    // is stored as raw bits, not converted.
    kit.fadeWord(kListSlotWordSite, 243, 26);
    words[4] = static_cast<std::int32_t>(kit.exeWord(kListSlotScaleB));
    words[5] = static_cast<std::int32_t>(colourOf(kit, 243));
    kit.commandFloats(0x501, 0, words);
    words[4] = static_cast<std::int32_t>(kit.exeWord(kListSlotScaleC));
    kit.commandFloats(0x501, 0, words);
    // Word 243 has to be put back before returning, or the next slot would start from this one's
    // faded colour.
    kit.restoreWord(kListSlotWordSite, 0, 243);
    kit.drawSprite(kListSlotSpriteSite, wrapAdd(44, value), x + 28, 191, kMask, 1, colour);
}

} // namespace varnel::ui::menu::screens
