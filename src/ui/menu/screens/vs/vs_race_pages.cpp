/*
 * Runs the VS course page and race options page one frame at a time: the sub-state byte picks the
 * input step, the page is then drawn, and a return of 1 skips the draw and leaves the wanted state
 * in byte 9. Values being edited live in pool words and go to bytes 40 to 47 when decided, four
 * bytes per race kind: course code, variant, laps or level, option. Sub-state 0 sets up the
 * working words, so it has to run before the other steps. The page counter paces the fades of both
 * pages, and zeroing it makes a page's content fade in again.
 */
#include "ui/menu/screens/vs/vs_race_pages.hpp"

#include "ui/menu/screens/screen_helpers.hpp"

#include <array>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kVsCourseMoveSite = 0x2C8400;
constexpr std::uint32_t kVsCourseDecideSite = 0x2C8410;
constexpr std::uint32_t kVsCourseCancelSite = 0x2C8420;
constexpr std::uint32_t kVsCourseEaseSite = 0x2C8430;
constexpr std::uint32_t kVsCourseWordSite = 0x2C8440;
constexpr std::uint32_t kVsCourseDrawSite = 0x2C8450;
constexpr std::uint32_t kVsOptionsMoveSite = 0x2C8460;
constexpr std::uint32_t kVsOptionsDecideSite = 0x2C8470;
constexpr std::uint32_t kVsOptionsCancelSite = 0x2C8480;
constexpr std::uint32_t kVsOptionsDrawSite = 0x2C8490;
constexpr std::uint32_t kVsOptionsWidthSite = 0x2C84A0;

// Pool word numbers, apart from kVsSlideAt, which is the byte position of word 221 because the
// slide is kept as a signed 16-bit value. They fill the whole gap between setUpWord (215) and
// cardWord (225).
constexpr std::size_t kVsLaps = 216;
constexpr std::size_t kVsOption = 217;
constexpr std::size_t kVsLevel = 218;
constexpr std::size_t kVsRow = 219;
constexpr std::size_t kVsRowFrames = 220;
constexpr std::size_t kVsSlideAt = 4 * 221;
constexpr std::size_t kVsVariantTimer = 222;
constexpr std::size_t kVsCourseCode = 223;
constexpr std::size_t kVsCourseVariant = 224;

// The fade amount is 127 less the eased value, so it runs opposite to the ease over its 18 frames.
// Callers take off their own start frame first, as in n - 18 for a part that begins after page
// frame 18.
std::int32_t vsRaceFade(kit::Kit& kit, std::uint32_t site, std::int32_t t) {
    return wrapSub(127, whole(kit.ease(site, t, 18, 127)));
}

// The table holds three bytes per course and is indexed by the course 0 to 6, not by the code 0 to
// 13, so callers reduce the code modulo 7 first. Course 2 with variant 1 reads byte 3 * 2 + 1 = 7.
bool variantAvailable(kit::Kit& kit, std::uint32_t course, std::uint32_t variant) {
    return kit.exeByte(0x3142D0 + 3 * course + variant) == 1;
}

// The variant moved by d until it is available, wrapping over 0..2; three
// tries at most, so a course with none keeps the last.
std::uint32_t availableVariant(kit::Kit& kit, std::uint32_t course, std::uint32_t variant, std::int32_t d,
                               bool tryFirst) {
    std::uint32_t v = variant;
    // Without tryFirst the current variant is passed over, so a cursor move goes on to another
    // one; with it, a variant that is available stays as it is.
    if (tryFirst && variantAvailable(kit, course, v)) return v;
    for (int i = 0; i < 3; ++i) {
        // The + 3 keeps the dividend from going negative: variant 0 with d = -1 gives (0 - 1 + 3)
        // % 3 = 2. The third try is back at the starting variant, so a course with a single
        // available variant keeps it.
        v = static_cast<std::uint32_t>((static_cast<std::int32_t>(v) + d + 3) % 3);
        if (variantAvailable(kit, course, v)) return v;
    }
    return v;
}

// Meant for a code moved by one step: -1 becomes 13 and 14 becomes 0.
std::uint32_t wrapCode(std::int32_t code) { return static_cast<std::uint32_t>(code < 0 ? 13 : code > 13 ? 0 : code); }

