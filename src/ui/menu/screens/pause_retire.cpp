// The pause's pages after a retire: the transition that zooms the menu away,
// the retire page's question between a retry and quitting, the race mode's
// results that take their place in some modes, and the quit step that notes
// the retirement in the career and sends the menus back to the grand prix.

#include "ui/menu/screens/pause_menu.hpp"

#include "core/maths.hpp"
#include "ui/menu/screens/car_panels.hpp"
#include "ui/menu/screens/result_notes.hpp"
#include "ui/menu/screens/results_dispatch.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kRetMarkerSlotSite = 0x28CA00;
constexpr std::uint32_t kRetMarkerEaseSite = 0x28CA08;
constexpr std::uint32_t kRetMarkerSelectSite = 0x28CA20;
constexpr std::uint32_t kRetHeadingSite = 0x28CA28;
constexpr std::uint32_t kRetHeadingEaseSite = 0x28CA30;
constexpr std::uint32_t kRetBarsSite = 0x28CA38;
constexpr std::uint32_t kRetBarsEaseSite = 0x28CA40;
constexpr std::uint32_t kRetShrinkSite = 0x28CA48;
constexpr std::uint32_t kRetShrinkEaseSite = 0x28CA50;
constexpr std::uint32_t kRetPageSetUpSite = 0x28CA58;
constexpr std::uint32_t kRetTitleSite = 0x28CB00;
constexpr std::uint32_t kRetTitleEaseSite = 0x28CB08;
constexpr std::uint32_t kRetBoardSlotSite = 0x28CB10;
constexpr std::uint32_t kRetRetriesSite = 0x28CB18;
constexpr std::uint32_t kRetAnswerSite = 0x28CB20;
constexpr std::uint32_t kRetAnswerEaseSite = 0x28CB28;
constexpr std::uint32_t kRetFooterSite = 0x28CB30;
constexpr std::uint32_t kRetFooterEaseSite = 0x28CB38;
constexpr std::uint32_t kRetNoteSite = 0x28CB40;
constexpr std::uint32_t kRetNoteEaseSite = 0x28CB48;
constexpr std::uint32_t kRetPictureSite = 0x28CB50;
constexpr std::uint32_t kRetTwinkleSite = 0x28CB58;
constexpr std::uint32_t kRetTwinkleEaseSite = 0x28CB60;
constexpr std::uint32_t kRetTwinkleLayerSite = 0x28CB68;
constexpr std::uint32_t kRetTwinkleVeilSite = 0x28CB70;
constexpr std::uint32_t kRetInputSite = 0x28CC00;
constexpr std::uint32_t kRetRetireNoteSite = 0x28CC08;
constexpr std::uint32_t kRetAnimatorSite = 0x28CC10;
constexpr std::uint32_t kRetResultsFadeSite = 0x28CC18;
constexpr std::uint32_t kRetResultsLeaveSite = 0x28CC20;
constexpr std::uint32_t kRetQuitSite = 0x28CD00;
constexpr std::uint32_t kRetQuitVeilSite = 0x28CD08;

constexpr std::int32_t kRetVeilPicture = 0x1FFFBD0;
constexpr std::int32_t kRetNoticePicture = 0x1FFFB00;
constexpr std::uint32_t kRetHeading = 0x333E20;
constexpr std::uint32_t kRetQuitNote = 0x32BCB0;
constexpr std::uint32_t kRetTitleFormat = 0x333DB0;
constexpr std::uint32_t kRetTitleTexts = 0x305558;
// Class, type and round are 16-bit words side by side, read as signed through retireHalf.
constexpr std::uint32_t kRetClassWord = 0x1E2D14A;
constexpr std::uint32_t kRetTypeWord = 0x1E2D14C;
constexpr std::uint32_t kRetRoundWord = 0x1E2D14E;
constexpr std::uint32_t kRetRetried = 0x1E2D142;
constexpr std::uint16_t kRetUp = 0x1000;
constexpr std::uint16_t kRetDown = 0x4000;

constexpr std::array<float, 1> kRetOne = {1.0f};

