// The time attack's results over the harness: the summary's lines and
// pages, the records step of a complete and an incomplete run, the name
// entry's writes into the course's tables, the record password and its
// panel, the records pages' retry, and the speeds of a time of 0.

#include "ui/menu/screens/results/time_attack_results.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace time_attack_results_test {

using test::menu::MenuHarness;

// Race facts are addressed as an offset from this base in the work words: kFacts + 5 is the race
// time, and the laps start at kFacts + 9.
constexpr std::size_t kFacts = MenuWork::kRaceFacts;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kCross = 0x0040;

// A run on course 3 (set 0) at difficulty 1: laps of 40, 41 and 42 seconds,
// the course's race table at 130..170 seconds and lap table at 45..65
// (the career's first and second tables, as the rankings show them).
void setUp(MenuHarness& h, bool complete, std::int32_t time = 123000) {
    h.setEvenEaseCurve();
    h.textBank.entries.assign(40, u"a prompt");
    h.work.word(106) = 2;
    h.work.word(1) = 11;
    h.work.word(469) = 128;
    // Difficulty 1 picks career.blocks[1], the block filled below and read back by the tests.
    h.kit.writeHalfAt(0x1E2D14C, 1);
    h.work.word(kFacts + 3) = 0;
    h.work.word(kFacts + 4) = 3;
    h.work.word(kFacts + 6) = complete ? 4 : 3;
    h.work.word(kFacts + 1) = complete ? 4 : 3;
    h.work.word(kFacts + 5) = static_cast<std::uint32_t>(time);
    // The laps are 40000, 41000 and 42000 ms, which add up to the default time of 123000. The best
    // one, 40000, beats the lap table's first entry of 45000, so a complete run takes lap place 0
    // whatever its race time.
    for (std::size_t k = 0; k < 3; ++k) h.work.word(kFacts + 9 + k) = static_cast<std::uint32_t>(40000 + 1000 * k);
    // 7, 8 and 9 are markers: the records step must copy them to the course's triple, for a
    // complete run only.
    for (std::size_t k = 0; k < 3; ++k) h.work.word(kFacts + 79 + k) = static_cast<std::uint32_t>(7 + k);
    auto& block = h.career.blocks[1];
    for (std::size_t k = 0; k < 5; ++k) {
        block.recordTables[0][3][k].time = static_cast<std::int32_t>(130000 + 10000 * k);
        block.recordTables[1][3][k].time = static_cast<std::int32_t>(45000 + 5000 * k);
    }
    // Only capital letters, A to Z and then A to F again, so each password character taken from
    // this table passes the password test's range check.
    for (std::uint32_t i = 0; i < 32; ++i) h.exe.setByte(0x30C1B0 + i, static_cast<std::uint8_t>('A' + i % 26));
    for (std::uint32_t i = 0; i < 11; ++i) h.exe.setByte(0x30C1D8 + i, static_cast<std::uint8_t>(i));
    const std::string name = "ANA";
    std::copy(name.begin(), name.end(), h.career.shortName.begin());
}

// All three pad words are set anew on every call. A press therefore lasts one frame, and a held
// button must be passed again for each frame it stays down.
MenuResult frame(MenuHarness& h, std::uint16_t decide = 0, std::uint16_t direction = 0, std::uint16_t held = 0) {
    h.newFrame();
    h.pads[0].decide = decide;
    h.pads[0].repeat = direction;
    h.pads[0].now = held;
    return timeAttackResults(h.kit, 0);
}

// Frames until the fade-in of state 11 is over.
void fadeIn(MenuHarness& h) {
    // The cap of 40 turns a fade that never ends into a failed assertion instead of a hang.
    for (int i = 0; i < 40 && h.work.word(10) == 0; ++i) frame(h);
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_EQ(h.work.word(10), 1u);
}

// Takes the n words after args[0] of each record, so a whole call can be compared as one list.
std::vector<std::vector<std::int32_t>> wordsOf(const std::vector<kit::CallRecord>& records, std::size_t n) {
    std::vector<std::vector<std::int32_t>> out;
    for (const auto& r : records) out.emplace_back(r.args + 1, r.args + 1 + n);
    return out;
}

bool drawsText(const MenuHarness& h, std::uint32_t text) {
    for (const auto& t : h.recordsOf(kit::kinds::drawText))
        if (static_cast<std::uint32_t>(t.args[3]) == text) return true;
    return false;
}

