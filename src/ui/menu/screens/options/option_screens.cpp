/*
 * Runs four option pages, each called once a frame and working as a small state machine on the
 * shared work words. Word 10 is the phase in all four: 0 while fading in, 1 while input is taken,
 * higher while a decide or cancel fade runs. What must last between frames sits in the work words
 * or the caller's pool row, as locals are rebuilt on each call. Pages return to the list through
 * backToOptions, which overwrites words 1, 10 and 12, so later steps of that frame can't read them
 * as the page's own. Only a finished music choice returns a filled result.
 */
#include "ui/menu/screens/options/option_screens.hpp"

#include "ui/menu/screens/option_routines.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <array>
#include <cstddef>

namespace varnel::ui::menu::screens {

namespace {

// These pin the record's layout, so that moving a field breaks the build instead of silently
// shifting the data. The two position words fill 8836 to 8843 and the option bytes follow directly
// at 8844.
static_assert(offsetof(career::CareerRecord, optionBytes) == 8844);
static_assert(offsetof(career::CareerRecord, factsWordA) == 8836);
static_assert(offsetof(career::CareerRecord, factsWordB) == 8840);

// Sound set-up, screen position and brightness each end their drawing with this same call and
// these same four words.
constexpr std::uint32_t kHeaderRoutine = 0x258350;
constexpr std::array<std::int32_t, 4> kHeaderWords = {20, 0, 0, 0};

// ---- sound set-up
constexpr std::uint32_t kSndHintSite = 0x24E308;
constexpr std::uint32_t kSndHeaderSite = 0x24E310;
constexpr std::uint32_t kSndFadeInSite = 0x24E318;
constexpr std::uint32_t kSndDecideSite = 0x24E320;
constexpr std::uint32_t kSndCancelSite = 0x24E328;
constexpr std::uint32_t kSndFadeOutSite = 0x24E330;
constexpr std::uint32_t kSndBackSite = 0x24E338;
constexpr std::uint32_t kSndRowSite = 0x24E340;
constexpr std::uint32_t kSndValueSite = 0x24E348;
constexpr std::uint32_t kSndLevelSite = 0x24E350;
constexpr std::uint32_t kSndSampleSite = 0x24E358;
constexpr std::uint32_t kSndStereoSite = 0x24E360;
constexpr std::uint32_t kSndRowColourSite = 0x24E368;
constexpr std::uint32_t kSndHighlightSite = 0x24E370;
constexpr std::uint32_t kSndBarSite = 0x24E378;
constexpr std::uint32_t kSndMarkSite = 0x24E380;
constexpr std::uint32_t kSndLabelSite = 0x24E388;
constexpr std::uint32_t kSndEaseSite = 0x24E390;
constexpr std::uint32_t kSndScaleSite = 0x24E398;
constexpr std::uint32_t kSndRuleSite = 0x24E3A0;
constexpr std::uint32_t kSndNoteSite = 0x24E3A8;
constexpr std::uint32_t kSndClosingSite = 0x24E3B0;

constexpr std::uint32_t kSndLevelRoutine = 0x2993E0;
constexpr std::uint32_t kSndStereoRoutine = 0x2993C8;
constexpr std::uint32_t kSndStopRoutine = 0x2A0898;
constexpr std::uint32_t kSndStartRoutine = 0x2A0A50;
constexpr std::uint32_t kSndBarRoutine = 0x25B730;
constexpr std::uint32_t kSndLabels = 0x2918F0;
constexpr std::uint32_t kSndHighlightFormat = 0x334310;
constexpr std::uint32_t kSndOutputText = 0x334318;
constexpr std::uint32_t kSndFirstChoice = 0x334320;
constexpr std::uint32_t kSndSecondChoice = 0x334328;
constexpr std::uint32_t kSndNote = 0x334330;

// The record's sound bytes: [0] the output choice (8844), [1] the level of
// row 0 (8845), [2] of row 1 (8846), [3] of row 2 (8847).
std::uint8_t* soundBytes(kit::Kit& kit) {
    // The pointer leads into the record itself, so a write through it changes the record at once.
    // It is null when there are no services or no career, and the caller has to deal with that.
    return kit.services != nullptr && kit.services->career != nullptr ? kit.services->career->optionBytes.data()
                                                                      : nullptr;
}

// The routine's own numbering is rotated against the rows: 0 takes row 1, 1 takes row 2 and 2
// takes row 0. Levels are stored from 0 but sent from 1, so bytes {0, 14, 7, 3} give the calls (0,
// 8), (1, 4) and (2, 15).
void applyLevels(kit::Kit& kit, const std::uint8_t* b) {
    kit.callGame(kSndLevelSite, kSndLevelRoutine, {0, b[2] + 1});
    kit.callGame(kSndLevelSite, kSndLevelRoutine, {1, b[3] + 1});
    kit.callGame(kSndLevelSite, kSndLevelRoutine, {2, b[1] + 1});
}

// The stored choice is flipped for the routine: 0 is sent as 1, and 1 as 0.
void applyStereo(kit::Kit& kit, const std::uint8_t* b) { kit.callGame(kSndStereoSite, kSndStereoRoutine, {1 - b[0]}); }

// Folds the four bytes into one pool word, rows 0 to 2 from the lowest byte up and the output
// choice on top. For example {1, 14, 7, 3} becomes 0x0103070E. The order must match unpackSound,
// or cancel would put levels back on the wrong rows.
std::uint32_t packSound(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[1]) | static_cast<std::uint32_t>(b[2]) << 8 |
           static_cast<std::uint32_t>(b[3]) << 16 | static_cast<std::uint32_t>(b[0]) << 24;
}

// Exact reverse of packSound: 0x0103070E gives b[1] = 14, b[2] = 7, b[3] = 3 and b[0] = 1.
void unpackSound(std::uint32_t packed, std::uint8_t* b) {
    b[1] = static_cast<std::uint8_t>(packed);
    b[2] = static_cast<std::uint8_t>(packed >> 8);
    b[3] = static_cast<std::uint8_t>(packed >> 16);
    b[0] = static_cast<std::uint8_t>(packed >> 24);
}

// One frame of input: first the row cursor, then the value on the row it ends on. Changes go
// straight into the bytes and to the game, which is why soundSetup has to keep a copy for cancel.
// It needs a non-null b.
void editSound(kit::Kit& kit, std::uint8_t* b) {
    MenuWork& work = *kit.work;
    // Word 8 counts frames since the last row change and drives the highlight in drawSound, so a
    // move starts it again.
    if (kit.moveCursor(kSndRowSite, 4, 0, 0, 0)) work.word(8) = 0;
    const std::int32_t row = wordOf(kit, 12);
    if (row >= 0 && row <= 2) {
        std::uint8_t& level = b[row + 1];
        // The cursor helper edits work word 11, so the level is copied in here and read back after
        // a change. It goes in sign-extended: a stored 0xFF would enter as -1, not 255.
        work.word(11) = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(level)));
        // Without a change nothing is written or sent, so the routines below run only on frames
        // where the level really moved.
        if (!kit.moveCursor(kSndValueSite, 15, 3, 0, -1)) return;
        level = static_cast<std::uint8_t>(work.word(11));
        applyLevels(kit, b);
        // Rows 1 and 2 play a sample at the new level. It comes after applyLevels so that the new
        // level is already set, and the stop comes first so that quick changes restart the sample.
        // Row 0 has no sample.
        if (row == 1) {
            kit.callGame(kSndSampleSite, kSndStopRoutine);
            kit.callGame(kSndSampleSite, kSndStartRoutine, {702, 0xFFFF, 0});
        } else if (row == 2) {
            kit.callGame(kSndSampleSite, kSndStopRoutine);
            kit.callGame(kSndSampleSite, kSndStartRoutine, {701, 0xFFFF, 1});
        }
    } else if (row == 3) {
        work.word(11) = b[0];
        if (!kit.moveCursor(kSndValueSite, 2, 1, 0, 0)) return;
        b[0] = static_cast<std::uint8_t>(work.word(11));
        applyStereo(kit, b);
    }
}

