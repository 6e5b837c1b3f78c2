// The display refresh check, the refresh watch, the rate ladder's watch and
// the swap chain presenter over a scripted swap chain and clock.
#include "render/present/display_refresh.hpp"
#include "render/present/swapchain_presenter.hpp"

#include "rhi/device.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace varnel::render {
namespace {

TEST(DisplayRefresh, PeriodsGivePacingsOrReasons) {
    struct Row {
        std::int64_t period;
        std::uint8_t vrr;
        bool ok;
        PacingKind kind;
        std::uint32_t rate;
    };
    const Row rows[] = {
        {6'944'444, 0, true, PacingKind::DisplayTimed, 1}, // 144 Hz: two pictures a tick would be far off
        {8'333'333, 0, true, PacingKind::OwnClock, 2},     // 120 Hz
        {16'722'408, 0, true, PacingKind::OwnClock, 1},    // 59.8 Hz passes
        {16'778'523, 0, false, PacingKind::OwnClock, 0},   // 59.6 Hz is refused
        {6'944'444, 1, true, PacingKind::OwnClock, 2},     // a variable-refresh panel of 144 Hz
        {0, 0, false, PacingKind::OwnClock, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.period);
        const auto p = checkDisplayRefresh({r.vrr ? 0 : r.period, r.vrr, r.vrr ? r.period : 0});
        ASSERT_EQ(p.ok, r.ok) << p.error;
        if (!r.ok) continue;
        EXPECT_EQ(p.value.kind, r.kind);
        EXPECT_EQ(p.value.rate, r.rate);
    }
    EXPECT_EQ(checkDisplayRefresh({16'778'523, 0, 0}).error,
              "the display refreshes below 60 Hz (a period of 16778523 ns): the simulation would run slow");
    EXPECT_EQ(checkDisplayRefresh({0, 0, 0}).error, "the display has no usable refresh period (0 ns)");
}

// A window of 60 display-timed intervals at `interval` after one first picture.
std::vector<std::uint8_t> windows(RefreshMonitor& m, std::int64_t period, std::int64_t interval, int count,
                                  std::int64_t& t) {
    std::vector<std::uint8_t> kinds;
    for (int w = 0; w < count; ++w)
        for (int i = 0; i < 60; ++i) {
            t += interval;
            const RefreshVerdict v = m.observe({t, 1'000'000, period, 1, 1, 1});
            if (i == 59 || v.kind != 0) kinds.push_back(v.kind);
        }
    return kinds;
}

TEST(DisplayRefresh, RefreshMonitorVerdicts) {
    RefreshMonitor m;
    std::int64_t t = 0;
    m.observe({t, 1'000'000, 16'666'667, 1, 1, 1}); // the first picture has no interval
    EXPECT_EQ(windows(m, 16'666'667, 33'333'334, 6, t), (std::vector<std::uint8_t>{3, 3, 3, 3, 4, 3}));

    RefreshMonitor off;
    t = 0;
    off.observe({t, 1'000'000, 16'666'667, 1, 1, 1});
    EXPECT_EQ(windows(off, 16'666'667, 21'666'667, 2, t), (std::vector<std::uint8_t>{0, 5}))
        << "30 % off with an idle GPU: believed once, then not";

    RefreshMonitor held;
    t = 0;
    held.observe({t, 1'000'000, 16'666'667, 1, 1, 1});
    EXPECT_EQ(windows(held, 16'666'667, 16'666'667, 1, t), (std::vector<std::uint8_t>{1}));
}

TEST(DisplayRefresh, LadderWatchStepsDownAndClearsOnAStall) {
    const std::int64_t period = 4'166'666; // 240 Hz, 4 pictures a tick
    LadderWatch slow(4, period, LadderParameters{});
    std::int64_t t = 0;
    std::uint8_t step = 0;
    // Pictures at half the rate with the GPU busy for a whole display period each.
    for (int i = 0; i < 1000 && step == 0; ++i) {
        t += 2 * period;
        slow.addGpuTime(period);
        step = slow.observe(t);
    }
    EXPECT_EQ(step, 1);
    EXPECT_EQ(slow.rung(), 2u);
    EXPECT_GT(t, 2'000'000'000) << "one bad window does not step down";
    EXPECT_LT(t, 2'100'000'000) << "two bad windows in a row do";

    LadderWatch stalled(4, period, LadderParameters{});
    EXPECT_EQ(stalled.observe(0), 0);
    EXPECT_EQ(stalled.observe(1'100'000'000), 0) << "a second with one picture is a stall, not a step";
    EXPECT_EQ(stalled.rung(), 4u);
}

class ScriptedSwapchain final : public rhi::Swapchain {
public:
    std::uint32_t width() const override { return 64; }
    std::uint32_t height() const override { return 48; }
    bool tearingAvailable() const override { return true; }
    bool waitFrameLatency(std::uint32_t) override { return true; }
    rhi::Texture* backBuffer() override { return nullptr; }
    bool present(rhi::PresentMode mode, rhi::PresentTiming timing) override {
        presents.push_back({mode, timing});
        return false;
    }
    rhi::PictureShown frameStats(std::uint64_t) override { return {}; }
    void resize(std::uint32_t, std::uint32_t) override {}
    rhi::DisplayTiming displayTiming() override { return timing; }
    void showFinished(bool wait) override { shows.push_back({wait, clock != nullptr ? clock->now() : 0}); }
    rhi::DisplayTiming timing;
    const core::Clock* clock = nullptr;
    std::vector<std::pair<bool, std::int64_t>> shows; // waited, at
    std::vector<std::pair<rhi::PresentMode, rhi::PresentTiming>> presents;
};

class StepClock final : public core::WaitingClock {
public:
    std::int64_t now() const override { return t; }
    bool isRealTime() const override { return true; }
    void waitUntil(std::int64_t deadline) override {
        waits.push_back(deadline);
        if (deadline > t) t = deadline;
    }
    std::int64_t t = 1'000'000;
    std::vector<std::int64_t> waits;
};

SwapchainPacing ownClock(std::uint32_t rate) {
    SwapchainPacing s;
    s.pacing = Pacing::ownClock(rate);
    s.ownTimeline = 1;
    s.presentMode = 1;
    s.waitPeriodStart = 1;
    return s;
}

TEST(SwapchainPresenter, OwnClockWaitsForEachPeriodAndPresents) {
    ScriptedSwapchain chain;
    StepClock clock;
    chain.clock = &clock;
    SwapchainPresenter presenter(chain, clock, ownClock(1));
    for (int i = 0; i < 3; ++i) {
        const PictureTiming t = presenter.pace();
        EXPECT_EQ(t.ticks, 1u);
        EXPECT_EQ(t.number, static_cast<std::uint64_t>(i));
        presenter.present();
    }
    // The first picture starts at once; each later one at the start of its period.
    EXPECT_EQ(clock.t, 1'000'000 + 16'666'667);
    ASSERT_EQ(chain.presents.size(), 3u);
    EXPECT_EQ(chain.presents[2].first, rhi::PresentMode::Immediate);
    EXPECT_EQ(chain.presents[2].second.picture, 2u);
    EXPECT_EQ(chain.presents[2].second.displayNs, 1'000'000 + 2 * 16'666'667);
    EXPECT_EQ(presenter.ownClockPictures(), 3u);
    // A picture drawn behind the program whose drawing is done is shown at
    // the end of each wait, without waiting for one that is not; the
    // presenter's show at the end waits.
    using Shows = std::vector<std::pair<bool, std::int64_t>>;
    EXPECT_EQ(chain.shows, (Shows{{false, 1'000'000}, {false, 1'000'000}, {false, 1'000'000 + 16'666'667}}));
    presenter.showFinished();
    EXPECT_EQ(chain.shows.back(), (std::pair<bool, std::int64_t>{true, 1'000'000 + 16'666'667}));
    EXPECT_THROW(presenter.target(), std::exception) << "no back buffer";
}

// Each picture is shown at the end of its period on a grid from the first;
// a picture whose work runs past the end of its period makes the next one
// start late, and that lateness is carried: only a start past the end of
// the next picture's own period skips periods, each counted as dropped, and
// the grid stays where it was.
TEST(SwapchainPresenter, OwnClockCarriesALateStartAndDropsOnlyWholePeriods) {
    constexpr std::int64_t period = 16'666'667;
    struct Row {
        std::int64_t shownAt; // periods after the first picture
        std::uint32_t dropped;
        bool waited;              // the clock waited for the period's start
        std::int64_t tenthsAfter; // the picture's work, in tenths of a period
    };
    const Row rows[] = {
        {0, 0, false, 5},  // the first starts at once
        {1, 0, false, 12}, // past its own period's end by 0.7 of a period
        {2, 0, false, 2},  // starts late, not dropped, and catches up
        {3, 0, true, 19},  // on time again: waits for its period's start
        {4, 0, false, 15}, // starts 0.9 late and ends past the next period's end
        {6, 1, false, 1},  // a whole period lost, on the same grid
        {7, 0, true, 32},  // a stall of over three periods
        {10, 2, false, 0}, // two periods lost
        {11, 0, true, 0},
    };
    ScriptedSwapchain chain;
    StepClock clock;
    const std::int64_t first = clock.t;
    SwapchainPresenter presenter(chain, clock, ownClock(1));
    std::uint64_t number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shownAt);
        const std::int64_t before = clock.t;
        const PictureTiming t = presenter.pace();
        EXPECT_EQ(t.time, first + row.shownAt * period);
        EXPECT_EQ(t.dropped, row.dropped);
        EXPECT_EQ(t.ticks, 1u);
        EXPECT_EQ(t.number, number++);
        EXPECT_EQ(clock.t != before, row.waited);
        if (row.waited) {
            EXPECT_EQ(clock.t, first + (row.shownAt - 1) * period);
        }
        presenter.present();
        EXPECT_EQ(chain.presents.back().second.displayNs, t.time);
        clock.t += row.tenthsAfter * period / 10;
    }
}

TEST(SwapchainPresenter, RefusesPacingsItCannotKeep) {
    ScriptedSwapchain chain;
    StepClock clock;
    SwapchainPacing noPeriod = ownClock(1);
    noPeriod.pacing.period = 0;
    try {
        SwapchainPresenter p(chain, clock, noPeriod);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "the swap chain presenter needs a pacing with a frame period");
    }
    SwapchainPacing noWait = ownClock(1);
    noWait.ownTimeline = 0;
    noWait.noWait = 1;
    EXPECT_THROW(SwapchainPresenter(chain, clock, noWait), std::invalid_argument);

    SwapchainPacing display;
    display.pacing = Pacing::ownClock(4);
    display.pacing.period = 4'166'666;
    display.ownTimeline = 0;
    display.presentMode = 0;
    RateLadder ladder;
    Pacing two = Pacing::ownClock(2);
    two.period = 8'333'332;
    Pacing one = Pacing::ownClock(1);
    one.period = 16'666'664;
    ladder.rungs = {two, one};
    display.ladder = ladder;
    EXPECT_NO_THROW(SwapchainPresenter(chain, clock, display));
    display.ladder->rungs = {one};
    EXPECT_THROW(SwapchainPresenter(chain, clock, display), std::invalid_argument) << "a divisor is missing";
}

TEST(SwapchainPresenter, DisplayTimedPicturesAimAtTheNextBlankPlusTheLatency) {
    ScriptedSwapchain chain;
    chain.timing = {true, 0, 16'666'667};
    StepClock clock;
    clock.t = 20'000'000;
    SwapchainPacing s;
    s.pacing = Pacing::ownClock(1);
    s.ownTimeline = 0;
    s.presentMode = 0;
    s.latencyPeriods = 2;
    SwapchainPresenter presenter(chain, clock, s);
    const PictureTiming t = presenter.pace();
    EXPECT_EQ(t.time, 33'333'334 + 2 * 16'666'667);
    presenter.present();
    EXPECT_EQ(chain.presents.back().first, rhi::PresentMode::VSync);
    EXPECT_EQ(chain.presents.back().second.displayNs, 33'333'334 + 16'666'667);
    EXPECT_TRUE(clock.waits.empty()) << "the display paces, not the clock";
}

} // namespace
} // namespace varnel::render
