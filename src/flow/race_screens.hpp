#pragma once
// The player's race and its replay in the flow. Least versions, named so,
// until the menus' race side lands: the race screen steps the race the menus
// started without its pause (Start never reaches the race, the pause is
// never run), and the replay screen ends at once.

#include "flow/screen.hpp"
#include "host/race/player_races.hpp"
#include "host/race/race_controls.hpp"

#include <cstdint>
#include <string>

namespace varnel::host {

class PlayerRaceFlowScreen final : public flow::Screen, public RacePictureSource {
public:
    // `failure` is the flow's first failure (not null).
    PlayerRaceFlowScreen(PlayerRaces& races, RaceControls& controls, std::string* failure)
        : races_(races), controls_(controls), failure_(failure) {}
    std::uint8_t tick(const FlowTickInput& input, flow::ScreenContext& context) override;
    // 4 the race finished, 5 it is loaded again, 6 it ended any other way.
    std::uint8_t exitWord() override { return exit_; }
    RacePicture picture(const LeadIn&) override;

private:
    bool beginRace(flow::ScreenContext& context);
    std::uint8_t finish(std::uint8_t word);
    void fail(const std::string& text);

    PlayerRaces& races_;
    RaceControls& controls_;
    std::string* failure_;
    bool started_ = false;
    std::uint8_t exit_ = 0;
};

class ReplayFlowScreen final : public flow::Screen {
public:
    std::uint8_t tick(const FlowTickInput&, flow::ScreenContext&) override { return 1; }
    std::uint8_t exitWord() override { return 7; }
};

// The race's end reason from its stage's result: 1 or 2 finished, 3 to be
// run again, 4 left; 0 going on.
std::uint8_t raceExitWord(std::uint8_t endReason);

} // namespace varnel::host
