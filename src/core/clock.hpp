#pragma once
// The clocks of the main loop. Time points are signed 64-bit nanoseconds on
// the time base of the standard steady clock (or, for the counter clock, of
// the run's own count).

#include <cstdint>
#include <functional>

namespace varnel::core {

// Threads: the steady clock keeps no state and may be read from any thread;
// the counter clock is a plain count, read and advanced on its run's thread
// only.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t now() const = 0;
    // True for the wall clocks, false for the counter clock of runs nobody plays.
    virtual bool isRealTime() const = 0;
};

// A clock that can wait for a deadline in its own nanoseconds.
class WaitingClock : public Clock {
public:
    // Returns once the deadline has passed.
    virtual void waitUntil(std::int64_t deadline) = 0;
};

// The clock of runs nobody plays: a count that moves only when the run says so.
class CounterClock final : public Clock {
public:
    explicit CounterClock(std::int64_t start = 0) : count_(start) {}
    std::int64_t now() const override { return count_; }
    bool isRealTime() const override { return false; }
    void advance(std::int64_t nanoseconds) { count_ += nanoseconds; }

private:
    std::int64_t count_;
};

// The standard steady clock in nanoseconds.
std::int64_t steadyNanoseconds();
// Sleeps the calling thread for about the given nanoseconds (none when not positive).
void sleepNanoseconds(std::int64_t nanoseconds);

// What is left of a wait on the wall clocks is not slept: the thread wakes this
// long before the deadline and re-reads the clock until it has passed.
inline constexpr std::int64_t kSpinNanoseconds = 300'000;

// Waits on `clock` until `deadline`: while more than kSpinNanoseconds remain,
// sleeps (through `sleep`) for the remainder less kSpinNanoseconds; below
// that only re-reads the clock.
void sleepThenSpin(const Clock& clock, std::int64_t deadline, const std::function<void(std::int64_t)>& sleep);

} // namespace varnel::core

namespace varnel::host {

// The plain waiting clock over the standard steady clock.
class SteadyClock final : public core::WaitingClock {
public:
    std::int64_t now() const override { return core::steadyNanoseconds(); }
    bool isRealTime() const override { return true; }
    void waitUntil(std::int64_t deadline) override;
};

} // namespace varnel::host
