/*
 * Steps and draws the garage's kind choice, and draws its menu, its viewers and its loading
 * states. Control hangs on the shared work words: word 1 is the state, word 10 the phase of fade
 * or input, word 12 the menu cursor, and words 11 and 13 the viewer's current and previous index.
 * garageCategoryStep changes those words; drawGarage reads the state, picks what to draw and ends
 * in garageCamera, which eases the row toward the current index. Cars, marks and items go out as
 * numbered commands whose x is the index times a spacing, and the camera must be given that same
 * spacing.
 */
#include "ui/menu/screens/garage/garage.hpp"

#include "core/maths.hpp"
#include "ui/menu/screens/career_panel.hpp"
#include "ui/menu/screens/option_routines.hpp"
#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/select_backdrop.hpp"
#include "ui/menu/screens/selection_bar.hpp"
#include "ui/menu/screens/vs_pool.hpp"

#include <algorithm>
#include <bit>

namespace varnel::ui::menu::screens {

namespace {

// The Site values are only handed on to kit calls; nothing here computes with them, and one of
// them, such as the ease site, may serve several calls.
constexpr std::uint32_t kGrKindHintSite = 0x27B200;
constexpr std::uint32_t kGrKindFadeInSite = 0x27B210;
constexpr std::uint32_t kGrKindCursorSite = 0x27B220;
constexpr std::uint32_t kGrKindDecideSite = 0x27B230;
constexpr std::uint32_t kGrKindCancelSite = 0x27B240;
constexpr std::uint32_t kGrKindFadeOutSite = 0x27B250;
constexpr std::uint32_t kGrKindTitleSite = 0x27B300;
constexpr std::uint32_t kGrKindNameSite = 0x27B310;
constexpr std::uint32_t kGrKindCursorSpriteSite = 0x27B320;
constexpr std::uint32_t kGrKindWordSite = 0x27B330;
constexpr std::uint32_t kGrKindEaseSite = 0x27B340;
constexpr std::uint32_t kGrKindWidthSite = 0x27B350;
constexpr std::uint32_t kGrKindBarSite = 0x27B360;
constexpr std::uint32_t kGrKindPictureSite = 0x27B370;
constexpr std::uint32_t kGrPictureSetSite = 0x27B600;
constexpr std::uint32_t kGrBusySite = 0x27B610;
constexpr std::uint32_t kGrMenuTitleSite = 0x27B620;
constexpr std::uint32_t kGrMenuEntrySite = 0x27B630;
constexpr std::uint32_t kGrMenuWidthSite = 0x27B640;
constexpr std::uint32_t kGrMenuEaseSite = 0x27B650;
constexpr std::uint32_t kGrMenuLabelSite = 0x27B660;
constexpr std::uint32_t kGrViewTextSite = 0x27B670;
constexpr std::uint32_t kGrMarkSite = 0x27B680;
constexpr std::uint32_t kGrPreviousMarkSite = 0x27B690;
// Outer index is the slot (current car, the one before, the one after), inner index the pass k of
// garageCarCommands.
constexpr std::array<std::array<std::uint32_t, 2>, 3> kGrCarSites = {
    {{0x27B6A0, 0x27B6B0}, {0x27B6C0, 0x27B6D0}, {0x27B6E0, 0x27B6F0}}};
constexpr std::uint32_t kGrItemSite = 0x27B700;
constexpr std::uint32_t kGrNeighbourItemSite = 0x27B710;
constexpr std::uint32_t kGrCameraSite = 0x27B720;

constexpr std::uint32_t kGrBusyFormat = 0x32DBE0;
constexpr std::uint32_t kGrBusyCharacters = 0x334110;
constexpr std::uint32_t kGrKindTitle = 0x32E1C8;
constexpr std::uint32_t kGrKindFormat = 0x334168;
constexpr std::array<std::uint32_t, 3> kGrKindNames = {0x32E1E0, 0x32E1E9, 0x32E1F2};
// Resting x of each kind's picture once its slide has ended, indexed by kind and not by entry.
constexpr std::array<std::int32_t, 3> kGrKindPictureX = {50, 46, 29};
constexpr std::uint32_t kGrMenuTitle = 0x32DD20;
constexpr std::uint32_t kGrMenuEntries = 0x30C030;
constexpr std::uint32_t kGrMenuDescriptions = 0x32DC80;
constexpr std::uint32_t kGrMenuDescriptionFormat = 0x334118;
// Indexed by the item number from the list, not by the item's place in the viewer: item 0 gives
// 14, item 7 gives 9.
constexpr std::array<std::int32_t, 8> kGrFirstItemModels = {14, 10, 11, 12, 13, 15, 8, 9};

// The executable's floats of a car slot: the turn's rate, limit and period,
// and the slot's height.
struct GrSlotFloats {
    // Addresses, read through exeFloat at each use. They can't be derived from one another: the
    // height lies before the rate in slot 0 but between rate and limit in the other two.
    std::uint32_t rate, limit, period, height;
};
constexpr std::array<GrSlotFloats, 3> kGrSlotFloats = {{{0x333778, 0x33377C, 0x333780, 0x333774},
                                                        {0x333784, 0x33378C, 0x333790, 0x333788},
                                                        {0x333794, 0x33379C, 0x3337A0, 0x333798}}};

// The camera's angle limits in the viewers (states 16..19).
struct GrAngleLimits {
    // The 1 pair bounds work word 18 and the 2 pair word 19. Both are tested before a step is
    // added, so an angle can end up to one step beyond its limit.
    float upper1, lower1, upper2, lower2;
};
constexpr std::array<GrAngleLimits, 4> kGrAngleLimits = {{{4.4f, -23.6f, 0.06f, -0.9f},
                                                          {10.4f, -13.6f, 0.06f, -1.0f},
                                                          {30.4f, -13.6f, 0.06f, -1.0f},
                                                          {20.4f, -13.6f, 0.1f, -0.6f}}};

// garageKindOfEntry can hand back a number outside 0..2, so the lookup falls back to the first
// name instead of indexing past the array.
std::uint32_t grKindName(std::int32_t i) {
    return i >= 0 && i < 3 ? kGrKindNames[static_cast<std::size_t>(i)] : kGrKindNames[0];
}
std::int32_t grKindPictureX(std::int32_t i) {
    return i >= 0 && i < 3 ? kGrKindPictureX[static_cast<std::size_t>(i)] : 0;
}
bool grViewer(std::int32_t state) { return state >= 16 && state <= 19; }
float grFloatWord(const kit::Kit& kit, std::size_t w) { return std::bit_cast<float>(kit.work->word(w)); }

// An angle step: the executable's float when the test holds, else 0.0 (the
// game adds either).
float grStep(kit::Kit& kit, bool move, std::uint32_t address) { return move ? kit.exeFloat(address) : 0.0f; }

} // namespace

// Maps a cursor place to a kind. With cars of kinds 0 and 2 only, carKinds starts {0, 2}: entry 1
// gives kind 2, while entry 3 or -1 comes back unchanged, which is why the name and picture
// lookups check their range.
std::int32_t garageKindOfEntry(const GarageList& list, std::int32_t entry) {
    return entry >= 0 && static_cast<std::uint32_t>(entry) < list.kindsWithCars
               ? list.carKinds[static_cast<std::size_t>(entry)]
               : entry;
}

// One frame of the kind choice, run as phases in word 10: 0 fades in, 1 takes input, 2 fades out
// toward the next state and 3 fades out toward the menu. The tests run in sequence, so a fade-in
// that ends this frame already lets input through in the same frame.
void garageCategoryStep(kit::Kit& kit, const GarageList& list) {
    MenuWork& w = *kit.work;
    const auto kinds = asInt(list.kindsWithCars);
    kit.selectHintStrip(kGrKindHintSite, kinds == 0 ? 11 : 2);
    if (w.word(10) == 0) {
        const std::int32_t step = kit.fadeInStep(kGrKindFadeInSite);
        if (step == 1)
            w.word(10) = 1;
        else if (step == 2)
            w.word(7) = 0;
    }
    // Word 7 is the clock of the eases in drawGarageCategories; clearing it when the cursor moves
    // replays the bar and the picture slide for the new kind.
    if (w.word(10) == 1 && kit.moveCursor(kGrKindCursorSite, kinds, 0, 0, 0)) w.word(7) = 0;
    // Phase 2 keeps the fade running on later frames without the button. Deciding is tested before
    // cancelling and leaves word 10 at 2 or 0, so a cancel press in the same frame is not looked
    // at.
    if (w.word(10) == 2 || (w.word(10) == 1 && kit.decidePressed(kGrKindDecideSite, 0) != 0)) {
        if (!kit.fadeOutStep(kGrKindFadeOutSite)) {
            w.word(10) = 2;
        } else {
            const auto kind = static_cast<std::uint32_t>(garageKindOfEntry(list, wordOf(kit, 12)));
            // Only the low half of word 91 holds the kind; the high half is kept. With 0x00050001
            // stored, choosing kind 2 gives 0x00050002.
            w.word(91) = (w.word(91) & 0xFFFF0000u) | (kind & 0xFFFFu);
            w.word(1) += 1;
            w.word(12) = 0;
            w.word(10) = 0;
        }
    }
    // The cursor and the phase are cleared on the way out, as they are after a decision, so the
    // state entered next starts at entry 0 with its own fade-in phase.
    if (w.word(10) == 3 || (w.word(10) == 1 && kit.cancelPressed(kGrKindCancelSite, 0) != 0)) {
        if (!kit.fadeOutStep(kGrKindFadeOutSite)) {
            w.word(10) = 3;
        } else {
            w.word(10) = 0;
            w.word(1) -= 1;
            w.word(12) = 0;
        }
    }
}

// Draws the list, the selection bar and two pictures from one clock, word 7. The clock is advanced
// before it is read, so the first frame after a reset eases at 1, not 0.
void drawGarageCategories(kit::Kit& kit, const GarageList& list) {
    MenuWork& w = *kit.work;
    w.word(7) += 1;
    const auto kinds = asInt(list.kindsWithCars);
    const std::int32_t a = wordOf(kit, 7);
    const std::int32_t selected = wordOf(kit, 12);
    const std::int32_t b = garageKindOfEntry(list, selected);
    const std::int32_t p = garageKindOfEntry(list, wordOf(kit, 14));
    kit.drawText(kGrKindTitleSite, 7, 24, 76, kGrKindTitle, colourOf(kit, 251));
    // Rows lie 32 apart: entry 2 is drawn at 106 + 64 = 170. The cursor sprite uses the same sum,
    // and the bar sits 4 above it.
    for (std::int32_t i = 0; i < kinds; ++i)
        kit.drawText(kGrKindNameSite, 6, 46, wrapAdd(106, wrapMul(32, i)),
                     formatWithText(kit, kGrKindFormat, grKindName(garageKindOfEntry(list, i))),
                     colourOf(kit, i == selected ? 248 : 251));
    const std::int32_t rowY = wrapAdd(102, wrapMul(32, selected));
    kit.drawSprite(kGrKindCursorSpriteSite, 95, 14, wrapAdd(106, wrapMul(32, selected)), kMask, 1, colourOf(kit, 251));
    // Colour word 251 is itself faded for the bar, then put back. The draws in between must read
    // it through colourOf after the fade, and without the restore later users of 251 would get the
    // faded colour.
    kit.saveWord(kGrKindWordSite, 0, 251);
    kit.fadeWord(kGrKindWordSite, 251, wrapSub(127, whole(kit.ease(kGrKindEaseSite, a, 18, 127))));
    const std::int32_t width = kit.textWidth(kGrKindWidthSite, 6, grKindName(b));
    const std::int32_t d = whole(kit.ease(kGrKindEaseSite, a, 18, width));
    // The bar starts at 34 and is d + 12 wide, so its end piece belongs at 34 + d + 12 = d + 46.
    // Change one of these numbers and the other has to follow.
    kit.drawSpriteVariant(kGrKindBarSite, 82, 34, rowY, wrapAdd(d, 12), colourOf(kit, 251));
    kit.drawSprite(kGrKindBarSite, 86, wrapAdd(d, 46), rowY, kMask, 1, colourOf(kit, 251));
    kit.restoreWord(kGrKindWordSite, 0, 251);

    // Each picture eases its own slide and fade: the chosen kind's comes in
    // from the right, the previous kind's goes out to the left.
    const std::int32_t slideIn = whole(kit.ease(kGrKindEaseSite, a, 20, -640));
    const std::int32_t alphaIn = whole(kit.ease(kGrKindEaseSite, a, 20, 127));
    // The slide runs from 0 to -640 and 640 is added: kind 0 starts at 690, beyond a 640 wide
    // picture, and comes to rest at 50. Pictures 96, 97 and 98 belong to kinds 0, 1 and 2.
    kit.drawSprite(kGrKindPictureSite, wrapAdd(96, b), wrapAdd(wrapAdd(slideIn, 640), grKindPictureX(b)), 158, kMask, 1,
                   withAlpha(alphaIn, 0x808080u));
    const std::int32_t slideOut = whole(kit.ease(kGrKindEaseSite, a, 20, -640));
    const std::int32_t alphaOut = whole(kit.ease(kGrKindEaseSite, a, 20, 127));
    kit.drawSprite(kGrKindPictureSite, wrapAdd(96, p), wrapAdd(slideOut, grKindPictureX(p)), 158, kMask, 1,
                   withAlpha(wrapSub(127, alphaOut), 0x808080u));
    drawTileBackdrop(kit);
}

// Asks for one set at a time. The call that finds the first set in still returns 0, so at least
// two calls are needed. The step must start at 0; it is put back to 0 on success so that the next
// load begins with the first set again.
std::int32_t loadCarViewPictures(kit::Kit& kit, std::uint32_t& step) {
    if (step == 0) {
        if (kit.queryAndRecord(kGrPictureSetSite, 744, 1, 2) == 1) step = 1;
    } else if (step == 1) {
        if (kit.queryAndRecord(kGrPictureSetSite, 756, 1, 2) == 1) {
            step = 0;
            return 1;
        }
    }
    return 0;
}

void drawBusyMark(kit::Kit& kit, std::uint32_t format, std::uint32_t characters, std::uint32_t site) {
    // The mark changes every 4 counts and repeats after 16: at counter 22, 22 / 4 is 5 and 5 % 4
    // is 1, the second character.
    const std::int32_t t = wordOf(kit, 5) / 4;
    const std::int32_t i = t % 4;
    const auto mark = static_cast<std::int8_t>(kit.exeByte(characters + static_cast<std::uint32_t>(i)));
    kit.drawText(site, 0, 428, 317, formatWithNumber(kit, format, mark), colourOf(kit, 251));
}

// Chooses the drawing by state: 0 the menu, 1 nothing but the row's easing, 16, 18 and 19 the
// items, 17 the cars, and the loading mark for the rest, which takes in the career panel states.
void drawGarage(kit::Kit& kit, GaragePool& pool, const GarageList& list, std::uint32_t loaded) {
    const std::int32_t s = wordOf(kit, 1);
    if (s == 0) {
        drawGarageMenu(kit);
        garageCamera(kit, pool, 100);
        return;
    }
    if (s == 1) {
        garageCamera(kit, pool, 100);
        return;
    }
    if (s == 16 || s == 18 || s == 19) {
        drawGarageItems(kit, list, loaded);
    } else if (s == 17) {
        kit.drawText(kGrViewTextSite, 7, 24, 82, 0x32DD78, colourOf(kit, 251));
        kit.drawText(kGrViewTextSite, 5, 24, 99, 0x32DD40, colourOf(kit, 251));
        const std::int32_t h = wordOf(kit, 11);
        const std::int32_t q = wordOf(kit, 13);
        // Right means the index has just gone up by one, left that it has gone down by one; the
        // car being left is then drawn beside the current one. At h = 3 and q = 2, car 2 goes out
        // in slot 1. A jump, such as from the last car to the first, draws no neighbour.
        const bool right = h == wrapAdd(q, 1) && h > 0;
        const bool left = q == wrapAdd(h, 1) && static_cast<std::uint32_t>(q) < loaded;
        garageMarkCommand(kit, kGrMarkSite, h);
        if (right || left) garageMarkCommand(kit, kGrPreviousMarkSite, q);
        garageCarCommands(kit, list, h, 0, kGrCarSites[0]);
        if (right) garageCarCommands(kit, list, wrapSub(h, 1), 1, kGrCarSites[1]);
        if (left) garageCarCommands(kit, list, wrapAdd(h, 1), 2, kGrCarSites[2]);
        garageListCommand(kit, list, list.kindCount);
    } else {
        drawBusyMark(kit, kGrBusyFormat, kGrBusyCharacters, kGrBusySite);
        if (s == 5 || s == 6) garageListCommand(kit, list, list.kindCount);
    }
    // A count of 0 sends a list without cars, so these two states replace any list sent earlier by
    // the car states.
    if (s == 2 || s == 16) garageListCommand(kit, list, 0);
    // The spacing has to match the x of the things shown: 240 as in drawGarageItems for state 16,
    // 150 as in garageCarCommands, 100 for states 18 and 19. The states from 20 on that share a
    // viewer's number keep the row still while word 11 is unchanged. With 150 in state 16, item 2
    // would stand at 480 but the row would head for 300.
    std::int32_t step = 100;
    if (s == 16 || (s >= 24 && s <= 27))
        step = 240;
    else if (s == 17 || (s >= 20 && s <= 22))
        step = 150;
    garageCamera(kit, pool, step);
}

void drawGarageMenu(kit::Kit& kit) {
    kit.drawText(kGrMenuTitleSite, 0, 10, 70, kGrMenuTitle, colourOf(kit, 251));
    // The term 18 * (i / 4) is 0 for the first four entries and sets the fifth apart: they stand
    // at 121, 149, 177 and 205, the last at 251 instead of 233. Names lie 10 bytes apart.
    for (std::int32_t i = 0; i < 5; ++i)
        kit.drawTextTwice(kGrMenuEntrySite, 7, 88, 121 + 28 * i + 18 * (i / 4),
                          kGrMenuEntries + 10 * static_cast<std::uint32_t>(i), colourOf(kit, 251), colourOf(kit, 246));
    const std::int32_t b = wordOf(kit, 12);
    // Repeats the entries' spacing without the 121, which the label and the bar add themselves;
    // the two formulas must change together.
    const std::int32_t rowY = wrapAdd(wrapMul(28, b), wrapMul(18, b / 4));
    const std::int32_t width = kit.textWidth(kGrMenuWidthSite, 7, kGrMenuEntries + 10 * static_cast<std::uint32_t>(b));
    const std::uint32_t description =
        formatWithText(kit, kGrMenuDescriptionFormat, kGrMenuDescriptions + 32 * static_cast<std::uint32_t>(b));
    // The ease's time is word 8 less 18, so the description's fade lags the counter by 18. The
    // label starts at width + 116, which is 28 past the end of the entry's name at x 88.
    const std::int32_t fade = wrapSub(127, whole(kit.ease(kGrMenuEaseSite, wrapSub(wordOf(kit, 8), 18), 24, 127)));
    drawFadedLabel(kit, kGrMenuLabelSite, 5, wrapAdd(width, 116), wrapAdd(rowY, 122), 246, fade, description);
    drawSelectionBar(kit, wrapAdd(rowY, 121), width);
    drawSelectBackdrop(kit, -1, 0);
}

// Draws the title and the current item of state 16, 18 or 19, and for one step of the cursor the
// item being left too. Any state but 16 and 18 takes the settings of 19.
void drawGarageItems(kit::Kit& kit, const GarageList& list, std::uint32_t loaded) {
    MenuWork& w = *kit.work;
    w.word(8) += 1;
    const std::int32_t state = wordOf(kit, 1);
    float yOffset = -18.0f;
    float step = 240.0f;
    if (state == 16) {
        kit.drawText(kGrViewTextSite, 7, 24, 82, 0x32DD30, colourOf(kit, 251));
        kit.drawText(kGrViewTextSite, 5, 24, 99, 0x32DD40, colourOf(kit, 251));
    } else if (state == 18) {
        kit.drawText(kGrViewTextSite, 7, 24, 82, 0x32DD58, colourOf(kit, 251));
        yOffset = 3.0f;
        step = 100.0f;
    } else {
        kit.drawText(kGrViewTextSite, 7, 24, 82, 0x32DD68, colourOf(kit, 251));
        yOffset = -36.0f;
        step = 100.0f;
    }
    const std::int32_t h = wordOf(kit, 11);
    const std::int32_t q = wordOf(kit, 13);
    // The current item and the two neighbour cases each have their own rate, limit and period, so
    // an item's angle comes from another set once it is no longer current.
    const float angle = turnAngle(kit, 0x333750, 0x333754, 0x333758);
    garageItemCommand(kit, kGrItemSite, state, h, garageItemValue(kit, state, list, static_cast<std::uint32_t>(h)),
                      static_cast<float>(h) * step, yOffset, angle);
    // The tests h > 0 and q < loaded keep the neighbour's index within the loaded items. In both
    // branches q equals the index, so the x built from q is the neighbour's own place.
    if (h == wrapAdd(q, 1) && h > 0) {
        const std::int32_t index = wrapSub(h, 1);
        garageItemCommand(kit, kGrNeighbourItemSite, state, index,
                          garageItemValue(kit, state, list, static_cast<std::uint32_t>(index)),
                          static_cast<float>(q) * step, yOffset, turnAngle(kit, 0x33375C, 0x333760, 0x333764));
    } else if (q == wrapAdd(h, 1) && static_cast<std::uint32_t>(q) < loaded) {
        const std::int32_t index = wrapAdd(h, 1);
        garageItemCommand(kit, kGrNeighbourItemSite, state, index,
                          garageItemValue(kit, state, list, static_cast<std::uint32_t>(index)),
                          static_cast<float>(q) * step, yOffset, turnAngle(kit, 0x333768, 0x33376C, 0x333770));
    }
}

// Turns the view in the viewers and eases the row in all states, but sends a camera command only
// in the viewers. Words 18 and 19 hold floats as bits, so they must be read and written through
// bit casts.
void garageCamera(kit::Kit& kit, GaragePool& pool, std::int32_t step) {
    MenuWork& w = *kit.work;
    const std::int32_t state = wordOf(kit, 1);
    float a1 = grFloatWord(kit, 18);
    float a2 = grFloatWord(kit, 19);
    if (grViewer(state)) {
        const GrAngleLimits& lim = kGrAngleLimits[static_cast<std::size_t>(state - 16)];
        const flow::PadWords pad = kit.pads != nullptr ? (*kit.pads)[0] : flow::PadWords{};
        const std::uint16_t held = pad.now;
        // With presence 5 the second angle follows the stick, with 96..160 as a dead zone, and
        // bits 0x4 and 0x8 move the first. Otherwise four bits do the work, and 0x8 then lowers
        // the second angle instead of the first.
        if (pad.presence == 5) {
            const std::int32_t stick = pad.stick;
            a1 = a1 + grStep(kit, (held & 0x4) != 0 && a1 < lim.upper1, 0x3337A4);
            a1 = a1 - grStep(kit, (held & 0x8) != 0 && a1 > lim.lower1, 0x3337A8);
            a2 = a2 + grStep(kit, stick > 160 && a2 < lim.upper2, 0x3337AC);
            a2 = a2 - grStep(kit, stick < 96 && a2 > lim.lower2, 0x3337B0);
        } else {
            a1 = a1 + grStep(kit, (held & 0x4) != 0 && a1 < lim.upper1, 0x3337B4);
            a1 = a1 - grStep(kit, (held & 0x1) != 0 && a1 > lim.lower1, 0x3337B8);
            a2 = a2 - grStep(kit, (held & 0x8) != 0 && a2 > lim.lower2, 0x3337BC);
            a2 = a2 + grStep(kit, (held & 0x2) != 0 && a2 < lim.upper2, 0x3337C0);
        }
        w.word(18) = std::bit_cast<std::uint32_t>(a1);
        w.word(19) = std::bit_cast<std::uint32_t>(a2);
    }
    const float target = static_cast<float>(wrapMul(wordOf(kit, 11), step));
    // Each call closes an eighth of the gap: from 0 toward 240 the row goes to 30, then 56.25.
    // This runs before the early return, so the row keeps moving in states without a camera
    // command.
    pool.rowX = (target - pool.rowX) * 0.125f + pool.rowX;
    if (!grViewer(state)) return;

    const core::SineCosine sc = core::sinCos(a2);
    const float s = sc.sine;
    const float c = sc.cosine;
    const float d = state == 17 ? -8.0f : -18.0f;
    const float h = kit.exeFloat(state == 17 ? 0x3337C4 : 0x3337C8) + a1;
    // A rotation written out in full. For finite values the zero terms drop out, leaving l = s, m
    // = -s, o = t = c and u = v = 0.
    const float l = s + 0.0f + c * 0.0f + 0.0f;
    const float m = (0.0f - s) + (c * 0.0f + 0.0f) + 0.0f;
    const float o = c + (s * 0.0f + 0.0f) + 0.0f;
    const float t = c + 0.0f + (0.0f - s) * 0.0f + 0.0f;
    const float u = c * 0.0f + 0.0f + (0.0f - s) * 0.0f + 0.0f;
    const float v = s * 0.0f + 0.0f + c * 0.0f + 0.0f;
    // The point (d, h) turned by a2 about the row: y is d * c - h * s and z is d * s + h * c -
    // 2000, the -2000 being the depth at which cars, marks and items stand. The first angle word
    // thus sets the distance h, and only the second turns the view. At a2 = 0 this gives y = d and
    // z = h - 2000.
    const std::array<std::int32_t, 6> words = {
        0,
        floatBits(a2 + 0.0f),
        floatBits(pool.rowX + (d * 0.0f + 0.0f + h * 0.0f + 0.0f)),
        floatBits(d * t + u * 0.0f + h * m + u),
        floatBits(d * l + v * 0.0f + h * o + v - 2000.0f),
        0,
    };
    kit.commandFloats(0x700, asInt(kGrCameraSite), words);
}

void garageListCommand(kit::Kit& kit, const GarageList& list, std::uint32_t count) {
    // Word 0 is the count, word 1 stays 0 and the cars start at word 2, so the cap of 6 is what
    // keeps the last write within the 8 words. Unused places go out as 0.
    const std::uint32_t n = std::min(count, 6u);
    std::array<std::int32_t, 8> words{};
    words[0] = asInt(n);
    for (std::uint32_t i = 0; i < n; ++i) words[2 + i] = asInt(list.kindCars[i]);
    kit.commandFloats(0x704, 0, words);
    carColourCommand(kit, 0);
}

// Sends the same car twice, with pass 0 and 1 and a site for each. The slot must be 0..2, as it
// indexes the float table directly.
void garageCarCommands(kit::Kit& kit, const GarageList& list, std::int32_t a, std::int32_t slot,
                       const std::array<std::uint32_t, 2>& sites) {
    const GrSlotFloats& f = kGrSlotFloats[static_cast<std::size_t>(slot)];
    const float angle = turnAngle(kit, f.rate, f.limit, f.period);
    const float e = kit.exeFloat(f.height);
    // The remainder keeps the lookup inside the 27 places, but the command still carries the index
    // a as given, and x is taken from it too: index 3 stands at 450.
    const auto car = asInt(list.kindCars[static_cast<std::uint32_t>(a) % 27]);
    for (std::int32_t k = 0; k < 2; ++k) {
        const std::array<std::int32_t, 7> words = {
            a, car, k, floatBits(static_cast<float>(a) * 150.0f), floatBits(e), floatBits(angle), floatBits(-2000.0f)};
        kit.commandFloats(0x900, asInt(sites[static_cast<std::size_t>(k)]), words);
    }
}

void garageMarkCommand(kit::Kit& kit, std::uint32_t site, std::int32_t index) {
    kit.readWord(site, 117);
    const std::array<std::int32_t, 4> words = {floatBits(static_cast<float>(index) * 150.0f), floatBits(-2000.0f),
                                               floatBits(11.0f), index};
    kit.commandFloats(0x901, asInt(site), words);
}

// Here the depth comes before the angle, whereas command 0x900 has the angle before the depth; the
// two word orders can't be swapped.
void garageItemCommand(kit::Kit& kit, std::uint32_t site, std::int32_t state, std::int32_t index, std::int32_t value,
                       float x, float y, float angle) {
    const std::array<std::int32_t, 7> words = {
        state, index, value, floatBits(x), floatBits(y), floatBits(-2000.0f), floatBits(angle)};
    kit.commandFloats(0x902, asInt(site), words);
}

// The angle is worked out afresh from the frame counter, so nothing is stored between frames and
// things sharing the three floats turn in step.
float turnAngle(kit::Kit& kit, std::uint32_t rate, std::uint32_t limit, std::uint32_t period) {
    const float top = kit.exeFloat(limit);
    const float span = kit.exeFloat(period);
    return wrapTurnAngle(kit.exeFloat(rate) * static_cast<float>(wordOf(kit, 5)) * 0.5f, top, span);
}

// With limit 3 and period 6, an angle of 14 goes to 8 and then 2. An angle equal to the limit
// stays, and one below it is never raised, however negative.
float wrapTurnAngle(float angle, float limit, float period) {
    while (angle > limit) {
        const float next = angle - period;
        // A period that does not lower the angle (none, negative, or below
        // half the float spacing at the angle) would turn for ever: the angle
        // stays. A NaN period gives NaN, which ends the loop as it stands.
        if (next >= angle) break;
        angle = next;
    }
    return angle;
}

// The number sent along with an item: a value from the car's row in state 16, a model from the
// table in 18, the item number itself in 19. The remainder and the masks bound each lookup, so
// place 9 in state 18 reads place 1.
std::int32_t garageItemValue(const kit::Kit& kit, std::int32_t state, const GarageList& list, std::uint32_t index) {
    const std::uint32_t i = index % 27;
    switch (state) {
        case 16:
            return static_cast<std::int32_t>(carRowValueOf(kit, list.ownedCars[i], 1));
        case 18:
            return kGrFirstItemModels[list.firstItems[i & 7] & 7];
        case 19:
            return asInt(list.secondItems[i & 7] & 7);
        default:
            return 0;
    }
}

} // namespace varnel::ui::menu::screens
