// The pacing choice: what the run asks for and what the display says give
// the presenter's set-up (pacing, present mode, fallbacks, ladder), the
// refusals, and one new choice a few pictures after a burst of display
// changes.
#include "host/live/window/pacing_choice.hpp"

#include "rhi/device.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace varnel::host::live {
namespace {

using render::PacingKind;

struct Case {
    const char* name;
    PacingRequest request;
    DisplayTiming timing;
    // The expected set-up.
    PacingKind kind;
    std::uint32_t perTick;
    std::int64_t period;
    std::uint8_t catchUp;
    std::uint8_t presentMode;
    bool sixtyFallback;
    bool modeFallback;
    std::vector<std::pair<std::uint32_t, std::int64_t>> ladder; // rate, period of each step
    std::vector<std::string> says;                              // parts of the description
};

PacingRequest rate(std::uint32_t n) {
    PacingRequest r;
    r.rate = RateMode::Fixed;
    r.ratePerSecond = n;
    return r;
}

PacingRequest display(bool vrr = false) {
    PacingRequest r;
    r.variableRefresh = vrr;
    r.tearingAvailable = true;
    return r;
}

DisplayTiming compositor(std::int64_t period, std::int64_t mode = 0) { return {true, period, mode}; }

TEST(PacingChoice, ExamplesAsOneTable) {
    const std::vector<Case> cases = {
        {"--rate 120",
         rate(120),
         compositor(16'666'667),
         PacingKind::OwnClock,
         2,
         8'333'333,
         0,
         1,
         false,
         false,
         {},
         {"the rate asked for, 120 a second, on the program's own clock"}},
        {"--rate 144",
         rate(144),
         compositor(16'666'667),
         PacingKind::DisplayTimed,
         1,
         6'944'444,
         1,
         1,
         false,
         false,
         {},
         {"144 a second"}},
        {"--rate 60",
         rate(60),
         compositor(16'666'667),
         PacingKind::OwnClock,
         1,
         16'666'666,
         1,
         1,
         false,
         false,
         {},
         {"60 a second"}},
        {"60 Hz display",
         display(),
         compositor(16'666'667, 16'666'667),
         PacingKind::OwnClock,
         1,
         16'666'667,
         0,
         0,
         true,
         false,
         {},
         {"the display's refresh, a period of 16666667 ns"}},
        {"144 Hz display",
         display(),
         compositor(6'944'444),
         PacingKind::DisplayTimed,
         1,
         6'944'444,
         0,
         0,
         true,
         false,
         {},
         {"a period of 6944444 ns"}},
        {"240 Hz display",
         display(),
         compositor(4'166'666),
         PacingKind::OwnClock,
         4,
         4'166'666,
         0,
         0,
         true,
         false,
         {{2, 8'333'332}, {1, 16'666'664}},
         {"a period of 4166666 ns"}},
        {"50 Hz display",
         display(),
         compositor(20'000'000),
         PacingKind::OwnClock,
         1,
         16'666'667,
         1,
         1,
         false,
         false,
         {},
         {"the display refreshes below 60 Hz (a period of 20000000 ns): 60 a second on the program's own clock, the "
          "ticks of pictures the display cannot show caught up"}},
        {"compositor against the mode",
         display(),
         compositor(16'666'667, 8'333'333),
         PacingKind::OwnClock,
         2,
         8'333'333,
         1,
         1,
         false,
         false,
         {},
         {"the display mode's refresh, a period of 8333333 ns, on the program's own clock (the compositor reports "
          "16666667 ns)"}},
        {"no compositor timing",
         display(),
         DisplayTiming{},
         PacingKind::OwnClock,
         1,
         16'666'666,
         0,
         1,
         false,
         false,
         {},
         {"no timing from the compositor: 60 a second on the program's own clock"}},
        {"variable refresh at 144",
         display(true),
         compositor(6'944'444),
         PacingKind::Unpaced,
         1,
         16'666'667,
         0,
         2,
         false,
         false,
         {},
         {"no faster than 139 a second (97 % of the panel's 144)", "presented with tearing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = presenterPacing(c.request, c.timing, 2);
        ASSERT_TRUE(s.ok) << s.error;
        const render::Pacing& p = s.value.choice.pacing;
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.rate, c.perTick);
        EXPECT_EQ(p.period, c.period);
        EXPECT_EQ(p.catchUp, c.catchUp);
        EXPECT_EQ(s.value.choice.presentMode, c.presentMode);
        EXPECT_EQ(s.value.swapchainPresentMode, c.presentMode);
        EXPECT_EQ(s.value.latencyPeriods, c.presentMode == 0 ? 2u : 0u);
        EXPECT_EQ(s.value.sixtyFallback.has_value(), c.sixtyFallback);
        EXPECT_EQ(s.value.modeFallback.has_value(), c.modeFallback);
        std::vector<std::pair<std::uint32_t, std::int64_t>> ladder;
        if (s.value.ladder)
            for (const render::Pacing& step : *s.value.ladder) {
                EXPECT_EQ(step.catchUp, 1);
                ladder.emplace_back(step.rate, step.period);
            }
        EXPECT_EQ(ladder, c.ladder);
        for (const std::string& part : c.says)
            EXPECT_NE(s.value.choice.description.find(part), std::string::npos) << s.value.choice.description;
        // The presenter takes every set-up the choice makes.
        EXPECT_NO_THROW({
            const render::SwapchainPacing sp = swapchainPacing(s.value);
            EXPECT_EQ(sp.ownTimeline, c.presentMode != 0 ? 1 : 0);
        });
    }
    const auto vrr = presenterPacing(display(true), compositor(6'944'444), 2);
    EXPECT_EQ(vrr.value.choice.pacing.minPeriod, 7'159'221);
}

TEST(PacingChoice, FastForwardAndTearing) {
    PacingRequest ff = rate(120);
    ff.fastForward = true;
    const auto refused = choosePacing(ff, compositor(16'666'667));
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "pacing: --fast-forward paces nothing, so it takes neither --rate nor --vrr");
    ff = display();
    ff.fastForward = true;
    const auto alone = presenterPacing(ff, compositor(16'666'667), 2);
    ASSERT_TRUE(alone.ok);
    EXPECT_EQ(alone.value.choice.description,
              "fast-forward: a tick a picture as fast as the machine goes, no clock and no display wait");
    EXPECT_TRUE(alone.value.unpaced);
    EXPECT_EQ(swapchainPacing(alone.value).noWait, 1);
    EXPECT_TRUE(needsTearing(ff));

    ff.tearingAvailable = false;
    EXPECT_EQ(tearingRefusal(ff),
              "--fast-forward: the system does not allow tearing presents (the pictures would wait for the display)");
    PacingRequest uncapped = display();
    uncapped.rate = RateMode::Uncapped;
    uncapped.tearingAvailable = false;
    EXPECT_EQ(tearingRefusal(uncapped), "") << "uncapped without tearing falls back, it is not refused";
    const auto fellBack = choosePacing(uncapped, DisplayTiming{});
    ASSERT_TRUE(fellBack.ok);
    EXPECT_EQ(fellBack.value.description.rfind("uncapped needs tearing presents", 0), 0u);
    EXPECT_EQ(fellBack.value.presentMode, 1);
}

TEST(PacingChoice, TwoDisplayEventsGiveOneChoice) {
    DisplayChangeWatch watch;
    noteChange(watch, 0, 100);
    noteChange(watch, 2, 101);
    const PacingRequest request = display();
    EXPECT_EQ(checkDisplayChange(watch, 103, request, compositor(16'666'667), 2).outcome, 0) << "too soon";
    const DisplayPacingChange change = checkDisplayChange(watch, 104, request, compositor(16'666'667), 2);
    EXPECT_EQ(change.outcome, 2);
    EXPECT_EQ(change.message,
              "display: moved to another display, scale changed (picture 104): pacing: the display's refresh, a "
              "period of 16666667 ns, 1 pictures to a tick, a period of 16666667 ns; the refresh check starts afresh");
    EXPECT_EQ(checkDisplayChange(watch, 110, request, compositor(16'666'667), 2).outcome, 0) << "one choice";

    noteChange(watch, 1, 200);
    PacingRequest ff = rate(120);
    ff.fastForward = true;
    const DisplayPacingChange failed = checkDisplayChange(watch, 203, ff, compositor(16'666'667), 2);
    EXPECT_EQ(failed.outcome, 1);
    EXPECT_NE(failed.message.find("; the pacing in force is kept"), std::string::npos);
    EXPECT_EQ(changeReasons(0xf), "moved to another display, mode or refresh changed, scale changed, rate or "
                                  "variable refresh changed");
}

} // namespace
} // namespace varnel::host::live

