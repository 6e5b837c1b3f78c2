/*
 * Runs the screen where a race class is chosen and its rounds are shown, one frame a call of
 * selectClassRound. Work word 2 is the page: 0 and 1 the entry list, 2 and 3 the class page, 4 and
 * 5 the rounds. Word 7 is a frame count that the input code jumps to fixed marks, and the drawing
 * is largely timed from it. Word 10 holds the fade stage, word 12 the entry and word 6 the class
 * shown. Pool values are changed in a copy and written back at the end; setUpClassRoundChoice
 * gives them their starting values.
 */
#include "ui/menu/screens/classes/class_round.hpp"

#include "ui/menu/screens/results/results_steps.hpp"
#include "ui/menu/screens/runner_menus.hpp"
#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/select_backdrop.hpp"

#include <vector>

namespace varnel::ui::menu::screens {

namespace {

// Executable tables.
constexpr std::uint32_t kCrRoundGroups = 0x305368; // 16 bytes a class row, 4 a round
// Laid out like the groups. Row 6 of the groups ends where this table begins, so a higher row
// would read times as groups.
constexpr std::uint32_t kCrRoundTimes = 0x3053D8;
constexpr std::uint32_t kCrClassLaps = 0x305518;
constexpr std::uint32_t kCrRoundNumbers = 0x3054B8;
constexpr std::uint32_t kCrClassLineTexts = 0x3055A0;
constexpr std::uint32_t kCrCaptionTexts = 0x3055B8; // 20 bytes a difficulty row, 4 a class
constexpr std::uint32_t kCrCourseRows = 0x30527A;   // 36 bytes a course group
// In a course row byte 0 counts the times to choose from, the times follow from byte 1, and the
// signed half at byte 4 is the length. A count above 3 would run into that half.
constexpr std::uint32_t kCrCourseRowBytes = 36;
constexpr std::uint32_t kCrStartWords = 0x333EB0;

constexpr std::uint32_t kCrCaptionFormat = 0x333EC0;
constexpr std::uint32_t kCrTitle = 0x32C1C0;
constexpr std::uint32_t kCrListHeadings[3] = {0x32C1D0, 0x32C1E0, 0x32C220};
constexpr std::uint32_t kCrEntryCaption = 0x333EB8;
constexpr std::uint32_t kCrCaptionSuffix = 0x333EC8;
constexpr std::uint32_t kCrLockedNotice = 0x32C258;
constexpr std::uint32_t kCrClassHeading = 0x32C268;
constexpr std::uint32_t kCrClassLines[3] = {0x32C278, 0x32C2B0, 0x32C2E0};
constexpr std::uint32_t kCrClassNames = 0x32C318; // 9 bytes a class
constexpr std::uint32_t kCrClassLineFormats[2] = {0x32C350, 0x32C360};
constexpr std::uint32_t kCrClassThirdLine = 0x32C370;
constexpr std::uint32_t kCrFactFormats[3] = {0x32C388, 0x32C3A8, 0x32C3B8};
constexpr std::uint32_t kCrGroupScales = 0x3334D8;
constexpr std::uint32_t kCrPicture = 0x1D6AC40;

constexpr std::size_t kCrRandomRowFlag = 123;
// Four words for the drawn groups (124 to 127) and four for their times (128 to 131), one a round;
// a fifth group would land on the times.
constexpr std::size_t kCrRandomGroups = 124;
constexpr std::size_t kCrRandomTimes = 128;
constexpr std::size_t kCrSeedWord = 65;
constexpr std::size_t kCrSeedSource = 66;
constexpr std::size_t kCrListMessageWord = 69;

constexpr std::size_t kCrCareerShownGroup = 8848;
constexpr std::size_t kCrCareerShownTime = 8849;

constexpr std::int32_t kCrLockedCue = 565;
constexpr std::int32_t kCrMoveCue = 0;

// The screen's own sites.
constexpr std::uint32_t kCrSite = 0x28D000;
constexpr std::uint32_t crSite(std::uint32_t n) { return kCrSite + 4 * n; }
constexpr std::uint32_t kCrFadeInSite = crSite(0);
constexpr std::uint32_t kCrFadeOutSite = crSite(1);
constexpr std::uint32_t kCrStripSite = crSite(2);
constexpr std::uint32_t kCrCancelSite = crSite(3);
constexpr std::uint32_t kCrDecideSite = crSite(4);
constexpr std::uint32_t kCrMessageSite = crSite(5);
constexpr std::uint32_t kCrScreenSite = crSite(6);
constexpr std::uint32_t kCrCursorSite = crSite(7);
constexpr std::uint32_t kCrCueSite = crSite(8);
constexpr std::uint32_t kCrEaseSite = crSite(9);
constexpr std::uint32_t kCrWidthSite = crSite(10);
constexpr std::uint32_t kCrLabelSite = crSite(11);
constexpr std::uint32_t kCrShadowSite = crSite(12);
constexpr std::uint32_t kCrSaveSite = crSite(13);
constexpr std::uint32_t kCrEmblemSite = crSite(14);
constexpr std::uint32_t kCrBarSite = crSite(15);
constexpr std::uint32_t kCrLineSite = crSite(16);
constexpr std::uint32_t kCrTextSite = crSite(17);
constexpr std::uint32_t kCrGroupSite = crSite(18);
constexpr std::uint32_t kCrQuadSite = crSite(19);
constexpr std::uint32_t kCrSpriteSite = crSite(20);
constexpr std::uint32_t kCrPictureSite = crSite(21);
constexpr std::uint32_t kCrGaugeSite = crSite(22);
constexpr std::uint32_t kCrRoutineSite = crSite(23);
constexpr std::uint32_t kCrRowSpriteSite = crSite(24);

std::uint32_t& crW(kit::Kit& kit, std::size_t i) { return kit.work->word(i); }
// Differences such as word 7 less 160 fall below 0 before their mark is reached, so timings and
// comparisons read the word as signed.
std::int32_t crWs(kit::Kit& kit, std::size_t i) { return asInt(kit.work->word(i)); }

// A byte of the career record (signed), 0 without a record.
std::int32_t crCareerAt(const kit::Kit& kit, std::size_t byte) {
    const career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
    // An offset past the end of the record reads as 0 too, which callers cannot tell from a stored
    // 0.
    if (record == nullptr || byte >= sizeof(career::CareerRecord)) return 0;
    return static_cast<std::int8_t>(reinterpret_cast<const unsigned char*>(record)[byte]);
}
std::int32_t crDifficultyRow(const kit::Kit& kit) { return crCareerAt(kit, 26); }
// A class counted from 0 as n can be taken when this is at least n + 1.
std::int32_t crClassesOpen(const kit::Kit& kit) { return crCareerAt(kit, 27); }
std::int32_t crExtraEntries(const kit::Kit& kit) { return crCareerAt(kit, 28); }

std::int32_t crEased(kit::Kit& kit, std::int32_t t, std::int32_t d, std::int32_t s) {
    return whole(kit.ease(kCrEaseSite, t, d, s));
}
std::int32_t crEnvelope(kit::Kit& kit, std::int32_t t, std::int32_t a, std::int32_t b, std::int32_t e, std::int32_t s) {
    return whole(kit.envelope(kCrEaseSite, t, a, b, e, s));
}
// With 160 taken off, the marks 60, 140 and 200 fall on frames 220, 300 and 360: choosing opens at
// 220 and a decision jumps to 300. The result is the amount faded away, 127 for gone and 0 for
// shown in full.
std::int32_t crClassPageFade(kit::Kit& kit, std::int32_t a) {
    return 127 - crEnvelope(kit, a - 160, 60, 140, 200, 127);
}

void crCue(kit::Kit& kit, std::int32_t n) { kit.callGame(kCrCueSite, kCue, {n, 0xFFFF, 3}); }

void crToRaceModeList(kit::Kit& kit) {
    kit.startMessage(kCrMessageSite, crWs(kit, kCrListMessageWord));
    kit.setScreen(kCrScreenSite, 26, 4, 1);
}

std::int32_t crCentred(kit::Kit& kit, std::int32_t font, std::uint32_t text) {
    return 320 - kit.textWidth(kCrWidthSite, font, text) / 2;
}

// A faded text, then its shadow drawn again two units right and down in
// colour word 246 (the layer lays a later draw beneath an earlier one).
void crLabelWithShadow(kit::Kit& kit, std::int32_t font, std::int32_t x, std::int32_t y, std::int32_t colour,
                       std::int32_t fade, std::uint32_t text) {
    drawFadedLabel(kit, kCrLabelSite, font, x, y, colour, fade, text);
    drawFadedLabel(kit, kCrShadowSite, font, x + 2, y + 2, 246, fade, text);
}

std::uint32_t crFormatExeText(kit::Kit& kit, std::uint32_t format, std::uint32_t address) {
    return formatWithText(kit, format, gameWord(kit, address) & 0x3FFFFFFFu);
}

std::uint32_t crCaptionAddress(kit::Kit& kit, std::int32_t cls) {
    // Difficulty 1 and class 2 give 20 + 8, the word 28 bytes into the table.
    return kCrCaptionTexts + static_cast<std::uint32_t>(20 * crDifficultyRow(kit) + 4 * cls);
}

void crDrawChoiceEmblem(kit::Kit& kit, std::int32_t colourWord, std::int32_t x, std::int32_t y, std::int32_t entry) {
    // The place is packed with y in the high half and x in the low, so x must not be negative: 122
    // and 145 give 0x0091007A. Entry 1 makes the third word 0x400100.
    kit.recordGameCallWords(kCrEmblemSite, 0x24C208,
                            {32, (y << 16) | x, ((entry & 0xFF) | 0x4000) << 8, asInt(colourOf(kit, colourWord))});
}

void crPlaceSpriteGroup(kit::Kit& kit, std::int32_t index, float x, float y, float scale) {
    static constexpr std::int32_t kCrGroups[6] = {3, 3, 0, 3, 0, 0};
    static constexpr std::int32_t kCrFlags[6] = {0xB300, 0xB310, 0xB300, 0xB310, 0xB300, 0};
    const std::array<std::int32_t, 4> place = {index, floatBits(x), floatBits(y), floatBits(scale)};
    // Two commands carry the one placement: this one by index, the next by group and flags from
    // the tables. Floats travel as their bit patterns. Colour word 243 is read at the moment of
    // the call, so a fade has to be laid on it beforehand.
    kit.commandFloats(0x500, asInt(kCrGroupSite), place);
    // An index outside 0 to 5 takes the table entries of 0, though command 0x500 has already
    // carried it unchanged.
    const std::size_t i = index >= 0 && index < 6 ? static_cast<std::size_t>(index) : 0;
    const std::array<std::int32_t, 6> group = {kCrGroups[i], kCrFlags[i],      floatBits(x),
                                               floatBits(y), floatBits(scale), asInt(colourOf(kit, 243))};
    kit.commandFloats(0x501, asInt(kCrGroupSite), group);
}

// The entry caption and its emblem pair, faded by f.
void crDrawCaptionAndEmblem(kit::Kit& kit, std::int32_t f) {
    crLabelWithShadow(kit, 0, crCentred(kit, 0, kCrEntryCaption), 106, 251, f, kCrEntryCaption);
    // The colour words are shared by the whole screen, so a fade is put on them between a save and
    // a restore. Without the restore, later draws would start from the faded colour.
    kit.saveWord(kCrSaveSite, 0, 251);
    kit.saveWord(kCrSaveSite, 1, 246);
    kit.fadeWord(kCrSaveSite, 251, f);
    kit.fadeWord(kCrSaveSite, 246, f);
    crDrawChoiceEmblem(kit, 251, 122, 145, crWs(kit, 12));
    crDrawChoiceEmblem(kit, 246, 124, 147, crWs(kit, 12));
    kit.restoreWord(kCrSaveSite, 0, 251);
    kit.restoreWord(kCrSaveSite, 1, 246);
}

std::uint32_t crListEntryText(std::int32_t i) {
    const auto u = static_cast<std::uint32_t>(i);
    // The first three entries lie 1 << 22 apart: entry 0 is 0xC0662558 and entry 1 is 0xC0A62558.
    // From entry 3 on the step is nine times that, cut to bits 22 to 29, so entry 3 gives
    // 0x87333F59.
    if (i < 3) return 0xC0262558u + ((u + 1) << 22);
    return 0x80333F59u + (((9 * u + 1) << 22) & 0x3FC00000u);
}

// ---- the list page

void crClassListInput(kit::Kit& kit) {
    kit.selectHintStrip(kCrStripSite, 2);
    // In step 0 a cancel leaves for the race mode list; in step 1 it takes the choice back and the
    // list starts again from frame 0. It counts only once the fade in is over.
    if (crW(kit, 10) == 1 && kit.cancelPressed(kCrCancelSite, 0) != 0) {
        if (crW(kit, 2) != 1) crToRaceModeList(kit);
        crW(kit, 2) = 0;
        crW(kit, 7) = 0;
    }
    crW(kit, 15) = crWs(kit, 7) > 59 ? crW(kit, 12) + 2 : 1;
    if (crW(kit, 2) == 0) {
        // Frame 100 starts the 60 frames that take the list away. The list's own count stops at 80
        // in classListStep, so it does not run into 100 by itself.
        if (crWs(kit, 7) <= 19 || crW(kit, 10) != 1 || kit.decidePressed(kCrDecideSite, 0) == 0) return;
        crW(kit, 2) = 1;
        crW(kit, 7) = 100;
    }
    // The page changes when frame 160 is reached, or sooner on a second press. The test against
    // 100 keeps the press that set it from counting as the second one.
    if (crW(kit, 2) == 1 &&
        (crW(kit, 7) == 160 || (crW(kit, 7) != 100 && crW(kit, 10) == 1 && kit.decidePressed(kCrDecideSite, 0) != 0))) {
        // Word 9 at 18 means the class page's 18-frame moves are already finished on arrival.
        crW(kit, 9) = 18;
        crW(kit, 2) = 2;
        crW(kit, 7) = 160;
        crW(kit, 6) = 0;
        // pool word 1 is cleared by the caller's copy
    }
    // Reached once an entry is decided: the caption comes in while the list goes, and
    // crDrawClassPageTitles carries it on.
    crDrawCaptionAndEmblem(kit, 127 - crEased(kit, crWs(kit, 7) - 100, 60, 127));
}

void crDrawListPage(kit::Kit& kit) {
    const std::int32_t a = crWs(kit, 7);
    const std::int32_t e = crEnvelope(kit, a, 60, 100, 160, 127);
    const std::int32_t extra = crExtraEntries(kit);
    // Two entries begin lower, at 176 and 208, while three stand at 160, 192 and 224.
    const std::int32_t top = extra == 1 ? 176 : 160;
    drawFadedLabel(kit, kCrLabelSite, 0, 16, 67, 251, 127 - crEased(kit, a, 60, 127), kCrTitle);
    const std::int32_t fonts[3] = {0, 5, 5};
    const std::int32_t ys[3] = {98, 122, 132};
    for (int i = 0; i < 3; ++i)
        crLabelWithShadow(kit, fonts[i], crCentred(kit, fonts[i], kCrListHeadings[i]), ys[i], 251, 127 - e,
                          kCrListHeadings[i]);
    // The cursor bar round the selected entry.
    const std::int32_t selected = crWs(kit, 12);
    const std::uint32_t selectedText = crListEntryText(selected);
    // g grows to half the text width in 18 frames after a cursor move. The stretched part starts
    // at 308 - g and is 2g + 14 long, so it ends at 322 + g, where the end piece is drawn: for a
    // text 100 wide, 258 to 372.
    const std::int32_t g = crEased(kit, crWs(kit, 9), 18, kit.textWidth(kCrWidthSite, 0, selectedText) / 2);
    const std::int32_t y = 32 * selected + top - 4;
    kit.saveWord(kCrSaveSite, 0, 251);
    kit.saveWord(kCrSaveSite, 1, 246);
    const std::int32_t barFade = 127 - crEased(kit, crWs(kit, 9), 18, 127);
    // Both fades go on the same word in turn, so the bar follows its own opening as well as the
    // page's coming and going.
    for (std::int32_t word : {251, 246}) {
        kit.fadeWord(kCrSaveSite, word, barFade);
        kit.fadeWord(kCrSaveSite, word, 127 - e);
    }
    kit.drawSpriteVariant(kCrBarSite, 84, 308 - g, y, 2 * g + 14, colourOf(kit, 251));
    kit.drawSpriteVariant(kCrBarSite, 84, 310 - g, y + 2, 2 * g + 14, colourOf(kit, 246));
    kit.drawSprite(kCrBarSite, 88, g + 322, y, kMask, 1, colourOf(kit, 251));
    kit.drawSprite(kCrBarSite, 88, g + 324, y + 2, kMask, 1, colourOf(kit, 246));
    kit.restoreWord(kCrSaveSite, 0, 251);
    kit.restoreWord(kCrSaveSite, 1, 246);
    // The entries: plain texts and shadows under the three words faded once.
    constexpr std::int32_t entryWords[3] = {251, 248, 246};
    for (std::int32_t k = 0; k < 3; ++k) kit.saveWord(kCrSaveSite, k, entryWords[k]);
    for (const std::int32_t word : entryWords) kit.fadeWord(kCrSaveSite, word, 127 - e);
    // extra counts the entries beyond the first, hence the <=; classListStep gives the cursor
    // extra + 1 places for the same reason.
    for (std::int32_t i = 0; i <= extra; ++i) {
        const std::uint32_t text = crListEntryText(i);
        const std::int32_t x = crCentred(kit, 0, text);
        kit.drawText(kCrLabelSite, 0, x, 32 * i + top, text, colourOf(kit, i == selected ? 248 : 251));
        kit.drawText(kCrShadowSite, 0, x + 2, 32 * i + top + 2, text, colourOf(kit, 246));
    }
    for (std::int32_t k = 0; k < 3; ++k) kit.restoreWord(kCrSaveSite, k, entryWords[k]);
    const std::int32_t m = crEased(kit, a, 30, 130);
    kit.saveWord(kCrSaveSite, 0, 243);
    kit.fadeWord(kCrSaveSite, 243, 127 - e);
    kit.drawLine(kCrLineSite, 320 - m, 114, 320 + m, 114, colourOf(kit, 243), colourOf(kit, 243), kMask);
    kit.restoreWord(kCrSaveSite, 0, 243);
    // Comes last because later draws lie beneath earlier ones.
    drawSelectBackdrop(kit, 0, 0);
}

// ---- the class page

void crClassPageInput(kit::Kit& kit, ClassRoundPool& pool) {
    const std::int32_t e = crDifficultyRow(kit);
    const std::int32_t entry = crWs(kit, 12);
    if (entry == 1) {
        kit.selectHintStrip(kCrStripSite, 2);
        // The prompt is written when the timer stands at 0. A move sets it to 0, a locked class to
        // -120, so prompt 5 stays up until it has counted back. Class 2 at difficulty 1 gives 22 +
        // 13 + 1 = 36.
        const std::uint32_t old = pool[class_pool::promptTimer];
        pool[class_pool::promptTimer] += 1;
        if (old == 0) crW(kit, 15) = static_cast<std::uint32_t>(11 * crWs(kit, 6) + 13 + e);
    } else {
        kit.selectHintStrip(kCrStripSite, 12);
        crW(kit, 15) = entry == 0 ? static_cast<std::uint32_t>(e + 6) : 50u;
    }
    crW(kit, 3) = 4;
    // Step 3 passes without a press, because frame 400 has to be watched for below.
    if (crW(kit, 2) == 3 || (crWs(kit, 7) > 180 && kit.decidePressed(kCrDecideSite, 0) != 0)) {
        // A locked class leaves the step and the frame as they are, so choosing simply goes on.
        if (entry == 1 && crClassesOpen(kit) < crWs(kit, 6) + 1) {
            crCue(kit, kCrLockedCue);
            crW(kit, 15) = 5;
            pool[class_pool::promptTimer] = static_cast<std::uint32_t>(-120);
        } else {
            if (crW(kit, 2) == 2) {
                // Frame 300 starts the 100 frames in which the chosen name slides aside. The class
                // is stored counted from 1, so word 6 at 2 stores 3, while entry 0 stores 0 and
                // entry 2 stores 5.
                crW(kit, 7) = 300;
                kit.writeHalfAt(kClassWord, entry == 0 ? 0u : entry == 2 ? 5u : crW(kit, 6) + 1);
                crW(kit, 2) = 3;
                kit.writeHalfAt(kClassListWord, entry != 0 ? 1u : 0u);
            }
            // The frame was just set to 300 on a first press, so the same press cannot pass the
            // test against 320. The random row is drawn before step 4, since the rounds page reads
            // its words.
            if (crW(kit, 7) == 400 || (crWs(kit, 7) > 320 && kit.decidePressed(kCrDecideSite, 0) != 0)) {
                shuffleRandomRow(kit);
                crW(kit, 7) = 400;
                crW(kit, 2) = 4;
            }
        }
    }
    // Goes back to the list even from step 3. Without extra entries there is no list to go back
    // to, so the screen is left as well.
    if (crW(kit, 10) == 1 && kit.cancelPressed(kCrCancelSite, 0) != 0) {
        crW(kit, 7) = 0;
        crW(kit, 2) = 0;
        if (crExtraEntries(kit) == 0) crToRaceModeList(kit);
    }
    crW(kit, 9) += 1;
    // The count waits at 299 for a decision. That sets 300, and this line makes it 301 in the same
    // call, the frame on which cue 8 sounds.
    if (crW(kit, 7) != 299) crW(kit, 7) += 1;
}

void crDrawClassPagePictures(kit::Kit& kit, std::int32_t a) {
    const std::int32_t b = a - 300;
    float c = 0.0f;
    if (a == 301) crCue(kit, 8);
    if (a >= 300) {
        // The scale goes from 2.5 down to 0.5 in 80 frames. Once it is no larger than the settled
        // scale, the second group appears and slides from x 300 to 120, where the rounds page
        // places its own.
        c = 2.5f - kit.ease(kCrEaseSite, b, 80, 2);
        kit.saveWord(kCrSaveSite, 0, 243);
        kit.fadeWord(kCrSaveSite, 243, 127 - crEnvelope(kit, b, 16, 20, 100, 47));
        crPlaceSpriteGroup(kit, 0, static_cast<float>(crEased(kit, b, 100, 360) - 20), 192.0f, c);
        kit.restoreWord(kCrSaveSite, 0, 243);
        const float settled = kit.exeFloat(kCrGroupScales);
        if (c <= settled) {
            dimColourWord(kit, 96, 127 - crEased(kit, b, 100, 127));
            crPlaceSpriteGroup(kit, 1, static_cast<float>(300 + crEased(kit, b, 100, -180)), 192.0f, settled);
        }
    }
    // Class 4 has one round and so one row. The rows slide from x 50 to 230 between frames 340 and
    // 400, at y 110, 162, 214 and 266, and crDrawRoundRows goes on from these places.
    const int rounds = classWord(kit) == 4 ? 1 : 4;
    const float scale = kit.exeFloat(kCrGroupScales + 4);
    for (int i = 0; i < rounds; ++i) {
        kit.saveWord(kCrSaveSite, 0, 243);
        kit.fadeWord(kCrSaveSite, 243, 127 - crEased(kit, a - 340, 60, 127));
        crPlaceSpriteGroup(kit, 2, static_cast<float>(50 + crEased(kit, a - 340, 60, 180)),
                           static_cast<float>(52 * i + 110), scale);
        kit.restoreWord(kCrSaveSite, 0, 243);
    }
}

void crDrawDottedGauge(kit::Kit& kit) {
    // Ten marks, from x 200 to 416. The caller has to fade words 243 and 246 first, as their
    // colours are read here.
    for (std::int32_t x = 200; x <= 416; x += 24) {
        kit.drawQuad(kCrGaugeSite, asInt(kCrPicture), x, 260, 18, 16, colourOf(kit, 243), kMask, 1);
        kit.drawQuad(kCrGaugeSite, asInt(kCrPicture), x + 2, 262, 18, 16, colourOf(kit, 246), kMask, 1);
        kit.readWord(kCrGaugeSite, 246);
        kit.readWord(kCrGaugeSite, 243);
        kit.recordGameCallWords(kCrGaugeSite, 0x261FD0, {x, 234, x + 18, 250});
    }
}

void crDrawEntryCaption(kit::Kit& kit, std::int32_t a, std::int32_t x0, std::int32_t entry) {
    const std::uint32_t caption = crFormatExeText(kit, kCrCaptionFormat, crCaptionAddress(kit, entry == 0 ? 0 : 5));
    const std::int32_t width = kit.textWidth(kCrWidthSite, 2, caption);
    // The caption eases in but does not fade out again, because the rounds page goes on drawing it
    // at the place it slides to. The suffix and everything under it leave with the page.
    drawFadedLabel(kit, kCrLabelSite, 2, x0 + 300 - width / 2, 184, 251, 127 - crEased(kit, a - 160, 60, 127), caption);
    drawFadedLabel(kit, kCrLabelSite, 2, x0 + 300 + width / 2, 184, 251, crClassPageFade(kit, a), kCrCaptionSuffix);
    const std::int32_t f = crClassPageFade(kit, a);
    crLabelWithShadow(kit, 5, crCentred(kit, 5, kCrClassHeading), 215, 243, f, kCrClassHeading);
    kit.saveWord(kCrSaveSite, 0, 243);
    kit.saveWord(kCrSaveSite, 1, 246);
    kit.fadeWord(kCrSaveSite, 243, f);
    kit.fadeWord(kCrSaveSite, 246, f);
    crDrawDottedGauge(kit);
    kit.restoreWord(kCrSaveSite, 0, 243);
    kit.restoreWord(kCrSaveSite, 1, 246);
}

std::uint32_t crClassName(kit::Kit& kit, std::int32_t cls) {
    return crFormatExeText(kit, kCrCaptionFormat, crCaptionAddress(kit, 1 + cls));
}

void crDrawClassName(kit::Kit& kit, std::int32_t a, std::int32_t x0, bool active) {
    const std::int32_t cls = crWs(kit, 6);
    const std::uint32_t name = crClassName(kit, cls);
    const std::int32_t width = kit.textWidth(kCrWidthSite, 2, name);
    const std::int32_t x = x0 + 300 - width / 2;
    const std::int32_t blink = crWs(kit, 9);
    std::int32_t emblemFade = 0;
    std::int32_t nameFade = 0;
    std::int32_t suffixFade = 0;
    const bool locked = active && crClassesOpen(kit) < cls + 1;
    if (active) {
        // For a locked class the emblem stops at a fade of 95 and the name at 115, so both stay
        // dim; an open class goes on to 0. A move restarts this by setting word 9 to 0.
        emblemFade = 127 - crEased(kit, blink, 18, locked ? 32 : 127);
        nameFade = suffixFade = 127 - crEased(kit, blink, 18, locked ? 12 : 127);
    } else {
        // Outside the choosing frames the emblem and suffix come and go with the page, while the
        // name stays to be carried over to the rounds page.
        emblemFade = suffixFade = 127 - crEnvelope(kit, a - 160, 60, 140, 200, 127);
        nameFade = 127 - crEased(kit, a - 160, 60, 127);
    }
    kit.saveWord(kCrSaveSite, 3, 251);
    kit.fadeWord(kCrSaveSite, 251, emblemFade);
    kit.drawSprite(kCrSpriteSite, 219 + cls, 180, 183, kMask, 1, colourOf(kit, 251));
    kit.restoreWord(kCrSaveSite, 3, 251);
    // A class not open: its notice after the emblem, over the dim name.
    if (locked)
        drawFadedLabel(kit, kCrLabelSite, 6, 284, 187, 252, 127 - crEased(kit, blink, 18, 127), kCrLockedNotice);
    drawFadedLabel(kit, kCrLabelSite, 2, x, 184, 251, nameFade, name);
    drawFadedLabel(kit, kCrLabelSite, 2, x0 + 300 + width / 2, 184, 251, suffixFade, kCrCaptionSuffix);
}

void crDrawClassWheel(kit::Kit& kit, const ClassRoundPool& pool, std::int32_t a, bool active) {
    const std::int32_t k = asInt(pool[class_pool::direction]);
    const std::int32_t blink = crWs(kit, 9);
    // After a move the names start 20 away and reach their places in 18 frames. When k is 1 the
    // first name begins at 242 and ends at 222, so it seems to move up from the place it had
    // before.
    const std::int32_t d = crEased(kit, blink, 18, -20 * k) + 20 * k;
    // The class just left comes back into the wheel, at the bottom (3) after a move to the next
    // one and at the top (1) after a move back, and fades in there.
    const std::int32_t arrived = k < 0 ? 1 : 3;
    for (std::int32_t i = 1; i <= 3; ++i) {
        // The remainder wraps round the four classes: with class 3 chosen the wheel reads 0, 1, 2.
        const std::uint32_t name = crClassName(kit, (crWs(kit, 6) + i) % 4);
        const std::int32_t width = kit.textWidth(kCrWidthSite, 2, name);
        const std::int32_t fade = active && k != 0 && i == arrived ? 127 - crEased(kit, blink, 18, 127)
                                                                   : 127 - crEnvelope(kit, a - 160, 60, 140, 200, 127);
        const std::int32_t y = 202 + 20 * i + d;
        crLabelWithShadow(kit, 2, 300 - width / 2, y, 251, fade, name);
        crLabelWithShadow(kit, 2, 300 + width / 2, y, 251, fade, kCrCaptionSuffix);
    }
    if (active && k != 0) {
        const std::uint32_t name = crClassName(kit, crWs(kit, 6));
        const std::int32_t width = kit.textWidth(kCrWidthSite, 2, name);
        // The newly chosen name leaves the wheel while it fades: up from 222 to 202 after a move
        // to the next class, down from 262 to 282 after a move back.
        const std::int32_t y = (k > 0 ? 202 : 282) + d;
        const std::int32_t fade = crEased(kit, blink, 18, 127);
        crLabelWithShadow(kit, 2, 300 - width / 2, y, 251, fade, name);
        crLabelWithShadow(kit, 2, 300 + width / 2, y, 251, fade, kCrCaptionSuffix);
    }
}

void crClassPageSelector(kit::Kit& kit, ClassRoundPool& pool, std::int32_t a, std::int32_t entry) {
    // The sum changes the top byte alone and relies on wrapping: an envelope of 0 takes 128 from
    // the alpha and one of 127 takes 1. An alpha of 0x80 thus runs between 0 and 0x7F.
    const std::uint32_t lineColour =
        colourOf(kit, 243) + (static_cast<std::uint32_t>(crEnvelope(kit, a - 160, 60, 140, 200, 127) - 128) << 24);
    kit.drawLine(kCrLineSite, 96, 290, 544, 290, lineColour, lineColour, kMask);
    const std::int32_t x0 = crEased(kit, a - 300, 100, -180);
    if (entry != 1) {
        crDrawEntryCaption(kit, a, x0, entry);
        return;
    }
    // The class can change from frame 220 until a decision moves the step to 3. kit.pads has to be
    // set by now.
    if (crW(kit, 2) == 2 && a >= 220) {
        const std::uint16_t repeat = (*kit.pads)[0].repeat;
        if ((repeat & 0x4000) != 0) {
            pool[class_pool::direction] = 1;
            crW(kit, 9) = 0;
            crW(kit, 6) = (crW(kit, 6) + 1) % 4;
            // At 0 the timer has crClassPageInput write the new class's prompt on the next frame.
            pool[class_pool::promptTimer] = 0;
            crCue(kit, kCrMoveCue);
        }
        if ((repeat & 0x1000) != 0) {
            crW(kit, 9) = 0;
            // Adding 3 and taking the remainder steps back without going below 0: class 0 becomes
            // 3.
            crW(kit, 6) = (crW(kit, 6) + 3) % 4;
            pool[class_pool::direction] = static_cast<std::uint32_t>(-1);
            pool[class_pool::promptTimer] = 0;
            crCue(kit, kCrMoveCue);
        }
    }
    // In these frames the fades follow word 9, the count since the last move; before and after
    // them they follow the page's frame.
    const bool active = a >= 220 && a < 300;
    crDrawClassName(kit, a, x0, active);
    crDrawClassWheel(kit, pool, a, active);
}

void crDrawClassPageBands(kit::Kit& kit, std::int32_t a, std::int32_t entry) {
    const std::int32_t t = a - 160;
    const std::uint32_t f =
        colourOf(kit, 243) + (static_cast<std::uint32_t>(crEnvelope(kit, t, 60, 140, 200, 127) - 128) << 24);
    const std::int32_t g = crEased(kit, t, 60, 640);
    kit.drawLine(kCrLineSite, 0, 176, g, 176, f, f, kMask);
    kit.drawLine(kCrLineSite, 0, 178, g, 178, f, f, kMask);
    kit.drawLine(kCrLineSite, 640, 206, 640 - g, 206, f, f, kMask);
    kit.drawLine(kCrLineSite, 640, 208, 640 - g, 208, f, f, kMask);
    // The entries have a colour word apiece, 113 for entry 0. With 104 as the envelope's height
    // the fade stops at 23, so the band does not reach full strength.
    const std::int32_t band = 113 + entry;
    kit.saveWord(kCrSaveSite, 0, band);
    kit.fadeWord(kCrSaveSite, band, 127 - crEnvelope(kit, t, 60, 140, 200, 104));
    kit.drawQuad(kCrQuadSite, asInt(kCrPicture), 0, 179, 640, 28, colourOf(kit, band), kMask, 1);
    kit.restoreWord(kCrSaveSite, 0, band);
}

void crDrawClassPageTitles(kit::Kit& kit, std::int32_t a) {
    // The title and emblem came over from the list page in full; from frame 300 they go in 60
    // frames.
    const std::int32_t f = crEased(kit, a - 300, 60, 127);
    crLabelWithShadow(kit, 0, 16, 67, 251, f, kCrTitle);
    crDrawCaptionAndEmblem(kit, f);
    const std::int32_t ys[3] = {296, 310, 324};
    for (int i = 0; i < 3; ++i)
        crLabelWithShadow(kit, 5, crCentred(kit, 5, kCrClassLines[i]), ys[i], 251, crClassPageFade(kit, a),
                          kCrClassLines[i]);
}

// ---- the rounds page

std::int32_t crRoundGroup(kit::Kit& kit, std::int32_t row, std::int32_t round) {
    return asInt(gameWord(kit, kCrRoundGroups + static_cast<std::uint32_t>(16 * row + 4 * round)));
}

void crDrawRoundRows(kit::Kit& kit, std::int32_t a, std::int32_t cls) {
    const int rows = cls == 4 ? 1 : 4;
    const float scale = kit.exeFloat(kCrGroupScales + 12);
    for (std::int32_t i = 0; i < rows; ++i) {
        kit.saveWord(kCrSaveSite, 0, 243);
        std::int32_t lift = 0;
        if (i > 0) {
            // From frame 480 to 520 the lower rows fade out while closing up under the first: row
            // 1 goes from y 162 to 122. The first row stays, and cue 9 marks the end of the move.
            kit.fadeWord(kCrSaveSite, 243, crEased(kit, a - 480, 40, 127));
            lift = crEased(kit, a - 480, 40, -40 * i);
        } else if (a == 520) {
            crCue(kit, 9);
        }
        crPlaceSpriteGroup(kit, 4, 230.0f, static_cast<float>(52 * i + 110 + lift), scale);
        kit.restoreWord(kCrSaveSite, 0, 243);

        std::int32_t h = 0;
        std::int32_t offset = 52 * i;
        if (cls == 4 || a < 500) {
            // The rows come in together from frame 400. The lower ones leave from the bottom up,
            // row 3 at frame 460, row 2 at 465 and row 1 at 470.
            h = a >= 460 && i > 0 ? crEased(kit, a + 5 * i - 475, 30, 127) : 127 - crEased(kit, a - 400, 30, 127);
        } else {
            // From frame 500 the rounds take turns, 500 frames apart in a cycle of 2000. The 3120
            // puts round 0 at 1620 on frame 500, already past its 80-frame entry; it fades out
            // while m runs from 0 to 80, on frames 880 to 960.
            const std::int32_t m = (a + 3120 - 500 * i) % 2000;
            h = m > 1540 ? 127 - crEased(kit, m - 1540, 80, 127) : m < 80 ? 127 - crEased(kit, 80 - m, 80, 127) : 127;
            offset = 0;
        }
        kit.saveWord(kCrSaveSite, 0, 251);
        kit.fadeWord(kCrSaveSite, 251, h);
        static constexpr std::int32_t kCrXs[6] = {250, 272, 293, 312, 331, 365};
        for (int p = 0; p < 6; ++p) {
            kit.drawSprite(kCrRowSpriteSite, 30, kCrXs[p], 96 + offset, kMask, 1, colourOf(kit, 251));
            std::vector<kit::CallRecord>& calls = kit.trace().calls;
            // Changes the call recorded last, so no other draw may come between drawSprite and
            // here. The first five sprites get steps of 24; the sixth depends on the round, 120
            // for round 0 and 144 for round 1.
            if (!calls.empty()) calls.back().args[16] = p < 5 ? 24 * p : 120 + 24 * i;
        }
        kit.restoreWord(kCrSaveSite, 0, 251);
    }
}

void crDrawRoundCourseInfo(kit::Kit& kit, std::int32_t a, std::int32_t cls, std::int32_t row) {
    if (a <= 499) return;
    const int rounds = cls == 4 ? 1 : 4;
    for (std::int32_t i = 0; i < rounds; ++i) {
        // Class 4 has no cycle: c stays 0 through frame 580 and is 1700 from 581 on. The other
        // classes use the same count as crDrawRoundRows.
        const std::int32_t c = cls == 4 ? (a + 1120 < 1701 ? 0 : 1700) : (a - 500 * i + 3120) % 2000;
        // The rounds lie 500 apart, so the remainder seen by round 0 sounds the cue for whichever
        // round is coming in: on frame 950 round 1 stands at 1570.
        if (c % 500 == 70 && i == 0 && crW(kit, 2) == 4) crCue(kit, 9);
        std::int32_t d = 0;
        // d is a strength, 0 for gone and 127 for full, the reverse of the fades. Before frame 580
        // round 0 alone gets one.
        if (a >= 580 && cls != 4)
            d = c >= 1541 ? crEased(kit, c - 1540, 80, 127) : c < 80 ? crEased(kit, 80 - c, 80, 127) : 0;
        else if (i == 0)
            d = crEased(kit, c - 1540, 80, 127);
        const std::int32_t k = crRoundGroup(kit, row, i);
        kit.saveWord(kCrSaveSite, 0, 81);
        kit.fadeWord(kCrSaveSite, 81, 127 - d);
        kit.recordGameCallWords(
            kCrRoutineSite, 0x24C208,
            {31, (136 << 16) | 250, (crEased(kit, d, 64, 64) << 16) | ((k * 256) & 0xFFFF), asInt(colourOf(kit, 81))});
        kit.restoreWord(kCrSaveSite, 0, 81);
        const std::uint32_t facts = withAlpha(d, 0x808080);
        // The length is split at the thousands: 4512 is passed on as 4 and 512.
        const auto length = static_cast<std::int16_t>(
            kit.exeHalf(kCrCourseRows + 4 + kCrCourseRowBytes * static_cast<std::uint32_t>(k)));
        kit.drawText(kCrTextSite, 6, 250, 144, formatWithNumbers(kit, kCrFactFormats[0], length / 1000, length % 1000),
                     facts);
        kit.drawText(kCrTextSite, 6, 250, 160,
                     formatWithNumber(kit, kCrFactFormats[1],
                                      asInt(gameWord(kit, kCrClassLaps + 4 * static_cast<std::uint32_t>(cls)))),
                     facts);
        kit.drawText(
            kCrTextSite, 6, 250, 176,
            formatWithNumber(kit, kCrFactFormats[2],
                             asInt(gameWord(kit, kCrRoundNumbers + static_cast<std::uint32_t>(16 * cls + 4 * i)))),
            facts);
        // The turns lie 500 apart, so at most one round is past 1580 and the prompt belongs to
        // that one. With word 6 at 2, round 1 and row 6 it is 22 + 1 + 20 = 43.
        if (c > 1580) {
            const std::int32_t entry = crWs(kit, 12);
            if (entry == 1) {
                crW(kit, 15) = static_cast<std::uint32_t>(11 * crWs(kit, 6) + i + (row == 6 ? 20 : 16));
                if (row == 6) {
                    results::setCareerByteAt(
                        kit, kCrCareerShownTime,
                        static_cast<std::uint8_t>(crW(kit, kCrRandomTimes + static_cast<std::size_t>(i))));
                    // Class 3 stores its group 7 higher, so group 4 goes in as 11; classRoundLeave
                    // sets the reverse value for the same class.
                    results::setCareerByteAt(
                        kit, kCrCareerShownGroup,
                        static_cast<std::uint8_t>(crW(kit, kCrRandomGroups + static_cast<std::size_t>(i)) +
                                                  (cls == 3 ? 7 : 0)));
                }
            } else {
                crW(kit, 15) = static_cast<std::uint32_t>(entry == 0 ? i + 9 : i + 51);
            }
        }
    }
}

void crDrawCoursePictures(kit::Kit& kit, std::int32_t a, std::int32_t cls, std::int32_t row) {
    if (a <= 499) return;
    const int rounds = cls == 4 ? 1 : 4;
    for (std::int32_t i = 0; i < rounds; ++i) {
        std::int32_t t = 0;
        std::int32_t scale = 80;
        if (cls == 4) {
            t = a + 3120 >= 1701 ? 160 : -1540;
            scale = 90;
        } else {
            // During a change two rounds draw at once: on frame 930 round 0 is at 50 and going,
            // with t 30, and round 1 is at 1550 and coming, with t 10. Between those spans a round
            // draws no pictures.
            const std::int32_t m = (a + 3120 - 500 * i) % 2000;
            if (m >= 1541)
                t = m - 1540;
            else if (m < 80)
                t = 80 - m;
            else
                continue;
        }
        const std::int32_t e = crEased(kit, t, 80, scale);
        if (e == 0) continue;
        const std::int32_t k = crRoundGroup(kit, row, i);
        const std::uint32_t colour = withAlpha(e, 0x808080);
        kit.drawSprite(kCrSpriteSite, 34 + k, 224, 70, kMask, 1, colour);
        kit.drawPictureCall(kCrPictureSite, asInt(0x1E307B4u + 4u * static_cast<std::uint32_t>(k)), 0);
        kit.drawSprite(kCrSpriteSite, 41, 0, 0, kMask, 1, colour);
        kit.drawPictureCall(kCrPictureSite, asInt(0x1E307D0u + 4u * static_cast<std::uint32_t>(k)), 0);
    }
}

} // namespace

std::int32_t classWord(kit::Kit& kit) { return static_cast<std::int16_t>(kit.readHalfAt(kClassWord)); }

std::int32_t classRowOf(kit::Kit& kit, std::int32_t cls) {
    // With five or more classes open, classes 1 to 3 share row 6, the one shuffleRandomRow serves;
    // 0, 4 and 5 keep their own.
    return crClassesOpen(kit) >= 5 && cls >= 1 && cls <= 3 ? 6 : cls;
}

bool classRoundLeave(kit::Kit& kit, ClassRoundPool& pool, std::int32_t row) {
    // Through the fade in the entry, step and counters are put back to 0 on each call, so
    // selectClassRound takes case 0 and a choice made then does not last.
    if (crW(kit, 10) == 0) {
        if (kit.fadeInStep(kCrFadeInSite) == 1) crW(kit, 10) = 1;
        for (std::size_t i : {8u, 12u, 2u, 9u}) crW(kit, i) = 0;
    }
    // Word 8 counts up from a decision on the rounds page and runs past 60 while the fade goes on,
    // so word 10 at 2 has to keep the leaving alive.
    if (crW(kit, 10) != 2 && crW(kit, 8) != 60) return false;
    if (!kit.fadeOutStep(kCrFadeOutSite)) {
        crW(kit, 10) = 2;
        return false;
    }
    const std::int32_t cls = classWord(kit);
    // No round is added to the offset: the result is that of round 0, and the round half is
    // cleared to match.
    pool[class_pool::timeOfDay] = gameWord(kit, kCrRoundTimes + static_cast<std::uint32_t>(16 * row));
    pool[class_pool::group] = gameWord(kit, kCrRoundGroups + static_cast<std::uint32_t>(16 * row));
    pool[class_pool::reverse] = cls == 3 ? 1u : 0u;
    kit.writeHalfAt(kRoundWord, 0);
    if (cls == 4) {
        for (std::size_t first : {94u, 97u, 100u, 103u, 106u, 109u})
            if (crCareerAt(kit, first) == 2 && crCareerAt(kit, first + 1) == 0)
                results::setCareerByteAt(kit, first + 1, 1);
    }
    // With word 10 back at 0, the next visit begins with a new fade in.
    for (std::size_t i : {10u, 7u, 8u, 9u, 2u, 11u, 12u}) crW(kit, i) = 0;
    pool[class_pool::chosen] = 1;
    return true;
}

MenuResult classListStep(kit::Kit& kit, ClassRoundPool& pool) {
    // Comparing the step before and after the input catches the change to the class page, whose
    // timer must start at 0 for its first prompt to be written.
    const std::uint32_t before = crW(kit, 2);
    crClassListInput(kit);
    if (before != 2 && crW(kit, 2) == 2) pool[class_pool::promptTimer] = 0;
    // The cursor moves in step 0 alone, so the entry is fixed once decided. Word 9 at 0 makes the
    // bar open anew round the new entry.
    if (crW(kit, 2) == 0 && kit.moveCursor(kCrCursorSite, crExtraEntries(kit) + 1, 0, 0, kCrMoveCue)) crW(kit, 9) = 0;
    crW(kit, 9) += 1;
    if (crW(kit, 7) != 80) crW(kit, 7) += 1;
    crDrawListPage(kit);
    return {};
}

MenuResult classPageStep(kit::Kit& kit, ClassRoundPool& pool, std::int32_t /*row*/) {
    crClassPageInput(kit, pool);
    // Read after the input, so the drawing sees the frame already counted on and any jump made in
    // this call.
    const std::int32_t a = crWs(kit, 7);
    const std::int32_t entry = crWs(kit, 12);
    crDrawClassPagePictures(kit, a);
    crClassPageSelector(kit, pool, a, entry);
    crDrawClassPageBands(kit, a, entry);
    crDrawClassPageTitles(kit, a);
    drawSelectBackdrop(kit, 0, a - 300);
    return {};
}

MenuResult roundsPageStep(kit::Kit& kit, ClassRoundPool& pool, std::int32_t row) {
    const std::int32_t cls = classWord(kit);
    kit.selectHintStrip(kCrStripSite, cls == 4 ? 12 : 18);
    // A decision starts word 8 at 1, and from then on it counts one a call and shuts off cancel.
    // At 60 classRoundLeave starts the fade out.
    if (crWs(kit, 8) >= 1) {
        crW(kit, 8) += 1;
        crW(kit, 2) = 5;
    } else if ((*kit.pads)[0].decide != 0) {
        crCue(kit, 11);
        crW(kit, 2) = 5;
        crW(kit, 8) = 1;
    }
    if (crW(kit, 8) == 0 && kit.cancelPressed(kCrCancelSite, 0) != 0) {
        // Frame 160 replays the class page's entry. For entry 1, the timer at -1 has the prompt
        // written on the second frame there.
        crW(kit, 7) = 160;
        crW(kit, 2) = 2;
        pool[class_pool::promptTimer] = static_cast<std::uint32_t>(-1);
    }
    crW(kit, 7) += 1;
    const std::int32_t a = crWs(kit, 7);
    const std::int32_t n = crWs(kit, 8);
    // Until a decision the group and caption stand at 120, where the class page left them;
    // afterwards they slide right by 200 in 60 frames.
    const std::int32_t slide = crEased(kit, n, 60, 200);
    crPlaceSpriteGroup(kit, 3, static_cast<float>(120 + slide), 192.0f, kit.exeFloat(kCrGroupScales + 8));
    const std::uint32_t caption = crFormatExeText(kit, kCrCaptionFormat, crCaptionAddress(kit, cls));
    drawFadedLabel(kit, kCrLabelSite, 2, slide - kit.textWidth(kCrWidthSite, 2, caption) / 2 + 120, 184, 251, 0,
                   caption);
    if (n > 0) kit.recordGameCallWords(kCrRoutineSite, 0x259D98, {crEased(kit, n, 60, 127) << 24, 1, 0, 0});
    crDrawRoundRows(kit, a, cls);
    if (a > 519) {
        const std::int32_t fade = 127 - crEased(kit, a - 520, 80, 127);
        const auto c = static_cast<std::uint32_t>(cls);
        drawFadedLabel(kit, kCrLabelSite, 11, 250, 202, 251, fade,
                       formatWithText(kit, kCrClassLineFormats[0], kCrClassNames + 9 * c));
        drawFadedLabel(kit, kCrLabelSite, 11, 250, 222, 251, fade,
                       crFormatExeText(kit, kCrClassLineFormats[1], kCrClassLineTexts + 4 * c));
        drawFadedLabel(kit, kCrLabelSite, 11, 250, 242, 251, fade, kCrClassThirdLine);
    }
    crDrawRoundCourseInfo(kit, a, cls, row);
    if (a > 499) {
        const std::uint32_t rule = withAlpha(crEased(kit, a - 500, 80, 127), 0xB2FF);
        kit.drawLine(kCrLineSite, 240, 194, 620, 194, rule, rule, kMask);
        kit.recordGameCallWords(kCrRoutineSite, 0x25A110,
                                {crEased(kit, a - 500, 80, 246), crEased(kit, a - 500, 80, 168), 419, 206});
        for (std::int32_t y = 0; y <= 444; y += 4)
            kit.drawLine(kCrLineSite, 0, y, 640, y, colourOf(kit, 128), colourOf(kit, 128), kMask);
    }
    crDrawCoursePictures(kit, a, cls, row);
    // Skips ahead to the next round: on frame 650 the count becomes 920, and on 921 round 1 starts
    // to come in. From 421 frames into a turn the change is already running, so the press does
    // nothing.
    if (((*kit.pads)[0].pressed & 0x4000) != 0 && a % 500 < 421)
        crW(kit, 7) = static_cast<std::uint32_t>(a / 500 * 500 + 420);
    return {};
}

void shuffleRandomRow(kit::Kit& kit) {
    crW(kit, kCrSeedWord) = crW(kit, kCrSeedSource) & 0xFFFFu;
    std::array<std::uint32_t, 6> list = {0, 1, 2, 3, 4, 5};
    std::size_t left = list.size();
    // Draws four different groups out of six by closing the list over the one taken. Places 2 and
    // 2 give groups 2 and 3, as 3 has moved down into place 2.
    for (std::size_t r = 0; r < 4; ++r) {
        const std::size_t n = kit.nextRandom() % left;
        crW(kit, kCrRandomGroups + r) = list[n];
        for (std::size_t j = n; j + 1 < left; ++j) list[j] = list[j + 1];
        --left;
    }
    for (std::size_t r = 0; r < 4; ++r) {
        // A number is drawn even where group 5 or a count of 0 ignores it, so a call uses eight
        // random numbers whatever the groups.
        std::uint32_t v = kit.nextRandom();
        const std::uint32_t k = crW(kit, kCrRandomGroups + r);
        const std::uint32_t count = kit.exeByte(kCrCourseRows + kCrCourseRowBytes * k);
        v = k != 5 && count != 0 ? v % count : 0;
        // v picks among the bytes after the count: group 3 with v at 1 reads byte 110 of the
        // table.
        crW(kit, kCrRandomTimes + r) = kit.exeByte(kCrCourseRows + 1 + kCrCourseRowBytes * k + v);
    }
    crW(kit, kCrRandomRowFlag) = 1;
}

MenuResult selectClassRound(kit::Kit& kit, std::size_t row) {
    MenuWork& work = *kit.work;
    const int r = static_cast<int>(row);
    ClassRoundPool pool{};
    // The steps change this copy, which is written back whole below; a change made straight to
    // this row of work.pool meanwhile would be lost.
    for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = work.pool(r, i);
    // Cleared on entry, so a finished choice stands until the next call and classRoundChoiceDone
    // has to be asked before that.
    pool[class_pool::chosen] = 0;
    // Taken before the step runs, so a class stored during this call picks its row from the next
    // one.
    const std::int32_t tableRow = classRowOf(kit, classWord(kit));
    if (!classRoundLeave(kit, pool, tableRow)) {
        switch (work.word(2)) {
            case 0:
            case 1:
                if (crExtraEntries(kit) >= 1) {
                    classListStep(kit, pool);
                } else {
                    // Without extra entries the list is passed over: the words are set much as a
                    // decision there leaves them, with entry 0's prompt, and the class page is
                    // drawn from the next call.
                    work.word(15) = static_cast<std::uint32_t>(crDifficultyRow(kit) + 6);
                    work.word(3) = 3;
                    work.word(9) = 18;
                    work.word(7) = 160;
                    work.word(2) = 2;
                }
                break;
            case 2:
            case 3:
                classPageStep(kit, pool, tableRow);
                break;
            case 4:
            case 5:
                roundsPageStep(kit, pool, tableRow);
                break;
            default:
                break;
        }
    }
    for (std::size_t i = 0; i < pool.size(); ++i) work.pool(r, i) = pool[i];
    return {};
}

void setUpClassRoundChoice(kit::Kit& kit, std::size_t row) {
    MenuWork& work = *kit.work;
    const int r = static_cast<int>(row);
    // The first two values start from the executable's words and the other four from 0.
    work.pool(r, 0) = kit.exeWord(kCrStartWords);
    work.pool(r, 1) = kit.exeWord(kCrStartWords + 4);
    for (std::size_t i = 2; i <= 5; ++i) work.pool(r, i) = 0;
}

bool classRoundChoiceDone(const MenuWork& work, std::size_t row) {
    return work.pool(static_cast<int>(row), class_pool::chosen) != 0;
}

} // namespace varnel::ui::menu::screens
