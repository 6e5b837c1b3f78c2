/*
 * Checks the rules for scripted view-button presses: which press lists are refused or only warned
 * about, how long the flyover lasts, and for how many ticks a press counts. The message cases
 * compare whole strings, so rewording a message in the parser means changing it here too. The
 * tests share no state and can run in any order.
 */
#include "host/race/race_presses.hpp"

#include "host/race/setup/race_start_words.hpp"
#include "sim/race/race_step.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::host {
namespace {

TEST(RacePresses, Texts) {
    struct Case {
        std::vector<std::uint64_t> presses;
        std::uint64_t runTicks;
        std::uint64_t flyover;
        bool twoPlayer;
        const char* error;
        const char* warning;
    };
    // An empty text means no complaint. Ticks count from 0, so a press at 3000 misses a run of
    // 3000 ticks. Press 5 in a run of 0 ticks also falls in the flyover, yet only the error is
    // given. The two-player refusal needs at least one press, as the first case shows.
    const Case cases[] = {
        {{}, 0, 720, true, "", ""},
        {{10, 900},
         3000,
         720,
         false,
         "",
         "--race-press view@10 is in the race-start flyover (about 720 ticks, the game's mode "
         "0): the view button does nothing there; press after it"},
        {{900, 3000},
         3000,
         720,
         false,
         "--race-press view@3000 is past the run's last tick (the run steps 3000 ticks, 0 to "
         "2999)",
         ""},
        {{5}, 0, 720, false, "--race-press view@5 is past the run's last tick (the run steps 0 ticks, 0 to 0)", ""},
        {{1000},
         3000,
         720,
         true,
         "--race-press view@T: the two-player race has one view from the car, so the view "
         "button changes nothing there",
         ""},
        {{750},
         3000,
         800,
         false,
         "",
         "--race-press view@750 is in the race-start flyover (about 800 ticks, the game's mode "
         "0): the view button does nothing there; press after it"},
        {{900}, 3000, 720, false, "", ""},
    };
    for (const Case& c : cases) {
        const auto texts = parseRacePresses(c.presses, c.runTicks, c.flyover, c.twoPlayer);
        EXPECT_EQ(texts.error, c.error);
        EXPECT_EQ(texts.warning, c.warning);
    }
}

// The same press passes and then fails with only the mode changed, so the refusal comes from the
// mode and not from the tick.
TEST(RacePresses, CheckAgainstTheRace) {
    RaceStart race = defaultRaceConfig();
    const std::vector<std::uint64_t> presses{1000};
    EXPECT_TRUE(checkRacePresses(presses, race, 120, 3000).ok);
    race.config.mode = 6;
    EXPECT_FALSE(checkRacePresses(presses, race, 120, 3000).ok);
}

// The flyover's length: its fade of 120 ticks ends at the intro shots' end,
// or at tick 120 when they end sooner; shots ending before tick 30 never fade.
TEST(RacePresses, TheFlyoverLastsAsItsIntroShotsAndFadeMakeIt) {
    // Each pair is the intro shots' end and the expected length. From 30 up, the length is one
    // more than the later of that end and 120: 30 gives 121, 600 gives 601.
    const std::pair<std::uint32_t, std::uint64_t> cases[] = {{0, 0},     {29, 0},    {30, 121},  {119, 121},
                                                             {120, 121}, {121, 122}, {600, 601}, {719, 720}};
    for (const auto& [end, ticks] : cases) EXPECT_EQ(sim::flyoverTicks(end), ticks) << end;
}

// A press at tick T is due from T up to but not including T + 3, so 100 covers 100 to 102.
TEST(RacePresses, DueForThreeTicks) {
    const std::vector<std::uint64_t> presses{100};
    EXPECT_FALSE(racePressDue(presses, 99));
    EXPECT_TRUE(racePressDue(presses, 100));
    EXPECT_TRUE(racePressDue(presses, 102));
    EXPECT_FALSE(racePressDue(presses, 103));
}

} // namespace
} // namespace varnel::host
