#include "ui/cinematic/cinematic_plan.hpp"

#include "ui/cinematic_run/cinematic_script.hpp"

namespace varnel::host {

core::Outcome<ui::CinematicData> readCheckedPlan(const assets::GameFiles& game) {
    using Result = core::Outcome<ui::CinematicData>;
    auto data = ui::readCinematicData(game);
    if (!data.ok) return Result::wrap("the cinematic's plan", data);
    const auto checked = ui::checkCinematicScript(data.value.state);
    if (!checked.ok) return Result::wrap("the cinematic's plan", checked);
    return data;
}

core::Outcome<core::Done> CinematicPlanSource::finishLoad() {
    using Result = core::Outcome<core::Done>;
    plan_.reset();
    cardPictures_.clear();
    auto data = readCheckedPlan(game_);
    if (!data.ok) return Result::passOn(data);
    plan_.emplace(std::move(data.value.state));
    cardPictures_ = std::move(data.value.cardPictures);
    return core::Done{};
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
