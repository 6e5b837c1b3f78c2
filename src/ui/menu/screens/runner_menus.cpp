/*
 * Steps and draws the two small menus that the race-mode runners put before a race, and reads the
 * executable's tables for them. The menus keep their state in the kit's work words: 10 is the
 * phase (0 fading in, 1 taking input, 2 leaving by decide, 3 leaving by cancel), 12 the selected
 * line, and 7 and 9 the frame counters that drive the animation. The runner menu's step resets
 * word 7 when the cursor moves and the list's drawing raises it, so the two are meant to run once
 * per frame, step first. The type menu is drawn here but stepped by its runner.
 */
#include "ui/menu/screens/runner_menus.hpp"

#include "ui/menu/screens/option_routines.hpp"
#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/select_backdrop.hpp"

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kRunnerFirstWindow = 0x3053C8;
constexpr std::uint32_t kRunnerSecondWindow = 0x305438;
constexpr std::uint32_t kRunnerVariantValue = 0x1E2D14C;
constexpr std::uint32_t kRunnerRunnerLines = 0x280920;
constexpr std::uint32_t kRunnerTypeLines = 0x280E38;
constexpr std::uint32_t kRunnerRunnerHeading = 0x32E1C8;
constexpr std::uint32_t kRunnerRunnerLineFormat = 0x334168;
constexpr std::uint32_t kRunnerTypeTitle = 0x32E200;
constexpr std::uint32_t kRunnerTypeHeading = 0x32E210;
constexpr std::uint32_t kRunnerTypeCaption1 = 0x32E220;
constexpr std::uint32_t kRunnerTypeCaption2 = 0x32E260;

// The runner menu's own sites.
constexpr std::uint32_t kRunnerStepStripSite = 0x27D400;
constexpr std::uint32_t kRunnerStepFadeInSite = 0x27D420;
constexpr std::uint32_t kRunnerStepCursorSite = 0x27D440;
constexpr std::uint32_t kRunnerStepDecideSite = 0x27D460;
constexpr std::uint32_t kRunnerStepCancelSite = 0x27D480;
constexpr std::uint32_t kRunnerStepFadeOutSite = 0x27D4A0;
constexpr std::uint32_t kRunnerListEaseSite = 0x27D500;
constexpr std::uint32_t kRunnerListHeadingSite = 0x27D520;
constexpr std::uint32_t kRunnerListLineSite = 0x27D540;
constexpr std::uint32_t kRunnerListCursorSite = 0x27D560;
constexpr std::uint32_t kRunnerListBarSite = 0x27D580;
constexpr std::uint32_t kRunnerListPictureSite = 0x27D5A0;
// The type menu's.
constexpr std::uint32_t kRunnerTypeEaseSite = 0x27D600;
constexpr std::uint32_t kRunnerTypeTextSite = 0x27D620;
constexpr std::uint32_t kRunnerTypeBarSite = 0x27D640;
constexpr std::uint32_t kRunnerTypeLineSite = 0x27D660;
constexpr std::uint32_t kRunnerTypeRuleSite = 0x27D680;

// The runner menu's picture offsets by line; lines past 2 take line 0's.
std::int32_t runnerPictureOffset(std::int32_t line) {
    // Left positions of the pictures 96, 97 and 98, which differ in x but share one height.
    constexpr std::int32_t kRunnerOffsets[3] = {50, 46, 29};
    return line >= 0 && line < 3 ? kRunnerOffsets[line] : kRunnerOffsets[0];
}

// Phase 2 is accepted without asking for the button again, so one press carries the menu through
// the whole fade. The button is read in phase 1 alone, which keeps presses during the fade-in from
// counting.
bool runnerDeciding(kit::Kit& kit, std::uint32_t phase) {
    return phase == 2 || (phase == 1 && kit.decidePressed(kRunnerStepDecideSite, 0) != 0);
}
bool runnerCancelling(kit::Kit& kit, std::uint32_t phase) {
    return phase == 3 || (phase == 1 && kit.cancelPressed(kRunnerStepCancelSite, 0) != 0);
}

} // namespace

