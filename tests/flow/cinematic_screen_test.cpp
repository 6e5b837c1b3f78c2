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
        *services.randomState = *services.randomState * 1103515245u + 12345u;
        frame_.musicEvents.clear();
        if (ticks_ == 1) frame_.musicEvents = {0, 1};
        if (ticks_ == length_) frame_.musicEvents = {2};
        frame_.ended = ticks_ == length_ ? 1 : 0;
        return frame_;
    }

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

} // namespace
} // namespace varnel::host
