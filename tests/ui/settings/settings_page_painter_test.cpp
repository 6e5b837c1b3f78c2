// The settings page's records over a page of known widths: every character
// of font 3 is 6 wide, of font 7 10 wide, every caption glyph advances 10.

#include "ui/settings_page_painter.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace varnel::host {
namespace {

namespace kinds = ui::menu::kit::kinds;
using ui::menu::kit::CallRecord;
using ui::menu::kit::CallTrace;

// Paints settings views into a call trace and checks the records against positions worked out by
// hand. A test builds a view from rows, paints it over this page of fixed character widths, and
// looks up the resulting records by text or by kind. Because the widths are fixed, an expected x
// is plain arithmetic on string lengths, 6 per character in font 3 and 10 in font 7. Changing a
// width here moves nearly every number in the tests below.
OverlayPage knownPage() {
    OverlayPage page;
    page.cells[3].fill(6);
    page.cells[7].fill(10);
    for (std::uint16_t i = 0; i < 96; ++i) page.glyphs.glyphOfCharacter[i] = i;
    page.glyphs.advances.assign(96, 10);
    for (std::uint32_t i = 0; i < 9; ++i) page.hintSprites.sprites[i] = 180 + i;
    return page;
}

// A negative current leaves the value empty. Any other current has to be an index into the
// choices, since it is used without a range check.
SettingsRowView row(std::string label, std::vector<std::string> choices, std::int32_t current) {
    SettingsRowView r;
    r.label = std::move(label);
    r.choiceLabels = std::move(choices);
    r.current = current;
    if (current >= 0) r.value = r.choiceLabels[static_cast<std::size_t>(current)];
    return r;
}

// The title and the four page names are the same in every view, so a trace starts with five text
// records before its first row; the counts and sequences below rely on that.
SettingsMenuView viewOf(std::vector<SettingsRowView> rows, std::int32_t cursor = 0) {
    SettingsMenuView v;
    v.title = "PC SETTINGS";
    v.pageNames = {"Display", "Graphics", "Controls", "Other"};
    v.rows = std::move(rows);
    v.cursor = cursor;
    return v;
}

// Owns the trace together with its lookups. The record pointers handed out point into the trace's
// calls, so they hold only while this object lives and its trace is unchanged.
struct Painted {
    CallTrace trace;
    std::string textOf(const CallRecord& r) const {
        // The low 30 bits of the argument are the offset into the trace's text. The cast to
        // unsigned comes first so that a set top bit is not sign-extended, and the string is read
        // up to its zero byte.
        const auto offset = static_cast<std::size_t>(static_cast<std::uint32_t>(r.args[3]) & 0x3FFFFFFFu);
        return reinterpret_cast<const char*>(trace.text.data() + offset);
    }
    // Finds the nth text record with exactly this string, counting from 0, or gives null. The
    // count goes down only on a match, because the kind and the string are compared before it.
    const CallRecord* text(std::string_view s, std::size_t nth = 0) const {
        for (const CallRecord& r : trace.calls)
            if (r.kind == kinds::drawText && textOf(r) == s && nth-- == 0) return &r;
        return nullptr;
    }
    std::vector<const CallRecord*> of(std::uint8_t kind) const {
        std::vector<const CallRecord*> found;
        for (const CallRecord& r : trace.calls)
            if (r.kind == kind) found.push_back(&r);
        return found;
    }
};

// A new trace and painter per call keep sequence numbers and text offsets starting afresh, which
// the comparison of two equal views depends on.
Painted paint(const SettingsMenuView& view) {
    Painted p;
    SettingsPagePainter painter(p.trace);
    paintSettingsPage(painter, view, knownPage());
    return p;
}

TEST(SettingsPagePainter, RowsTheCursorAndTheFrameLieWhereThePageSaysInTheirLayers) {
    const Painted p = paint(viewOf(
        {row("Screen", {"Full screen", "Window"}, 0), row("Window size", {"A", "B"}, 1), row("VRR", {"On", "Off"}, 1)},
        1));
    // The title has to be the very first record, in layer 1.
    const CallRecord& title = p.trace.calls.front();
    EXPECT_EQ(p.textOf(title), "PC SETTINGS");
    EXPECT_EQ(title.reserved, 1);
    EXPECT_EQ(title.args[0], 0);
    EXPECT_EQ(title.args[1], 14);
    EXPECT_EQ(title.args[2], 15);
    // The tabs: 6 x (7 + 8 + 8 + 5) + 3 x 22 = 234, from 620 - 234.
    ASSERT_NE(p.text("Display"), nullptr);
    EXPECT_EQ(p.text("Display")->args[1], 386);
    EXPECT_EQ(static_cast<std::uint32_t>(p.text("Display")->args[4]), 0x80808080u) << "the page shown";
    EXPECT_EQ(static_cast<std::uint32_t>(p.text("Other")->args[4]), 0x803C3C3Cu);
    EXPECT_EQ(p.text("Other")->args[1], 386 + 42 + 22 + 48 + 22 + 48 + 22);
    // Rows at 46, 82, 118; the widest label (11 x 10) puts the choices at 194.
    EXPECT_EQ(p.text("Screen")->args[2], 46);
    EXPECT_EQ(p.text("Window size")->args[2], 82);
    EXPECT_EQ(p.text("VRR")->args[2], 118);
    EXPECT_EQ(p.text("Full screen")->args[1], 194);
    EXPECT_EQ(p.text("Window")->args[1], 194 + 110 + 20) << "two spaces between choices";
    EXPECT_EQ(static_cast<std::uint32_t>(p.text("Window")->args[4]), 0x803C3C3Cu) << "not the current choice";
    // The cursor's rules on the second row at 78 and 103, in layer 4, and its
    // pictures: 52 at the left, 53 ten after the row's end (194 + 10 + 20 + 10 + 10).
    std::vector<std::int32_t> rules;
    for (const CallRecord* r : p.of(kinds::drawLine))
        if (static_cast<std::uint32_t>(r->args[4]) == 0x7FFFFFFFu) {
            rules.push_back(r->args[1]);
            EXPECT_EQ(r->reserved, 4);
        }
    // The cursor is at index 1, whose text is at y 82: the rules lie 4 above that and 21 below it.
    EXPECT_EQ(rules, (std::vector<std::int32_t>{78, 103}));
    std::vector<std::pair<std::int32_t, std::int32_t>> cursor;
    for (const CallRecord* r : p.of(kinds::drawSprite))
        if (r->args[0] == 52 || r->args[0] == 53) cursor.emplace_back(r->args[1], r->args[2]);
    EXPECT_EQ(cursor, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 78}, {244, 78}}));
    // The frame, then the dimming of the game over the whole page.
    const CallRecord& dim = p.trace.calls.back();
    EXPECT_EQ(dim.kind, kinds::drawQuad);
    EXPECT_EQ(dim.reserved, 4);
    EXPECT_EQ(static_cast<std::uint32_t>(dim.args[1]), 0x50000000u);
    EXPECT_EQ(std::vector<std::int32_t>(dim.args + 16, dim.args + 20), (std::vector<std::int32_t>{0, 0, 640, 448}));
    const CallRecord& frame = p.trace.calls[p.trace.calls.size() - 2];
    EXPECT_EQ(frame.args[0], 27);
    // Sequences count by kind and site; equal views give equal traces.
    EXPECT_EQ(p.text("Screen")->sequence, 5) << "after the title and four tabs";
    const Painted again = paint(viewOf(
        {row("Screen", {"Full screen", "Window"}, 0), row("Window size", {"A", "B"}, 1), row("VRR", {"On", "Off"}, 1)},
        1));
    ASSERT_EQ(again.trace.calls.size(), p.trace.calls.size());
    // Whole records are compared byte for byte, including arguments a kind does not use and any
    // padding, so the painter must leave no byte of a record unset.
    EXPECT_EQ(0,
              std::memcmp(again.trace.calls.data(), p.trace.calls.data(), p.trace.calls.size() * sizeof(CallRecord)));
    EXPECT_EQ(again.trace.text, p.trace.text);
}