// Moves the course code by d, which is -1 or 1, past the codes the race kind does not offer. Codes
// 0 to 6 and 7 to 13 are two sets over the same seven courses, so the tests use code % 7.
void vsCourseStep(kit::Kit& kit, VsBytes pool, std::int32_t d) {
    const std::uint32_t kind = pool.byte(vs_at::raceKind);
    std::uint32_t code = wrapCode(static_cast<std::int32_t>(pool.word(kVsCourseCode)) + d);
    if (kind == 1) {
        // Fourteen tries go once round both sets, which ends the loop even if the table marks no
        // course with 1.
        for (int i = 0; i < 14 && kit.exeByte(0x3142E8 + code % 7) != 1; ++i)
            code = wrapCode(static_cast<std::int32_t>(code) + d);
    } else if (code % 7 == 3 || code % 7 == 5) {
        // One more step is enough and needs no wrap, since 3 and 5 are not neighbours and codes 3,
        // 5, 10 and 12 all lie inside the range. Right from 4 gives 5 and then 6; left from 11
        // gives 10 and then 9.
        code = static_cast<std::uint32_t>(static_cast<std::int32_t>(code) + d);
    }
    pool.word(kVsCourseCode) = code;
    pool.setByte(d < 0 ? vs_at::arrowLeft : vs_at::arrowRight, 1);
    pool.setByte(d < 0 ? vs_at::arrowRight : vs_at::arrowLeft, 0);
    // A variant chosen for the previous course may not exist on this one, so it restarts at 0. The
    // zeroed page counter hides the new course until it passes 18 again.
    pool.word(kVsCourseVariant) = 0;
    pool.setI16(vs_at::pageCounter, 0);
}

// The variant step, run after the course has slid into place. It handles at most one of move,
// decide and cancel in a frame, in that order.
void vsVariantStep(kit::Kit& kit, VsBytes pool) {
    const std::int32_t u = pool.i16(vs_at::secondCounter) + 1;
    pool.setI16(vs_at::secondCounter, u > 18 ? 18 : u);
    std::uint32_t& timer = pool.word(kVsVariantTimer);
    // Prompt 23 stays while the timer is below 120, then the prompt follows the variant as 24, 25
    // or 26. A move does not restart the timer; decide and cancel do.
    pool.setByte(vs_at::prompt, timer < 120 ? 23 : 24 + pool.word(kVsCourseVariant));
    ++timer;
    const std::uint32_t course = pool.word(kVsCourseCode) % 7;
    const std::size_t k = 4 * pool.byte(vs_at::raceKind);
    // Course 6 takes no move, so it keeps the variant settled when the slide ended.
    if (course != 6) {
        // The cursor starts in the middle of its three positions, so after a move 0 means left and
        // 2 means right.
        kit.work->word(11) = 1;
        if (kit.moveCursor(kVsCourseMoveSite, 3, 1, 0, 0)) {
            const bool left = kit.work->word(11) == 0;
            pool.word(kVsCourseVariant) =
                availableVariant(kit, course, pool.word(kVsCourseVariant), left ? -1 : 1, false);
            pool.setByte(left ? vs_at::arrowLeft : vs_at::arrowRight, 1);
            pool.setByte(left ? vs_at::arrowRight : vs_at::arrowLeft, 0);
            // The name is drawn only for a counter above 0, so this hides it for the current frame
            // and restarts its fade.
            pool.setI16(vs_at::secondCounter, 0);
            return;
        }
    }
    if (kit.decidePressed(kVsCourseDecideSite, 0) != 0) {
        pool.setByte(vs_at::prompt, 113);
        pool.setByte(41 + k, pool.word(kVsCourseVariant));
        pool.setByte(vs_at::subState, 5);
        timer = 0;
    } else if (kit.cancelPressed(kVsCourseCancelSite, 0) != 0) {
        pool.setByte(vs_at::prompt, 113);
        // Goes to sub-state 1 and not straight to 2, because that step also puts the slide and the
        // page counter back to 0.
        pool.setByte(vs_at::subState, 1);
        timer = 0;
    }
}

