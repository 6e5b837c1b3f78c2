#include "ui/cinematic/cinematic_plan.hpp"

#include "ui/cinematic_run/cinematic_script.hpp"

namespace varnel::host {

core::Outcome<core::Done> CinematicPlanSource::finishLoad() {
    using Result = core::Outcome<core::Done>;
    plan_.reset();
    auto data = ui::readCinematicData(game_);
    if (!data.ok) return Result::wrap("the cinematic's plan", data);
    const auto checked = ui::checkCinematicScript(data.value.state);
    if (!checked.ok) return Result::wrap("the cinematic's plan", checked);
    plan_.emplace(std::move(data.value.state));
    return core::Done{};
}

CinematicPlanRun::CinematicPlanRun(const ui::CinematicState& plan) {
    run_.init(plan);
    run_.live = true;
}

const view::CinematicFrame& CinematicPlanRun::tick(const std::array<std::uint8_t, 4>& pads,
                                                   ui::CinematicServices& services) {
    const ui::CinematicFrame& f = run_.tick(pads, services);
    // The pictures of the cinematic come with its scene: the flow's frame
    // carries the music and the end.
    frame_.musicEvents.assign(f.musicEvents.begin(), f.musicEvents.end());
    frame_.ended = f.done ? 1 : 0;
    return frame_;
}

} // namespace varnel::host
