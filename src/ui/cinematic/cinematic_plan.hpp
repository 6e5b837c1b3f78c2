#pragma once
// The cinematic's plan: its script, tables and figure read out of the game
// with the script checked, and the run that steps the checked plan for the
// flow's cinematic screen, handing on its music events and its end.

#include "flow/cinematic_screen.hpp"
#include "ui/cinematic_run/cinematic_data.hpp"
#include "ui/cinematic_run/cinematic_run.hpp"

#include <array>
#include <cstdint>

namespace varnel::assets {
class GameFiles;
} // namespace varnel::assets

namespace varnel::host {

// The cinematic's data with its script checked; "the cinematic's plan: "
// and the reader's or the check's text when either refuses.
core::Outcome<ui::CinematicData> readCheckedPlan(const assets::GameFiles& game);

// The run of a checked plan as the flow's cinematic screen steps it.
class CinematicPlanRun final : public CinematicRun {
public:
    explicit CinematicPlanRun(const ui::CinematicState& plan);
    const ui::CinematicFrame& tick(const std::array<std::uint8_t, 4>& pads, ui::CinematicServices& services) override;

private:
    ui::CinematicRun run_;
};

} // namespace varnel::host