// Places count from 0 to 4 and -1 means not placed. 155000 falls behind 130000, 140000 and 150000
// and so takes place 3; 900000 is behind all five. The note writes 5 where there is no place, and
// a last word of 0 instead of the best lap for an incomplete run. A complete run goes to the name
// entry, state 12, even without a race place; an incomplete one goes straight to 13.
TEST(TimeAttackResults, TheRecordsStepPlacesTheRunOrNotesItAtPlaceFive) {
    const struct {
        const char* name;
        bool complete;
        std::int32_t time;
        std::uint32_t line; // the records step's line
        std::uint32_t next;
        std::int32_t timePlace, lapPlace;
        std::vector<std::int32_t> note;
    } cases[] = {
        {"an incomplete run: its third line goes on, noted at place 5", false, 123000, 2, 13, -1, -1, {2, 1, 5, 0}},
        {"a complete run in both tables", true, 123000, 3, 12, 0, 0, {2, 1, 0, 40000}},
        {"a complete run in the lap table only", true, 155000, 3, 12, 3, 0, {2, 1, 3, 40000}},
        {"a complete run in neither table", true, 900000, 3, 12, -1, 0, {2, 1, 5, 40000}},
    };
    for (const auto& c : cases) {
        MenuHarness h;
        setUp(h, c.complete, c.time);
        fadeIn(h);
        for (std::uint32_t i = 0; i < c.line; ++i) frame(h, 0, kDown);
        ASSERT_EQ(h.work.word(12), c.line) << c.name;
        EXPECT_EQ(frame(h, kCross), MenuResult{}) << c.name;
        EXPECT_EQ(h.work.word(1), c.next) << c.name;
        EXPECT_EQ(static_cast<std::int32_t>(h.work.word(21)), c.timePlace) << c.name;
        EXPECT_EQ(static_cast<std::int32_t>(h.work.word(22)), c.complete ? c.lapPlace : -1) << c.name;
        const auto notes = wordsOf(h.gameCallsOf(0x28B990), 4);
        ASSERT_EQ(notes.size(), 1u) << c.name;
        EXPECT_EQ(notes[0], c.note) << c.name;
        EXPECT_EQ(h.career.blocks[1].courseTriples[3],
                  (c.complete ? std::array<std::int32_t, 3>{7, 8, 9} : std::array<std::int32_t, 3>{}))
            << "the run triple: " << c.name;
    }
}

TEST(TimeAttackResults, TheFirstTwoLinesOnlyChooseThePageAndAnIncompleteRunHasNoReplay) {
    MenuHarness h;
    setUp(h, false);
    fadeIn(h);
    frame(h, kCross);
    EXPECT_EQ(h.work.word(1), 11u);
    EXPECT_TRUE(drawsText(h, 0x333FD8)) << "the summary";
    frame(h, 0, kDown);
    EXPECT_EQ(frame(h, kCross), MenuResult{});
    EXPECT_EQ(h.work.word(1), 11u);
    EXPECT_TRUE(drawsText(h, 0x32C990)) << "the comparison";
    // The summary was drawn in earlier frames; this holds because the records looked at are those
    // of the latest frame.
    EXPECT_FALSE(drawsText(h, 0x333FD8));
    EXPECT_EQ(h.work.word(15), 25u);
    frame(h, 0, kDown);
    frame(h, 0, kDown);
    EXPECT_EQ(h.work.word(12), 0u) << "three lines: the cursor wraps after the records line";
    EXPECT_TRUE(h.gameCallsOf(0x290750).empty()) << "no password for an incomplete run";
}

TEST(TimeAttackResults, TheReplayLineOfACompleteRunFadesOutToTheReplay) {
    MenuHarness h;
    setUp(h, true);
    fadeIn(h);
    frame(h, 0, kDown);
    frame(h, 0, kDown);
    // An idle frame is needed before the check: word 15 still has the former line's prompt in the
    // frame of the press.
    frame(h);
    EXPECT_EQ(h.work.word(15), 26u) << "the prompt follows the line a frame later";
    frame(h, kCross);
    MenuResult r;
    // A result of kind 0 means the screen goes on, so this runs until the fade hands over its
    // answer.
    for (int i = 0; i < 40 && r.kind == 0; ++i) r = frame(h);
    EXPECT_EQ(r.kind, 2);
    // Code 3 is the replay; the records pages answer 2 for retry and 4 for the mode's menu. The
    // state stays at 11 while it leaves.
    EXPECT_EQ(r.word(1), 3u);
    EXPECT_EQ(h.work.word(1), 11u);
}

