#pragma once
// What the swap chain presenter learns about the display and the GPU: the
// pacing a refresh period allows, whether the display's reported refresh
// matches the intervals pictures are actually released at, and when the
// rate ladder steps down or tries a step up.

#include "core/outcome.hpp"
#include "render/present/pacing.hpp"

#include <array>
#include <cstdint>

namespace varnel::render {

struct DisplayRefreshQuery {
    std::int64_t period = 0;
    std::uint8_t variableRefresh = 0;
    std::int64_t variableRefreshPeriod = 0; // the panel's shortest period
};

// The pacing a display of that refresh carries the 60 ticks a second with,
// or why it cannot.
core::Outcome<Pacing> checkDisplayRefresh(const DisplayRefreshQuery& query);

struct RefreshObservation {
    std::int64_t paceTime = 0;
    std::int64_t cpuSpan = 0;
    std::int64_t reportedPeriod = 0;
    std::uint8_t latencySignalled = 0;
    std::uint8_t notOccluded = 0;
    std::uint8_t displayTimed = 0;
};

// Kinds: 0 nothing yet, 1 the report holds, 2 the GPU is the limit, 3 a
// window of pictures shown every few refreshes, 4 the fifth such window in a
// row, 5 the reported refresh cannot be trusted.
struct RefreshVerdict {
    std::uint8_t kind = 0;
    std::int64_t median = 0;
    std::int64_t multiple = 0;
    std::int64_t medianGpu = 0;
};

class RefreshMonitor {
public:
    RefreshVerdict observe(const RefreshObservation& o);
    void addGpuTime(std::int64_t ns);
    void clear() { *this = RefreshMonitor{}; }

private:
    RefreshVerdict evaluate();

    std::int64_t reportedPeriod_ = 0;
    std::int64_t lastTime_ = 0;
    std::uint8_t havePrevious_ = 0;
    std::array<std::int64_t, 60> intervals_{};
    std::uint32_t intervalCount_ = 0;
    std::array<std::int64_t, 60> gpu_{};
    std::uint32_t gpuNext_ = 0;
    std::uint32_t gpuCount_ = 0;
    std::uint32_t badWindows_ = 0;
    std::uint32_t multipleWindows_ = 0;
};

struct LadderParameters {
    std::uint32_t downAfter = 2;
    std::uint8_t probeAfterUp = 0;
    std::uint32_t probationWindows = 0;
    std::uint32_t fastRetrySeconds = 30;
    std::uint32_t calmSeconds = 120;
};

// One-second windows of shown pictures and GPU times over a rate ladder.
class LadderWatch {
public:
    LadderWatch() = default;
    LadderWatch(std::uint32_t rate, std::int64_t period, const LadderParameters& parameters);

    // 0 stay, 1 step down, 2 step up.
    std::uint8_t observe(std::int64_t t);
    void addGpuTime(std::int64_t ns);
    void reset();
    std::int64_t percentile(std::uint32_t p) const;

    std::uint32_t topRate() const { return topRate_; }
    std::uint32_t rung() const { return rung_; }
    bool onProbation() const { return onProbation_ != 0; }

private:
    std::uint8_t evaluate(std::int64_t t);
    std::uint32_t nextRungUp() const;
    std::uint32_t nextRungDown() const;

    LadderParameters p_;
    std::uint32_t topRate_ = 0;
    std::uint32_t rung_ = 0;
    std::int64_t displayPeriod_ = 0;
    std::int64_t windowStart_ = 0;
    std::uint8_t windowOpen_ = 0;
    std::uint64_t pictures_ = 0;
    std::array<std::int64_t, 512> gpuTimes_{};
    std::uint32_t gpuCount_ = 0;
    std::uint32_t badWindows_ = 0;
    std::uint32_t goodWindows_ = 0;
    std::uint32_t upAfter_ = 5;
    std::int64_t lastUpTime_ = 0;
    std::uint8_t steppedUpBefore_ = 0;
    std::uint8_t onProbation_ = 0;
    std::uint32_t probationLeft_ = 0;
};

} // namespace varnel::render
