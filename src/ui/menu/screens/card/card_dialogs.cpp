/*
 * Draws the card's file list and runs the dialogs over it, a frame at a time. cardPrepareStep,
 * confirmDialog and yesNoSelector are small state machines whose two words, a step and a flag or
 * choice, belong to the caller; they leave the step at 0 when they finish, so the next call starts
 * afresh. The dialogs move their cursors through the shared words 11 and 12 of kit.work.
 * drawSlotList picks the layout, and both layouts share one highlight helper and print distances
 * through formatGroupedNumber.
 */
#include "ui/menu/screens/card/card_dialogs.hpp"

#include "ui/menu/screens/screen_helpers.hpp"

#include <cstring>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kPrepareSiteA = 0x2A9B68;
constexpr std::uint32_t kPrepareSiteB = 0x2A9BC8;
constexpr std::uint32_t kListSite = 0x2AA120;
constexpr std::uint32_t kVsListSite = 0x2AA3A0;
constexpr std::uint32_t kDetailsSite = 0x2AA5E0;
constexpr std::uint32_t kDialogSite = 0x2AA790;
constexpr std::uint32_t kDialogPromptSite = 0x2AA7D4;
constexpr std::uint32_t kDialogSavePromptSite = 0x2AA7E4;
constexpr std::uint32_t kYesNoSite = 0x2AA8C0;
constexpr std::uint32_t kListNoteRoutine = 0x2AAA60;

constexpr std::uint32_t kLineFormat = 0x3344F0;
constexpr std::uint32_t kEmptyVsText = 0x334510;
constexpr std::uint32_t kVsDistanceFormat = 0x32F7B0;
constexpr std::uint32_t kEmptyText = 0x32F748;
constexpr std::uint32_t kDifficultyFormat = 0x32F768;
constexpr std::uint32_t kDifficultyNames = 0x3344F8;
constexpr std::uint32_t kDistanceFormat = 0x32F778;
constexpr std::uint32_t kCarsFormat = 0x32F790;
constexpr std::uint32_t kAllCarsFormat = 0x32F7A0;
constexpr std::uint32_t kLeftOutCars = 0x3344E8;
constexpr std::uint32_t kFirstChoice = 0x334520;
constexpr std::uint32_t kSecondChoice = 0x334528;
constexpr std::uint32_t kDialogYesText = 0x334530;
constexpr std::uint32_t kDialogNoText = 0x334538;
constexpr std::uint32_t kYesNoSize = 0x3339E0;
constexpr std::uint32_t kPhaseLimit = 0x3339E4;
constexpr std::uint32_t kPhaseStep = 0x3339E8;

// A name may fill all 17 bytes with no terminator, so the scan is bounded by the array and the
// text is passed on with its length.
std::uint32_t entryName(kit::Kit& kit, const CardFileEntry& entry) {
    std::size_t n = 0;
    while (n < entry.name.size() && entry.name[n] != 0) ++n;
    return kit.trace().appendText(std::span<const char>(reinterpret_cast<const char*>(entry.name.data()), n));
}

// The highlight behind the selected line: the white faded in, the bar grown
// to the line's width, which is taken once the white is faded.
template <typename Width> void drawHighlight(kit::Kit& kit, std::uint32_t site, std::int32_t blink, Width&& width,
                                             std::int32_t barX, std::int32_t y, std::int32_t variantBase,
                                             std::int32_t endX) {
    // Word 251 is faded in place, so colours taken from it are faded until the restore. The
    // callers draw more text from the same word afterwards and rely on getting the full colour
    // back.
    kit.saveWord(site, 0, 251);
    kit.fadeWord(site, 251, wrapSub(127, whole(kit.ease(site, blink, 18, 127))));
    // The eased value is doubled for both sprites, so width() gives half of the bar's growth. With
    // the vs list's 12, a finished ease gives variant 2 * 12 + 12 = 36 and puts the end piece at x
    // 2 * 12 + 65 = 89.
    const std::int32_t x = whole(kit.ease(site, blink, 18, whole(width())));
    kit.drawSpriteVariant(site, 84, barX, y, wrapAdd(wrapMul(2, x), variantBase), colourOf(kit, 251));
    kit.drawSprite(site, 88, wrapAdd(wrapMul(2, x), endX), y, kMask, 1, colourOf(kit, 251));
    kit.restoreWord(site, 0, 251);
}

} // namespace