TEST(TimeAttackResults, TheNameEntryWritesTheRunIntoBothTablesUnderTheHoldersName) {
    MenuHarness h;
    setUp(h, true, 123000);
    fadeIn(h);
    for (int i = 0; i < 3; ++i) frame(h, 0, kDown);
    frame(h, kCross);
    ASSERT_EQ(h.work.word(1), 12u);
    // The entry needs two decides: this one moves from the first letter to the end mark, the next
    // finishes and writes the tables. ANA is stored as it stands because no direction is pressed.
    frame(h, kCross);
    EXPECT_EQ(frame(h, kCross), MenuResult{});
    ASSERT_EQ(h.work.word(1), 13u);
    const auto& block = h.career.blocks[1];
    EXPECT_EQ(block.recordTables[0][3][0].time, 123000);
    // The old first entry moves down one place instead of being overwritten.
    EXPECT_EQ(block.recordTables[0][3][1].time, 130000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.recordTables[0][3][0].name.data())), "ANA");
    EXPECT_EQ(block.recordTables[1][3][0].time, 40000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.recordTables[1][3][0].name.data())), "ANA");
    EXPECT_EQ(h.career.courseMarks[1][3], 1) << "the time table's first entry beaten";
    const auto entries = wordsOf(h.gameCallsOf(0x251240), 4);
    // One career entry for each table the run got into. The words after the kind are difficulty 1,
    // set 0 and course 3.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (std::vector<std::int32_t>{14, 1, 0, 3}));
    EXPECT_EQ(entries[1], (std::vector<std::int32_t>{13, 1, 0, 3}));
}

TEST(TimeAttackResults, TheRecordsPagesSwapAndTheirMenuRetriesLeavesOrAsks) {
    const struct {
        const char* name;
        std::uint32_t line;
        std::uint8_t kind;
        std::uint32_t code, next;
    } cases[] = {
        {"retry", 0, 2, 2, 11},
        {"back to the mode's menu", 1, 2, 4, 14},
        {"the last question", 2, 0, 0, 15},
    };
    for (const auto& c : cases) {
        MenuHarness h;
        setUp(h, true);
        // Enters the records pages directly, without the summary and the name entry, so the tables
        // still hold only setUp's times.
        h.work.word(1) = 13;
        frame(h);
        EXPECT_EQ(h.work.word(12), 2u) << "the cursor starts on the question's line: " << c.name;
        EXPECT_TRUE(drawsText(h, 0x32CA28)) << "the time table first";
        frame(h, 0, kRight);
        EXPECT_EQ(h.work.word(11), 1u);
        EXPECT_EQ(h.work.word(15), 31u) << "the page's help";
        EXPECT_TRUE(drawsText(h, 0x32CA40)) << "then the lap table";
        // The line is written straight into the cursor's word, so the case does not depend on how
        // the cursor moves.
        h.work.word(12) = c.line;
        frame(h, kCross);
        MenuResult r;
        for (int i = 0; i < 40 && h.work.word(1) == 13; ++i) r = frame(h);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        // Only a result of kind 2 carries a code. The question stays inside this screen and just
        // changes the state to 15.
        if (c.kind == 2) {
            EXPECT_EQ(r.word(1), c.code) << c.name;
        }
        EXPECT_EQ(h.work.word(1), c.next) << c.name;
        const auto entries = wordsOf(h.gameCallsOf(0x251240), 4);
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0], (std::vector<std::int32_t>{16, 0, 0, 0})) << c.name;
    }
}

