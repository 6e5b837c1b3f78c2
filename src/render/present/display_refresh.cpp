#include "render/present/display_refresh.hpp"

#include "core/contract.hpp"

#include <algorithm>
#include <string>

namespace varnel::render {

namespace {
constexpr std::int64_t kSecond = 1'000'000'000;

std::int64_t absolute(std::int64_t v) { return v < 0 ? -v : v; }
} // namespace

core::Outcome<Pacing> checkDisplayRefresh(const DisplayRefreshQuery& query) {
    using Result = core::Outcome<Pacing>;
    const std::int64_t p = query.variableRefresh != 0 ? query.variableRefreshPeriod : query.period;
    if (p < 1 || p > kSecond)
        return Result::failure("the display has no usable refresh period (" + std::to_string(p) + " ns)");
    if (query.variableRefresh != 0) {
        const std::int64_t n = 1'005'000'000'000LL / (p * 60'000);
        if (n >= 1) return Pacing::ownClock(static_cast<std::uint32_t>(n));
        return Result::failure("the display refreshes below 60 Hz at its best (a period of " + std::to_string(p) +
                               " ns): the simulation would run slow");
    }
    const std::int64_t b = p * 60;
    const std::int64_t c = (b / 2 + kSecond) / b;
    if (c < 1 || b > 1'005'000'000)
        return Result::failure("the display refreshes below 60 Hz (a period of " + std::to_string(p) +
                               " ns): the simulation would run slow");
    Pacing pacing;
    pacing.period = p;
    if (absolute(c * b - kSecond) * 1000 <= 5'000'000'000LL) {
        pacing.kind = PacingKind::OwnClock;
        pacing.rate = static_cast<std::uint32_t>(c);
    } else {
        pacing.kind = PacingKind::DisplayTimed;
        pacing.rate = 1;
    }
    return pacing;
}

// ---- RefreshMonitor ---------------------------------------------------------

RefreshVerdict RefreshMonitor::observe(const RefreshObservation& o) {
    if (o.displayTimed != 0) {
        if (o.reportedPeriod < 1)
            core::contractViolated("RefreshMonitor::observe: a display-timed picture has no reported period");
        if (o.reportedPeriod != reportedPeriod_) {
            reportedPeriod_ = o.reportedPeriod;
            intervalCount_ = 0;
            badWindows_ = 0;
            multipleWindows_ = 0;
            havePrevious_ = 0;
        }
    }
    RefreshVerdict verdict;
    if (o.displayTimed != 0 && o.latencySignalled != 0 && havePrevious_ != 0) {
        intervals_[intervalCount_++] = o.paceTime - lastTime_;
        if (intervalCount_ == intervals_.size()) verdict = evaluate();
    }
    lastTime_ = o.paceTime;
    havePrevious_ =
        o.displayTimed != 0 && o.latencySignalled != 0 && o.notOccluded != 0 && o.reportedPeriod > 2 * o.cpuSpan;
    return verdict;
}

void RefreshMonitor::addGpuTime(std::int64_t ns) {
    if (ns <= 0) return;
    gpu_[gpuNext_] = ns;
    gpuNext_ = (gpuNext_ + 1) % static_cast<std::uint32_t>(gpu_.size());
    gpuCount_ = std::min<std::uint32_t>(gpuCount_ + 1, static_cast<std::uint32_t>(gpu_.size()));
}

RefreshVerdict RefreshMonitor::evaluate() {
    intervalCount_ = 0;
    RefreshVerdict v;
    std::array<std::int64_t, 60> sorted = intervals_;
    std::sort(sorted.begin(), sorted.end());
    v.median = sorted[30];
    if (gpuCount_ >= 30) {
        std::array<std::int64_t, 60> g{};
        std::copy_n(gpu_.begin(), gpuCount_, g.begin());
        std::sort(g.begin(), g.begin() + gpuCount_);
        v.medianGpu = g[gpuCount_ / 2];
    }
    const std::int64_t period = reportedPeriod_;
    const std::int64_t m = (period / 2 + v.median) / period;
    if (m > 1 && absolute(v.median - m * period) * 100 <= 5 * m * period) {
        badWindows_ = 0;
        v.multiple = m;
        ++multipleWindows_;
        v.kind = multipleWindows_ == 5 ? 4 : 3;
        return v;
    }
    multipleWindows_ = 0;
    if (absolute(v.median - period) * 100 <= 5 * period) {
        badWindows_ = 0;
        v.kind = 1;
    } else if (period < v.median && v.medianGpu > 0 && v.median * 80 <= v.medianGpu * 100) {
        badWindows_ = 0;
        v.kind = 2;
    } else {
        ++badWindows_;
        v.kind = badWindows_ > 1 ? 5 : 0;
    }
    return v;
}

// ---- LadderWatch ------------------------------------------------------------

LadderWatch::LadderWatch(std::uint32_t rate, std::int64_t period, const LadderParameters& parameters) : p_(parameters) {
    if (rate > 1 && period > 0) {
        topRate_ = rate;
        rung_ = rate;
        displayPeriod_ = period;
    }
}

std::uint8_t LadderWatch::observe(std::int64_t t) {
    if (topRate_ < 2) return 0;
    if (windowOpen_ == 0) {
        windowOpen_ = 1;
        windowStart_ = t;
        pictures_ = 0;
        gpuCount_ = 0;
    }
    ++pictures_;
    if (t - windowStart_ > kSecond - 1) return evaluate(t);
    return 0;
}

void LadderWatch::addGpuTime(std::int64_t ns) {
    if (ns > 0 && gpuCount_ < gpuTimes_.size()) gpuTimes_[gpuCount_++] = ns;
}

void LadderWatch::reset() {
    windowOpen_ = 0;
    pictures_ = 0;
    gpuCount_ = 0;
    badWindows_ = 0;
    goodWindows_ = 0;
    if (onProbation_ != 0) probationLeft_ = p_.probationWindows;
}

std::int64_t LadderWatch::percentile(std::uint32_t p) const {
    if (gpuCount_ < 30) return 0;
    std::array<std::int64_t, 512> copy;
    std::copy_n(gpuTimes_.begin(), gpuCount_, copy.begin());
    const std::size_t at = static_cast<std::size_t>(p) * gpuCount_ / 100;
    std::nth_element(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(at), copy.begin() + gpuCount_);
    return copy[at];
}

std::uint32_t LadderWatch::nextRungUp() const {
    for (std::uint32_t n = rung_ + 1; n <= topRate_; ++n)
        if (topRate_ % n == 0) return n;
    return 0;
}

std::uint32_t LadderWatch::nextRungDown() const {
    for (std::uint32_t n = rung_ - 1; n >= 1; --n)
        if (topRate_ % n == 0) return n;
    return 1;
}

std::uint8_t LadderWatch::evaluate(std::int64_t t) {
    const std::int64_t rungPeriod = static_cast<std::int64_t>(topRate_) * displayPeriod_ / rung_;
    const std::int64_t tick = static_cast<std::int64_t>(topRate_) * displayPeriod_;
    const std::int64_t elapsed = t - windowStart_;
    windowOpen_ = 0;
    if (elapsed / tick > 4 * static_cast<std::int64_t>(pictures_)) { // a stall
        gpuCount_ = 0;
        badWindows_ = 0;
        goodWindows_ = 0;
        return 0;
    }
    const bool slow = static_cast<std::int64_t>(pictures_) * 100 < (elapsed / rungPeriod) * 92;
    const std::int64_t p50 = percentile(50);
    const bool bad = slow && p50 > 0 && p50 * 100 >= rungPeriod * 50;
    bool good = false;
    if (!slow) {
        const std::uint32_t next = nextRungUp();
        if (next != 0) {
            const std::int64_t p95 = percentile(95);
            good = p_.probeAfterUp != 0 || (p95 >= 1 && (tick / next) * 75 >= p95 * 100);
        }
    }
    gpuCount_ = 0;
    bool atOnce = false;
    if (onProbation_ != 0) {
        if (probationLeft_ > 0) {
            --probationLeft_;
            badWindows_ = 0;
            goodWindows_ = 0;
            return 0;
        }
        if (bad)
            atOnce = true;
        else if (!slow)
            onProbation_ = 0;
    }
    badWindows_ = bad ? badWindows_ + 1 : 0;
    goodWindows_ = good ? goodWindows_ + 1 : 0;
    if ((badWindows_ >= p_.downAfter || atOnce) && rung_ > 1) {
        rung_ = nextRungDown();
        const std::int64_t sinceUp = t - lastUpTime_;
        if (steppedUpBefore_ != 0 && sinceUp < static_cast<std::int64_t>(p_.fastRetrySeconds) * kSecond)
            upAfter_ = std::min<std::uint32_t>(2 * upAfter_, 80);
        else if (steppedUpBefore_ == 0 || sinceUp >= static_cast<std::int64_t>(p_.calmSeconds) * kSecond)
            upAfter_ = 5;
        badWindows_ = 0;
        goodWindows_ = 0;
        onProbation_ = 0;
        return 1;
    }
    if (goodWindows_ >= upAfter_) {
        rung_ = nextRungUp();
        onProbation_ = p_.probeAfterUp;
        probationLeft_ = p_.probationWindows;
        lastUpTime_ = t;
        steppedUpBefore_ = 1;
        badWindows_ = 0;
        goodWindows_ = 0;
        return 2;
    }
    return 0;
}

} // namespace varnel::render