// Step 0 runs straight on into step 1, so the setup and the first picture query share a call. If
// both queries answer 1 at once, the calls go: step to 2, step to 3, wait flag set, step to 4, and
// the fifth returns 1.
std::int32_t cardPrepareStep(kit::Kit& kit, std::array<std::uint32_t, 2>& state, CardInfo& infoA, CardInfo* infoB,
                             CardFiles& list, bool immediate) {
    std::uint32_t& step = state[0];
    std::uint32_t& wait = state[1];
    if (step == 0) {
        infoA.init(0, 0);
        if (infoB != nullptr) infoB->init(1, 0);
        list = CardFiles{};
        if (immediate) return 1;
        step = 1;
    }
    switch (step) {
        case 1:
            if (kit.queryAndRecord(kPrepareSiteA, 672, 2, 2) == 1) step = 2;
            return 0;
        case 2:
            if (kit.queryAndRecord(kPrepareSiteB, 746, 1, 2) == 1) step = 3;
            return 0;
        case 3:
            if (wait != 0) {
                step = 4;
                wait = 0;
            } else {
                wait = 1;
            }
            return 0;
        case 4:
            step = 0;
            return 1;
        default:
            return 0;
    }
}

void drawSlotList(kit::Kit& kit, const CardInfo& info, const CardFiles& entries, std::int32_t selected,
                  std::int32_t blink, bool vsMode) {
    if (info.folderFlags == 0 || info.result > 0) return;
    if (vsMode) {
        drawVsSlotList(kit, entries, selected, blink);
        return;
    }
    // The cast turns a negative selection into a large number, so one comparison covers both ends:
    // -1 and 3 both fall back to the first line.
    const std::int32_t c = static_cast<std::uint32_t>(selected) > 2 ? 0 : selected;
    std::uint32_t line = 0;
    for (std::int32_t i = 0; i < 3; ++i) {
        line = formatWithNumber(kit, kLineFormat, i + 1);
        kit.drawText(kListSite, 0, 40, 90 + 20 * i, line, colourOf(kit, i == c ? 248 : 251));
    }
    kit.drawSprite(kListSite, 95, 10, 90 + 20 * c, kMask, 1, colourOf(kit, 251));
    // After the loop `line` holds the third line's text, so the highlight's width comes from that
    // text whichever line is selected.
    const auto half = [&] { return static_cast<float>(kit.textWidth(kListSite, 0, line) / 2); };
    drawHighlight(kit, kListSite, blink, half, 28, 86 + 20 * c, 14, 42);
    kit.drawSprite(kListSite, 95, 335, 270, kMask, 1, colourOf(kit, 251));
    drawCardFileDetails(kit, entries[static_cast<std::size_t>(c)]);
}

// Rows are 55 apart: the second file has its digit and name at y 175 and its distance, or the
// empty text, at 198. The selection is not clamped here; a value outside 0..2 highlights no row.
void drawVsSlotList(kit::Kit& kit, const CardFiles& entries, std::int32_t selected, std::int32_t blink) {
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::int32_t top = 55 * i;
        const char digit = static_cast<char>('1' + i);
        const std::uint32_t digitText = kit.trace().appendText(std::span<const char>(&digit, 1));
        const bool chosen = i == selected;
        if (chosen) {
            drawHighlight(
                kit, kVsListSite, blink, [] { return 12.0f; }, 53, top + 116, 12, 65);
            kit.drawSprite(kVsListSite, 95, 30, top + 119, kMask, 1, colourOf(kit, 251));
        }
        const std::int32_t w = kit.textWidth(kVsListSite, 7, digitText);
        kit.drawText(kVsListSite, 7, centredOn(76, w), top + 120, digitText, colourOf(kit, chosen ? 248 : 251));
        const CardFileEntry& entry = entries[static_cast<std::size_t>(i)];
        if (entry.used != 0) {
            kit.drawText(kVsListSite, 7, 111, top + 120, entryName(kit, entry), colourOf(kit, 251));
            const std::uint32_t distance = formatWithText(
                kit, kVsDistanceFormat, formatGroupedNumber(kit, static_cast<std::int32_t>(entry.distance) / 1000));
            const std::int32_t dw = kit.textWidth(kVsListSite, 7, distance);
            kit.drawText(kVsListSite, 7, wrapSub(410, dw), top + 143, distance, colourOf(kit, 251));
        } else {
            kit.drawText(kVsListSite, 7, 111, top + 143, kEmptyVsText, colourOf(kit, 251));
        }
    }
}