// Pad 0 answers on these pages, whichever player paused. The empty pad is static because a
// reference to it is returned.
const flow::PadWords& retireFirstPad(const kit::Kit& kit) {
    static const flow::PadWords none{};
    return kit.pads != nullptr ? (*kit.pads)[0] : none;
}

// Sign-extended like retriesLeft, so 0xFFFF reads as -1.
std::int32_t retireHalf(kit::Kit& kit, std::uint32_t address) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(kit.readHalfAt(address)));
}

// The career record's byte 26, its difficulty.
std::int32_t careerDifficulty(const kit::Kit& kit) {
    // Without services or a career this is 0, which leaves 5 * difficulty + class equal to the
    // class alone.
    return kit.services != nullptr && kit.services->career != nullptr ? kit.services->career->difficulty : 0;
}

// The colour word faded by the step for the draws until it is restored.
void retireFade(kit::Kit& kit, std::uint32_t site, std::int32_t slot, std::int32_t w, std::int32_t step) {
    // Saved first, or there would be no unfaded word to go back to. The caller has to pair this
    // with restoreWord for the same slot and word, and two fades open at once on one word need
    // different slots.
    kit.saveWord(site, slot, w);
    kit.fadeWord(site, w, step);
}

// A quad of the veil picture in the colour.
void retireVeil(kit::Kit& kit, std::uint32_t site, std::int32_t y, std::int32_t h, std::uint32_t colour,
                std::int32_t blend) {
    // Spans the full width of 640. A negative h with y 448 builds the quad upwards from the foot
    // of the screen.
    kit.drawQuad(site, kRetVeilPicture, 0, y, 640, h, colour, kMask, blend);
}

// The text centred on x 320 in font 17, its width taken in font 5.
void retireCentred(kit::Kit& kit, std::uint32_t site, std::uint32_t text, std::int32_t y, std::uint32_t colour) {
    const std::int32_t w = kit.textWidth(site, 5, text);
    kit.drawText(site, 17, centredOn(320, w), y, text, colour);
}

// The pause's answer to a results screen's result: kind 3 goes up; an exit
// ends the pause with its code (unless it is 1, keep running).
bool takeModeResults(PauseContext& c, const MenuResult& results) {
    // The context is left as it was; the caller returns the results unchanged.
    if (results.kind == 3) return true;
    if (results.kind == 2) {
        c.result = static_cast<std::int32_t>(results.word(1));
        if (c.result != 1) {
            c.pool(pause_pool::page) = pause_page::opening;
            c.kit->recordGameCall(kRetResultsLeaveSite, 0x29A370, {});
        }
    } else {
        // Results of another kind are still going, so the pause keeps running.
        c.result = 1;
    }
    return false;
}

} // namespace

// ---- the retire transition -----------------------------------------------------------

