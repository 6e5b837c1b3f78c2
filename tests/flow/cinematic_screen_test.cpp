/*
 * Steps the cinematic screen with scripted runs and checks what it shows, what it passes on and
 * when it ends. A factory lambda hands the screen a fake run, whose tick notes the pad bytes,
 * advances the shared random state and refills a single frame with values derived from its tick
 * count. The tests keep the pad log, the frame copies and the music events outside the run, so
 * they can still be read once a visit is over. A screen tick returns 0 while the visit goes on and
 * 1 when it ends, and the next tick begins another visit.
 */
#include "flow/cinematic_screen.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::host {
namespace {

// A script of a few ticks: music prepared and started, stopped at the end;
// it draws a number from the game's random state each tick.
class FakeRun final : public CinematicRun {
public:
    // The pad log is held by reference, so it must outlive the run; one log can collect the ticks
    // of several runs in order.
    FakeRun(int length, std::vector<std::array<std::uint8_t, 4>>& pads) : length_(length), pads_(pads) {}
    const ui::CinematicFrame& tick(const std::array<std::uint8_t, 4>& pads, ui::CinematicServices& services) override {
        pads_.push_back(pads);
        ++ticks_;
        *services.randomState() = *services.randomState() * 1103515245u + 12345u;
        // The frame is reused from tick to tick, so the events are cleared first; otherwise those
        // of tick 1 would be given again on tick 2.
        frame_.musicEvents.clear();
        if (ticks_ == 1) frame_.musicEvents = {0, 1};
        // An assignment, not an append: with a length of 1 the final tick would give only event 2,
        // not 0 and 1.
        if (ticks_ == length_) frame_.musicEvents = {2};
        frame_.done = ticks_ == length_;
        // What the pictures draw changes every tick.
        frame_.tick = static_cast<std::uint32_t>(ticks_);
        frame_.shotKind = static_cast<std::uint8_t>(1 + (ticks_ & 1));
        frame_.cardTick = static_cast<std::uint16_t>(40 * ticks_);
        frame_.flash = static_cast<std::uint8_t>(ticks_);
        // True on tick 2 alone, so over three ticks the flag goes false, true, false and a copy
        // that kept an old value would show.
        frame_.figures[1].posed = ticks_ == 2;
        frame_.figures[1].bones[9][13] = static_cast<float>(ticks_);
        frame_.particles.assign(1, ui::ParticleLayer{});
        frame_.particles[0].alpha = static_cast<std::uint8_t>(ticks_);
        frame_.particles[0].particles[31][3][0] = static_cast<float>(ticks_);
        frame_.flares.assign(static_cast<std::size_t>(ticks_), ui::FlareSprite{0.5f, 1.5f, 2.0f, 3.0f});
        // Shrinks while the flares grow: ticks 1 to 3 give 3, 2 and 1 sparks against 1, 2 and 3
        // flares. The count must not pass 4, as the negative difference would become a huge size.
        frame_.sparks.assign(static_cast<std::size_t>(4 - ticks_), ui::SparkRecord{});
        frame_.cardPrimitives.assign(1, ui::CinematicPrimitive{1, 2, 1, static_cast<std::uint16_t>(ticks_), {}});
        frame_.cardPrimitives[0].vertices.assign(3, ui::CinematicVertex{static_cast<float>(ticks_)});
        // Copied after the last field is set, since the next tick overwrites this frame.
        if (given != nullptr) given->push_back(frame_);
        return frame_;
    }

