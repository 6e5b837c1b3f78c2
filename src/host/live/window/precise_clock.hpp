#pragma once
// The windowed run's waiting clock: the steady clock's time, and waits that
// sleep on a high-resolution timer until 0.3 ms before the deadline, then
// spin on the clock for the rest.

#include "core/clock.hpp"

#include <cstdint>
#include <memory>

namespace varnel::host::live {

// A one-shot high-resolution timer.
class WaitableTimer {
public:
    virtual ~WaitableTimer() = default;
    // Arms the timer; `dueUnits` is a relative due time in 100-ns units,
    // given as a negative number. False when it cannot be armed.
    virtual bool arm(std::int64_t dueUnits) = 0;
    // Waits until the armed time; false when the wait did not end signalled.
    virtual bool wait() = 0;
};

// The system's high-resolution timer, or null when it cannot be made.
std::unique_ptr<WaitableTimer> makeWaitableTimer();

class PreciseClock final : public core::WaitingClock {
public:
    // Reads the steady clock and waits on the system's timer (or, without
    // one, as the steady clock waits).
    PreciseClock();
    // The same over another clock, timer and fallback sleep (tests).
    PreciseClock(const core::Clock& reads, std::unique_ptr<WaitableTimer> timer, void (*sleep)(std::int64_t));
    ~PreciseClock() override;
    PreciseClock(const PreciseClock&) = delete;
    PreciseClock& operator=(const PreciseClock&) = delete;

    std::int64_t now() const override;
    bool isRealTime() const override { return true; }
    void waitUntil(std::int64_t deadline) override;

    bool hasTimer() const { return timer_ != nullptr; }

private:
    SteadyClock steady_;
    const core::Clock* reads_;
    std::unique_ptr<WaitableTimer> timer_;
    void (*sleep_)(std::int64_t);
};

} // namespace varnel::host::live