// Advances the page counter as well as drawing, so it has to run once per frame and after the
// input step, whose counter resets it must see.
void drawVsCourse(kit::Kit& kit, VsBytes pool) {
    drawVsPageFrame(kit, pool, 0x3346D8, 251, 0x3346E0, 248);
    const std::int32_t n = pool.i16(vs_at::pageCounter);
    const std::uint32_t code = pool.word(kVsCourseCode);
    const std::uint32_t course = code % 7;
    const std::int32_t slide = pool.i16(kVsSlideAt);
    if (n > 18) {
        // The fade changes colour words that other drawing shares, so each is saved in a numbered
        // slot and restored once its sprites are drawn. Without the restore, the arrows and the
        // sprite further down would start from a faded colour.
        kit.saveWord(kVsCourseWordSite, 0, 251);
        kit.saveWord(kVsCourseWordSite, 1, 248);
        kit.fadeWord(kVsCourseWordSite, 251, vsRaceFade(kit, kVsCourseEaseSite, n - 18));
        kit.fadeWord(kVsCourseWordSite, 248, vsRaceFade(kit, kVsCourseEaseSite, n - 18));
        kit.drawSprite(kVsCourseDrawSite, 211 + static_cast<std::int32_t>(course), 0, slide - 18, kMask, 1,
                       colourOf(kit, 251));
        // Codes 7 to 13 use the same sprite as 0 to 6 and add a text. The half-words are indexed
        // by the full code, so the first one read, for code 7, is at 0x3142F2 + 14 = 0x314300.
        if (code > 6) {
            const auto width = static_cast<std::int32_t>(kit.exeHalf(0x3142F2 + 2 * code));
            kit.drawText(kVsCourseDrawSite, 1, width / 2 + 210, slide + (course == 4 ? 211 : 214), 0x3346E8,
                         colourOf(kit, 248));
        }
        kit.restoreWord(kVsCourseWordSite, 1, 248);
        kit.restoreWord(kVsCourseWordSite, 0, 251);
    }
    const std::uint8_t k = pool.byte(vs_at::subState);
    if (k == 4) {
        const std::int32_t u = pool.i16(vs_at::secondCounter);
        if (u > 0) {
            kit.saveWord(kVsCourseWordSite, 3, 243);
            kit.fadeWord(kVsCourseWordSite, 243, vsRaceFade(kit, kVsCourseEaseSite, u));
            const std::uint32_t name = kit.exeWord(0x3142F0 + 4 * pool.word(kVsCourseVariant)) & 0x3FFFFFFFu;
            kit.drawLetters(kVsCourseDrawSite, name, 0xB300, 330.0f, 234.0f, kit.exeFloat(0x333A30), 1);
            kit.restoreWord(kVsCourseWordSite, 3, 243);
        }
        if (course != 6)
            drawVsArrows(kit, pool, 188, 444, 223);
        else
            pool.setByte(vs_at::background, 12);
    }
    if (k == 2) drawVsArrows(kit, pool, 35, 605, 195);
    kit.saveWord(kVsCourseWordSite, 2, 251);
    kit.fadeWord(kVsCourseWordSite, 251, vsRaceFade(kit, kVsCourseEaseSite, n));
    kit.drawSprite(kVsCourseDrawSite, 205, 0, -18, kMask, 1, colourOf(kit, 251));
    kit.restoreWord(kVsCourseWordSite, 2, 251);
    // 36 is 18 frames of waiting plus 18 of fading; holding the count there keeps the finished
    // picture still.
    pool.setI16(vs_at::pageCounter, n + 1 > 36 ? 36 : n + 1);
}

// An edit of the value over [lo, hi] with the horizontal cursor.
void vsEdit(kit::Kit& kit, VsBytes pool, std::uint32_t& value, std::uint32_t lo, std::uint32_t hi) {
    kit.work->word(11) = 1;
    if (!kit.moveCursor(kVsOptionsMoveSite, 3, 1, 0, 0)) return;
    if (kit.work->word(11) == 0) {
        pool.setByte(vs_at::arrowLeft, 1);
        pool.setByte(vs_at::arrowRight, 0);
        // Both ends wrap, and a value outside the range is brought back in: with 1 to 9, left from
        // 1 gives 9, and so does left from 12. Testing value <= lo first also stops the unsigned
        // value from passing below 0 when lo is 0.
        value = value <= lo || value > hi ? hi : value - 1;
    } else if (kit.work->word(11) == 2) {
        pool.setByte(vs_at::arrowRight, 1);
        pool.setByte(vs_at::arrowLeft, 0);
        value = value >= hi || value < lo ? lo : value + 1;
    }
}