void drawCardFileDetails(kit::Kit& kit, const CardFileEntry& entry) {
    const std::uint32_t white = colourOf(kit, 251);
    if (entry.used == 0) {
        kit.drawText(kDetailsSite, 6, 360, 272, kEmptyText, white);
        return;
    }
    kit.drawText(kDetailsSite, 6, 360, 272, entryName(kit, entry), white);
    const std::int32_t difficulty = entry.difficulty < 0 ? 0 : entry.difficulty;
    // The names lie 8 bytes apart, so difficulty 2 is found at kDifficultyNames + 16; a negative
    // value takes the first name.
    const std::uint32_t name = kDifficultyNames + 8u * static_cast<std::uint32_t>(difficulty);
    kit.drawText(kDetailsSite, 6, 360, 288, formatWithText(kit, kDifficultyFormat, name), white);
    const std::uint32_t grouped = formatGroupedNumber(kit, static_cast<std::int32_t>(entry.distance) / 1000);
    kit.drawText(kDetailsSite, 6, 360, 305, formatWithText(kit, kDistanceFormat, grouped), white);
    // The cars left out of the first count: an ascending list of up to six.
    std::array<std::uint32_t, 6> leftOut{};
    std::size_t listed = 0;
    for (std::uint32_t k = 0; k < leftOut.size(); ++k) {
        const std::uint32_t car = kit.exeByte(kLeftOutCars + k);
        // The list ends at the first byte that is not greater than the one before it: bytes 3, 7,
        // 0 list two cars, 3 and 7. The first byte is taken whatever it is, even 0.
        if (listed > 0 && car <= leftOut[listed - 1]) break;
        leftOut[listed++] = car;
    }
    std::int32_t owned = 0;
    std::int32_t all = 0;
    for (std::uint32_t car = 0; car < entry.cars.size(); ++car) {
        // A car counts from value 2 up. With cars 1, 4 and 9 at 2 and only car 4 on the left-out
        // list, the first figure is 2 and the second 3.
        if (entry.cars[car] < 2) continue;
        ++all;
        bool skipped = false;
        for (std::size_t j = 0; j < listed; ++j) skipped = skipped || leftOut[j] == car;
        if (!skipped) ++owned;
    }
    kit.drawText(kDetailsSite, 6, 360, 320, formatWithNumber(kit, kCarsFormat, owned), white);
    kit.drawText(kDetailsSite, 6, 360, 335, formatWithNumber(kit, kAllCarsFormat, all), white);
}

void slotListCommand(kit::Kit& kit, std::uint32_t site, const CardInfo& info, const CardFiles& entries,
                     std::int32_t selected, std::int32_t blink, float& phase) {
    phase += 0.01f;
    // The caller keeps the phase between calls. Subtracting a step instead of setting it to 0
    // carries the overshoot into the next round.
    if (phase > kit.exeFloat(kPhaseLimit)) phase -= kit.exeFloat(kPhaseStep);
    cardNoteCall(kit, site, kListNoteRoutine, 0, info);
    std::int32_t used = 0;
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (entries[k].used != 0) used |= 1 << k;
    const std::array<std::int32_t, 4> words = {selected, blink, used, floatBits(phase)};
    kit.commandFloats(0x600, static_cast<std::int32_t>(site), words);
}

