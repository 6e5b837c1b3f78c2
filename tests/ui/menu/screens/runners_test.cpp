// The race-mode runners through the dispatcher: their sub-screen protocol,
// intro voices, race windows and race words, the ways out of their first
// pages and after a race, and the empty mode slot.

#include "ui/menu/screens/course_card.hpp"
#include "ui/menu/screens/runners.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

namespace varnel::ui::menu::screens {
namespace runners_test {

using test::menu::MenuHarness;

constexpr std::uint16_t kDecide = 0x40;
constexpr std::uint16_t kCancel = 0x10;
// While this flag is set, backing out of the duel, the time attack or the free run leads to the
// status report. An exit that stays in the mode sets it.
constexpr std::uint32_t kStatusReturn = 0x1E2D144;
constexpr std::uint32_t kVariant = 0x1E2D14C;

// A runner is known by two keys: its registry name, which leads to the row its pool belongs to,
// and its screen number, which word 4 holds while it runs. Screen 30 is left out below because it
// is the empty mode slot.
struct Mode {
    const char* name;
    std::uint32_t screen;
};
constexpr Mode kDuel = {"runner_duel", 28};
constexpr Mode kTimeAttack = {"runner_time_attack", 29};
constexpr Mode kFreeRun = {"runner_free_run", 31};
constexpr Mode kTrial = {"runner_99_trial", 32};
constexpr Mode kEatIt = {"runner_eat_it", 33};

int rowOf(const char* name) { return static_cast<int>(findScreenRowByName(name)); }

MenuResult frame(MenuHarness& h, std::uint16_t decide = 0, std::uint16_t cancel = 0) {
    h.pads[0].decide = decide;
    h.pads[0].cancel = cancel;
    const MenuResult r = runMenuFrame(h.work, h.pads, h.kitServices);
    h.pads[0] = {};
    return r;
}

// The runner's screen, entered as the race-mode list leaves it, in a state.
void enter(MenuHarness& h, const Mode& mode, std::uint32_t state) {
    h.kit.setScreen(0, static_cast<std::int32_t>(mode.screen), 5, 1);
    // The prelude and the state are written after setScreen, which sets words of its own, so that
    // the given state is the one the next frame runs.
    h.work.word(3) = 0;
    h.work.word(1) = state;
}

// Frames until the condition holds; false after `most` frames.
bool runUntil(MenuHarness& h, const std::function<bool()>& done, int most = 200) {
    for (int i = 0; i < most; ++i) {
        if (done()) return true;
        frame(h);
    }
    return done();
}

// The trace is emptied at each frame, so this gives the messages of the latest frame only, in the
// order they were started.
std::vector<std::int32_t> startedMessages(const MenuHarness& h) {
    std::vector<std::int32_t> ids;
    for (const auto& r : h.recordsOf(kit::kinds::startMessage)) ids.push_back(r.args[0]);
    return ids;
}

TEST(Runners, ASubScreensResultPassesThroughAndTheCarChoiceIsSetUpOnce) {
    MenuHarness h;
    const int car = rowOf("select_car");
    const int duel = rowOf("duel_pairing");
    h.work.pool(duel, 1) = 6; // the rival's course group
    enter(h, kDuel, 3);
    const MenuResult first = frame(h);
    // The car choice runs: its empty answer keeps the runner in its state.
    EXPECT_EQ(first.kind, 0u);
    EXPECT_EQ(h.work.word(1), 3u);
    // The runner's pool word 0 is 1 once the sub-screen has been set up. Of the words handed to
    // the car choice, the third is the group 6 taken from the pairing's pool.
    EXPECT_EQ(h.work.pool(rowOf("runner_duel"), 0), 1u);
    const std::array<std::uint32_t, 4> setUp = {1, 1, 6, 0};
    for (std::size_t i = 0; i < setUp.size(); ++i) EXPECT_EQ(h.work.pool(car, i), setUp[i]) << i;
    EXPECT_EQ(h.work.pool(car, 34), std::bit_cast<std::uint32_t>(-1800.0f));
    EXPECT_EQ(h.work.pool(car, 35), std::bit_cast<std::uint32_t>(-1800.0f));
    // Set up once while the state stays: a word the sub-screen changed stays.
    h.work.pool(car, 2) = 99;
    frame(h);
    EXPECT_EQ(h.work.pool(car, 2), 99u);
}

TEST(Runners, ASubScreensStateEnteredTwiceIsSetUpTwice) {
    MenuHarness h;
    const int card = rowOf("select_course");
    const int runner = rowOf("runner_time_attack");
    h.work.pool(runner, 3) = 4; // course group
    enter(h, kTimeAttack, 4);
    frame(h);
    EXPECT_EQ(h.work.pool(card, card_pool::group), 4u);
    // 77 is a mark: it must live through a frame in the same state and give way to group 4 only
    // after the state has been left and entered again.
    h.work.pool(card, card_pool::group) = 77;
    frame(h);
    EXPECT_EQ(h.work.pool(card, card_pool::group), 77u) << "set up again while the state stayed";
    h.work.word(1) = 3; // the car choice's state, and back
    // The runner sees word 1 only when a frame runs, so state 3 needs a frame of its own; a change
    // to 3 and back between two frames would go unnoticed.
    frame(h);
    h.work.word(1) = 4;
    frame(h);
    EXPECT_EQ(h.work.pool(card, card_pool::group), 4u);
}

TEST(Runners, TheDuelsVariantTwoGoesBackToTheRivalList) {
    MenuHarness h;
    enter(h, kDuel, 2);
    h.kit.writeHalfAt(kVariant, 2);
    EXPECT_EQ(frame(h).kind, 0u);
    EXPECT_EQ(h.work.word(1), 1u);
    h.kit.writeHalfAt(kVariant, 1);
    // Variant 2 has already turned state 2 into state 1 within a single frame, so state 2 is put
    // back by hand before variant 1 is tried.
    h.work.word(1) = 2;
    frame(h);
    EXPECT_EQ(h.work.word(1), 2u) << "the variant menu stays";
}

TEST(Runners, TheIntroVoicePlaysOnceOnItsFrameBelowTheLimitState) {
    struct Case {
        Mode mode;
        std::uint32_t state;
        std::int32_t sound;
        int frame;
        bool plays;
    };
    // The limit differs by mode: the duel speaks in state 2 but not in state 3, the time attack in
    // state 1 but not in state 2.
    const std::vector<Case> cases = {
        {kDuel, 2, 553, 30, true},        {kDuel, 3, 553, 30, false},   {kTimeAttack, 1, 555, 30, true},
        {kTimeAttack, 2, 555, 30, false}, {kFreeRun, 2, 559, 60, true}, {kTrial, 2, 561, 60, true},
        {kEatIt, 16 + 1, 563, 20, false},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        enter(h, c.mode, c.state);
        h.work.word(22) = 0;
        // Twenty frames are run beyond the voice's own, 50 in all for a voice at 30, so that a
        // second start would show in the count.
        for (int i = 0; i < c.frame + 20; ++i) {
            const std::uint32_t state = h.work.word(1);
            frame(h);
            h.work.word(1) = state; // the pages may move on; the voice counts regardless
            h.work.word(10) = 0;
        }
        const auto voices = h.services.of(0x2A0A50);
        ASSERT_EQ(voices.size(), c.plays ? 1u : 0u) << c.mode.name << " in state " << c.state;
        if (c.plays) {
            EXPECT_EQ(voices[0].args, (std::vector<std::int32_t>{c.sound, 0xFFFF, 3}));
        }
        // The car choice (the duel's state 3) stops sounds of its own.
        if (c.plays) {
            EXPECT_EQ(h.services.of(0x2A0898).size(), 1u) << c.mode.name;
        }
    }
}

TEST(Runners, EveryRaceWindowAnswersTheRaceWordsOnEveryFrame) {
    struct Case {
        Mode mode;
        std::uint32_t before;
        std::uint32_t first;
        std::uint32_t last;
        std::array<std::uint32_t, 6> race;
        std::uint32_t modeWord;
    };
    // Runner pools: reverse 1, group 5, time of day 2; the duel's rival 3 on
    // group 6 at time 4; the variant 1.
    const std::vector<Case> cases = {
        {kDuel, 4, 5, 14, {6, 4, 3, 0, 3, 0}, 1},    {kTimeAttack, 4, 5, 10, {5, 2, 1, 0, 3, 1}, 2},
        {kFreeRun, 5, 6, 10, {5, 2, 0, 0, 0, 1}, 3}, {kTrial, 4, 5, 10, {0, 0, 4, 0, 99, 0}, 4},
        {kEatIt, 4, 5, 10, {2, 0, 4, 0, 3, 0}, 5},
    };
    for (const Case& c : cases) {
        // Both ends of the window and the states next to them are tried: for the duel 4, 5, 14 and
        // 15, of which only 5 and 14 ask for a race.
        for (const std::uint32_t state : {c.before, c.first, c.last, c.last + 1}) {
            MenuHarness h;
            const int runner = rowOf(c.mode.name);
            const int duel = rowOf("duel_pairing");
            // The runner's pool and the pairing's get different groups and times, so a race word
            // taken from the wrong pool shows.
            h.work.pool(runner, 2) = 1;
            h.work.pool(runner, 3) = 5;
            h.work.pool(runner, 4) = 2;
            h.work.pool(duel, 0) = 3;
            h.work.pool(duel, 1) = 6;
            h.work.pool(duel, 2) = 4;
            enter(h, c.mode, state);
            h.kit.writeHalfAt(kVariant, 1);
            const bool inWindow = state >= c.first && state <= c.last;
            // The race answer is not given once and then dropped: while the state stays in the
            // window, the second frame must repeat it in full.
            for (int f = 0; f < 2; ++f) {
                const MenuResult r = frame(h);
                ASSERT_EQ(r.kind == 1, inWindow) << c.mode.name << " state " << state;
                if (!inWindow) continue;
                EXPECT_EQ(r.word(1), 5u);
                // The first two race words are the course group and the time of day. The duel
                // answers 6 and 4 from the pairing's pool, the time attack and the free run 5 and
                // 2 from their own, while with the same pools the 99 trial answers 0 and 0 and the
                // eat-it mode 2 and 0.
                for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(r.word(2 + i), c.race[i]) << c.mode.name << " " << i;
                EXPECT_EQ(r.word(10), c.modeWord);
                EXPECT_EQ(r.word(11), 1u);
                EXPECT_EQ(r.word(12), 0u);
            }
        }
    }
}

TEST(Runners, AfterARaceTheExitStateActsOnWordTwentyEight) {
    // Stay re-enters the runner's own screen with prelude 4. Status goes to screen 20 and Card to
    // screen 25, both in group 3 with prelude 2. Nowhere leaves the screen and the state as they
    // were.
    enum Where { Stay, Status, Card, Nowhere };
    struct Case {
        Mode mode;
        std::uint32_t exit;
        std::uint32_t choice;
        Where where;
        std::uint32_t stayState;
    };
    // A choice depends on the mode: 1 stays in the duel and the free run, but leads to screen 25
    // from the time attack's exit 16 and to the status report from the 99 trial. High choices
    // differ too: 7 in the time attack and 5 in the free run lead to screen 25, 9 in the 99 trial
    // to the status report, and 3 in the duel does nothing.
    const std::vector<Case> cases = {
        {kDuel, 15, 1, Stay, 0},         {kDuel, 15, 0, Status, 0},     {kDuel, 15, 2, Card, 0},
        {kDuel, 15, 3, Nowhere, 15},     {kTimeAttack, 14, 0, Stay, 1}, {kTimeAttack, 14, 2, Stay, 1},
        {kTimeAttack, 16, 0, Status, 0}, {kTimeAttack, 16, 1, Card, 0}, {kTimeAttack, 16, 7, Card, 0},
        {kFreeRun, 14, 1, Stay, 0},      {kFreeRun, 14, 0, Status, 0},  {kFreeRun, 14, 5, Card, 0},
        {kTrial, 17, 1, Status, 0},      {kTrial, 17, 2, Card, 0},      {kTrial, 17, 9, Status, 0},
        {kEatIt, 16, 0, Status, 0},      {kEatIt, 16, 2, Card, 0},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        enter(h, c.mode, c.exit);
        h.work.word(28) = c.choice;
        h.work.word(12) = 3;
        h.work.word(25) = 1;
        frame(h);
        const std::string what =
            std::string(c.mode.name) + " exit " + std::to_string(c.exit) + " word 28 " + std::to_string(c.choice);
        EXPECT_EQ(h.services.of(0x2A1008).size(), 1u) << what << ": the menu music is asked for";
        switch (c.where) {
            case Stay:
                EXPECT_EQ(h.work.word(4), c.mode.screen) << what;
                EXPECT_EQ(h.work.word(1), c.stayState) << what;
                EXPECT_EQ(h.work.word(3), 4u) << what;
                EXPECT_EQ(h.work.word(12), 0u) << what;
                // Staying in the mode sets the return flag, so a later cancel on the first page
                // leads to the status report instead of the race-mode list.
                EXPECT_EQ(h.kit.readWordAt(kStatusReturn), 1u) << what;
                break;
            case Status:
            case Card:
                EXPECT_EQ(h.work.word(0), 3u) << what;
                EXPECT_EQ(h.work.word(4), c.where == Status ? 20u : 25u) << what;
                EXPECT_EQ(h.work.word(3), 2u) << what;
                break;
            case Nowhere:
                EXPECT_EQ(h.work.word(4), c.mode.screen) << what;
                EXPECT_EQ(h.work.word(1), c.exit) << what;
                break;
        }
    }
}

TEST(Runners, TheTimeAttacksExitFourteenReturnsToTheCourseListWithItsMessage) {
    MenuHarness h;
    // Word 115 holds the id of the course list's message, which must be started in the same frame
    // that handles the exit.
    h.work.word(115) = 0x1234;
    enter(h, kTimeAttack, 14);
    h.work.word(25) = 1;
    frame(h);
    EXPECT_EQ(h.work.word(1), 1u);
    EXPECT_EQ(h.work.word(25), 0u);
    EXPECT_EQ(startedMessages(h), (std::vector<std::int32_t>{0x1234}));
}

// Backing out of each runner's first page: the status report while the flag
// at 0x1E2D144 is set (not for the 99 trial and the eat-it mode), else the
// race-mode list on the mode's own line.
TEST(Runners, BackingOutOfTheFirstPageFollowsTheReturnFlag) {
    struct Case {
        Mode mode;
        std::uint32_t state;
        bool flag;
        bool duelOpen;
        bool trialOpen;
        bool toStatus;
        std::uint32_t line;
        // On the leaving frame the list's message is started before the
        // screen change (the free run and the eat-it page) or after it
        // (the time attack's type menu).
        bool messageFirst;
    };
    // The line moves down with the optional modes that are open: the time attack is on 1 plus the
    // open duel, the free run on 2 plus the open duel, and the eat-it mode on 3 plus the open duel
    // and the open 99 trial, so 5 with both. Where the way leads to the status report, the line is
    // not checked.
    const std::vector<Case> cases = {
        {kTimeAttack, 0, false, false, false, false, 1, false}, {kTimeAttack, 0, false, true, false, false, 2, false},
        {kTimeAttack, 0, true, true, false, true, 0, false},    {kFreeRun, 1, false, false, false, false, 2, true},
        {kFreeRun, 1, false, true, false, false, 3, true},      {kFreeRun, 1, true, false, false, true, 0, true},
        {kEatIt, 2, true, false, false, false, 3, true},        {kEatIt, 2, false, true, true, false, 5, true},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        h.career.courseOpen[0] = 1;
        h.career.courseCount = 1;
        h.career.modeOpen[1] = c.duelOpen ? 1 : 0;
        h.career.modeOpen[5] = c.trialOpen ? 1 : 0;
        h.work.word(69) = 0x77;
        enter(h, c.mode, c.state);
        if (c.flag) h.kit.writeHalfAt(kStatusReturn, 1);
        const std::string what = std::string(c.mode.name) + (c.flag ? " with the flag" : " without the flag");
        // Both words are waited for: word 10 says that the page takes input, and word 7 past 17
        // that the input lock is over. A cancel given earlier could be dropped.
        ASSERT_TRUE(runUntil(h, [&] { return h.work.word(10) == 1 && h.work.word(7) > 17; })) << what;
        frame(h, 0, kCancel);
        // The wait stops on the very frame that changes the screen, so the trace still holds that
        // frame alone and the order of its calls can be read below.
        ASSERT_TRUE(runUntil(h, [&] { return h.work.word(4) != c.mode.screen; })) << what;
        if (c.toStatus) {
            EXPECT_EQ(h.work.word(4), 20u) << what;
            EXPECT_EQ(h.work.word(3), 2u) << what;
        } else {
            EXPECT_EQ(h.work.word(0), 4u) << what;
            EXPECT_EQ(h.work.word(4), 26u) << what;
            EXPECT_EQ(h.work.word(11), c.line) << what;
            std::vector<std::uint8_t> order;
            for (const auto& r : h.trace.calls) {
                // Word 69 gives the list's message the id 0x77, which tells it from other messages
                // started in the same frame.
                if (r.kind == kit::kinds::setScreen || (r.kind == kit::kinds::startMessage && r.args[0] == 0x77))
                    order.push_back(r.kind);
            }
            const std::vector<std::uint8_t> expected =
                c.messageFirst ? std::vector<std::uint8_t>{kit::kinds::startMessage, kit::kinds::setScreen}
                               : std::vector<std::uint8_t>{kit::kinds::setScreen, kit::kinds::startMessage};
            EXPECT_EQ(order, expected) << what;
        }
    }
}

TEST(Runners, TheTimeAttacksTypeMenuSetsTheVariantAndOpensTheCourseList) {
    MenuHarness h;
    h.career.modeCount = 2;
    h.work.word(115) = 0x51;
    enter(h, kTimeAttack, 0);
    ASSERT_TRUE(runUntil(h, [&] { return h.work.word(10) == 1; }));
    EXPECT_EQ(h.work.word(15), 2u);
    frame(h, kDecide);
    ASSERT_TRUE(runUntil(h, [&] { return h.work.word(1) == 1; }));
    // The first line of the type menu means variant 0. Word 10 is back at 0 because the course
    // list has yet to open for input.
    EXPECT_EQ(h.kit.readHalfAt(kVariant), 0u);
    EXPECT_EQ(h.work.word(10), 0u);
}

TEST(Runners, TheEatItPageDecidesIntoTheCarChoice) {
    MenuHarness h;
    enter(h, kEatIt, 0);
    ASSERT_TRUE(runUntil(h, [&] { return h.work.word(10) == 1; }));
    // Entered in state 0, the mode has reached state 2, its page, without a press by the time
    // input opens.
    EXPECT_EQ(h.work.word(1), 2u);
    frame(h, kDecide);
    ASSERT_TRUE(runUntil(h, [&] { return h.work.word(1) != 2; }));
    EXPECT_EQ(h.work.word(1), 3u);
}

TEST(Runners, TheEmptyModeSlotGoesBackToTheStatusReport) {
    struct Case {
        std::uint16_t cancel;
        std::uint32_t screen;
        bool leaves;
    };
    // Cancel is taken on the first frame here, with no wait for word 10. Without it the slot keeps
    // its screen. Its text is the last one drawn in both cases, the leaving frame included.
    for (const Case& c : std::vector<Case>{{kCancel, 30, true}, {0, 30, false}}) {
        MenuHarness h;
        h.kit.setScreen(0, static_cast<std::int32_t>(c.screen), 5, 1);
        h.work.word(3) = 0;
        EXPECT_EQ(frame(h, 0, c.cancel).kind, 0u);
        EXPECT_EQ(h.work.word(4), c.leaves ? 20u : c.screen);
        const auto texts = h.recordsOf(kit::kinds::drawText);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(static_cast<std::uint32_t>(texts.back().args[3]), 0x333D38u);
    }
}

} // namespace runners_test
} // namespace varnel::ui::menu::screens
