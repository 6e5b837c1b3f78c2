/*
 * Lets the cinematic's data through only when its script passes the check, and wraps the run that
 * steps it so that a tick is a plain forward.
 */
#include "ui/cinematic/cinematic_plan.hpp"

#include "ui/cinematic_run/cinematic_script.hpp"

namespace varnel::host {

core::Outcome<ui::CinematicData> readCheckedPlan(const assets::GameFiles& game) {
    using Result = core::Outcome<ui::CinematicData>;
    auto data = ui::readCinematicData(game);
    if (!data.ok) return Result::wrap("the cinematic's plan", data);
    // Only the state part goes through the check, and a refusal gets the same prefix as a failed
    // read.
    const auto checked = ui::checkCinematicScript(data.value.state);
    if (!checked.ok) return Result::wrap("the cinematic's plan", checked);
    return data;
}

CinematicPlanRun::CinematicPlanRun(const ui::CinematicState& plan) {
    run_.init(plan);
    run_.live = true;
}

const ui::CinematicFrame& CinematicPlanRun::tick(const std::array<std::uint8_t, 4>& pads,
                                                 ui::CinematicServices& services) {
    return run_.tick(pads, services);
}

} // namespace varnel::host
