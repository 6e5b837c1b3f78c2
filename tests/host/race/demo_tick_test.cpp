/*
 * Runs single demo ticks and checks the tick word, the mixing, the skip and a refusal. The ticks
 * share one session, so the later expectations count on the earlier calls.
 */
#include "host/race/demo_tick.hpp"

#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace varnel::host {
namespace {

// A class word of 1 makes the demo that cannot be skipped. The check is an EXPECT because gtest's
// ASSERT macros need a function returning void.
std::unique_ptr<RaceSession> demoSession(std::int32_t classWord) {
    sim::RaceConfig config = testsupport::defaultTestRaceConfig();
    config.mode = 8;
    config.classWord = classWord;
    auto data = testsupport::makeSimData();
    testsupport::fitBodiesToRace(*data, config);
    auto made = makeRaceSession(config, data, testsupport::makeViewData());
    EXPECT_TRUE(made.ok) << made.error;
    return std::move(made.value);
}

TEST(DemoTick, WithAndWithoutMixer) {
    auto session = demoSession(0);
    const auto stepped = runDemoTick(*session, nullptr, 4000, 7, false);
    ASSERT_TRUE(stepped.ok) << stepped.error;
    EXPECT_FALSE(stepped.value);
    EXPECT_EQ(session->ticks(), 1u);
    // The tick word is the base plus the tick's number: 4000 + 7 = 4007.
    EXPECT_EQ(session->state().hub[sim::hub::tickWord], 4007u);

    audio::TickMixer mixer{audio::SoundSamples{}};
    ASSERT_TRUE(runDemoTick(*session, &mixer, 4000, 8, false).ok);
    EXPECT_EQ(mixer.ticks(), 1u) << "the tick's sound is mixed at once";
    EXPECT_EQ(session->state().hub[sim::hub::tickWord], 4008u);

    // Skip ends an ordinary demo; the demo run that cannot be skipped goes on.
    EXPECT_TRUE(runDemoTick(*session, &mixer, 4000, 9, true).value);
    auto unskippable = demoSession(1);
    EXPECT_FALSE(runDemoTick(*unskippable, nullptr, 0, 0, true).value);

    // A refused tick is passed on, and nothing is mixed.
    session->state().hub[sim::hub::computerCars] = 15;
    const auto refused = runDemoTick(*session, &mixer, 4000, 10, false);
    // Tick 3 is the session's own count after three completed ticks, not the number 10 passed in.
    EXPECT_EQ(refused.error, "a function refused at tick 3: a ref: names no car of the pool");
    // Ticks 8 and 9 were mixed, so the skipping tick had its sound too.
    EXPECT_EQ(mixer.ticks(), 2u);
}

} // namespace
} // namespace varnel::host