    // Where a copy of each frame given goes, or null.
    std::vector<ui::CinematicFrame>* given = nullptr;

private:
    int length_;
    int ticks_ = 0;
    std::vector<std::array<std::uint8_t, 4>>& pads_;
    ui::CinematicFrame frame_;
};

struct Music final : CinematicStreamSink {
    void play(std::uint8_t event) override { events.push_back(event); }
    std::vector<std::uint8_t> events;
};

// Compares the fields the fake run varies, with one late element standing for each large array.
// The size checks before the loops are ASSERTs because the loops index both sides; a failure there
// leaves this helper only, not the calling test.
void expectSameFrame(const ui::CinematicFrame& shown, const ui::CinematicFrame& run) {
    EXPECT_EQ(shown.musicEvents, run.musicEvents);
    EXPECT_EQ(shown.done, run.done);
    EXPECT_EQ(shown.tick, run.tick);
    EXPECT_EQ(shown.shotKind, run.shotKind);
    EXPECT_EQ(shown.cardTick, run.cardTick);
    EXPECT_EQ(shown.flash, run.flash);
    EXPECT_EQ(shown.figures[1].posed, run.figures[1].posed);
    EXPECT_EQ(shown.figures[1].bones[9][13], run.figures[1].bones[9][13]);
    ASSERT_EQ(shown.particles.size(), run.particles.size());
    for (std::size_t i = 0; i < run.particles.size(); ++i) {
        EXPECT_EQ(shown.particles[i].alpha, run.particles[i].alpha);
        EXPECT_EQ(shown.particles[i].particles[31][3][0], run.particles[i].particles[31][3][0]);
    }
    ASSERT_EQ(shown.flares.size(), run.flares.size());
    for (std::size_t i = 0; i < run.flares.size(); ++i) EXPECT_EQ(shown.flares[i].x, run.flares[i].x);
    // The size is enough here, as the fake's sparks are all default values.
    EXPECT_EQ(shown.sparks.size(), run.sparks.size());
    ASSERT_EQ(shown.cardPrimitives.size(), run.cardPrimitives.size());
    for (std::size_t i = 0; i < run.cardPrimitives.size(); ++i) {
        EXPECT_EQ(shown.cardPrimitives[i].kind, run.cardPrimitives[i].kind);
        EXPECT_EQ(shown.cardPrimitives[i].picture, run.cardPrimitives[i].picture);
        ASSERT_EQ(shown.cardPrimitives[i].vertices.size(), run.cardPrimitives[i].vertices.size());
        for (std::size_t v = 0; v < run.cardPrimitives[i].vertices.size(); ++v)
            EXPECT_EQ(shown.cardPrimitives[i].vertices[v].x, run.cardPrimitives[i].vertices[v].x);
    }
}

// The screen's picture is the whole frame of the run's tick (its shot, poses,
// effects and cards), not only its music and end, also after the run is freed.
TEST(CinematicFlowScreen, ItsPictureIsTheRunsWholeFrame) {
    std::vector<std::array<std::uint8_t, 4>> pads;
    std::vector<ui::CinematicFrame> given;
    CinematicFlowScreen screen(
        [&] {
            auto run = std::make_unique<FakeRun>(3, pads);
            run->given = &given;
            return run;
        },
        nullptr);
    std::uint32_t random = 1;
    flow::ScreenContext context{&random, 3, 0, nullptr};
    for (std::uint8_t tick = 1; tick <= 3; ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_EQ(screen.tick(FlowTickInput{}, context), tick == 3 ? 1 : 0);
        // One more copy per screen tick shows that the run was stepped exactly once, and guards
        // the back() below.
        ASSERT_EQ(given.size(), tick);
        expectSameFrame(screen.frame(), given.back());
    }
}

TEST(CinematicFlowScreen, StepsARunPerVisitWithItsPadBytesAndMusic) {
    std::vector<std::array<std::uint8_t, 4>> pads;
    int built = 0;
    Music music;
    CinematicFlowScreen screen(
        [&] {
            ++built;
            return std::make_unique<FakeRun>(3, pads);
        },
        &music);
    std::uint32_t random = 1;
    flow::ScreenContext context{&random, 3, 0, nullptr};
    // The input's true, 2 and 3 reach the run as pad bytes 1, 2 and 3.
    EXPECT_EQ(screen.tick(FlowTickInput{true, 2, 3}, context), 0);
    EXPECT_EQ(screen.tick(FlowTickInput{}, context), 0);
    EXPECT_EQ(screen.tick(FlowTickInput{}, context), 1);
    EXPECT_EQ(screen.exitWord(), 0);
    EXPECT_TRUE(screen.frame().done);
    const ScreenPicture shown = screen.picture(LeadIn{});
    // Compares addresses: the picture refers to the screen's own frame, not to a copy.
    EXPECT_EQ(shown.picture, &screen.frame());
    EXPECT_EQ(shown.variant, flow::kCinematicPicture);
    // A second visit builds the run anew and the fourth byte starts at 8 again.
    EXPECT_EQ(screen.tick(FlowTickInput{}, context), 0);
    EXPECT_EQ(built, 2);
    using Pads = std::array<std::uint8_t, 4>;
    // The fourth byte alternates within a visit (8, 0, 8); without a restart the second visit's
    // first tick would have had 0.
    EXPECT_EQ(pads, (std::vector<Pads>{{1, 2, 3, 8}, {0, 0, 0, 0}, {0, 0, 0, 8}, {0, 0, 0, 8}}));
    EXPECT_EQ(music.events, (std::vector<std::uint8_t>{0, 1, 2, 0, 1}));
    // The script's draws went on from the flow's random state.
    std::uint32_t expected = 1;
    // Three ticks of the first visit and one of the second make four draws from seed 1.
    for (int i = 0; i < 4; ++i) expected = expected * 1103515245u + 12345u;
    EXPECT_EQ(random, expected);
}

// A visit with no cinematic to show (its load failed) ends on its first
// tick with no music.
TEST(CinematicFlowScreen, AVisitWithoutARunEndsAtOnce) {
    int asked = 0;
    Music music;
    CinematicFlowScreen screen(
        [&]() -> std::unique_ptr<CinematicRun> {
            ++asked;
            return nullptr;
        },
        &music);
    std::uint32_t random = 1;
    flow::ScreenContext context{&random, 0, 0, nullptr};
    EXPECT_EQ(screen.tick(FlowTickInput{}, context), 1);
    // The first tick already ended its visit, so this one is a visit of its own.
    EXPECT_EQ(screen.tick(FlowTickInput{}, context), 1);
    EXPECT_EQ(asked, 2) << "each visit asks again";
    EXPECT_TRUE(music.events.empty());
    // The seed is unchanged: nothing was drawn without a run.
    EXPECT_EQ(random, 1u);
}

} // namespace
} // namespace varnel::host