TEST(TimeAttackResults, ThePasswordPanelOpensOnlyWhileBothButtonsAreHeld) {
    MenuHarness h;
    setUp(h, true);
    // An ease that is done by its nineteenth step, as the game's is.
    std::array<std::int32_t, 20> steps{};
    // Rises evenly to 200 and stays there: step 9 gives 100, step 18 gives 200, and step 19 would
    // give 211 but is capped.
    for (std::size_t i = 0; i < 20; ++i) steps[i] = static_cast<std::int32_t>(std::min<std::size_t>(200, 200 * i / 18));
    // Must follow setUp, which installs the even curve and would replace this one.
    h.setEaseCurve(steps, 20000.0f);
    h.pads[0].presence = 4;
    fadeIn(h);
    // 0 means the panel may open; the test for fields out of range finds 1 here.
    ASSERT_EQ(h.work.word(119), 0u);
    std::string password;
    // Twelve characters packed four to a word from word 120, lowest byte first: character 5 is
    // bits 8 to 15 of word 121.
    for (std::size_t i = 0; i < 12; ++i)
        password.push_back(static_cast<char>(h.work.word(120 + i / 4) >> (8 * (i % 4))));
    EXPECT_EQ(password.size(), 12u);
    for (const char ch : password) EXPECT_TRUE(ch >= 'A' && ch <= 'Z') << password;

    for (const std::uint16_t held : {0x08, 0x80}) {
        frame(h, 0, 0, held);
        EXPECT_EQ(h.work.word(9), 0u) << "one button alone: " << held;
    }
    // The rules' half width: 280 pixels once open.
    const auto halfWidth = [&] {
        // The rule is the line at row 314 that ends at the centre, 320. Its start gives the half
        // width: 40 means 280. Without such a line the answer is -1.
        for (const auto& l : h.recordsOf(kit::kinds::drawLine))
            if (l.args[1] == 314 && l.args[2] == 320) return 320 - l.args[0];
        return -1;
    };
    // Word 9 counts the frames held and stops at 29, so the frames up to 35 show that neither the
    // counter nor the width grows past its end.
    for (int i = 1; i <= 35; ++i) {
        frame(h, 0, 0, 0x88);
        EXPECT_EQ(h.work.word(9), static_cast<std::uint32_t>(std::min(i, 29)));
        if (i == 28) {
            EXPECT_LT(halfWidth(), 280);
        } else if (i >= 29) {
            EXPECT_EQ(halfWidth(), 280) << i;
        }
    }
    frame(h);
    EXPECT_EQ(h.work.word(9), 28u) << "let go, it closes";
}

// Both values are the first ones refused: 480000 ms is exactly 8 minutes, and 27 is one past 26.
// The password call is still made once, but word 119 becomes 1 and holding both buttons no longer
// moves the panel's counter.
TEST(TimeAttackResults, FieldsOutOfRangeNeverShowThePanel) {
    const struct {
        const char* name;
        std::int32_t time;
        std::uint16_t car;
    } cases[] = {
        {"a race time of 8 minutes", 480000, 0},
        {"a car value past 26", 123000, 1},
    };
    for (const auto& c : cases) {
        MenuHarness h;
        setUp(h, true, c.time);
        h.career.lastCar = c.car;
        // Car entries are 12 bytes apart, so this is the byte for car 1. The first case uses car 0
        // and does not depend on it.
        h.exe.setByte(0x304A4E + 12, 27);
        fadeIn(h);
        EXPECT_EQ(h.work.word(119), 1u) << c.name;
        EXPECT_EQ(h.gameCallsOf(0x290750).size(), 1u) << c.name;
        frame(h, 0, 0, 0x88);
        EXPECT_EQ(h.work.word(9), 0u) << c.name;
        EXPECT_TRUE(h.recordsOf(kit::kinds::drawFadedText).empty()) << c.name;
    }
}

TEST(TimeAttackResults, ATimeOfZeroShowsTheLargestSpeed) {
    MenuHarness h;
    h.exe.setFloat(0x333690, 1.0f);
    // The course's entries are 36 bytes apart; this gives course 3 a value of 100, so the speed is
    // not simply zero divided by zero.
    h.exe.setByte(0x30527E + 36 * 3, 100);
    setUp(h, true, 0);
    fadeIn(h);
    // Collected over all texts because several may share the format, and the laps still have their
    // own times. One match is enough.
    bool largest = false;
    for (const auto& t : h.recordsOf(kit::kinds::drawText)) {
        const auto f = h.formatOf(static_cast<std::uint32_t>(t.args[3]));
        if (f && f->format == 0x32C950)
            largest |= std::bit_cast<float>(f->values[0]) == std::numeric_limits<float>::max() / 5280.0f;
    }
    EXPECT_TRUE(largest);
}

} // namespace time_attack_results_test
} // namespace varnel::ui::menu::screens
