#pragma once
// How the windowed run paces its pictures: the choice from what the run asks
// for and what the display says, the sentences that describe it, the swap
// chain presenter's set-up with its fallbacks and rate ladder, the tearing
// refusals, and the watch that chooses again a few pictures after the
// display changed. Loop thread only.

#include "config/race_options.hpp"
#include "core/outcome.hpp"
#include "render/present/pacing.hpp"
#include "render/present/swapchain_presenter.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnel::rhi {
class Swapchain;
}

namespace varnel::host::live {

struct PacingRequest {
    RateMode rate = RateMode::Display;
    std::uint32_t ratePerSecond = 0; // with RateMode::Fixed
    bool variableRefresh = false;
    bool fastForward = false;
    bool tearingAvailable = false;
    bool underWine = false;
};

struct DisplayTiming {
    bool compositorValid = false;
    std::int64_t compositorPeriod = 0;
    std::int64_t modePeriod = 0; // 0 when the display mode gives no rate
};

struct PacingChoice {
    render::Pacing pacing;
    std::uint8_t presentMode = 0; // 0 display-timed with vertical sync, 1 own clock, 2 tearing
    std::string description;
    bool unpaced = false; // no clock and no display wait at all
};

struct FallbackPacing {
    render::Pacing pacing;
    std::uint8_t presentMode = 1;
    bool ownClock = true;
};

struct ModeFallback {
    std::int64_t modePeriod = 0;
    render::Pacing pacing;
};

struct PresenterPacing {
    PacingChoice choice;
    bool notDisplayTimed = false;
    std::uint8_t swapchainPresentMode = 0;
    std::uint32_t latencyWaitMs = 1000;
    std::uint32_t latencyPeriods = 0;
    bool ownClock = false;
    bool unpaced = false;
    std::optional<FallbackPacing> sixtyFallback;
    std::optional<ModeFallback> modeFallback;
    std::optional<std::vector<render::Pacing>> ladder; // with the presenter's default ladder settings
};

core::Outcome<PacingChoice> choosePacing(const PacingRequest& request, const DisplayTiming& timing);
std::string describeTicks(const render::Pacing& pacing);
core::Outcome<PresenterPacing> presenterPacing(const PacingRequest& request, const DisplayTiming& timing,
                                               std::uint32_t latency);
bool needsTearing(const PacingRequest& request);
std::string tearingRefusal(const PacingRequest& request);
// The swap chain presenter's record of a set-up.
render::SwapchainPacing swapchainPacing(const PresenterPacing& setUp);

// The request of the run options; tearing and Wine as given.
PacingRequest pacingRequest(const RaceOptions& options, bool tearingAvailable, bool underWine);

struct DisplayChangeWatch {
    bool pending = false;
    std::uint32_t reasons = 0; // bit k for DisplayChangeKind k
    std::uint64_t lastChangePicture = 0;
};

struct DisplayPacingChange {
    std::uint8_t outcome = 0; // 0 nothing, 1 the choice failed (the pacing in force stays), 2 a new pacing
    PresenterPacing setUp;
    std::string message;
};

void noteChange(DisplayChangeWatch& watch, std::uint8_t kind, std::uint64_t picture);
DisplayPacingChange checkDisplayChange(DisplayChangeWatch& watch, std::uint64_t picture, const PacingRequest& request,
                                       const DisplayTiming& timing, std::uint32_t latency);
std::string changeReasons(std::uint32_t reasons);

// The pacing of a running window: the request in force, the watch, and the
// presenter that takes a new set-up.
class LivePacing {
public:
    // `modePeriod` reads the display mode's refresh period (0 when none).
    LivePacing(rhi::Swapchain& swapchain, render::SwapchainPresenter& presenter,
               std::function<std::int64_t()> modePeriod, PacingRequest request, std::uint32_t latency)
        : swapchain_(swapchain), presenter_(presenter), modePeriod_(std::move(modePeriod)), request_(request),
          latency_(latency) {}

    DisplayTiming timing() const;
    void note(std::uint8_t kind, std::uint64_t picture) { noteChange(watch_, kind, picture); }
    // The display-change pass's check; prints the message of a new choice or
    // of a failed one; fails when the presenter refuses the new pacing.
    core::Outcome<core::Done> check(std::uint64_t lastPicture);
    // A rate asked for while the run goes on; takes effect from the third
    // picture after `lastPicture`.
    core::Outcome<core::Done> apply(RateMode rate, std::uint32_t perSecond, bool variableRefresh,
                                    std::uint64_t lastPicture);
    const PacingRequest& request() const { return request_; }
    const DisplayChangeWatch& watch() const { return watch_; }

private:
    rhi::Swapchain& swapchain_;
    render::SwapchainPresenter& presenter_;
    std::function<std::int64_t()> modePeriod_;
    PacingRequest request_;
    std::uint32_t latency_;
    DisplayChangeWatch watch_;
};

} // namespace varnel::host::live