// Gives the left edge that puts the text's middle at x 350, so a width of 80 gives 310.
std::uint32_t centredOn350(kit::Kit& kit, std::uint32_t text) {
    return static_cast<std::uint32_t>(350 - kit.textWidth(kVsOptionsWidthSite, 8, text) / 2);
}

void drawVsOptions(kit::Kit& kit, VsBytes pool) {
    const std::uint32_t kind = pool.byte(vs_at::raceKind);
    const std::size_t k = 4 * kind;
    // Both sets share the names, so code 9 is captioned as course 2.
    const std::uint32_t course = pool.byte(40 + k) % 7;
    // The caption is the course's name: the text leading its course row.
    drawVsPageFrame(kit, pool, 0x305268 + 36 * course, 248, 0x334730, 251);
    const std::int32_t n = pool.i16(vs_at::pageCounter);
    if (n < 36) {
        // The input step has already written a prompt and background for this frame; they are
        // replaced here until the rows appear at page frame 36.
        pool.setByte(vs_at::prompt, 113);
        pool.setByte(vs_at::background, 0);
    } else {
        const std::int32_t t = n - 36;
        const std::uint32_t row = pool.word(kVsRow);
        const auto frames = static_cast<std::int32_t>(pool.word(kVsRowFrames));
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::int32_t y = 95 + 34 * static_cast<std::int32_t>(i);
            // The rows take the first three words of the table, but for kind 1 the top row takes
            // the fourth, at 0x314320 + 12 = 0x31432C.
            const std::uint32_t name = kit.exeWord(i == 0 && kind == 1 ? 0x31432C : 0x314320 + 4 * i);
            const std::int32_t w = i == row ? 248 : 251;
            kit.saveWord(kVsOptionsDrawSite, static_cast<std::int32_t>(i), w);
            kit.fadeWord(kVsOptionsDrawSite, w, vsRaceFade(kit, kVsOptionsDrawSite, t));
            kit.drawText(kVsOptionsDrawSite, 8, 75, y, name, colourOf(kit, w));
            kit.restoreWord(kVsOptionsDrawSite, static_cast<std::int32_t>(i), w);
            if (i != row) continue;
            kit.saveWord(kVsOptionsDrawSite, 3, 251);
            kit.fadeWord(kVsOptionsDrawSite, 251, vsRaceFade(kit, kVsOptionsDrawSite, frames));
            // e grows to half the name's width while the two sprites stay joined: with e = 40 the
            // first gets 94 from x 62, and the second sits at 156, which is 62 + 94. The row's
            // frame count restarts on a cursor move, so the growth plays again for the new row.
            const std::int32_t e =
                whole(kit.ease(kVsOptionsDrawSite, frames, 18, kit.textWidth(kVsOptionsWidthSite, 8, name) / 2));
            kit.drawSpriteVariant(kVsOptionsDrawSite, 84, 62, y - 2, wrapAdd(wrapMul(2, e), 14), colourOf(kit, 251));
            kit.drawSprite(kVsOptionsDrawSite, 88, wrapAdd(wrapMul(2, e), 76), y - 2, kMask, 1, colourOf(kit, 251));
            kit.restoreWord(kVsOptionsDrawSite, 3, 251);
            kit.drawSprite(kVsOptionsDrawSite, 95, 40, y + 1, kMask, 1, colourOf(kit, 251));
        }
        kit.saveWord(kVsOptionsDrawSite, 3, 251);
        kit.fadeWord(kVsOptionsDrawSite, 251, vsRaceFade(kit, kVsOptionsDrawSite, t));
        const auto y1 = static_cast<std::int32_t>(kit.exeWord(0x334758));
        const auto y2 = static_cast<std::int32_t>(kit.exeWord(0x33475C));
        const std::uint32_t first =
            kind == 1 ? formatWithText(kit, 0x334760, kit.exeWord(0x314310 + 4 * pool.word(kVsLevel)))
                      : formatWithNumber(kit, 0x334768, static_cast<std::int32_t>(pool.word(kVsLaps)));
        const std::uint32_t second = formatWithText(kit, 0x334760, kit.exeWord(0x334708 + 4 * pool.word(kVsOption)));
        kit.drawText(kVsOptionsDrawSite, 8, asInt(centredOn350(kit, first)), y1, first, colourOf(kit, 251));
        kit.drawText(kVsOptionsDrawSite, 8, asInt(centredOn350(kit, second)), y2, second, colourOf(kit, 251));
        kit.restoreWord(kVsOptionsDrawSite, 3, 251);
        if (row == 0) {
            const std::int32_t spread = kind == 1 ? 90 : 30;
            drawVsArrows(kit, pool, 350 - spread, 350 + spread, wrapAdd(y1, 9));
        } else if (row == 1) {
            drawVsArrows(kit, pool, 300, 400, wrapAdd(y2, 9));
        }
    }
    // 54 is the 36 frames before the rows appear plus the 18 of their fade.
    pool.setI16(vs_at::pageCounter, n + 1 > 54 ? 54 : n + 1);
}

} // namespace

