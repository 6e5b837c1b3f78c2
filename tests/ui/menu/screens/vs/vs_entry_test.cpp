// The VS menu's handler: the states' machine (a fresh start at state 0,
// requests taking effect a frame later), leaving for the main menu, the
// race chosen on every frame of its step, and the way back after a race.

#include "ui/menu/screens/screen_registry.hpp"
#include "ui/menu/screens/vs/vs_entry.hpp"
#include "ui/menu/screens/vs/vs_pages.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace varnel::ui::menu::screens {
namespace vs_entry_test {

using test::menu::MenuHarness;

// Runs the handler for one frame through its row in the screen registry, looked up by name.
MenuResult frame(MenuHarness& h) {
    h.newFrame();
    return vsEntry(h.kit, findScreenRowByName("vs_entry"));
}

// Work word 1 at 2 runs the machine, and pool word 212 holds its phase. At 0 the state left in the
// pool is ignored, so the 9 set here gives way to state 0, which asks for state 1. A start puts 2
// in the phase, and the following frame moves work word 1 to 3 and clears the request and the
// phase.
TEST(VsEntry, AFreshMachineStartsAtStateZeroAndMovesOnAFrameLater) {
    MenuHarness h;
    VsBytes pool{vsPool(h.work)};
    h.work.word(1) = 2;
    pool.setByte(vs_at::state, 9);
    frame(h);
    EXPECT_EQ(pool.byte(vs_at::state), 1) << "state 0 ran and asked for the top menu";
    EXPECT_EQ(pool.word(212), 1u);
    EXPECT_EQ(pool.byte(vs_at::prompt), 113);
    pool.setByte(vs_at::state, 12);
    h.work.word(3) = 2;
    frame(h);
    EXPECT_EQ(pool.word(212), 2u) << "the start is noted";
    EXPECT_EQ(h.work.word(1), 2u) << "and takes effect only on the next frame";
    frame(h);
    EXPECT_EQ(h.work.word(1), 3u);
    EXPECT_EQ(h.work.word(3), 0u);
    EXPECT_EQ(pool.word(212), 0u) << "the next visit starts at state 0 again";
}

// A phase of 3 is the request to leave. A career counts as loaded when its name's first byte is
// not zero, and the main menu's cursor then starts on 1 instead of 0.
TEST(VsEntry, LeavingGoesToTheMainMenuWithTheCareersCursor) {
    for (const bool loaded : {true, false}) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        if (loaded) h.career.name[0] = 'A';
        h.work.word(1) = 2;
        h.work.word(69) = 5;
        pool.word(212) = 3;
        frame(h);
        EXPECT_EQ(h.work.word(4), 4u) << "main menu";
        EXPECT_EQ(h.work.word(12), loaded ? 1u : 0u);
    }
}

TEST(VsEntry, TheChosenRaceIsAnsweredOnEveryFrameOfItsStep) {
    MenuHarness h;
    h.exe.setByte(0x304A48, 0);
    VsBytes pool{vsPool(h.work)};
    pool.setByte(vs_at::raceKind, 0);
    // One byte holds both set and course, with seven courses to a set: 9 / 7 = 1 and the remainder
    // is 2.
    pool.setByte(40, 9); // set 1, course 2
    pool.setByte(41, 1);
    pool.setByte(42, 4);
    h.work.word(1) = 8;
    // The second pass matters: a result given only on entering the step would pass the first and
    // fail here.
    for (int i = 0; i < 2; ++i) {
        const MenuResult r = frame(h);
        EXPECT_EQ(r.kind, 1);
        EXPECT_EQ(r.word(2), 2u) << "course";
        EXPECT_EQ(r.word(3), 1u) << "variant";
        EXPECT_EQ(r.word(6), 4u) << "laps";
        EXPECT_EQ(r.word(7), 1u) << "course set";
        EXPECT_EQ(r.word(10), 6u) << "the VS race's mode word";
    }
}

// Without the executable there is no car table to build the race from, so the step stops with a
// message instead of answering a race.
TEST(VsEntryDeathTest, TheRaceNeedsTheExecutablesCarTable) {
    MenuHarness h;
    h.withoutExecutable();
    h.work.word(1) = 8;
    EXPECT_DEATH(frame(h), "the VS menu's race needs the executable's car table");
}

TEST(VsEntry, AfterTheRaceItRunsAgainOrGoesBack) {
    for (const std::uint32_t again : {0u, 1u}) {
        MenuHarness h;
        h.work.word(1) = 14;
        h.work.word(4) = 13;
        h.work.word(28) = again;
        // The game's call answers 0 on the first frame and 1 on the second, which gives one frame
        // of waiting before the handler goes on. Work word 28 then decides: 1 restarts this screen
        // at state 0, and 0 leads to screen 4, the main menu.
        h.services.queued[0x24C838] = {0, 1};
        frame(h);
        EXPECT_EQ(h.work.word(1), 14u) << "waits for the game's answer";
        frame(h);
        if (again == 1) {
            EXPECT_EQ(h.work.word(1), 0u);
            EXPECT_EQ(h.work.word(4), 13u);
        } else {
            EXPECT_EQ(h.work.word(4), 4u);
        }
    }
}

} // namespace vs_entry_test
} // namespace varnel::ui::menu::screens
