// The records report: which pages show, the two cursors and the way out,
// the times, distances and speeds as the pages format them, and the race
// history's layouts, over save images built byte by byte.

#include "ui/menu/screens/records/records_report.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "career/career_record.hpp"
#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace varnel::ui::menu::screens {
namespace records_report_test {

using test::menu::MenuHarness;
namespace kinds = kit::kinds;

// The masks are single bits of a pad word, so kDown | kRight makes one frame that holds both
// directions. press() tests them against its decide and cancel masks, and a direction sets
// neither.
constexpr std::uint16_t kCross = 0x0040;
constexpr std::uint16_t kTriangle = 0x0010;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kRight = 0x2000;

// Writes the lowest byte first, so a count of 40 at 36 sets byte 36 and clears 37 to 39. Byte 39
// thus holds the sign of the race count, which is why one case sets only that byte to 0x80. The
// four bytes from `at` must lie inside the image.
void putU32(career::SaveImage& image, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Copies only the first `count` ids, since the array behind them has a fixed size and its tail
// holds no pages.
std::vector<std::int32_t> ids(const RecordsPages& p) { return {p.ids.begin(), p.ids.begin() + p.count}; }

// The formats drawn (kind 9 records) with their values, in order.
std::vector<MenuHarness::FormatText> drawnFormats(const MenuHarness& h, std::uint32_t format) {
    std::vector<MenuHarness::FormatText> found;
    // The fourth argument of a draw record is the text it draws. It may be a plain string instead
    // of a format, in which case formatOf gives nothing and the record is skipped.
    for (const auto& r : h.recordsOf(kinds::drawTextTwice)) {
        const auto f = h.formatOf(static_cast<std::uint32_t>(r.args[3]));
        if (f && f->format == format) found.push_back(*f);
    }
    return found;
}
// Compares the raw text argument, so it finds plain strings drawn directly; a string that is only
// a value inside a format is not found here.
bool drawnText(const MenuHarness& h, std::uint32_t text) {
    for (const auto& r : h.recordsOf(kinds::drawTextTwice))
        if (static_cast<std::uint32_t>(r.args[3]) == text) return true;
    return false;
}

// Sets now, pressed and repeat alike, so two calls in a row with one button are two fresh presses
// and not a hold. When the second has no effect, the screen's own wait is the cause, not a missing
// press edge.
void press(MenuHarness& h, std::uint16_t buttons) {
    flow::PadWords pad{};
    pad.now = pad.pressed = pad.repeat = buttons;
    pad.decide = buttons & 0x0840;
    pad.cancel = buttons & kTriangle;
    h.pads[0] = pad;
}

// The pad is written before the handler runs, and the default of 0 releases the last frame's
// buttons. Loops of plain frame(h) calls therefore only let the counters run.
MenuResult frame(MenuHarness& h, std::uint16_t buttons = 0) {
    press(h, buttons);
    h.newFrame();
    return recordsReport(h.kit, findScreenRowByName("records_report"));
}

// A harness whose career is the image, settled on the report's first page.
void settle(MenuHarness& h, const career::SaveImage& image) {
    // Word 7 starts at 18, the first value at which a cancel is taken, so a test can press a
    // button in its first frame. The cursors in words 11 and 12 are left alone: a test that needs
    // another page sets word 12 itself after this call.
    h.setEvenEaseCurve();
    h.career = career::decodeCareerRecord(image);
    h.work.word(10) = 1;
    h.work.word(7) = 18;
    h.work.word(8) = 18;
}

TEST(RecordsPageList, ShowsPagesByTheirCountsAndConditions) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
        std::vector<std::int32_t> shown;
        std::int32_t historyEntries;
    };
    // Pages 0, 2 and 9 show in each case, even for an empty image. Byte 38 at 1 makes the
    // little-endian count 65,536, which caps at 30; byte 39 at 0x80 with byte 36 at 5 makes
    // 0x80000005, negative as a signed word. Byte 93 opens page 3, byte 86 page 4, byte 69 page 7
    // and byte 70 page 8.
    const std::vector<Case> cases = {
        {"nothing", {}, {0, 2, 9}, 0},
        {"races by bytes 38 and 39 are capped", {{38, 1}}, {0, 1, 2, 9}, 30},
        {"a negative race count hides the history", {{36, 5}, {39, 0x80}}, {0, 2, 9}, 0},
        {"course records need byte 30 for kind 1", {{86, 3}, {30, 1}}, {0, 2, 4, 9}, 0},
        {"byte 30 of 2 adds kind 1", {{86, 3}, {30, 2}}, {0, 2, 4, 5, 9}, 0},
        {"bytes 122..125 add kind 2", {{86, 3}, {124, 1}}, {0, 2, 4, 6, 9}, 0},
        {"kind 2 needs courses", {{124, 1}}, {0, 2, 9}, 0},
        {"events, laps and best time", {{93, 2}, {69, 1}, {70, 1}}, {0, 2, 3, 7, 8, 9}, 0},
    };
    for (const Case& c : cases) {
        career::SaveImage image{};
        for (const auto& [at, v] : c.bytes) image[at] = v;
        const RecordsPages pages = recordsPageList(image);
        EXPECT_EQ(ids(pages), c.shown) << c.what;
        // The entry count is compared only where the history shows; in the other rows 0 just means
        // that there is nothing to compare.
        if (c.historyEntries > 0) {
            EXPECT_EQ(pages.entries[1], c.historyEntries) << c.what;
        }
    }
}

