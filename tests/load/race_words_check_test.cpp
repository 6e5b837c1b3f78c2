/*
 * Runs checkRaceWords on copies of the default race, each with a few selection words changed, and
 * looks at the verdict and its text. The first test takes values at the edge of what is accepted,
 * the second takes values just past it, so together they pin each limit from both sides. Both
 * tables hold small functions that edit the selection in place. Where several words are wrong at
 * once, the expected text also fixes the order in which the checks run.
 */
#include "load/race_words_check.hpp"
#include "support/default_race_words.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace varnel::load {
namespace {

// Wraps a negative number into the unsigned word the selection holds: -1 becomes 0xFFFFFFFF. The
// expected texts print it as -1 again, so the check has to read these words as signed.
std::uint32_t w(std::int32_t v) { return static_cast<std::uint32_t>(v); }

TEST(RaceWordsCheck, TheDefaultRaceAndTheLimitsPass) {
    EXPECT_TRUE(checkRaceWords(test::defaultRaceWords()).ok);
    // Most rows sit on a limit: 2 players and 12 computer cars fill the pool of 14 exactly, and
    // class 5 with round 3 is the last entry of 6 classes by 4 rounds.
    const struct {
        const char* name;
        std::function<void(host::RaceSelection&)> change;
    } passing[] = {
        {"group 6", [](auto& s) { s.group = 6; }},
        {"a duel's opponent 4", [](auto& s) { s.mode = 1, s.classWord = 4; }},
        {"class word 5 outside a duel", [](auto& s) { s.mode = 0, s.classWord = 5; }},
        {"2 players and 12 computer cars", [](auto& s) { s.playerCount = 2, s.computerCars = 12, s.carCount = 14; }},
        {"no cars", [](auto& s) { s.carCount = 0; }},
        {"class 5, round 3", [](auto& s) { s.menuClass = 5, s.menuRound = 3; }},
    };
    for (const auto& c : passing) {
        // A fresh copy for each case, so one case's change can't carry over into the next.
        host::RaceStart words = test::defaultRaceWords();
        c.change(words.selection);
        const auto checked = checkRaceWords(words);
        EXPECT_TRUE(checked.ok) << c.name << ": " << checked.error;
    }
}

TEST(RaceWordsCheck, TheFirstFailingCheckNamesItsWords) {
    const struct {
        std::function<void(host::RaceSelection&)> change;
        const char* text;
    } cases[] = {
        {[](auto& s) { s.group = w(-1); }, "the course group -1 is not one of the disc's 7"},
        {[](auto& s) { s.group = 7; }, "the course group 7 is not one of the disc's 7"},
        {[](auto& s) { s.mode = 1, s.classWord = 5; },
         "the duel's opponent word 5 is none of the five the duel screen writes, 0 to 4 (0x27FEC8, "
         "docs/research/q6-modes.md 2)"},
        {[](auto& s) { s.mode = 1, s.classWord = w(-1); },
         "the duel's opponent word -1 is none of the five the duel screen writes, 0 to 4 (0x27FEC8, "
         "docs/research/q6-modes.md 2)"},
        // Three players fail before the pool is looked at.
        {[](auto& s) { s.playerCount = 3, s.computerCars = 20; }, "a race of 3 players"},
        {[](auto& s) { s.playerCount = w(-1); }, "a race of -1 players"},
        {[](auto& s) { s.playerCount = 2, s.computerCars = 13; },
         "a race of 2 players and 13 computer cars does not fit the pool of 14"},
        {[](auto& s) { s.computerCars = w(-1); },
         "a race of 1 players and -1 computer cars does not fit the pool of 14"},
        {[](auto& s) { s.carCount = 15; }, "a race of 15 cars, with 1 players and 13 computer cars"},
        {[](auto& s) { s.computerCars = 2, s.carCount = 4; }, "a race of 4 cars, with 1 players and 2 computer cars"},
        {[](auto& s) { s.carCount = w(-1); }, "a race of -1 cars, with 1 players and 13 computer cars"},
        {[](auto& s) { s.menuClass = 6; },
         "the menu's class 6 and round 0 name no entry of the rank table (6 classes of 4 rounds)"},
        {[](auto& s) { s.mode = 2, s.menuRound = 4; },
         "the menu's class 0 and round 4 name no entry of the rank table (6 classes of 4 rounds)"},
        // Several faults: the first check's text.
        {[](auto& s) { s.group = 9, s.playerCount = 3, s.menuClass = 9; },
         "the course group 9 is not one of the disc's 7"},
    };
    for (const auto& c : cases) {
        host::RaceStart words = test::defaultRaceWords();
        c.change(words.selection);
        const auto checked = checkRaceWords(words);
        EXPECT_FALSE(checked.ok) << c.text;
        EXPECT_EQ(checked.error, c.text);
        // The kind is compared as well as the text, since a refused word must be reported as a
        // plain failure.
        EXPECT_EQ(checked.kind, core::kPlainFailure);
    }
}

} // namespace
} // namespace varnel::load
