// The shared drawings over the harness: the car panel's two pages picking
// their labels and colours from the car tables, the quit notice's fade,
// music and typed letters, and the pause's lap board with its rows, times
// and scrolling.

#include "ui/menu/screens/car_panels.hpp"

#include "support/allocation_count.hpp"
#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace car_panels_test {

using kit::CallRecord;
using kit::kinds::drawText;
using kit::kinds::fadeWord;
using test::menu::MenuHarness;

// Row 0 of each page's table. Page one takes its name from the start of its row, its class from
// byte 11 and its kind from byte 13; page two's rows are 46 bytes long, with the kind at byte 11
// and a 16-bit figure at byte 37.
constexpr std::uint32_t kTableA = 0x304B90;
constexpr std::uint32_t kTableB = 0x304D89;

// The texts drawn at y, in order.
std::vector<CallRecord> textsAt(const MenuHarness& h, std::int32_t y) {
    std::vector<CallRecord> found;
    for (const CallRecord& r : h.recordsOf(drawText))
        if (r.args[2] == y) found.push_back(r);
    return found;
}

// Resolves the handle in the text's fourth argument to its format and returns the first value. A
// text with no format, or a format with no values, gives 0xFFFFFFFF instead of a read from an
// empty list.
std::uint32_t firstValue(const MenuHarness& h, const CallRecord& text) {
    const auto f = h.formatOf(static_cast<std::uint32_t>(text.args[3]));
    return f && !f->values.empty() ? f->values[0] : 0xFFFFFFFFu;
}