TEST(RecordsReport, DecideLeavesOnlyFromTheClosingPageAndCancelFromAny) {
    career::SaveImage image{};
    {
        MenuHarness h;
        settle(h, image);
        // The cursor word is still 0 here, the summary, where the same button that leaves the
        // closing page must not start the fade.
        frame(h, kCross);
        EXPECT_EQ(h.work.word(10), 1u) << "decide on the summary does nothing";
        h.work.word(12) = 2; // the closing page of {0, 2, 9}
        frame(h, kCross);
        EXPECT_EQ(h.work.word(10), 3u) << "decide on the closing page fades out";
        // Runs the fade with no buttons and stops at the frame that sets word 4 to 21, so the
        // checks below see the words as the exit left them. The bound of 60 turns an exit that
        // never comes into a failed check instead of an endless loop.
        for (int i = 0; i < 60 && h.work.word(4) != 21; ++i) frame(h);
        EXPECT_EQ(h.work.word(4), 21u);
        EXPECT_EQ(h.work.word(11), 3u) << "the carousel's cursor comes back on the records report";
        EXPECT_EQ(h.work.word(12), 0u);
    }
    {
        MenuHarness h;
        settle(h, image);
        // One frame short of the wait: the first press meets a count of 17 and is refused, that
        // frame counts on to 18, and the second press is taken.
        h.work.word(7) = 17;
        frame(h, kTriangle);
        EXPECT_EQ(h.work.word(10), 1u) << "a cancel within 18 frames of a page move is not taken";
        frame(h, kTriangle);
        EXPECT_EQ(h.work.word(10), 3u);
    }
}

TEST(RecordsReport, APageMoveBlocksTheEntryMoveOfItsFrame) {
    career::SaveImage image{};
    // Four races put the history into the list, which becomes {0, 1, 2, 9}. Word 12 is a position
    // in that list, not a page id, though the two agree for the first three positions here.
    putU32(image, 36, 4);
    MenuHarness h;
    settle(h, image);
    h.work.word(12) = 1; // the race history
    frame(h, kRight);
    EXPECT_EQ(h.work.word(11), 1u) << "the entry cursor moves on its own";
    frame(h, kRight);
    EXPECT_EQ(h.work.word(11), 1u) << "not again within 18 frames";
    // Twenty idle frames outlast the wait of 18, so the next press is free to move either cursor
    // and only the page move can hold the entry back.
    for (int i = 0; i < 20; ++i) frame(h);
    // Down goes from position 1 to 2 while the entry cursor stands at 1. If Right were still
    // obeyed after the reset, word 11 would end at 1 instead of 0.
    frame(h, kDown | kRight);
    EXPECT_EQ(h.work.word(12), 2u);
    EXPECT_EQ(h.work.word(11), 0u) << "the page move resets the entry and blocks its move";
    // The move restarts the count and the same frame already counts once, hence 1 and not 0.
    EXPECT_EQ(h.work.word(7), 1u);
}

