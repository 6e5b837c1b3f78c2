// The new entry's difficulty and names pages: when the cursor may move, the
// carousel's slide direction, decide over cancel, the fresh career, the
// default names, backing out, the confirmation, the scheme's wait and the
// save question's ways out.

#include "ui/menu/screens/entry/new_entry_difficulty.hpp"
#include "ui/menu/screens/entry/new_entry_names.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace new_entry_choices_test {

using test::menu::MenuHarness;

// kCross falls inside press()'s decide mask 0x0840 and kTriangle is its whole cancel mask 0x0010,
// so pressing both raises decide and cancel in one frame; the three directions reach neither.
constexpr std::uint16_t kUp = 0x1000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kCross = 0x0040;
constexpr std::uint16_t kTriangle = 0x0010;

// Now, pressed and repeat all get the same buttons, so a button passed on several frames in a row
// reads as a new press each time. The whole pad is replaced, which lets a call with 0 release what
// the frame before held.
void press(MenuHarness& h, std::uint16_t buttons) {
    flow::PadWords pad{};
    pad.now = pad.pressed = pad.repeat = buttons;
    pad.decide = buttons & 0x0840;
    pad.cancel = buttons & 0x0010;
    h.pads[0] = pad;
}

// Runs the page for one frame. The pad has to be filled before the page reads it, and the default
// of no buttons makes a bare call an idle frame, which the tests use to wait out a fade.
MenuResult difficulty(MenuHarness& h, std::uint16_t buttons = 0) {
    press(h, buttons);
    h.newFrame();
    return newEntryDifficulty(h.kit, findScreenRowByName("new_entry_difficulty"));
}

MenuResult names(MenuHarness& h, std::uint16_t buttons = 0) {
    press(h, buttons);
    h.newFrame();
    return newEntryNames(h.kit, findScreenRowByName("new_entry_names"));
}

// The difficulty page past its fade-in with the cursor at `cursor`.
void difficultyReady(MenuHarness& h, std::uint32_t cursor) {
    h.work.word(4) = 18;
    h.work.word(0) = 3;
    // Both cursor words get the same value, so the move a test then makes is the only difference
    // between them.
    h.work.word(12) = cursor;
    h.work.word(14) = cursor;
    // 1 means faded in; a page that is leaving has 2 here.
    h.work.word(10) = 1;
    // 100 is well past the 60 frames during which the page holds the cursor still.
    h.work.word(7) = 100;
}

// Clearing the field first removes the tail of a longer old name and leaves the terminator in
// place. The text may have at most 16 characters, since the copy does not check its length.
void setName(std::array<char, 17>& field, const std::string& s) {
    field = {};
    std::memcpy(field.data(), s.data(), s.size());
}
// As setName, with room for 8 characters and the terminator.
void setShortName(std::array<char, 9>& field, const std::string& s) {
    field = {};
    std::memcpy(field.data(), s.data(), s.size());
}

TEST(NewEntryDifficulty, TheCursorWaitsUntilFrame61AndNeverMovesWhileLeaving) {
    MenuHarness h;
    h.work.word(12) = 1;
    std::uint32_t firstMove = 0;
    for (std::uint32_t f = 1; f <= 70 && firstMove == 0; ++f) {
        // Down is pressed on even frames only. Frame 60 is still refused and 61 is idle, so the
        // press on 62 is the first that can move the cursor; a wait one frame shorter would
        // already show 60.
        difficulty(h, f % 2 == 0 ? kDown : 0);
        if (h.work.word(12) != 1) firstMove = f;
    }
    EXPECT_EQ(firstMove, 62u) << "the first even frame above 60";

    MenuHarness g;
    difficultyReady(g, 1);
    // The frame counter would allow a move here, so the leaving state alone must hold the cursor
    // at 1.
    g.work.word(10) = 2;
    difficulty(g, kDown);
    EXPECT_EQ(g.work.word(12), 1u);
}

