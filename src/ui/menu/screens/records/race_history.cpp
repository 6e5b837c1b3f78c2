/*
 * Draws one entry of the race history kept in the career image. `drawRaceHistory` takes the entry
 * number from the menu's work words, decodes the 12-byte entry and rejects unknown types before it
 * touches any state. It then draws the arrows, saves and fades the colour words, draws the title
 * and hands over to the layout for the entry's type. The words are restored before the backdrop is
 * drawn, so each save made here is matched within the same call.
 */
#include "ui/menu/screens/records/records_report.hpp"

#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>

namespace varnel::ui::menu::screens {
namespace {

constexpr std::uint32_t kRhWidthSite = 0x2C2200;
constexpr std::uint32_t kRhTimeSite = 0x2C2204;
constexpr std::uint32_t kRhSaveSite = 0x2C2208;

constexpr std::uint32_t kRhOneString = 0x3341F8;
constexpr std::uint32_t kRhAddedText = 0x32E9B0;
constexpr std::uint32_t kRhCourseMark = 0x334228;
constexpr std::uint32_t kRhNoTime = 0x32E9F0;
constexpr std::uint32_t kRhPlacingLabel = 0x32E9D0;
constexpr std::uint32_t kRhTimeLabel = 0x32E9E0;
constexpr std::uint32_t kRhSecondLabel = 0x32EA60;

// What a and b hold depends on the type. Types 1, 2 and 5 have a time in each; type 0 has a time
// in a and a number counted from 0 in b; type 3 reads b alone, as a score; type 4 has a count in b
// and a time in a. The course is read for types 0, 2 and 3, the car for type 0.
struct HistoryEntry {
    std::uint8_t type = 0;
    std::uint8_t high = 0;
    std::uint8_t first = 0;
    std::uint8_t car = 0;
    std::uint8_t course = 0;
    std::uint8_t placing = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
};

// Expects n in 0..29; the last entry covers bytes 528 to 539 of the image.
HistoryEntry entryAt(const career::SaveImage& image, std::size_t n) {
    const std::size_t at = 180 + 12 * n;
    HistoryEntry e;
    e.first = image[at];
    // One byte carries two values: 32 in hex is type 2 with a high part of 3.
    e.type = e.first & 15;
    e.high = e.first >> 4;
    e.car = image[at + 1];
    e.course = image[at + 2];
    e.placing = image[at + 3];
    e.a = recordsU32(image, at + 4);
    e.b = recordsU32(image, at + 8);
    return e;
}

void historyText(kit::Kit& kit, std::int32_t x, std::int32_t y, std::uint32_t t) {
    drawShadowText(kit, 6, x, y, t, 251);
}

// Measures with the font it draws in, so the column is the middle of the text and not its left
// edge.
void historyCentred(kit::Kit& kit, std::int32_t font, std::int32_t column, std::int32_t y, std::uint32_t t,
                    std::int32_t colourWord) {
    drawShadowText(kit, font, centredOn(column, kit.textWidth(kRhWidthSite, font, t)), y, t, colourWord);
}

std::uint32_t timeOf(kit::Kit& kit, std::uint32_t ms) {
    return formatRecordTime(kit, kRhTimeSite, static_cast<std::int32_t>(ms));
}

// The placing is stored from 0 and shown from 1. The value 14 is no placing: it swaps in a fixed
// text and also suppresses the time.
void drawRace(kit::Kit& kit, const HistoryEntry& e) {
    const std::uint32_t cls = className(kit, e.high);
    drawShadowText(kit, 8, 242, 182, cls, 248);
    const std::int32_t width = kit.textWidth(kRhWidthSite, 8, cls);
    const std::array<kit::FormatArgument, 2> args = {kit::FormatArgument{0, e.b + 1, 0},
                                                     kit::FormatArgument{1, courseName(kit, e.course % 7), 0}};
    // The text follows the class name, whose width varies: the name starts at 242, so width + 246
    // leaves a gap of 4.
    drawShadowText(kit, 5, wrapAdd(width, 246), 188, kit.trace().appendFormat(0x32E9C0, args), 251);
    if (e.course > 6) drawShadowText(kit, 5, 502, 198, kRhCourseMark, 250);
    historyText(kit, 320, 215, kRhPlacingLabel);
    historyText(kit, 405, 215, e.placing == 14 ? 0x334230 : formatWithNumber(kit, 0x334238, e.placing + 1));
    historyText(kit, 286, 230, kRhTimeLabel);
    historyText(kit, 405, 230, e.placing == 14 ? kRhNoTime : timeOf(kit, e.a));
    historyText(kit, 356, 245, 0x334240);
    // Car names are rows of 24 bytes, so car 2 is read at 0x304B90 + 48 = 0x304BC0.
    historyText(kit, 405, 245, formatWithText(kit, kRhOneString, kit::kStringReference | (0x304B90 + 24u * e.car)));
}

void drawEvent(kit::Kit& kit, const HistoryEntry& e) {
    historyCentred(kit, 8, 400, 179, eventName(kit, e.high), 248);
    // The event's course comes from a table of 8-byte rows in the executable, not from the entry's
    // course byte; `drawRaceHistory` repeats this lookup for the backdrop and the two must agree.
    const auto g = static_cast<std::int32_t>(kit.exeWord(0x305530 + 8u * e.high));
    historyCentred(kit, 5, 404, 204, courseName(kit, g), 251);
    historyText(kit, 320, 226, kRhPlacingLabel);
    historyText(kit, 406, 226, e.placing != 0 ? 0x334258 : 0x334250);
    historyText(kit, 286, 241, kRhTimeLabel);
    // A placing of 2 replaces both times with a fixed text, whatever a and b hold.
    historyText(kit, 406, 241, e.placing == 2 ? 0x32EA50 : timeOf(kit, e.a));
    historyText(kit, 270, 256, kRhSecondLabel);
    historyText(kit, 406, 256, e.placing == 2 ? 0x32EA50 : timeOf(kit, e.b));
}

// Courses 7 and up borrow the name of course - 7 and are told apart by the mark: course 9 shows
// the name of course 2 with the mark under it.
void courseHeader(kit::Kit& kit, const HistoryEntry& e, std::int32_t y, std::int32_t markY) {
    historyCentred(kit, 8, 404, y, courseName(kit, e.course % 7), 248);
    if (e.course > 6) historyCentred(kit, 5, 404, markY, kRhCourseMark, 250);
}

void drawCourseTimes(kit::Kit& kit, const HistoryEntry& e) {
    courseHeader(kit, e, 181, 200);
    // Tests b as a signed number that is zero or below, and the result hides a as well, so the two
    // times appear or disappear together.
    const bool none = e.b == 0 || (e.b & 0x80000000u) != 0;
    historyText(kit, 289, 222, kRhTimeLabel);
    historyText(kit, 409, 222, none ? kRhNoTime : timeOf(kit, e.a));
    historyText(kit, 273, 237, kRhSecondLabel);
    historyText(kit, 409, 237, none ? kRhNoTime : timeOf(kit, e.b));
    historyText(kit, 323, 252, kRhPlacingLabel);
    historyText(kit, 409, 252, placingText(kit, e.placing));
}

void drawScore(kit::Kit& kit, const HistoryEntry& e) {
    courseHeader(kit, e, 193, 212);
    const std::uint32_t v = e.b;
    std::uint32_t shown = 0;
    // Groups the digits by thousands: 45678 becomes 45 and 678, while 1234567 takes the longer
    // format with 1, 1234 - 1000 = 234 and 567. A score of exactly 1000000 already takes the
    // longer one.
    if (v < 1000000) {
        shown =
            formatWithNumbers(kit, 0x32EA90, static_cast<std::int32_t>(v / 1000), static_cast<std::int32_t>(v % 1000));
    } else {
        const std::array<kit::FormatArgument, 3> args = {kit::FormatArgument{0, v / 1000000, 0},
                                                         kit::FormatArgument{0, v / 1000 - 1000 * (v / 1000000), 0},
                                                         kit::FormatArgument{0, v % 1000, 0}};
        shown = kit.trace().appendFormat(0x32EA70, args);
    }
    historyCentred(kit, 6, 404, 236, shown, 251);
}

void drawCount(kit::Kit& kit, const HistoryEntry& e) {
    historyCentred(kit, 8, 400, 186, 0x32EAB0, 248);
    historyText(kit, 358, 222, 0x334268);
    historyText(kit, 409, 222, formatWithNumber(kit, 0x334208, static_cast<std::int32_t>(e.b)));
    historyText(kit, 271, 237, kRhSecondLabel);
    historyText(kit, 409, 237, timeOf(kit, e.a));
    historyText(kit, 321, 252, kRhPlacingLabel);
    historyText(kit, 409, 252, placingText(kit, e.placing));
}

void drawFixedCourse(kit::Kit& kit, const HistoryEntry& e) {
    historyCentred(kit, 8, 400, 181, 0x334270, 248);
    historyCentred(kit, 5, 404, 200, courseName(kit, 2), 251);
    historyText(kit, 290, 222, kRhTimeLabel);
    // Unlike in `drawCourseTimes`, each time is tested by itself, so one can be shown while the
    // other is missing.
    historyText(kit, 409, 222, e.a == 0 ? kRhNoTime : timeOf(kit, e.a));
    historyText(kit, 274, 237, kRhSecondLabel);
    historyText(kit, 409, 237, e.b == 0 ? kRhNoTime : timeOf(kit, e.b));
    historyText(kit, 324, 252, kRhPlacingLabel);
    historyText(kit, 409, 252, e.placing != 0 ? 0x334280 : 0x334278);
}

} // namespace

// Placings 0 to 4 show as 1 to 5; anything higher gets one common text.
std::uint32_t placingText(kit::Kit& kit, std::int32_t placing) {
    if (placing > 4) return 0x334260;
    return formatWithNumber(kit, 0x334238, placing + 1);
}

bool drawRaceHistory(kit::Kit& kit, const career::SaveImage& image) {
    // Caps the entry number at 29, the last of the 30 places.
    const auto n = static_cast<std::size_t>(std::min<std::uint32_t>(kit.work->word(11), 29));
    const HistoryEntry e = entryAt(image, n);
    // Leaves before anything is drawn or saved, so a false result means the frame is as the caller
    // left it.
    if (e.type > 5) return false;
    // This saves and fades the arrows' words and `drawRecordsArrows` restores them. The pair must
    // finish before the list below is saved, since both hold word 251 and a faded value would be
    // kept as the original.
    fadeArrowWords(kit);
    drawRecordsArrows(kit);
    constexpr std::array<std::int32_t, 4> kWords = {251, 246, 248, 252};
    saveWordList(kit, 1, kWords);
    for (const std::int32_t w : kWords) fadeWordBy(kit, kRhSaveSite, w, contentFadeTime(kit));

    const std::uint32_t races = static_cast<std::uint32_t>(image[36]) | static_cast<std::uint32_t>(image[37]) << 8;
    const std::array<kit::FormatArgument, 2> args = {
        kit::FormatArgument{0, races - static_cast<std::uint32_t>(n), 0},
        kit::FormatArgument{1, kit::kStringReference | (0x32E908 + 12u * e.type), 0}};
    const std::uint32_t title = kit.trace().appendFormat(0x32E9A0, args);
    drawShadowText(kit, 6, 210, 156, title, 251);
    const std::int32_t w = kit.textWidth(kRhWidthSite, 6, title);
    if (e.type == 0) {
        // For type 0 a first byte of 240 or more means a high part of 15. It has to be tested
        // first, because 15 % 5 is 0 and would pick text 0; a high part of 7 picks text 1 and 5
        // picks text 0.
        const std::uint32_t k = e.first >= 240 ? 2 : e.high % 5 != 0 ? 1 : 0;
        // The title starts at 210, so w + 218 puts the addition 8 past its end.
        drawShadowText(kit, 5, wrapAdd(w, 218), 158,
                       formatWithText(kit, kRhAddedText, kit::kStringReference | (0x32E978 + 12 * k)), 251);
    } else if (e.type == 2) {
        drawShadowText(kit, 5, wrapAdd(w, 218), 158,
                       formatWithText(kit, kRhAddedText, kit::kStringReference | (0x32E950 + 12u * e.high)), 251);
    }
    switch (e.type) {
        case 0:
            drawRace(kit, e);
            break;
        case 1:
            drawEvent(kit, e);
            break;
        case 2:
            drawCourseTimes(kit, e);
            break;
        case 3:
            drawScore(kit, e);
            break;
        case 4:
            drawCount(kit, e);
            break;
        // Types above 5 have returned already, so this is type 5; its fixed course 2 matches the
        // backdrop chosen for it below.
        default:
            drawFixedCourse(kit, e);
            break;
    }
    restoreWordList(kit, 1, kWords);
    // Each layout's background, after its words are restored.
    switch (e.type) {
        case 0:
        case 2:
        case 3:
            drawRecordsBackdrop(kit, e.course % 7);
            break;
        case 1:
            drawRecordsBackdrop(kit, static_cast<std::int32_t>(kit.exeWord(0x305530 + 8u * e.high)));
            break;
        case 4:
            drawRecordsBackdrop(kit, 0);
            break;
        case 5:
            drawRecordsBackdrop(kit, 2);
            break;
        default:
            break;
    }
    return true;
}

} // namespace varnel::ui::menu::screens
