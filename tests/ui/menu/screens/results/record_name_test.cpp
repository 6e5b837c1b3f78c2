// The record holder's name entry over the harness: the column and the
// character moves in the career's second name, the end mark and the finish,
// the first character that skips the space, and what the entry draws.

#include "ui/menu/screens/results/record_name.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace record_name_test {

using test::menu::MenuHarness;

// Values for the pad words: the three directions go into the auto-repeat word, kCross into the
// decide word.
constexpr std::uint16_t kUp = 0x1000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kCross = 0x0040;
constexpr std::array<std::uint32_t, 4> kSites = {0x1000, 0x1010, 0x1020, 0x1030};

// Built from the array's length, not up to the first NUL, so a comparison also sees the zero bytes
// behind the name. The trimming test counts on this when it compares nine bytes.
std::string nameOf(const MenuHarness& h) { return std::string(h.career.shortName.data(), h.career.shortName.size()); }

// One frame with the direction (auto-repeat word) and decide given.
bool step(MenuHarness& h, std::uint16_t direction, std::uint16_t decide = 0) {
    h.newFrame();
    // Both words are written on every call, so a press lasts exactly one frame and the next step
    // starts clean.
    h.pads[0].repeat = direction;
    h.pads[0].decide = decide;
    // The 28 must turn up in work word 15, which the table test checks.
    return recordNameStep(h.kit, 28, kSites);
}

// The frames of a script, one a character: U up, D down, R right, X decide;
// the answers in order.
std::vector<bool> play(MenuHarness& h, const std::string& script) {
    std::vector<bool> answers;
    for (const char c : script) {
        // X and any unlisted character leave the direction at 0, so a decide frame never moves the
        // column or the character as well.
        const std::uint16_t direction = c == 'U' ? kUp : c == 'D' ? kDown : c == 'R' ? kRight : 0;
        // One step per character keeps the answers' indexes equal to the script's; finishedAt is
        // an index into both.
        answers.push_back(step(h, direction, c == 'X' ? kCross : 0));
    }
    return answers;
}

// Characters count from the space: '!' is 1 and '~' is 94. Up lowers the number, so B becomes A in
// the "RU" row, and '!' would reach the space at 0, which column 0 skips by wrapping to 94.
// Columns 0 to 7 hold letters and 8 is the end mark. In the empty-field row D gives '!', eight R
// reach column 8 and the X at index 9 finishes.
TEST(RecordName, PressesEditTheSecondNameInPlaceAndTheEndMarkFinishesIt) {
    const struct {
        const char* name;
        std::string start;      // the second name's bytes before the entry
        std::string script;     // the presses, one a frame
        std::string name8;      // the bytes 0..7 after the last press
        // With npos no index matches, so every answer of that row must be false.
        std::size_t finishedAt; // the frame that answers true, or none
        std::uint32_t column;
    } cases[] = {
        {"decide on a letter goes to the end mark, a second decide finishes", "AB", "XX",
         std::string("AB\0\0\0\0\0\0", 8), 1, 8},
        {"an empty field shows spaces where the columns were visited; the finish trims them", "", "DRRRRRRRRX",
         std::string("!\0\0\0\0\0\0\0", 8), 9, 8},
        {"up in column 0 from character 1 skips the space to character 94", "!", "U", std::string("~\0\0\0\0\0\0\0", 8),
         std::string::npos, 0},
        {"down in column 0 from character 94 wraps past the space to character 1", "~", "D",
         std::string("!\0\0\0\0\0\0\0", 8), std::string::npos, 0},
        {"a space is kept in the other columns", "AB", "RU", std::string("AA\0\0\0\0\0\0", 8), std::string::npos, 1},
        {"the column stops at the end mark and does not wrap", "ABCDEFGH", "RRRRRRRRRR", "ABCDEFGH", std::string::npos,
         8},
    };
    for (const auto& c : cases) {
        MenuHarness h;
        // Only the start's own bytes are written; the expected zero tails rely on a new harness
        // holding NULs behind them.
        std::copy(c.start.begin(), c.start.end(), h.career.shortName.begin());
        const std::vector<bool> answers = play(h, c.script);
        for (std::size_t i = 0; i < answers.size(); ++i)
            EXPECT_EQ(answers[i], i == c.finishedAt) << c.name << " press " << i;
        // Byte 8 lies behind the eight columns and is left out here; the trimming test covers it.
        EXPECT_EQ(nameOf(h).substr(0, 8), c.name8) << c.name;
        EXPECT_EQ(h.work.word(11), c.column) << c.name;
        EXPECT_EQ(h.work.word(15), 28u) << c.name;
        EXPECT_EQ(h.work.word(473), 16u) << "the hint strip's layout: " << c.name;
    }
}