// Draws the page from the bytes and the cursor without changing either; the one thing it advances
// is the frame counter in word 8.
void drawSound(kit::Kit& kit, const std::uint8_t* b) {
    MenuWork& work = *kit.work;
    // Counted before use, so the frame of a row change, where editSound has just set 0, draws with
    // n = 1.
    work.word(8) += 1;
    const std::int32_t n = wordOf(kit, 8);
    const std::int32_t selection = wordOf(kit, 12);
    for (std::int32_t i = 0; i < 3; ++i) {
        // The three rows lie at y = 137, 162 and 187.
        const std::int32_t y = 137 + 25 * i;
        const bool selected = selection == i;
        const std::uint32_t label = kit::routineLabel(static_cast<std::uint32_t>(i + 1), kSndLabels);
        // Colour 251 is changed for this row only, between this save and the restore below. The
        // mark is drawn inside that span and takes the faded colour; the label is drawn after it
        // and takes the normal one. Leaving out the restore would carry the fade into the next
        // rows and the texts below.
        kit.saveWord(kSndRowColourSite, 1, 251);
        kit.fadeWord(kSndRowColourSite, 251, selected ? wrapSub(64, whole(kit.ease(kSndEaseSite, n, 18, 63))) : 64);
        if (selected)
            drawFadedText(kit, kSndHighlightSite, 7, 151, y + 3, formatWithText(kit, kSndHighlightFormat, label), 248,
                          wrapSub(127, whole(kit.ease(kSndEaseSite, n, 18, 127))));
        const std::int32_t level = b != nullptr ? b[i + 1] : 0;
        // The bar is given level + 1, the same 1-based value that applyLevels sends, so level 0
        // still passes 1.
        const std::array<std::int32_t, 5> bar = {level + 1, 0, asInt(colourOf(kit, selected ? 240 : 243)), 225, y};
        kit.recordGameCall(kSndBarSite, kSndBarRoutine, bar);
        kit.drawSprite(kSndMarkSite, 136, 123, y + 1, kMask, 1, colourOf(kit, 251));
        kit.restoreWord(kSndRowColourSite, 1, 251);
        kit.drawText(kSndLabelSite, 7, 151, y + 3, label, colourOf(kit, 251));
    }
    if (selection == 3)
        drawFadedText(kit, kSndHighlightSite, 7, 144, 250, kSndOutputText, 248,
                      wrapSub(127, whole(kit.ease(kSndEaseSite, n, 18, 127))));
    kit.drawText(kSndLabelSite, 7, 144, 250, kSndOutputText, colourOf(kit, 251));
    const std::uint8_t output = b != nullptr ? b[0] : 0;
    // The two outputs stand side by side, and the one that matches the stored byte gets 1 where
    // the other gets 64. A byte other than 0 or 1 would leave both at 64.
    drawFadedText(kit, kSndHighlightSite, 7, 262, 250, kSndFirstChoice, 251, output == 0 ? 1 : 64);
    drawFadedText(kit, kSndHighlightSite, 7, 377, 250, kSndSecondChoice, 251, output == 1 ? 1 : 64);
    kit.drawSprite(kSndScaleSite, 95, 219, 214, kMask, 1, colourOf(kit, 251));
    kit.drawLine(kSndScaleSite, 230, 220, 444, 220, colourOf(kit, 243), colourOf(kit, 243), kMask);
    kit.drawSprite(kSndScaleSite, 135, 442, 217, kMask, 1, colourOf(kit, 251));
    for (const std::int32_t y : {120, 239, 272})
        kit.drawLine(kSndRuleSite, 0, y, 640, y, colourOf(kit, 243), colourOf(kit, 243), kMask);
    kit.drawText(kSndNoteSite, 7, 470, 215, kSndNote, colourOf(kit, 251));
    kit.recordGameCallWords(kSndClosingSite, kHeaderRoutine, kHeaderWords);
}

