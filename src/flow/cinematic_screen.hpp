#pragma once
// The real-time cinematic as a flow screen: its run is built at the first
// tick of a visit, stepped once a tick with the pad bytes, its music events
// passed on, and freed when the cinematic ends (the title follows).

#include "flow/screen.hpp"
#include "load/cinematic_music.hpp"
#include "ui/cinematic_run/cinematic_run.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace varnel::host {

// The cinematic's script stepped once a tick: the checked plan's
// `ui::CinematicRun` (`CinematicPlanRun`), or a test's scripted frames. A
// visit makes its run at its first tick (the run's init over the plan, live)
// and frees it at the frame's `done` (its frame's vectors released, not
// live), so a second visit starts the script afresh.
class CinematicRun {
public:
    virtual ~CinematicRun() = default;
    virtual const ui::CinematicFrame& tick(const std::array<std::uint8_t, 4>& pads,
                                           ui::CinematicServices& services) = 0;
};

class CinematicFlowScreen final : public flow::Screen, public ScreenPictureSource {
public:
    // Makes the run of a visit; null when there is no cinematic to show, and
    // the visit then ends on its first tick.
    using RunMaker = std::function<std::unique_ptr<CinematicRun>()>;
    // `music` may be null.
    CinematicFlowScreen(RunMaker makeRun, CinematicStreamSink* music);
    std::uint8_t tick(const FlowTickInput& input, flow::ScreenContext& context) override;
    std::uint8_t exitWord() override { return 0; }
    ScreenPicture picture(const LeadIn&) override { return {&frame_, flow::kCinematicPicture}; }
    // The kept copy of the last tick's frame, which the pictures draw.
    const ui::CinematicFrame& frame() const { return frame_; }

private:
    RunMaker makeRun_;
    CinematicStreamSink* music_;
    std::unique_ptr<CinematicRun> run_;
    std::uint32_t cinematicTicks_ = 0;
    ui::CinematicFrame frame_;
};

} // namespace varnel::host