TEST(NewEntryDifficulty, TheSlideFollowsTheMoveAndTheWrapFromTheTopGoesUp) {
    struct Case {
        std::uint32_t from;
        std::uint16_t direction;
        std::uint32_t to;
        bool downward;
    };
    // The direction comes from the button and not from comparing the indices: 2 to 0 lowers the
    // index but still counts as a downward move, and 0 to 2 raises it but counts as upward.
    for (const Case c :
         {Case{1, kDown, 2, true}, Case{2, kDown, 0, true}, Case{0, kUp, 2, false}, Case{2, kUp, 1, false}}) {
        MenuHarness h;
        h.setEvenEaseCurve();
        difficultyReady(h, c.from);
        difficulty(h, c.direction);
        ASSERT_EQ(h.work.word(12), c.to);
        const auto letters = h.recordsOf(kit::kinds::drawLetters);
        ASSERT_EQ(letters.size(), 4u); // the title, then the three choices
        // Record 0 is the title, so choice n is record 1 + n; the argument carries the float's
        // bits in an integer.
        const float y = std::bit_cast<float>(letters[1 + c.to].args[17]);
        EXPECT_EQ(y > 226.0f, c.downward) << c.from << " to " << c.to << ": y " << y;
        // The three choices 0, 1 and 2 have the prompts 8, 7 and 6.
        EXPECT_EQ(h.work.word(15), 8u - c.to) << "the choice's prompt";
    }
}

TEST(NewEntryDifficulty, DecideWinsOverCancelAndMakesTheCareerOfTheDifficulty) {
    MenuHarness h;
    auto defaults = std::make_shared<career::RecordDefaults>();
    // Each default record gets its own name, difficulty and distance, so taking the wrong one
    // shows in the comparison below.
    for (std::size_t d = 0; d < 3; ++d) {
        setName(defaults->records[d].name, "FRESH" + std::to_string(d));
        defaults->records[d].difficulty = static_cast<std::int8_t>(d);
        defaults->records[d].distance = 1000 * static_cast<std::uint32_t>(d);
    }
    h.ext.careerDefaults = defaults;
    setName(h.career.name, "OLD");
    difficultyReady(h, 0);
    press(h, kCross | kTriangle);
    difficulty(h, kCross | kTriangle);
    EXPECT_EQ(h.work.word(10), 2u);
    // The page changes only when its fade-out is done. The limit of 40 frames lets the test end
    // with a failure if that never happens.
    for (int i = 0; i < 40 && h.work.word(4) == 18; ++i) difficulty(h);
    // Page 19 is the names page; cancel would have led to page 4 with word 0 at 2.
    EXPECT_EQ(h.work.word(4), 19u);
    EXPECT_EQ(h.work.word(0), 3u);
    EXPECT_EQ(h.work.word(1), 0u);
    EXPECT_EQ(h.work.word(10), 0u);
    career::CareerRecord old{};
    setName(old.name, "OLD");
    // The list runs against the difficulty numbers: cursor 0 stands for difficulty 2 - 0 = 2,
    // hence record 2 and the name FRESH2.
    const career::CareerRecord expected = career::careerSlotName(*defaults, old, 2);
    EXPECT_EQ(std::memcmp(&h.career, &expected, sizeof expected), 0);
    EXPECT_EQ(std::string(h.career.name.data()), "FRESH2");
}

TEST(NewEntryDifficulty, WithoutTheDefaultsOnlyTheDifficultyChanges) {
    MenuHarness h;
    setName(h.career.name, "KEPT");
    h.career.distance = 77;
    // Cursor 2 means difficulty 2 - 2 = 0, while the name and the distance set above must survive.
    difficultyReady(h, 2);
    difficulty(h, kCross);
    for (int i = 0; i < 40 && h.work.word(4) == 18; ++i) difficulty(h);
    EXPECT_EQ(h.career.difficulty, 0);
    EXPECT_EQ(std::string(h.career.name.data()), "KEPT");
    EXPECT_EQ(h.career.distance, 77u);
}

// The title's line and the page's heading are drawn as the executable's
// texts themselves, not as formats (a '%' in them stays as it is).
TEST(NewEntryDifficulty, TheTitleLineAndTheHeadingAreTheExecutablesTexts) {
    MenuHarness h;
    difficultyReady(h, 1);
    difficulty(h);
    std::vector<std::uint32_t> texts;
    for (const kit::CallRecord& r : h.recordsOf(kit::kinds::drawText))
        texts.push_back(static_cast<std::uint32_t>(r.args[3]));
    // These two are the frame's only drawText records, in this order; the choices go through
    // drawLetters.
    EXPECT_EQ(texts, (std::vector<std::uint32_t>{0x32E590, 0x32E5D0}));
}

