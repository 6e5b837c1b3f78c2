/*
 * Draws what the records pages share: the title, the wheel of page names, the arrows and the
 * backdrop, and supplies the fading and text helpers the page contents are built with.
 * `drawRecordsFrame` steps two frame counters in the work words, and the slides and fades are
 * computed from such counters and not from stored positions. Colours are faded by changing shared
 * colour words, so a save, a fade, the drawing and a restore have to follow in that order. The
 * name functions build their texts from string tables in the executable.
 */
#include "ui/menu/screens/records/records_report.hpp"

#include "ui/menu/screens/option_routines.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>

namespace varnel::ui::menu::screens {
namespace {

constexpr std::uint32_t kRfRuleSite = 0x2C2010;
constexpr std::uint32_t kRfTitleSaveSite = 0x2C2020;
constexpr std::uint32_t kRfTitleEaseSite = 0x2C2024;
constexpr std::uint32_t kRfTitleDrawSite = 0x2C2028;
constexpr std::uint32_t kRfReportTitleSite = 0x2C2030;
constexpr std::uint32_t kRfWheelEaseSite = 0x2C2040;
constexpr std::uint32_t kRfWheelWidthSite = 0x2C2044;
constexpr std::uint32_t kRfWheelTextSite = 0x2C2048;
constexpr std::uint32_t kRfWheelBarSite = 0x2C204C;
constexpr std::uint32_t kRfWheelBarEndSite = 0x2C2050;
constexpr std::uint32_t kRfWheelSaveSite = 0x2C2054;
constexpr std::uint32_t kRfWheelFadedSite = 0x2C2058;
constexpr std::uint32_t kRfBackdropCallSite = 0x2C2060;
constexpr std::uint32_t kRfBackdropLineSite = 0x2C2064;
constexpr std::uint32_t kRfBackdropCourseSite = 0x2C2068;
constexpr std::uint32_t kRfBackdropPictureSite = 0x2C206C;
constexpr std::uint32_t kRfBackdropVeilSite = 0x2C2070;
constexpr std::uint32_t kRfBackdropTileSite = 0x2C2074;
constexpr std::uint32_t kRfArrowSaveSite = 0x2C2080;
constexpr std::uint32_t kRfArrowEaseSite = 0x2C2084;
constexpr std::uint32_t kRfArrowSpriteSite = 0x2C2088;
constexpr std::uint32_t kRfArrowLineSite = 0x2C208C;
constexpr std::uint32_t kRfArrowTextSite = 0x2C2090;
constexpr std::uint32_t kRfShadowTextSite = 0x2C20A0;
constexpr std::uint32_t kRfFadeEaseSite = 0x2C20B0;
constexpr std::uint32_t kRfFadeListSite = 0x2C20B4;

constexpr std::uint32_t kRfPageNames = 0x32E750;
constexpr std::uint32_t kRfFirstWheelName = 0x3341F0;
constexpr std::uint32_t kRfReportTitle = 0x32E7F0;
constexpr std::uint32_t kRfArrowsText = 0x334218;
constexpr std::uint32_t kRfLetterSize = 0x333814;
constexpr std::uint32_t kRfFrameOneString = 0x3341F8;
constexpr std::uint32_t kRfClassFormat = 0x334220;
constexpr std::uint32_t kRfEventFormat = 0x334248;
constexpr std::uint32_t kRfTimeFormat = 0x32D920;
constexpr std::uint32_t kRfClassNames = 0x3055B8;
constexpr std::uint32_t kRfFrameCourseRows = 0x305268;
constexpr std::uint32_t kRfEventNames = 0x32EA00;
constexpr std::uint32_t kRfFifthEvent = 0x8032EA40;

std::int32_t easeOf(kit::Kit& kit, std::uint32_t site, std::int32_t t, std::int32_t duration, std::int32_t scale) {
    return whole(kit.ease(site, t, duration, scale));
}

// Falls back to the first page when the cursor is outside the list. The test against 10 still
// bounds the index if the count is larger, or is negative and turns huge in the unsigned
// comparison.
std::int32_t currentPage(const kit::Kit& kit, const RecordsPages& pages) {
    const auto cursor = kit.work->word(12);
    return pages.ids[cursor < static_cast<std::uint32_t>(pages.count) && cursor < 10 ? cursor : 0];
}

std::uint32_t wheelName(kit::Kit& kit, std::int32_t page) {
    // Page 0 has a wheel name of its own, while `drawRecordsTitle` takes row 0 of the name table
    // for the same page. The other pages use one string for both.
    const std::uint32_t address = page == 0 ? kRfFirstWheelName : kRfPageNames + 16 * static_cast<std::uint32_t>(page);
    return formatWithText(kit, kRfFrameOneString, kit::kStringReference | address);
}

// A bar of the wheel in colour word 251 faded by the step: closed for a
// half-width of 0, else open.
void drawWheelBar(kit::Kit& kit, bool lower, std::int32_t halfWidth, std::int32_t y, std::int32_t fade) {
    kit.saveWord(kRfWheelSaveSite, 0, 251);
    kit.fadeWord(kRfWheelSaveSite, 251, fade);
    // The colour has to be read after the fade and before the restore. Since the word is restored
    // at the end, names drawn between two bars still see the unfaded 251.
    const std::uint32_t white = colourOf(kit, 251);
    // The bar grows from its middle and the end piece follows: a half-width of 30 starts at 70
    // with a width of 72 and so ends at 142, where the end sprite is placed (112 + 30).
    kit.drawSpriteVariant(kRfWheelBarSite, lower ? 83 : 82, wrapSub(100, halfWidth), y,
                          wrapAdd(wrapMul(2, halfWidth), 12), white);
    kit.drawSprite(kRfWheelBarEndSite, lower ? 87 : 86, wrapAdd(halfWidth, 112), y, kMask, 1, white);
    kit.restoreWord(kRfWheelSaveSite, 0, 251);
}

void drawWheel(kit::Kit& kit, const RecordsPages& pages) {
    // At least 1, as the row index below is taken modulo this count.
    const std::int32_t count = std::max(pages.count, 1);
    const std::int32_t cursor = wordOf(kit, 12);
    const std::int32_t previous = wordOf(kit, 14);
    const std::int32_t t = wordOf(kit, 7);
    // Also forward when the cursor wraps from the last page to the first. With two pages both
    // moves meet this test, so the wheel then slides the same way each time.
    const bool forward = cursor == wrapAdd(previous, 1) || (cursor == 0 && previous == count - 1);
    const bool sliding = t < 18;
    // The offset starts one row height, 28, away and eases to 0, so the names begin where they
    // stood before the move. Going forward, row 2 starts at 120 + 56 + 28 = 204, which is row 3's
    // place at rest.
    const std::int32_t m = forward ? wrapSub(28, easeOf(kit, kRfWheelEaseSite, t, 18, 28))
                                   : wrapSub(easeOf(kit, kRfWheelEaseSite, t, 18, 28), 28);
    std::array<std::uint32_t, 7> names{};
    std::array<std::int32_t, 7> widths{};
    for (std::int32_t f = 0; f < 7; ++f) {
        // Row 2 is the cursor's page. The second modulo brings negative values back into range:
        // with 5 pages and the cursor at 0, row 0 gives -2, then 3. With fewer than 7 pages names
        // repeat around the wheel.
        const std::int32_t index = ((cursor % count + f - 2) % count + count) % count;
        names[f] = wheelName(kit, pages.ids[static_cast<std::size_t>(index)]);
        widths[f] = kit.textWidth(kRfWheelWidthSite, 6, names[f]);
    }
    const auto x = [&](std::int32_t f) { return wrapSub(112, widths[f] / 2); };
    const auto name = [&](std::int32_t f, std::int32_t colourWord) {
        // Names sit 4 below the bar of their row, so the 120 here and the bars' 116, 144, 172 and
        // so on must move together.
        kit.drawText(kRfWheelTextSite, 6, x(f), wrapAdd(120 + 28 * f, m), names[f], colourOf(kit, colourWord));
    };
    const auto faded = [&](std::int32_t f, std::int32_t y, std::int32_t fade) {
        drawFadedText(kit, kRfWheelFadedSite, 6, x(f), y, names[f], 251, fade);
    };
    const auto half = [&](std::int32_t f) { return widths[f] / 2; };
    // Used as it is this fades a bar out over the slide; 127 - in18 fades one in.
    const std::int32_t in18 = easeOf(kit, kRfWheelEaseSite, t, 18, 127);

    // Row 0: the row leaving at the top.
    if (sliding && forward) {
        // The bar fades in during the first 6 frames and closes over the next 12, while the name
        // is dropped at once from frame 6, so the bar takes the name's place.
        drawWheelBar(kit, false, wrapSub(half(0), easeOf(kit, kRfWheelEaseSite, t - 6, 12, half(0))), wrapAdd(m, 116),
                     wrapSub(127, easeOf(kit, kRfWheelEaseSite, t, 6, 127)));
        faded(0, wrapAdd(m, 120), easeOf(kit, kRfWheelEaseSite, t - 6, 1, 127));
        drawWheelBar(kit, false, 0, wrapAdd(m, 88), in18);
    } else {
        drawWheelBar(kit, false, 0, wrapAdd(m, 116), wrapSub(127, in18));
    }
    // Row 1: arriving from above after a backward move.
    if (sliding && !forward) {
        // The reverse of a leaving row: the bar opens to the name's width in 6 frames, then fades
        // out over 12 while the name fades in.
        drawWheelBar(kit, true, easeOf(kit, kRfWheelEaseSite, t, 6, half(1)), wrapAdd(m, 144),
                     easeOf(kit, kRfWheelEaseSite, t - 6, 12, 127));
        faded(1, wrapAdd(m, 148), wrapSub(127, easeOf(kit, kRfWheelEaseSite, t - 6, 12, 127)));
    } else {
        name(1, 251);
    }
    // Row 2: the current page under its highlight; the previous highlight shrinks.
    drawWheelBar(kit, false, easeOf(kit, kRfWheelEaseSite, t, 18, half(2)), wrapAdd(m, 172), wrapSub(127, in18));
    if (sliding) {
        // The page left is now one row above the highlight after a forward move, or one row below
        // after a backward one, so its old highlight closes at row 1 or row 3.
        const std::int32_t from = forward ? 1 : 3;
        drawWheelBar(kit, false, wrapSub(half(from), easeOf(kit, kRfWheelEaseSite, t, 18, half(from))),
                     forward ? wrapAdd(m, 144) : wrapAdd(m, 200), in18);
    }
    name(2, 248);
    name(3, 251);
    // Row 4: arriving from below after a forward move.
    if (sliding && forward) {
        drawWheelBar(kit, true, easeOf(kit, kRfWheelEaseSite, t, 6, half(4)), wrapAdd(m, 228),
                     easeOf(kit, kRfWheelEaseSite, t - 6, 12, 127));
        faded(4, wrapAdd(m, 232), wrapSub(127, easeOf(kit, kRfWheelEaseSite, t - 6, 12, 127)));
    } else {
        name(4, 251);
    }
    // Row 5: leaving at the bottom after a backward move.
    if (sliding && !forward) {
        // Slower to close than the top row: the bar fades in over 12 frames and shuts in the last
        // 6.
        drawWheelBar(kit, true, wrapSub(half(5), easeOf(kit, kRfWheelEaseSite, t - 12, 6, half(5))), wrapAdd(m, 256),
                     wrapSub(127, easeOf(kit, kRfWheelEaseSite, t, 12, 127)));
        faded(5, wrapAdd(m, 260), easeOf(kit, kRfWheelEaseSite, t - 6, 1, 127));
    } else {
        drawWheelBar(kit, true, 0, wrapAdd(m, 256), 0);
    }
    // Row 6: the closed bars under the wheel.
    if (sliding && forward) {
        drawWheelBar(kit, true, 0, wrapAdd(m, 288), wrapSub(127, in18));
    } else {
        // Outside a forward slide the upper bar stays solid, and the one 28 below it fades out as
        // the wheel settles.
        drawWheelBar(kit, true, 0, wrapAdd(m, 288), 0);
        drawWheelBar(kit, true, 0, wrapAdd(m, 316), in18);
    }
}

} // namespace

// The smaller of the two counters, so content fades in again when either of them starts over.
std::int32_t contentFadeTime(const kit::Kit& kit) { return std::min(wordOf(kit, 7), wordOf(kit, 8)); }

// Turns a time into a fade step: 127, faded out, at time 0 and down to 0, full strength, at 18.
std::int32_t contentFadeStep(kit::Kit& kit, std::int32_t t) {
    return wrapSub(127, easeOf(kit, kRfFadeEaseSite, t, 18, 127));
}

void fadeWordBy(kit::Kit& kit, std::uint32_t site, std::int32_t colourWord, std::int32_t t) {
    kit.fadeWord(site, colourWord, contentFadeStep(kit, t));
}

// Takes the slots from first upwards at one site common to all lists. Two lists held at the same
// time therefore need slot ranges that do not overlap.
void saveWordList(kit::Kit& kit, std::int32_t first, std::span<const std::int32_t> words) {
    for (std::size_t i = 0; i < words.size(); ++i)
        kit.saveWord(kRfFadeListSite, first + static_cast<std::int32_t>(i), words[i]);
}

void fadeWordList(kit::Kit& kit, std::span<const std::int32_t> words, std::int32_t t) {
    for (const std::int32_t w : words) fadeWordBy(kit, kRfFadeListSite, w, t);
}

// Must get the same first slot and the same word order as the save, since a slot does not record
// which word it holds.
void restoreWordList(kit::Kit& kit, std::int32_t first, std::span<const std::int32_t> words) {
    for (std::size_t i = 0; i < words.size(); ++i)
        kit.restoreWord(kRfFadeListSite, first + static_cast<std::int32_t>(i), words[i]);
}

// Draws one of the title's layers. Layer 0 has its letters copied out of the executable, because
// its half-width is computed here to shift x; the other layers pass a reference to the string.
void drawRecordsTitle(kit::Kit& kit, std::int32_t layer, std::int32_t colourWord, const RecordsPages& pages, float x,
                      float y, std::int32_t flags) {
    const std::int32_t page = currentPage(kit, pages);
    const std::uint32_t address = kRfPageNames + 16 * static_cast<std::uint32_t>(page);
    const float size = kit.exeFloat(kRfLetterSize);
    kit.saveWord(kRfTitleSaveSite, 0, colourWord);
    kit.fadeWord(kRfTitleSaveSite, colourWord, wrapSub(127, easeOf(kit, kRfTitleEaseSite, wordOf(kit, 7), 18, 127)));
    if (layer == 0) {
        std::array<std::uint8_t, 16> bytes{};
        std::size_t n = 0;
        while (n < bytes.size() && (bytes[n] = static_cast<std::uint8_t>(kit.exeByte(address + n))) != 0) ++n;
        const std::uint32_t text =
            kit.trace().appendText(std::span<const char>(reinterpret_cast<const char*>(bytes.data()), n));
        const float shift =
            kit::letterStringHalfWidth(*kit.services->tables, std::span<const std::uint8_t>(bytes.data(), n), 0, size);
        kit.drawLettersAt(kRfTitleDrawSite, text, flags, x + shift, y, size);
    } else {
        kit.drawLetters(kRfTitleDrawSite, kit::kStringReference | address, flags, x, y, size, 1);
    }
    kit.restoreWord(kRfTitleSaveSite, 0, colourWord);
}

// Call it once per frame: the counters are stepped here, and a second call would run the slides
// and fades at twice the speed.
void drawRecordsFrame(kit::Kit& kit, const RecordsPages& pages) {
    kit.work->word(8) += 1;
    kit.work->word(7) += 1;
    kit.drawLine(kRfRuleSite, 200, 98, 600, 98, colourOf(kit, 243), colourOf(kit, 243), kMask);
    kit.drawLine(kRfRuleSite, 200, 136, 600, 136, colourOf(kit, 243), colourOf(kit, 243), kMask);
    // The same title three times in different colour words, the last one moved by 3 and 2.
    drawRecordsTitle(kit, 0, 240, pages, 407.0f, 127.0f, 0xB000);
    drawRecordsTitle(kit, 1, 243, pages, 407.0f, 127.0f, 0xB300);
    drawRecordsTitle(kit, 2, 246, pages, 410.0f, 129.0f, 0xB600);
    kit.drawText(kRfReportTitleSite, 0, 10, 70, kRfReportTitle, colourOf(kit, 251));
    drawWheel(kit, pages);
}

// A negative course leaves out the course's sprite and picture; the lines, the veil and the tiles
// are drawn either way.
void drawRecordsBackdrop(kit::Kit& kit, std::int32_t course) {
    kit.recordGameCallWords(kRfBackdropCallSite, 0x25A110, {246, 168, 419, 206});
    for (std::int32_t y = 0; y <= 444; y += 4)
        kit.drawLine(kRfBackdropLineSite, 0, y, 640, y, colourOf(kit, 128), colourOf(kit, 128), kMask);
    if (course >= 0) {
        // Reversed courses share the pictures of their group: course 9 becomes 2, giving sprite 36
        // and the address 0x1E307B4 + 8.
        const std::int32_t c = course % 7;
        kit.drawSprite(kRfBackdropCourseSite, 34 + c, 224, 70, kMask, 1, 0x33808080u);
        kit.drawPictureCall(kRfBackdropPictureSite, 0x1E307B4 + 4 * c, 0);
        kit.drawPictureCall(kRfBackdropPictureSite, 0x1E307B4 + 4 * c, 0);
    }
    kit.drawQuad(kRfBackdropVeilSite, 0x1D6AC90, 0, 0, 640, 448, colourOf(kit, 129), kMask, 1);
    // Halved, so the tiles change every second count of the word.
    const std::int32_t phase = wordOf(kit, 5) / 2;
    for (std::int32_t column = 0; column < 10; ++column)
        for (std::int32_t row = 0; row < 8; ++row) {
            // Neighbouring tiles show different steps of a four-sprite cycle: phase 3, column 1,
            // row 2 gives 15 % 4 = 3, sprite 119. The added 4 keeps the result in 0..3 for a
            // negative phase.
            const std::int32_t frame = ((phase + 10 * column + row) % 4 + 4) % 4;
            kit.drawSprite(kRfBackdropTileSite, 116 + frame, 64 * column, 64 * row, kMask, 1, 0x80808080u);
        }
}

// Leaves the two words faded on return. `drawRecordsArrows` must follow, as it does the restoring,
// and anything drawn in 243 or 251 between the two calls fades as well.
void fadeArrowWords(kit::Kit& kit) {
    const std::int32_t step = wrapSub(127, easeOf(kit, kRfArrowEaseSite, wordOf(kit, 7), 18, 127));
    kit.saveWord(kRfArrowSaveSite, 1, 243);
    kit.fadeWord(kRfArrowSaveSite, 243, step);
    kit.saveWord(kRfArrowSaveSite, 2, 251);
    kit.fadeWord(kRfArrowSaveSite, 251, step);
}

void drawRecordsArrows(kit::Kit& kit) {
    // Both colours are read once while faded; the restores at the end rely on slots 1 and 2 filled
    // by `fadeArrowWords`.
    const std::uint32_t white = colourOf(kit, 251);
    const std::uint32_t rule = colourOf(kit, 243);
    kit.drawSprite(kRfArrowSpriteSite, 58, 268, 294, kMask, 1, white);
    kit.drawSprite(kRfArrowSpriteSite, 57, 262, 288, kMask, 1, white);
    kit.drawLine(kRfArrowLineSite, 275, 288, 536, 288, rule, rule, kMask);
    kit.drawSprite(kRfArrowSpriteSite, 59, 529, 294, kMask, 1, white);
    kit.drawSprite(kRfArrowSpriteSite, 57, 523, 310, kMask, 1, white);
    kit.drawLine(kRfArrowLineSite, 275, 310, 536, 310, rule, rule, kMask);
    kit.drawText(kRfArrowTextSite, 5, 380, 294, kRfArrowsText, white);
    kit.restoreWord(kRfArrowSaveSite, 1, 243);
    kit.restoreWord(kRfArrowSaveSite, 2, 251);
}

// The shadow comes from word 246, so text that is to fade whole needs 246 in the faded list beside
// its own colour word.
void drawShadowText(kit::Kit& kit, std::int32_t font, std::int32_t x, std::int32_t y, std::uint32_t text,
                    std::int32_t colourWord) {
    kit.drawTextTwice(kRfShadowTextSite, font, x, y, text, colourOf(kit, colourWord), colourOf(kit, 246));
}

// Splits into minutes, seconds and milliseconds: 83456 gives 1, 83 - 60 = 23 and 456. A time of 0
// is formatted like any other, so callers choose their text for a missing time themselves.
std::uint32_t formatRecordTime(kit::Kit& kit, std::uint32_t site, std::int32_t ms) {
    kit.noteTime(site, ms);
    const std::array<kit::FormatArgument, 3> arguments = {
        kit::FormatArgument{0, static_cast<std::uint32_t>(ms / 60000), 0},
        kit::FormatArgument{0, static_cast<std::uint32_t>(ms / 1000 - 60 * (ms / 60000)), 0},
        kit::FormatArgument{0, static_cast<std::uint32_t>(ms % 1000), 0}};
    return kit.trace().appendFormat(kRfTimeFormat, arguments);
}

std::uint32_t className(kit::Kit& kit, std::int32_t cls) {
    // The table holds a string address per class; its top two bits are cleared before the
    // reference tag is put on.
    const std::uint32_t word = kit.exeWord(kRfClassNames + 4 * static_cast<std::uint32_t>(cls));
    return formatWithText(kit, kRfClassFormat, kit::kStringReference | (word & 0x3FFFFFFFu));
}

// A course row begins with the course's name itself (18 bytes, up to the
// row's variant count at +18).
std::uint32_t courseRowString(std::int32_t course) {
    // Course 3 is at 0x305268 + 108 = 0x3052D4. Reversed courses have no row here, so callers with
    // a course byte reduce it modulo 7 first.
    return kRfFrameCourseRows + 36 * static_cast<std::uint32_t>(course);
}

std::uint32_t courseName(kit::Kit& kit, std::int32_t course) {
    return formatWithText(kit, kRfFrameOneString, courseRowString(course));
}

std::uint32_t eventName(kit::Kit& kit, std::int32_t event) {
    // Event 4 would fall on the same address in the 16-byte rows, 0x32EA00 + 64; what differs is
    // the format, which is the plain one for this event.
    if (event == 4) return formatWithText(kit, kRfFrameOneString, kRfFifthEvent);
    return formatWithText(kit, kRfEventFormat,
                          kit::kStringReference | (kRfEventNames + 16 * static_cast<std::uint32_t>(event)));
}

} // namespace varnel::ui::menu::screens