std::uint32_t gameWord(kit::Kit& kit, std::uint32_t address) {
    // While word 123 is set, two windows of four words come from the work words instead of the
    // executable. Address 0x3053CC reads word 124 + 4 / 4 = 125, and 0x305440 reads word 128 + 8 /
    // 4 = 130. The upper bounds are exclusive, so the word just past a window comes from the
    // executable again.
    if (kit.work->word(123) != 0) {
        if (address >= kRunnerFirstWindow && address < kRunnerFirstWindow + 16)
            return kit.work->word(124 + (address - kRunnerFirstWindow) / 4);
        if (address >= kRunnerSecondWindow && address < kRunnerSecondWindow + 16)
            return kit.work->word(128 + (address - kRunnerSecondWindow) / 4);
    }
    return kit.exeWord(address);
}

std::int32_t exeHalfSigned(kit::Kit& kit, std::uint32_t address) {
    // The narrowing to 16 bits comes before the sign is taken, so 0xFFFF reads as -1 and 0x7FFF
    // stays 32767.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(kit.exeHalf(address)));
}

void runnerMenuStep(kit::Kit& kit, std::int32_t count) {
    MenuWork& work = *kit.work;
    kit.selectHintStrip(kRunnerStepStripSite, count != 0 ? 2 : 11);
    if (work.word(10) == 0) {
        const std::int32_t step = kit.fadeInStep(kRunnerStepFadeInSite);
        // Step 2 restarts the animation counter, and step 1 opens the input, which the code below
        // may then read in the same frame.
        if (step == 2) work.word(7) = 0;
        if (step == 1) work.word(10) = 1;
    }
    if (work.word(10) == 1 && kit.moveCursor(kRunnerStepCursorSite, count, 0, 0, 0)) work.word(7) = 0;
    // Decide is tested first and returns whether or not its fade is done, so when both buttons are
    // pressed in one frame decide wins.
    if (runnerDeciding(kit, work.word(10))) {
        if (!fadedOut(kit, kRunnerStepFadeOutSite, 2)) return;
        // The chosen line must be stored before word 12 is cleared below; the runners read it back
        // from this address as their variant.
        kit.writeHalfAt(kRunnerVariantValue, work.word(12));
        // The menu doesn't know its runner's states, it steps to the neighbour: from 2 to 3 in the
        // duel, from 3 to 4 in the free run, and one down on cancel.
        work.word(1) += 1;
        work.word(12) = 0;
        work.word(10) = 0;
        return;
    }
    if (runnerCancelling(kit, work.word(10))) {
        if (!fadedOut(kit, kRunnerStepFadeOutSite, 3)) return;
        work.word(10) = 0;
        work.word(1) -= 1;
        work.word(12) = 0;
    }
}

