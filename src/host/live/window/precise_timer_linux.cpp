// The precise clock's timer on this platform: a timerfd on the monotonic
// clock, armed relative, read once to wait.

#include "host/live/window/precise_clock.hpp"

#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace varnel::host::live {
namespace {

class TimerFd final : public WaitableTimer {
public:
    explicit TimerFd(int fd) : fd_(fd) {}
    ~TimerFd() override { ::close(fd_); }
    TimerFd(const TimerFd&) = delete;
    TimerFd& operator=(const TimerFd&) = delete;

    bool arm(std::int64_t dueUnits) override {
        if (dueUnits >= 0) return false; // only relative times are asked for
        // 100-ns units to nanoseconds, unsigned so that the largest wait fits.
        const std::uint64_t nanoseconds = static_cast<std::uint64_t>(-(dueUnits + 1)) * 100u + 100u;
        itimerspec spec{};
        spec.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000u);
        spec.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000u);
        return ::timerfd_settime(fd_, 0, &spec, nullptr) == 0;
    }

    bool wait() override {
        std::uint64_t expirations = 0;
        for (;;) {
            const ssize_t got = ::read(fd_, &expirations, sizeof expirations);
            if (got == static_cast<ssize_t>(sizeof expirations)) return true;
            if (got < 0 && errno == EINTR) continue;
            return false;
        }
    }

private:
    int fd_;
};

} // namespace

std::unique_ptr<WaitableTimer> makeWaitableTimer() {
    const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<TimerFd>(fd);
}

} // namespace varnel::host::live