void PauseContext::retireTransition() {
    // Starts at count 1 and hands over to the retire page at 160. Parts that come in later run on
    // a clock of their own, the count less their start.
    const std::int32_t count = poolInt(pause_pool::count);
    auto ease = [&](std::uint32_t site, std::int32_t t, std::int32_t duration, std::int32_t scale) {
        return whole(kit->ease(site, t, duration, scale));
    };

    // The marker beside the chosen entry, fading.
    retireFade(*kit, kRetMarkerSlotSite, 0, 235, ease(kRetMarkerEaseSite, count, 30, 127));
    setPool(pause_pool::second, wrapAdd(poolInt(pause_pool::second), 1));
    // x is set outright, since the choice may come before drawMarker's slow walk to 244 is done. y
    // still glides, as the cursor keeps the chosen entry until count 160.
    pool(pause_pool::markerX) = 244;
    glideMarker();
    drawMarkerAt(244, poolInt(pause_pool::markerY), count, 0x333478);
    kit->recordGameCall(kRetMarkerSelectSite, 0x2583A0, std::array<std::int32_t, 1>{4});
    kit->restoreWord(kRetMarkerSlotSite, 0, 235);

    // The heading and its rule.
    retireFade(*kit, kRetHeadingSite, 0, 235, 127 - ease(kRetHeadingEaseSite, count - 60, 40, 127));
    retireCentred(*kit, kRetHeadingSite, kRetHeading, 168, kit->readWord(kRetHeadingSite, 235));
    kit->restoreWord(kRetHeadingSite, 0, 235);
    retireFade(*kit, kRetHeadingSite, 1, 227, 127 - ease(kRetHeadingEaseSite, count - 80, 60, 127));
    const std::uint32_t rule = kit->readWord(kRetHeadingSite, 227);
    // At full scale the end is 120 + 400 = 520, where drawRetireHeading has it fixed, so the rule
    // does not jump when the pages change.
    kit->drawLine(kRetHeadingSite, 120, 202, 120 + ease(kRetHeadingEaseSite, count - 60, 100, 400), 202, rule, rule,
                  kMask);
    kit->restoreWord(kRetHeadingSite, 1, 227);

    // The black bars closing in, and the shade over the screen.
    const std::uint32_t black = withAlpha(ease(kRetBarsEaseSite, count, 60, 128), 0);
    // The lower bar has a negative height from y 448, so the bars close in from both edges.
    // drawTwinkle draws the same two at the full 164 on the next page.
    retireVeil(*kit, kRetBarsSite, 0, ease(kRetBarsEaseSite, count, 120, 164), black, 0);
    retireVeil(*kit, kRetBarsSite, 448, ease(kRetBarsEaseSite, count, 120, -164), black, 0);
    retireVeil(*kit, kRetBarsSite, 0, 448,
               withAlpha(ease(kRetBarsEaseSite, count, 180, 128),
                         static_cast<std::uint32_t>(ease(kRetBarsEaseSite, count, 180, 32)) << 16),
               1);

    // The menu shrinking away.
    if (count < 160) {
        // This clock runs from count 35 to 160, the tick from which the menu is no longer drawn.
        // At full scale 80 / 100 comes off, so the size ends near 0.2 and the 116 below becomes
        // 23.
        const float shrink = 1.0f - kit->ease(kRetShrinkEaseSite, count - 35, 125, 80) / 100.0f;
        kit->recordGameCall(kRetShrinkSite, 0x25FFF0, std::array<std::int32_t, 3>{-360, whole(shrink * 116.0f), 4});
        kit->readWord(kRetShrinkSite, 235);
        kit->recordGameCall(kRetShrinkSite, 0x2581B8,
                            std::array<std::int32_t, 5>{0, 1, 2, 1, ease(kRetShrinkEaseSite, count, 20, 63) + 192});
        // The multiplication copies the byte into all four places: 64 gives 0x40404040. At 128 the
        // product passes the signed range, hence wrapMul.
        const std::int32_t grey = wrapMul(ease(kRetShrinkEaseSite, count, 20, 64) + 64, 0x01010101);
        const std::array<float, 1> scale = {shrink};
        kit->recordGameCall(kRetShrinkSite, 0x25B028, std::array<std::int32_t, 2>{0, grey}, scale);
    }
    // At full scale this is alpha 64 + 64 = 128 over 32 << 16, the same 0x80200000 that
    // drawTwinkle uses on the next page.
    retireVeil(*kit, kRetBarsSite, 0, 448,
               withAlpha(ease(kRetBarsEaseSite, count, 60, 64) + 64,
                         static_cast<std::uint32_t>(ease(kRetBarsEaseSite, count, 60, 32)) << 16),
               1);

    if (count == 160) {
        // From here the cursor is the answer, 0 for a retry and 1 for quitting, so it is cleared
        // only after glideMarker has used it. A second of 30 means the strips of drawAnswerMarker
        // have settled, which retirePageInput waits for.
        pool(pause_pool::cursor) = 0;
        pool(pause_pool::second) = 30;
        pool(pause_pool::count) = 0;
        kit->recordGameCall(kRetPageSetUpSite, 0x2C2B58, {});
        // drawRetireTitle passes this animator to the lap board. pauseGame stores it in the pool
        // at the end of the call, so it lasts into the next tick.
        kit->animatorSetup(kRetPageSetUpSite, 5, animator, 0, 0, 900, 1);
        kit->animatorRestart(kRetPageSetUpSite, 5, animator);
        // Page 2 becomes 3, the retire page, which starts at count 1 after the step below.
        pool(pause_pool::page) += 1;
    }
    pool(pause_pool::count) += 1;
    if (poolInt(pause_pool::count) > 180 && result == 1) result = 9;
}