void drawRunnerList(kit::Kit& kit, std::int32_t count) {
    MenuWork& work = *kit.work;
    // Counts the frames since the last cursor move or fade-in; the eases below start over when it
    // is reset.
    work.word(7) += 1;
    const std::int32_t a = wordOf(kit, 7);
    const std::int32_t s = wordOf(kit, 12);
    const std::int32_t p = wordOf(kit, 14);
    kit.drawText(kRunnerListHeadingSite, 7, 24, 76, kRunnerRunnerHeading, colourOf(kit, 251));
    for (std::int32_t i = 0; i < count; ++i) {
        // Labels are numbered from 1 and lines from 0, hence the + 1 here and for the selected
        // entry below.
        const std::uint32_t text = formatWithText(
            kit, kRunnerRunnerLineFormat, kit::routineLabel(static_cast<std::uint32_t>(i + 1), kRunnerRunnerLines));
        kit.drawText(kRunnerListLineSite, 6, 46, 106 + 32 * i, text, colourOf(kit, i == s ? 248 : 251));
    }
    const std::int32_t row = wrapMul(32, s);
    kit.drawSprite(kRunnerListCursorSite, 95, 14, wrapAdd(106, row), kMask, 1, colourOf(kit, 251));

    // Colour word 251 is faded in place for the bar alone. It has to be saved first and restored
    // after, or whatever is drawn later with 251 would come out faded too.
    kit.saveWord(kRunnerListBarSite, 0, 251);
    kit.fadeWord(kRunnerListBarSite, 251, wrapSub(127, whole(kit.ease(kRunnerListEaseSite, a, 18, 127))));
    const std::uint32_t entry = kit::routineLabel(static_cast<std::uint32_t>(s + 1), kRunnerRunnerLines);
    const std::int32_t x = whole(kit.ease(kRunnerListEaseSite, a, 18, kit.textWidth(kRunnerListBarSite, 6, entry)));
    // The bar grows to the width of the selected text, and its end piece sits where it stops: at a
    // width of 100 it starts at 34, is 112 long and meets the end piece at 146.
    kit.drawSpriteVariant(kRunnerListBarSite, 82, 34, wrapAdd(102, row), wrapAdd(x, 12), colourOf(kit, 251));
    kit.drawSprite(kRunnerListBarSite, 86, wrapAdd(x, 46), wrapAdd(102, row), kMask, 1, colourOf(kit, 251));
    kit.restoreWord(kRunnerListBarSite, 0, 251);

    // The selected picture slides in from 640 to the right while the one of word 14 slides out to
    // the left. Their alphas add up to 127 throughout, so one fades in as the other fades out.
    const std::int32_t slide = whole(kit.ease(kRunnerListEaseSite, a, 20, -640));
    const std::int32_t in = whole(kit.ease(kRunnerListEaseSite, a, 20, 127));
    kit.drawSprite(kRunnerListPictureSite, wrapAdd(96, s), wrapAdd(wrapAdd(runnerPictureOffset(s), slide), 640), 158,
                   kMask, 1, withAlpha(in, 0x808080u));
    kit.drawSprite(kRunnerListPictureSite, wrapAdd(96, p), wrapAdd(slide, runnerPictureOffset(p)), 158, kMask, 1,
                   withAlpha(wrapSub(127, in), 0x808080u));
    drawTileBackdrop(kit);
}