TEST(RecordsReport, AnswersNotPortedForACursorPastThePagesAndAnUnknownRaceType) {
    career::SaveImage image{};
    MenuHarness h;
    settle(h, image);
    // An empty image has three pages at positions 0 to 2, so 3 is the first position past the
    // list. Word 4 of the result tells the two stops of this test apart: 1 for the cursor, 17 for
    // the race type.
    h.work.word(12) = 3;
    MenuResult r = frame(h);
    EXPECT_EQ(r.kind, 3);
    EXPECT_EQ(r.word(2), 24u);
    EXPECT_EQ(r.word(4), 1u);

    // The type is the low half of an entry's first byte and the class the high half, so type 6 is
    // stored as 0x36. Byte 180 belongs to the newest race, which the entry cursor at 0 selects.
    for (const std::uint8_t type : {6, 9, 15}) {
        putU32(image, 36, 1);
        image[180] = static_cast<std::uint8_t>(0x30 | type);
        // The image has changed since the last frame, so it must be decoded again before the
        // handler runs.
        settle(h, image);
        h.work.word(12) = 1;
        r = frame(h);
        EXPECT_EQ(r.kind, 3) << int{type};
        EXPECT_EQ(r.word(4), 17u) << int{type};
    }
    // The race count of 1 from the loop still stands in the image; without it position 1 would be
    // page 2 and no race would be drawn at all.
    image[180] = 5;
    settle(h, image);
    h.work.word(12) = 1;
    EXPECT_EQ(frame(h).kind, 0) << "type 5 is drawn";
}

TEST(RecordsTimes, SplitIntoMinutesSecondsAndThousandthsTowardZero) {
    struct Case {
        std::int32_t ms;
        std::vector<std::uint32_t> parts;
    };
    // 754,321 ms is 12 minutes (720,000), then 34 seconds of the remaining 34,321, then 321. For
    // -61,500 division truncates: -1 minute leaves -1,500, which gives -1 second and -500. Each
    // part keeps its sign, and the values are held as unsigned words, hence the casts.
    for (const Case& c :
         {Case{0, {0, 0, 0}}, Case{59999, {0, 59, 999}}, Case{754321, {12, 34, 321}},
          Case{-61500,
               {static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-500)}}}) {
        MenuHarness h;
        const auto f = h.formatOf(formatRecordTime(h.kit, 0x2C2104, c.ms));
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->format, 0x32D920u);
        EXPECT_EQ(f->values, c.parts) << c.ms;
    }
}

TEST(RecordsSummary, ShowsTheDistanceInThousandsThroughTwoFormats) {
    struct Case {
        std::uint32_t distance;
        std::uint32_t format;
        std::vector<std::uint32_t> values;
    };
    // The distance is cut, not rounded: 999,999 shows 999. From 1,000,000 on, a second format
    // splits the thousands into two groups, so 123,456,789 gives 123 and 456 and drops the 789.
    for (const Case& c :
         {Case{999999, 0x32E8A0, {999}}, Case{1000000, 0x32E878, {1, 0}}, Case{123456789, 0x32E878, {123, 456}}}) {
        career::SaveImage image{};
        putU32(image, 32, c.distance);
        MenuHarness h;
        drawRecordsSummary(h.kit, image);
        // Looking the text up by its format also proves which of the two layouts was chosen; the
        // other one would give an empty list.
        const auto f = drawnFormats(h, c.format);
        ASSERT_EQ(f.size(), 1u) << c.distance;
        EXPECT_EQ(f[0].values, c.values) << c.distance;
    }
}

