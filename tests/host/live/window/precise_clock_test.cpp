#include "host/live/window/precise_clock.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::host::live {
namespace {

// A clock that moves 1 us at every read, and a timer and a sleep that move it
// by what they were asked for: every wait is written down.
struct Script {
    std::int64_t time = 0;
    std::vector<std::int64_t> armed;
    std::vector<std::int64_t> slept;
    std::int64_t reads = 0;
    bool armWorks = true;
};
Script* script = nullptr;

class ScriptClock final : public core::Clock {
public:
    std::int64_t now() const override {
        ++script->reads;
        return script->time += 1000;
    }
    bool isRealTime() const override { return true; }
};

class ScriptTimer final : public WaitableTimer {
public:
    bool arm(std::int64_t units) override {
        script->armed.push_back(units);
        due_ = -units * 100;
        return script->armWorks;
    }
    bool wait() override {
        script->time += due_;
        return true;
    }

private:
    std::int64_t due_ = 0;
};

void scriptSleep(std::int64_t nanoseconds) {
    script->slept.push_back(nanoseconds);
    script->time += nanoseconds;
}

TEST(PreciseClock, ArmsTheTimerToTheMarginThenSpins) {
    struct Case {
        std::int64_t away;
        bool timer;
        bool armWorks;
        std::vector<std::int64_t> armed;
        std::vector<std::int64_t> slept;
    };
    // The clock reads 1000 at the first read inside waitUntil (the deadline is
    // counted from the read before it).
    const Case cases[] = {
        // 1,000,050 ns away: (1,000,050 - 1000 - 300,000) / 100 cut toward zero.
        {1'000'050 + 1000, true, true, {-7000}, {}},
        {250'000, true, true, {}, {}},
        // No timer: the steady clock's wait, asleep all but the last 0.3 ms.
        {5'000'000 + 1000, false, true, {}, {4'700'000}},
        // A timer that cannot be armed hands the whole wait to the sleep.
        {5'000'000 + 1000, true, false, {-47000}, {4'699'000}},
    };
    for (const Case& c : cases) {
        Script s;
        s.armWorks = c.armWorks;
        script = &s;
        ScriptClock reads;
        PreciseClock clock(reads, c.timer ? std::make_unique<ScriptTimer>() : nullptr, scriptSleep);
        const std::int64_t deadline = c.away;
        clock.waitUntil(deadline);
        EXPECT_EQ(s.armed, c.armed) << c.away;
        EXPECT_EQ(s.slept, c.slept) << c.away;
        EXPECT_GE(s.time, deadline) << c.away;
        // The rest was spun: never more than the margin and a read.
        EXPECT_LT(s.time - deadline, 2000) << c.away;
        script = nullptr;
    }
}

TEST(PreciseClock, APassedDeadlineReturnsAtOnce) {
    Script s;
    script = &s;
    ScriptClock reads;
    PreciseClock clock(reads, std::make_unique<ScriptTimer>(), scriptSleep);
    clock.waitUntil(-5'000'000);
    EXPECT_TRUE(s.armed.empty());
    EXPECT_EQ(s.reads, 1);
    script = nullptr;
}

// The system's timer: a wait of 3 ms never ends early, and the clock is the
// steady clock.
TEST(PreciseClock, TheSystemTimerWaitsPastTheDeadline) {
    PreciseClock clock;
    EXPECT_TRUE(clock.hasTimer());
    EXPECT_TRUE(clock.isRealTime());
    for (int i = 0; i < 3; ++i) {
        const std::int64_t deadline = clock.now() + 3'000'000;
        clock.waitUntil(deadline);
        EXPECT_GE(core::steadyNanoseconds(), deadline);
    }
}

} // namespace
} // namespace varnel::host::live