// The sub-states run in order: 0 loads the stored choice, 1 waits for the page frame, 2 picks the
// course, 3 slides it up, 4 picks the variant, and 5 and 6 leave for the options page or the top
// menu. The page never writes 0 to the sub-state itself, so it relies on finding 0 there on entry.
std::int32_t vsCoursePage(kit::Kit& kit, VsBytes pool) {
    const std::uint32_t kind = pool.byte(vs_at::raceKind);
    const std::size_t k = 4 * kind;
    if (pool.i16(vs_at::pageCounter) > 18) {
        // Each kind has its own run of 14 prompts: code 9 shows prompt 17 for kind 0 and 57 for
        // kind 1. The steps below overwrite it with 113 when the choice changes or ends.
        pool.setByte(vs_at::prompt, (kind == 1 ? 48 : 8) + pool.word(kVsCourseCode));
        pool.setByte(vs_at::background, 1);
    }
    switch (pool.byte(vs_at::subState)) {
        case 0:
            pool.word(kVsCourseCode) = pool.byte(40 + k);
            pool.word(kVsCourseVariant) = pool.byte(41 + k);
            pool.setByte(vs_at::subState, 1);
            pool.setByte(vs_at::prompt, 113);
            pool.setByte(vs_at::background, 0);
            pool.setI16(vs_at::pageCounter, 0);
            pool.setI16(vs_at::secondCounter, 0);
            pool.setI16(kVsSlideAt, 0);
            break;
        case 1:
            pool.setByte(vs_at::prompt, 113);
            pool.setByte(vs_at::background, 0);
            pool.setI16(vs_at::pageCounter, 0);
            if (pool.i16(vs_at::frameIntro) > 35) {
                pool.setI16(kVsSlideAt, 0);
                pool.setByte(vs_at::subState, 2);
            }
            break;
        case 2:
            kit.work->word(11) = 1;
            if (kit.moveCursor(kVsCourseMoveSite, 3, 1, 0, 0)) {
                if (kit.work->word(11) == 0 || kit.work->word(11) == 2) {
                    pool.setByte(vs_at::prompt, 113);
                    vsCourseStep(kit, pool, kit.work->word(11) == 0 ? -1 : 1);
                }
            } else if (kit.decidePressed(kVsCourseDecideSite, 0) != 0) {
                pool.setByte(vs_at::prompt, 113);
                pool.setByte(vs_at::background, 0);
                // Stored already here, before the variant is chosen, so cancelling the variant
                // step does not bring the earlier code back.
                pool.setByte(40 + k, pool.word(kVsCourseCode));
                pool.setByte(vs_at::subState, 3);
            } else if (kit.cancelPressed(kVsCourseCancelSite, 0) != 0) {
                pool.setByte(vs_at::prompt, 113);
                pool.setByte(vs_at::subState, 6);
            }
            break;
        case 3: {
            const std::int32_t slide = pool.i16(kVsSlideAt) - 1;
            pool.setI16(kVsSlideAt, slide);
            pool.setByte(vs_at::prompt, 113);
            // The slide goes one unit per frame from 0, so codes up to 6 take 11 frames and the
            // later ones, which carry the extra text, take 21.
            if (slide <= (pool.word(kVsCourseCode) > 6 ? -21 : -11)) {
                pool.setByte(vs_at::subState, 4);
                pool.word(kVsCourseVariant) =
                    availableVariant(kit, pool.word(kVsCourseCode) % 7, pool.word(kVsCourseVariant), 1, true);
            }
            break;
        }
        case 4:
            vsVariantStep(kit, pool);
            break;
        case 5:
            pool.setByte(vs_at::nextState, 3);
            pool.setByte(vs_at::prompt, 113);
            return 1;
        case 6:
            pool.setByte(vs_at::nextState, 1);
            pool.setByte(vs_at::prompt, 113);
            return 1;
        default:
            break;
    }
    drawVsCourse(kit, pool);
    return 0;
}