TEST(RecordsSummary, CountsOwnershipBytesLeavingEveryThirdOfTheFirstEighteenOut) {
    career::SaveImage image{};
    // Of 27 bytes set to 2, offsets 20 and 21 are then spoiled, which leaves 25. One of the two
    // counts also skips every third of the first 18, six bytes that the spoiled ones are not
    // among, hence 25 - 6 = 19.
    for (std::size_t i = 0; i < 27; ++i) image[104 + i] = 2;
    // This is byte 124, where a value of 1 is enough to open a course records page in the page
    // list. The count here asks for more than 1, so the two conditions must not be merged.
    image[104 + 20] = 1;    // not above 1
    image[104 + 21] = 0xFF; // -1
    image[7920] = 1;
    image[7921] = 2;
    // A counter of 3 adds one to its count, not three. The 0x80 at 8656 is -128 as a signed byte
    // and adds nothing, where an unsigned reading would count it.
    image[8648] = 3;
    image[8656] = 0x80;
    MenuHarness h;
    drawRecordsSummary(h.kit, image);
    const auto counts = drawnFormats(h, 0x334208);
    ASSERT_EQ(counts.size(), 5u);
    EXPECT_EQ(counts[0].values, (std::vector<std::uint32_t>{1})) << "flags equal to 1";
    EXPECT_EQ(counts[1].values, (std::vector<std::uint32_t>{25 - 6}));
    EXPECT_EQ(counts[2].values, (std::vector<std::uint32_t>{25}));
    EXPECT_EQ(counts[3].values, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(counts[4].values, (std::vector<std::uint32_t>{0})) << "a negative counter is not counted";
}

TEST(RecordsBestLaps, SpeedIsSignedThirtyTwoBitArithmeticAndZeroForNoTime) {
    // Worked by hand: 3,153,426 x 681 = 2,147,483,106 still fits a signed
    // word; one metre more gives 2,147,483,787, which wraps to
    // -2,147,483,509; 4,000,000 x 681 = 2,724,000,000 wraps to
    // -1,570,967,296, and a thousandth of it truncates to -1,570,967.
    struct Case {
        std::uint32_t distance;
        std::uint32_t ms;
        std::int32_t speed;
    };
    // The speed is distance x 681 / ms, with the product kept to 32 bits before the division. In
    // the last row the product of 0x80000000 and the odd 681 is again 0x80000000; dividing that by
    // -1 overflows a signed word, which C++ leaves undefined, so the function must treat this pair
    // apart from a plain division.
    const std::vector<Case> cases = {
        {1000, 0, 0},                          // no time: no speed
        {3153426, 1, 2147483106},              // the last distance below the bound
        {3153427, 1, -2147483509},             // the first one past it wraps negative
        {4000000, 1000, -1570967},             // a negative quotient truncates towards zero
        {10000, 3723456, 1},                   // 6,810,000 / 3,723,456
        {0xFFFFFFFFu, 10, -68},                // a distance with its top bit set is negative: -681 / 10
        {1000, 0xFFFFFFF6u, -68100},           // and so is such a time: 681,000 / -10
        {3153427, 0xFFFFFFFFu, 2147483509},    // over -1 the sign turns
        {0x80000000u, 0xFFFFFFFFu, INT32_MIN}, // the lowest product over -1 stays as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(bestLapSpeed(c.distance, c.ms), c.speed) << c.distance << " metres in " << c.ms << " ms";

    career::SaveImage image{};
    // A lap takes eight bytes, the time and then the distance, so the second lap starts at 8608.
    // The other three stay zero, yet all five rows are drawn.
    putU32(image, 8600, 3723456); // 1 h 2 min 3.456 s
    putU32(image, 8604, 10000);
    putU32(image, 8608, 1000); // the second lap: past the bound, shown negative
    putU32(image, 8612, 4000000);
    MenuHarness h;
    drawBestLaps(h.kit, image);
    const auto times = drawnFormats(h, 0x32EB98);
    ASSERT_EQ(times.size(), 5u);
    EXPECT_EQ(times[0].values, (std::vector<std::uint32_t>{1, 2, 3, 456}));
    const auto speeds = drawnFormats(h, 0x32EBB8);
    ASSERT_EQ(speeds.size(), 5u);
    EXPECT_EQ(speeds[0].values, (std::vector<std::uint32_t>{1})) << "6,810,000 / 3,723,456";
    EXPECT_EQ(speeds[1].values, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(-1570967)}));
    // The third lap is all zeros in the image, so this row shows that a time of 0 is caught before
    // the division.
    EXPECT_EQ(speeds[2].values, (std::vector<std::uint32_t>{0})) << "a lap without a time";
}