// ---- the retire page ---------------------------------------------------------------------

void PauseContext::retirePageStep() {
    // Read once for the drawing. retirePageInput comes last because it may change the count, the
    // cursor and the page. The parts leave between counts 1000 and 1060, the stretch from the
    // decision to its effect.
    const std::int32_t a = poolInt(pause_pool::count);
    const std::int32_t r = retriesLeft();
    drawRetireHeading(a);
    drawRetireTitle(a);
    if (mode == 0 && r >= 0) {
        // With 40 taken off the count, 960 and 1020 stand for counts 1000 and 1060.
        const std::int32_t step = 127 - whole(kit->envelope(kRetRetriesSite, a - 40, 60, 960, 1020, 127));
        retireFade(*kit, kRetRetriesSite, 0, 232, step);
        // The counter was lowered when the retire was chosen, so 1 is added back: 0 shows 1 and 2
        // shows 3. A value of 0 has a format of its own.
        const kit::FormatArgument n{0, static_cast<std::uint32_t>(r == 0 ? 1 : r + 1), 0};
        const std::uint32_t text =
            kit->trace().appendFormat(r == 0 ? 0x32BF58 : 0x32BF80, std::span<const kit::FormatArgument>(&n, 1));
        const std::int32_t w = kit->textWidth(kRetRetriesSite, 18, text);
        kit->drawText(kRetRetriesSite, 18, centredOn(320, w), 266, text, kit->readWord(kRetRetriesSite, 232));
        kit->restoreWord(kRetRetriesSite, 0, 232);
    }
    drawAnswerMarker(a);
    drawRetireFooter(a);
    if (mode == 0 && pool(pause_pool::cursor) == 1) drawQuitNote(a);
    kit->drawPictureCall(kRetPictureSite, 0x1E30AF4, 0);
    drawTwinkle(a);
    retirePageInput(r);
}

void PauseContext::drawRetireHeading(std::int32_t a) {
    // The transition has already brought the heading in, so there is just the way out, timed from
    // count 1000.
    const std::int32_t step = whole(kit->ease(kRetHeadingEaseSite, a - 1000, 60, 127));
    retireFade(*kit, kRetHeadingSite, 0, 235, step);
    retireCentred(*kit, kRetHeadingSite, kRetHeading, 168, kit->readWord(kRetHeadingSite, 235));
    kit->restoreWord(kRetHeadingSite, 0, 235);
    retireFade(*kit, kRetHeadingSite, 1, 227, step);
    const std::uint32_t rule = kit->readWord(kRetHeadingSite, 227);
    kit->drawLine(kRetHeadingSite, 120, 202, 520, 202, rule, rule, kMask);
    kit->restoreWord(kRetHeadingSite, 1, 227);
}

