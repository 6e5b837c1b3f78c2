#pragma once
// Two screens of the flow: the "Now Loading" wait, shown while a race, the
// attract-mode demo or the cinematic loads in the background, and the
// attract-mode demo, which steps the demo race the wait loaded until the
// race ends or start is pressed.

#include "flow/cinematic_source.hpp"
#include "flow/loading_picture.hpp"
#include "flow/screen.hpp"
#include "host/race/demo_stage.hpp"
#include "host/race/player_races.hpp"
#include "host/race/problem_sink.hpp"

#include <cstdint>
#include <string>

namespace varnel::host {

class LoadingFlowScreen final : public flow::Screen, public ScreenPictureSource {
public:
    // `races`, `cinematic`, `problems` and `refusal` may be null; `failure`
    // is the flow's first failure (not null). A race load that ran out of
    // memory goes to `problems` when there is a sink, and the flow goes back
    // to the screen before the wait. Any other failed race load is the
    // menus' to show when there is a `refusal` (its text is put there and
    // the flow goes back to the menus); without one it ends the flow.
    LoadingFlowScreen(const LoadingData& data, DemoSource& demo, PlayerRaces* races, std::string* failure,
                      CinematicSource* cinematic, ProblemSink* problems = nullptr, std::string* refusal = nullptr);
    std::uint8_t tick(const FlowTickInput& input, flow::ScreenContext& context) override;
    // 8 after a failure or a wait cut short by start; 3 after the
    // cinematic's wait ended on its last picture; else 0.
    std::uint8_t exitWord() override;
    ScreenPicture picture(const LeadIn&) override { return {&frame_, flow::kLoadingPicture}; }
    const view::LoadingFrame& frame() const { return frame_; }
    std::uint8_t mode() const { return mode_; }

private:
    void begin(const flow::ScreenContext& context);
    bool cinematicStep();
    bool raceStep();
    bool demoStep(flow::ScreenContext& context);

    LoadingData data_;
    LoadingPicture picture_;
    DemoSource& demo_;
    PlayerRaces* races_;
    std::string* failure_;
    CinematicSource* cinematic_;
    ProblemSink* problems_;
    std::string* refusal_;
    DemoRaceSpec spec_{};
    bool started_ = false;
    bool failed_ = false;
    std::uint8_t mode_ = 0; // 0 demo, 1 cinematic, 2 race
    bool holding_ = false;
    view::LoadingFrame frame_;
};

class DemoFlowScreen final : public flow::Screen, public RacePictureSource {
public:
    explicit DemoFlowScreen(DemoSource& demo) : demo_(demo) {}
    std::uint8_t tick(const FlowTickInput& input, flow::ScreenContext& context) override;
    // 1 when the demo ended on a tick with start pressed, else 0.
    std::uint8_t exitWord() override { return exit_; }
    RacePicture picture(const LeadIn&) override;
    std::uint32_t demoTicks() const { return demoTicks_; }
    bool skipped() const { return skipped_; }

private:
    std::uint8_t startOver(std::uint8_t exit);

    DemoSource& demo_;
    std::uint8_t exit_ = 0;
    std::uint32_t demoTicks_ = 0;
    bool skipped_ = false;
};

} // namespace varnel::host
