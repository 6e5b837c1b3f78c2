// The character grid of the new entry's names: typing, refusals, erasing,
// the end and back commands, Start's jump, the cursor's wraps, and the
// colour scheme's copy into the career.

#include "ui/menu/screens/entry/name_entry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace name_entry_test {

using test::menu::MenuHarness;

// Drives the name grid one frame at a time with made-up pad words and checks the name in the
// career, the cursor, the answer and the cues played. A cell is column, row and window: the window
// is the first grid row shown, and column 14 holds the commands instead of letters. Word 8 of the
// work area counts the typed characters and has to agree with the name, so tests that plant a name
// set it too. The last test covers the separate copy of a scheme's colours.
constexpr std::uint16_t kUp = 0x1000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kLeft = 0x8000;
constexpr std::uint16_t kStart = 0x0800;
constexpr std::uint16_t kCross = 0x0040;
constexpr std::uint16_t kTriangle = 0x0010;

// A grid of "ABCDEFGHIJKLMN" on row 0, a space at the start of row 1 and
// digits after it.
void fillGrid(MenuHarness& h) {
    // The grid is 8 rows of 14 characters. Four rows show at once, so the window runs from 0 to 4.
    for (std::size_t i = 0; i < 112; ++i) h.ext.byteTable[i] = static_cast<std::uint8_t>('A' + i % 26);
    h.ext.byteTable[14] = ' ';
    for (std::size_t i = 15; i < 28; ++i) h.ext.byteTable[i] = static_cast<std::uint8_t>('0' + (i - 15) % 10);
}

// The pad of one frame: the buttons pressed now, as the host makes the edges.
void press(MenuHarness& h, std::uint16_t buttons) {
    // Every call makes the buttons newly pressed, so calling step() repeatedly with one button
    // counts as separate presses, not as a hold. Both Cross and Start count as decide.
    flow::PadWords pad{};
    pad.now = buttons;
    pad.pressed = buttons;
    pad.repeat = buttons;
    pad.decide = buttons & 0x0840;
    pad.cancel = buttons & 0x0010;
    h.pads[0] = pad;
}

std::int32_t step(MenuHarness& h, GridCursor& cursor, std::uint16_t buttons, bool second = false) {
    press(h, buttons);
    h.newFrame();
    return nameEntryStep(h.kit, cursor, second);
}

std::vector<std::int32_t> cues(const MenuHarness& h) {
    // Service calls outlast a frame, so this lists the cues since the harness was made or its
    // calls were last cleared.
    std::vector<std::int32_t> out;
    for (const auto& c : h.services.of(0x2A0440)) out.push_back(c.args.at(0));
    return out;
}

std::string first(const MenuHarness& h) { return std::string(h.career.name.data()); }

TEST(NameEntry, ASpaceIsRefusedFirstAndTypedLater) {
    MenuHarness h;
    fillGrid(h);
    GridCursor cursor{0, 1, 0}; // the space
    EXPECT_EQ(step(h, cursor, kCross), kNameGoingOn);
    EXPECT_EQ(first(h), "");
    EXPECT_EQ(h.work.word(8), 0u);
    // A refusal plays two cues, 565 and then 2, while an accepted letter plays 4. The same space
    // is accepted below because a letter already stands before it.
    EXPECT_EQ(cues(h), (std::vector<std::int32_t>{565, 2}));

    cursor = {2, 0, 0}; // 'C'
    step(h, cursor, kCross);
    cursor = {0, 1, 0};
    step(h, cursor, kCross);
    EXPECT_EQ(first(h), "C ");
    EXPECT_EQ(h.work.word(8), 2u);
    EXPECT_EQ(cues(h).back(), 4);
}

TEST(NameEntry, TypingPastTheMaximumPlaysTheSoundAndStoresNothing) {
    struct Case {
        bool second;
        std::size_t maximum;
    };
    for (const Case c : {Case{false, 16}, Case{true, 8}}) {
        MenuHarness h;
        fillGrid(h);
        GridCursor cursor{1, 0, 0}; // 'B'
        // Two presses more than fit: the extra ones must change neither the field nor the count,
        // which stays at 16 or 8.
        for (std::size_t i = 0; i < c.maximum + 2; ++i) step(h, cursor, kCross, c.second);
        const std::string field = c.second ? std::string(h.career.shortName.data()) : first(h);
        EXPECT_EQ(field, std::string(c.maximum, 'B')) << c.second;
        EXPECT_EQ(h.work.word(8), c.maximum);
        EXPECT_EQ(cues(h).size(), c.maximum + 2) << "every press plays the letter sound";
        EXPECT_EQ(cues(h).back(), 4);
        // The other field is untouched: the second name's end byte stays 0.
        EXPECT_EQ(c.second ? first(h) : std::string(h.career.shortName.data()), "");
    }
}

