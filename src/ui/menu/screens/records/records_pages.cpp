/*
 * Draws the contents of the records pages apart from the race history, reading values at fixed
 * byte offsets in the save image. The report screen calls one page function per frame, and the
 * event and course pages use work word 11 to find which entry to show. Colour words are shared
 * state, so a page saves them, fades them, draws its text and restores them before its background
 * is drawn.
 */
#include "ui/menu/screens/records/records_report.hpp"

#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>
#include <limits>

namespace varnel::ui::menu::screens {
namespace {

constexpr std::uint32_t kRpWidthSite = 0x2C2100;
constexpr std::uint32_t kRpTimeSite = 0x2C2104;
constexpr std::uint32_t kRpMarkSite = 0x2C2108;

constexpr std::uint32_t kRpOneString = 0x3341F8;
constexpr std::uint32_t kRpOneNumber = 0x334200;
constexpr std::uint32_t kRpCount = 0x334208;
constexpr std::uint32_t kRpRank = 0x3342A8;
constexpr std::uint32_t kRpCourseMark = 0x334228;
constexpr std::uint32_t kRpEventCourses = 0x305530;

// Image bytes are unsigned, so 0xFF must be converted here to read as -1; the "above 0" and "above
// 1" tests depend on it.
std::int8_t signedAt(const career::SaveImage& image, std::size_t offset) {
    return static_cast<std::int8_t>(image[offset]);
}

// A name field of the image: at most `limit` bytes, up to its zero.
std::uint32_t imageName(kit::Kit& kit, const career::SaveImage& image, std::size_t offset, std::size_t limit) {
    // The limit is tested before the byte is read, so a name that fills its field needs no closing
    // zero.
    std::size_t n = 0;
    while (n < limit && image[offset + n] != 0) ++n;
    return kit.trace().appendText(std::span<const char>(reinterpret_cast<const char*>(image.data() + offset), n));
}

void pageCentred(kit::Kit& kit, std::int32_t font, std::int32_t column, std::int32_t y, std::uint32_t text,
                 std::int32_t colourWord) {
    drawShadowText(kit, font, centredOn(column, kit.textWidth(kRpWidthSite, font, text)), y, text, colourWord);
}

std::uint32_t courseRowName(kit::Kit& kit, std::uint32_t format, std::int32_t course) {
    return formatWithText(kit, format, courseRowString(course));
}

// A page's colour words faded in around its drawing, then its background.
template <typename Draw>
void fadedPage(kit::Kit& kit, std::int32_t first, std::span<const std::int32_t> words, std::int32_t course, Draw draw) {
    // Save and restore must get the same first slot and word list, as word i lives in slot first +
    // i. The background comes after the restore and so is drawn with the unfaded words.
    saveWordList(kit, first, words);
    fadeWordList(kit, words, contentFadeTime(kit));
    draw();
    restoreWordList(kit, first, words);
    drawRecordsBackdrop(kit, course);
}

// The n-th listed of `size` flags (byte first + i above `above`), or 0 past the list.
std::int32_t listedAt(const career::SaveImage& image, std::size_t first, std::int32_t size, std::int32_t above,
                      std::int32_t n) {
    // n goes down only on listed flags, because the comparison with `above` comes first. With
    // flags 0, 2, 1, 3, above = 1 and n = 1, the 2 takes n to 0, the 1 is passed over and the 3
    // gives index 3.
    for (std::int32_t i = 0; i < size; ++i)
        if (image[first + static_cast<std::size_t>(i)] > above && n-- == 0) return i;
    return 0;
}

} // namespace

std::int32_t bestLapSpeed(std::uint32_t distance, std::uint32_t milliseconds) {
    // A time of 0x80000000 or more turns negative here, so -1 can occur. It is handled apart
    // because dividing the lowest 32-bit value by -1 is undefined in C++.
    const std::int32_t ms = asInt(milliseconds);
    if (ms == 0) return 0;
    // A distance of 5280 in 60000 ms gives 3595680 / 60000, which truncates to 59.
    const std::int32_t product = wrapMul(asInt(distance), 681);
    // The console's divide leaves the lowest word as it is over -1.
    if (ms == -1) return wrapSub(0, product);
    return product / ms;
}

void drawRecordsSummary(kit::Kit& kit, const career::SaveImage& image) {
    constexpr std::array<std::int32_t, 3> kWords = {248, 251, 246};
    fadedPage(kit, 1, kWords, -1, [&] {
        // Labels end at x 376 and values start at x 386, so the gap stays 10 whatever the label's
        // width.
        const auto row = [&](std::int32_t r, std::uint32_t label, std::uint32_t value) {
            const std::int32_t y = 149 + 18 * r;
            const std::uint32_t text = formatAlone(kit, label);
            drawShadowText(kit, 6, wrapSub(376, kit.textWidth(kRpWidthSite, 6, text)), y, text, 251);
            drawShadowText(kit, 6, 386, y, value, 251);
        };
        std::uint32_t name = 0;
        // Without a career the name becomes an empty text, so the row is still drawn.
        if (kit.services->career != nullptr) {
            const auto& field = kit.services->career->name;
            std::size_t n = 0;
            while (n < field.size() && field[n] != 0) ++n;
            name = kit.trace().appendText(std::span<const char>(field.data(), n));
        } else {
            name = kit.trace().appendText({});
        }
        row(0, 0x32E838, formatWithText(kit, kRpOneString, name));
        row(1, 0x32E848, formatWithNumber(kit, kRpOneNumber, image[131]));
        row(2, 0x32E858,
            formatWithText(kit, kRpOneString,
                           kit::kStringReference | static_cast<std::uint32_t>(0x32E820 + 8 * signedAt(image, 29))));
        // The total is cut to thousands, then split into two groups from 1000 up: a stored
        // 12345678 gives d = 12345, printed from 12 and 345.
        const std::uint32_t d = recordsU32(image, 32) / 1000;
        row(3, 0x32E868,
            d < 1000 ? formatWithNumber(kit, 0x32E8A0, static_cast<std::int32_t>(d))
                     : formatWithNumbers(kit, 0x32E878, static_cast<std::int32_t>(d / 1000),
                                         static_cast<std::int32_t>(d % 1000)));
        std::int32_t flags = 0;
        for (std::size_t i = 7920; i <= 7961; ++i) flags += image[i] == 1 ? 1 : 0;
        row(4, 0x32E8B0, formatWithNumber(kit, kRpCount, flags));
        std::int32_t owned = 0;
        std::int32_t ownedAll = 0;
        // Row 6 counts every entry above 1, while row 5 leaves out entries 2, 5, 8, 11, 14 and 17.
        // With all 27 above 1 the rows show 21 and 27.
        for (std::int32_t i = 0; i < 27; ++i) {
            if (signedAt(image, 104 + static_cast<std::size_t>(i)) <= 1) continue;
            ++ownedAll;
            if (i > 17 || i % 3 != 2) ++owned;
        }
        row(5, 0x334210, formatWithNumber(kit, kRpCount, owned));
        row(6, 0x32E8C0, formatWithNumber(kit, kRpCount, ownedAll));
        std::int32_t first = 0;
        std::int32_t second = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            first += signedAt(image, 8648 + i) > 0 ? 1 : 0;
            second += signedAt(image, 8656 + i) > 0 ? 1 : 0;
        }
        row(7, 0x32E8D0, formatWithNumber(kit, kRpCount, first));
        row(8, 0x32E8E0, formatWithNumber(kit, kRpCount, second));
    });
}

