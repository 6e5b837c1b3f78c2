/*
 * Runs the records report one frame at a time, with its state in work word 10: 0 fades in, 1 takes
 * input and 3 fades out. Work word 12 is a position in the list of available pages and word 11 the
 * entry within a page. Each call rebuilds that list from the save image, moves the cursors,
 * handles leaving, then draws the frame and the chosen page. Words 7 and 8 hold back input and
 * fade the contents after a page or entry move.
 */
#include "ui/menu/screens/records/records_report.hpp"

#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>

namespace varnel::ui::menu::screens {
namespace {

constexpr std::uint32_t kRrFadeInSite = 0x2C2300;
constexpr std::uint32_t kRrMessageSite = 0x2C2304;
constexpr std::uint32_t kRrHintSite = 0x2C2308;
constexpr std::uint32_t kRrPageCursorSite = 0x2C230C;
constexpr std::uint32_t kRrEntryCursorSite = 0x2C2310;
constexpr std::uint32_t kRrCancelSite = 0x2C2314;
constexpr std::uint32_t kRrDecideSite = 0x2C2318;
constexpr std::uint32_t kRrFadeOutSite = 0x2C231C;
constexpr std::uint32_t kRrLeaveSite = 0x2C2320;
constexpr std::uint32_t kRrIndicatorSaveSite = 0x2C2324;
constexpr std::uint32_t kRrIndicatorEaseSite = 0x2C2328;
constexpr std::uint32_t kRrIndicatorWidthSite = 0x2C232C;
constexpr std::uint32_t kRrIndicatorTextSite = 0x2C2330;

// The detail tells the cause apart: 1 for a page cursor outside the list, 17 for a race history
// entry that cannot be drawn.
MenuResult recordsNotPorted(std::uint32_t detail) {
    MenuResult result;
    result.kind = 3;
    result.word(1) = 3;
    result.word(2) = 24;
    result.word(3) = 0;
    result.word(4) = detail;
    return result;
}

// Slot 2 is also used by several pages for their own colour words, so it must be restored here
// before the page is drawn.
void drawEntryIndicator(kit::Kit& kit, std::int32_t entries) {
    kit.saveWord(kRrIndicatorSaveSite, 2, 251);
    kit.fadeWord(kRrIndicatorSaveSite, 251,
                 wrapSub(127, whole(kit.ease(kRrIndicatorEaseSite, wordOf(kit, 7), 18, 127))));
    const std::uint32_t text = formatWithNumbers(kit, 0x32EC40, wrapAdd(wordOf(kit, 11), 1), entries);
    kit.drawTextTwice(kRrIndicatorTextSite, 5, wrapSub(600, kit.textWidth(kRrIndicatorWidthSite, 5, text)), 138, text,
                      colourOf(kit, 251), colourOf(kit, 246));
    kit.restoreWord(kRrIndicatorSaveSite, 2, 251);
}

} // namespace

RecordsPages recordsPageList(const career::SaveImage& image) {
    RecordsPages pages;
    auto& e = pages.entries;
    e[0] = 1;
    // The count is compared as signed, so a stored value with its top bit set turns negative and
    // the page is left out.
    e[1] = std::min(static_cast<std::int32_t>(recordsU32(image, 36)), 30);
    e[2] = 1;
    e[3] = image[93];
    e[4] = image[86];
    e[5] = image[30] > 1 ? image[86] : 0;
    e[6] = image[122] + image[123] + image[124] + image[125] != 0 ? image[86] : 0;
    e[7] = image[69];
    e[8] = image[70];
    e[9] = 1;
    // Pages 0, 2 and 9 are always listed, so count is at least 3. If page 1 is the only other one
    // with entries, ids holds 0, 1, 2, 9, and position 3 means page 9.
    for (std::int32_t id = 0; id < 10; ++id)
        if (e[static_cast<std::size_t>(id)] > 0) pages.ids[static_cast<std::size_t>(pages.count++)] = id;
    return pages;
}

MenuResult recordsReport(kit::Kit& kit, std::size_t) {
    MenuWork& w = *kit.work;
    const career::SaveImage image = kit.careerImage();
    const RecordsPages pages = recordsPageList(image);
    if (w.word(12) >= static_cast<std::uint32_t>(pages.count)) return recordsNotPorted(1);

    if (w.word(10) == 0) {
        const std::int32_t step = kit.fadeInStep(kRrFadeInSite);
        if (step == 1) {
            w.word(10) = 1;
        } else if (step == 2) {
            // 18 is the value at which both cursors accept input, so the first page starts out
            // settled.
            w.word(8) = 18;
            w.word(7) = 18;
            kit.startMessage(kRrMessageSite, wordOf(kit, 112));
            w.word(15) = 3;
        }
    }
    const std::int32_t page = pages.ids[w.word(12)];
    kit.selectHintStrip(kRrHintSite, page == 9 ? 2 : 15);
    w.word(15) = static_cast<std::uint32_t>(page + 3);

    if (w.word(10) == 1) {
        bool pageMoved = false;
        if (wordOf(kit, 7) >= 18) {
            pageMoved = kit.moveCursor(kRrPageCursorSite, pages.count, 0, 0, 0);
            if (pageMoved) {
                // The entry index belongs to the page just left, so it goes back to 0.
                w.word(11) = 0;
                w.word(7) = 0;
            }
        }
        // The entry cursor is skipped on a page move, because `page` still names the old page and
        // would give the wrong entry count.
        if (!pageMoved && wordOf(kit, 8) > 17 &&
            kit.moveCursor(kRrEntryCursorSite, pages.entries[static_cast<std::size_t>(page)], 1, 0, 0))
            w.word(8) = 0;
        w.word(6) += 1;
    }

    // State 3 keeps the fade-out going without another press. Otherwise the buttons count only
    // once the page has settled, and decide leaves only from page 9.
    const bool leaving =
        w.word(10) == 3 ||
        (wordOf(kit, 7) > 17 && w.word(10) == 1 &&
         (kit.cancelPressed(kRrCancelSite, 0) != 0 || (page == 9 && kit.decidePressed(kRrDecideSite, 0) != 0)));
    if (leaving) {
        if (!kit.fadeOutStep(kRrFadeOutSite)) {
            w.word(10) = 3;
        } else {
            kit.setScreen(kRrLeaveSite, 21, -1, 1);
            kit.startMessage(kRrMessageSite, wordOf(kit, 69));
            w.word(10) = 0;
            w.word(14) = 0;
            w.word(11) = 0;
            w.word(12) = 0;
            w.word(13) = 0;
            w.word(11) = 3;
        }
    }

    drawRecordsFrame(kit, pages);
    // Word 12 is read again because it may have changed since `page` was set. On the frame that
    // leaves it is already 0, so the summary is drawn.
    const std::uint32_t cursor = w.word(12);
    const std::int32_t shown = pages.ids[cursor < static_cast<std::uint32_t>(pages.count) ? cursor : 0];
    const std::int32_t entries = pages.entries[static_cast<std::size_t>(shown)];
    if (entries > 1) drawEntryIndicator(kit, entries);
    switch (shown) {
        case 0:
            drawRecordsSummary(kit, image);
            break;
        case 1:
            if (!drawRaceHistory(kit, image)) return recordsNotPorted(17);
            break;
        case 2:
            drawChampionshipResults(kit, image);
            break;
        case 3:
            drawEventResults(kit, image);
            break;
        case 4:
        case 5:
        case 6:
            drawCourseRecords(kit, image, shown - 4);
            break;
        case 7:
            drawBestLaps(kit, image);
            break;
        case 8:
            drawBestTimePage(kit, image);
            break;
        default:
            drawClosingPage(kit);
            break;
    }
    return {};
}

} // namespace varnel::ui::menu::screens