std::int32_t confirmDialog(kit::Kit& kit, std::array<std::uint32_t, 2>& state, const CardInfo& info,
                           const ConfirmParams& params, std::int32_t& out) {
    std::uint32_t& step = state[0];
    std::uint32_t& choice = state[1];
    if (step == 0) {
        step = 1;
        choice = 0;
    } else if (step != 1) {
        return 0;
    }
    // A positive card result skips the drawing, the moves and the confirm, but the cancel test
    // further down still runs, so the player can leave.
    if (info.result <= 0) {
        if (params.withChoices) {
            kit.drawText(kDialogSite, 7, 318, 298, kFirstChoice, colourOf(kit, choice == 0 ? 248 : 251));
            kit.drawText(kDialogSite, 7, 413, 298, kSecondChoice, colourOf(kit, choice == 1 ? 248 : 251));
            kit.drawLine(kDialogSite, 316, 316, 640, 316, colourOf(kit, 243), colourOf(kit, 243), kMask);
        }
        // Moves are ignored until `frames` reaches 16. A move ends the call at once, so a confirm
        // or cancel pressed in the same frame is not taken.
        if (params.frames > 15 && kit.moveCursor(kDialogSite, 3, 0, params.player, 0)) {
            if (params.promptKind != 0)
                kit.setPrompt(kDialogSavePromptSite, 33);
            else
                kit.setPrompt(kDialogPromptSite, params.withChoices ? 79 : 48);
            out = wordOf(kit, 12);
            return 0;
        }
        if (params.withChoices) {
            // Word 11 is put in the middle before each move, so afterwards it tells the direction:
            // 0 for left, 2 for right. The selection itself is kept in `choice`.
            kit.work->word(11) = 1;
            if (kit.moveCursor(kDialogSite, 3, 1, params.player, 0)) {
                const std::uint32_t at = kit.work->word(11);
                if (at == 0) choice = 0;
                if (at == 2) choice = 1;
            }
            if (kit.decidePressed(kDialogSite, params.player) != 0) {
                step = 0;
                return choice == 0 ? -1 : -2;
            }
        } else if (kit.decidePressed(kDialogSite, params.player) != 0) {
            step = 0;
            return -1;
        }
    }
    if (kit.pads != nullptr && params.player >= 0 && params.player < 2 &&
        (*kit.pads)[static_cast<std::size_t>(params.player)].cancel != 0) {
        step = 0;
        return -2;
    }
    return 0;
}

// Opens on the right answer, so a decide press without a move returns 0. Word 11 holds the
// position, 0 for left, and the answer is its opposite: 1 when the word is 0. The word is read
// only after a move, and `choice` keeps the answer between frames.
std::int32_t yesNoSelector(kit::Kit& kit, std::array<std::uint32_t, 2>& state, std::int32_t player) {
    std::uint32_t& step = state[0];
    std::uint32_t& choice = state[1];
    if (step == 0) {
        kit.work->word(11) = 1;
        choice = 0;
        step = 1;
    } else if (step != 1) {
        return -1;
    }
    if (kit.moveCursor(kYesNoSite, 2, 3, player, 0)) choice = kit.work->word(11) == 0 ? 1 : 0;
    const float size = kit.exeFloat(kYesNoSize);
    kit.drawLettersAt(kYesNoSite, kDialogYesText, choice == 1 ? 0xB000 : 0xB500, 125.0f, 188.0f, size);
    kit.drawLettersAt(kYesNoSite, kDialogNoText, choice == 1 ? 0xB500 : 0xB000, 420.0f, 188.0f, size);
    if (kit.decidePressed(kYesNoSite, player) != 0) {
        step = 0;
        return static_cast<std::int32_t>(choice);
    }
    return -1;
}

// Each size has its own format with one, two or three groups: 1234567 gives 1, 234 and 567.
// Negative numbers take the first branch, ungrouped. The leading group may exceed three digits:
// 2147483647 gives 2147, 483 and 647.
std::uint32_t formatGroupedNumber(kit::Kit& kit, std::int32_t n) {
    if (n < 1000) return formatWithNumber(kit, 0x334550, n);
    if (n < 1000000) return formatWithNumbers(kit, 0x334558, n / 1000, n % 1000);
    const std::array<kit::FormatArgument, 3> parts = {
        kit::FormatArgument{0, static_cast<std::uint32_t>(n / 1000000), 0},
        kit::FormatArgument{0, static_cast<std::uint32_t>((n / 1000) % 1000), 0},
        kit::FormatArgument{0, static_cast<std::uint32_t>(n % 1000), 0}};
    return kit.trace().appendFormat(0x32F808, parts);
}

} // namespace varnel::ui::menu::screens
