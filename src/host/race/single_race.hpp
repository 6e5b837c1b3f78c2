#pragma once
// The player's races of a run that has exactly one race, already loaded
// into a race stage the run owns: every request for another race is
// ignored or refused. And the race's controls of such a run, set from a
// press script tick by tick.

#include "host/race/player_races.hpp"
#include "host/race/race_controls.hpp"

namespace varnel::host {

class SingleRace final : public PlayerRaces {
public:
    explicit SingleRace(RaceStage* stage) : stage_(stage) {}

    void setControlsBlock(const ControlsBlock&) override {}
    void setVolumeSteps(std::uint16_t, std::uint8_t) override {}
    void start(const RaceStart&) override {}
    // Fails with "this run has one race and cannot load another: a retire
    // needs the player's races".
    core::Outcome<core::Done> retire() override;
    bool ready() override { return true; }
    core::Outcome<core::Done> take() override { return core::Done{}; }
    RaceStage* stage() override { return stage_; }
    void abandon(std::uint8_t) override {}

private:
    RaceStage* stage_;
};

// The tick's controls as the run sets them (scriptedControlsAt); empty
// until the first tick.
class ScriptedRaceControls final : public RaceControls {
public:
    const std::optional<ControlState>& controls() override { return current; }
    std::optional<ControlState> current;
};

} // namespace varnel::host