// ---- screen position
constexpr std::uint32_t kPosHeaderSite = 0x24E500;
constexpr std::uint32_t kPosArmSite = 0x24E508;
constexpr std::uint32_t kPosPromptSite = 0x24E510;
constexpr std::uint32_t kPosHintSite = 0x24E518;
constexpr std::uint32_t kPosFadeInSite = 0x24E520;
constexpr std::uint32_t kPosFadeOutSite = 0x24E528;
constexpr std::uint32_t kPosReleaseSite = 0x24E530;
constexpr std::uint32_t kPosBackSite = 0x24E538;
constexpr std::uint32_t kPosCueSite = 0x24E540;
constexpr std::uint32_t kPosArrowSite = 0x24E548;
constexpr std::uint32_t kPosLineSite = 0x24E550;
constexpr std::uint32_t kPosSpriteSite = 0x24E558;
constexpr std::uint32_t kPosClosingSite = 0x24E560;

// The pool's words.
constexpr std::size_t kPosStep = 0;
constexpr std::size_t kPosSubStep = 2;
constexpr std::size_t kPosKeptX = 3;
constexpr std::size_t kPosKeptY = 4;
constexpr std::size_t kPosX = 5;
constexpr std::size_t kPosY = 6;
// Four animators of six words each start here, at pool words 7, 13, 19 and 25, so the page uses
// the row up to word 30. A new pool word must stay clear of that range.
constexpr std::size_t kPosArrows = 7;