void PauseContext::drawRetireTitle(std::int32_t a) {
    // Kept in slot 1: the lap board below saves colour word 235 in slot 0
    // for each of its rows, which would leave the faded word behind.
    retireFade(*kit, kRetTitleSite, 1, 235, 127 - whole(kit->envelope(kRetTitleEaseSite, a, 60, 1000, 1060, 127)));
    const std::uint32_t colour = kit->readWord(kRetTitleSite, 235);
    const auto picture = static_cast<std::int32_t>(kit->modeTitleIndex() + 1);
    // The plate's words as every other plate call gives them: box, x, y,
    // two zero offsets, the colour.
    kit->recordGameCall(kRetTitleSite, 0x252CC0, std::array<std::int32_t, 6>{271, 120, 174, 0, 0, asInt(colour)})
        ->args[16] = picture;
    kit->drawPictureCall(kRetTitleSite, 0x1E307A4, picture);
    const std::int32_t cls = retireHalf(*kit, kRetClassWord);
    // The index of the title text: mode 0 takes the class as it is, mode 1 counts from 6, mode 2
    // from 11 by type, and modes 3 to 6 have one text each. Class 2 in mode 1 gives 8, the word at
    // 0x305578.
    std::int32_t t = cls;
    switch (mode) {
        case 1:
            t = cls + 6;
            break;
        case 2:
            t = retireHalf(*kit, kRetTypeWord) + 11;
            break;
        case 3:
            t = 14;
            break;
        case 4:
            t = 15;
            break;
        case 5:
            t = 16;
            break;
        case 6:
            t = 17;
            break;
        default:
            break;
    }
    // Keeps the low 30 bits of the table's word as the text address.
    const std::uint32_t word = kit->exeWord(kRetTitleTexts + 4u * static_cast<std::uint32_t>(t)) & 0x3FFFFFFFu;
    const std::uint32_t title = formatWithText(*kit, kRetTitleFormat, word);
    const std::int32_t w = kit->textWidth(kRetTitleSite, 17, title);
    kit->drawText(kRetTitleSite, 17, centredOn(320, w), 204, title, colour);
    // A second fade of word 235 for the board alone, opened while slot 1 still holds the first;
    // the title's colour was read before it. They have to be restored in reverse order, or the
    // word would be left faded.
    retireFade(*kit, kRetBoardSlotSite, 8, 235, whole(kit->ease(kRetTitleEaseSite, a - 990, 60, 127)));
    drawLapBoard(*kit, animator);
    kit->restoreWord(kRetBoardSlotSite, 8, 235);
    kit->restoreWord(kRetTitleSite, 1, 235);
}

void PauseContext::drawAnswerMarker(std::int32_t a) {
    if (a < 121) return;
    // A change of answer sets second to 0 and this brings it back to 30, so the strips take 30
    // ticks to swap.
    if (poolInt(pause_pool::second) < 30) setPool(pause_pool::second, poolInt(pause_pool::second) + 1);
    const std::int32_t s = poolInt(pause_pool::second);
    const std::int32_t answer = cursor();
    // The black strip lies over the answer not chosen. With answer 0 it comes in at y 415, the
    // second line, while the old one at 395 goes out on the mirrored clock 30 - s.
    const std::int32_t in = whole(kit->ease(kRetAnswerEaseSite, s, 30, 64));
    const std::int32_t out = whole(kit->ease(kRetAnswerEaseSite, 30 - s, 30, 64));
    kit->drawQuad(kRetAnswerSite, kRetVeilPicture, 440, 415 - 20 * answer, 120, 16, withAlpha(in, 0), kMask, 1);
    kit->drawQuad(kRetAnswerSite, kRetVeilPicture, 440, 395 + 20 * answer, 120, 16, withAlpha(out, 0), kMask, 1);
}

void PauseContext::drawRetireFooter(std::int32_t a) {
    const std::int32_t step = 127 - whole(kit->envelope(kRetFooterEaseSite, a - 40, 60, 960, 1020, 127));
    retireFade(*kit, kRetFooterSite, 0, 235, step);
    retireFade(*kit, kRetFooterSite, 1, 227, step);
    const std::int32_t x = 400 + whole(kit->ease(kRetFooterEaseSite, a - 40, 60, 60));
    const std::uint32_t colour = kit->readWord(kRetFooterSite, 235);
    kit->drawText(kRetFooterSite, 18, x, 395, 0x333E28, colour);
    kit->drawText(kRetFooterSite, 18, x, 415, mode == 0 ? 0x333E30 : 0x333E38, colour);
    const std::uint32_t rule = kit->readWord(kRetFooterSite, 227);
    // Grows leftwards from the right edge of the screen; at full scale it ends at x 440, the left
    // edge of the answer strips.
    kit->drawLine(kRetFooterSite, 640, 411, 640 - whole(kit->ease(kRetFooterEaseSite, a - 40, 60, 200)), 411, rule,
                  rule, kMask);
    kit->restoreWord(kRetFooterSite, 1, 227);
    kit->restoreWord(kRetFooterSite, 0, 235);
}