void drawTypeMenu(kit::Kit& kit, std::int32_t count) {
    MenuWork& work = *kit.work;
    // Held at 80, short of the 100 and 160 handed to the envelope below, so the menu stays up
    // however long it is open. Word 9 runs on separately, which lets a cursor move replay the bar
    // without fading the whole menu in again.
    if (wordOf(kit, 7) < 80) work.word(7) += 1;
    work.word(9) += 1;
    const std::int32_t a = wordOf(kit, 7);
    const std::int32_t bar = wordOf(kit, 9);
    const std::int32_t s = wordOf(kit, 12);
    const std::int32_t e = whole(kit.envelope(kRunnerTypeEaseSite, a, 60, 100, 160, 127));

    drawFadedText(kit, kRunnerTypeTextSite, 0, 16, 67, formatAlone(kit, kRunnerTypeTitle), 251,
                  wrapSub(127, whole(kit.ease(kRunnerTypeEaseSite, a, 60, 127))));
    // shadowX is an offset from the centred x, but shadowY is a full screen height: the heading at
    // 98 passes 2 and 100 to get its second copy two to the right and two down.
    const auto centredTwice = [&](std::uint32_t format, std::int32_t font, std::int32_t y, std::int32_t shadowX,
                                  std::int32_t shadowY) {
        const std::uint32_t text = formatAlone(kit, format);
        const std::int32_t x = centredOn(320, kit.textWidth(kRunnerTypeTextSite, font, text));
        drawFadedText(kit, kRunnerTypeTextSite, font, x, y, text, 251, wrapSub(127, e));
        drawFadedText(kit, kRunnerTypeTextSite, font, wrapAdd(x, shadowX), shadowY, text, 246, wrapSub(127, e));
    };
    centredTwice(kRunnerTypeHeading, 0, 98, 2, 100);
    centredTwice(kRunnerTypeCaption1, 5, 120, 0, 122);
    centredTwice(kRunnerTypeCaption2, 5, 132, 0, 134);

    const auto line = [&](std::int32_t i) {
        return kit::routineLabel(static_cast<std::uint32_t>(i + 1), kRunnerTypeLines);
    };
    kit.saveWord(kRunnerTypeBarSite, 0, 251);
    kit.fadeWord(kRunnerTypeBarSite, 251, wrapSub(127, whole(kit.ease(kRunnerTypeEaseSite, bar, 18, 127))));
    // A second fade on the same word: the line above follows the bar's own counter, this one the
    // menu's, so the bar can't appear ahead of the menu.
    kit.fadeWord(kRunnerTypeBarSite, 251, wrapSub(127, e));
    const std::int32_t x =
        whole(kit.ease(kRunnerTypeEaseSite, bar, 18, kit.textWidth(kRunnerTypeBarSite, 0, line(s)) / 2));
    const std::int32_t y = wrapAdd(wrapSub(wrapMul(32, s), wrapMul(16, count)), 208);
    // x is half the text's width here, so the bar grows both ways from the middle and ends at x +
    // 322, where the end piece is put.
    kit.drawSpriteVariant(kRunnerTypeBarSite, 84, wrapSub(308, x), y, wrapAdd(wrapMul(2, x), 14), colourOf(kit, 251));
    kit.drawSprite(kRunnerTypeBarSite, 88, wrapAdd(x, 322), y, kMask, 1, colourOf(kit, 251));
    kit.restoreWord(kRunnerTypeBarSite, 0, 251);

    constexpr std::int32_t kRunnerLineWords[3] = {251, 248, 246};
    // The three text colours are faded together, each saved in a slot of its own; the restoring
    // loop must use the same slot for the same word.
    for (std::int32_t slot = 0; slot < 3; ++slot) {
        kit.saveWord(kRunnerTypeLineSite, slot, kRunnerLineWords[slot]);
        kit.fadeWord(kRunnerTypeLineSite, kRunnerLineWords[slot], wrapSub(127, e));
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t lineX = centredOn(320, kit.textWidth(kRunnerTypeLineSite, 0, line(i)));
        const std::int32_t lineY = wrapAdd(wrapSub(212, wrapMul(16, count)), 32 * i);
        kit.drawText(kRunnerTypeLineSite, 0, lineX, lineY, line(i), colourOf(kit, i == s ? 248 : 251));
        kit.drawText(kRunnerTypeLineSite, 0, wrapAdd(lineX, 2), wrapAdd(lineY, 2), line(i), colourOf(kit, 246));
    }
    for (std::int32_t slot = 0; slot < 3; ++slot) kit.restoreWord(kRunnerTypeLineSite, slot, kRunnerLineWords[slot]);

    kit.saveWord(kRunnerTypeRuleSite, 0, 243);
    kit.fadeWord(kRunnerTypeRuleSite, 243, wrapSub(127, e));
    // Half the rule's length: it grows from the centre at 320 out to 190 and 450.
    const std::int32_t r = whole(kit.ease(kRunnerTypeEaseSite, a, 30, 130));
    kit.drawLine(kRunnerTypeRuleSite, wrapSub(320, r), 114, wrapAdd(320, r), 114, colourOf(kit, 243),
                 colourOf(kit, 243), kMask);
    kit.restoreWord(kRunnerTypeRuleSite, 0, 243);
    drawSelectBackdrop(kit, 1, 0);
}

} // namespace varnel::ui::menu::screens