// Row 0 edits the level for kind 1 and the laps otherwise, row 1 the two-way option, and row 2
// confirms. Edits stay in the pool words until then, so cancelling from row 0 or 1 leaves the
// stored bytes as they were.
std::int32_t vsRaceOptionsPage(kit::Kit& kit, VsBytes pool) {
    const std::uint32_t kind = pool.byte(vs_at::raceKind);
    const std::size_t k = 4 * kind;
    // Counted ahead of the switch, so a step that zeroes it gives this frame's draw a count of 0.
    ++pool.word(kVsRowFrames);
    switch (pool.byte(vs_at::subState)) {
        case 0:
            pool.word(kVsLaps) = kind == 0 ? pool.byte(42) : pool.byte(44) % 7 == 6 ? 10 : 3;
            pool.word(kVsOption) = pool.byte(43 + k);
            pool.word(kVsLevel) = kind == 1 ? pool.byte(46) : 0;
            pool.setByte(vs_at::subState, 1);
            // The cursor word and the page's row have to start equal, because the row is copied
            // from that word only after a move.
            kit.work->word(12) = 0;
            pool.word(kVsRow) = 0;
            pool.word(kVsRowFrames) = 0;
            pool.setI16(vs_at::pageCounter, 0);
            break;
        case 1: {
            if (kit.moveCursor(kVsOptionsMoveSite, 3, 0, 0, 0)) {
                // An arrow lit by an edit on the old row would otherwise show as lit beside the
                // new one.
                pool.setByte(vs_at::arrowLeft, 0);
                pool.setByte(vs_at::arrowRight, 0);
                pool.word(kVsRowFrames) = 0;
                pool.word(kVsRow) = kit.work->word(12);
            } else {
                const std::uint32_t row = pool.word(kVsRow);
                if (row == 0) {
                    pool.setByte(vs_at::background, 17);
                    if (kind == 1) {
                        // Chosen before the edit, so the prompt follows a changed level one frame
                        // later.
                        pool.setByte(vs_at::prompt, 66 + pool.word(kVsLevel));
                        vsEdit(kit, pool, pool.word(kVsLevel), 0, 2);
                    } else {
                        pool.setByte(vs_at::prompt, 27);
                        vsEdit(kit, pool, pool.word(kVsLaps), 1, 9);
                    }
                } else if (row == 1) {
                    pool.setByte(vs_at::prompt, 29 - pool.word(kVsOption));
                    pool.setByte(vs_at::background, 17);
                    vsEdit(kit, pool, pool.word(kVsOption), 0, 1);
                } else {
                    pool.setByte(vs_at::prompt, 30);
                    pool.setByte(vs_at::background, 10);
                    if (kit.decidePressed(kVsOptionsDecideSite, 0) != 0) {
                        if (kind == 0) {
                            pool.setByte(42, pool.word(kVsLaps));
                            pool.setByte(43, pool.word(kVsOption));
                        } else {
                            pool.setByte(46, pool.word(kVsLevel));
                            pool.setByte(47, pool.word(kVsOption));
                        }
                        pool.setByte(vs_at::subState, 3);
                    }
                }
                // Read after the decide, so if both come in one frame cancel sets the sub-state,
                // though the values are already stored.
                if (kit.cancelPressed(kVsOptionsCancelSite, 0) != 0) pool.setByte(vs_at::subState, 4);
            }
            break;
        }
        case 3:
            pool.setByte(vs_at::nextState, 4);
            return 1;
        case 4:
            pool.setByte(vs_at::nextState, 2);
            return 1;
        default:
            break;
    }
    drawVsOptions(kit, pool);
    return 0;
}

} // namespace varnel::ui::menu::screens
