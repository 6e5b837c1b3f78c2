#pragma once
// How the flow screens hand a chosen race over, wait for its load, take it
// and leave it: the player's races of a windowed run, the wrapper that runs
// the windowed run's hooks around the wait, and the one race of the runs
// nobody plays all answer these operations.

#include "core/outcome.hpp"
#include "replay/race_start.hpp"

#include <array>
#include <cstdint>

namespace varnel::host {

class RaceStage;

// The 184-byte controls block the menus hand over.
using ControlsBlock = std::array<std::uint8_t, 184>;

class RaceLoads {
public:
    virtual ~RaceLoads() = default;
    virtual void setControlsBlock(const ControlsBlock& block) = 0;
    // The first two steps in the low and high byte of `firstTwo`, then the third.
    virtual void setVolumeSteps(std::uint16_t firstTwo, std::uint8_t third) = 0;
    virtual void start(const RaceStart& start) = 0;
    virtual core::Outcome<core::Done> retire() = 0;
    virtual bool ready() = 0;
    virtual core::Outcome<core::Done> take() = 0;
};

class PlayerRaces : public RaceLoads {
public:
    virtual RaceStage* stage() = 0;
    // The race screen was left with `exitWord`, after it closed the stage.
    virtual void abandon(std::uint8_t exitWord) = 0;
};

} // namespace varnel::host