TEST(NewEntryDifficulty, CancelGoesBackToTheMainMenu) {
    MenuHarness h;
    difficultyReady(h, 1);
    // A value other than 0, so that the reset on leaving can be seen.
    h.work.word(3) = 2;
    difficulty(h, kTriangle);
    for (int i = 0; i < 40 && h.work.word(4) == 18; ++i) difficulty(h);
    EXPECT_EQ(h.work.word(0), 2u);
    EXPECT_EQ(h.work.word(4), 4u);
    EXPECT_EQ(h.work.word(3), 0u);
}

// The names page at a state, past its fade-in.
void namesAt(MenuHarness& h, std::uint32_t state) {
    h.work.word(0) = 3;
    h.work.word(4) = 19;
    // Word 1 is the page's step: 0 enters, 1 is the first name, 2 the short name, 3 the scheme, 4
    // the confirmation, 5 the save question and 6 the card's save.
    h.work.word(1) = state;
    h.work.word(10) = 1;
}

// Gives the page's pool as bytes, because the copy of the name starts at byte 12 and is read as
// text.
std::uint8_t* namesPool(MenuHarness& h) {
    return reinterpret_cast<std::uint8_t*>(&h.work.pool(static_cast<int>(findScreenRowByName("new_entry_names")), 0));
}

TEST(NewEntryNames, AnEmptyFirstNameTakesTheDefaultNames) {
    MenuHarness h;
    const std::string first = "DEFAULTFIRST", second = "DEFSEC";
    std::memcpy(h.ext.firstText.data(), first.data(), first.size());
    std::memcpy(h.ext.secondText.data(), second.data(), second.size());
    namesAt(h, 0);
    names(h);
    EXPECT_EQ(h.work.word(1), 1u);
    EXPECT_EQ(std::string(h.career.name.data()), first);
    EXPECT_EQ(std::string(h.career.shortName.data()), second);
    // The copy is taken before the defaults are filled in. In the other order, backing out would
    // bring back the default name instead of the empty one.
    EXPECT_EQ(namesPool(h)[12], 0) << "the pool keeps the name as it was";

    MenuHarness g;
    setName(g.career.name, "MINE");
    namesAt(g, 0);
    names(g);
    EXPECT_EQ(std::string(g.career.name.data()), "MINE");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(namesPool(g) + 12)), "MINE");
}

TEST(NewEntryNames, BackingOutRestoresTheNamesAsTheyWere) {
    MenuHarness h;
    setName(h.career.name, "FIRST");
    setShortName(h.career.shortName, "KEPT");
    namesAt(h, 0);
    // This frame in state 0 stores both names in the pool, so it has to run before the short name
    // is changed to XY.
    names(h);
    setShortName(h.career.shortName, "XY");
    h.work.word(1) = 2;
    h.work.word(7) = 50;
    auto* cursor = &h.work.pool(static_cast<int>(findScreenRowByName("new_entry_names")), 0);
    // Cross with 14 and 3 in the first two pool words backs out of a name instead of typing a
    // character.
    cursor[0] = 14;
    cursor[1] = 3;
    names(h, kCross);
    EXPECT_EQ(h.work.word(1), 1u);
    EXPECT_EQ(h.work.word(7), 0u);
    EXPECT_EQ(std::string(h.career.shortName.data()), "KEPT");

    // Back from the first name: the difficulty, its cursor on the career's.
    setName(h.career.name, "CHANGED");
    // Difficulty 0 has to come back as cursor 2 - 0 = 2, the reverse of the choice made on the
    // difficulty page.
    h.career.difficulty = 0;
    cursor[0] = 14;
    cursor[1] = 3;
    names(h, kCross);
    EXPECT_EQ(h.work.word(4), 18u);
    EXPECT_EQ(h.work.word(12), 2u);
    EXPECT_EQ(std::string(h.career.name.data()), "FIRST");
}