// Bits of the pad words. Start puts the offsets back to zero on this page, so edit takes it out of
// the decide test.
constexpr std::uint16_t kPosStart = 0x0800;
constexpr std::uint16_t kPosUp = 0x1000;
constexpr std::uint16_t kPosRight = 0x2000;
constexpr std::uint16_t kPosDown = 0x4000;
constexpr std::uint16_t kPosLeft = 0x8000;

// Working view of the page for one frame. The offsets are read and written in the pool directly,
// but the animators are copies: load must come before their first use and store after their last,
// or their progress is lost. Arrow indices are 0 up, 1 down, 2 left and 3 right.
struct Position {
    kit::Kit& kit;
    int row;
    std::array<kit::Animator, 4> arrows{};

    std::uint32_t& word(std::size_t i) { return kit.work->pool(row, i); }
    std::int32_t value(std::size_t i) { return asInt(word(i)); }
    void set(std::size_t i, std::int32_t v) { word(i) = static_cast<std::uint32_t>(v); }
    void load() {
        for (std::size_t i = 0; i < 4; ++i) arrows[i] = kit::Animator::at(&word(kPosArrows + 6 * i));
    }
    void store() {
        for (std::size_t i = 0; i < 4; ++i) arrows[i].storeAt(&word(kPosArrows + 6 * i));
    }
    void cue(std::int32_t n) { kit.callGame(kPosCueSite, kCue, {n, 0xFFFF, 0}); }
    // The kit knows the four arrows as animators 4 to 7, so index 3, right, is number 7. Set-up,
    // state and release use the same shift.
    void restart(std::size_t i) { kit.animatorRestart(kPosArrowSite, 4 + static_cast<std::int32_t>(i), arrows[i]); }

    // The editing step: true when decide or cancel ends it.
    bool edit() {
        // Only the first pad is read. Without pads an empty one stands in, so no button counts as
        // pressed and the page simply waits.
        const flow::PadWords pad = kit.pads != nullptr ? (*kit.pads)[0] : flow::PadWords{};
        MenuWork& work = *kit.work;
        // Start is masked out because it may be part of the decide word; unmasked, it would end
        // the page here and never reach the reset below.
        if ((pad.decide & ~kPosStart) != 0) {
            work.word(10) = 2;
            cue(2);
            // This is the only place where the offsets reach the record. Without a career the page
            // still closes, and the new values remain in the pool alone.
            if (kit.services != nullptr && kit.services->career != nullptr) {
                kit.services->career->factsWordA = value(kPosX);
                kit.services->career->factsWordB = value(kPosY);
            }
            return true;
        }
        // Cancel puts back the pair kept on arrival. The record needs no repair, as nothing was
        // written to it while editing.
        if (pad.cancel != 0) {
            set(kPosX, value(kPosKeptX));
            set(kPosY, value(kPosKeptY));
            cue(1);
            work.word(10) = 3;
            return true;
        }
        // Uses the fresh press, not the repeat word that the directions use. The return skips the
        // direction tests, so a direction held in the same frame can't move the picture off zero
        // again.
        if ((pad.pressed & kPosStart) != 0) {
            set(kPosX, 0);
            set(kPosY, 0);
            cue(5);
            return false;
        }
        bool played = false;
        // The test looks at the value before the step: 14 passes and becomes 16, and 16 is
        // refused. Left mirrors this, with -14 becoming -16 and -16 refused. The limits hold for
        // even values, which steps of 2 from zero keep.
        if ((pad.repeat & kPosRight) != 0 && value(kPosX) <= 15) {
            set(kPosX, value(kPosX) + 2);
            restart(3);
            cue(4);
            played = true;
        } else if ((pad.repeat & kPosLeft) != 0 && value(kPosX) >= -15) {
            set(kPosX, value(kPosX) - 2);
            restart(2);
            cue(4);
            played = true;
        }
        // The vertical axis is handled apart from the horizontal one, so a diagonal moves both in
        // one frame.
        bool moved = false;
        if ((pad.repeat & kPosDown) != 0 && value(kPosY) < 16) {
            set(kPosY, value(kPosY) + 2);
            restart(1);
            moved = true;
        } else if ((pad.repeat & kPosUp) != 0 && value(kPosY) >= -15) {
            set(kPosY, value(kPosY) - 2);
            restart(0);
            moved = true;
        }
        // On a diagonal the horizontal step has already played the cue, so it sounds once and not
        // twice.
        if (moved && !played) cue(4);
        return false;
    }