namespace varnel::host::live {
namespace {

class TimedSwapchain final : public rhi::Swapchain {
public:
    std::uint32_t width() const override { return 64; }
    std::uint32_t height() const override { return 48; }
    bool tearingAvailable() const override { return tearing; }
    bool waitFrameLatency(std::uint32_t) override { return true; }
    rhi::Texture* backBuffer() override { return nullptr; }
    bool present(rhi::PresentMode, rhi::PresentTiming) override { return false; }
    rhi::PictureShown frameStats(std::uint64_t) override { return {}; }
    void resize(std::uint32_t, std::uint32_t) override {}
    rhi::DisplayTiming displayTiming() override { return {true, 0, 16'666'667}; }
    bool tearing = false;
};

class StillClock final : public core::WaitingClock {
public:
    std::int64_t now() const override { return 0; }
    bool isRealTime() const override { return true; }
    void waitUntil(std::int64_t) override {}
};

TEST(LivePacing, ARateAskedForTakesEffectThreePicturesLater) {
    TimedSwapchain chain;
    StillClock clock;
    PacingRequest request;
    const DisplayTiming timing{true, 16'666'667, 16'666'667};
    const auto first = presenterPacing(request, timing, 2);
    ASSERT_TRUE(first.ok);
    render::SwapchainPresenter presenter(chain, clock, swapchainPacing(first.value));
    LivePacing pacing(
        chain, presenter, [] { return std::int64_t{16'666'667}; }, request, 2);

    const auto refused = pacing.apply(RateMode::Uncapped, 0, false, 10);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "this pacing needs tearing presents, and the swap chain was made without them (they are "
                             "asked for when it is made): it takes a restart");
    EXPECT_FALSE(pacing.watch().pending);

    ASSERT_TRUE(pacing.apply(RateMode::Fixed, 120, false, 10).ok);
    EXPECT_EQ(pacing.watch().reasons, 1u << 3);
    ASSERT_TRUE(pacing.check(12).ok);
    EXPECT_EQ(presenter.pacingInForce().rate, 1u) << "not before the third picture";
    ASSERT_TRUE(pacing.check(13).ok);
    EXPECT_EQ(presenter.pacingInForce().rate, 2u);
    EXPECT_EQ(presenter.pacingInForce().period, 8'333'333);
    EXPECT_EQ(pacing.request().ratePerSecond, 120u);
}

} // namespace
} // namespace varnel::host::live
