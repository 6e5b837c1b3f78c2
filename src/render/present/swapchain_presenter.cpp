/*
 * Drives one picture at a time through two calls: pace() waits, chooses the picture's time and
 * returns its timing, and present() shows it and judges how it went. present() does not change the
 * pacing itself. It leaves a pending fallback or ladder rung, which a later pace() puts in force
 * before it times the next picture. The members copied out of config_ are the values in force, so
 * a fallback or a lower rung can replace them while config_ keeps what was asked for. Events for
 * the caller wait in a small ring and leave one to a picture.
 */
#include "render/present/swapchain_presenter.hpp"

#include "rhi/device.hpp"
#include "rhi/error.hpp"

#include <algorithm>
#include <stdexcept>

namespace varnel::render {

namespace {
// C++ division drops towards zero, and this one rounds down. With a blank time 1 ns ahead of the
// clock and a period of 100, -1 / 100 gives 0 but floorDiv gives -1, so pictureTime picks that
// blank and not the one after it.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
std::int64_t presentAbsolute(std::int64_t v) { return v < 0 ? -v : v; }
} // namespace

std::int64_t snapToDisplayGrid(std::int64_t next, std::int64_t period, std::int64_t now, bool lockValid,
                               std::int64_t lockTime, std::int64_t lockTarget, std::int64_t lockPeriod) {
    // Without a lock taken at this same period there is no side to keep, and the next blank
    // stands.
    if (!lockValid || lockPeriod != period || period <= 0) return next;
    const std::int64_t d = next - now;
    // Only a picture within a quarter period of a blank can flip sides through jitter. In the
    // middle half the next blank is unambiguous.
    if (period / 4 < d && d <= period - period / 4) return next;
    const std::int64_t r = d < period - d ? next : next - period;
    // k is the number of periods since the lock, rounded to the nearest. With period 100, a lock
    // taken at 1000 on 1010 and now at 1112, next is 1210 and r is 1110. k is 1, 1110 is expected,
    // and 1110 is returned although it has just passed, so the targets still advance by one
    // period. A k of 0 counts as 1, so the expected blank always moves on.
    const std::int64_t k = (period / 2 + now - lockTime) / period;
    const std::int64_t expected = lockTarget + std::max<std::int64_t>(k, 1) * period;
    const std::int64_t here = presentAbsolute(r - expected);
    const std::int64_t later = presentAbsolute(r + period - expected);
    if (here < later) return r;
    if (later < here) return r + period;
    return next;
}

SwapchainPresenter::SwapchainPresenter(rhi::Swapchain& swapchain, core::WaitingClock& clock,
                                       const SwapchainPacing& pacing)
    : swapchain_(swapchain), clock_(clock) {
    setPacing(pacing);
}

void SwapchainPresenter::setPacing(const SwapchainPacing& s) {
    // The period must be positive because the own clock divides by it when it catches up.
    if (s.pacing.period <= 0)
        throw std::invalid_argument("the swap chain presenter needs a pacing with a frame period");
    if (s.noWait != 0 && s.ownTimeline != 1)
        throw std::invalid_argument("an unpaced swap chain presenter is on its own timeline");
    config_ = s;
    pacing_ = s.pacing;
    ownTimeline_ = s.ownTimeline;
    presentMode_ = s.presentMode;
    waitPeriodStart_ = s.waitPeriodStart;
    noWait_ = s.noWait;
    havePrevious_ = false;
    previousNominal_ = 0;
    previousEnd_ = 0;
    pendingRung_ = 0;
    ladder_ = LadderWatch{};
    // Only a display-timed pacing of this kind watches a ladder; for others the fresh LadderWatch
    // above stays.
    if (s.ladder && ownTimeline_ == 0 && pacing_.kind == PacingKind::OwnClock) {
        ladder_ = LadderWatch(pacing_.rate, pacing_.period, s.ladder->parameters);
        if (ladder_.topRate() >= 2) {
            const std::uint32_t rate = ladder_.topRate();
            std::size_t i = 0;
            bool fits = true;
            // The rungs must be the proper divisors of the top rate, from high to low, with none
            // left over. For rate 4 and period 4,000,000 that is rate 2 at 8,000,000, then rate 1
            // at 16,000,000; n = 3 is passed over.
            for (std::uint32_t n = rate - 1; n >= 1 && fits; --n) {
                if (rate % n != 0) continue;
                if (i >= s.ladder->rungs.size()) {
                    fits = false;
                    break;
                }
                const Pacing& rung = s.ladder->rungs[i++];
                fits = std::max<std::uint32_t>(rung.rate, 1) == n &&
                       rung.period == static_cast<std::int64_t>(rate) * pacing_.period / n;
            }
            if (!fits || i != s.ladder->rungs.size())
                throw std::invalid_argument("the swap chain presenter's rate ladder is not the divisors of the "
                                            "pacing's pictures to a tick, each on the display's period");
        }
    }
}

void SwapchainPresenter::restartTimelines() {
    history_ = PacingHistory::restarted(history_);
    ownStarted_ = false;
    havePrevious_ = false;
    lock_ = PhaseLock{};
}

void SwapchainPresenter::changePacing(const SwapchainPacing& s) {
    // Copied first, because setPacing overwrites pacing_ and the history is carried over from the
    // old pacing to the new one.
    const Pacing before = pacing_;
    setPacing(s);
    monitor_.clear();
    fallbackPending_ = false;
    useDisplayMode_ = false;
    eventHead_ = 0;
    eventCount_ = 0;
    fellBackPeriod_ = 0;
    fellBackMedian_ = 0;
    lastOccluded_ = false;
    history_ = PacingHistory::carriedOver(history_, before, pacing_);
    ownStarted_ = false;
    lock_ = PhaseLock{};
}

// A pending rung or fallback survives a restart and is still applied by a later pace().
void SwapchainPresenter::restart() {
    restartTimelines();
    ladder_.reset();
}

void SwapchainPresenter::noteGpuTime(std::int64_t ns) {
    if (ladder_.topRate() > 1) monitor_.addGpuTime(ns);
    ladder_.addGpuTime(ns);
}

void SwapchainPresenter::showFinished() { swapchain_.showFinished(true); }

rhi::Texture& SwapchainPresenter::target() {
    rhi::Texture* texture = swapchain_.backBuffer();
    if (texture == nullptr) rhi::refuse(VARNEL_RHI_HERE, "the swap chain has no back buffer");
    return *texture;
}

void SwapchainPresenter::queue(const PacingEvent& event) {
    // With head 3 and all 8 places taken, head moves to 4, the count drops to 7, and the new event
    // lands in place (4 + 7) % 8 = 3, where the oldest was.
    if (eventCount_ == events_.size()) { // the oldest gives way
        eventHead_ = (eventHead_ + 1) % static_cast<std::uint32_t>(events_.size());
        --eventCount_;
    }
    events_[(eventHead_ + eventCount_) % events_.size()] = event;
    ++eventCount_;
}

// A lower rung changes only the values in force and moves the pictures to the own clock. config_
// stays untouched, and that is how the step back to the configured rate finds its pacing again.
void SwapchainPresenter::applyLadderStep() {
    const std::uint32_t n = pendingRung_;
    pendingRung_ = 0;
    const std::uint32_t oldRate = std::max<std::uint32_t>(pacing_.rate, 1);
    const std::int64_t oldPeriod = pacing_.period;
    if (n == std::max<std::uint32_t>(config_.pacing.rate, 1)) {
        // setPacing replaces ladder_ with a new watch, so the running one is kept aside and put
        // back.
        const LadderWatch kept = ladder_;
        const SwapchainPacing configured = config_;
        setPacing(configured);
        ladder_ = kept;
        monitor_.clear();
    } else if (config_.ladder) {
        for (const Pacing& rung : config_.ladder->rungs)
            if (std::max<std::uint32_t>(rung.rate, 1) == n) pacing_ = rung;
        ownTimeline_ = 1;
        presentMode_ = config_.ladder->presentMode;
        waitPeriodStart_ = config_.ladder->waitPeriodStart;
        noWait_ = 0;
    }
    restartTimelines();
    ladder_.reset();
    PacingEvent event;
    event.kind = n < oldRate             ? PacingEventKind::SteppedDown
                 : ladder_.onProbation() ? PacingEventKind::TryingUp
                                         : PacingEventKind::SteppedUp;
    event.a = oldPeriod;
    event.b = pacing_.period;
    queue(event);
}

std::int64_t SwapchainPresenter::pictureTime(const rhi::DisplayTiming& d) {
    presentTarget_ = 0;
    if (pacing_.kind == PacingKind::Unpaced) {
        // A hidden picture without pacing waits about a 60th of a second here, since nothing else
        // in this branch holds the loop back when minPeriod is 0.
        if (lastOccluded_) clock_.waitUntil(clock_.now() + 16'666'666);
        if (pacing_.minPeriod > 0) {
            std::int64_t now = clock_.now();
            if (havePrevious_) {
                const std::int64_t nominal = previousNominal_ + pacing_.minPeriod;
                // The nominal times advance by exactly minPeriod, so a late wake-up does not add
                // up. With nominal 100, a wake-up at 103, minPeriod 10 and minGap 8, the next wait
                // runs to 111 but the nominal time becomes 110. A picture already past its nominal
                // time starts from now.
                if (now < nominal) clock_.waitUntil(std::max(nominal, previousEnd_ + pacing_.minGap));
                now = std::max(now, nominal);
            }
            previousNominal_ = now;
            previousEnd_ = clock_.now();
            havePrevious_ = true;
        }
        return clock_.now();
    }
    if (ownTimeline_ == 0 && !lastOccluded_ && d.valid) {
        const std::int64_t now = clock_.now();
        const std::int64_t period = d.refreshPeriodNs;
        // The first blank strictly after now: with the last at 1000 and period 100, now = 1099
        // gives 1100 and now = 1100 gives 1200.
        const std::int64_t next =
            period > 0 ? d.lastVBlankNs + (floorDiv(now - d.lastVBlankNs, period) + 1) * period : now;
        const std::int64_t t =
            snapToDisplayGrid(next, period, now, lock_.valid, lock_.time, lock_.target, lock_.period);
        lock_ = PhaseLock{true, now, t, period};
        // The present aims one period past the chosen blank, while the picture's own time is set
        // by latencyPeriods. With t = 1200, period 100 and 2 latency periods, the target is 1300
        // and the time 1400.
        presentTarget_ = t + period;
        return t + static_cast<std::int64_t>(config_.latencyPeriods) * period;
    }
    // A picture timed on the own clock drops the lock, so the next display-timed one takes the
    // plain next blank.
    lock_ = PhaseLock{};
    const std::int64_t now = clock_.now();
    const std::int64_t period = pacing_.period;
    if (!ownStarted_) {
        // With waitPeriodStart_ the wait ends one period before the deadline, so a first deadline
        // of now lets the first picture start at once.
        deadline_ = waitPeriodStart_ != 0 ? now : now + period;
        ownStarted_ = true;
    } else {
        deadline_ += period;
    }
    // Here the times advance by exactly one period a picture, whatever the clock says, with no
    // wait and no catching up.
    if (noWait_ != 0) {
        presentTarget_ = deadline_;
        return deadline_;
    }
    // Missed periods are skipped in whole steps, which keeps the deadlines on their grid: deadline
    // 1000, now 1250 and period 100 give 1300.
    if (deadline_ < now) deadline_ += (now - deadline_ + period - 1) / period * period;
    clock_.waitUntil(waitPeriodStart_ != 0 ? deadline_ - period : deadline_);
    ++ownClockPictures_;
    presentTarget_ = deadline_;
    return deadline_;
}

PictureTiming SwapchainPresenter::pace() {
    // The latency wait comes before t0 is read, so it is not part of the CPU span that present()
    // measures; the clock wait inside pictureTime is.
    latencySignalled_ = swapchain_.waitFrameLatency(config_.latencyWaitMs);
    if (!latencySignalled_) ++latencyTimeouts_;
    const std::int64_t t0 = clock_.now();
    // The fallback goes before a pending rung and cancels it together with the ladder, so no later
    // step can replace the fallback's pacing.
    if (fallbackPending_ && config_.fallback) {
        const OwnClockFallback& f = *config_.fallback;
        pacing_ = useDisplayMode_ && f.displayMode ? f.displayMode->modePacing : f.catchUp60;
        ownTimeline_ = 1;
        presentMode_ = f.presentMode;
        waitPeriodStart_ = f.waitPeriodStart;
        noWait_ = 0;
        restartTimelines();
        fallbackPending_ = false;
        useDisplayMode_ = false;
        pendingRung_ = 0;
        ladder_ = LadderWatch{};
    } else if (pendingRung_ != 0 && history_.phase == 0) {
        applyLadderStep();
    }
    const rhi::DisplayTiming timing = ownTimeline_ == 0 ? swapchain_.displayTiming() : rhi::DisplayTiming{};
    paceTime_ = t0;
    reportedPeriod_ = timing.refreshPeriodNs;
    // The same three conditions guard the display-timed branch of pictureTime. Change them
    // together, or the monitor is told the wrong thing about how the picture was timed.
    displayTimed_ = ownTimeline_ == 0 && timing.valid && !lastOccluded_;
    const std::int64_t time = pictureTime(timing);
    // A picture drawn behind the loop whose drawing is done is shown at the
    // end of the wait for this one, its own display time; one still drawn
    // is shown at the next present.
    swapchain_.showFinished(false);
    const TimedPicture timed = timePicture(pacing_, history_, time);
    history_ = timed.next;
    lastNumber_ = timed.timing.number;
    PictureTiming result = timed.timing;
    if (eventCount_ > 0) {
        result.event = events_[eventHead_];
        eventHead_ = (eventHead_ + 1) % static_cast<std::uint32_t>(events_.size());
        --eventCount_;
    }
    return result;
}

void SwapchainPresenter::present() {
    const std::int64_t t = clock_.now();
    const std::int64_t cpuSpan = t - paceTime_;
    // The number and the target come from the last pace(), so each present needs its own pace()
    // before it.
    const bool occluded = swapchain_.present(static_cast<rhi::PresentMode>(presentMode_),
                                             rhi::PresentTiming{lastNumber_, presentTarget_});
    if (occluded) ++occludedPresents_;
    lastOccluded_ = occluded;
    // While a step is pending nothing more is observed, and a hidden picture resets the watch so
    // that its timing does not count.
    if (ladder_.topRate() >= 2 && pendingRung_ == 0) {
        if (occluded) {
            ladder_.reset();
        } else {
            const std::uint8_t step = ladder_.observe(paceTime_);
            if (step == 1 || step == 2) pendingRung_ = ladder_.rung();
        }
    }
    if (config_.fallback && ownTimeline_ == 0) {
        RefreshObservation o;
        o.paceTime = paceTime_;
        o.cpuSpan = cpuSpan;
        o.reportedPeriod = reportedPeriod_;
        o.latencySignalled = latencySignalled_ ? 1 : 0;
        o.notOccluded = occluded ? 0 : 1;
        o.displayTimed = displayTimed_ ? 1 : 0;
        const RefreshVerdict verdict = monitor_.observe(o);
        if (verdict.kind == 5) {
            const OwnClockFallback& f = *config_.fallback;
            fellBackPeriod_ = reportedPeriod_;
            fellBackMedian_ = verdict.median;
            fallbackPending_ = true;
            // The display mode's pacing is taken when the measured median is within 2 % of its
            // period: for 10,000,000 a median of 10,200,000 still passes and 10,200,001 does not.
            useDisplayMode_ =
                f.displayMode && f.displayMode->modePeriod > 0 &&
                presentAbsolute(verdict.median - f.displayMode->modePeriod) * 100 <= 2 * f.displayMode->modePeriod;
            PacingEvent event;
            event.kind = PacingEventKind::FellBack;
            event.a = reportedPeriod_;
            event.b = verdict.median;
            event.c = useDisplayMode_ ? f.displayMode->modePacing.period : f.catchUp60.period;
            event.flag = useDisplayMode_ ? 1 : 0;
            queue(event);
        } else if (verdict.kind == 4) {
            PacingEvent event;
            event.kind = PacingEventKind::RefreshMultiple;
            event.a = reportedPeriod_;
            event.b = verdict.median;
            queue(event);
        }
    }
}

} // namespace varnel::render