TEST(RecordsCourses, ATimeOfZeroGivesAnInfiniteSpeedAndCourseNineIsCourseTwoMarked) {
    career::SaveImage image{};
    image[72 + 9] = 1;
    image[86] = 1;
    // A course takes 80 bytes, five records of 16, and 1,120 bytes step over 14 courses to the
    // next set. For course 9 that makes 688 + 1,120 + 720 = 2,528.
    const std::size_t base = 688 + 1120 + 80 * 9; // kind 0, set 1, course 9
    putU32(image, base, 0);
    putU32(image, base + 16, 60000);
    MenuHarness h;
    // Course 9 shares the table row of course 9 - 7 = 2. Rows are 36 bytes long, and the shift
    // puts 5280 into the upper half of the word at offset 20 of the row.
    h.exe.setWord(0x30527C + 36 * 2, 5280u << 16);
    h.exe.setFloat(0x333818, 60000.0f);
    drawCourseRecords(h.kit, image, 0);
    const auto speeds = drawnFormats(h, 0x32EB48);
    ASSERT_EQ(speeds.size(), 5u);
    // The course speeds are floats passed as raw bits, so a zero time divides to infinity; the
    // best laps, in integers, give 0 for the same input.
    EXPECT_TRUE(std::isinf(std::bit_cast<float>(speeds[0].values.at(0))));
    // Comes to 1.0. The products and quotients are exact in a float, so comparing for equality
    // holds.
    EXPECT_EQ(std::bit_cast<float>(speeds[1].values.at(0)), 5280.0f * 60000.0f / 60000.0f / 5280.0f);
    const auto names = drawnFormats(h, 0x3341F8);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0].values, (std::vector<std::uint32_t>{0x305268 + 36 * 2})) << "the string leading course 2's row";
    EXPECT_TRUE(drawnText(h, 0x334228)) << "the mark of courses 7..13";
    ASSERT_FALSE(h.recordsOf(kinds::drawSprite).empty());
}

TEST(RecordsEvents, ACursorPastTheListShowsEventZero) {
    career::SaveImage image{};
    // Only event 3 has its byte set, while byte 93 claims three entries. Cursor 0 finds event 3;
    // cursors 1 and 2 are within the claimed count but find no further event and fall back to
    // event 0.
    image[88 + 3] = 2;
    image[93] = 3;
    for (const auto& [cursor, event] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 3}, {1, 0}, {2, 0}}) {
        MenuHarness h;
        h.work.word(11) = cursor;
        drawEventResults(h.kit, image);
        const auto f = drawnFormats(h, 0x334248);
        ASSERT_EQ(f.size(), 1u) << cursor;
        EXPECT_EQ(f[0].values, (std::vector<std::uint32_t>{0x80000000u | (0x32EA00 + 16 * event)})) << cursor;
    }
}

