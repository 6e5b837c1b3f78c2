#include "host/live/window/precise_clock.hpp"

#include <utility>

namespace varnel::host::live {
namespace {

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

PreciseClock::PreciseClock() : reads_(&steady_), timer_(makeWaitableTimer()), sleep_(core::sleepNanoseconds) {}

PreciseClock::PreciseClock(const core::Clock& reads, std::unique_ptr<WaitableTimer> timer, void (*sleep)(std::int64_t))
    : reads_(&reads), timer_(std::move(timer)), sleep_(sleep) {}

PreciseClock::~PreciseClock() = default;

std::int64_t PreciseClock::now() const { return reads_->now(); }

void PreciseClock::waitUntil(std::int64_t deadline) {
    // Without a timer (or when it fails) the steady clock's own wait: asleep
    // to the margin, then re-reading the clock.
    if (timer_ == nullptr) {
        core::sleepThenSpin(*reads_, deadline, sleep_);
        return;
    }
    for (;;) {
        const std::int64_t at = reads_->now();
        if (at >= deadline) return;
        const std::uint64_t left = static_cast<std::uint64_t>(deadline) - static_cast<std::uint64_t>(at);
        if (left <= static_cast<std::uint64_t>(core::kSpinNanoseconds)) break;
        const std::uint64_t units = (left - static_cast<std::uint64_t>(core::kSpinNanoseconds)) / 100;
        const std::int64_t due =
            units > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MIN + 1 : -static_cast<std::int64_t>(units);
        if (!timer_->arm(due) || !timer_->wait()) {
            core::sleepThenSpin(*reads_, deadline, sleep_);
            return;
        }
    }
    while (reads_->now() < deadline) pause();
}

} // namespace varnel::host::live
