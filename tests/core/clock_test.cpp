#include "core/clock.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace varnel::core {
namespace {

TEST(CounterClock, MovesOnlyWhenTold) {
    CounterClock clock;
    EXPECT_FALSE(clock.isRealTime());
    EXPECT_EQ(clock.now(), 0);
    EXPECT_EQ(clock.now(), 0);
    clock.advance(16'666'667);
    EXPECT_EQ(clock.now(), 16'666'667);
    clock.advance(16'666'667);
    EXPECT_EQ(clock.now(), 33'333'334);
    const Clock& asClock = CounterClock(500);
    EXPECT_EQ(asClock.now(), 500);
}

// A base clock that moves by `step` at every read and by the slept time at every sleep.
struct FakeTime final : Clock {
    mutable std::int64_t t = 0;
    mutable std::int64_t lastRead = 0;
    std::int64_t step = 0;
    std::int64_t now() const override {
        lastRead = t;
        t += step;
        return lastRead;
    }
    bool isRealTime() const override { return true; }
};

TEST(SleepThenSpin, SleepsToTheMarginThenReadsTheClockUntilTheDeadline) {
    struct Case {
        const char* name;
        std::int64_t deadline;
        std::int64_t sleepDivisor; // a sleep lasts the requested time divided by this
        std::int64_t oversleep;    // and this much more
        std::vector<std::int64_t> sleeps;
    };
    const Case cases[] = {
        {"exact sleeps", 10'000'000, 1, 0, {9'700'000}},
        {"short sleeps",
         10'000'000,
         2,
         0,
         {9'700'000, 4'849'000, 2'423'500, 1'210'750, 604'375, 301'188, 149'594, 73'797, 35'899, 16'950, 7'475, 2'738,
          369}},
        {"oversleep past the deadline", 10'000'000, 1, 400'000, {9'700'000}},
        {"inside the margin", 250'000, 1, 0, {}},
        {"deadline passed", -5, 1, 0, {}},
    };
    for (const Case& c : cases) {
        FakeTime clock;
        clock.step = 1'000;
        std::vector<std::int64_t> sleeps;
        sleepThenSpin(clock, c.deadline, [&](std::int64_t ns) {
            // A sleep ends the margin before the deadline, as of the last read.
            EXPECT_EQ(clock.lastRead + ns, c.deadline - kSpinNanoseconds) << c.name;
            sleeps.push_back(ns);
            clock.t += ns / c.sleepDivisor + c.oversleep;
        });
        EXPECT_GE(clock.lastRead, c.deadline) << c.name;                       // returned at or past the deadline
        EXPECT_LT(clock.lastRead, c.deadline + 1'000 + c.oversleep) << c.name; // and not later than needed
        EXPECT_EQ(sleeps, c.sleeps) << c.name;
    }
}

TEST(SteadyClock, IsRealTimeAndWaitsUntilItsDeadline) {
    host::SteadyClock clock;
    EXPECT_TRUE(clock.isRealTime());
    const std::int64_t start = clock.now();
    EXPECT_GE(clock.now(), start);
    clock.waitUntil(start - 1'000'000); // passed already
    const std::int64_t deadline = clock.now() + 1'000'000;
    clock.waitUntil(deadline);
    EXPECT_GE(clock.now(), deadline);
    const WaitingClock& waiting = clock;
    EXPECT_GE(waiting.now(), deadline);
}

} // namespace
} // namespace varnel::core