// Writes size() + 1 bytes, so the string ends in a zero: "ABC" takes four. Set a row's other bytes
// after its name, since a name of 11 characters would put its zero on byte 11, the class or kind.
void setString(MenuHarness& h, std::uint32_t at, const std::string& s) {
    for (std::size_t i = 0; i <= s.size(); ++i)
        h.exe.setByte(at + static_cast<std::uint32_t>(i), i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
}

TEST(CarPanels, PageOnePicksItsClassLabelKindAndFooterFromTheCarRow) {
    // The label is the class byte plus 4, held at 11: class 3 gives 7, class 7 gives 11, and class
    // 9 would give 13 but stays at 11. The kind byte is held at 2 in the same way.
    const struct {
        const char* name;
        std::uint8_t classByte, kindByte;
        std::uint32_t state;
        std::uint32_t label;
        std::int32_t kind;
        std::size_t footerTexts;
    } cases[] = {
        {"class 3 is label 7", 3, 0, 6, 7, 0, 1},
        {"class 7 is label 11", 7, 1, 6, 11, 1, 1},
        {"class 9 past the labels takes label 11", 9, 2, 6, 11, 2, 1},
        {"a kind past 2 is held at 2; state 21 hides the footer", 0, 9, 21, 4, 2, 0},
    };
    for (const auto& c : cases) {
        MenuHarness h;
        // Each colour carries its own word number in its low bits, so a panel that picks the
        // neighbouring word fails the colour check.
        for (std::size_t w = 121; w <= 124; ++w) h.colour(w) = 0x80000000u | static_cast<std::uint32_t>(w);
        h.exe.setByte(kTableA + 11, c.classByte);
        h.exe.setByte(kTableA + 13, c.kindByte);
        h.work.word(1) = c.state;
        drawCarPanelA(h.kit);
        const std::vector<CallRecord> title = textsAt(h, 39);
        ASSERT_EQ(title.size(), 1u) << c.name;
        EXPECT_EQ(firstValue(h, title[0]), kit::routineLabel(c.label, 0x27EB28)) << c.name;
        const std::vector<CallRecord> header = textsAt(h, 62);
        ASSERT_EQ(header.size(), 2u) << c.name;
        // The second text at y 62 is the kind: label kind + 1 in colour word 121 + kind. A kind
        // byte of 9 is held at 2, so it shows label 3 in word 123.
        EXPECT_EQ(firstValue(h, header[1]), kit::routineLabel(static_cast<std::uint32_t>(c.kind + 1), 0x27EB28))
            << c.name;
        EXPECT_EQ(static_cast<std::uint32_t>(header[1].args[4]), h.colour(121 + static_cast<std::size_t>(c.kind)))
            << c.name;
        EXPECT_EQ(textsAt(h, 382).size(), c.footerTexts) << c.name;
    }
}

TEST(CarPanels, PageTwoReadsTheRowOfTheCarsSecondValueAndGivesKindThreeItsOwnColour) {
    // Kinds are not held at 2 on this page: 3 and 200 share one colour, word 252, and are drawn
    // from a different call site than kind 2.
    const struct {
        std::uint8_t kindByte;
        std::uint32_t colourWord, site;
    } cases[] = {{2, 123, 0x27F244}, {3, 252, 0x27F3A4}, {200, 252, 0x27F3A4}};
    for (const auto& c : cases) {
        MenuHarness h;
        h.colour(123) = 0x80000123u;
        h.colour(252) = 0x80000252u;
        h.career.lastCar = 33; // the row of car 33 & 31
        // 33 & 31 is 1, and the second value of entry 1 is 2, so the page has to read the row at
        // kTableB + 92.
        h.ext.halfRows[1][1] = 2;
        const std::uint32_t row = kTableB + 46 * 2;
        setString(h, row, "ARROW");
        h.exe.setByte(row + 11, c.kindByte);
        // The figure is stored low byte first: FE FF is 0xFFFE, which is -2 as a signed 16-bit
        // value and would be 65534 if read unsigned.
        h.exe.setByte(row + 37, 0xFE); // the figure -2
        h.exe.setByte(row + 38, 0xFF);
        drawCarPanelB(h.kit);
        const std::vector<CallRecord> letters = h.recordsOf(kit::kinds::drawLetters);
        ASSERT_EQ(letters.size(), 1u);
        EXPECT_EQ(static_cast<std::uint32_t>(letters[0].args[0]), row) << "the name of the chosen row";
        const std::vector<CallRecord> header = textsAt(h, 62);
        ASSERT_EQ(header.size(), 2u);
        EXPECT_EQ(header[1].site, c.site);
        EXPECT_EQ(static_cast<std::uint32_t>(header[1].args[4]), h.colour(c.colourWord));
        const std::vector<CallRecord> first = textsAt(h, 94);
        ASSERT_EQ(first.size(), 2u);
        // Recorded values are unsigned 32-bit words, so the figure is compared after a cast back
        // to signed. A missing value would come out as -1 here and still fail.
        EXPECT_EQ(static_cast<std::int32_t>(firstValue(h, first[1])), -2);
    }
}

TEST(CarPanels, TheTitlesNameEndsAt600AndItsLabelTwentyPixelsBeforeIt) {
    // Letters of no advance of their own are 90 x size / 16 wide each: at size
    // 16 the name "ABC" counts its two later letters and its end, 270 in all.
    MenuHarness h;
    // Label 4 is the one a class byte of 0 gives. The width has to be registered under that same
    // label, or the 50 would not enter the title's position.
    h.metrics.widths[{1, kit::routineLabel(4, 0x27EB28)}] = 50;
    setString(h, kTableA, "ABC");
    h.exe.setFloat(0x3337E4, 16.0f);
    drawCarPanelA(h.kit);
    const std::vector<CallRecord> letters = h.recordsOf(kit::kinds::drawLetters);
    ASSERT_EQ(letters.size(), 1u);
    EXPECT_EQ(std::bit_cast<float>(letters[0].args[16]), 330.0f) << "600 less the name's 270";
    const std::vector<CallRecord> title = textsAt(h, 39);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].args[1], 330 - 50 - 20) << "the label's 50 and a gap of 20 before the name";
}

TEST(CarPanels, AHeadersCountLabelIsCutToSevenCharacters) {
    MenuHarness h;
    drawCarPanelA(h.kit);
    const std::vector<CallRecord> header = textsAt(h, 62);
    ASSERT_EQ(header.size(), 2u);
    // The two top bits of a text argument are not part of its position; the rest is an index into
    // the trace's text bytes.
    const std::uint32_t at = static_cast<std::uint32_t>(header[0].args[3]) & 0x3FFFFFFFu;
    // The entry read below runs from at to at + 5, so this stops the test before it can index past
    // the end.
    ASSERT_LT(at + 6, h.trace.text.size());
    // A truncation entry is its marker byte, the length limit, then the four-byte handle of the
    // text it cuts, low byte first. That inner handle resolves to the count's own format.
    EXPECT_EQ(h.trace.text[at], kit::kTruncationEntry);
    EXPECT_EQ(h.trace.text[at + 1], 7);
    const auto count = h.formatOf(h.trace.text[at + 2] | h.trace.text[at + 3] << 8 | h.trace.text[at + 4] << 16 |
                                  static_cast<std::uint32_t>(h.trace.text[at + 5]) << 24);
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->format, 0x32DF58u);
}

// ---- the quit notice