// The first decide goes from column 0 straight to the end mark and answers false, the second
// finishes. Only then do the spaces in bytes 2 to 7 turn into NULs.
TEST(RecordName, TheFinishTrimsTrailingSpacesTypedIntoTheLastColumns) {
    MenuHarness h;
    const std::string start = "AB      ";
    std::copy(start.begin(), start.end(), h.career.shortName.begin());
    EXPECT_EQ(play(h, "XX"), (std::vector<bool>{false, true}));
    EXPECT_EQ(nameOf(h), std::string("AB\0\0\0\0\0\0\0", 9));
}

TEST(RecordName, TheFirstFrameStartsAtColumnZeroWithTheNamesOwnCharacter) {
    MenuHarness h;
    // Stale values that differ from the expected ones: the column must fall from 5 to 0, and 40
    // must give way to 43, which is 'K' (75) less 32. A first frame that kept either would fail.
    h.work.word(11) = 5;
    h.work.word(12) = 40;
    h.career.shortName[0] = 'K';
    step(h, 0);
    EXPECT_EQ(h.work.word(10), 1u);
    EXPECT_EQ(h.work.word(11), 0u);
    EXPECT_EQ(h.work.word(12), static_cast<std::uint32_t>('K' - 32));
}

TEST(RecordName, TheDrawingShowsTheUnderlineOnALetterAndTheCursorOnTheEndMark) {
    const struct {
        const char* name;
        std::uint32_t column;
        std::size_t underlines, cursors, letters;
        std::int32_t underlineX;
    } cases[] = {
        {"column 2 on a letter", 2, 1, 0, 2, 318},
        {"column 3 on a space: no letter", 3, 1, 0, 0, 338},
        {"the end mark shows column 7's letter", 8, 0, 1, 2, 0},
    };
    for (const auto& c : cases) {
        MenuHarness h;
        const std::string start = "ABC DEFG";
        std::copy(start.begin(), start.end(), h.career.shortName.begin());
        h.work.word(11) = c.column;
        h.work.word(109) = 6;
        h.work.word(7) = 10;
        // Three different colours, so the checks can tell which one was used: 244 for the
        // underline, 248 for the lit end mark and 251 for the unlit one.
        h.colour(244) = 0x80112233;
        h.colour(248) = 0x80000048;
        h.colour(251) = 0x80000051;
        drawRecordNameEntry(h.kit);

        const auto underlines = h.gameCallsOf(0x25B960);
        ASSERT_EQ(underlines.size(), c.underlines) << c.name;
        if (c.underlines == 1) {
            EXPECT_EQ(underlines[0].args[1], c.underlineX) << c.name;
            EXPECT_EQ(underlines[0].args[3], c.underlineX + 20) << c.name;
            EXPECT_EQ(underlines[0].args[5], 12) << "the counter moved by 2: " << c.name;
            EXPECT_EQ(underlines[0].args[6], static_cast<std::int32_t>(0x80112233)) << c.name;
        }
        // Other sprites may be drawn too, so only number 170 is counted.
        std::size_t cursors = 0;
        for (const auto& s : h.recordsOf(kit::kinds::drawSprite)) cursors += s.args[0] == 170 ? 1 : 0;
        EXPECT_EQ(cursors, c.cursors) << c.name;

        const auto letters = h.gameCallsOf(0x258CD8);
        // One call more than the letters of the case: the last, with 0xB310, is expected even when
        // the column holds a space.
        ASSERT_EQ(letters.size(), c.letters + 1) << c.name;
        if (c.letters == 2) {
            // The letter calls count from '!', not from the space as word 12 does: 'C' (67) gives
            // 34 and 'G' (71) gives 38.
            const std::int32_t code = c.column == 8 ? 'G' : 'C';
            EXPECT_EQ((std::vector<std::int32_t>{letters[0].args[1], letters[0].args[2], letters[0].args[3]}),
                      (std::vector<std::int32_t>{6, code - 33, 0xA300}))
                << c.name;
            EXPECT_EQ(letters[1].args[3], 0xA500) << c.name;
        }
        EXPECT_EQ(letters.back().args[3], 0xB310) << c.name;

        // The end mark lights up only when it is the column.
        const auto texts = h.recordsOf(kit::kinds::drawText);
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(texts[1].args[3], 0x333FB8);
        EXPECT_EQ(static_cast<std::uint32_t>(texts[1].args[4]), c.column == 8 ? 0x80000048u : 0x80000051u) << c.name;
        const auto shown = h.formatOf(static_cast<std::uint32_t>(texts[2].args[3]));
        // Ends the test here when the text has no format, before the optional is dereferenced.
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->format, 0x334018u);
    }
}

} // namespace record_name_test
} // namespace varnel::ui::menu::screens