TEST(RaceHistory, LayoutsByTypeTitleAndEntryCursor) {
    struct Case {
        const char* what;
        std::uint32_t cursor;
        std::uint8_t first;
        std::uint32_t value;
        std::uint32_t format;
        std::vector<std::uint32_t> values;
    };
    // Texts stand 12 bytes apart, so type 4's title lies at 0x32E908 + 48. Type 3 shows its value
    // in groups of three digits, and 1,000,000 needs a third group. The race number is the count
    // less the entry: 12 at the newest, and 12 - 29 = -17 at the last, since the cursor is held to
    // 30 entries and not to the races run.
    const std::vector<Case> cases = {
        {"type 0 at 240 adds the third text", 0, 0xF0, 0, 0x32E9B0, {0x80000000u | (0x32E978 + 24)}},
        {"type 0, class 5 adds the first", 0, 0x50, 0, 0x32E9B0, {0x80000000u | 0x32E978}},
        {"type 0, class 3 adds the second", 0, 0x30, 0, 0x32E9B0, {0x80000000u | (0x32E978 + 12)}},
        {"type 3 below a million", 0, 3, 999999, 0x32EA90, {999, 999}},
        {"type 3 from a million", 0, 3, 1000000, 0x32EA70, {1, 0, 0}},
        {"the newest race shows the count", 0, 4, 0, 0x32E9A0, {12, 0x80000000u | (0x32E908 + 48)}},
        {"cursor 30 reads entry 29",
         30,
         4,
         0,
         0x32E9A0,
         {static_cast<std::uint32_t>(12 - 29), 0x80000000u | (0x32E908 + 48)}},
    };
    for (const Case& c : cases) {
        career::SaveImage image{};
        image[36] = 12;
        // Mirrors the clamp of the drawing code: cursor 30 puts the race at 180 + 12 x 29 = 528. A
        // read at entry 30 would find zeros, a type 0 race, and the type 4 title would be missing.
        const std::size_t entry = 180 + 12 * std::min<std::uint32_t>(c.cursor, 29);
        image[entry] = c.first;
        putU32(image, entry + 8, c.value);
        MenuHarness h;
        h.work.word(11) = c.cursor;
        ASSERT_TRUE(drawRaceHistory(h.kit, image)) << c.what;
        const auto f = drawnFormats(h, c.format);
        ASSERT_FALSE(f.empty()) << c.what;
        EXPECT_EQ(f[0].values, c.values) << c.what;
    }
}

// The wheel's names drawn in full (not fading): their text's page name and y.
std::vector<std::pair<std::uint32_t, std::int32_t>> wheelRows(const MenuHarness& h) {
    std::vector<std::pair<std::uint32_t, std::int32_t>> rows;
    for (const auto& r : h.recordsOf(kinds::drawText)) {
        // Other text is drawn by the same kind of record; the call site picks out the wheel's full
        // rows.
        if (r.site != 0x2C2048) continue;
        const auto f = h.formatOf(static_cast<std::uint32_t>(r.args[3]));
        // A row whose text is no format is kept with name 0, so the row count stays right and the
        // name check fails instead.
        rows.emplace_back(f ? f->values.at(0) : 0, r.args[2]);
    }
    return rows;
}

TEST(RecordsWheel, OneOrTwoPagesFillTheRowsAndALastToFirstMoveSlidesForward) {
    // The closing page's name is found at 16 bytes per page id, here id 9; the summary's name lies
    // outside that table.
    constexpr std::uint32_t kSummary = 0x80000000u | 0x3341F0;
    constexpr std::uint32_t kClosing = 0x80000000u | (0x32E750 + 16 * 9);
    {
        MenuHarness h;
        RecordsPages one;
        one.count = 1;
        one.ids[0] = 9;
        h.work.word(7) = 18;
        drawRecordsFrame(h.kit, one);
        const auto rows = wheelRows(h);
        ASSERT_EQ(rows.size(), 4u);
        for (const auto& row : rows) EXPECT_EQ(row.first, kClosing);
    }
    {
        MenuHarness h;
        RecordsPages two;
        two.count = 2;
        two.ids = {0, 9};
        h.work.word(7) = 18;
        drawRecordsFrame(h.kit, two);
        // The four rows are the page before the current one, the current one and the two after it,
        // taken modulo the count. With two pages at position 0 that gives 9, 0, 9, 0, and with a
        // single page the same name four times.
        const auto rows = wheelRows(h);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].first, kClosing);
        EXPECT_EQ(rows[1].first, kSummary) << "the current page";
        EXPECT_EQ(rows[2].first, kClosing);
        EXPECT_EQ(rows[3].first, kSummary);
    }
    RecordsPages three;
    three.count = 3;
    three.ids = {0, 2, 9};
    // Three frames into a move: forward (from the last page to the first)
    // the rows start 24 lower and rise; backward they start 24 higher.
    for (const auto& [previous, ys] :
         std::vector<std::pair<std::uint32_t, std::vector<std::int32_t>>>{{2, {172, 200, 228}}, {1, {152, 180, 208}}}) {
        MenuHarness h;
        h.setEvenEaseCurve();
        h.work.word(12) = 0;
        // Word 14 is the position the move came from. Going from 2 to 0 lowers the position but
        // counts as a step forward, because the wheel wraps; going from 1 to 0 is a real step
        // back.
        h.work.word(14) = previous;
        h.work.word(7) = 2;
        drawRecordsFrame(h.kit, three);
        std::vector<std::int32_t> got;
        for (const auto& row : wheelRows(h)) got.push_back(row.second);
        // The rows stand 28 apart in both directions, and the two lists differ by 20. During the
        // move three names are drawn in full, against four at rest.
        EXPECT_EQ(got, ys) << "from page index " << previous;
    }
}

