/*
 * Reads the steady clock and waits on it by sleeping through most of the time, then polling
 * through the last stretch.
 */
#include "core/clock.hpp"

#include <chrono>
#include <cstdint>
#include <thread>

namespace varnel::core {

std::int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleepNanoseconds(std::int64_t nanoseconds) {
    if (nanoseconds > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
}

void sleepThenSpin(const Clock& clock, std::int64_t deadline, const std::function<void(std::int64_t)>& sleep) {
    // The clock is read again after each sleep, so waking early only leads to a shorter nap. With
    // 1,000,000 ns left, the first nap is 700,000.
    for (;;) {
        const std::int64_t now = clock.now();
        if (now >= deadline) return;
        // Worked out unsigned: the distance between any two points fits, their difference may not.
        const std::uint64_t left = static_cast<std::uint64_t>(deadline) - static_cast<std::uint64_t>(now);
        if (left > static_cast<std::uint64_t>(kSpinNanoseconds)) {
            const std::uint64_t nap = left - static_cast<std::uint64_t>(kSpinNanoseconds);
            // A nap above INT64_MAX would turn negative in the cast, and sleepNanoseconds would
            // return at once, leaving the loop spinning.
            sleep(nap > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(nap));
        }
    }
}

} // namespace varnel::core

namespace varnel::host {

void SteadyClock::waitUntil(std::int64_t deadline) { core::sleepThenSpin(*this, deadline, core::sleepNanoseconds); }

} // namespace varnel::host