void PauseContext::drawQuitNote(std::int32_t a) {
    retireFade(*kit, kRetNoteSite, 0, 235, 127 - whole(kit->ease(kRetNoteEaseSite, a - 1000, 60, 127)));
    // The marker's pool words hold the note's place on this page. drawMarker works them out afresh
    // during the opening circle, so nothing has to be put back.
    setPool(pause_pool::markerX, centredOn(320, kit->textWidth(kRetNoteSite, 5, kRetQuitNote)));
    // Full scale takes off the 30, so with the 178 below the note rises from y 208 to 178 on the
    // way out.
    setPool(pause_pool::markerY, 30 - whole(kit->ease(kRetNoteEaseSite, a - 1000, 60, 30)));
    kit->drawText(kRetNoteSite, 17, poolInt(pause_pool::markerX), poolInt(pause_pool::markerY) + 178, kRetQuitNote,
                  kit->readWord(kRetNoteSite, 235));
    kit->restoreWord(kRetNoteSite, 0, 235);
}

void PauseContext::drawTwinkle(std::int32_t a) {
    retireFade(*kit, kRetTwinkleSite, 1, 227,
               127 - whole(kit->envelope(kRetTwinkleEaseSite, a - 40, 60, 960, 1020, 127)));
    if (a >= 81) {
        // Three layers of six values, three corners as x, y pairs; layer n starts at 6 * n.
        // Sixteen come from the executable, and the last corner of layer 2 is filled in here.
        std::array<std::int32_t, 18> values{};
        for (std::uint32_t i = 0; i < 16; ++i) values[i] = static_cast<std::int32_t>(kit->exeWord(0x32BF10 + 4 * i));
        values[16] = 12;
        values[17] = 0;
        const std::int32_t e = whole(kit->envelope(kRetTwinkleEaseSite, a % 60, 30, 30, 59, 11));
        // e counts in tenths and is applied once for layer 1 and twice for layer 2: with e 5, a y
        // of 40 becomes 20 and then 10. The order matters, as values[13] and values[15] build on
        // the results of these two lines.
        values[7] = wrapMul(e, values[1]) / 10;
        values[9] = wrapMul(e, values[3]) / 10;
        values[13] = wrapMul(e, values[7]) / 10;
        values[15] = wrapMul(e, values[9]) / 10;
        drawTwinkleLayer(a, 2, values);
        drawTwinkleLayer(a, 1, values);
        // Layer 0 is scaled after the others, since layer 1 is worked out from its unscaled y
        // values.
        values[1] = wrapMul(e, values[1]) / 10;
        values[3] = wrapMul(e, values[3]) / 10;
        drawTwinkleLayer(a, 0, values);
    }
    // Drawn from the first tick, before the twinkle starts at 81, so the bars stay in place when
    // the transition hands over.
    retireVeil(*kit, kRetTwinkleVeilSite, 0, 164, 0x80000000u, 0);
    retireVeil(*kit, kRetTwinkleVeilSite, 448, -164, 0x80000000u, 0);
    retireVeil(*kit, kRetTwinkleVeilSite, 0, 448, 0x80200000u, 1);
    kit->restoreWord(kRetTwinkleSite, 1, 227);
}