// ---- the pages at their ends -----------------------------------------------------------------

constexpr std::uint16_t kUp = 0x1000;
constexpr std::uint16_t kLeft = 0x8000;

// The race history's count: a page from one race, capped at 30 races.
TEST(RecordsPageList, TheHistoryCountsOneToThirtyRaces) {
    struct Case {
        std::uint32_t races;
        bool shown;
        std::int32_t entries;
    };
    // The cap sits between 30 and 31. The count is signed: 0x7FFFFFFF still shows thirty races,
    // while 0x80000000 and 0xFFFFFFFF are negative and hide the page.
    const std::vector<Case> cases = {
        {0, false, 0},  {1, true, 1},           {29, true, 29},         {30, true, 30},
        {31, true, 30}, {0x7FFFFFFF, true, 30}, {0x80000000, false, 0}, {0xFFFFFFFF, false, 0},
    };
    for (const Case& c : cases) {
        career::SaveImage image{};
        putU32(image, 36, c.races);
        const RecordsPages pages = recordsPageList(image);
        EXPECT_EQ(pages.count, c.shown ? 4 : 3) << c.races << " races";
        if (c.shown) {
            EXPECT_EQ(pages.ids[1], 1) << c.races << " races";
            EXPECT_EQ(pages.entries[1], c.entries) << c.races << " races";
        }
    }
}

// Every page shown: ten, the closing page last; counts are unsigned bytes,
// and the last of bytes 122..125 alone opens the third course records.
career::SaveImage everyPage() {
    career::SaveImage image{};
    putU32(image, 36, 2);
    // 255 would be -1 as a signed byte and hide the events, and 200 in byte 69 likewise tells the
    // two readings apart.
    image[93] = 255;
    image[86] = 3;
    image[30] = 2;
    image[125] = 1;
    image[69] = 200;
    image[70] = 1;
    return image;
}