TEST(NameEntry, IdleFramesLeaveTheNameAndOnlyCancelErases) {
    MenuHarness h;
    fillGrid(h);
    GridCursor cursor{3, 0, 0};
    step(h, cursor, kCross);
    step(h, cursor, kCross);
    // Drops the cues of the two letters, so the empty list below speaks for the idle frames alone.
    h.services.calls.clear();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(step(h, cursor, 0), kNameGoingOn);
    EXPECT_EQ(first(h), "DD");
    EXPECT_TRUE(cues(h).empty());

    EXPECT_EQ(step(h, cursor, kTriangle), kNameGoingOn);
    EXPECT_EQ(first(h), "D");
    EXPECT_EQ(cues(h), (std::vector<std::int32_t>{5}));
}

TEST(NameEntry, CancelOnAnEmptyFieldClearsWhatALastNameLeft) {
    MenuHarness h;
    fillGrid(h);
    const std::string old = "OLDNAMEOLDNAMEXY";
    // All 16 characters are filled while the count says 0, the state in which there is nothing to
    // erase. Cancel then clears the whole field, including its end byte, hence the 17 bytes here
    // and 9 for the short name.
    for (std::size_t i = 0; i < 16; ++i) h.career.name[i] = old[i];
    h.work.word(8) = 0;
    GridCursor cursor{};
    step(h, cursor, kTriangle);
    for (std::size_t i = 0; i < 17; ++i) EXPECT_EQ(h.career.name[i], 0) << i;
    h.career.shortName = {'S', 'E', 'C', 'O', 'N', 'D', 'X', 'Y', 0};
    step(h, cursor, kTriangle, true);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(h.career.shortName[i], 0) << i;
}

TEST(NameEntry, TheCommandColumn) {
    struct Case {
        const char* what;
        std::int32_t row;
        std::uint16_t buttons;
        const char* typed;
        std::int32_t answer;
        const char* name;
        std::vector<std::int32_t> cues;
    };
    // Column 14 has erase on row 1, end on row 2 and back on row 3. Cancel normally erases, but on
    // the back row it leaves the grid and keeps the name.
    const std::vector<Case> cases = {
        {"erase", 1, kCross, "AB", kNameGoingOn, "A", {5}},
        {"end", 2, kCross, "AB", kNameAccepted, "AB", {2}},
        {"end refused when empty", 2, kCross, "", kNameGoingOn, "", {565, 2}},
        {"end refused on a leading space", 2, kCross, " A", kNameGoingOn, " A", {565, 2}},
        {"back", 3, kCross, "AB", kNameBack, "AB", {5}},
        {"cancel at back", 3, kTriangle, "AB", kNameBack, "AB", {5}},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        fillGrid(h);
        const std::string typed = c.typed;
        for (std::size_t i = 0; i < typed.size(); ++i) h.career.name[i] = typed[i];
        // A stale byte after the end: the end command clears it.
        h.career.name[typed.size() + 1] = 'Z';
        h.work.word(8) = static_cast<std::uint32_t>(typed.size());
        // Window 2 shows that a command is chosen by the row on screen alone, not by the grid row
        // behind it.
        GridCursor cursor{14, c.row, 2};
        EXPECT_EQ(step(h, cursor, c.buttons), c.answer) << c.what;
        EXPECT_EQ(first(h), c.name) << c.what;
        EXPECT_EQ(cues(h), c.cues) << c.what;
        if (c.answer != kNameGoingOn) {
            EXPECT_EQ(cursor, (GridCursor{})) << c.what << ": the cursor goes home";
        } else {
            EXPECT_EQ(cursor, (GridCursor{14, c.row, 2})) << c.what;
        }
        if (c.answer == kNameAccepted) {
            EXPECT_EQ(h.career.name[typed.size() + 1], 0) << c.what;
        }
    }
}