void PauseContext::drawTwinkleLayer(std::int32_t a, std::int32_t n, const std::array<std::int32_t, 18>& values) {
    // 0 or 20 to the right, swapping every 60 ticks, with layer 0 opposite to the other two: at a
    // 70 layer 0 has 20 and layers 1 and 2 have 0.
    const std::int32_t c = 20 * ((((n > 0) ? 1 : 0) + (a % 120) / 60) % 2);
    const auto p = [&](std::size_t i) { return values[6 * static_cast<std::size_t>(n) + i]; };
    // The answers stand 20 apart, so the twinkle follows the cursor.
    const std::int32_t d = 20 * cursor();
    kit->recordGameCallWords(kRetTwinkleLayerSite, 0x8003,
                             {wrapMul(p(0) + c + 2302, 16), wrapMul(p(1) + d, 8) + 34192, wrapMul(p(2) + c + 2302, 16),
                              wrapMul(p(3) + d, 8) + 34192});
    std::uint32_t colour = kit->readWord(kRetTwinkleLayerSite, 227);
    // Layer 2 keeps just the top byte of the colour, so it is black, and it is drawn first,
    // beneath the other two.
    if (n == 2) colour &= 0xFF000000u;
    const std::array<std::int32_t, 7> corners = {p(0) + c + 574, p(1) + d + 402, p(2) + c + 574, p(3) + d + 402,
                                                 p(4) + c + 574, p(5) + d + 402, asInt(colour)};
    kit->commandFloats(0x803, asInt(kRetTwinkleLayerSite), corners);
}

void PauseContext::retirePageInput(std::int32_t retries) {
    const flow::PadWords& p = retireFirstPad(*kit);
    // The count at the start of the tick. The tests further down read the pool again where they
    // need to see a change made here.
    const std::int32_t b = poolInt(pause_pool::count);
    if (b == 1060) {
        if (mode == 0) {
            // Difficulty 1 and class 3 give entry 8. In mode 0 this is noted for a retry as well
            // as for quitting.
            const std::int32_t entry = wrapAdd(wrapMul(5, careerDifficulty(*kit)), retireHalf(*kit, kRetClassWord));
            noteRaceResultForMode(*kit, kRetRetireNoteSite, mode, 0, entry, 14, retireHalf(*kit, kRetRoundWord));
        }
        if (cursor() == 0) {
            // Result 2 ends the pause, with the page back at opening for the next one. The
            // animator is cleared in the context, and pauseGame stores it that way.
            kit->writeHalfAt(kRetRetried, 1);
            result = kPauseRetry;
            pool(pause_pool::page) = pause_page::opening;
            kit->animatorClear(kRetAnimatorSite, animator);
        } else if (mode == 0) {
            pool(pause_pool::count) = 0;
            pool(pause_pool::page) = pause_page::quit;
            pool(pause_pool::cursor) = 0;
            kit->animatorClear(kRetAnimatorSite, animator);
        } else {
            // The step at the end makes this 1060 again, so the tick repeats. Except in mode 3,
            // delayedResultsStep runs the results on each of these ticks until they end the pause.
            pool(pause_pool::count) = 1059;
        }
    }
    // A decision needs a count from 161 to 999 and settled strips. Jumping to 1000 starts the way
    // out: mode 0 counts on to 1060, while the other modes jump there once their fade is done.
    if (b > 160 && b < 1000 && poolInt(pause_pool::second) == 30 && p.decide != 0) {
        sound(kRetInputSite, 2);
        pool(pause_pool::count) = 1000;
    }
    // Reads the pool again, so a direction pressed in the tick of the decision no longer changes
    // the answer. The cursor does not wrap: up works from 1 and down from 0, and either starts the
    // strips over.
    if (poolInt(pause_pool::count) < 1000 && retries >= 0) {
        if ((p.pressed & kRetUp) != 0 && cursor() == 1) {
            sound(kRetInputSite, 0);
            pool(pause_pool::second) = 0;
            pool(pause_pool::cursor) = 0;
        } else if ((p.pressed & kRetDown) != 0 && cursor() == 0) {
            sound(kRetInputSite, 0);
            pool(pause_pool::second) = 0;
            pool(pause_pool::cursor) = 1;
        }
    }
    // A decide during the opening or while the strips move skips ahead. 281 lies past the loop at
    // 280, so the count then runs on to 1060 by itself unless another decide shortens the wait.
    if ((poolInt(pause_pool::second) < 30 || poolInt(pause_pool::count) < 280) && p.decide != 0) {
        pool(pause_pool::count) = 281;
        pool(pause_pool::second) = 30;
    }
    // No retries left: the counter was -1 (none) or 0 before the retire
    // lowered it, so any negative value fixes the answer to quit.
    if (retries < 0) pool(pause_pool::cursor) = 1;
    // Without a decision the count loops from 280 to 160. The 120 between them is a whole period
    // of the twinkle's a % 120 and a % 60, so it goes on without a jump.
    setPool(pause_pool::count, poolInt(pause_pool::count) == 280 ? 160 : wrapAdd(poolInt(pause_pool::count), 1));
}