TEST(RecordsPageList, EveryPageShownMakesTenWithTheClosingPageLast) {
    const RecordsPages pages = recordsPageList(everyPage());
    EXPECT_EQ(ids(pages), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The counts are stored by page id. Pages 4, 5 and 6 all take theirs from byte 86, and pages
    // 0, 2 and 9 hold a single entry.
    EXPECT_EQ(std::vector<std::int32_t>(pages.entries.begin(), pages.entries.end()),
              (std::vector<std::int32_t>{1, 2, 1, 255, 3, 3, 3, 200, 1, 1}));
}

// The page wheel of ten pages wraps at its last page; a cursor one past the
// last page stops the screen.
TEST(RecordsReport, TheWheelWrapsAtTheLastOfTenPages) {
    struct Case {
        std::uint32_t from;
        std::uint16_t button;
        std::uint32_t to;
        std::uint32_t prompt;
    };
    for (const Case c : {Case{9, kDown, 0, 3}, Case{0, kUp, 9, 12}, Case{8, kDown, 9, 12}}) {
        MenuHarness h;
        settle(h, everyPage());
        h.work.word(12) = c.from;
        frame(h, c.button);
        EXPECT_EQ(h.work.word(12), c.to) << "from " << c.from;
        // The first cursor record of the frame is the page wheel's; an entry move, where a page
        // has one, is recorded after it.
        const auto wheel = h.recordsOf(kinds::moveCursor);
        ASSERT_FALSE(wheel.empty());
        EXPECT_EQ(std::vector<std::int32_t>(wheel[0].args, wheel[0].args + 4), (std::vector<std::int32_t>{10, 0, 0, 0}))
            << "ten pages, vertical and wrapping, the first pad, sound 0";
        // The prompt and the hint strip are read after one more frame without buttons, once the
        // new page has been handled as the current one.
        frame(h);
        EXPECT_EQ(h.work.word(15), c.prompt) << "the page's id + 3; from " << c.from;
        EXPECT_EQ(h.work.word(473), c.to == 9 ? 2u : 15u) << "the closing page's hint strip; from " << c.from;
    }
    MenuHarness h;
    settle(h, everyPage());
    h.work.word(12) = 9;
    EXPECT_EQ(frame(h).kind, 0) << "the last page";
    h.work.word(12) = 10;
    const MenuResult past = frame(h);
    EXPECT_EQ(past.kind, 3) << "one past the last page";
    EXPECT_EQ(past.word(4), 1u);
}

// The history's entries wrap at the thirtieth race, and the indicator counts
// from 1 to the entry count.
TEST(RecordsReport, TheEntriesWrapAtTheLastRaceAndTheIndicatorCountsIt) {
    struct Case {
        std::uint32_t from;
        std::uint16_t button;
        std::uint32_t to;
    };
    for (const Case c : {Case{29, kRight, 0}, Case{0, kLeft, 29}, Case{28, kRight, 29}}) {
        career::SaveImage image{};
        // Forty races pass the cap, so the last entry is 29 and not 39; both wraps below depend on
        // that.
        putU32(image, 36, 40);
        MenuHarness h;
        settle(h, image);
        h.work.word(12) = 1;
        h.work.word(11) = c.from;
        frame(h, c.button);
        EXPECT_EQ(h.work.word(11), c.to) << "from " << c.from;
        const auto moves = h.recordsOf(kinds::moveCursor);
        ASSERT_EQ(moves.size(), 2u) << "the wheel, then the entries";
        EXPECT_EQ(std::vector<std::int32_t>(moves[1].args, moves[1].args + 4), (std::vector<std::int32_t>{30, 1, 0, 0}))
            << "thirty races, horizontal and wrapping, the first pad, sound 0";
        // The indicator is drawn after the move in the same frame, so Right from entry 29 already
        // shows 1 of 30.
        const auto shown = drawnFormats(h, 0x32EC40);
        ASSERT_EQ(shown.size(), 1u) << "from " << c.from;
        EXPECT_EQ(shown[0].values, (std::vector<std::uint32_t>{c.to + 1, 30})) << "from " << c.from;
    }
}

// Each of bytes 122..125 alone opens the third course records; the bytes
// either side of them do not.
TEST(RecordsPageList, EachOfBytes122To125AloneOpensTheThirdCourseRecords) {
    // Bytes 121 and 126 are the neighbours that must not count. Byte 86 has to be set as well,
    // because without courses none of these pages shows.
    for (std::size_t at = 121; at <= 126; ++at) {
        career::SaveImage image{};
        image[86] = 2;
        image[at] = 1;
        const RecordsPages pages = recordsPageList(image);
        const bool opens = at >= 122 && at <= 125;
        EXPECT_EQ(ids(pages),
                  opens ? (std::vector<std::int32_t>{0, 2, 4, 6, 9}) : (std::vector<std::int32_t>{0, 2, 4, 9}))
            << "byte " << at;
        // Indexed by page id 6, not by its position 3 in the list; a page that is not shown keeps
        // a count of 0.
        EXPECT_EQ(pages.entries[6], opens ? 2 : 0) << "byte " << at;
    }
}

} // namespace records_report_test
} // namespace varnel::ui::menu::screens