    void draw() {
        const std::uint32_t white = colourOf(kit, 251);
        const auto line = [&](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
            kit.drawLine(kPosLineSite, x0, y0, x1, y1, white, white, kMask);
        };
        // The lines form a cross through (320, 224) that stops 36 short of the centre on each
        // side, and a diamond that joins the four inner ends. The arrows sit inside the diamond.
        line(0, 224, 284, 224);
        line(356, 224, 640, 224);
        line(320, 0, 320, 188);
        line(320, 260, 320, 448);
        line(320, 188, 284, 224);
        line(284, 224, 320, 260);
        line(320, 260, 356, 224);
        line(356, 224, 320, 188);
        // Sprite, x and y for each arrow, in the index order that edit restarts them: up, down,
        // left, right.
        constexpr std::array<std::array<std::int32_t, 3>, 4> kArrows = {
            {{128, 307, 196}, {130, 307, 239}, {131, 292, 212}, {129, 334, 212}}};
        for (std::size_t i = 0; i < 4; ++i) {
            // An arrow is lit while its animator runs, so restart in edit is what makes it flash;
            // otherwise it is drawn in a fixed grey.
            const bool running = kit.animatorState(kPosArrowSite, 4 + static_cast<std::int32_t>(i), arrows[i]) == 1;
            kit.drawSprite(kPosSpriteSite, kArrows[i][0], kArrows[i][1], kArrows[i][2], kMask, 1,
                           running ? colourOf(kit, 248) : 0x80404040u);
        }
        kit.drawSprite(kPosSpriteSite, 132, 0, 6, kMask, 1, 0x80808080u);
        kit.drawSprite(kPosSpriteSite, 133, 450, 6, kMask, 1, 0x80808080u);
        kit.drawSprite(kPosSpriteSite, 134, 450, 278, kMask, 1, 0x80808080u);
        kit.recordGameCallWords(kPosClosingSite, kHeaderRoutine, kHeaderWords);
    }
};

// ---- brightness
constexpr std::uint32_t kBrtHintSite = 0x24E700;
constexpr std::uint32_t kBrtHeaderSite = 0x24E708;
constexpr std::uint32_t kBrtCancelSite = 0x24E710;
constexpr std::uint32_t kBrtDecideSite = 0x24E718;
constexpr std::uint32_t kBrtFadeOutSite = 0x24E720;
constexpr std::uint32_t kBrtFadeInSite = 0x24E728;
constexpr std::uint32_t kBrtBackSite = 0x24E730;
constexpr std::uint32_t kBrtSpriteSite = 0x24E738;
constexpr std::uint32_t kBrtClosingSite = 0x24E740;
// Start of four colour words, one every 4 bytes, read as +0, +4, +8 and +12.
constexpr std::uint32_t kBrtColours = 0x32F0E8;

// ---- the music player's choice
constexpr std::uint32_t kMusDecideSite = 0x24E900;
constexpr std::uint32_t kMusFadeOutSite = 0x24E908;
constexpr std::uint32_t kMusHintSite = 0x24E910;
constexpr std::uint32_t kMusHeaderSite = 0x24E918;
constexpr std::uint32_t kMusCursorSite = 0x24E920;
constexpr std::uint32_t kMusPromptSite = 0x24E928;
constexpr std::uint32_t kMusCancelSite = 0x24E930;
constexpr std::uint32_t kMusBackSite = 0x24E938;
constexpr std::uint32_t kMusFadeInSite = 0x24E940;
constexpr std::uint32_t kMusTitleSite = 0x24E948;
constexpr std::uint32_t kMusLettersSite = 0x24E950;
constexpr std::uint32_t kMusArrowSite = 0x24E958;
constexpr std::uint32_t kMusReadySite = 0x24E960;
constexpr std::uint32_t kMusScreenSite = 0x24E968;
constexpr std::uint32_t kMusWaitSite = 0x24E970;

constexpr std::uint32_t kMusTitle = 0x32F120;
constexpr std::uint32_t kMusEntries = 0x32F0F8;
constexpr std::uint32_t kMusLetterSize = 0x333840;
constexpr std::uint32_t kMusReady = 0x217678;
constexpr std::uint32_t kMusWaitRoutine = 0x245A88;
constexpr std::uint32_t kMusMinusOne = 0xFFFFFFFFu;