// The caller passes byte offsets, not values, and must keep the placing and mark offsets in step
// for the same class.
void drawClassRow(kit::Kit& kit, const career::SaveImage& image, std::int32_t y, std::int32_t cls,
                  std::size_t placingByte, std::size_t markByte) {
    drawShadowText(kit, 6, 290, y, className(kit, cls), 251);
    drawShadowText(kit, 6, 440, y, formatWithNumber(kit, 0x334288, image[placingByte]), 251);
    if (image[markByte] == 1) drawShadowText(kit, 6, 500, y, 0x334290, 252);
}

void drawChampionshipResults(kit::Kit& kit, const career::SaveImage& image) {
    constexpr std::array<std::int32_t, 3> kWords = {248, 251, 246};
    fadedPage(kit, 1, kWords, -1, [&] {
        // Byte 29 selects a group of five classes: v = 1 gives class 5 in the first row and
        // classes 6 to 9 in the loop below.
        const std::int32_t v = signedAt(image, 29);
        drawShadowText(kit, 5, 256, 149, formatAlone(kit, 0x32EAC0), 251);
        drawClassRow(kit, image, 167, 5 * v, 38, 46);
        if (signedAt(image, 31) > 0) {
            drawShadowText(kit, 5, 256, 185, 0x334298, 251);
            for (std::int32_t i = 0; i < 4; ++i)
                drawClassRow(kit, image, 203 + 18 * i, 5 * v + 1 + i, 39 + static_cast<std::size_t>(i),
                             47 + static_cast<std::size_t>(i));
        }
        // For a lower v, class 5 * v + 5 would be the first of the next group, so this row is kept
        // to v = 2, where it is class 15. Byte 31 above 1 also means the four rows above were
        // drawn, and y 275 lies just beneath them.
        if (image[29] == 2 && signedAt(image, 31) > 1) {
            drawShadowText(kit, 5, 256, 275, 0x32EAD0, 251);
            drawClassRow(kit, image, 293, 5 * v + 5, 43, 51);
        }
    });
}