struct QuitRig {
    MenuHarness h;
    QuitRig(const std::string& text) {
        h.setEvenEaseCurve();
        setString(h, 0x32BCE0, text);
    }
    // The last two arguments come back in the records: 7 as the second argument of each letter
    // call, 0x1FFFB00 as the first argument of the picture's quad.
    void frame(std::int32_t t) {
        h.newFrame();
        drawQuitNotice(h.kit, 0x2C0000, t, 7, 0x1FFFB00);
    }
    // A letter call carries the character code less 33, so 'A' (65) is recorded as 32 and the 33
    // is added back here. A character is drawn by two calls, hence the doubled letters in the
    // expected strings.
    std::vector<std::int32_t> letters() const {
        std::vector<std::int32_t> found;
        for (const CallRecord& r : h.gameCallsOf(0x258CD8)) {
            EXPECT_EQ(r.args[1], 7);
            EXPECT_EQ(r.args[3], 0xA300);
            found.push_back(r.args[2] + 33);
        }
        return found;
    }
    // The fade steps of colour word 227 after the rule's.
    std::vector<std::int32_t> letterSteps() const {
        std::vector<std::int32_t> steps;
        for (const CallRecord& r : h.recordsOf(fadeWord))
            if (r.args[0] == 227) steps.push_back(r.args[1]);
        // The first fade of word 227 belongs to the rule, not to a letter. The check is needed
        // because erasing from an empty vector is undefined.
        if (!steps.empty()) steps.erase(steps.begin());
        return steps;
    }
};

TEST(QuitNotice, TheClosingTextTypesACharacterEveryTwelveFramesFromFrameFifty) {
    // Character k starts at frame 50 + 12 k. From its twelfth frame on, its step is 127 less 12
    // for each further frame: 115 one frame later, then 127 - 144 = -17 after twelve, where it
    // stays, as frame 500 shows.
    const struct {
        const char* text;
        std::int32_t t;
        std::string shown;
        std::vector<std::int32_t> steps;
    } cases[] = {
        {"ABCD", 49, "", {}},
        {"ABCD", 50, "AA", {15, 15}},
        {"ABCD", 51, "AA", {3, 3}},
        {"ABCD", 62, "AABB", {127, 127, 15, 15}},
        // Hidden at 62 + 12 k, then fading in over 12 frames to the step -17.
        {"ABCD", 63, "AABB", {115, 115, 3, 3}},
        {"ABCD", 74, "AABBCC", {-17, -17, 127, 127, 15, 15}},
        {"A CD", 74, "AACC", {-17, -17, 15, 15}}, // a space takes its frames but draws nothing
        {"AB", 500, "AABB", {-17, -17, -17, -17}},
    };
    for (const auto& c : cases) {
        QuitRig rig(c.text);
        rig.frame(c.t);
        const std::vector<std::int32_t> letters = rig.letters();
        EXPECT_EQ(std::string(letters.begin(), letters.end()), c.shown) << c.text << " at " << c.t;
        // Each character's colour is faded once for both of its records.
        std::vector<std::int32_t> steps;
        // The table lists one step per letter record, while a character is faded once, so each
        // step found is doubled before the comparison.
        for (const std::int32_t s : rig.letterSteps()) steps.insert(steps.end(), {s, s});
        EXPECT_EQ(steps, c.steps) << c.text << " at " << c.t;
    }
}

TEST(QuitNotice, FadesToThePictureFromFrame400AndStartsItsMusicOnceAtFrameOne) {
    // The fade runs over 60 frames from 400: at 430 half of 127 is 63.5, cut to 63, and from 460
    // it stays at 127.
    const struct {
        std::int32_t t;
        std::uint32_t alpha;
    } fades[] = {{1, 0}, {399, 0}, {400, 0}, {430, 63}, {460, 127}, {700, 127}};
    for (const auto& c : fades) {
        QuitRig rig("");
        rig.frame(c.t);
        const std::vector<CallRecord> quads = rig.h.recordsOf(kit::kinds::drawQuad);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0].args[0], 0x1FFFB00);
        EXPECT_EQ(static_cast<std::uint32_t>(quads[0].args[1]) >> 24, c.alpha) << c.t;
        EXPECT_EQ(quads[0].args[18], 640);
        EXPECT_EQ(quads[0].args[19], 448);
    }
    // The number is the standing answer of routine 0x2A1008. With 22 the start call 0x2A1118 is
    // not made; with 4 it is made once, and frame 2 does not repeat it.
    for (const std::int32_t playing : {4, 22}) {
        QuitRig rig("");
        rig.h.services.standing[0x2A1008] = playing;
        rig.frame(1);
        rig.frame(2);
        EXPECT_EQ(rig.h.services.of(0x2A1118).size(), playing == 22 ? 0u : 1u) << playing;
        EXPECT_EQ(rig.h.gameCallsOf(0x29A370).size(), 0u) << "frame 2 has no start record";
    }
}