// Also advances word 6, the count of frames since the last move, on which both the arrows and the
// repeated prompt in musicPlayer depend. It must therefore run once in each frame of the choice.
void drawMusicChoice(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    work.word(6) += 1;
    const std::int32_t choice = wordOf(kit, 11);
    kit.drawText(kMusTitleSite, 0, 350, 70, kMusTitle, colourOf(kit, 248));
    // The entries lie 12 bytes apart, so choice 2 is read at kMusEntries + 24.
    kit.drawLetters(kMusLettersSite, kit::kStringReference | (kMusEntries + 12u * static_cast<std::uint32_t>(choice)),
                    0xB300, 320.0f, 220.0f, kit.exeFloat(kMusLetterSize), 1);
    const std::int32_t previous = wordOf(kit, 13);
    // With three entries the cursor wraps, so going from 0 to 2 counts as a step to the left. From
    // 2 to 0 fails both tests and counts as a step to the right.
    const bool leftward = choice == wrapSub(previous, 1) || (choice == 2 && previous == 0);
    // A move sets word 6 to 0 and the count above makes it 1 in the same frame, so the arrow stays
    // bright for nine draws. The options list opens this page with 10, which keeps both arrows
    // plain until the first move.
    const bool lit = wordOf(kit, 6) <= 9;
    const std::uint32_t plain = colourOf(kit, 245);
    const std::uint32_t bright = colourOf(kit, 240);
    kit.drawArrow(kMusArrowSite, 80, 200, 20, 2, lit && leftward ? bright : plain);
    kit.drawArrow(kMusArrowSite, 560, 200, 20, 3, lit && !leftward ? bright : plain);
}

} // namespace

// Handles the phase first, then input, then drawing. The kept bytes are in pool word 0 of the row,
// packed as one word.
MenuResult soundSetup(kit::Kit& kit, std::size_t row) {
    MenuWork& work = *kit.work;
    const int r = static_cast<int>(row);
    std::uint8_t* b = soundBytes(kit);
    std::array<std::uint8_t, 4> none{};
    // Without a record the page runs on four zero bytes that last for this frame only. The code
    // below then needs no null test, and an edit is gone by the next frame.
    if (b == nullptr) b = none.data();
    const std::int32_t selection = wordOf(kit, 12);
    // The three level rows give 120 to 122. The output row gives 123 or 124 with its choice, so
    // this word follows the value as well as the cursor.
    work.word(15) = static_cast<std::uint32_t>(selection == 3 ? 123 + b[0] : 120 + selection);
    kit.selectHintStrip(kSndHintSite, 10);
    drawOptionsHeader(kit, 2, kSndHeaderSite);
    if (work.word(10) == 0) {
        const std::int32_t step = kit.fadeInStep(kSndFadeInSite);
        if (step == 1) work.word(10) = 1;
        // The bytes are kept only in phase 0, before editSound can run, so the copy always holds
        // the values from before this visit's edits.
        if (step == 2) {
            work.pool(r, 0) = packSound(b);
            work.word(12) = 0;
        }
    }
    bool left = false;
    // The button starts the fade, and with word 10 at 2 this branch goes on without another press.
    // Decide has nothing to save, as the bytes were changed while editing.
    if ((work.word(10) == 1 && kit.decidePressed(kSndDecideSite, 0) != 0) || work.word(10) == 2) {
        if (fadedOut(kit, kSndFadeOutSite, 2)) {
            backToOptions(kit, kSndBackSite, 2);
            left = true;
        }
    } else if ((work.word(10) == 1 && kit.cancelPressed(kSndCancelSite, 0) != 0) || work.word(10) == 3) {
        if (fadedOut(kit, kSndFadeOutSite, 3)) {
            backToOptions(kit, kSndBackSite, 2);
            // Restoring the bytes alone isn't enough: the game still runs on the edited values, so
            // both apply calls have to follow.
            unpackSound(work.pool(r, 0), b);
            applyLevels(kit, b);
            applyStereo(kit, b);
            left = true;
        }
    }
    // After backToOptions word 10 is 1 and word 12 is 2, which would look like input on row 2 of
    // this page. The flag keeps editSound from changing that level in the leaving frame.
    if (!left && work.word(10) == 1) editSound(kit, b);
    drawSound(kit, b);
    return {};
}