TEST(SettingsPagePainter, WideChoicesShortenSlidersPlaceTheirKnobAndNotesEndAt626) {
    // Eight labels of 130 with 20 between them would take 1180 pixels, more than the 640 of the
    // page, so the row falls back to its short form.
    std::vector<std::string> wide(8, "a long choice");
    const Painted shortened = paint(viewOf({row("Refresh", wide, 2)}));
    // Taken off the total are the four tabs, the title, the row's label and the button bar's five
    // texts.
    EXPECT_EQ(shortened.of(kinds::drawText).size() - 4 - 1 - 1 - 5, 3u) << "'<', the current label and '>' only";
    // The label Refresh is 70 wide. The three pieces then start at 154, 170 and 306, with 6 pixels
    // on either side of the current label.
    const std::int32_t x = 70 + 84;
    EXPECT_EQ(shortened.text("<")->args[1], x);
    EXPECT_EQ(shortened.text("a long choice")->args[1], x + 10 + 6);
    EXPECT_EQ(shortened.text(">")->args[1], x + 10 + 12 + 130);

    std::vector<std::string> numbers;
    for (int i = 0; i <= 16; ++i) numbers.push_back(std::to_string(i));
    SettingsRowView slider = row("Draw", numbers, 8);
    slider.numeric = true;
    const Painted sliding = paint(viewOf({slider}));
    const CallRecord* knob = nullptr;
    // The knob is picked out by its width of 5, held in argument 18.
    for (const CallRecord* r : sliding.of(kinds::drawQuad))
        if (r->args[18] == 5) knob = r;
    ASSERT_NE(knob, nullptr);
    const std::int32_t sx = 40 + 84;
    // Choice 8 of 0..16 is halfway, 80 pixels along, and the 2 taken off centres the 5-wide knob
    // there: 124 + 80 - 2 = 202.
    EXPECT_EQ(knob->args[16], sx + 80 - 2);
    EXPECT_EQ(knob->args[17], 46 + 3);
    EXPECT_EQ(sliding.text("8")->args[1], sx + 174);

    // A single choice has no steps to divide by, so the divisor is held at 1 and the knob sits at
    // the start of the slider, 124 - 2 = 122.
    SettingsRowView one = row("Draw", {"0"}, 0);
    one.numeric = true;
    const Painted single = paint(viewOf({one}));
    for (const CallRecord* r : single.of(kinds::drawQuad))
        if (r->args[18] == 5) {
            EXPECT_EQ(r->args[16], sx - 2) << "one choice divides by 1";
        }

    SettingsRowView noted = row("Screen", {"A", "B"}, 0);
    noted.note = "abcdefg"; // 42 wide
    const Painted withNote = paint(viewOf({noted}));
    EXPECT_EQ(withNote.text("abcdefg")->args[1], 634 - 8 - 42);
    EXPECT_EQ(withNote.text("abcdefg")->args[1] + 42, 626) << "ends at 626";
}

