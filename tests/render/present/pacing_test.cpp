// The tick arithmetic every presenter shares, and the offscreen presenter of
// runs nobody plays.
#include "render/present/deterministic_presenter.hpp"
#include "render/present/pacing.hpp"

#include "rhi/cpu/device.hpp"
#include "rhi/error.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::render {
namespace {

constexpr std::int64_t kTick = 16'666'667;

TEST(Pacing, OwnClockPeriodsAndUnpacedBounds) {
    EXPECT_EQ(Pacing::ownClock(1).period, 16'666'667);
    EXPECT_EQ(Pacing::ownClock(0).rate, 1u);
    EXPECT_EQ(Pacing::ownClock(0).period, 16'666'667);
    EXPECT_EQ(Pacing::ownClock(2).period, 8'333'333);
    EXPECT_EQ(Pacing::ownClock(3).period, 5'555'556); // a picture period of 1/180 s
    const Pacing u = Pacing::unpaced(-5, 7);
    EXPECT_EQ(u.kind, PacingKind::Unpaced);
    EXPECT_EQ(u.minPeriod, 0);
    EXPECT_EQ(u.minGap, 7);
    EXPECT_EQ(u.period, 16'666'667);
}

// Pictures paced at the given times: ticks, alpha and dropped of each.
struct Step {
    std::int64_t at;
    std::uint32_t ticks;
    float alpha;
    std::uint32_t dropped;
};

void expectSteps(const Pacing& p, PacingHistory h, const std::vector<Step>& steps, const char* name) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const TimedPicture t = timePicture(p, h, steps[i].at);
        EXPECT_EQ(t.timing.ticks, steps[i].ticks) << name << " picture " << i;
        EXPECT_EQ(t.timing.alpha, steps[i].alpha) << name << " picture " << i;
        EXPECT_EQ(t.timing.dropped, steps[i].dropped) << name << " picture " << i;
        EXPECT_EQ(t.timing.number, h.count) << name << " picture " << i;
        h = t.next;
    }
}

TEST(Pacing, TheWorkedExamples) {
    // Rate 2 without catch-up alternates a tick at alpha 0 and none at 0.5.
    const Pacing two = Pacing::ownClock(2);
    const std::int64_t half = two.period;
    expectSteps(two, {}, {{0, 1, 0.0f, 0}, {half, 0, 0.5f, 0}, {2 * half, 1, 0.0f, 0}, {3 * half, 0, 0.5f, 0}},
                "rate 2");

    // With catch-up, 3 dropped pictures at phase 0: pos 3, 2 ticks, alpha 0.5, next phase 0.
    Pacing catching = Pacing::ownClock(2);
    catching.catchUp = 1;
    PacingHistory h;
    h.started = 1;
    h.lastTime = 0;
    const TimedPicture late = timePicture(catching, h, 4 * catching.period);
    EXPECT_EQ(late.timing.dropped, 3u);
    EXPECT_EQ(late.timing.ticks, 2u);
    EXPECT_EQ(late.timing.alpha, 0.5f);
    EXPECT_EQ(late.next.phase, 0u);

    // Any pacing that is not the own clock steps exactly one tick first.
    for (const PacingKind kind : {PacingKind::DisplayTimed, PacingKind::Unpaced}) {
        Pacing p;
        p.kind = kind;
        p.period = kTick;
        EXPECT_EQ(timePicture(p, {}, 12345).timing.ticks, 1u);
    }

    // Display-timed with catch-up after a 100 ms stall counts 66,666,667 ns: 4 ticks, the carry kept.
    Pacing display;
    display.kind = PacingKind::DisplayTimed;
    display.period = kTick;
    display.catchUp = 1;
    PacingHistory started;
    started.started = 1;
    started.carry = 500'000'000;
    const TimedPicture stalled = timePicture(display, started, 100'000'000);
    EXPECT_EQ(stalled.timing.ticks, 4u);
    EXPECT_EQ(stalled.next.carry, 500'000'020);

    // Unpaced never drops and never steps more than one tick.
    const Pacing unpaced = Pacing::unpaced(0, 0);
    const TimedPicture slow = timePicture(unpaced, started, 1'000'000'000);
    EXPECT_EQ(slow.timing.dropped, 0u);
    EXPECT_EQ(slow.timing.ticks, 1u);
}

TEST(Pacing, HistoriesAfterARestartOrAChange) {
    PacingHistory h{1, 9, 1, 500, 77};
    EXPECT_EQ(PacingHistory::restarted(h), (PacingHistory{0, 9, 0, 0, 0}));
    EXPECT_EQ(PacingHistory::carriedOver(h, Pacing::ownClock(2), Pacing::ownClock(2)).phase, 1u);
    EXPECT_EQ(PacingHistory::carriedOver(h, Pacing::ownClock(2), Pacing::ownClock(3)).phase, 0u);
}

TEST(DeterministicPresenter, StepsItsCounterClockOnePeriodAPicture) {
    auto device = rhi::cpu::makeDevice({}, 1);
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = 4;
    d.height = 4;
    d.usage = rhi::UseRenderTarget;
    std::shared_ptr<rhi::Texture> target = device->createTexture(d);
    core::CounterClock clock;
    DeterministicPresenter presenter(Pacing::ownClock(3), clock, target);
    std::vector<std::uint32_t> ticks;
    for (int i = 0; i < 6; ++i) {
        const PictureTiming t = presenter.pace();
        EXPECT_EQ(t.time, i * 5'555'556);
        EXPECT_EQ(t.number, static_cast<std::uint64_t>(i));
        EXPECT_EQ(t.dropped, 0u);
        ticks.push_back(t.ticks);
    }
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(clock.now(), 6 * 5'555'556);
    EXPECT_EQ(&presenter.target(), target.get());

    core::CounterClock other;
    try {
        DeterministicPresenter none(Pacing::ownClock(1), other, nullptr);
        ADD_FAILURE() << "a presenter without a target was made";
    } catch (const rhi::Error& e) {
        EXPECT_NE(std::string(e.what()).find("the deterministic presenter has no target to draw into"),
                  std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace varnel::render