void drawEventResults(kit::Kit& kit, const career::SaveImage& image) {
    // The event is found from the flags at 88 to 92, but the page's entry count comes from byte
    // 93. The two must agree, or a cursor past the last listed flag falls back to event 0.
    const std::int32_t e = listedAt(image, 88, 5, 1, wordOf(kit, 11));
    const auto g = static_cast<std::int32_t>(kit.exeWord(kRpEventCourses + 8 * static_cast<std::uint32_t>(e)));
    constexpr std::array<std::int32_t, 3> kWords = {251, 246, 248};
    fadedPage(kit, 2, kWords, g, [&] {
        pageCentred(kit, 8, 400, 160, eventName(kit, e), 248);
        drawShadowText(kit, 7, 350, 186, formatWithNumber(kit, 0x32EAE0, image[54 + static_cast<std::size_t>(e)]), 251);
        // Each event has a pair of times in 8 bytes, and the later one is drawn first: event 2
        // reads 7984, then 7980.
        const auto at = static_cast<std::size_t>(8 * e);
        drawShadowText(kit, 6, 284, 218, 0x32EAF0, 251);
        drawShadowText(kit, 6, 435, 218,
                       formatRecordTime(kit, kRpTimeSite, static_cast<std::int32_t>(recordsU32(image, 7968 + at))),
                       251);
        drawShadowText(kit, 6, 307, 232, 0x32EB00, 251);
        drawShadowText(kit, 6, 435, 232,
                       formatRecordTime(kit, kRpTimeSite, static_cast<std::int32_t>(recordsU32(image, 7964 + at))),
                       251);
        pageCentred(kit, 5, 404, 258, courseRowName(kit, 0x3342A0, g), 251);
        if (image[93] > 1) {
            fadeArrowWords(kit);
            drawRecordsArrows(kit);
        }
    });
}

