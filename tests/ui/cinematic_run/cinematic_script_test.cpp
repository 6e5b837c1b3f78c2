// The script check over a small state: shot 3 a camera shot with rows and
// its four view records, shot 6 card 0 and shot 10 card 1 with the rows
// their drawing reads.
#include "ui/cinematic_run/cinematic_script.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace varnel::ui {
namespace {

// A state in which the check finds nothing wrong apart from its empty script. Each case below adds
// a script and spoils or extends one thing, so the error it gets can only come from that.
CinematicState scriptState() {
    CinematicState s;
    s.shots[3].kind = 1;
    s.shots[3].rows.resize(4);
    for (auto& view : s.views) view[3].present = 1;
    s.shots[6].kind = 2;
    s.shots[6].card = 0;
    s.shots[10].kind = 2;
    s.shots[10].card = 1;
    s.cardLengths = {120, 80, 80, 80, 240};
    // Three, two and three rows satisfy the strictest card on each table, so all five cards pass
    // until a case shrinks one.
    for (std::size_t c = 0; c < kCinematicCardCount; ++c) {
        s.cards[c].first.resize(3);
        s.cards[c].second.resize(2);
        s.cards[c].third.resize(3);
    }
    return s;
}

// Builds script words from opcode and argument pairs, with the byte between them left at 0.
std::vector<ScriptWord> words(std::initializer_list<std::pair<std::uint8_t, std::uint16_t>> list) {
    std::vector<ScriptWord> out;
    for (const auto& [op, arg] : list) out.push_back({op, 0, arg});
    return out;
}

// Steps in the messages count from 0 and name the word at fault: a scene chunk of 10 in the first
// word is step 0, and an End that comes while a shot still lacks its wait is step 1.
TEST(CinematicScriptCheck, EachWordAgainstTheTablesItNames) {
    struct Case {
        const char* what;
        std::vector<ScriptWord> script;
        std::function<void(CinematicState&)> change;
        const char* error; // null for a pass
    };
    const auto none = [](CinematicState&) {};
    // Some cases also fix the order of the checks. Two waits with no End report the missing End,
    // not the wait with no shot, so the last word is looked at first. Card 5 reports no length,
    // not missing tables, so the card's range is tested before its tables. An End may stand
    // earlier in the script as long as the last word is one too.
    const Case cases[] = {
        {"End alone", words({{6, 0}}), none, nullptr},
        {"a camera shot and its wait", words({{4, 3}, {5, 0}, {6, 0}}), none, nullptr},
        {"every opcode", words({{0, 7}, {1, 9}, {3, 0x8001}, {2, 9}, {4, 6}, {5, 0}, {4, 3}, {5, 0}, {6, 0}}), none,
         nullptr},
        {"no wait before End", words({{4, 3}, {6, 0}}), none, "script step 1: the script ends inside a shot"},
        {"scene chunk 10", words({{2, 10}, {6, 0}}), none, "script step 0: scene chunk 10 is past the ten"},
        {"two shots without a wait", words({{4, 3}, {4, 6}, {5, 0}, {6, 0}}), none,
         "script step 1: a shot out of place or out of range"},
        {"shot 40", words({{4, 40}, {5, 0}, {6, 0}}), none, "script step 0: a shot out of place or out of range"},
        {"a wait first", words({{5, 0}, {6, 0}}), none, "script step 0: a wait with no shot"},
        {"a shot of no kind", words({{4, 0}, {5, 0}, {6, 0}}), none, "script step 0: shot 0 has no case"},
        {"a camera shot without rows", words({{4, 3}, {5, 0}, {6, 0}}),
         [](CinematicState& s) { s.shots[3].rows.clear(); }, "script step 0: a camera shot with no rows"},
        {"a view without the shot's record", words({{2, 1}, {4, 3}, {5, 0}, {6, 0}}),
         [](CinematicState& s) { s.views[2][3].present = 0; },
         "script step 1: a camera shot with no depth-of-field and grade record in a view"},
        {"card 0 with one row in its second table", words({{4, 6}, {5, 0}, {6, 0}}),
         [](CinematicState& s) { s.cards[0].second.resize(1); }, nullptr},
        {"card 1 with one row in its second table", words({{4, 10}, {5, 0}, {6, 0}}),
         [](CinematicState& s) { s.cards[1].second.resize(1); }, "script step 0: a card with no tables of pictures"},
        {"a card of length 0", words({{4, 6}, {5, 0}, {6, 0}}), [](CinematicState& s) { s.cardLengths[0] = 0; },
         "script step 0: a card with no length"},
        {"a card past the five", words({{4, 6}, {5, 0}, {6, 0}}), [](CinematicState& s) { s.shots[6].card = 5; },
         "script step 0: a card with no length"},
        {"a last word that is a wait", words({{5, 0}, {5, 0}}), none, "the cinematic's script does not end with End"},
        {"no words", {}, none, "the cinematic's script does not end with End"},
        {"words after an End", words({{6, 0}, {4, 3}, {5, 0}, {6, 0}}), none, nullptr},
        {"the last shot, 39, a camera shot", words({{4, 39}, {5, 0}, {6, 0}}),
         [](CinematicState& s) {
             // Shot 39 is empty in the base state, so it needs all three things a camera shot is
             // checked for: the kind, at least one row, and a record in each view.
             s.shots[39].kind = 1;
             s.shots[39].rows.resize(1);
             for (auto& view : s.views) view[39].present = 1;
         },
         nullptr},
        {"the last card, 4", words({{4, 6}, {5, 0}, {6, 0}}), [](CinematicState& s) { s.shots[6].card = 4; }, nullptr},
        {"the last card with a third table of two rows", words({{4, 6}, {5, 0}, {6, 0}}),
         [](CinematicState& s) {
             // Shot 6 is pointed at card 4, the one card whose third table needs three rows; two
             // would do for the others.
             s.shots[6].card = 4;
             s.cards[4].third.resize(2);
         },
         "script step 0: a card with no tables of pictures"},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, so that one case's change cannot reach the next.
        CinematicState state = scriptState();
        state.script = c.script;
        c.change(state);
        const auto checked = checkCinematicScript(state);
        // Null means the script must pass. It has to be sorted out here, because the text
        // comparison below needs a real string.
        if (c.error == nullptr) {
            EXPECT_TRUE(checked.ok) << c.what << ": " << checked.error;
        } else {
            EXPECT_FALSE(checked.ok) << c.what;
            EXPECT_EQ(checked.error, c.error) << c.what;
        }
    }
}

TEST(CinematicScriptCheck, CardTablesByCard) {
    // Second tables of 1 row pass cards 0, 2 and 4 only; third tables of 2
    // rows pass every card but 4, of 1 row none; an empty first table or a
    // card past 4 never passes.
    struct Case {
        // Row counts of the three tables, then the expected answer for cards 0 to 4.
        std::size_t first, second, third;
        std::array<bool, 5> passes;
    };
    // Each row that fails lacks one thing while the other tables are large enough. In the last,
    // four rows in the first table do not make up for an empty second one.
    const Case cases[] = {{1, 1, 3, {true, false, true, false, true}},
                          {1, 2, 2, {true, true, true, true, false}},
                          {1, 2, 1, {false, false, false, false, false}},
                          {0, 2, 3, {false, false, false, false, false}},
                          {4, 0, 3, {false, false, false, false, false}}};
    for (const Case& c : cases) {
        // All five cards get the same sizes, so a difference between their answers can come only
        // from the card number.
        std::array<CardTables, kCinematicCardCount> cards{};
        for (CardTables& t : cards) {
            t.first.resize(c.first);
            t.second.resize(c.second);
            t.third.resize(c.third);
        }
        for (std::uint32_t card = 0; card < 5; ++card)
            EXPECT_EQ(cardHasTables(cards, card), c.passes[card])
                << "card " << card << " of " << c.first << ", " << c.second << ", " << c.third;
        // One past the last card has to be refused before the array of five is indexed, whatever
        // the tables hold.
        EXPECT_FALSE(cardHasTables(cards, 5));
    }
}

} // namespace
} // namespace varnel::ui