TEST(NewEntryNames, TheConfirmationsSecondAnswerGoesBackToTheFirstName) {
    struct Case {
        std::uint32_t choice;
        std::uint32_t state;
    };
    for (const Case c : {Case{0, 5}, Case{1, 1}}) {
        MenuHarness h;
        // Row 2 holds the bytes 1 to 12 and miscC below picks that row, so a first colour byte of
        // 1 proves that the scheme was copied.
        for (std::size_t i = 0; i < 12; ++i) h.ext.byteRows[2][i] = static_cast<std::uint8_t>(i + 1);
        h.career.miscC = 2;
        namesAt(h, 4);
        h.work.word(11) = c.choice;
        names(h, kCross);
        for (int i = 0; i < 40 && h.work.word(1) == 4; ++i) names(h);
        EXPECT_EQ(h.work.word(1), c.state);
        EXPECT_EQ(h.work.word(11), 0u);
        EXPECT_EQ(h.career.colourSets[0][0][0], c.choice == 0 ? 1 : 0) << "the scheme's colours only on yes";
    }
}

TEST(NewEntryNames, TheSchemeCursorWaits20FramesAfterEachMove) {
    MenuHarness h;
    namesAt(h, 3);
    // The counter starts at the full wait of 20, which lets the very first press move the cursor.
    h.work.word(7) = 20;
    std::vector<int> moves;
    for (int f = 0; f < 42; ++f) {
        const std::uint32_t before = h.work.word(11);
        names(h, kRight);
        if (h.work.word(11) != before) moves.push_back(f);
    }
    EXPECT_EQ(moves, (std::vector<int>{0, 20, 40}));

    // Three moves have brought the cursor from 0 to 3, which becomes miscC. Cross comes two frames
    // after the move at 40 and is still taken, so the wait holds back the cursor but not decide.
    names(h, kCross);
    EXPECT_EQ(h.work.word(1), 4u);
    EXPECT_EQ(h.career.miscC, 3);
    EXPECT_EQ(h.work.word(11), 0u);
}

TEST(NewEntryNames, TheSaveQuestion) {
    // No: the status report's welcome card with prelude mode 2.
    MenuHarness h;
    namesAt(h, 5);
    // 1 is the answer no; the second half leaves the word at 0 for yes.
    h.work.word(11) = 1;
    names(h, kCross);
    for (int i = 0; i < 40 && h.work.word(4) == 19; ++i) names(h);
    EXPECT_EQ(h.work.word(4), 20u);
    EXPECT_EQ(h.work.word(1), 10u);
    EXPECT_EQ(h.work.word(3), 2u);

    // Yes: the card's save, and a card flow that is not ported answers so
    // with the state, the pool still written back.
    MenuHarness g;
    namesAt(g, 5);
    names(g, kCross);
    for (int i = 0; i < 40 && g.work.word(1) == 5; ++i) names(g);
    EXPECT_EQ(g.work.word(1), 6u);
    auto* pool = &g.work.pool(static_cast<int>(findScreenRowByName("new_entry_names")), 0);
    pool[0] = 5;
    const MenuResult r = names(g);
    // Kind 3 is the answer of a card flow that is not ported; with another kind there is nothing
    // further to compare.
    if (r.kind == 3) {
        EXPECT_EQ(r.word(1), 3u);
        EXPECT_EQ(r.word(2), 25u);
        EXPECT_EQ(r.word(3), 6u);
        EXPECT_EQ(pool[0], 5u);
    }
}

TEST(NewEntryNames, WithoutTheTablesNothingIsDoneOrDrawn) {
    MenuHarness h;
    h.tables.ext = nullptr;
    namesAt(h, 1);
    auto* pool = &h.work.pool(static_cast<int>(findScreenRowByName("new_entry_names")), 0);
    // 9 is a marker: if it stays and the trace is empty, the page has returned before acting on
    // Cross or drawing.
    pool[0] = 9;
    const MenuResult r = names(h, kCross);
    EXPECT_EQ(r.kind, 3);
    EXPECT_EQ(r.word(1), 3u);
    EXPECT_EQ(r.word(2), 19u);
    EXPECT_TRUE(h.trace.calls.empty());
    EXPECT_EQ(pool[0], 9u);
}

} // namespace new_entry_choices_test
} // namespace varnel::ui::menu::screens
