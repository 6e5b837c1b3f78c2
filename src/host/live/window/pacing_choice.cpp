#include "host/live/window/pacing_choice.hpp"

#include "render/present/display_refresh.hpp"
#include "rhi/device.hpp"

#include <cstdio>
#include <stdexcept>

namespace varnel::host::live {

namespace {

using render::Pacing;
using render::PacingKind;
using Choice = core::Outcome<PacingChoice>;

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kSixtyPeriod = 16'666'666;

std::string ns(std::int64_t v) { return std::to_string(v); }
std::int64_t absolute(std::int64_t v) { return v < 0 ? -v : v; }

core::Outcome<Pacing> plainCheck(std::int64_t period) { return render::checkDisplayRefresh({period, 0, 0}); }
core::Outcome<Pacing> variableCheck(std::int64_t period) { return render::checkDisplayRefresh({0, 1, period}); }

PacingChoice ownClockCatchUp() {
    PacingChoice c;
    c.pacing = Pacing::ownClock(1);
    c.pacing.catchUp = 1;
    c.presentMode = 1;
    c.description = "60 a second on the program's own clock, the ticks of pictures the display cannot show caught up";
    return c;
}

Choice modeRefreshPacing(std::int64_t period) {
    auto checked = plainCheck(period);
    if (!checked.ok) return Choice::failure("pacing: " + checked.error);
    PacingChoice c;
    c.pacing = checked.value;
    c.pacing.catchUp = 1;
    c.presentMode = 1;
    c.description = "the display mode's refresh, a period of " + ns(period) + " ns, on the program's own clock";
    return c;
}

std::optional<PacingChoice> variableRefreshPacing(const DisplayTiming& timing) {
    if (!timing.compositorValid || !variableCheck(timing.compositorPeriod).ok) return std::nullopt;
    const std::int64_t panel = timing.compositorPeriod;
    const std::int64_t minPeriod = (panel * 100 + 96) / 97;
    if (minPeriod > kSixtyPeriod) return std::nullopt;
    PacingChoice c;
    c.pacing = Pacing::unpaced(minPeriod, panel);
    c.presentMode = 2;
    c.description = "variable refresh: pictures as fast as the machine draws them, no faster than " +
                    ns(kSecond / minPeriod) + " a second (97 % of the panel's " + ns((kSecond + panel / 2) / panel) +
                    ") so that the panel stays in its variable-refresh range, presented with tearing";
    return c;
}

Choice uncappedPacing(const PacingRequest& request, const DisplayTiming& timing) {
    if (request.tearingAvailable) {
        PacingChoice c;
        c.pacing = Pacing::unpaced(0, 0);
        c.presentMode = 2;
        c.description = "uncapped: pictures as fast as the machine draws them, presented with tearing";
        return c;
    }
    PacingRequest display = request;
    display.rate = RateMode::Display;
    display.ratePerSecond = 0;
    display.variableRefresh = false;
    auto chosen = choosePacing(display, timing);
    if (chosen.ok)
        chosen.value.description = "uncapped needs tearing presents, which this system does not allow, so the "
                                   "display's rate is used: " +
                                   chosen.value.description;
    return chosen;
}

} // namespace

Choice choosePacing(const PacingRequest& request, const DisplayTiming& timing) {
    if (request.fastForward) {
        if (request.rate != RateMode::Display || request.variableRefresh)
            return Choice::failure("pacing: --fast-forward paces nothing, so it takes neither --rate nor --vrr");
        PacingChoice c;
        c.pacing = Pacing::ownClock(1);
        c.presentMode = 2;
        c.unpaced = true;
        c.description = "fast-forward: a tick a picture as fast as the machine goes, no clock and no display wait";
        return c;
    }
    if (request.rate == RateMode::Uncapped) return uncappedPacing(request, timing);
    if (request.variableRefresh && request.rate == RateMode::Display)
        if (auto c = variableRefreshPacing(timing)) return *c;

    std::int64_t period = 0;
    bool own = false;
    std::string description;
    const bool asked = request.rate == RateMode::Fixed;
    if (asked) {
        const std::uint32_t n = std::max<std::uint32_t>(request.ratePerSecond, 1);
        period = kSecond / n;
        own = true;
        description = "the rate asked for, " + std::to_string(n) + " a second, on the program's own clock";
    } else if (!timing.compositorValid) {
        period = kSixtyPeriod;
        own = true;
        description = "no timing from the compositor: 60 a second on the program's own clock";
    } else {
        const std::int64_t mode = timing.modePeriod;
        if (!request.underWine && !request.variableRefresh && mode > 0 &&
            absolute(timing.compositorPeriod - mode) * 100 > 2 * mode) {
            auto byMode = modeRefreshPacing(mode);
            if (byMode.ok) {
                byMode.value.description += " (the compositor reports " + ns(timing.compositorPeriod) + " ns)";
                return byMode;
            }
        }
        period = timing.compositorPeriod;
        own = request.variableRefresh;
        description = "the display's refresh, a period of " + ns(period) + " ns";
    }

    std::uint8_t presentMode = 0;
    core::Outcome<Pacing> checked = Pacing{};
    if (request.variableRefresh) {
        presentMode = 2;
        description = "variable refresh with " + description;
        checked = variableCheck(period);
    } else {
        presentMode = own ? 1 : 0;
        checked = plainCheck(period);
    }
    const bool followsCompositor = !asked && !request.variableRefresh && timing.compositorValid;
    if (!checked.ok) {
        if (followsCompositor && period > kSixtyPeriod) {
            PacingChoice c = ownClockCatchUp();
            c.description = "the display refreshes below 60 Hz (a period of " + ns(period) + " ns): " + c.description;
            return c;
        }
        return Choice::failure("pacing: " + checked.error);
    }
    PacingChoice c;
    c.pacing = checked.value;
    const bool free = c.pacing.kind == PacingKind::DisplayTimed;
    if (request.underWine && followsCompositor && free) {
        presentMode = 1;
        description += ", paced on the program's own clock: under Wine or Proton the compositor's refresh grid is "
                       "not the display's and the display-timed path misses flips at this rate";
    }
    const bool catchUp = asked ? (request.ratePerSecond == 60 || free) : (presentMode == 1 && free);
    c.pacing.catchUp = catchUp ? 1 : 0;
    c.presentMode = presentMode;
    c.description = std::move(description);
    return c;
}

std::string describeTicks(const Pacing& pacing) {
    switch (pacing.kind) {
        case PacingKind::OwnClock:
            return std::to_string(std::max<std::uint32_t>(pacing.rate, 1)) + " pictures to a tick";
        case PacingKind::DisplayTimed:
            return "60 ticks a second (0 or 1 before a picture), each picture interpolated to its own time";
        default:
            return "a picture as soon as the last is done, 60 ticks a second, each picture interpolated to its own "
                   "time";
    }
}

core::Outcome<PresenterPacing> presenterPacing(const PacingRequest& request, const DisplayTiming& timing,
                                               std::uint32_t latency) {
    auto chosen = choosePacing(request, timing);
    if (!chosen.ok) return core::Outcome<PresenterPacing>::failure(std::move(chosen.error));
    PresenterPacing s;
    s.choice = std::move(chosen.value);
    const std::uint8_t mode = s.choice.presentMode;
    s.notDisplayTimed = mode != 0;
    s.swapchainPresentMode = mode;
    s.latencyPeriods = mode == 0 ? latency : 0;
    s.ownClock = mode == 1;
    s.unpaced = s.choice.unpaced;
    if (mode != 0) return s;
    s.sixtyFallback = FallbackPacing{ownClockCatchUp().pacing, 1, true};
    if (!request.underWine && timing.modePeriod > 0) {
        const auto byMode = modeRefreshPacing(timing.modePeriod);
        if (byMode.ok && !(byMode.value.pacing.kind == PacingKind::OwnClock && byMode.value.pacing.rate == 1))
            s.modeFallback = ModeFallback{timing.modePeriod, byMode.value.pacing};
    }
    const Pacing& p = s.choice.pacing;
    if (!request.underWine && p.kind == PacingKind::OwnClock && p.rate >= 2 && p.period > 0) {
        std::vector<Pacing> steps;
        for (std::uint32_t n = p.rate - 1; n >= 1; --n) {
            if (p.rate % n != 0) continue;
            Pacing step = Pacing::ownClock(n);
            step.period = static_cast<std::int64_t>(p.rate / n) * p.period;
            step.catchUp = 1;
            steps.push_back(step);
        }
        if (!steps.empty()) s.ladder = std::move(steps);
    }
    return s;
}

bool needsTearing(const PacingRequest& request) {
    return request.variableRefresh || request.fastForward || request.rate == RateMode::Uncapped;
}

std::string tearingRefusal(const PacingRequest& request) {
    if (request.tearingAvailable || request.rate == RateMode::Uncapped) return {};
    if (request.variableRefresh)
        return "--vrr: the system does not allow tearing presents (variable refresh needs a display and a driver "
               "that offer it)";
    if (request.fastForward)
        return "--fast-forward: the system does not allow tearing presents (the pictures would wait for the display)";
    return {};
}

render::SwapchainPacing swapchainPacing(const PresenterPacing& s) {
    render::SwapchainPacing out;
    out.pacing = s.choice.pacing;
    out.ownTimeline = s.notDisplayTimed ? 1 : 0;
    out.presentMode = s.swapchainPresentMode;
    out.latencyWaitMs = s.latencyWaitMs;
    out.latencyPeriods = s.latencyPeriods;
    out.waitPeriodStart = s.ownClock ? 1 : 0;
    out.noWait = s.unpaced ? 1 : 0;
    if (s.sixtyFallback) {
        render::OwnClockFallback f;
        f.catchUp60 = s.sixtyFallback->pacing;
        f.presentMode = s.sixtyFallback->presentMode;
        f.waitPeriodStart = s.sixtyFallback->ownClock ? 1 : 0;
        if (s.modeFallback)
            f.displayMode = render::DisplayModePacing{s.modeFallback->modePeriod, s.modeFallback->pacing};
        out.fallback = f;
    }
    if (s.ladder) {
        render::RateLadder ladder;
        ladder.rungs = *s.ladder;
        out.ladder = std::move(ladder);
    }
    return out;
}

PacingRequest pacingRequest(const RaceOptions& options, bool tearingAvailable, bool underWine) {
    PacingRequest r;
    r.rate = options.rateMode;
    r.ratePerSecond = options.rate;
    r.variableRefresh = options.vrr;
    r.fastForward = options.fastForward;
    r.tearingAvailable = tearingAvailable;
    r.underWine = underWine;
    return r;
}

void noteChange(DisplayChangeWatch& watch, std::uint8_t kind, std::uint64_t picture) {
    watch.pending = true;
    if (kind < 32) watch.reasons |= 1u << kind;
    watch.lastChangePicture = picture;
}

std::string changeReasons(std::uint32_t reasons) {
    static const char* const kTexts[] = {"moved to another display", "mode or refresh changed", "scale changed",
                                         "rate or variable refresh changed"};
    std::string out;
    for (std::uint32_t bit = 0; bit < 4; ++bit) {
        if ((reasons & (1u << bit)) == 0) continue;
        if (!out.empty()) out += ", ";
        out += kTexts[bit];
    }
    return out;
}

DisplayPacingChange checkDisplayChange(DisplayChangeWatch& watch, std::uint64_t picture, const PacingRequest& request,
                                       const DisplayTiming& timing, std::uint32_t latency) {
    DisplayPacingChange change;
    if (!watch.pending || picture < watch.lastChangePicture + 3) return change;
    const std::uint32_t reasons = watch.reasons;
    watch.pending = false;
    watch.reasons = 0;
    if (reasons == 0) return change;
    const std::string prefix = "display: " + changeReasons(reasons) + " (picture " + std::to_string(picture) + "): ";
    auto setUp = presenterPacing(request, timing, latency);
    if (!setUp.ok) {
        change.outcome = 1;
        change.message = prefix + setUp.error + "; the pacing in force is kept";
        return change;
    }
    change.outcome = 2;
    const Pacing& p = setUp.value.choice.pacing;
    change.message = prefix + "pacing: " + setUp.value.choice.description + ", " + describeTicks(p) + ", a period of " +
                     std::to_string(p.period) + " ns; the refresh check starts afresh";
    change.setUp = std::move(setUp.value);
    return change;
}

// ---- LivePacing -------------------------------------------------------------

DisplayTiming LivePacing::timing() const {
    const rhi::DisplayTiming d = swapchain_.displayTiming();
    return DisplayTiming{d.valid, d.refreshPeriodNs, modePeriod_ ? modePeriod_() : 0};
}

core::Outcome<core::Done> LivePacing::check(std::uint64_t lastPicture) {
    if (!watch_.pending) return core::Done{};
    request_.tearingAvailable = swapchain_.tearingAvailable();
    const DisplayPacingChange change = checkDisplayChange(watch_, lastPicture, request_, timing(), latency_);
    if (change.outcome != 0) {
        std::printf("%s\n", change.message.c_str());
        std::fflush(stdout);
    }
    if (change.outcome == 2) {
        try {
            presenter_.changePacing(swapchainPacing(change.setUp));
        } catch (const std::invalid_argument& refused) {
            return core::Outcome<core::Done>::failure(std::string("the presenter refused the new display's pacing: ") +
                                                      refused.what());
        }
    }
    return core::Done{};
}

core::Outcome<core::Done> LivePacing::apply(RateMode rate, std::uint32_t perSecond, bool variableRefresh,
                                            std::uint64_t lastPicture) {
    PacingRequest asked = request_;
    asked.rate = rate;
    asked.ratePerSecond = perSecond;
    asked.variableRefresh = variableRefresh;
    asked.tearingAvailable = swapchain_.tearingAvailable();
    if (needsTearing(asked) && !asked.tearingAvailable)
        return core::Outcome<core::Done>::failure("this pacing needs tearing presents, and the swap chain was made "
                                                  "without them (they are asked for when it is made): it takes a "
                                                  "restart");
    const auto setUp = presenterPacing(asked, timing(), latency_);
    if (!setUp.ok) return core::Outcome<core::Done>::failure(std::string(setUp.error));
    request_ = asked;
    noteChange(watch_, 3, lastPicture);
    return core::Done{};
}

} // namespace varnel::host::live
