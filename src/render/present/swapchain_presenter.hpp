#pragma once
// The windowed run's presenter: waits on the swap chain and the clock as the
// pacing asks, aims each picture at a display refresh (or times it on the
// program's own clock), falls back to the own clock when the display's
// reported refresh proves wrong, steps down and back up a ladder of lower
// picture rates when the GPU cannot keep up, and presents through the swap
// chain. Loop thread only.

#include "core/clock.hpp"
#include "render/present/display_refresh.hpp"
#include "render/present/presenter.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace varnel::render {

struct DisplayModePacing {
    std::int64_t modePeriod = 0;
    Pacing modePacing;
};

struct OwnClockFallback {
    Pacing catchUp60;
    std::uint8_t presentMode = 1;
    std::uint8_t waitPeriodStart = 1;
    std::optional<DisplayModePacing> displayMode;
};

struct RateLadder {
    std::vector<Pacing> rungs;
    std::uint8_t presentMode = 1;
    std::uint8_t waitPeriodStart = 1;
    LadderParameters parameters;
};

struct SwapchainPacing {
    Pacing pacing;
    std::uint8_t ownTimeline = 1;
    std::uint8_t presentMode = 1; // 0 with vertical sync, 1 without, 2 tearing
    std::uint32_t latencyWaitMs = 1000;
    std::uint32_t latencyPeriods = 0;
    std::uint8_t waitPeriodStart = 0;
    std::uint8_t noWait = 0;
    std::optional<OwnClockFallback> fallback;
    std::optional<RateLadder> ladder;
};

class SwapchainPresenter final : public Presenter {
public:
    // Throws std::invalid_argument when the pacing is refused (setPacing).
    SwapchainPresenter(rhi::Swapchain& swapchain, core::WaitingClock& clock, const SwapchainPacing& pacing);

    PictureTiming pace() override;
    void present() override;
    void restart() override;
    void showFinished() override;
    rhi::Texture& target() override;

    void setPacing(const SwapchainPacing& pacing);
    // A new display's pacing; the refresh history starts afresh.
    void changePacing(const SwapchainPacing& pacing);
    // A picture's measured GPU time (from the frame log).
    void noteGpuTime(std::int64_t ns);

    std::uint64_t latencyTimeouts() const { return latencyTimeouts_; }
    std::uint64_t occludedPresents() const { return occludedPresents_; }
    std::uint64_t ownClockPictures() const { return ownClockPictures_; }
    // The compositor's period that was not believed and the interval the
    // pictures were shown at; 0 while the presenter has not fallen back.
    std::int64_t disbelievedPeriod() const { return fellBackPeriod_; }
    std::int64_t shownPeriod() const { return fellBackMedian_; }
    const Pacing& pacingInForce() const { return pacing_; }

private:
    struct PhaseLock {
        bool valid = false;
        std::int64_t time = 0;
        std::int64_t target = 0;
        std::int64_t period = 0;
    };

    std::int64_t pictureTime(const rhi::DisplayTiming& d);
    void applyLadderStep();
    void restartTimelines();
    void queue(const PacingEvent& event);

    rhi::Swapchain& swapchain_;
    core::WaitingClock& clock_;
    SwapchainPacing config_;
    Pacing pacing_;
    std::uint8_t ownTimeline_ = 1;
    std::uint8_t presentMode_ = 1;
    std::uint8_t waitPeriodStart_ = 0;
    std::uint8_t noWait_ = 0;
    PacingHistory history_;
    std::int64_t presentTarget_ = 0;
    std::uint64_t lastNumber_ = 0;
    std::int64_t deadline_ = 0;
    bool ownStarted_ = false;
    PhaseLock lock_;
    std::int64_t paceTime_ = 0;
    std::int64_t reportedPeriod_ = 0;
    bool latencySignalled_ = false;
    bool displayTimed_ = false;
    bool lastOccluded_ = false;
    RefreshMonitor monitor_;
    LadderWatch ladder_;
    std::array<PacingEvent, 8> events_{};
    std::uint32_t eventHead_ = 0;
    std::uint32_t eventCount_ = 0;
    bool fallbackPending_ = false;
    bool useDisplayMode_ = false;
    std::int64_t fellBackPeriod_ = 0;
    std::int64_t fellBackMedian_ = 0;
    std::uint32_t pendingRung_ = 0;
    std::int64_t previousNominal_ = 0;
    bool havePrevious_ = false;
    std::int64_t previousEnd_ = 0;
    std::uint64_t latencyTimeouts_ = 0;
    std::uint64_t occludedPresents_ = 0;
    std::uint64_t ownClockPictures_ = 0;
};

// The display-timed time of a picture near a vertical blank, kept on the
// side of the blank the last picture was locked to.
std::int64_t snapToDisplayGrid(std::int64_t next, std::int64_t period, std::int64_t now, bool lockValid,
                               std::int64_t lockTime, std::int64_t lockTarget, std::int64_t lockPeriod);

} // namespace varnel::render