// The page runs on its own step and sub-step in the pool; word 10 is only kept in line with them.
// Step 0 arms, step 1 fades in, edits and fades out, and step 2 hands back to the list.
MenuResult screenPosition(kit::Kit& kit, std::size_t row) {
    MenuWork& work = *kit.work;
    Position p{kit, static_cast<int>(row)};
    p.load();
    for (kit::Animator& a : p.arrows) a.advance();
    drawOptionsHeader(kit, 3, kPosHeaderSite);
    if (p.word(kPosStep) == 0) {
        // The offsets stay in the pool between visits, so the current pair is where this visit
        // starts and what cancel returns to.
        p.word(kPosKeptX) = p.word(kPosX);
        p.word(kPosKeptY) = p.word(kPosY);
        p.word(1) = 0;
        p.word(kPosSubStep) = 0;
        for (std::size_t i = 0; i < 4; ++i)
            kit.animatorSetup(kPosArmSite, 4 + static_cast<std::int32_t>(i), p.arrows[i], 10, 0, 10, -1);
        work.word(10) = 0;
        kit.setPrompt(kPosPromptSite, 128);
        kit.selectHintStrip(kPosHintSite, 10);
        p.word(kPosStep) = 1;
    } else if (p.word(kPosStep) == 1) {
        switch (p.word(kPosSubStep)) {
            case 0:
                if (kit.fadeInStep(kPosFadeInSite) == 1) {
                    work.word(10) = 1;
                    p.word(kPosSubStep) = 1;
                }
                break;
            // Edit runs only in this sub-step, so buttons pressed during either fade have no
            // effect.
            case 1:
                if (p.edit()) p.word(kPosSubStep) = 2;
                break;
            default:
                if (kit.fadeOutStep(kPosFadeOutSite)) {
                    // The animators are released only once the fade has ended, because draw asks
                    // for their state on each frame until then.
                    for (std::size_t i = 0; i < 4; ++i)
                        kit.animatorRelease(kPosReleaseSite, 4 + static_cast<std::int32_t>(i), p.arrows[i]);
                    p.word(kPosStep) = 2;
                }
                break;
        }
        p.draw();
    }
    // Not an else branch: step 2 is set above when the fade ends, and the list is restored in that
    // same call. Step goes back to 0 so that the next visit arms the animators again.
    if (p.word(kPosStep) == 2) {
        backToOptions(kit, kPosBackSite, 3);
        kit.selectHintStrip(kPosHintSite, 2);
        p.word(kPosStep) = 0;
    }
    // Must stay last, so that this frame's advance, restarts, set-up or release reach the pool
    // before the copies go.
    p.store();
    return {};
}

MenuResult brightness(kit::Kit& kit, std::size_t) {
    MenuWork& work = *kit.work;
    work.word(15) = 129;
    kit.selectHintStrip(kBrtHintSite, 12);
    drawOptionsHeader(kit, 4, kBrtHeaderSite);
    bool left = false;
    // Cancel is looked at before decide. When its fade ends, backToOptions sets word 10 to 1, so
    // without the flag the decide test below would run on the list's phase.
    if ((work.word(10) == 1 && kit.cancelPressed(kBrtCancelSite, 0) != 0) || work.word(10) == 3) {
        if (fadedOut(kit, kBrtFadeOutSite, 3)) {
            backToOptions(kit, kBrtBackSite, 4);
            left = true;
        }
    }
    if (!left && ((work.word(10) == 1 && kit.decidePressed(kBrtDecideSite, 0) != 0) || work.word(10) == 2)) {
        if (fadedOut(kit, kBrtFadeOutSite, 2)) backToOptions(kit, kBrtBackSite, 4);
    }
    // Comes after the button tests, so a press in the frame that ends the fade-in isn't taken
    // until the next one.
    if (work.word(10) == 0 && kit.fadeInStep(kBrtFadeInSite) == 1) work.word(10) = 1;

    kit.selectHintStrip(kBrtHintSite, 12);
    const auto sprite = [&](std::int32_t n, std::int32_t x, std::int32_t y, std::uint32_t colour) {
        kit.drawSprite(kBrtSpriteSite, n, x, y, kMask, 1, colour);
    };
    sprite(49, 250, 135, kit.exeWord(kBrtColours));
    // One sprite in the middle at x = 250 with the first colour, then pairs 72 apart with the next
    // three: 322 and 178, 394 and 106, 466 and 34.
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::uint32_t colour = kit.exeWord(kBrtColours + 4 + 4 * static_cast<std::uint32_t>(i));
        sprite(49, 322 + 72 * i, 135, colour);
        sprite(49, 178 - 72 * i, 135, colour);
    }
    sprite(50, 300, 93, 0x80484848u);
    sprite(51, 300, 298, 0x80484848u);
    // Both rows of bars mirror around x = 300 in steps of 62, from 362 and 238 out to 548 and 52.
    // Here the four colours all go to pairs, as the middle bar has its own fixed grey.
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::uint32_t colour = kit.exeWord(kBrtColours + 4 * static_cast<std::uint32_t>(i));
        sprite(50, 362 + 62 * i, 93, colour);
        sprite(50, 238 - 62 * i, 93, colour);
        sprite(51, 362 + 62 * i, 298, colour);
        sprite(51, 238 - 62 * i, 298, colour);
    }
    kit.recordGameCallWords(kBrtClosingSite, kHeaderRoutine, kHeaderWords);
    return {};
}