// ---- the lap board

struct BoardRig {
    // Sets the number of rows (word 21059), the number of times (word 21060) and the animator's
    // value b, which drives both the fades and the scroll.
    MenuHarness h;
    kit::Animator animator;
    BoardRig(std::int32_t rows, std::int32_t times, std::int32_t b) {
        h.work.word(21059) = static_cast<std::uint32_t>(rows);
        h.work.word(21060) = static_cast<std::uint32_t>(times);
        // The finished flag makes the board use b as it stands. With the armed flag alone the
        // value counts as 0, whatever b is.
        animator = {kit::Animator::kArmed | kit::Animator::kFinished, b, 0, 1, 0, 1000};
    }
    void frame() {
        h.newFrame();
        drawLapBoard(h.kit, animator);
    }
    // Rows are drawn in font 18, which picks them out from the board's other texts.
    std::vector<std::int32_t> rowYs() const {
        std::vector<std::int32_t> ys;
        for (const CallRecord& r : h.recordsOf(drawText))
            if (r.args[0] == 18) ys.push_back(r.args[2]);
        return ys;
    }
};

TEST(LapBoard, RowsStartLowerForFewLapsAndScrollUpForMany) {
    // Rows are 16 apart. The first starts at 234, 8 higher for each further row, but no higher
    // than 218, reached at three rows. Longer boards then scroll: four rows have moved 16 by value
    // 150, six have moved 48 by 211, from 218 to 170. Rows that have scrolled up are still drawn.
    const struct {
        const char* name;
        std::int32_t rows, b;
        std::vector<std::int32_t> ys;
    } cases[] = {
        {"one row at 234", 1, 500, {234}},
        {"two rows from 226", 2, 500, {226, 242}},
        {"three rows from 218", 3, 500, {218, 234, 250}},
        {"four rows before the scroll", 4, 120, {218, 234, 250, 266}},
        {"four rows scrolling", 4, 150, {202, 218, 234, 250}},
        {"four rows scrolled by one row", 4, 151, {202, 218, 234, 250}},
        {"six rows scrolled by three", 6, 211, {170, 186, 202, 218, 234, 250}},
        {"no rows", 0, 500, {}},
    };
    for (const auto& c : cases) {
        // One time more than there are rows puts the current lap past the last row, so no lap mark
        // is drawn.
        BoardRig rig(c.rows, c.rows + 1, c.b);
        rig.frame();
        EXPECT_EQ(rig.rowYs(), c.ys) << c.name;
    }
}

TEST(LapBoard, ARowShowsItsLapTimeUntilTheCurrentLapWhichIsMarked) {
    BoardRig rig(3, 2, 500);
    // Lap times are in milliseconds: 83456 is 1 x 60000 + 23 x 1000 + 456. Two times make the
    // second row the current lap, so only the first row shows its time.
    rig.h.work.word(21068) = 83456; // 1:23.456
    rig.frame();
    const std::vector<CallRecord> rows = rig.h.recordsOf(drawText);
    // Three rows and the current lap's mark, which is drawn right after its own row and so comes
    // third.
    ASSERT_EQ(rows.size(), 4u);
    const auto first = rig.h.formatOf(static_cast<std::uint32_t>(rows[0].args[3]));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->format, 0x3303E0u);
    EXPECT_EQ(first->values, (std::vector<std::uint32_t>{1, 1, 23, 456}));
    EXPECT_EQ(rig.h.formatOf(static_cast<std::uint32_t>(rows[1].args[3]))->values, std::vector<std::uint32_t>{2});
    EXPECT_EQ(static_cast<std::uint32_t>(rows[2].args[3]), 0x3349E0u) << "the current lap's mark on row m - 1";
    EXPECT_EQ(rows[2].args[1], 400);
    EXPECT_EQ(rig.h.formatOf(static_cast<std::uint32_t>(rows[3].args[3]))->format, 0x3303C8u);

    BoardRig none(1, 0, 500); // no times yet: row 0 is the current lap
    none.frame();
    EXPECT_EQ(none.h.recordsOf(drawText).size(), 2u);
}