TEST(SettingsPagePainter, TheCaptionWrapsAt577AndAWordTooWideStandsAlone) {
    SettingsMenuView v = viewOf({});
    // The long word is 600 wide, more than the 577 of a line, and is still not split. The spaces
    // before and after it give no glyphs, while the one inside 'ab cd' does.
    v.caption = "  " + std::string(60, 'w') + " ab cd";
    const Painted p = paint(v);
    std::vector<std::pair<std::int32_t, std::int32_t>> starts; // (x, y) of each line's first glyph
    // No line has y -1, so the first glyph counts as the start of a line.
    std::int32_t lastY = -1;
    std::size_t glyphs = 0;
    for (const CallRecord* r : p.of(kinds::typedCharacter)) {
        ++glyphs;
        if (r->args[2] != lastY) starts.emplace_back(r->args[1], r->args[2]);
        lastY = r->args[2];
        EXPECT_EQ(static_cast<std::uint32_t>(r->args[3]), 0x7F000000u);
        EXPECT_EQ(r->reserved, 0);
    }
    EXPECT_EQ(starts, (std::vector<std::pair<std::int32_t, std::int32_t>>{{30, 374}, {30, 392}}));
    EXPECT_EQ(glyphs, 60u + 5u) << "the wide word whole; then 'ab cd' together (50 wide)";

    // 57 glyphs of 10 fit in 577, 58 do not.
    v.caption = std::string(28, 'a') + " " + std::string(28, 'b') + " c";
    // The a's, a space and the b's make 57 glyphs, 570 wide; adding ' c' would make 590, so the c
    // starts the second line.
    std::int32_t lines = 0;
    lastY = -1;
    const Painted twoLines = paint(v);
    for (const CallRecord* r : twoLines.of(kinds::typedCharacter)) {
        if (r->args[2] != lastY) ++lines;
        lastY = r->args[2];
    }
    EXPECT_EQ(lines, 2);
}