TEST(NameEntry, StartJumpsToTheEndAndASecondStartEnds) {
    MenuHarness h;
    fillGrid(h);
    GridCursor cursor{4, 0, 1};
    step(h, cursor, kCross);
    // Grid row 1, column 4 is byte 18 of the table, and fillGrid puts the digit (18 - 15) % 10 = 3
    // there.
    EXPECT_EQ(first(h), "3"); // window 1: the grid's row 1
    EXPECT_EQ(step(h, cursor, kStart), kNameGoingOn);
    // The jump changes column and row but keeps the window. The second Start is then a decide on
    // the end command.
    EXPECT_EQ(cursor, (GridCursor{14, 2, 1}));
    EXPECT_EQ(first(h), "3") << "Start types nothing";
    EXPECT_EQ(step(h, cursor, kStart), kNameAccepted);
    EXPECT_EQ(cursor, (GridCursor{}));
}

TEST(NameEntry, CursorMovesAndWraps) {
    struct Case {
        GridCursor from;
        std::uint16_t direction;
        GridCursor to;
    };
    // Row 0 has no command, so Right and Left skip column 14 there, and Up from the erase row goes
    // to column 13. A wrap downwards keeps its column, though, and can land on column 14 of row 0.
    // Up and Down scroll the window once the row is at its edge, and wrap only from grid row 0 or
    // 7.
    const std::vector<Case> cases = {
        {{13, 0, 0}, kRight, {0, 0, 0}}, {{13, 1, 0}, kRight, {14, 1, 0}}, {{14, 3, 0}, kRight, {0, 3, 0}},
        {{0, 0, 0}, kLeft, {13, 0, 0}},  {{0, 2, 0}, kLeft, {14, 2, 0}},   {{0, 0, 0}, kUp, {0, 3, 4}},
        {{5, 0, 2}, kUp, {5, 0, 1}},     {{14, 1, 0}, kUp, {13, 0, 0}},    {{14, 2, 0}, kUp, {14, 1, 0}},
        {{5, 3, 1}, kDown, {5, 3, 2}},   {{7, 3, 4}, kDown, {7, 0, 0}},    {{14, 3, 4}, kDown, {14, 0, 0}},
        {{3, 1, 0}, kDown, {3, 2, 0}},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        GridCursor cursor = c.from;
        step(h, cursor, c.direction);
        EXPECT_EQ(cursor, c.to) << c.from.column << "," << c.from.row << "," << c.from.window << " by " << c.direction;
        EXPECT_EQ(cues(h), (std::vector<std::int32_t>{10}));
        EXPECT_EQ(first(h), "") << "a move types nothing";
    }
}

TEST(NameEntry, TheCursorIsDrawnOnItsCellOrOnTheCommandColumn) {
    MenuHarness h;
    GridCursor cursor{3, 2, 0};
    step(h, cursor, 0);
    auto quads = h.recordsOf(kit::kinds::drawQuad);
    ASSERT_EQ(quads.size(), 1u);
    // Cells are 32 wide from x 64: column 3 gives 64 + 3 * 32 = 160 and column 14 gives 512. On
    // the command column the quad is 128 wide.
    EXPECT_EQ(quads[0].args[16], 160);
    EXPECT_EQ(quads[0].args[17], 239);
    EXPECT_EQ(quads[0].args[18], 32);
    cursor = {14, 3, 0};
    step(h, cursor, 0);
    quads = h.recordsOf(kit::kinds::drawQuad);
    EXPECT_EQ(quads[0].args[16], 512);
    EXPECT_EQ(quads[0].args[18], 128);
}

TEST(NameEntry, SchemeColoursGoToTheColourSetInUse) {
    MenuHarness h;
    for (std::size_t s = 0; s < 4; ++s)
        for (std::size_t i = 0; i < 12; ++i) h.ext.byteRows[s][i] = static_cast<std::uint8_t>(16 * s + i + 1);
    h.career.miscC = 6;     // scheme 6 & 3 = 2
    h.career.colourSet = 4; // set 4 mod 3 = 1
    applySchemeColours(h.kit);
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t b = 0; b < 3; ++b) {
            // Scheme 2's twelve bytes, 33 to 44, are laid out as four colours of three bytes each.
            EXPECT_EQ(h.career.colourSets[1][k][b], 16 * 2 + 3 * k + b + 1);
            EXPECT_EQ(h.career.colourSets[0][k][b], 0);
            EXPECT_EQ(h.career.colourSets[2][k][b], 0);
        }
}

} // namespace name_entry_test
} // namespace varnel::ui::menu::screens
