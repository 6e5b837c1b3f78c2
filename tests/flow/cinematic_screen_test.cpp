#include "flow/cinematic_screen.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::host {
namespace {

// A script of a few ticks: music prepared and started, stopped at the end;
// it draws a number from the game's random state each tick.
class FakeRun final : public CinematicRun {
public:
    FakeRun(int length, std::vector<std::array<std::uint8_t, 4>>& pads) : length_(length), pads_(pads) {}
    const view::CinematicFrame& tick(const std::array<std::uint8_t, 4>& pads,
                                     ui::CinematicServices& services) override {
        pads_.push_back(pads);
        ++ticks_;
        *services.randomState() = *services.randomState() * 1103515245u + 12345u;
        frame_.musicEvents.clear();
        if (ticks_ == 1) frame_.musicEvents = {0, 1};
        if (ticks_ == length_) frame_.musicEvents = {2};
        frame_.ended = ticks_ == length_ ? 1 : 0;
        // What the pictures draw changes every tick.
        frame_.barsShown = static_cast<std::uint8_t>(ticks_ & 1);
        frame_.bannerLevel = static_cast<std::uint8_t>(40 * ticks_);
        frame_.cellSlot = static_cast<std::uint16_t>(100 + ticks_);
        frame_.cellGroups.assign(1, view::CinematicCellGroup{});
        frame_.cellGroups[0].alpha = static_cast<std::uint8_t>(ticks_);
        frame_.cellGroups[0].cells[127] = {1.0f, 2.0f, static_cast<float>(ticks_), 4.0f};
        frame_.glints.assign(static_cast<std::size_t>(ticks_), view::CinematicGlint{0.5f, 1.5f, 2.0f, 3.0f});
        frame_.cards.assign(1, view::CardPrimitive{1, 2, 1, static_cast<std::uint16_t>(ticks_), {}});
        frame_.cards[0].vertices.assign(3, view::CardVertex{static_cast<float>(ticks_)});
        if (given != nullptr) given->push_back(frame_);
        return frame_;
    }

    // Where a copy of each frame given goes, or null.
    std::vector<view::CinematicFrame>* given = nullptr;

private:
    int length_;
    int ticks_ = 0;
    std::vector<std::array<std::uint8_t, 4>>& pads_;
    view::CinematicFrame frame_;
};

struct Music final : CinematicStreamSink {
    void play(std::uint8_t event) override { events.push_back(event); }
    std::vector<std::uint8_t> events;
};

void expectSameFrame(const view::CinematicFrame& shown, const view::CinematicFrame& run) {
    EXPECT_EQ(shown.musicEvents, run.musicEvents);
    EXPECT_EQ(shown.ended, run.ended);
    EXPECT_EQ(shown.barsShown, run.barsShown);
    EXPECT_EQ(shown.bannerLevel, run.bannerLevel);
    EXPECT_EQ(shown.cellSlot, run.cellSlot);
    ASSERT_EQ(shown.cellGroups.size(), run.cellGroups.size());
    for (std::size_t i = 0; i < run.cellGroups.size(); ++i) {
        EXPECT_EQ(shown.cellGroups[i].alpha, run.cellGroups[i].alpha);
        EXPECT_EQ(shown.cellGroups[i].cells, run.cellGroups[i].cells);
    }
    ASSERT_EQ(shown.glints.size(), run.glints.size());
    for (std::size_t i = 0; i < run.glints.size(); ++i) EXPECT_EQ(shown.glints[i].x, run.glints[i].x);
    ASSERT_EQ(shown.cards.size(), run.cards.size());
    for (std::size_t i = 0; i < run.cards.size(); ++i) {
        EXPECT_EQ(shown.cards[i].kind, run.cards[i].kind);
        EXPECT_EQ(shown.cards[i].picture, run.cards[i].picture);
        ASSERT_EQ(shown.cards[i].vertices.size(), run.cards[i].vertices.size());
        for (std::size_t v = 0; v < run.cards[i].vertices.size(); ++v)
            EXPECT_EQ(shown.cards[i].vertices[v].x, run.cards[i].vertices[v].x);
    }
}

// The screen's picture is the whole frame of the run's tick (its bars, banner,
// cells, glints and cards), not only its music and end, also after the run is freed.
TEST(CinematicFlowScreen, ItsPictureIsTheRunsWholeFrame) {
    std::vector<std::array<std::uint8_t, 4>> pads;
    std::vector<view::CinematicFrame> given;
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
    EXPECT_EQ(screen.tick(FlowTickInput{true, 2, 3}, context), 0);
    EXPECT_EQ(screen.tick(FlowTickInput{}, context), 0);
    EXPECT_EQ(screen.tick(FlowTickInput{}, context), 1);
    EXPECT_EQ(screen.exitWord(), 0);
    EXPECT_EQ(screen.frame().ended, 1);
    const ScreenPicture shown = screen.picture(LeadIn{});
    EXPECT_EQ(shown.picture, &screen.frame());
    EXPECT_EQ(shown.variant, flow::kCinematicPicture);
    // A second visit builds the run anew and the fourth byte starts at 8 again.
    EXPECT_EQ(screen.tick(FlowTickInput{}, context), 0);
    EXPECT_EQ(built, 2);
    using Pads = std::array<std::uint8_t, 4>;
    EXPECT_EQ(pads, (std::vector<Pads>{{1, 2, 3, 8}, {0, 0, 0, 0}, {0, 0, 0, 8}, {0, 0, 0, 8}}));
    EXPECT_EQ(music.events, (std::vector<std::uint8_t>{0, 1, 2, 0, 1}));
    // The script's draws went on from the flow's random state.
    std::uint32_t expected = 1;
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
    EXPECT_EQ(screen.tick(FlowTickInput{}, context), 1);
    EXPECT_EQ(asked, 2) << "each visit asks again";
    EXPECT_TRUE(music.events.empty());
    EXPECT_EQ(random, 1u);
}

} // namespace
} // namespace varnel::host