// ---- the mode results and the quit step ----------------------------------------------------

MenuResult modeResultsStep(PauseContext& c) {
    const MenuResult results =
        resultsForMode(*c.kit, static_cast<std::size_t>(c.row), static_cast<std::uint32_t>(c.mode));
    if (takeModeResults(c, results)) return results;
    // Four a tick from 1: after 45 ticks the count is 181 and the answer becomes 9, the retire
    // page's 3 + 6, though the page word still says 2.
    c.setPool(pause_pool::count, wrapAdd(c.poolInt(pause_pool::count), 4));
    if (c.poolInt(pause_pool::count) > 180 && c.result == 1) c.result = 9;
    return {};
}

MenuResult delayedResultsStep(PauseContext& c) {
    const std::int32_t count = c.poolInt(pause_pool::count);
    // Nothing happens until a decision has taken the count past 1000.
    if (count <= 1000) return {};
    // At 1060 the fade is already done, so its step is not called again and the results run at
    // once.
    if (count != 1060 && !c.kit->fadeOutStep(kRetResultsFadeSite)) return {};
    if (c.mode != 3) {
        const MenuResult results =
            resultsForMode(*c.kit, static_cast<std::size_t>(c.row), static_cast<std::uint32_t>(c.mode));
        if (takeModeResults(c, results)) return results;
    }
    // Lets retirePageInput act on the answer in this same tick. After a kind 3 answer the count is
    // left alone.
    c.pool(pause_pool::count) = 1060;
    return {};
}

void quitStep(PauseContext& c) {
    kit::Kit& kit = *c.kit;
    MenuWork& work = *kit.work;
    // A decide cuts the notice short but leaves its last 60 ticks, from 400 to the exit at 460.
    // Read before the count below, so the jump takes effect in this tick.
    if (c.poolInt(pause_pool::count) < 400 && retireFirstPad(kit).decide != 0) c.pool(pause_pool::count) = 400;
    const std::int32_t count = c.poolInt(pause_pool::count);
    if (count >= 460) {
        const std::int32_t cls = retireHalf(kit, kRetClassWord);
        // Class 0 is group 0, class 5 is group 2 and the classes between them are group 1.
        const std::int32_t group = cls == 0 ? 0 : cls == 5 ? 2 : 1;
        const std::int32_t entry = wrapAdd(cls, wrapMul(5, careerDifficulty(kit)));
        // The record gets 10 when the counter is negative, so that no retry was left, and 9 when
        // the player quit with one to spare.
        storeRecordEntry(kit, kRetQuitSite, c.retriesLeft() < 0 ? 10 : 9, group, entry, 0);
        c.pool(pause_pool::page) = pause_page::opening;
        work.word(10) = 0;
        if (c.mode == 0) {
            kit.writeHalfAt(kRetRoundWord, 0);
            kit.setScreen(kRetQuitSite, 27, 5, 1);
            work.word(1) = 17;
            work.word(28) = 1;
            work.word(20) = 0;
        }
        work.word(3) = 0;
        // pauseGame sends this on as a kind 2 exit and records the leave call for it.
        c.result = kPauseQuit;
    }
    drawQuitNotice(kit, kRetQuitSite, count, wordOf(kit, 109), kRetNoticePicture);
    retireVeil(kit, kRetQuitVeilSite, 0, 164, 0x80000000u, 0);
    retireVeil(kit, kRetQuitVeilSite, 448, -164, 0x80000000u, 0);
    retireVeil(kit, kRetQuitVeilSite, 0, 488, 0x80200000u, 1);
    // Stepped from the local count, also in the exit tick, which still draws the notice; the
    // opening page clears the word at the next pause.
    c.setPool(pause_pool::count, wrapAdd(count, 1));
}

} // namespace varnel::ui::menu::screens
