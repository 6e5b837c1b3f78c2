/*
 * Runs the factory screen by the state in work word 1: state 0 is the menu below, and the name,
 * choice, number and customise states go to their own steps. The menu keeps its phase in word 10,
 * where 0 fades in, 1 takes input, 2 fades out towards the chosen entry and 3 fades out to leave.
 * Each step reads the entry list afresh from the game's data and the career, and uses that one
 * list for both input and drawing. A finished fade puts the entry's target in word 1, which the
 * next call acts on.
 */
#include "ui/menu/screens/factory/factory.hpp"

#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/select_backdrop.hpp"
#include "ui/menu/screens/selection_bar.hpp"

namespace varnel::ui::menu::screens {
namespace {

constexpr std::uint32_t kEntryIds = 0x32ED10; // four ids, then the count
constexpr std::uint32_t kEntryTargets = 0x32F058;
constexpr std::uint32_t kMenuTitle = 0x32ED28;
constexpr std::uint32_t kEntryTexts = 0x32EC60;
constexpr std::uint32_t kEntryNotes = 0x32ECA0;
constexpr std::uint32_t kNoteFormat = 0x3342B0;

constexpr std::uint32_t kFmFadeInSite = 0x2C5000;
constexpr std::uint32_t kFmHintSite = 0x2C5004;
constexpr std::uint32_t kFmMessageSite = 0x2C5008;
constexpr std::uint32_t kFmCursorSite = 0x2C500C;
constexpr std::uint32_t kFmDecideSite = 0x2C5010;
constexpr std::uint32_t kFmCancelSite = 0x2C5014;
constexpr std::uint32_t kFmFadeOutSite = 0x2C5018;
constexpr std::uint32_t kFmLeaveSite = 0x2C501C;
constexpr std::uint32_t kFmTitleSite = 0x2C5020;
constexpr std::uint32_t kFmEntrySite = 0x2C5024;
constexpr std::uint32_t kFmWidthSite = 0x2C5028;
constexpr std::uint32_t kFmNoteEaseSite = 0x2C502C;
constexpr std::uint32_t kFmNoteSite = 0x2C5030;

// Rows sit by entry id: ids 3 and 4 a little lower than the step gives.
std::int32_t factoryRowY(std::int32_t base, std::int32_t id) {
    // The division adds 18 once from id 3 on. With base 121, ids 0 to 4 land on 121, 149, 177, 223
    // and 251. The row depends on the id and not the list position, so a left-out entry leaves its
    // gap.
    return wrapAdd(wrapAdd(base, wrapMul(28, id)), wrapMul(18, id / 3));
}

std::uint32_t entryText(std::int32_t id) {
    const auto address = static_cast<std::uint32_t>(wrapAdd(static_cast<std::int32_t>(kEntryTexts), wrapMul(16, id)));
    return kit::stringReference(static_cast<std::uint32_t>(wrapAdd(wrapMul(16, id), 1)), address);
}
std::uint32_t entryNote(std::int32_t id) {
    return kit::stringReference(
        0, static_cast<std::uint32_t>(wrapAdd(static_cast<std::int32_t>(kEntryNotes), wrapMul(28, id))));
}

// Zero means the entry leads out of the factory; another value is the state to enter next.
std::int32_t entryTarget(kit::Kit& kit, std::int32_t id) {
    return asInt(
        kit.exeWord(static_cast<std::uint32_t>(wrapAdd(static_cast<std::int32_t>(kEntryTargets), wrapMul(4, id)))));
}

void factoryMenuStep(kit::Kit& kit) {
    MenuWork& w = *kit.work;
    const FactoryEntries entries = factoryEntryList(kit);

    if (w.word(10) == 0) {
        const std::int32_t step = kit.fadeInStep(kFmFadeInSite);
        // Step 1 opens input, and the cursor is read in this same call. Step 2 only prepares the
        // menu and stays in phase 0.
        if (step == 1) {
            w.word(10) = 1;
        } else if (step == 2) {
            kit.selectHintStrip(kFmHintSite, 2);
            kit.startMessage(kFmMessageSite, wordOf(kit, 113));
            w.word(15) = 1;
            w.word(7) = 0;
            w.word(12) = 0;
        }
    }

    // The test uses the count before the increment. The count goes on before the cursor is read,
    // so a move leaves word 8 at exactly 0 for this frame's drawing.
    const std::int32_t timer = wordOf(kit, 8);
    w.word(8) = static_cast<std::uint32_t>(wrapAdd(timer, 1));
    if (timer > 80) w.word(15) = static_cast<std::uint32_t>(wrapAdd(factorySelectedId(kit, entries), 14));

    if (w.word(10) == 1) {
        if (kit.moveCursor(kFmCursorSite, entries.count, 0, 0, 0)) {
            w.word(8) = 0;
            w.word(15) = static_cast<std::uint32_t>(wrapAdd(factorySelectedId(kit, entries), 14));
        }
        // The customise screen reads words 25 and 27 for its turntable, so they are cleared on
        // each input frame before an entry can be decided.
        w.word(25) = 0;
        w.word(27) = 0;
        w.word(26) = 0;
    }

    // The press is asked for in phase 1 only; phase 2 comes back here until the fade is done.
    // Because this block moves the phase on first, a cancel in the same frame is not read.
    if (w.word(10) == 2 || (w.word(10) == 1 && kit.decidePressed(kFmDecideSite, 0) != 0)) {
        const std::int32_t id = factorySelectedId(kit, entries);
        if (!kit.fadeOutStep(kFmFadeOutSite)) {
            w.word(10) = 2;
            // Setting phase 3 hands over to the leaving block below, which runs in this same call.
            if (entryTarget(kit, id) == 0) {
                w.word(11) = 1;
                w.word(10) = 3;
            }
        } else {
            w.word(10) = 0;
            w.word(8) = 0;
            // This compares the cursor's position, while the tests below use the entry's id; the
            // two differ when the list is shortened.
            if (w.word(12) == 3) {
                kit.setScreen(kFmLeaveSite, 21, -1, 1);
            } else {
                w.word(1) = static_cast<std::uint32_t>(entryTarget(kit, id));
                if (id == 1 || id == 2) {
                    if (static_cast<std::int8_t>(kit.services->career->carWonKind) < 1) {
                        w.word(23) = 0;
                    } else if (id == 1) {
                        w.word(3) = 2;
                        // Replaces the target just stored, so with a carWonKind of at least 1, id
                        // 1 goes straight to the customise state with its work words cleared.
                        w.word(1) = 6;
                        for (std::size_t i = 24; i <= 27; ++i) w.word(i) = 0;
                    }
                    w.word(10) = static_cast<std::uint32_t>(-2);
                }
            }
        }
    }

    if (w.word(10) == 3 || (w.word(10) == 1 && kit.cancelPressed(kFmCancelSite, 0) != 0)) {
        if (!kit.fadeOutStep(kFmFadeOutSite)) {
            w.word(10) = 3;
        } else {
            w.word(10) = 0;
            kit.startMessage(kFmMessageSite, wordOf(kit, 69));
            kit.setScreen(kFmLeaveSite, 21, -1, 1);
            w.word(11) = 1;
        }
    }

    // Drawn in every phase, the fades and the last frame included.
    drawFactoryMenu(kit, entries);
}

} // namespace

// The refused state travels in word 4, so the caller can tell which one was asked for.
MenuResult factoryNotPorted(std::uint32_t state) {
    MenuResult result;
    result.kind = 3;
    result.word(1) = 3;
    result.word(2) = 22;
    result.word(3) = 0;
    result.word(4) = state;
    return result;
}

FactoryEntries factoryEntryList(kit::Kit& kit) {
    FactoryEntries entries;
    for (std::size_t i = 0; i < 4; ++i)
        entries.ids[i] = asInt(kit.exeWord(kEntryIds + 4 * static_cast<std::uint32_t>(i)));
    entries.count = asInt(kit.exeWord(kEntryIds + 16));
    if (kit.services->career->countdownDone == 0) {
        // Id 3 takes the third slot and the count drops by one: a count of 4 becomes 3, and the
        // fourth slot is no longer listed.
        entries.ids[2] = 3;
        entries.count = wrapSub(entries.count, 1);
    }
    return entries;
}

std::int32_t factorySelectedId(const kit::Kit& kit, const FactoryEntries& entries) {
    const std::uint32_t selection = kit.work->word(12);
    // The list holds four ids; the fifth word is its count, so a selection of
    // 4 reads the count as an id, as the game's table does.
    if (selection < 4) return entries.ids[selection];
    if (selection == 4) return entries.count;
    // The selection is unsigned, so a negative value stored there also ends up here and gets the
    // first entry.
    return entries.ids[0];
}

MenuResult factory(kit::Kit& kit, std::size_t row) {
    // The steps use the career without testing it, so this check has to come first. The work area
    // must exist even on this path.
    if (kit.services == nullptr || kit.services->career == nullptr) return factoryNotPorted(kit.work->word(1));
    const auto state = static_cast<std::int32_t>(kit.work->word(1));
    switch (state) {
        case 0:
            factoryMenuStep(kit);
            return {};
        case 1:
        case 2:
            return factoryNameStep(kit, row);
        case 3:
            return factoryChoiceStep(kit);
        case 4:
            return factoryNumberStep(kit, row);
        case 6:
            return factoryCustomiseStep(kit, row);
        default:
            return factoryNotPorted(static_cast<std::uint32_t>(state));
    }
}

void drawFactoryMenu(kit::Kit& kit, const FactoryEntries& entries) {
    MenuWork& w = *kit.work;
    w.word(7) += 1;
    kit.drawText(kFmTitleSite, 0, 10, 70, kMenuTitle, colourOf(kit, 251));
    for (std::int32_t i = 0; i < entries.count && i < 4; ++i) {
        const std::int32_t id = entries.ids[static_cast<std::size_t>(i)];
        kit.drawTextTwice(kFmEntrySite, 7, 88, factoryRowY(121, id), entryText(id), colourOf(kit, 251),
                          colourOf(kit, 246));
    }
    const std::int32_t id = factorySelectedId(kit, entries);
    const std::int32_t width = kit.textWidth(kFmWidthSite, 7, entryText(id));
    const std::uint32_t note = formatWithText(kit, kNoteFormat, entryNote(id));
    // The note's ease begins 18 frames after the last cursor move, since a move resets word 8. It
    // goes in as 127 less the ease, a fade that shrinks.
    const std::int32_t alpha = whole(kit.ease(kFmNoteEaseSite, wrapSub(wordOf(kit, 8), 18), 24, 127));
    // The note begins 28 past the end of the entry's text: entries start at 88, so a width of 100
    // ends at 188 and puts the note at 216.
    drawFadedLabel(kit, kFmNoteSite, 5, wrapAdd(width, 116), factoryRowY(122, id), 246, wrapSub(127, alpha), note);
    drawSelectionBar(kit, factoryRowY(121, id), width);
    drawSelectBackdrop(kit, -1, 0);
}

} // namespace varnel::ui::menu::screens
