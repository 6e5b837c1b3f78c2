#pragma once
// The cinematic for the flow without its scene. Least version: the source
// reads the cinematic's plan (its script, tables and figure) out of the game
// and checks its script when the load finishes; the run steps the checked
// plan for the flow's cinematic screen, handing on its music events and its
// end.

#include "flow/cinematic_screen.hpp"
#include "flow/cinematic_source.hpp"
#include "ui/cinematic_run/cinematic_data.hpp"
#include "ui/cinematic_run/cinematic_run.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace varnel::assets {
class GameFiles;
} // namespace varnel::assets

namespace varnel::host {

// The cinematic's data with its script checked; "the cinematic's plan: "
// and the reader's or the check's text when either refuses.
core::Outcome<ui::CinematicData> readCheckedPlan(const assets::GameFiles& game);

class CinematicPlanSource final : public CinematicSource {
public:
    // The game's files must outlive the source.
    explicit CinematicPlanSource(const assets::GameFiles& game) : game_(game) {}
    void load() override {}
    void release() override {
        plan_.reset();
        cardPictures_.clear();
    }
    bool ready(bool) override { return true; }
    // "the cinematic's plan: " and the reader's or the script check's text
    // when the plan cannot be shown.
    core::Outcome<core::Done> finishLoad() override;
    // The checked plan, or null.
    const ui::CinematicState* plan() const { return plan_ ? &*plan_ : nullptr; }
    // The cards' pictures of the checked plan (empty without one); the
    // vector stays where it is from load to load.
    const std::vector<ui::CardPicture>& cardPictures() const { return cardPictures_; }

private:
    const assets::GameFiles& game_;
    std::optional<ui::CinematicState> plan_;
    std::vector<ui::CardPicture> cardPictures_;
};

// The run of a checked plan as the flow's cinematic screen steps it.
class CinematicPlanRun final : public CinematicRun {
public:
    explicit CinematicPlanRun(const ui::CinematicState& plan);
    const ui::CinematicFrame& tick(const std::array<std::uint8_t, 4>& pads, ui::CinematicServices& services) override;

private:
    ui::CinematicRun run_;
};

} // namespace varnel::host