// Word 1 is the state: 0 chooses, 1 and 2 prepare the music side, and 3 waits for the game before
// the choice is returned.
MenuResult musicPlayer(kit::Kit& kit, std::size_t row) {
    MenuWork& work = *kit.work;
    const int r = static_cast<int>(row);
    switch (work.word(1)) {
        case 0: {
            if (work.word(10) == 5 || kit.decidePressed(kMusDecideSite, 0) != 0) {
                if (fadedOut(kit, kMusFadeOutSite, 5)) {
                    work.word(1) = 1;
                    // The choice is copied to the pool because word 11 is the shared cursor word;
                    // state 3 reads the copy when it builds the result.
                    work.pool(r, 0) = work.word(11);
                }
            }
            kit.selectHintStrip(kMusHintSite, 1);
            drawOptionsHeader(kit, 5, kMusHeaderSite);
            if (work.word(10) == 1) {
                if (kit.moveCursor(kMusCursorSite, 3, 1, 0, 0)) {
                    work.word(6) = 0;
                    kit.setPrompt(kMusPromptSite, 135 + wordOf(kit, 11));
                }
                // The prompt is set again when the cursor has rested long enough for word 6 to
                // reach 120. The test is for equality, so it happens once per rest.
                if (work.word(6) == 120) kit.setPrompt(kMusPromptSite, 135 + wordOf(kit, 11));
            }
            if ((work.word(10) == 1 && kit.cancelPressed(kMusCancelSite, 0) != 0) || work.word(10) == 3) {
                if (fadedOut(kit, kMusFadeOutSite, 3)) backToOptions(kit, kMusBackSite, 5);
            }
            if (work.word(10) == 0) {
                const std::int32_t step = kit.fadeInStep(kMusFadeInSite);
                if (step == 1) work.word(10) = 1;
                if (step == 2) work.word(15) = 134;
            }
            drawMusicChoice(kit);
            break;
        }
        case 1:
            // Runs once and falls through, so preparing and releasing the banks happen in the same
            // frame, in that order.
            work.pool(r, 1) = 8;
            work.pool(r, 2) = 1;
            work.word(3) = 0;
            kit.prepareMusicPlayer();
            work.word(21) = 0;
            work.word(1) = 2;
            [[fallthrough]];
        case 2:
            kit.releaseMusicBanks();
            work.word(1) = 3;
            break;
        // Asks once a frame. Word 21 counts the frames waited and is passed on each time, 1 on the
        // first, including the frame in which the game is ready.
        case 3: {
            const bool ready = kit.queryGame(kMusReadySite, kMusReady) != 0;
            work.word(21) += 1;
            kit.recordGameCallWords(kMusWaitSite, kMusWaitRoutine, {wordOf(kit, 21), 0, 0, 0});
            if (ready) {
                kit.setScreen(kMusScreenSite, 5, -1, 1);
                // State -1 makes the options list wait for the player to come back instead of
                // starting its arrival, and word 12 leaves the cursor on the music entry.
                work.word(1) = kMusMinusOne;
                work.word(12) = 5;
                MenuResult result;
                result.kind = 2;
                result.word(1) = 2;
                result.word(2) = work.pool(r, 0);
                return result;
            }
            break;
        }
        default:
            break;
    }
    return {};
}

} // namespace varnel::ui::menu::screens
