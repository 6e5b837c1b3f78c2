#pragma once
// The player's races of a run that has exactly one race, already loaded
// into a race stage the run owns: every request for another race is
// ignored or refused.

#include "host/race/player_races.hpp"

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

} // namespace varnel::host
