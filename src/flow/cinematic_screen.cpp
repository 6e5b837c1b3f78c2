#include "flow/cinematic_screen.hpp"

#include <utility>

namespace varnel::host {

namespace {

// The flow's answers to the cinematic: it may start at once, and it draws
// from the flow's own random word.
class FlowCinematicServices final : public ui::CinematicServices {
public:
    explicit FlowCinematicServices(std::uint32_t* random) : random_(random) {}
    bool mayStart() override { return true; }
    std::uint32_t* randomState() override { return random_; }

private:
    std::uint32_t* random_;
};

} // namespace

CinematicFlowScreen::CinematicFlowScreen(RunMaker makeRun, CinematicStreamSink* music)
    : makeRun_(std::move(makeRun)), music_(music) {}

std::uint8_t CinematicFlowScreen::tick(const FlowTickInput& input, flow::ScreenContext& context) {
    if (run_ == nullptr) run_ = makeRun_();
    if (run_ == nullptr) return 1;
    const std::array<std::uint8_t, 4> pads{static_cast<std::uint8_t>(input.start ? 1 : 0), input.keyQ, input.keyE,
                                           static_cast<std::uint8_t>(cinematicTicks_ % 2 == 0 ? 8 : 0)};
    ++cinematicTicks_;
    FlowCinematicServices services(context.randomState);
    // The whole frame is the picture (the copy keeps the vectors' storage).
    frame_.assign(run_->tick(pads, services));
    if (music_ != nullptr)
        for (const std::uint8_t event : frame_.musicEvents) music_->play(event);
    if (!frame_.done) return 0;
    run_.reset();
    cinematicTicks_ = 0;
    return 1;
}

} // namespace varnel::host