void drawRecordRow(kit::Kit& kit, const career::SaveImage& image, const std::array<std::int32_t, 3>& columns,
                   std::size_t base, std::int32_t i, float lengthFactor) {
    const std::int32_t y = 201 + 16 * i;
    // An entry is 16 bytes: the time in the first four, then up to 12 bytes of name. With base
    // 3260 and i = 2, the time is at 3292 and the name at 3296.
    const std::size_t entry = base + 16 * static_cast<std::size_t>(i);
    const auto ms = static_cast<std::int32_t>(recordsU32(image, entry));
    drawShadowText(kit, 6, columns[0], y, formatWithNumber(kit, kRpRank, i + 1), 251);
    pageCentred(kit, 6, 313, y, imageName(kit, image, entry + 4, 12), 251);
    drawShadowText(kit, 6, columns[1], y, formatRecordTime(kit, kRpTimeSite, ms), 251);
    // A time of 0 gives an infinite speed, printed as the formatter prints it.
    const float speed = lengthFactor / static_cast<float>(ms) / 5280.0f;
    // The float is passed as its raw bits, with 1 in the last field where the integer arguments of
    // the best laps have 0.
    const kit::FormatArgument argument{0, static_cast<std::uint32_t>(floatBits(speed)), 1};
    drawShadowText(kit, 6, columns[2], y,
                   kit.trace().appendFormat(0x32EB48, std::span<const kit::FormatArgument>(&argument, 1)), 251);
}

void drawCourseRecords(kit::Kit& kit, const career::SaveImage& image, std::int32_t kind) {
    const std::int32_t c = listedAt(image, 72, 14, 0, wordOf(kit, 11));
    const auto k = static_cast<std::size_t>(kind);
    const bool marked = c == image[96 + k] || c == image[98 + k] || c == image[100 + k] || c == image[102 + k];
    // s is 1 while work word 9 is 0. It picks the heading, the columns, the speed factor and the
    // table of records together, so these must change as a set.
    const std::int32_t s = kit.work->word(9) == 0 ? 1 : 0;
    const std::int32_t t = contentFadeTime(kit);
    constexpr std::array<std::int32_t, 5> kWords = {248, 251, 246, 252, 250};
    // fadedPage does not fit here because the words fade by two different times. The list still
    // names all five, so the restore covers each word faded below.
    saveWordList(kit, 1, kWords);
    fadeWordBy(kit, kRpMarkSite, 248, t);
    fadeWordBy(kit, kRpMarkSite, 252, t);
    // recordsReport counts work word 6 up while it takes input. Until it reaches t it holds these
    // three words back, while 248 and 252 do not wait for it.
    const std::int32_t slower = std::min(t, wordOf(kit, 6));
    for (const std::int32_t w : {251, 246, 250}) fadeWordBy(kit, kRpMarkSite, w, slower);

    // The 14 entries are seven courses twice over: c = 9 is course 2, with the extra mark drawn
    // beside its name.
    const std::int32_t course = c % 7;
    const std::uint32_t name = courseName(kit, course);
    const std::int32_t width = kit.textWidth(kRpWidthSite, 8, name);
    drawShadowText(kit, 8, centredOn(400, width), 155, name, 248);
    if (c > 6) drawShadowText(kit, 5, wrapAdd(410, width / 2), 160, kRpCourseMark, 250);
    drawShadowText(kit, 5, 204, 181, s == 1 ? 0x32EB30 : 0x32EB58, 251);
    if (s == 1 && marked) kit.drawSprite(kRpMarkSite, 70, 610, 201, kMask, 1, colourOf(kit, 250));
    const float factor = static_cast<float>(kit.exeWord(0x30527C + 36 * static_cast<std::uint32_t>(course)) >> 16) *
                         kit.exeFloat(s == 1 ? 0x333818 : 0x33381C);
    const std::array<std::int32_t, 3> columns =
        s == 1 ? std::array<std::int32_t, 3>{215, 380, 473} : std::array<std::int32_t, 3>{225, 390, 478};
    // A course takes 80 bytes (five records of 16) and a table of 14 courses takes 1120. Two such
    // tables and 172 further bytes make up the 2412 between kinds. Kind 1 with s = 0 and c = 2
    // starts at 688 + 2412 + 160 = 3260.
    const std::size_t base = 688 + 2412 * k + 1120 * static_cast<std::size_t>(s) + 80 * static_cast<std::size_t>(c);
    for (std::int32_t i = 0; i < 5; ++i) drawRecordRow(kit, image, columns, base, i, factor);
    fadeArrowWords(kit);
    drawRecordsArrows(kit);
    pageCentred(
        kit, 5, 400, 140,
        formatWithText(kit, 0x32E9B0, kit::kStringReference | (0x32EB10 + 10 * static_cast<std::uint32_t>(kind))), 251);
    restoreWordList(kit, 1, kWords);
    drawRecordsBackdrop(kit, c);
}