TEST(SettingsPagePainter, TheButtonBarAndTextWidths) {
    const Painted p = paint(viewOf({}));
    std::vector<std::int32_t> hints;
    // The known page numbers its hint sprites 180 to 188, above the cursor's 52 and 53, so taking
    // 180 off gives the hint's index back.
    for (const CallRecord* r : p.of(kinds::drawSprite))
        if (r->args[0] >= 180) {
            hints.push_back(r->args[0] - 180);
            EXPECT_EQ(r->args[2], 423);
        }
    EXPECT_EQ(hints, (std::vector<std::int32_t>{2, 8, 3, 1, 8, 0, 5, 4}));
    // Select at 96 (36 wide), a separator at 138, the next hints from 150.
    EXPECT_EQ(p.text("Select")->args[1], 96);
    EXPECT_EQ(p.text("Change")->args[1], 200);
    // Change ends at 236 and its separator stands 6 further on, at 242. The sign starts 12 after
    // that and OK 16 after the sign, at 270.
    EXPECT_EQ(p.text("OK")->args[1], 200 + 36 + 6 + 12 + 16);
    EXPECT_EQ(p.text("L1 R1 Page")->args[2], 424);

    // Played with the keyboard: Return, Esc and Q E stand for the pad's OK,
    // Back and page signs; the arrows are the arrow keys and stay.
    SettingsMenuView keyView = viewOf({});
    // With keys set, words in font 3 replace some of the signs, so the later positions shift with
    // their lengths: Return takes 36 pixels and Esc 18.
    keyView.keys = true;
    const Painted k = paint(keyView);
    std::vector<std::int32_t> keyHints;
    for (const CallRecord* r : k.of(kinds::drawSprite))
        if (r->args[0] >= 180) keyHints.push_back(r->args[0] - 180);
    EXPECT_EQ(keyHints, (std::vector<std::int32_t>{2, 8, 3, 1, 8, 0}));
    const std::int32_t okSeparator = 200 + 36 + 6;
    ASSERT_NE(k.text("Return"), nullptr);
    EXPECT_EQ(k.text("Return")->args[1], okSeparator + 12);
    EXPECT_EQ(k.text("OK")->args[1], okSeparator + 12 + 36 + 6) << "after Return's 36 pixels";
    // That is 242 + 72 = 314: the gap of 12, Return, 6, OK's 12 and 6 more. Esc then starts at 326
    // and Back at 350.
    const std::int32_t backSeparator = okSeparator + 12 + 36 + 6 + 12 + 6;
    ASSERT_NE(k.text("Esc"), nullptr);
    EXPECT_EQ(k.text("Esc")->args[1], backSeparator + 12);
    EXPECT_EQ(k.text("Back")->args[1], backSeparator + 12 + 18 + 6);
    EXPECT_NE(k.text("Q E Page"), nullptr);
    EXPECT_EQ(k.text("L1 R1 Page"), nullptr);

    // A copy is kept because the page returned by knownPage is gone at the end of this statement.
    const std::array<std::uint8_t, 96> widths = knownPage().cells[7];
    EXPECT_EQ(pageTextWidth(widths, "ab"), 20);
    // The table has 96 widths, for characters 32 to 127, so the other three bytes of this string
    // have no entry and just the a counts.
    EXPECT_EQ(pageTextWidth(widths, std::string("a\xC3\xA9\x01")), 10) << "bytes above 127 and below 32 are 0 wide";
}

} // namespace
} // namespace varnel::host