TEST(LapBoard, RowsFadeInOneAfterAnotherAndTheTopOnesFadeOutAsTheBoardScrolls) {
    // The steps of colour word 235 for each row, b = the animator's value.
    const auto steps = [](std::int32_t rows, std::int32_t b) {
        // A fully shown row makes no fade record, so the list can be shorter than the number of
        // rows; a step of 127 is a row fully hidden.
        BoardRig rig(rows, 1, b);
        rig.frame();
        std::vector<std::int32_t> found;
        for (const CallRecord& r : rig.h.recordsOf(fadeWord)) found.push_back(r.args[1]);
        return found;
    };
    EXPECT_EQ(steps(3, 0), (std::vector<std::int32_t>{127, 127, 127}));
    EXPECT_EQ(steps(3, 5), (std::vector<std::int32_t>{64, 127, 127})); // (0 - 5) x 127 / 10 + 127
    EXPECT_EQ(steps(3, 25), (std::vector<std::int32_t>{64}));          // rows 0 and 1 shown, row 2 half
    EXPECT_EQ(steps(4, 120), (std::vector<std::int32_t>{127}));        // row 3 not in yet
    // Both fades are halfway through 30 frames, and division cuts toward zero: row 0 has 15 x 127
    // / 30 = 63, row 3 has -15 x 127 / 30 + 127 = -63 + 127 = 64.
    EXPECT_EQ(steps(4, 135), (std::vector<std::int32_t>{63, 64}));     // row 0 going out, row 3 coming in
    EXPECT_EQ(steps(4, 151), (std::vector<std::int32_t>{127}));
    BoardRig idle(2, 1, 40);
    // At value 40 both rows would be fully shown and leave no fade record, so the two records
    // below prove that 0 was used.
    idle.animator.flags = kit::Animator::kArmed; // armed, not started: value 0
    idle.frame();
    EXPECT_EQ(idle.h.recordsOf(fadeWord).size(), 2u);
    EXPECT_EQ(idle.h.gameCallsOf(0x2B6AA0).size(), 0u) << "an idle animator's value is not asked";
}

TEST(LapBoard, TheTrialShowsItsCountInsteadAndTheAnimatorTicks) {
    // The count shown is one less than word 21061 but never below 0: 12 shows 11, and 0 stays 0
    // instead of wrapping round. Word 106 = 4 selects this drawing, which replaces the lap rows
    // altogether.
    for (const auto& [trials, shown] : {std::pair{0u, 0u}, std::pair{1u, 0u}, std::pair{12u, 11u}}) {
        BoardRig rig(3, 3, 30);
        rig.animator.flags = kit::Animator::kArmed | kit::Animator::kRunning;
        rig.h.work.word(106) = 4;
        rig.h.work.word(21061) = trials;
        rig.frame();
        const std::vector<CallRecord> texts = rig.h.recordsOf(drawText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].args[0], 19);
        EXPECT_EQ(rig.h.formatOf(static_cast<std::uint32_t>(texts[0].args[3]))->values,
                  std::vector<std::uint32_t>{shown});
        EXPECT_EQ(rig.h.recordsOf(kit::kinds::drawFadedText)[0].args[4], 64); // 127 - 30 x 127 / 60
        // The animator ticks after the drawing has used its value: the step of 64 above comes from
        // 30, where 31 would have given 62.
        EXPECT_EQ(rig.animator.value, 31);
    }
}

TEST(LapBoard, ThePausesDrawingsAllocateNothingOnceTheTraceHasGrown) {
    BoardRig rig(6, 4, 300);
    rig.h.setEvenEaseCurve();
    const auto frame = [&] {
        rig.frame();
        drawQuitNotice(rig.h.kit, 0x2C0000, 300, 7, 0x1FFFB00);
        drawCarPanelA(rig.h.kit);
        drawCarPanelB(rig.h.kit);
    };
    // These frames let the trace's buffers reach their full size; their growth would otherwise be
    // counted as allocations of the drawings.
    for (int i = 0; i < 5; ++i) frame();
    // Drops any count left from before, so that the final figure covers only the five frames
    // below.
    test::takeAllocations();
    test::countAllocations(true);
    for (int i = 0; i < 5; ++i) frame();
    // Counting stops before the expectation, so that the test framework's own allocations cannot
    // enter the figure.
    test::countAllocations(false);
    EXPECT_EQ(test::takeAllocations(), 0u);
}

} // namespace car_panels_test
} // namespace varnel::ui::menu::screens