// A row is spread over two tables: 16-byte entries from 8520 with a number and a name, and 8-byte
// entries from 8600 with the time and the distance. Five rows fill the first table exactly, so a
// sixth would read into the second.
void drawBestLapRow(kit::Kit& kit, const career::SaveImage& image, std::int32_t i) {
    const std::int32_t y = 177 + 16 * i;
    const auto at = static_cast<std::size_t>(i);
    drawShadowText(kit, 6, 182, y, formatWithNumber(kit, kRpRank, i + 1), 251);
    pageCentred(kit, 6, 280, y, imageName(kit, image, 8524 + 16 * at, 12), 251);
    drawShadowText(kit, 6, 360, y,
                   formatWithNumber(kit, 0x32EB88, static_cast<std::int32_t>(recordsU32(image, 8520 + 16 * at))), 251);
    const std::uint32_t ms = recordsU32(image, 8600 + 8 * at);
    // Each part takes off the larger units: 3723456 ms gives 1 hour, 62 - 60 = 2 minutes, 3723 -
    // 3720 = 3 seconds and 456 ms.
    const std::array<kit::FormatArgument, 4> parts = {
        kit::FormatArgument{0, ms / 3600000, 0}, kit::FormatArgument{0, ms / 60000 - 60 * (ms / 3600000), 0},
        kit::FormatArgument{0, ms / 1000 - 60 * (ms / 60000), 0}, kit::FormatArgument{0, ms % 1000, 0}};
    drawShadowText(kit, 6, 422, y, kit.trace().appendFormat(0x32EB98, parts), 251);
    const std::int32_t speed = bestLapSpeed(recordsU32(image, 8604 + 8 * at), ms);
    drawShadowText(kit, 6, 543, y, formatWithNumber(kit, 0x32EBB8, speed), 251);
}

void drawBestLaps(kit::Kit& kit, const career::SaveImage& image) {
    constexpr std::array<std::int32_t, 2> kWords = {251, 246};
    fadedPage(kit, 2, kWords, 0, [&] {
        drawShadowText(kit, 5, 204, 157, 0x32EB70, 251);
        for (std::int32_t i = 0; i < 5; ++i) drawBestLapRow(kit, image, i);
    });
}

// The course is fixed at 2 for both the background and the name, and the two times at 8640 follow
// directly after the best lap rows.
void drawBestTimePage(kit::Kit& kit, const career::SaveImage& image) {
    constexpr std::array<std::int32_t, 1> kWords = {251};
    fadedPage(kit, 2, kWords, 2, [&] {
        drawShadowText(kit, 8, 330, 170, formatWithNumber(kit, 0x32EAE0, image[63]), 251);
        drawShadowText(kit, 6, 284, 221, 0x32EAF0, 251);
        drawShadowText(kit, 6, 435, 221,
                       formatRecordTime(kit, kRpTimeSite, static_cast<std::int32_t>(recordsU32(image, 8644))), 251);
        drawShadowText(kit, 6, 307, 235, 0x32EB00, 251);
        drawShadowText(kit, 6, 435, 235,
                       formatRecordTime(kit, kRpTimeSite, static_cast<std::int32_t>(recordsU32(image, 8640))), 251);
        pageCentred(kit, 5, 404, 268, courseRowName(kit, 0x3342A0, 2), 251);
    });
}

void drawClosingPage(kit::Kit& kit) {
    constexpr std::array<std::int32_t, 1> kWords = {251};
    fadedPage(kit, 2, kWords, -1, [&] {
        drawShadowText(kit, 7, 340, 200, 0x32EBC8, 251);
        drawShadowText(kit, 7, 290, 220, 0x32EBD8, 251);
    });
}

} // namespace varnel::ui::menu::screens
